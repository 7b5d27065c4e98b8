// Screen text of any bytes through the link scan: no fault, every link inside
// its line and of an openable form, the table never beyond its size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hotlinks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    CHotspotTable table;
    int highlights = 0;
    table.Rescan(text, int(size), true, true, size % 2 == 0, [&](int kind, int, int first, int last) {
        if ((kind == 1 || kind == 2) && first > last)
            std::abort();
        return ++highlights;
    });
    if (table.Count() < 0 || table.Count() > CHotspotTable::MAX_ENTRIES)
        std::abort();
    for (int i = 0; i < table.Count(); ++i) {
        const HotspotEntry& e = table.Entry(i);
        bool openable = e.kind == HOTLINK_WEB ? IsOpenableWebLink(e.text) : IsOpenableMailLink(e.text);
        if (!openable || e.first < 0 || e.last < e.first || size_t(e.last - e.first + 1) != e.text.size())
            std::abort();
    }
    return 0;
}
