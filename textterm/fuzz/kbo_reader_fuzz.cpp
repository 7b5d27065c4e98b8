// Any bytes read as a .kbo file are refused or give a map that matches keys and
// writes back to the same bytes' map without reading outside it.
#include <cstdint>
#include <cstdlib>

#include "kbo_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CKeyMap map;
    std::string error;
    if (!ParseKbo(data, size, &map, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    KEY_EVENT e;
    for (uint32_t vk : {8u, 13u, 38u, 112u}) {
        e.vk = vk;
        e.flags = KE_VKEY | KE_SCAN | (vk == 38 ? KE_EXTENDED : 0);
        KEYMAP_ACTION a;
        if (map.Match(e, &a) && (a.bytes < map.compiled.data() || a.bytes + a.length > map.compiled.data() + map.compiled.size()))
            std::abort();
    }
    std::vector<uint8_t> out;
    CKeyMap again;
    if (!WriteKbo(map, &out, &error) || !ParseKbo(out.data(), out.size(), &again, &error) || !(again == map)) std::abort();
    return 0;
}
