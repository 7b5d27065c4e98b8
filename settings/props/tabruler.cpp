/*
 * Draws a scrolling ruler of tab stops and turns mouse input into changes of them. The page owns
 * the ruler, the scroll position and, through its virtual methods, the stops; the ruler asks the
 * page which column is leftmost and whether a column has a stop. Mouse messages that reach the
 * page over the ruler's rectangle are passed on to the ruler, which turns x into a shown column
 * and has the page toggle it. The ruler's drawing height, m_middle, is set by OnPaint, so the
 * hover mark depends on an earlier paint.
 */
#include "tabruler.h"

#include <algorithm>
#include <cstdio>

#include "propsres.h"

namespace {

enum { IDS_HELP_FILE_NAME = 5122, kScrollMin = kTabPixels, kScrollRange = (kTabBlockSize + 1) * kTabPixels };

const DWORD kTabsHelp[] = {IDC_TAB_SCROLL, 9201, IDC_TAB_SET, 9202, IDC_TAB_EVERY_LABEL, 9203, IDC_TAB_EVERY, 9203,
                           IDC_TAB_EVERY_SPIN, 9203, IDC_TAB_SPACES_LABEL, 9203, IDC_TAB_CLEAR, 9204, 0, 0};

}  // namespace

// ---- ruler -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTabRuler, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CTabRuler::DrawHoverMark(CDC* dc, int k, BOOL draw)
{
    if (k < 0)
        return;
    // The mark is three pixels wide around the tick at 7k + 6: for k = 10 it covers x = 75 to 77,
    // with the tick at 76.
    const int x0 = kTabPixels * k + 5;
    if (draw) {
        for (int x = x0; x < x0 + 3; ++x) {
            dc->MoveTo(x, m_middle - 4);
            dc->LineTo(x, m_middle);
        }
        return;
    }
    // Erasing also wipes the tick under the mark, so the tick and its piece of the base line are
    // drawn again.
    dc->FillSolidRect(x0, m_middle - 4, kTabPixels * k + 8 - x0, 4, ::GetSysColor(COLOR_BTNFACE));
    dc->MoveTo(x0, m_middle);
    dc->LineTo(kTabPixels * k + 8, m_middle);
    dc->MoveTo(kTabPixels * k + 6, m_middle - 4);
    dc->LineTo(kTabPixels * k + 6, m_middle);
}

void CTabRuler::ClearHighlight()
{
    m_markShown = FALSE;
    if (m_hoverColumn >= 0 && m_hWnd) {
        CClientDC dc(this);
        DrawHoverMark(&dc, m_hoverColumn, FALSE);
    }
    // With no column remembered, the next move draws the mark again even if it lands on the same
    // column.
    m_hoverColumn = -1;
}

void CTabRuler::OnMouseMove(UINT, CPoint point)
{
    m_markShown = TRUE;
    // Each column takes the seven pixels centred on its tick: x = 73 to 79 all give k = 10. Points
    // left of the first column count as column 0.
    int k = std::max(0, int(point.x - 3) / kTabPixels);
    if (k == m_hoverColumn)
        return;
    CClientDC dc(this);
    if (m_hoverColumn >= 0)
        DrawHoverMark(&dc, m_hoverColumn, FALSE);
    DrawHoverMark(&dc, k, TRUE);
    m_hoverColumn = k;
}

void CTabRuler::RepaintColumnMark(int k)
{
    // Covers the 7-pixel picture below the base line, which starts at 7k + 3, with a little room
    // around it. No background erase is asked for, as OnPaint fills the face colour itself.
    CRect area(kTabPixels * k + 2, m_middle + 4, kTabPixels * k + 10, 2 * m_middle - 1);
    InvalidateRect(&area, FALSE);
}

void CTabRuler::OnLButtonDown(UINT flags, CPoint point)
{
    // The column under the click, also when no move came before it.
    OnMouseMove(flags, point);
    int column = m_owner->FirstShownColumn() + m_hoverColumn;
    // The range is tested first, so ToggleStop is not called for a column past the last one. A
    // refusal from either test beeps and repaints nothing.
    if (column <= m_owner->LastColumn() && m_owner->ToggleStop(column))
        RepaintColumnMark(m_hoverColumn);
    else
        ::MessageBeep(MB_OK);
}

