// Tool bars on the common controls' toolbar window.
#include "afximpl.h"

#include <commctrl.h>
#include <vector>

// Keeps an array of button ids, styles and image indexes and mirrors it into the common controls'
// toolbar window. LoadToolBar reads a resource, sets the sizes, loads the bitmap and passes the
// ids to SetButtons, which fills the array and has SyncButtons rebuild the control. The array
// holds what a button is, while the control holds its live state, so GetButtonStyle merges the two
// and SetButtonStyle writes both. Buttons may be set before the window exists, and CreateEx then
// sends them. Idle updates go through a CCmdUI subclass that changes one button's style bits at a
// time.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {
// Updates one button through TB_SETBUTTONINFO by index.
class CToolCmdUI : public CCmdUI {
 public:
  // Starts from the live style, so bits named in neither argument survive. Nothing is sent when
  // the result is the same, which keeps repeated idle updates from redrawing the button.
  void SetState(UINT add, UINT remove)
  {
    CToolBar* pBar = static_cast<CToolBar*>(m_pOther);
    UINT style = pBar->GetButtonStyle((int)m_nIndex);
    UINT next = (style & ~remove) | add;
    if (next != style)
      pBar->SetButtonStyle((int)m_nIndex, next);
  }
  void Enable(BOOL bOn) override
  {
    m_bEnableChanged = TRUE;
    // Disabling also clears the pressed bit, so a button disabled while held down does not stay
    // down.
    if (bOn) SetState(0, TBBS_DISABLED); else SetState(TBBS_DISABLED, TBBS_PRESSED);
  }
  void SetCheck(int nCheck) override
  {
    // 1 checks, 2 sets the indeterminate state, and any other value clears both.
    UINT add = nCheck == 1 ? TBBS_CHECKED : nCheck == 2 ? TBBS_INDETERMINATE : 0;
    // The first call on a plain button adds TBBS_CHECKBOX, which changes its kind and makes
    // SetButtonStyle replace it in the control. Later calls differ only in state bits and take the
    // cheaper path.
    SetState(add | TBBS_CHECKBOX, (TBBS_CHECKED | TBBS_INDETERMINATE) & ~add);
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
  // Text from an update handler is dropped, so buttons keep their labels.
  void SetText(LPCTSTR) override {}
};

BYTE StateOf(UINT nStyle)
{
  BYTE s = 0;
  // The sense is reversed: the style marks a disabled button and the control marks an enabled one,
  // so a style of 0 becomes TBSTATE_ENABLED.
  if (!(nStyle & TBBS_DISABLED)) s |= TBSTATE_ENABLED;
  if (nStyle & TBBS_CHECKED) s |= TBSTATE_CHECKED;
  if (nStyle & TBBS_PRESSED) s |= TBSTATE_PRESSED;
  if (nStyle & TBBS_INDETERMINATE) s |= TBSTATE_INDETERMINATE;
  return s;
}

BYTE CtlStyleOf(UINT nStyle)
{
  // A separator ignores the check and group bits.
  if (nStyle & TBBS_SEPARATOR) return TBSTYLE_SEP;
  BYTE s = TBSTYLE_BUTTON;
  if (nStyle & TBBS_CHECKBOX) s |= TBSTYLE_CHECK;
  if (nStyle & TBBS_GROUP) s |= TBSTYLE_GROUP;
  return s;
}

TBBUTTON MakeButton(const AFX_TBBUTTONINFO& b)
{
  TBBUTTON tb = {};
  // For a separator the control reads this field as a width in pixels, which is why SetButtons
  // stores a width in iImage for those entries.
  tb.iBitmap = b.iImage;
  tb.idCommand = (int)b.nID;
  tb.fsState = StateOf(b.nStyle);
  tb.fsStyle = CtlStyleOf(b.nStyle);
  return tb;
}
}  // namespace

CToolBar::CToolBar()
{
  m_cxLeftBorder = m_cxRightBorder = 2;
  m_cyTopBorder = m_cyBottomBorder = 1;
}

