/*
 * Drives a property page on which the attribute list, the colour grids and the table behind them
 * keep each other in step. Drawing the list's selected row pushes its colours into the grids, and
 * a cell picked in a grid comes back through OnColorSelected, which writes the table and repaints
 * the row; a test for an unchanged colour ends that circle. The switches and custom colours live
 * in m_fields, a copy that PullFields hands to the table before schemes are stored or records
 * written. Scheme files go through a COM config store, wrapped so that the scheme list sees just a
 * file with sections and keys.
 */
#include "propcolors.h"

#include <host/configstore.h>
#include <host/hostapp.h>
#include <modstart.h>

#include <algorithm>

#include "colorsres.h"

namespace {

// COLORREF keeps red in the low byte, so 0x800000 is dark blue and 0x0000FF is bright red. The
// twelve entries fill a grid of 3 rows by 4 columns, row by row.
const COLORREF kStandard[12] = {0x000000, 0x800000, 0x800080, 0x000080, 0x008000, 0xFF0000,
                                0x0000FF, 0x00FF00, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0xFFFFFF};
const DWORD kColorsHelp[] = {2145, 9301, 2146, 9303, 2304, 9316, 2150, 9306, 1069, 9306, 2149, 9307, 1071, 9307,
                             2126, 9308, 2151, 9309, 1070, 9309, 2152, 9310, 1072, 9310, 2139, 9311, 2103, 9312,
                             2105, 9313, 2140, 9314, 2120, 9315, 2121, 9302, 2147, 9304, 2102, 9305, 0, 0};
const DWORD kSaveHelp[] = {IDOK, 156200, IDCANCEL, 156201, IDC_SCHEME_NAME, 156600, 0, 0};
// SPARE_CELL is a zero-based index, so 3 is the fourth cell. LIST_NAME_INDENT is in pixels.
enum { IDS_PAGE_HELP_FILE = 5122, IDS_DIALOG_HELP_FILE = 5119, SPARE_CELL = 3, LIST_NAME_INDENT = 20 };
// Same order as the grids arrays in OnInitDialog and OnLButtonDown and as m_gridRects, so indexes
// 1 and 3 are the custom grids.
const UINT kGridIds[4] = {IDC_CLR_FG_STANDARD, IDC_CLR_FG_CUSTOM, IDC_CLR_BG_STANDARD, IDC_CLR_BG_CUSTOM};

// The config store as the scheme list's settings store: keys by name.
class CConfigStore : public ISettingsStore {
public:
    explicit CConfigStore(IConfigReadWrite* store) : m_store(store) {}
    bool IsLoading() const override { return !m_store->IsWriting(); }
    void SelectSection(const char* section) override { m_store->SelectSection(section); }
    void ExchangeInt(const char* key, int& value) override
    {
        // Works on a copy, so value keeps its old content, such as a caller's default, when the
        // exchange fails or the store is writing. Negative numbers survive the casts: -1 goes out
        // as 0xFFFFFFFF and comes back as -1.
        DWORD word = DWORD(value);
        if (m_store->ExchangeIntByName(key, &word) == S_OK && IsLoading())
            value = int(word);
    }
    void ExchangeString(const char* key, std::string& value) override
    {
        CString text(value.c_str());
        if (m_store->ExchangeStringByName(key, &text) == S_OK && IsLoading())
            value = static_cast<LPCSTR>(text);
    }

private:
    // Borrowed: CConfigSchemeFile holds the reference and releases it.
    IConfigReadWrite* m_store;
};

// Owns one reference to the store and keeps at most one session open, for reading or for writing.
// The pointer that Open returns belongs to this object and must not outlive it.
class CConfigSchemeFile : public CSchemeFile {
public:
    CConfigSchemeFile(IConfigReadWrite* store, LPCSTR moduleKey, LPCSTR fileName)
        : m_store(store), m_moduleKey(moduleKey), m_path(SchemeFilePath(fileName))
    {
    }
    ~CConfigSchemeFile() override
    {
        // The session has to end while the store is still held.
        Close();
        m_store->Release();
    }
    ISettingsStore* Open(bool write) override
    {
        // A second Open in the same mode carries on with the session; a change of mode closes it
        // and opens the file anew.
        if (m_open && m_writing == write)
            return &m_adapter;
        Close();
        // Close has already cleared m_open, so after a failure here neither the destructor nor a
        // later Close ends a session that never began.
        if (m_store->Open(m_path, write ? CONFIG_WRITE : CONFIG_READ, m_moduleKey, "") != S_OK)
            return nullptr;
        m_open = true;
        m_writing = write;
        return &m_adapter;
    }
    void Close() override
    {
        if (m_open)
            m_store->Close();
        m_open = false;
    }
    void ClearSection() override
    {
        // Without a session open for writing the call does nothing and reports nothing.
        if (m_open && m_writing)
            m_store->ClearSection();
    }
    void Delete() override
    {
        // Ends the session first, so the file is not deleted while the store has it open.
        Close();
        ::DeleteFileA(m_path);
    }

private:
    IConfigReadWrite* m_store;
    CString m_moduleKey, m_path;
    // Members are initialised in the order of declaration, so m_store must stay above the adapter
    // that copies it.
    CConfigStore m_adapter{m_store};
    bool m_open = false, m_writing = false;
};

void SetDlgItemEnabled(CWnd* page, UINT id, BOOL enabled)
{
    if (CWnd* item = page->GetDlgItem(id))
        item->EnableWindow(enabled);
}

}  // namespace