void CTabRuler::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    dc.SetBkColor(face);
    m_middle = client.Height() / 2;
    dc.FillSolidRect(client.left, client.top + 1, client.Width(), m_middle - client.top - 1, face);
    dc.FillSolidRect(client.left, m_middle + 1, client.Width(), client.bottom - 1 - (m_middle + 1), face);
    dc.MoveTo(client.left, m_middle);
    dc.LineTo(client.right, m_middle);

    if (!m_numberFont.GetSafeHandle()) {
        // The screen's resolution first: a font made before it is measured comes out unreadable.
        int dpi = dc.GetDeviceCaps(LOGPIXELSY);
        // 8 points in device pixels: at 96 dpi, 768 / 72 + 1 gives 11. The font is kept for later
        // paints.
        m_numberFont.CreateFont(dpi * 8 / 72 + 1, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH, "HELV");
    }
    // Both pictures are loaded once and kept. If a load fails, the loop below leaves that picture
    // out and the next paint tries again.
    if (!m_tabBitmap.GetSafeHandle())
        m_tabBitmap.LoadBitmap("TabBitmap");
    if (!m_emptyBitmap.GetSafeHandle())
        m_emptyBitmap.LoadBitmap("NoTabBitMap");
    CDC bitmaps;
    bitmaps.CreateCompatibleDC(&dc);
    HGDIOBJ oldBitmap = nullptr;
    CFont* oldFont = dc.SelectObject(&m_numberFont);
    dc.SetBkMode(TRANSPARENT);

    int i = m_owner->FirstShownColumn();
    // x steps through the ticks while i counts the real columns, so drawing ends at the ruler's
    // edge or at the last column, whichever comes first.
    for (int x = client.left + 6; x <= client.right - 5 && i <= m_owner->LastColumn(); x += kTabPixels, ++i) {
        dc.MoveTo(x, m_middle - 4);
        // Every fifth column gets a longer tick that crosses the base line.
        dc.LineTo(x, i % 5 == 0 ? m_middle + 5 : m_middle);
        CBitmap& picture = m_owner->IsStop(i) ? m_tabBitmap : m_emptyBitmap;
        if (picture.GetSafeHandle()) {
            HGDIOBJ was = bitmaps.SelectObject(static_cast<HGDIOBJ>(picture.GetSafeHandle()));
            // The first bitmap swapped out is the memory DC's own; later swaps return one of the
            // two pictures, so this one is kept to be put back.
            if (!oldBitmap)
                oldBitmap = was;
            dc.BitBlt(x - 3, m_middle + 6, 7, 9, &bitmaps, 0, 0, SRCCOPY);
        }
        if (i % 10 == 0) {
            char number[8];
            // Padded to three characters, so that the fixed length 3 passed below also fits
            // two-digit numbers.
            std::snprintf(number, sizeof number, "%-3d", i);
            dc.ExtTextOut(x - 4, 0, ETO_CLIPPED, &client, number, 3, nullptr);
        }
    }
    if (oldBitmap)
        bitmaps.SelectObject(oldBitmap);
    dc.SelectObject(oldFont);
    // The fills above wiped the hover mark, so it is drawn again last.
    if (m_hoverColumn >= 0)
        DrawHoverMark(&dc, m_hoverColumn, TRUE);
}

// ---- ruler page ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTabRulerPage, CPropBase)

BEGIN_MESSAGE_MAP(CTabRulerPage, CPropBase)
    ON_BN_CLICKED(IDC_TAB_SET, OnSetTabs)
    ON_BN_CLICKED(IDC_TAB_CLEAR, OnClearTabs)
    ON_WM_HSCROLL()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabRulerPage::CTabRulerPage(UINT templateId, int firstColumn) : CPropBase(templateId), m_firstColumn(firstColumn)
{
    SetHelpMap(IDS_HELP_FILE_NAME, kTabsHelp);
}

CTabRulerPage::~CTabRulerPage() { delete m_ruler; }

void CTabRulerPage::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TAB_EVERY_SPIN, m_everySpin);
    DDX_Text(pDX, IDC_TAB_EVERY, m_every);
}

