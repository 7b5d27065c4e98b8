// The Colors page in a VT420 session: the 20 entries of the VT420 library's
// colour table, their inverse partners and the scheme file "CV420CLR.INI".
#include "propcolors_vt.h"

#include <host/scan420.h>
#include <modstart.h>

#include <algorithm>
#include <cstring>

#include "propcolors.h"
#include "vt_color_scheme.h"

namespace {

const char kSchemeFile[] = "CV420CLR.INI";
// Indexed by entry number, so a name moved within this list would label another entry's colours.
const UINT kEntryNames[scan420::kColorEntries] = {31220, 31221, 31222, 31223, 31224, 31225, 31226,
                                                  31227, 31228, 31229, 31230, 31231, 31232, 31233,
                                                  31234, 31235, 31236, 31237, 21241, 21242};

// FromRecords, ToRecords and GetVTSchemeColors copy raw bytes between the two types. This checks
// the size alone, so the order of the fields has to agree as well.
static_assert(sizeof(scan420::TextColor) == sizeof(CTextColor), "one colour table layout");

// Lets the Colors page work on a copy of the VT table: edits stay in m_colors until ToRecords puts
// them into the session's record. Entry numbers are used as array indices unchecked, so they must
// lie between 0 and Count() - 1.
class CVTColorTable : public CColorTableOf<scan420::TextColor, CVTColorSchemeList> {
public:
    using CColorTableOf::CColorTableOf;
    int Count() const override { return scan420::kColorEntries; }
    UINT NameId(int entry) const override { return kEntryNames[entry]; }
    COLORREF Color(int entry, bool background) const override
    {
        return background ? m_colors.entries[entry].bg : m_colors.entries[entry].fg;
    }
    void SetColor(int entry, bool background, COLORREF colour) override
    {
        (background ? m_colors.entries[entry].bg : m_colors.entries[entry].fg) = colour;
    }
    bool SyncPartner(int entry) override { return m_colors.SyncInverse(entry); }
    void SyncAll() override
    {
        // The flag goes on together with the colours, so that ToRecords later hands over a table
        // marked as synchronised.
        m_colors.sync_inverse = 1;
        vtcolorscheme::SyncInverses(m_colors);
    }
    bool SyncWhenChecked() const override { return true; }
    // Replaces the whole table, so flags and custom colours are reset along with the entries.
    void SetDefaults() override { m_colors = scan420::TextColor(); }
    void ClearDefaultFlag() override { m_colors.default_colors = 0; }
    void GetFields(CColorPageFields& f) const override
    {
        // Flags are narrowed to 0 or 1 for the page: a record holding 2 shows as 1.
        f.blink = m_colors.blink_enabled ? 1 : 0;
        f.emphasis = m_colors.bold_enabled ? 1 : 0;
        f.underline = m_colors.underline_enabled ? 1 : 0;
        f.synchronise = m_colors.sync_inverse ? 1 : 0;
        std::copy(m_colors.custom_fg, m_colors.custom_fg + 4, f.customFg);
        std::copy(m_colors.custom_bg, m_colors.custom_bg + 4, f.customBg);
    }
    void SetFields(const CColorPageFields& f) override
    {
        m_colors.blink_enabled = f.blink;
        m_colors.bold_enabled = f.emphasis;
        m_colors.underline_enabled = f.underline;
        m_colors.sync_inverse = f.synchronise;
        std::copy(f.customFg, f.customFg + 4, m_colors.custom_fg);
        std::copy(f.customBg, f.customBg + 4, m_colors.custom_bg);
    }
    // The record's table is the library's own, copied whole.
    bool FromRecords(CPropRecords& records) override
    {
        CTextColor* table = Record(records);
        // Without a table m_colors keeps what it had, and the false returned tells the caller so.
        if (table)
            std::memcpy(static_cast<void*>(&m_colors), table, sizeof m_colors);
        return table != nullptr;
    }
    void ToRecords(CPropRecords& records) override
    {
        if (CTextColor* table = Record(records))
            std::memcpy(static_cast<void*>(table), &m_colors, sizeof m_colors);
    }

protected:
    bool SameColors(const scan420::TextColor& scheme) const override { return scheme == m_colors; }
    // Points into the session's own record, which this class does not own; null when there is no
    // VT data or it has no colour table.
    static CTextColor* Record(CPropRecords& records) { return records.vtData ? records.vtData->m_color.pColors : nullptr; }
};

}  // namespace

std::unique_ptr<CColorTable> CreateColorTable(LPCSTR moduleKey)
{
    std::unique_ptr<CVTColorTable> table(new CVTColorTable(OpenSchemeFile(moduleKey, kSchemeFile)));
    // Before the session's record comes: bold, blink and underline on, synchronise off.
    table->Table().sync_inverse = 0;
    return table;
}

void GetVTSchemeColors(LPCSTR name, CTextColor* out)
{
    if (!name || !*name || !out)
        return;
    CVTColorSchemeList list(OpenSchemeFile(g_moduleDescriptor.moduleKey, kSchemeFile));
    // The bytes are copied out here because list is destroyed when this function returns.
    if (const auto* entry = list.FindScheme(name))
        std::memcpy(static_cast<void*>(out), &entry->colors, sizeof entry->colors);
}
