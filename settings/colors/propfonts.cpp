/*
 * Runs a dialog page that sets a character cell size and paints a sample text in that size.
 * ExchangeSettings moves the values between an int array and the page's members, which the
 * controls display. After an edit, ReadFields brings the controls into the members, ValidateSizes
 * recomputes the cell if automatic size is on, and ShowFields writes back what differs. While
 * m_ready is false the edit handlers do nothing, which keeps the page's own writes from counting
 * as input. m_preview holds the font drawn, and its size is also what a typed size is compared
 * with to see whether it changed.
 */
#include "propfonts.h"

#include <algorithm>
#include <cstring>

#include "colorsres.h"

namespace {
const DWORD kFontsHelp[] = {2108, 9251, 107, 9251, 3013, 9251, 2124, 9252, 109, 9252, 3014, 9252, 2113, 9253,
                            2101, 9255, 3021, 9254, 3020, 9255, 2103, 9256, 2105, 9256, 2117, 9257, 2118, 9257, 0, 0};
enum { IDS_PAGE_HELP_FILE = 5122 };
}  // namespace

IMPLEMENT_DYNCREATE(CPropFonts, CPropBase)

BEGIN_MESSAGE_MAP(CPropFonts, CPropBase)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_FNT_AUTOSIZE, OnAutoSize)
    ON_EN_CHANGE(IDC_FNT_WIDTH, OnChangeWidth)
    ON_EN_CHANGE(IDC_FNT_HEIGHT, OnChangeHeight)
    ON_EN_CHANGE(IDC_FNT_MIN_WIDTH, OnChangeMinWidth)
    ON_EN_CHANGE(IDC_FNT_MIN_HEIGHT, OnChangeMinHeight)
    ON_EN_KILLFOCUS(IDC_FNT_WIDTH, OnKillfocusWidth)
    ON_EN_KILLFOCUS(IDC_FNT_HEIGHT, OnKillfocusHeight)
    ON_EN_KILLFOCUS(IDC_FNT_MIN_WIDTH, OnKillfocusMinWidth)
    ON_EN_KILLFOCUS(IDC_FNT_MIN_HEIGHT, OnKillfocusMinHeight)
END_MESSAGE_MAP()

CPropFonts::CPropFonts() : CPropBase(IDD)
{
    m_preview.lfWeight = FW_NORMAL;
    // The character set has to suit the face named below, or the font mapper may pick another
    // font.
    m_preview.lfCharSet = SYMBOL_CHARSET;
    m_preview.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    std::strcpy(m_preview.lfFaceName, "OvfASCII");
    SetPreviewSize(m_width, m_height);
    SetHelpMap(IDS_PAGE_HELP_FILE, kFontsHelp);
}

void CPropFonts::SetPreviewSize(int width, int height)
{
    m_preview.lfWidth = width;
    // A negative lfHeight asks GDI for the character height without internal leading. A height of
    // 14 is kept as -14, so readers of m_preview must turn the sign back.
    m_preview.lfHeight = -height;
}

void CPropFonts::ExchangeSettings(int* settings, BOOL toRecord)
{
    if (!settings)
        return;
    if (toRecord) {
        // Without a window there are no controls to read, and the members as last loaded are used.
        if (m_hWnd)
            ReadFields();
        // What reaches the session stays in the ranges of the fields.
        settings[WIDTH] = std::clamp(m_width, 3, 15);
        // A height of 50 still standing in the edit leaves as 37; m_height itself is not changed
        // here.
        settings[HEIGHT] = std::clamp(m_height, 4, 37);
        settings[MIN_WIDTH] = std::clamp(m_minWidth, 3, 15);
        settings[MIN_HEIGHT] = std::clamp(m_minHeight, 4, 37);
        settings[AUTO_SIZE] = m_autoSize ? 1 : 0;
        settings[SNAP] = m_snap ? 1 : 0;
        return;
    }
    // Loaded values are taken unclamped, and the controls are not refreshed; on an open page
    // ValidateSizes has to follow to show them.
    m_width = settings[WIDTH];
    m_height = settings[HEIGHT];
    m_minWidth = settings[MIN_WIDTH];
    m_minHeight = settings[MIN_HEIGHT];
    m_autoSize = settings[AUTO_SIZE] ? 1 : 0;
    m_snap = settings[SNAP] ? 1 : 0;
    m_adjustable = settings[ADJUSTABLE] != 0;
    SetPreviewSize(m_width, m_height);
}