CToolBar::~CToolBar()
{
  // The window is destroyed before the bitmap is deleted because the control draws from it.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
    DestroyWindow();
  if (m_hbmImageWell)
    ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
  return CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID)
{
  AfxRegisterStandardClasses();
  if (rcBorders.left || rcBorders.top || rcBorders.right || rcBorders.bottom)
    SetBorders(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom);
  DWORD ctl = dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
  if (dwStyle & CBRS_TOOLTIPS)
    ctl |= TBSTYLE_TOOLTIPS;
  // The CBRS_* bits are the bar's; the control's own style takes the low word.
  m_dwStyle = dwStyle & CBRS_ALL;
  if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD | ctl, CRect(0, 0, 0, 0),
                      pParentWnd, nID))
    return FALSE;
  // The control has to know the size of TBBUTTON before any button is added, so this precedes
  // SyncButtons.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  SetSizes(m_sizeButton, m_sizeImage);
  if (m_nCount > 0)
    SyncButtons();  // buttons set before the window existed
  return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  if (!m_hWnd)
    return;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(sizeImage.cx, sizeImage.cy));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(sizeButton.cx, sizeButton.cy));
  if (m_pDockSite)
    m_pDockSite->DelayRecalcLayout();
}

void CToolBar::SetHeight(int cyHeight)
{
  // Only the bottom border grows and the bar never shrinks: with a 22 pixel button and borders of
  // 1 and 1, a height of 30 leaves 6 extra and makes the bottom border 7.
  int extra = cyHeight - (m_sizeButton.cy + m_cyTopBorder + m_cyBottomBorder);
  if (extra > 0)
    m_cyBottomBorder += extra;
}

// The window must already exist, because SetBitmap refuses to work without one. Sizes set before a
// failed bitmap load stay in force.
BOOL CToolBar::LoadToolBar(LPCTSTR lpszResourceName)
{
  HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_TOOLBAR);
  HRSRC hRsrc = ::FindResourceA(hInst, lpszResourceName, RT_TOOLBAR);
  if (!hRsrc)
    return FALSE;
  HGLOBAL hGlobal = ::LoadResource(hInst, hRsrc);
  const BYTE* p = static_cast<const BYTE*>(::LockResource(hGlobal));
  DWORD cb = ::SizeofResource(hInst, hRsrc);
  if (!p || cb < 8)
    return FALSE;
  // The header is four 16-bit words: version, image width, image height and button count. One
  // 16-bit id per button follows, so 5 buttons need 8 + 10 = 18 bytes.
  WORD hdr[4];
  memcpy(hdr, p, sizeof hdr);
  WORD wVersion = hdr[0], wWidth = hdr[1], wHeight = hdr[2], wCount = hdr[3];
  // Version 1 only, and the ids must fit in the resource.
  if (wVersion != 1 || cb < 8u + 2u * wCount || wWidth == 0 || wHeight == 0) {
    TRACE("LoadToolBar: malformed tool bar resource\n");
    return FALSE;
  }
  std::vector<UINT> ids(wCount);
  for (WORD i = 0; i < wCount; i++) {
    WORD id;
    memcpy(&id, p + 8 + 2 * i, 2);
    ids[i] = id;
  }
  // The sizes come before the bitmap because SetBitmap divides the bitmap's width by the image
  // width. A 16 by 15 image gives a 23 by 22 button.
  SetSizes(CSize(wWidth + 7, wHeight + 7), CSize(wWidth, wHeight));
  if (!LoadBitmap(lpszResourceName))
    return FALSE;
  return SetButtons(ids.data(), wCount);
}

BOOL CToolBar::LoadBitmap(LPCTSTR lpszResourceName)
{
  HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
  HBITMAP hbm = (HBITMAP)::LoadImageA(hInst, lpszResourceName, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS);
  if (!hbm)
    return FALSE;
  return SetBitmap(hbm);
}

BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell)
{
  if (!m_hWnd || !hbmImageWell)
    return FALSE;
  BITMAP bm = {};
  ::GetObjectA(hbmImageWell, sizeof bm, &bm);
  // Images lie side by side in one strip: 128 pixels at 16 each make 8 images, and a partial image
  // at the end is not counted.
  int nImages = m_sizeImage.cx > 0 ? bm.bmWidth / m_sizeImage.cx : 0;
  if (m_hbmImageWell) {
    // The control is switched to the new bitmap before the old one is deleted, so it is never left
    // with a dead handle.
    TBREPLACEBITMAP rb = {nullptr, (UINT_PTR)m_hbmImageWell, nullptr, (UINT_PTR)hbmImageWell, nImages};
    SendMessage(TB_REPLACEBITMAP, 0, (LPARAM)&rb);
    ::DeleteObject(m_hbmImageWell);
  } else {
    TBADDBITMAP ab = {nullptr, (UINT_PTR)hbmImageWell};
    SendMessage(TB_ADDBITMAP, (WPARAM)nImages, (LPARAM)&ab);
  }
  // From here the bar owns the bitmap and deletes it on replacement or in the destructor.
  m_hbmImageWell = hbmImageWell;
  return TRUE;
}

