// Status bars on the common controls' status window.
#include "afximpl.h"

#include <commctrl.h>
#include <new>
#include <vector>

// Splits the common controls' status window into panes and keeps each pane's id, style, text and
// width on the bar's own side, so the control can be refilled from that record at any time.
// SetIndicators builds the pane array, UpdateParts turns widths into part edges, and SetPaneText
// is where text and drawing flags go to the control. Idle updates reach the panes through
// OnUpdateCmdUI and a CCmdUI subclass that writes back to the same array. The window text messages
// are redirected to the first pane whose id is ID_SEPARATOR.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_GETTEXT, OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

namespace {
// Maps the generic command-update calls onto the pane at m_nIndex. It works only while m_pOther
// points to a CStatusBar, which OnUpdateCmdUI sets before the loop.
class CStatusCmdUI : public CCmdUI {
 public:
  CStatusBar* Bar() { return static_cast<CStatusBar*>(m_pOther); }
  void Enable(BOOL bOn) override
  {
    m_bEnableChanged = TRUE;
    UINT style = Bar()->GetPaneStyle((int)m_nIndex);
    UINT next = bOn ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
    // Updates run again and again at idle, and SetPaneStyle resends the text to the control, so an
    // unchanged style is not written.
    if (next != style)
      Bar()->SetPaneStyle((int)m_nIndex, next);
  }
  void SetCheck(int nCheck) override
  {
    UINT style = Bar()->GetPaneStyle((int)m_nIndex);
    UINT next = nCheck ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT);
    if (next != style)
      Bar()->SetPaneStyle((int)m_nIndex, next);
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn); }
  void SetText(LPCTSTR lpszText) override { Bar()->SetPaneText((int)m_nIndex, lpszText); }
};

const int kPanePad = 8;  // border and margin around a pane's text
}  // namespace

CStatusBar::CStatusBar()
{
  m_cxLeftBorder = m_cxRightBorder = 0;
  m_cyTopBorder = m_cyBottomBorder = 0;
}

CStatusBar::~CStatusBar()
{
  // The window goes first, while the panes still exist, because messages sent during its
  // destruction can still reach handlers that walk the array.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
    DestroyWindow();
  FreePanes();
}

void CStatusBar::FreePanes()
{
  // AllocElements is told only a count and a byte size, so the string inside each pane has to be
  // destroyed by hand before the storage is given up.
  for (int i = 0; i < m_nCount; i++)
    Panes()[i].~AFX_STATUSPANE();
  AllocElements(0, sizeof(AFX_STATUSPANE));
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, nID); }

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
  AfxRegisterStandardClasses();
  m_dwStyle = dwStyle & CBRS_ALL;
  // The CCS_NO* styles stop the control from placing and sizing itself, which leaves its position
  // to the layout that calls CalcFixedLayout.
  DWORD ctl = dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
  if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD | ctl, CRect(0, 0, 0, 0),
                      pParentWnd, nID))
    return FALSE;
  // Height: the font's line plus the control's borders.
  HDC hDC = ::GetDC(m_hWnd);
  HFONT hFont = (HFONT)SendMessage(WM_GETFONT);
  HGDIOBJ old = hFont ? ::SelectObject(hDC, hFont) : nullptr;
  TEXTMETRICA tm = {};
  ::GetTextMetricsA(hDC, &tm);
  if (old)
    ::SelectObject(hDC, old);
  ::ReleaseDC(m_hWnd, hDC);
  // A font 13 pixels high gives a bar 21 pixels high. CalcFixedLayout reports this value, so it is
  // fixed at creation.
  m_cyHeight = tm.tmHeight + 8;
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
  // The old panes must be destroyed before AllocElements resizes their storage. A negative count
  // therefore still leaves the bar without panes.
  FreePanes();
  if (nIDCount < 0 || !AllocElements(nIDCount, sizeof(AFX_STATUSPANE)))
    return FALSE;
  // The storage is raw, so each pane is constructed in place before its string is touched;
  // FreePanes is the counterpart.
  for (int i = 0; i < nIDCount; i++)
    new (&Panes()[i]) AFX_STATUSPANE();
  BOOL bOk = TRUE;
  HDC hDC = ::GetDC(m_hWnd);
  // Without a window the text is measured on the screen DC in its default font.
  HFONT hFont = m_hWnd ? (HFONT)SendMessage(WM_GETFONT) : nullptr;
  HGDIOBJ old = hFont ? ::SelectObject(hDC, hFont) : nullptr;
  for (int i = 0; i < nIDCount; i++) {
    AFX_STATUSPANE& pane = Panes()[i];
    pane.nID = lpIDArray ? lpIDArray[i] : 0;
    pane.nStyle = SBPS_NORMAL;
    if (pane.nID != ID_SEPARATOR) {
      if (!pane.strText.LoadString(pane.nID)) {
        TRACE("SetIndicators: no string for pane id %u\n", pane.nID);
        // A missing string makes the result FALSE, but the loop goes on and every pane is still
        // set up.
        bOk = FALSE;
      }
      SIZE sz = {};
      ::GetTextExtentPoint32A(hDC, pane.strText, pane.strText.GetLength(), &sz);
      // The width comes from the resource string and stays put when SetPaneText later changes the
      // text; SetPaneInfo can replace it.
      pane.cxText = sz.cx;
    } else {
      pane.cxText = 0;
    }
    if (i == 0 && pane.nID == ID_SEPARATOR)
      pane.nStyle = SBPS_STRETCH | SBPS_NOBORDERS;
  }
  if (old)
    ::SelectObject(hDC, old);
  ::ReleaseDC(m_hWnd, hDC);
  UpdateParts();
  return bOk;
}