BOOL CTabRulerPage::OnInitDialog()
{
    CPropBase::OnInitDialog();
    m_everySpin.SetBuddy(GetDlgItem(IDC_TAB_EVERY));
    m_everySpin.SetRange(0, kTabBlockSize);
    // The page object can outlive its window and be initialised again, so a ruler from an earlier
    // run is freed first.
    delete m_ruler;
    m_ruler = new CTabRuler(this);
    int rulerWidth = 0;
    if (m_ruler->SubclassDlgItem(IDC_TAB_RULER, this)) {
        m_ruler->GetWindowRect(&m_rulerRect);
        ScreenToClient(&m_rulerRect);
        // Whole columns wide, so that the last scroll position ends at column 132.
        m_rulerRect.right -= m_rulerRect.Width() % kTabPixels;
        m_ruler->SetWindowPos(nullptr, 0, 0, m_rulerRect.Width(), m_rulerRect.Height(),
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        rulerWidth = m_rulerRect.Width();
    }
    SCROLLINFO info = {sizeof info, SIF_ALL, kScrollMin, kScrollRange, UINT(rulerWidth), kTabPixels, 0};
    if (CWnd* bar = GetDlgItem(IDC_TAB_SCROLL))
        bar->SetScrollInfo(SB_CTL, &info, TRUE);
    // For a ruler 350 pixels wide the limit is 938 - 350 = 588. There the leftmost column is 588 /
    // 7 = 84, and the 49 ticks that fit end at 132.
    m_scrollMax = kScrollRange - rulerWidth;
    m_scrollPos = kScrollMin;
    return TRUE;
}

void CTabRulerPage::OnDestroy()
{
    // Detaches the ruler while the control still exists, so that the control gets its own window
    // procedure back before it is destroyed.
    if (m_ruler && m_ruler->GetSafeHwnd())
        m_ruler->UnsubclassWindow();
    CPropBase::OnDestroy();
}

void CTabRulerPage::OnSetTabs()
{
    UpdateData(TRUE);
    SetTabsEvery(m_every);
    if (m_ruler && m_ruler->GetSafeHwnd())
        m_ruler->Invalidate(FALSE);
    SetModified(FALSE);
}

void CTabRulerPage::OnClearTabs()
{
    SetTabsEvery(0);
    if (m_ruler && m_ruler->GetSafeHwnd())
        m_ruler->Invalidate(FALSE);
    SetModified(FALSE);
}

void CTabRulerPage::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (!m_ruler || !m_ruler->GetSafeHwnd())
        return CPropBase::OnHScroll(code, position, bar);
    // The mark belongs to a place on the ruler, not to a column number, so it is removed before
    // other columns move under it.
    if (m_ruler->MarkShown())
        m_ruler->ClearHighlight();
    const int width = m_rulerRect.Width();
    int next = m_scrollPos;
    switch (code) {
    case SB_LINELEFT: next -= kTabPixels; break;
    case SB_LINERIGHT: next += kTabPixels; break;
    case SB_PAGELEFT: next -= width; break;
    case SB_PAGERIGHT: next += width; break;
    case SB_THUMBPOSITION:
    // The thumb can stop between columns; FirstShownColumn rounds down, so position 20 shows
    // column 2 first.
    case SB_THUMBTRACK: next = int(position); break;
    default: return;
    }
    // The inner max keeps the upper limit from falling below the lower one when the ruler is wider
    // than the whole scroll range.
    next = std::max(int(kScrollMin), std::min(next, std::max(int(kScrollMin), m_scrollMax)));
    if (CWnd* scroll = GetDlgItem(IDC_TAB_SCROLL))
        scroll->SetScrollPos(SB_CTL, next, TRUE);
    if (next != m_scrollPos) {
        m_scrollPos = next;
        m_ruler->Invalidate(FALSE);
    }
}

void CTabRulerPage::OnMouseMove(UINT flags, CPoint point)
{
    // x is made relative to the ruler but y stays in page coordinates, which does no harm because
    // the ruler's mouse handlers use x alone.
    if (m_ruler && m_ruler->GetSafeHwnd() && m_rulerRect.PtInRect(point))
        m_ruler->SendMessage(WM_MOUSEMOVE, flags, MAKELPARAM(point.x - m_rulerRect.left, point.y));
    else if (m_ruler && m_ruler->MarkShown())
        m_ruler->ClearHighlight();
}

void CTabRulerPage::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_ruler && m_ruler->GetSafeHwnd() && m_rulerRect.PtInRect(point))
        m_ruler->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x - m_rulerRect.left, point.y));
    else
        CPropBase::OnLButtonDown(flags, point);
}