void CPropFonts::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FNT_MIN_WIDTH_SPIN, m_minWidthSpin);
    DDX_Control(pDX, IDC_FNT_MIN_HEIGHT_SPIN, m_minHeightSpin);
    DDX_Control(pDX, IDC_FNT_WIDTH_SPIN, m_widthSpin);
    DDX_Control(pDX, IDC_FNT_HEIGHT_SPIN, m_heightSpin);
    // No range checks are attached to these fields; the kill-focus handlers and ExchangeSettings
    // keep the ranges.
    DDX_Text(pDX, IDC_FNT_WIDTH, m_width);
    DDX_Text(pDX, IDC_FNT_HEIGHT, m_height);
    DDX_Text(pDX, IDC_FNT_MIN_HEIGHT, m_minHeight);
    DDX_Text(pDX, IDC_FNT_MIN_WIDTH, m_minWidth);
    DDX_Check(pDX, IDC_FNT_AUTOSIZE, m_autoSize);
    DDX_Check(pDX, IDC_FNT_SNAP, m_snap);
}

void CPropFonts::ReadFields()
{
    // An edit left empty keeps its last value rather than failing the exchange.
    const int fields[4][2] = {{IDC_FNT_WIDTH, 0}, {IDC_FNT_HEIGHT, 1}, {IDC_FNT_MIN_WIDTH, 2}, {IDC_FNT_MIN_HEIGHT, 3}};
    // The order must match the index in the second column of fields.
    int* values[4] = {&m_width, &m_height, &m_minWidth, &m_minHeight};
    for (const auto& f : fields) {
        BOOL ok = FALSE;
        // Read as unsigned and capped at 999, so a number too large for an int cannot turn
        // negative in the conversion.
        const UINT v = GetDlgItemInt(f[0], &ok, FALSE);
        if (ok)
            *values[f[1]] = int(std::min<UINT>(v, 999));
    }
    m_autoSize = IsDlgButtonChecked(IDC_FNT_AUTOSIZE) ? 1 : 0;
    m_snap = IsDlgButtonChecked(IDC_FNT_SNAP) ? 1 : 0;
}

void CPropFonts::ShowFields()
{
    // Only fields whose text says another value are rewritten: rewriting the
    // edit being typed in would move its caret under the user's keys.
    const BOOL ready = m_ready;
    m_ready = FALSE;   // the edits' change notices from here are not edits
    const struct {
        UINT id;
        int value;
    } fields[] = {{IDC_FNT_WIDTH, m_width}, {IDC_FNT_HEIGHT, m_height}, {IDC_FNT_MIN_WIDTH, m_minWidth},
                  {IDC_FNT_MIN_HEIGHT, m_minHeight}};
    for (const auto& f : fields) {
        BOOL ok = FALSE;
        const UINT shown = GetDlgItemInt(f.id, &ok, FALSE);
        const bool typing = ::GetFocus() == ::GetDlgItem(m_hWnd, f.id);
        // A differing number is rewritten even in the focused edit. A text without a number is
        // refilled only when the edit lacks the focus, so the user can clear 14 and type 9.
        if (ok ? int(shown) != f.value : !typing)
            SetDlgItemInt(f.id, UINT(f.value), FALSE);
    }
    CheckDlgButton(IDC_FNT_AUTOSIZE, m_autoSize ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_FNT_SNAP, m_snap ? BST_CHECKED : BST_UNCHECKED);
    // The former value is restored instead of TRUE, because OnInitDialog gets here before the page
    // is ready.
    m_ready = ready;
}

