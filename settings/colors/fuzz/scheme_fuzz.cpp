// Any bytes as a scheme file: the list reads, saves and reads again the same
// schemes, every colour within RGB.
#include <cstdint>
#include <string>

#include "color_scheme.h"
#include "ini_scheme_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    bool exists = true;
    CColorSchemeList list(std::unique_ptr<CSchemeFile>(new CIniSchemeFile(&text, &exists)));
    for (const CColorSchemeEntry& e : list.Entries())
        for (const CTextColors::Pair& p : e.colors.pairs)
            if ((p.fg | p.bg) > 0xFFFFFF || !colorscheme::ValidName(e.name))
                __builtin_trap();
    const size_t count = list.Entries().size();
    list.SaveAll();
    CColorSchemeList again(std::unique_ptr<CSchemeFile>(new CIniSchemeFile(&text, &exists)));
    if (again.Entries().size() != count)
        __builtin_trap();   // what was saved reads back whole
    for (size_t i = 0; i < count; ++i)
        if (again.Entries()[i].name != list.Entries()[i].name ||
            !again.Entries()[i].colors.IsEqual(list.Entries()[i].colors))
            __builtin_trap();
    return 0;
}
