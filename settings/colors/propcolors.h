// The Colors page of the emulation property sheet: foreground and background
// of each text attribute chosen in two colour grids each (standard and
// custom), the blink, dim or bold, underline and synchronise switches, and
// colour schemes saved under a name in the Windows directory's scheme file.
// The table it edits is the personality's (CColorTable).
#pragma once

#include <propbase.h>

#include <memory>
#include <string>
#include <vector>

#include "color_scheme.h"
#include "text_colors.h"

class CPropColors;

// A grid of colour cells over a static control of the page; one cell is
// selected at a time in a grid and its peer (standard and custom grids).
class CColorGridCtrl : public CWnd {
public:
    struct Cell {
        RECT rect;
        COLORREF colour;
        BOOL selected;
    };
    explicit CColorGridCtrl(CPropColors* owner) : m_owner(owner) {}
    void Init(int rows, int columns, const COLORREF* colours, CColorGridCtrl* peer);
    void Layout(const COLORREF* colours);
    void SelectCell(int index, BOOL selected);
    void ClearSelection();
    BOOL SelectColor(COLORREF colour);
    void SetSelectedCellColor(COLORREF colour);
    // Cell 4 (the fourth custom colour) shows a colour for the moment.
    void SetSpareColor(COLORREF colour);
    void RestoreSpareColor();
    // A click at a point of the grid's client area.
    void OnLButtonDown(UINT flags, CPoint point);
    int Selected() const { return m_selected; }
    int CellCount() const { return int(m_cells.size()); }
    const Cell& CellAt(int i) const { return m_cells[size_t(i)]; }

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
    void DrawCell(CDC* dc, int index);
    void RedrawCell(int index);

    std::vector<Cell> m_cells;
    int m_selected = -1;
    int m_rows = 0, m_columns = 0;
    CColorGridCtrl* m_peer = nullptr;
    CPropColors* m_owner;
    BOOL m_spareActive = FALSE;
    COLORREF m_spareColour = 0;
};

// The attribute list: each name drawn in its attribute's colours.
class CColorListBox : public CListBox {
public:
    explicit CColorListBox(CPropColors* owner) : m_owner(owner) {}
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    void RepaintItem(int index);

protected:
    CPropColors* m_owner;
    int m_widestName = -1;
};

// The scheme file of this module's personality through the host's config
// store: fileName in the Windows directory, or the file that the
// environment's ORVA_COLOR_SCHEMES names (tests and tools).
std::unique_ptr<CSchemeFile> OpenSchemeFile(LPCSTR moduleKey, LPCSTR fileName);
CString SchemeFilePath(LPCSTR fileName);
// Copies the named Wyse scheme's colours into out; out is untouched when there is none.
void GetSchemeColors(LPCSTR name, CTextColors* out);

// The four switches of the page and the custom colours.
struct CColorPageFields {
    int blink = 1, emphasis = 1, underline = 1, synchronise = 1;   // emphasis: dim or bold
    COLORREF customFg[4] = {}, customBg[4] = {};
};

// What a Colors page edits: a personality's colour table, its attributes and
// their partners, the session's record it comes from, and its scheme file.
class CColorTable {
public:
    virtual ~CColorTable() = default;
    virtual int Count() const = 0;
    virtual UINT NameId(int attribute) const = 0;
    virtual COLORREF Color(int attribute, bool background) const = 0;
    virtual void SetColor(int attribute, bool background, COLORREF colour) = 0;
    // The attribute's partner takes its colours exchanged; true when it has one
    // that changed.
    virtual bool SyncPartner(int attribute) = 0;
    // Every normal attribute's colours, exchanged, to its partner.
    virtual void SyncAll() = 0;
    // Synchronise turned on brings the partners in line at once.
    virtual bool SyncWhenChecked() const { return false; }
    virtual void SetDefaults() = 0;
    virtual void ClearDefaultFlag() = 0;
    virtual void GetFields(CColorPageFields& fields) const = 0;
    virtual void SetFields(const CColorPageFields& fields) = 0;
    // The session's record to the table (false: the session has none), and back.
    virtual bool FromRecords(CPropRecords& records) = 0;
    virtual void ToRecords(CPropRecords& records) = 0;