void CToolBar::SyncButtons()
{
  if (!m_hWnd)
    return;
  // Removing index 0 until the count reaches zero empties the control, so the array can be added
  // again in order.
  while (SendMessage(TB_BUTTONCOUNT) > 0)
    SendMessage(TB_DELETEBUTTON, 0);
  std::vector<TBBUTTON> tb;
  for (int i = 0; i < m_nCount; i++)
    tb.push_back(MakeButton(Buttons()[i]));
  if (!tb.empty())
    SendMessage(TB_ADDBUTTONSA, (WPARAM)tb.size(), (LPARAM)tb.data());
  if (m_pDockSite)
    m_pDockSite->DelayRecalcLayout();
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
  if (nIDCount < 0 || !AllocElements(nIDCount, sizeof(AFX_TBBUTTONINFO)))
    return FALSE;
  // Separators do not use up an image: for button, separator, button the image indexes are 0 and
  // 1, and the separator's iImage holds its width.
  int iImage = 0;
  for (int i = 0; i < nIDCount; i++) {
    AFX_TBBUTTONINFO& b = Buttons()[i];
    b.nID = lpIDArray ? lpIDArray[i] : 0;
    if (b.nID == ID_SEPARATOR) {
      b.nStyle = TBBS_SEPARATOR;
      b.iImage = 6;  // separator width
    } else {
      b.nStyle = TBBS_BUTTON;
      b.iImage = iImage++;
    }
  }
  SyncButtons();
  return TRUE;
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
  for (int i = 0; i < m_nCount; i++)
    if (Buttons()[i].nID == nIDFind)
      return i;
  return -1;
}

UINT CToolBar::GetItemID(int nIndex) const
{
  return nIndex >= 0 && nIndex < m_nCount ? Buttons()[nIndex].nID : 0;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
  ::SetRectEmpty(lpRect);
  if (nIndex >= 0 && nIndex < m_nCount && m_hWnd)
    ::SendMessageA(m_hWnd, TB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect);
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
  if (nIndex < 0 || nIndex >= m_nCount)
    return 0;
  // Clicks change these four bits in the control without touching the array, so they are dropped
  // here and read back from it. The remaining bits come from the array.
  UINT style = Buttons()[nIndex].nStyle & ~(TBBS_CHECKED | TBBS_PRESSED | TBBS_DISABLED | TBBS_INDETERMINATE);
  TBBUTTON tb = {};
  if (m_hWnd && ::SendMessageA(m_hWnd, TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)&tb)) {
    if (!(tb.fsState & TBSTATE_ENABLED)) style |= TBBS_DISABLED;
    if (tb.fsState & TBSTATE_CHECKED) style |= TBBS_CHECKED;
    if (tb.fsState & TBSTATE_PRESSED) style |= TBBS_PRESSED;
    if (tb.fsState & TBSTATE_INDETERMINATE) style |= TBBS_INDETERMINATE;
  } else {
    // With no window, or when the control has no such button, the stored style is returned with
    // its own state bits.
    style = Buttons()[nIndex].nStyle;
  }
  return style;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
  if (nIndex < 0 || nIndex >= m_nCount)
    return;
  AFX_TBBUTTONINFO& b = Buttons()[nIndex];
  // The kind is the part of the style that CtlStyleOf maps. The control gets a replacement button
  // when it changes, and just a state update otherwise.
  BOOL bKindChanged = CtlStyleOf(b.nStyle) != CtlStyleOf(nStyle);
  b.nStyle = nStyle;
  if (!m_hWnd)
    return;
  if (bKindChanged) {
    TBBUTTON tb = MakeButton(b);
    SendMessage(TB_DELETEBUTTON, (WPARAM)nIndex);
    SendMessage(TB_INSERTBUTTONA, (WPARAM)nIndex, (LPARAM)&tb);
  } else {
    TBBUTTONINFOA bi = {sizeof bi};
    bi.dwMask = TBIF_BYINDEX | TBIF_STATE;
    bi.fsState = StateOf(nStyle);
    SendMessage(TB_SETBUTTONINFOA, (WPARAM)nIndex, (LPARAM)&bi);
  }
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
  if (nIndex < 0 || nIndex >= m_nCount) {
    nID = nStyle = 0;
    iImage = 0;
    return;
  }
  nID = Buttons()[nIndex].nID;
  nStyle = GetButtonStyle(nIndex);
  iImage = Buttons()[nIndex].iImage;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
  if (nIndex < 0 || nIndex >= m_nCount)
    return;
  AFX_TBBUTTONINFO& b = Buttons()[nIndex];
  b.nID = nID;
  b.nStyle = nStyle;
  b.iImage = iImage;
  if (m_hWnd) {
    TBBUTTON tb = MakeButton(b);
    // Id, image and kind may all differ, so the button is replaced at the same index. A layout
    // follows because the width may have changed too.
    SendMessage(TB_DELETEBUTTON, (WPARAM)nIndex);
    SendMessage(TB_INSERTBUTTONA, (WPARAM)nIndex, (LPARAM)&tb);
    if (m_pDockSite)
      m_pDockSite->DelayRecalcLayout();
  }
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText)
{
  // The label is kept in the control and not in the array, so a window is required.
  if (nIndex < 0 || nIndex >= m_nCount || !m_hWnd)
    return FALSE;
  TBBUTTONINFOA bi = {sizeof bi};
  bi.dwMask = TBIF_BYINDEX | TBIF_TEXT;
  bi.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
  return (BOOL)SendMessage(TB_SETBUTTONINFOA, (WPARAM)nIndex, (LPARAM)&bi);
}