CString SchemeFilePath(LPCSTR fileName)
{
    char folder[MAX_PATH] = {};
    // The variable holds the whole path, and fileName is then ignored. The call returns 0 when the
    // variable is not set and the size it needs when the buffer is too small, so a value of
    // MAX_PATH or more means that folder was not filled.
    DWORD own = ::GetEnvironmentVariableA("ORVA_COLOR_SCHEMES", folder, MAX_PATH);
    if (own > 0 && own < MAX_PATH)
        return folder;
    UINT n = ::GetWindowsDirectoryA(folder, MAX_PATH);
    // On failure the folder is empty and the result is a backslash followed by fileName.
    if (n == 0 || n >= MAX_PATH)
        folder[0] = '\0';
    CString path(folder);
    // A Windows directory at a drive's root already ends in a backslash; trimming it leaves
    // exactly one before the file name.
    path.TrimRight('\\');
    return path + "\\" + fileName;
}

std::unique_ptr<CSchemeFile> OpenSchemeFile(LPCSTR moduleKey, LPCSTR fileName)
{
    IConfigReadWrite* store = nullptr;
    // COM must be initialised on this thread. The reference obtained here passes to the
    // CConfigSchemeFile, and the caller gets null when there is no store.
    if (::CoCreateInstance(CLSID_ConfigReadWrite, nullptr, CLSCTX_INPROC_SERVER, IID_IConfigReadWrite,
                           reinterpret_cast<void**>(&store)) != S_OK || !store)
        return nullptr;
    return std::unique_ptr<CSchemeFile>(new CConfigSchemeFile(store, moduleKey, fileName));
}

// ---- Colour grid -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorGridCtrl, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CColorGridCtrl::Init(int rows, int columns, const COLORREF* colours, CColorGridCtrl* peer)
{
    // At least one row and one column, because Layout divides by the column count.
    m_rows = std::max(1, rows);
    m_columns = std::max(1, columns);
    m_cells.assign(size_t(m_rows * m_columns), Cell{{0, 0, 0, 0}, 0, FALSE});
    m_peer = peer;
    m_spareActive = FALSE;
    Layout(colours);
}

void CColorGridCtrl::Layout(const COLORREF* colours)
{
    // Laying out always drops the selection. With null colours the cells move but keep the colours
    // they have.
    ClearSelection();
    m_spareActive = FALSE;
    CRect client(0, 0, 0, 0);
    // Before the window exists the cells get size 0, which no click can hit, but their colours are
    // set and SelectColor can find them.
    if (m_hWnd)
        GetClientRect(&client);
    client.DeflateRect(6, 6);
    // Cells are square, 7 pixels apart across, with the spare height shared between the rows. A
    // client area of 145 by 100 with 3 rows and 4 columns shrinks to 133 by 88, so w is (133 - 21)
    // / 4 = 28 and gap is (88 - 84) / 2 = 2.
    const int w = std::max(0, int(client.Width() - 7 * (m_columns - 1)) / m_columns);
    const int gap = m_rows > 1 ? std::max(0, int(client.Height() - m_rows * w) / (m_rows - 1)) : 0;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            Cell& cell = m_cells[size_t(r * m_columns + c)];
            const int left = client.left + c * (w + 7), top = client.top + r * (w + gap);
            cell.rect = {left, top, left + w, top + w};
            if (colours)
                cell.colour = colours[r * m_columns + c];
        }
    if (m_hWnd)
        Invalidate();
}