    virtual std::vector<std::string> SchemeNames() = 0;
    // The last scheme whose colours are the table's, or "".
    virtual std::string MatchingScheme() = 0;
    virtual bool HasScheme(const std::string& name) = 0;
    // The spelling of a scheme of that name in any letter case, or "".
    virtual std::string FindSchemeNoCase(const std::string& name) = 0;
    // The scheme's colours into the table; false when there is none.
    virtual bool LoadScheme(const std::string& name) = 0;
    // The table becomes that scheme (a new one in name order) and the file is
    // saved; answers the scheme's place in the list.
    virtual int StoreScheme(const std::string& name) = 0;
    // Answers the name of the scheme after it (else the first, else "").
    virtual std::string RemoveScheme(const std::string& name) = 0;
    virtual bool SaveSchemes() = 0;
    virtual bool ClearSchemeSection(const std::string& name) = 0;
};

// The scheme side of a colour table over one personality's scheme list.
template <class Colors, class List>
class CColorTableOf : public CColorTable {
public:
    explicit CColorTableOf(std::unique_ptr<CSchemeFile> file) : m_schemes(std::move(file)) {}
    Colors& Table() { return m_colors; }
    std::vector<std::string> SchemeNames() override
    {
        std::vector<std::string> names;
        for (const auto& e : m_schemes.Entries())
            names.push_back(e.name);
        return names;
    }
    std::string MatchingScheme() override
    {
        std::string name;
        for (const auto& e : m_schemes.Entries())
            if (SameColors(e.colors))
                name = e.name;
        return name;
    }
    bool HasScheme(const std::string& name) override { return m_schemes.FindScheme(name) != nullptr; }
    std::string FindSchemeNoCase(const std::string& name) override
    {
        const auto* e = m_schemes.FindSchemeNoCase(name);
        return e ? e->name : std::string();
    }
    bool LoadScheme(const std::string& name) override
    {
        const auto* e = m_schemes.FindScheme(name);
        if (e)
            m_colors = e->colors;
        return e != nullptr;
    }
    int StoreScheme(const std::string& name) override
    {
        if (auto* e = m_schemes.FindScheme(name))
            e->colors = m_colors;
        else
            m_schemes.InsertSorted(name, m_colors);
        m_schemes.SaveAll();
        const auto& entries = m_schemes.Entries();
        int index = 0;
        while (index < int(entries.size()) && entries[size_t(index)].name != name)
            ++index;
        return index;
    }
    std::string RemoveScheme(const std::string& name) override { return m_schemes.RemoveScheme(name); }
    bool SaveSchemes() override { return m_schemes.SaveAll(); }
    bool ClearSchemeSection(const std::string& name) override { return m_schemes.ClearSchemeSection(name); }

protected:
    // Whether a scheme's colours are the table's, as the personality compares them.
    virtual bool SameColors(const Colors& scheme) const = 0;
    Colors m_colors;
    List m_schemes;
};

// The colour table of the personality this module carries.
std::unique_ptr<CColorTable> CreateColorTable(LPCSTR moduleKey);

// The page over the personality's colour table (CreateColorTable).
class CPropColors : public CPropBase {
    DECLARE_DYNCREATE(CPropColors)
public:
    enum { IDD = 2869, IDD_CUSTOM_COLOR = 2593 };
    CPropColors();
    ~CPropColors() override;
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;
    // A cell was chosen in grid id (2149 to 2152).
    void OnColorSelected(UINT gridId, COLORREF colour);
    void SelectScheme(const std::string& name);
    void ShowAttributeColors(COLORREF foreground, COLORREF background);
    BOOL ChooseCustomColor(COLORREF* colour);

    CColorTable& Table() { return *m_table; }
    CColorGridCtrl& Grid(UINT id);
    CColorListBox& AttributeList() { return m_list; }

    CString m_schemeName;
    CColorPageFields m_fields;
    COLORREF m_currentFg = 0, m_currentBg = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSelchangeScheme();
    afx_msg void OnSaveScheme();
    afx_msg void OnSaveSchemeAs();
    afx_msg void OnDeleteScheme();
    afx_msg void OnSetCustomForeground();
    afx_msg void OnSetCustomBackground();
    afx_msg void OnDefaultColors();
    afx_msg void OnSynchronise();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
    // The checks into the fields (the page's scheme name kept), and the fields into the table.
    void PullFields();
    void SetCustom(CColorGridCtrl& grid, COLORREF* custom, COLORREF* current, UINT gridId);
    void RelayoutCustomGrids();

    std::unique_ptr<CColorTable> m_table;
    CColorGridCtrl m_fgStandard{this}, m_fgCustom{this}, m_bgStandard{this}, m_bgCustom{this};
    CRect m_gridRects[4];
    CColorListBox m_list{this};
};

class CSaveColorSchemeDlg : public CLocalizedDialog {
public:
    enum { IDD = 2595 };
    explicit CSaveColorSchemeDlg(CWnd* parent);
    CString m_name;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
