// The Colors page of the emulation property sheet: foreground and background
// of the 36 text attributes chosen in two colour grids each (standard and
// custom), the blink, dim, underline and synchronise switches, and colour
// schemes saved under a name in the Windows directory's scheme file.
#pragma once

#include <propbase.h>

#include <memory>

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

// The scheme file of this module's personality through the host's config store.
std::unique_ptr<CSchemeFile> OpenSchemeFile(LPCSTR moduleKey);
// The full path of the scheme file: the Windows directory and "cvwysclr.ini";
// tests and tools name their own file in the environment's ORVA_COLOR_SCHEMES.
CString SchemeFilePath();
// Copies the named scheme's colours into out; out is untouched when there is none.
void GetSchemeColors(LPCSTR name, CTextColors* out);

class CPropColors : public CPropBase {
    DECLARE_DYNCREATE(CPropColors)
public:
    enum { IDD = 2869, IDD_CUSTOM_COLOR = 2593 };
    CPropColors();
    ~CPropColors() override;
    void ExchangeSettings(CTextColors* record, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;
    void CopyColors(CTextColors* record, BOOL toRecord);
    // A cell was chosen in grid id (2149 to 2152).
    void OnColorSelected(UINT gridId, COLORREF colour);
    void SelectScheme(const CColorSchemeEntry* entry);
    void ShowAttributeColors(COLORREF foreground, COLORREF background);
    BOOL ChooseCustomColor(COLORREF* colour);

    const CTextColors& WorkingColors() const { return m_working; }
    CColorSchemeList& Schemes() { return *m_schemes; }
    CColorGridCtrl& Grid(UINT id);
    CColorListBox& AttributeList() { return m_list; }

    CString m_schemeName;
    int m_blink = 1, m_allowHostColors = 0, m_dim = 1, m_underline = 1, m_synchronise = 1, m_multipleBackgrounds = 0;
    COLORREF m_customFg[4] = {}, m_customBg[4] = {};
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
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
    void SetCustom(CColorGridCtrl& grid, COLORREF* custom, COLORREF* current, UINT gridId);
    void RelayoutCustomGrids();

    CColorGridCtrl m_fgStandard{this}, m_fgCustom{this}, m_bgStandard{this}, m_bgCustom{this};
    CRect m_gridRects[4];
    CTextColors m_working;
    std::unique_ptr<CColorSchemeList> m_schemes;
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