void CColorGridCtrl::DrawCell(CDC* dc, int index)
{
    const Cell& cell = m_cells[size_t(index)];
    CRect r(cell.rect);
    dc->FillSolidRect(&r, cell.colour);
    CRect inner = r;
    inner.DeflateRect(1, 1);
    const COLORREF grey = 0x808080, white = 0xFFFFFF;
    if (!cell.selected) {
        dc->Draw3dRect(&inner, cell.colour, grey);
        dc->Draw3dRect(&r, white, grey);
    } else {
        dc->Draw3dRect(&inner, 0x000000, ::GetSysColor(COLOR_BTNFACE));
        dc->Draw3dRect(&r, grey, white);
    }
    // The selection mark around the cell.
    CRect mark = r;
    // The mark lies outside the cell, 2 pixels to the left and 3 to the right, which fits the 7
    // between columns. Unselected cells get it too, in light grey, to paint over a dark mark left
    // from before.
    mark.InflateRect(2, 2, 3, 3);
    ::FrameRect(dc->GetSafeHdc(), &mark, static_cast<HBRUSH>(::GetStockObject(cell.selected ? DKGRAY_BRUSH : LTGRAY_BRUSH)));
}

void CColorGridCtrl::RedrawCell(int index)
{
    if (!m_hWnd || index < 0 || index >= CellCount())
        return;
    // Paints at once instead of waiting for WM_PAINT, so a selection shows immediately.
    CClientDC dc(this);
    DrawCell(&dc, index);
}

void CColorGridCtrl::OnPaint()
{
    CPaintDC dc(this);
    for (int i = 0; i < CellCount(); ++i)
        DrawCell(&dc, i);
}

void CColorGridCtrl::SelectCell(int index, BOOL selected)
{
    if (index < 0 || index >= CellCount())
        return;
    m_cells[size_t(index)].selected = selected;
    // The owner hears just of a new choice; selecting the selected cell again ends in a plain
    // redraw. ClearSelection on the peer notifies nobody, so the two grids cannot call each other
    // in a circle.
    if (selected && index != m_selected) {
        // One choice between a grid and its peer.
        if (m_peer)
            m_peer->ClearSelection();
        if (m_selected >= 0) {
            m_cells[size_t(m_selected)].selected = FALSE;
            RedrawCell(m_selected);
        }
        m_selected = index;
        RedrawCell(index);
        // m_selected is already updated here, since the owner may come back to this grid. Without
        // a window there is no control id to report.
        if (m_owner && m_hWnd)
            m_owner->OnColorSelected(UINT(GetDlgCtrlID()), m_cells[size_t(index)].colour);
        return;
    }
    if (!selected && index == m_selected)
        m_selected = -1;
    RedrawCell(index);
}

void CColorGridCtrl::ClearSelection()
{
    if (m_selected >= 0 && m_selected < CellCount()) {
        m_cells[size_t(m_selected)].selected = FALSE;
        RedrawCell(m_selected);
    }
    m_selected = -1;
}

BOOL CColorGridCtrl::SelectColor(COLORREF colour)
{
    // The first cell of that colour wins when several share it. When none has it, the present
    // selection stays.
    for (int i = 0; i < CellCount(); ++i)
        if (m_cells[size_t(i)].colour == colour) {
            SelectCell(i, TRUE);
            return TRUE;
        }
    return FALSE;
}

void CColorGridCtrl::SetSelectedCellColor(COLORREF colour)
{
    if (m_selected < 0)
        return;
    m_cells[size_t(m_selected)].colour = colour;
    m_cells[size_t(m_selected)].selected = TRUE;
    // Otherwise the next RestoreSpareColor would put the old colour back over the one just chosen.
    if (m_selected == SPARE_CELL)
        m_spareActive = FALSE;   // the colour is the cell's own now
    RedrawCell(m_selected);
}