// Fixed panes take their text width plus padding and stretch panes share what remains. With a
// client width of 300 and panes of stretch, 40 and 30, the fixed part is 48 + 38 = 86, the stretch
// pane gets 214, and the edges are 214, 262 and -1.
void CStatusBar::UpdateParts()
{
  if (!m_hWnd)
    return;
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  int nFixed = 0, nStretch = 0;
  for (int i = 0; i < m_nCount; i++) {
    if (Panes()[i].nStyle & SBPS_STRETCH)
      nStretch++;
    else
      nFixed += Panes()[i].cxText + kPanePad;
  }
  int extra = rc.right - nFixed;
  // At least one element, so that data() is valid for the single part requested when there are no
  // panes.
  std::vector<int> edges(m_nCount > 0 ? (size_t)m_nCount : 1);
  int x = 0;
  for (int i = 0; i < m_nCount; i++) {
    const AFX_STATUSPANE& pane = Panes()[i];
    int w = (pane.nStyle & SBPS_STRETCH) ? (extra > 0 ? extra / (nStretch ? nStretch : 1) : 0) : pane.cxText + kPanePad;
    x += w;
    // An edge of -1 runs the last part to the window's right border, which also takes up pixels
    // lost in the division.
    edges[(size_t)i] = i == m_nCount - 1 ? -1 : x;
  }
  SendMessage(SB_SETPARTS, (WPARAM)(m_nCount > 0 ? m_nCount : 1), (LPARAM)edges.data());
  for (int i = 0; i < m_nCount; i++)
    SetPaneText(i, Panes()[i].strText, FALSE);
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
  for (int i = 0; i < m_nCount; i++)
    if (Panes()[i].nID == nIDFind)
      return i;
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const { return nIndex >= 0 && nIndex < m_nCount ? Panes()[nIndex].nID : 0; }

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
  ::SetRectEmpty(lpRect);
  if (nIndex >= 0 && nIndex < m_nCount && m_hWnd)
    ::SendMessageA(m_hWnd, SB_GETRECT, (WPARAM)nIndex, (LPARAM)lpRect);
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
  if (nIndex < 0 || nIndex >= m_nCount) {
    nID = nStyle = 0;
    cxWidth = 0;
    return;
  }
  nID = Panes()[nIndex].nID;
  nStyle = Panes()[nIndex].nStyle;
  cxWidth = Panes()[nIndex].cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
  if (nIndex < 0 || nIndex >= m_nCount)
    return;
  AFX_STATUSPANE& pane = Panes()[nIndex];
  pane.nID = nID;
  pane.nStyle = nStyle;
  // A negative width would reduce nFixed and hand the stretch panes too much room.
  pane.cxText = cxWidth < 0 ? 0 : cxWidth;
  UpdateParts();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const { return nIndex >= 0 && nIndex < m_nCount ? Panes()[nIndex].nStyle : 0; }

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
  if (nIndex < 0 || nIndex >= m_nCount)
    return;
  Panes()[nIndex].nStyle = nStyle;
  // Sending the text again is what carries the new style to the control, since the drawing flags
  // travel with it. Part widths are not recomputed here.
  SetPaneText(nIndex, Panes()[nIndex].strText, TRUE);
}

