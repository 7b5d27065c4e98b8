// The Colors page in a Wyse session: the text screen's 36 attribute colours,
// their reverse partners and the scheme file "cvwysclr.ini".
#include "propcolors.h"

#include <modstart.h>

#include "text_engine.h"
#include "text_screen.h"

namespace {

const char kSchemeFile[] = "cvwysclr.ini";
const UINT kAttributeNames[colorscheme::ATTRIBUTES] = {
    31220, 31336, 31222, 31337, 31224, 31338, 31226, 31339, 31228, 31340, 31230, 31331,
    31232, 31342, 31234, 33243, 31245, 31246, 31247, 31248, 31249, 31250, 31251, 31252,
    31253, 31254, 31255, 31256, 31257, 31258, 31259, 31260, 31236, 31237, 21241, 21242};

// Holds a copy of the screen's colour table for the page to edit; FromRecords fills it and
// ToRecords puts it back. The 36 attributes and the four custom pairs share one array, pairs, with
// the custom ones behind the attributes.
class CWyseColorTable : public CColorTableOf<CTextColors, CColorSchemeList> {
public:
    using CColorTableOf::CColorTableOf;
    int Count() const override { return colorscheme::ATTRIBUTES; }
    UINT NameId(int attribute) const override { return kAttributeNames[attribute]; }
    COLORREF Color(int attribute, bool background) const override
    {
        const CTextColors::Pair& pair = m_colors.pairs[attribute];
        return background ? pair.bg : pair.fg;
    }
    void SetColor(int attribute, bool background, COLORREF colour) override
    {
        CTextColors::Pair& pair = m_colors.pairs[attribute];
        (background ? pair.bg : pair.fg) = colour;
    }
    bool SyncPartner(int attribute) override { return m_colors.SyncPartner(attribute); }
    void SyncAll() override
    {
        // Has to be set before the call below, because SyncNormalIntoReverse returns at once while
        // synchronise is off.
        m_colors.synchronise = 1;
        colorscheme::SyncNormalIntoReverse(m_colors);
    }
    void SetDefaults() override
    {
        m_colors.SetDefaults();
        // Set after the reset, so the flag is 1 whatever value the reset gives it;
        // ClearDefaultFlag takes it back to 0 without touching the colours.
        m_colors.defaultTermColors = 1;
    }
    void ClearDefaultFlag() override { m_colors.defaultTermColors = 0; }
    void GetFields(CColorPageFields& f) const override
    {
        f.blink = m_colors.enableBlink ? 1 : 0;
        // The page's emphasis field stands for dim here, where the VT table uses it for bold.
        f.emphasis = m_colors.enableDim ? 1 : 0;
        f.underline = m_colors.enableUnderline ? 1 : 0;
        f.synchronise = m_colors.synchronise ? 1 : 0;
        // Custom pair k sits at 36 + k, so k = 3 reads pairs[39].
        for (int k = 0; k < 4; ++k) {
            f.customFg[k] = m_colors.pairs[colorscheme::ATTRIBUTES + k].fg;
            f.customBg[k] = m_colors.pairs[colorscheme::ATTRIBUTES + k].bg;
        }
    }
    void SetFields(const CColorPageFields& f) override
    {
        m_colors.enableBlink = f.blink;
        m_colors.enableDim = f.emphasis;
        m_colors.enableUnderline = f.underline;
        m_colors.synchronise = f.synchronise;
        // Writes the same places that GetFields reads. The braces give the foreground first, so
        // they depend on the order of Pair's members.
        for (int k = 0; k < 4; ++k)
            m_colors.pairs[colorscheme::ATTRIBUTES + k] = {f.customFg[k], f.customBg[k]};
    }
    bool FromRecords(CPropRecords& records) override
    {
        CTextScreen* screen = Screen(records);
        // With no screen the table stays as it was and the caller gets false.
        if (screen)
            m_colors = screen->Colors();
        return screen != nullptr;
    }
    void ToRecords(CPropRecords& records) override
    {
        if (CTextScreen* screen = Screen(records))
            screen->Colors() = m_colors;
    }

protected:
    bool SameColors(const CTextColors& scheme) const override { return scheme.IsEqual(m_colors); }
    static CTextScreen* Screen(CPropRecords& records) { return records.engine ? records.engine->Screen() : nullptr; }
};

}  // namespace

// The VT420 personality defines a function of the same signature, so just one of the two can be
// linked into a module.
std::unique_ptr<CColorTable> CreateColorTable(LPCSTR moduleKey)
{
    std::unique_ptr<CWyseColorTable> table(new CWyseColorTable(OpenSchemeFile(moduleKey, kSchemeFile)));
    // Before the session's record comes: blink, dim, underline and synchronise on.
    table->Table().synchronise = 1;
    return table;
}

void GetSchemeColors(LPCSTR name, CTextColors* out)
{
    if (!name || !*name || !out)
        return;
    CColorSchemeList list(OpenSchemeFile(g_moduleDescriptor.moduleKey, kSchemeFile));
    // An exact match is needed, so a name differing in case alone is not found and out stays
    // unchanged. The table is assigned while list still holds the entry.
    if (const CColorSchemeEntry* entry = list.FindScheme(name))
        *out = entry->colors;
}