void CColorGridCtrl::SetSpareColor(COLORREF colour)
{
    if (CellCount() <= SPARE_CELL)
        return;
    Cell& cell = m_cells[SPARE_CELL];
    // Saves the cell's own colour once. If it holds A and shows B and then C, restoring still
    // gives A, not B.
    if (!m_spareActive)
        m_spareColour = cell.colour;
    m_spareActive = TRUE;
    cell.colour = colour;
    RedrawCell(SPARE_CELL);
}

void CColorGridCtrl::RestoreSpareColor()
{
    if (!m_spareActive || CellCount() <= SPARE_CELL)
        return;
    m_cells[SPARE_CELL].colour = m_spareColour;
    m_spareActive = FALSE;
    RedrawCell(SPARE_CELL);
}

void CColorGridCtrl::OnLButtonDown(UINT, CPoint point)
{
    // The message map does not take clicks; the page's OnLButtonDown forwards them in this grid's
    // coordinates. A click between the cells changes nothing.
    for (int i = 0; i < CellCount(); ++i)
        if (::PtInRect(&m_cells[size_t(i)].rect, point)) {
            if (m_owner)
                m_owner->SetModified(FALSE);
            SelectCell(i, TRUE);
            return;
        }
}

// ---- Attribute list --------------------------------------------------------------------------

void CColorListBox::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    CRect r;
    GetClientRect(&r);
    // Eight rows fill the list's height, and a row is never lower than one pixel.
    item->itemHeight = UINT(std::max(1, r.Height() / 8));
}

void CColorListBox::RepaintItem(int index)
{
    CRect r;
    // No background erase is needed, as DrawItem fills the whole row.
    if (m_hWnd && GetItemRect(index, &r) != LB_ERR)
        InvalidateRect(&r, FALSE);
}

void CColorListBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    const int index = int(item->itemID);
    // An empty list box sends item -1, which is refused here. Changes of focus alone draw nothing.
    if (!m_owner || index < 0 || index >= m_owner->Table().Count() ||
        !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    // -1 means not measured yet. The names are measured on the first draw, where a device context
    // is at hand, and the width is then kept, so names added later would not widen the list.
    if (m_widestName < 0) {
        for (int i = 0; i < GetCount(); ++i) {
            CString name;
            GetText(i, name);
            m_widestName = std::max<int>(m_widestName, dc->GetTextExtent(name).cx);
        }
        SetHorizontalExtent(m_widestName + LIST_NAME_INDENT);
    }
    const COLORREF fg = m_owner->Table().Color(index, false), bg = m_owner->Table().Color(index, true);
    CRect r(item->rcItem);
    // Fills as far as the widest name reaches, so the row keeps its background when scrolled
    // sideways.
    r.right = std::max<LONG>(r.right, r.left + m_widestName + LIST_NAME_INDENT);
    dc->FillSolidRect(&r, bg);
    CString name;
    GetText(index, name);
    // The device context is lent by the system, so its former colours go back after the text is
    // drawn.
    const COLORREF oldText = dc->SetTextColor(fg), oldBack = dc->SetBkColor(bg);
    dc->TextOut(r.left + LIST_NAME_INDENT, r.top, name);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
    // This is how a new list selection reaches the grids: the message map has no handler for it.
    // Any repaint of the selected row therefore selects its colours in the grids again.
    if (item->itemState & ODS_SELECTED) {
        CBrush frame(fg);
        ::FrameRect(item->hDC, &r, static_cast<HBRUSH>(frame.GetSafeHandle()));
        m_owner->ShowAttributeColors(fg, bg);
    }
}

// ---- Page ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropColors, CPropBase)