BOOL CPropFonts::OnInitDialog()
{
    SetPreviewSize(m_width, m_height);
    // Runs before the base class fills the controls, so an automatic size is already in the
    // members by then. It reaches the controls by id and does not need the spin members attached.
    ValidateSizes(FALSE);
    if (!m_adjustable)
        for (UINT id : {IDC_FNT_WIDTH, IDC_FNT_HEIGHT, IDC_FNT_MIN_HEIGHT, IDC_FNT_MIN_WIDTH, IDC_FNT_AUTOSIZE, IDC_FNT_SNAP})
            if (CWnd* item = GetDlgItem(id))
                item->EnableWindow(FALSE);
    CPropBase::OnInitDialog();
    struct Spin {
        CSpinButtonCtrl& spin;
        UINT buddy;
        short low, high;
    } spins[] = {{m_widthSpin, IDC_FNT_WIDTH, 3, 15},
                 {m_heightSpin, IDC_FNT_HEIGHT, 4, 37},
                 {m_minWidthSpin, IDC_FNT_MIN_WIDTH, 3, 15},
                 {m_minHeightSpin, IDC_FNT_MIN_HEIGHT, 4, 37}};
    for (Spin& s : spins) {
        // The spin members are usable only now, after the base call has run the DDX_Control lines.
        // Their ranges repeat the limits of the kill-focus handlers and should change with them.
        s.spin.SetBuddy(GetDlgItem(s.buddy));
        s.spin.SetRange(s.low, s.high);
    }
    // From here on a change notice counts as the user's input.
    m_ready = TRUE;
    return TRUE;
}

BOOL CPropFonts::ViewClientSize(CSize* size)
{
    CPropertySheet* sheet = m_hWnd ? DYNAMIC_DOWNCAST(CPropertySheet, GetParent()) : nullptr;
    // A window given by the exchange wins; otherwise the one the property sheet was opened from is
    // measured. With neither, the answer is FALSE and ValidateSizes leaves the size alone.
    CWnd* view = m_window ? m_window : sheet ? sheet->m_pParentWnd : nullptr;
    if (!view || !view->GetSafeHwnd())
        return FALSE;
    CRect client;
    view->GetClientRect(&client);
    *size = client.Size();
    return TRUE;
}

void CPropFonts::ValidateSizes(BOOL repaint)
{
    // With no rule yet the whole step is skipped, including the enabling and refreshing of
    // controls.
    if (!m_calc)
        return;
    CSize client;
    if (m_autoSize && ViewClientSize(&client)) {
        m_calc(client.cx, client.cy, m_rows, m_columns, m_minWidth, m_minHeight, &m_computedWidth, &m_computedHeight);
        // Shown within the fields' ranges and at least the minimums.
        m_width = std::max(std::clamp(m_computedWidth, 3, 15), m_minWidth);
        // The minimum is applied last and wins: a computed height of 2 is clamped to 4, then
        // raised to 6 if that is the minimum.
        m_height = std::max(std::clamp(m_computedHeight, 4, 37), m_minHeight);
        SetPreviewSize(m_width, m_height);
    }
    if (!m_hWnd)
        return;
    for (UINT id : {IDC_FNT_MIN_WIDTH, IDC_FNT_MIN_HEIGHT, IDC_FNT_MIN_WIDTH_SPIN, IDC_FNT_MIN_HEIGHT_SPIN})
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(m_autoSize && m_adjustable);
    // Snapping goes with automatic size. Switching that off clears the check, and switching it on
    // again does not bring it back.
    if (!m_autoSize)
        m_snap = 0;
    if (CWnd* snap = GetDlgItem(IDC_FNT_SNAP))
        snap->EnableWindow(m_autoSize && m_adjustable);
    ShowFields();
    if (repaint)
        InvalidatePreview();
}

void CPropFonts::OnAutoSize()
{
    SetModified(FALSE);
    // The check box must be read first, since ValidateSizes acts on m_autoSize. Switching it off
    // keeps the last computed size.
    ReadFields();
    ValidateSizes(TRUE);
}

void CPropFonts::OnChangeWidth()
{
    if (!m_ready)
        return;
    ReadFields();
    // An edit just emptied keeps its old number in ReadFields, so it ends here and does not count
    // as a change.
    if (m_width == m_preview.lfWidth)
        return;
    // A typed size ends automatic sizing. Left on, ValidateSizes would replace the typed width
    // with the computed one.
    m_autoSize = 0;
    ValidateSizes(FALSE);
    m_preview.lfWidth = m_width;
    SetModified(FALSE);
    // A larger number may be half-finished typing and is not drawn; leaving the edit clamps it.
    if (m_width <= 15)
        InvalidatePreview();
}

