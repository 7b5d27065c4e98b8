// Any bytes as INI text: parsing, lookups, a rewrite and a second parse.
#include "ini.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    ini::Document d;
    d.Parse(text);
    for (const auto& s : d.Sections())
        for (const auto& k : d.Keys(s))
            if (!d.Get(s, k))
                __builtin_trap();   // every listed key can be read
    d.Set("Session Settings", "Language", "1031");
    std::string once = d.Serialize();
    ini::Document again;
    again.Parse(once);
    const std::string* v = again.Get("Session Settings", "Language");
    if (!v || *v != "1031")
        __builtin_trap();   // what was set survives the rewrite
    return 0;
}