BEGIN_MESSAGE_MAP(CPropColors, CPropBase)
    ON_CBN_SELCHANGE(IDC_CLR_SCHEME, OnSelchangeScheme)
    ON_BN_CLICKED(IDC_CLR_SAVE, OnSaveScheme)
    ON_BN_CLICKED(IDC_CLR_SAVE_AS, OnSaveSchemeAs)
    ON_BN_CLICKED(IDC_CLR_DELETE, OnDeleteScheme)
    ON_BN_CLICKED(IDC_CLR_CUSTOM_FG_BUTTON, OnSetCustomForeground)
    ON_BN_CLICKED(IDC_CLR_CUSTOM_BG_BUTTON, OnSetCustomBackground)
    ON_BN_CLICKED(IDC_CLR_DEFAULTS, OnDefaultColors)
    ON_BN_CLICKED(IDC_CLR_SYNCH, OnSynchronise)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CPropColors::CPropColors() : CPropBase(IDD), m_table(CreateColorTable(GetModuleKey()))
{
    m_table->GetFields(m_fields);
    SetHelpMap(IDS_PAGE_HELP_FILE, kColorsHelp);
}

CPropColors::~CPropColors() = default;

CColorGridCtrl& CPropColors::Grid(UINT id)
{
    switch (id) {
    case IDC_CLR_FG_CUSTOM: return m_fgCustom;
    case IDC_CLR_BG_STANDARD: return m_bgStandard;
    case IDC_CLR_BG_CUSTOM: return m_bgCustom;
    default: return m_fgStandard;
    }
}

void CPropColors::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    if (toRecords) {
        // The order counts: PullFields reads the synchronise switch that decides about SyncAll,
        // and the partners must be in line before the records are written.
        PullFields();
        if (m_fields.synchronise)
            m_table->SyncAll();
        m_table->ToRecords(records);
        return;
    }
    if (!m_table->FromRecords(records))
        return;
    m_table->GetFields(m_fields);
    // Records can arrive before the page has a window; the controls are then filled when the
    // dialog starts.
    if (m_hWnd)
        UpdateData(FALSE);
}

void CPropColors::PullFields()
{
    // Without a window the fields go to the table as they stand.
    if (m_hWnd) {
        const CString name = m_schemeName;
        UpdateData(TRUE);
        m_schemeName = name;   // the page's scheme, not the list's selection
    }
    m_table->SetFields(m_fields);
}

void CPropColors::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    DDX_CBString(pDX, IDC_CLR_SCHEME, m_schemeName);
    // DDX_CBString selects by prefix, so "Blue" could land on "Blue 2"; this picks the exact name.
    // When it is not found the search gives -1, which clears the selection.
    if (!pDX->m_bSaveAndValidate)
        SendDlgItemMessage(IDC_CLR_SCHEME, CB_SETCURSEL,
                           WPARAM(SendDlgItemMessage(IDC_CLR_SCHEME, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                     LPARAM(static_cast<LPCSTR>(m_schemeName)))));
    DDX_Check(pDX, IDC_CLR_BLINK, m_fields.blink);
    DDX_Check(pDX, IDC_CLR_DIM, m_fields.emphasis);
    DDX_Check(pDX, IDC_CLR_UNDERLINE, m_fields.underline);
    DDX_Check(pDX, IDC_CLR_SYNCH, m_fields.synchronise);
}

BOOL CPropColors::OnInitDialog()
{
    CPropBase::OnInitDialog();
    m_list.SubclassDlgItem(IDC_CLR_ATTRIBUTES, this);
    CRect listRect;
    m_list.GetClientRect(&listRect);
    // The list box asks for its item height while the dialog is being created, before it is
    // subclassed, so MeasureItem comes too late for that and the height is set here.
    m_list.SetItemHeight(0, UINT(std::max(1, listRect.Height() / 8)));

    // The combo must be filled before SelectScheme, whose UpdateData looks the name up in it.
    for (const std::string& name : m_table->SchemeNames())
        SendDlgItemMessage(IDC_CLR_SCHEME, CB_INSERTSTRING, WPARAM(-1), LPARAM(name.c_str()));
    const std::string matching = m_table->MatchingScheme();
    if (!matching.empty())
        m_schemeName = matching.c_str();
    CColorGridCtrl* grids[4] = {&m_fgStandard, &m_fgCustom, &m_bgStandard, &m_bgCustom};
    for (int k = 0; k < 4; ++k)
        grids[k]->SubclassDlgItem(kGridIds[k], this);
    // Rows times columns must match the arrays: 12 for kStandard, 4 for the custom colours. Each
    // pair names the other as its peer, so foreground and background keep separate selections.
    m_fgStandard.Init(3, 4, kStandard, &m_fgCustom);
    m_fgCustom.Init(1, 4, m_fields.customFg, &m_fgStandard);
    m_bgStandard.Init(3, 4, kStandard, &m_bgCustom);
    m_bgCustom.Init(1, 4, m_fields.customBg, &m_bgStandard);
    for (int k = 0; k < 4; ++k) {
        // Kept in the page's client coordinates for the mouse handlers, and measured just this
        // once.
        grids[k]->GetWindowRect(&m_gridRects[k]);
        ScreenToClient(&m_gridRects[k]);
    }
    SelectScheme(static_cast<LPCSTR>(m_schemeName));

    // Row i must be attribute i, since drawing and colour changes use the list index as the table
    // index; a sorted list would break that.
    for (int i = 0; i < m_table->Count(); ++i)
        m_list.AddString(CLocalizedString(m_table->NameId(i), GetModuleKey(), GetLangID()));
    m_list.SetCurSel(0);
    m_list.RepaintItem(0);
    return TRUE;
}