CString CStatusBar::GetPaneText(int nIndex) const
{
  return nIndex >= 0 && nIndex < m_nCount ? Panes()[nIndex].strText : CString();
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL)
{
  if (nIndex < 0 || nIndex >= m_nCount)
    return FALSE;
  AFX_STATUSPANE& pane = Panes()[nIndex];
  // UpdateParts and SetPaneStyle pass the pane's own buffer back in, and the pointer test avoids
  // assigning the string from itself.
  if ((LPCSTR)pane.strText != lpszNewText)
    pane.strText = CString(lpszNewText);
  // Without a window the text is only stored; the next UpdateParts that finds a window sends it.
  if (!m_hWnd)
    return TRUE;
  UINT flags = 0;
  if (pane.nStyle & SBPS_NOBORDERS) flags |= SBT_NOBORDERS;
  if (pane.nStyle & SBPS_POPOUT) flags |= SBT_POPOUT;
  // A disabled pane shows nothing but keeps its text.
  LPCSTR shown = (pane.nStyle & SBPS_DISABLED) ? "" : (LPCSTR)pane.strText;
  // The part index sits in the low byte of wParam and the SBT_ flags above it, so they can be
  // combined.
  return (BOOL)::SendMessageA(m_hWnd, SB_SETTEXTA, (WPARAM)(nIndex | flags), (LPARAM)shown);
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
  CSize size(bStretch && bHorz ? 32767 : 0, m_cyHeight);
  return size;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
  CStatusCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = (UINT)m_nCount;
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
    state.m_nID = Panes()[state.m_nIndex].nID;
    if (state.m_nID == ID_SEPARATOR)
      continue;
    // Indicator panes are never disabled for want of a handler.
    state.DoUpdate(pTarget, FALSE);
  }
}

void CStatusBar::OnPaint() { Default(); }
BOOL CStatusBar::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }

void CStatusBar::OnSize(UINT nType, int cx, int cy)
{
  // The control handles the new size first, then the stretch panes are divided again over the new
  // client width.
  Default();
  (void)nType; (void)cx; (void)cy;
  UpdateParts();
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
  // The window text is the first pane's text (menu help, idle prompt).
  int nIndex = CommandToIndex(ID_SEPARATOR);
  if (nIndex < 0)
    return FALSE;
  return SetPaneText(nIndex, reinterpret_cast<LPCSTR>(lParam));
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
  int nIndex = CommandToIndex(ID_SEPARATOR);
  CString text = nIndex >= 0 ? GetPaneText(nIndex) : CString();
  if (!lParam || wParam == 0)
    return 0;
  // Room is kept for the terminator: with a buffer of 5, "Ready" is copied as "Read" and 4 is
  // returned.
  int n = text.GetLength() < (int)wParam - 1 ? text.GetLength() : (int)wParam - 1;
  memcpy(reinterpret_cast<char*>(lParam), (LPCSTR)text, (size_t)n);
  reinterpret_cast<char*>(lParam)[n] = '\0';
  return n;
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM)
{
  int nIndex = CommandToIndex(ID_SEPARATOR);
  return nIndex >= 0 ? GetPaneText(nIndex).GetLength() : 0;
}