CString CToolBar::GetButtonText(int nIndex) const
{
  CString s;
  if (nIndex < 0 || nIndex >= m_nCount || !m_hWnd)
    return s;
  // The zeroed buffer yields an empty string if the control returns nothing, and longer labels are
  // limited to what fits in it.
  char buf[256] = {};
  TBBUTTONINFOA bi = {sizeof bi};
  bi.dwMask = TBIF_BYINDEX | TBIF_TEXT;
  bi.pszText = buf;
  bi.cchText = sizeof buf;
  ::SendMessageA(m_hWnd, TB_GETBUTTONINFOA, (WPARAM)nIndex, (LPARAM)&bi);
  s = buf;
  return s;
}

// The length is the right edge of the last button, and the height is at least one button. Three
// buttons of 23 by 22 in a row from the left edge give 69 by 22, or 73 by 24 with the default
// borders. A vertical bar swaps the two, and 32767 stands for as long as the dock allows.
CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
  CSize size(0, 0);
  if (m_hWnd && m_nCount > 0) {
    RECT r = {};
    ::SendMessageA(m_hWnd, TB_GETITEMRECT, (WPARAM)(m_nCount - 1), (LPARAM)&r);
    size.cx = r.right;
    RECT r0 = {};
    ::SendMessageA(m_hWnd, TB_GETITEMRECT, 0, (LPARAM)&r0);
    size.cy = r.bottom - r0.top > m_sizeButton.cy ? r.bottom - r0.top : m_sizeButton.cy;
  } else {
    size.cy = m_sizeButton.cy;
  }
  size.cx += m_cxLeftBorder + m_cxRightBorder;
  size.cy += m_cyTopBorder + m_cyBottomBorder;
  if (bStretch && bHorz)
    size.cx = 32767;
  if (!bHorz) {
    int t = size.cx;
    size.cx = size.cy;
    size.cy = bStretch ? 32767 : t;
  }
  return size;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
  CToolCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = (UINT)m_nCount;
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
    const AFX_TBBUTTONINFO& b = Buttons()[state.m_nIndex];
    // Separators have no command to update.
    if (b.nStyle & TBBS_SEPARATOR)
      continue;
    state.m_nID = b.nID;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
  // Controls placed on the bar as child windows are updated separately, since they are not in the
  // button array.
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

BOOL CToolBar::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CToolBar::OnPaint() { Default(); }
void CToolBar::OnNcPaint() { Default(); }
BOOL CToolBar::OnToolTipText(UINT, NMHDR*, LRESULT*) { return FALSE; }