void CPropColors::OnColorSelected(UINT gridId, COLORREF colour)
{
    if (gridId < IDC_CLR_FG_CUSTOM || gridId > IDC_CLR_BG_CUSTOM)
        return;
    const CString name = m_schemeName;
    // Brings in the switches, as synchronise is tested below, while the scheme name is kept from
    // being replaced by the combo's text.
    UpdateData(TRUE);
    m_schemeName = name;
    const bool background = gridId == IDC_CLR_BG_STANDARD || gridId == IDC_CLR_BG_CUSTOM;
    if (background) {
        m_currentBg = colour;
        // The button edits the selected custom cell, so it is enabled just while the choice lies
        // in the custom grid.
        SetDlgItemEnabled(this, IDC_CLR_CUSTOM_BG_BUTTON, gridId == IDC_CLR_BG_CUSTOM);
    } else {
        m_currentFg = colour;
        SetDlgItemEnabled(this, IDC_CLR_CUSTOM_FG_BUTTON, gridId == IDC_CLR_FG_CUSTOM);
    }
    const int i = m_list.m_hWnd ? m_list.GetCurSel() : -1;
    if (i < 0 || i >= m_table->Count())
        return;
    // Showing an attribute selects its colours in the grids: no change then.
    if (m_table->Color(i, background) == colour)
        return;
    m_table->SetColor(i, background, colour);
    // The partner's row may be anywhere in the list, so all of it is repainted.
    if (m_fields.synchronise && m_table->SyncPartner(i))
        m_list.Invalidate(FALSE);
    m_table->ClearDefaultFlag();
    m_list.RepaintItem(i);
}

void CPropColors::ShowAttributeColors(COLORREF foreground, COLORREF background)
{
    struct Group {
        CColorGridCtrl& standard;
        CColorGridCtrl& custom;
        COLORREF colour;
    } groups[2] = {{m_fgStandard, m_fgCustom, foreground}, {m_bgStandard, m_bgCustom, background}};
    for (Group& g : groups) {
        // The borrowed cell gets its own colour back first, so the search below does not match the
        // previous attribute's temporary colour.
        g.custom.RestoreSpareColor();
        // Custom cells are tried before standard ones. With 0x0000FF and no such custom cell, the
        // standard cell at index 6 is selected; a colour in neither grid borrows the fourth custom
        // cell, leaving m_fields as it was.
        if (g.custom.SelectColor(g.colour) || g.standard.SelectColor(g.colour))
            continue;
        g.custom.SetSpareColor(g.colour);
        g.custom.SelectCell(SPARE_CELL, TRUE);
    }
}

void CPropColors::RelayoutCustomGrids()
{
    if (!m_fgCustom.m_hWnd)
        return;
    m_fgCustom.Layout(m_fields.customFg);
    m_bgCustom.Layout(m_fields.customBg);
}