void CPropFonts::OnChangeHeight()
{
    if (!m_ready)
        return;
    ReadFields();
    // lfHeight is stored negated, hence the sign.
    if (-m_height == m_preview.lfHeight)
        return;
    m_autoSize = 0;
    ValidateSizes(FALSE);
    m_preview.lfHeight = -m_height;
    SetModified(FALSE);
    if (m_height <= 37)
        InvalidatePreview();
}

void CPropFonts::OnChangeMinimum(int& value, int limit)
{
    if (!m_ready)
        return;
    ReadFields();
    // value refers to the member ReadFields has just refreshed. Only the upper limit is tested, so
    // the 1 typed on the way to 12 is already used; leaving the edit applies the lower limit.
    if (value <= limit)
        ValidateSizes(TRUE);
}

void CPropFonts::OnKillfocusSize(int& value, int low, int high)
{
    if (!m_ready)
        return;
    ReadFields();
    // Must follow ReadFields, which overwrites the member behind value. A width of 2 becomes 3,
    // one of 40 becomes 15.
    value = std::clamp(value, low, high);
    SetPreviewSize(m_width, m_height);
    ShowFields();
    SetModified(FALSE);
    InvalidatePreview();
}

void CPropFonts::OnKillfocusMinimum(int& value, int low, int high)
{
    if (!m_ready)
        return;
    ReadFields();
    value = std::clamp(value, low, high);
    // A changed minimum can raise the automatic size, so the cell is computed again and not just
    // shown.
    ValidateSizes(TRUE);
    SetModified(FALSE);
}

CRect CPropFonts::PreviewBox() const
{
    CRect box(0, 0, 0, 0);
    if (CWnd* group = GetDlgItem(IDC_FNT_PREVIEW)) {
        group->GetWindowRect(&box);
        ScreenToClient(&box);
        // A group at (10,20) to (110,100) gives a box from (15,38) to (105,95). Without the
        // control the box stays empty.
        box.DeflateRect(5, 5);
        box.top += 13;
    }
    return box;
}

void CPropFonts::InvalidatePreview()
{
    if (CWnd* group = m_hWnd ? GetDlgItem(IDC_FNT_PREVIEW) : nullptr) {
        CRect r;
        group->GetWindowRect(&r);
        ScreenToClient(&r);
        InvalidateRect(&r, TRUE);
    }
}

void CPropFonts::OnPaint()
{
    CPaintDC dc(this);
    DrawPreview(&dc);
}

void CPropFonts::DrawPreview(CDC* dc)
{
    CFont font;
    font.CreateFontIndirect(&m_preview);
    ::SetMapperFlags(dc->GetSafeHdc(), 0);
    CFont* oldFont = dc->SelectObject(&font);
    const CRect box = PreviewBox();
    CString text;
    text.Format(CLocalizedString(IDS_SAMPLE_FONT, GetModuleKey(), GetLangID()), int(m_preview.lfWidth),
                int(-m_preview.lfHeight));
    const COLORREF background = 0x000000;
    dc->SetBkColor(background);
    dc->SetTextColor(0xC0C0C0);
    CBrush brush(background);
    CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWFRAME));
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->Rectangle(&box);
    // Measured after the font is selected, since the extent depends on it.
    const CSize extent = dc->GetTextExtent(text);
    const int halfX = (box.Width() - extent.cx) / 2, halfY = (box.Height() - extent.cy) / 2;
    // Text of 120 in a box of 200 starts 40 in. Text wider than the box starts at its left edge,
    // so the cut falls at the end.
    const int x = halfX < 1 ? box.left : box.left + halfX, y = halfY < 1 ? box.top : box.top + halfY;
    CRect clip = box;
    // Keeps the opaque text background off the one-pixel frame.
    clip.DeflateRect(1, 1);
    dc->ExtTextOut(x, y, ETO_CLIPPED | ETO_OPAQUE, &clip, text, nullptr);
    // The old objects go back before the local font, brush and pen are destroyed, as GDI objects
    // must not be deleted while selected.
    dc->SelectObject(oldFont);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}