void CPropColors::SelectScheme(const std::string& name)
{
    if (!m_table->LoadScheme(name)) {
        // No such scheme: the page then shows no scheme name, and the fields and grids stay as
        // they are.
        m_schemeName.Empty();
        if (m_hWnd)
            UpdateData(FALSE);
        return;
    }
    m_schemeName = name.c_str();
    m_table->GetFields(m_fields);
    if (m_hWnd)
        UpdateData(FALSE);
    // Layout drops the custom grids' selections; the list's repaint below selects the current
    // attribute's colours again.
    RelayoutCustomGrids();
    m_table->ClearDefaultFlag();
    if (m_list.m_hWnd)
        m_list.Invalidate(FALSE);
}

BOOL CPropColors::ChooseCustomColor(COLORREF* colour)
{
    // The colour passed in is where the dialog starts, and it is replaced just when the user
    // accepts.
    CLocalizedColorDialog dialog(*colour, CC_FULLOPEN | CC_RGBINIT, this, GetModuleKey(), GetDialogLangID());
    if (dialog.DoModal() != IDOK)
        return FALSE;
    SetModified(FALSE);
    *colour = dialog.GetColor();
    return TRUE;
}

void CPropColors::SetCustom(CColorGridCtrl& grid, COLORREF* custom, COLORREF* current, UINT gridId)
{
    COLORREF colour = *current;
    if (!ChooseCustomColor(&colour))
        return;
    const int cell = grid.Selected();
    // Three places must agree: the cell on screen, the array from which the grid is laid out
    // again, and the table. Changing a cell's colour does not notify the page, so OnColorSelected
    // is called directly.
    grid.SetSelectedCellColor(colour);
    if (cell >= 0 && cell < 4)
        custom[cell] = colour;
    OnColorSelected(gridId, colour);
}

void CPropColors::OnSetCustomForeground() { SetCustom(m_fgCustom, m_fields.customFg, &m_currentFg, IDC_CLR_FG_CUSTOM); }

void CPropColors::OnSetCustomBackground() { SetCustom(m_bgCustom, m_fields.customBg, &m_currentBg, IDC_CLR_BG_CUSTOM); }

void CPropColors::OnSelchangeScheme()
{
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CLR_SCHEME));
    const int index = combo ? combo->GetCurSel() : CB_ERR;
    if (index == CB_ERR)
        return;
    CString text;
    combo->GetLBText(index, text);
    if (text.IsEmpty())
        return;
    SetModified(FALSE);
    SelectScheme(static_cast<LPCSTR>(text));
}

void CPropColors::OnSaveScheme()
{
    const std::string name = static_cast<LPCSTR>(m_schemeName);
    // With no stored scheme of that name the user is asked for one. OnSaveSchemeAs calls back here
    // just with a name found in the list, so the two do not loop.
    if (!m_table->HasScheme(name)) {
        OnSaveSchemeAs();
        return;
    }
    PullFields();
    m_table->StoreScheme(name);
}

namespace {
int AskHost(CWnd* owner, LPCSTR text, LPCSTR caption, UINT flags)
{
    CHostApp* host = OrvaGetHostApp();
    // The caption is used by the host's box alone; AfxMessageBox shows the application's own
    // title.
    return host ? host->MessageBoxWnd(owner, text, caption, flags) : AfxMessageBox(text, flags);
}
}  // namespace

void CPropColors::OnSaveSchemeAs()
{
    CSaveColorSchemeDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    CString name = dialog.m_name;
    name.Trim();
    if (name.IsEmpty())
        return;
    CString caption;
    GetWindowText(caption);
    if (!colorscheme::ValidName(static_cast<LPCSTR>(name))) {
        AskHost(this, CLocalizedString(IDS_SCHEME_BAD_NAME, GetModuleKey(), GetDialogLangID()), caption,
                MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Typing "blue" when "Blue" exists asks about "Blue" and overwrites that entry under its old
    // spelling, so this path adds no second name differing just in case.
    const std::string existing = m_table->FindSchemeNoCase(static_cast<LPCSTR>(name));
    if (!existing.empty()) {
        CString question;
        question.Format("%s %s", existing.c_str(),
                        static_cast<LPCSTR>(CLocalizedString(IDS_SCHEME_EXISTS, GetModuleKey(), GetDialogLangID())));
        if (AskHost(this, question, caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
        m_schemeName = existing.c_str();
        OnSaveScheme();
        UpdateData(FALSE);
        return;
    }
    PullFields();
    m_schemeName = name;
    // The list keeps the names in order; the combo shows them the same way.
    const int at = m_table->StoreScheme(static_cast<LPCSTR>(name));
    SendDlgItemMessage(IDC_CLR_SCHEME, CB_INSERTSTRING, WPARAM(at), LPARAM(static_cast<LPCSTR>(name)));
    // Comes after the insertion, so the new name can be found and selected in the combo.
    UpdateData(FALSE);
}

void CPropColors::OnDeleteScheme()
{
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CLR_SCHEME));
    const int index = combo ? combo->GetCurSel() : CB_ERR;
    if (index == CB_ERR)
        return;
    CString name;
    combo->GetLBText(index, name);
    CString question;
    question.Format("%s %s?", static_cast<LPCSTR>(CLocalizedString(IDS_DELETE_SCHEME, GetModuleKey(), GetCurrentLangID())),
                    static_cast<LPCSTR>(name));
    if (AskHost(this, question, AfxGetAppName(), MB_YESNO) != IDYES || name.IsEmpty())
        return;
    // The colours of the scheme that follows replace the table's when SelectScheme loads it. An
    // empty answer means that no scheme is left to select.
    const std::string next = m_table->RemoveScheme(static_cast<LPCSTR>(name));
    combo->DeleteString(UINT(index));
    SelectScheme(next);
    // With the last scheme gone the file is deleted, and stays so.
    if (m_table->SaveSchemes())
        m_table->ClearSchemeSection(static_cast<LPCSTR>(name));
}

void CPropColors::OnDefaultColors()
{
    m_table->SetDefaults();
    SetModified(FALSE);
    Invalidate();
    // Redrawing the selected row also brings its default colours into the grids.
    if (m_list.m_hWnd)
        m_list.Invalidate(FALSE);
}

void CPropColors::OnSynchronise()
{
    // Acts just when the switch goes from off to on. For a table that does not synchronise at
    // once, partners follow at the next colour change or when the records are written.
    const bool was = m_fields.synchronise != 0;
    m_fields.synchronise = IsDlgButtonChecked(IDC_CLR_SYNCH) == BST_CHECKED ? 1 : 0;
    if (was || !m_fields.synchronise || !m_table->SyncWhenChecked())
        return;
    m_table->SyncAll();
    if (m_list.m_hWnd)
        m_list.Invalidate(FALSE);
}

void CPropColors::OnLButtonDown(UINT flags, CPoint point)
{
    CColorGridCtrl* grids[4] = {&m_fgStandard, &m_fgCustom, &m_bgStandard, &m_bgCustom};
    for (int k = 0; k < 4; ++k)
        if (m_gridRects[k].PtInRect(point)) {
            // Turns page coordinates into the grid's: a click at (50, 40) on a grid whose corner
            // is (30, 25) arrives as (20, 15).
            grids[k]->OnLButtonDown(flags, point - m_gridRects[k].TopLeft());
            return;
        }
    CPropBase::OnLButtonDown(flags, point);
}

void CPropColors::OnLButtonDblClk(UINT flags, CPoint point)
{
    // The first press of a double click has already gone through OnLButtonDown, so the cell under
    // the pointer is selected when the colour dialog opens.
    if (m_gridRects[1].PtInRect(point))
        OnSetCustomForeground();
    else if (m_gridRects[3].PtInRect(point))
        OnSetCustomBackground();
    else
        CPropBase::OnLButtonDblClk(flags, point);
}

// ---- Save color scheme -----------------------------------------------------------------------

CSaveColorSchemeDlg::CSaveColorSchemeDlg(CWnd* parent)
    : CLocalizedDialog(IDD, g_moduleDescriptor.moduleKey, GetDialogLangID(), parent)
{
    SetHelpMap(IDS_DIALOG_HELP_FILE, kSaveHelp);
}

void CSaveColorSchemeDlg::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SCHEME_NAME, m_name);
}

BOOL CSaveColorSchemeDlg::OnInitDialog()
{
    CenterWindow();
    CLocalizedDialog::OnInitDialog();
    if (CWnd* edit = GetDlgItem(IDC_SCHEME_NAME))
        edit->SetFocus();
    // FALSE tells Windows that the focus has been set here; TRUE would move it to the default
    // control.
    return FALSE;
}
