// Message-map dispatch on plain windows: control notifications and WM_NOTIFY
// entries, ranges, reflection to the child control's own map (commands,
// notifications, owner draw, colours), window creation through the hook,
// and the object's life at WM_NCDESTROY.
#include <gtest/gtest.h>

#include "afxwin.h"

#include <vector>

namespace {

// The range bounds are inclusive, from 110 to 119, and the three single ids lie outside them so
// that range entries cannot catch their clicks.
const UINT kIdReflect = 101, kIdPlain = 102, kIdPassOn = 103, kIdRangeFirst = 110, kIdRangeLast = 119;

// A child button with its own reflected handlers.
class CReflectButton : public CWnd {
 public:
  // Each handler has its own counter, so a test can tell which one ran and how often.
  int m_nClicked = 0, m_nRightClicked = 0, m_nDrawn = 0, m_nColored = 0, m_nPassed = 0;
  BOOL m_bPassOn = FALSE;
  // The object owns this brush. The colour test compares handles, so a brush made here cannot be
  // mistaken for the default one.
  HBRUSH m_hBrush = ::CreateSolidBrush(RGB(1, 2, 3));
  ~CReflectButton() override { ::DeleteObject(m_hBrush); }
  afx_msg void OnClicked() { m_nClicked++; }
  afx_msg BOOL OnClickedEx()
  {
    m_nPassed++;
    return !m_bPassOn;  // FALSE lets the parent handle it too
  }
  // The value stored through pResult becomes the return value of the WM_NOTIFY message, and 7
  // marks this handler as its source.
  afx_msg void OnRightClick(NMHDR*, LRESULT* pResult)
  {
    m_nRightClicked++;
    *pResult = 7;
  }
  // Reached when the parent gets WM_DRAWITEM for this button and reflects it to the map entry
  // below.
  void DrawItem(LPDRAWITEMSTRUCT) { m_nDrawn++; }
  HBRUSH CtlColor(CDC*, UINT) { m_nColored++; return m_hBrush; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectButton, CWnd)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
  ON_CONTROL_REFLECT_EX(BN_DOUBLECLICKED, OnClickedEx)
  ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
  ON_WM_DRAWITEM_REFLECT()
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CParentWnd : public CWnd {
 public:
  // Recording the ids instead of counting lets a test check which controls arrived, in what order,
  // and that no others did.
  std::vector<UINT> m_clicked;
  std::vector<UINT> m_ranged;
  int m_nDoubleClicked = 0, m_nNotified = 0, m_nNotifyEx = 0, m_nCreated = 0;
  UINT m_nLastNotifyId = 0;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs)
  {
    m_nCreated++;
    // The base result must be passed on, since a WM_CREATE answer of -1 would make the creation
    // fail.
    return CWnd::OnCreate(lpcs);
  }
  afx_msg void OnReflectClicked() { m_clicked.push_back(kIdReflect); }
  afx_msg void OnPlainClicked() { m_clicked.push_back(kIdPlain); }
  afx_msg void OnPassOnDoubleClicked() { m_nDoubleClicked++; }
  // One handler serves the whole range, so it receives the id to tell the controls apart.
  afx_msg void OnRange(UINT nID) { m_ranged.push_back(nID); }
  afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult)
  {
    m_nNotified++;
    m_nLastNotifyId = (UINT)pNMHDR->idFrom;
    *pResult = 5;
  }
  afx_msg BOOL OnNeedText(UINT nID, NMHDR*, LRESULT* pResult)
  {
    m_nNotifyEx++;
    m_nLastNotifyId = nID;
    *pResult = 9;
    // For the plain button the handler runs and counts but declines. The search then goes on, and
    // the 9 stored above must not become the message result.
    return nID != kIdPlain;  // FALSE: not handled after all
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
  ON_WM_CREATE()
  ON_BN_CLICKED(kIdReflect, OnReflectClicked)
  ON_BN_CLICKED(kIdPlain, OnPlainClicked)
  ON_BN_DOUBLECLICKED(kIdPassOn, OnPassOnDoubleClicked)
  ON_CONTROL_RANGE(BN_CLICKED, kIdRangeFirst, kIdRangeLast, OnRange)
  ON_NOTIFY(NM_CLICK, kIdPlain, OnClick)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnNeedText)
END_MESSAGE_MAP()

class Dispatch : public ::testing::Test {
 protected:
  // The order matters: the parent window must exist before its buttons, and the buttons before
  // they are subclassed. The plain button is left without a C++ object of its own, so nothing can
  // be reflected to it.
  void SetUp() override
  {
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    m_hReflect = MakeButton(kIdReflect, BS_OWNERDRAW);
    m_hPlain = MakeButton(kIdPlain, BS_PUSHBUTTON);
    m_hPassOn = MakeButton(kIdPassOn, BS_PUSHBUTTON);
    ASSERT_TRUE(m_button.SubclassDlgItem(kIdReflect, &m_parent));
    ASSERT_TRUE(m_passOn.SubclassDlgItem(kIdPassOn, &m_parent));
  }
  // Windows destroys the child buttons along with their parent, which happens here while the C++
  // objects attached to them are still alive.
  void TearDown() override { m_parent.DestroyWindow(); }
  HWND MakeButton(UINT nID, DWORD style)
  {
    // The buttons are made with the raw API, so they start without a C++ object. For a child
    // window the menu argument carries the control id.
    return ::CreateWindowExA(0, "BUTTON", "b", WS_CHILD | style, 0, 0, 20, 20, m_parent.m_hWnd,
                             (HMENU)(UINT_PTR)nID, nullptr, nullptr);
  }
  LRESULT Command(UINT nID, UINT nCode, HWND hCtl)
  {
    // WM_COMMAND packs the control id into the low word and the notification code into the high
    // word, with the control's handle in the other parameter.
    return m_parent.SendMessage(WM_COMMAND, MAKEWPARAM(nID, nCode), (LPARAM)hCtl);
  }
  LRESULT Notify(HWND hFrom, UINT nID, UINT nCode)
  {
    // A header on the stack is enough because SendMessage returns only after the handlers have
    // finished with it.
    NMHDR hdr = {hFrom, nID, nCode};
    return m_parent.SendMessage(WM_NOTIFY, nID, (LPARAM)&hdr);
  }
  CParentWnd m_parent;
  CReflectButton m_button, m_passOn;
  HWND m_hReflect = nullptr, m_hPlain = nullptr, m_hPassOn = nullptr;
};

TEST_F(Dispatch, CreationReachesTheObjectAndTheMap)
{
  EXPECT_EQ(m_parent.m_nCreated, 1);  // WM_CREATE came through the creation hook
  EXPECT_EQ(CWnd::FromHandlePermanent(m_parent.m_hWnd), &m_parent);
  // Subclassing attached m_button to the existing window, so the lookup by id must return that
  // very object and not a new wrapper.
  EXPECT_EQ(m_parent.GetDlgItem(kIdReflect), &m_button);
  // This button has no object in the fixture, so only the handle behind the returned wrapper can
  // be compared.
  EXPECT_EQ(m_parent.GetDescendantWindow(kIdPlain)->m_hWnd, m_hPlain);
}

TEST_F(Dispatch, ControlNotificationsReflectFirst)
{
  Command(kIdReflect, BN_CLICKED, m_hReflect);  // the button's own handler takes it
  Command(kIdPlain, BN_CLICKED, m_hPlain);      // no reflection: the parent's entry
  EXPECT_EQ(m_button.m_nClicked, 1);
  // The parent has an entry for the reflected id too, so its absence from this list shows that the
  // button's handler ended the dispatch.
  EXPECT_EQ(m_parent.m_clicked, std::vector<UINT>{kIdPlain});

  // A reflected _EX handler answering FALSE passes the notification on.
  m_passOn.m_bPassOn = FALSE;
  Command(kIdPassOn, BN_DOUBLECLICKED, m_hPassOn);
  EXPECT_EQ(m_parent.m_nDoubleClicked, 0);
  m_passOn.m_bPassOn = TRUE;
  Command(kIdPassOn, BN_DOUBLECLICKED, m_hPassOn);
  // The button's handler ran both times. The parent's count of 1 comes from the second message
  // alone, where the handler answered FALSE.
  EXPECT_EQ(m_passOn.m_nPassed, 2);
  EXPECT_EQ(m_parent.m_nDoubleClicked, 1);
}

TEST_F(Dispatch, RangesMatchTheirIdsOnly)
{
  HWND hIn = MakeButton(kIdRangeFirst + 3, BS_PUSHBUTTON);
  HWND hOut = MakeButton(kIdRangeLast + 1, BS_PUSHBUTTON);
  Command(kIdRangeFirst + 3, BN_CLICKED, hIn);
  // The id in the message is 119 although hIn was created with 113. The range entry goes by the id
  // in WM_COMMAND, so this tests the upper bound without another button.
  Command(kIdRangeLast, BN_CLICKED, hIn);
  Command(kIdRangeLast + 1, BN_CLICKED, hOut);
  // The id lies in the range but the code is not BN_CLICKED, and an entry needs both to match.
  Command(kIdRangeFirst, BN_SETFOCUS, hIn);  // another code
  EXPECT_EQ(m_parent.m_ranged, (std::vector<UINT>{kIdRangeFirst + 3, kIdRangeLast}));
}

TEST_F(Dispatch, NotifyEntriesAndReflection)
{
  // The last three numbers are the expected increases of the counters. In the declining row the
  // _EX handler still counts 1 while the message result is 0, which separates being called from
  // having handled it.
  struct Case {
    const char* what;
    HWND from;
    UINT id, code;
    LRESULT result;
    int notified, notifyEx, rightClicked;
  } cases[] = {
      {"ON_NOTIFY for its id", m_hPlain, kIdPlain, (UINT)NM_CLICK, 5, 1, 0, 0},
      {"ON_NOTIFY, other id", m_hPassOn, kIdPassOn, (UINT)NM_CLICK, 0, 0, 0, 0},
      {"ON_NOTIFY_EX_RANGE handled", m_hPassOn, kIdPassOn, (UINT)TTN_NEEDTEXTA, 9, 0, 1, 0},
      {"ON_NOTIFY_EX_RANGE declining", m_hPlain, kIdPlain, (UINT)TTN_NEEDTEXTA, 0, 0, 1, 0},
      {"ON_NOTIFY_REFLECT on the child", m_hReflect, kIdReflect, (UINT)NM_RCLICK, 7, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counters keep growing over the rows, so each row compares against the values taken just
    // before its message.
    int n0 = m_parent.m_nNotified, e0 = m_parent.m_nNotifyEx, r0 = m_button.m_nRightClicked;
    EXPECT_EQ(Notify(c.from, c.id, c.code), c.result);
    EXPECT_EQ(m_parent.m_nNotified - n0, c.notified);
    EXPECT_EQ(m_parent.m_nNotifyEx - e0, c.notifyEx);
    EXPECT_EQ(m_button.m_nRightClicked - r0, c.rightClicked);
  }
}

TEST_F(Dispatch, OwnerDrawAndColoursReachTheControl)
{
  DRAWITEMSTRUCT dis = {};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = kIdReflect;
  // The message goes to the parent, and this handle names the child that should draw itself.
  dis.hwndItem = m_hReflect;
  EXPECT_EQ(m_parent.SendMessage(WM_DRAWITEM, kIdReflect, (LPARAM)&dis), TRUE);
  EXPECT_EQ(m_button.m_nDrawn, 1);

  HDC hDC = ::GetDC(m_hReflect);
  // The brush returned by the child's handler has to travel back through the parent as the message
  // result.
  EXPECT_EQ((HBRUSH)m_parent.SendMessage(WM_CTLCOLORBTN, (WPARAM)hDC, (LPARAM)m_hReflect), m_button.m_hBrush);
  EXPECT_EQ(m_button.m_nColored, 1);
  // A control without a colour entry leaves it to the default processing.
  EXPECT_NE((HBRUSH)m_parent.SendMessage(WM_CTLCOLORBTN, (WPARAM)hDC, (LPARAM)m_hPlain), m_button.m_hBrush);
  ::ReleaseDC(m_hReflect, hDC);
}

// A window object that deletes itself when its window goes.
class CSelfDeleting : public CWnd {
 public:
  // The count is static because it has to be readable after the object is gone.
  static int s_nDeleted;
  ~CSelfDeleting() override { s_nDeleted++; }
  // This works only for objects made with new, and neither this function nor its caller may touch
  // a member afterwards.
  void PostNcDestroy() override { delete this; }
};
int CSelfDeleting::s_nDeleted = 0;

TEST(WindowLife, NcDestroyDetachesThenCallsPostNcDestroy)
{
  // No smart pointer holds this object, because destroying its window already deletes it and a
  // second owner would free it twice.
  auto* pWnd = new CSelfDeleting;
  ASSERT_TRUE(pWnd->CreateEx(0, AfxRegisterWndClass(0), "x", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // The handle is copied first, since pWnd dangles as soon as the window has been destroyed.
  HWND h = pWnd->m_hWnd;
  ::DestroyWindow(h);  // from outside the object
  EXPECT_EQ(CSelfDeleting::s_nDeleted, 1);
  // The entry in the permanent handle map must go as well, or a later lookup would return the
  // deleted object.
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);

  // A stack object going out of scope takes its window with it.
  HWND hStack;
  {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "y", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // The handle is kept outside the block so that the window can still be looked up after its
    // object has been destroyed.
    hStack = wnd.m_hWnd;
  }
  EXPECT_FALSE(::IsWindow(hStack));
  EXPECT_EQ(CWnd::FromHandlePermanent(hStack), nullptr);

  // The same class, style, cursor and brush give the same registered class.
  EXPECT_STREQ(AfxRegisterWndClass(CS_DBLCLKS, nullptr, (HBRUSH)(COLOR_WINDOW + 1)),
               AfxRegisterWndClass(CS_DBLCLKS, nullptr, (HBRUSH)(COLOR_WINDOW + 1)));
  // The names differ when the style does, so windows with different class styles do not end up
  // sharing one class.
  EXPECT_STRNE(AfxRegisterWndClass(CS_DBLCLKS), AfxRegisterWndClass(0));

  // The control-bar class, for bars that make their window themselves.
  ASSERT_TRUE(AfxDeferRegisterClass(AFX_WNDCONTROLBAR_REG));
  WNDCLASSA wc;
  // Asking Windows for the class shows that it is really registered under this name, beyond the
  // success value returned above.
  EXPECT_TRUE(::GetClassInfoA(AfxGetLibraryHandle(), AFX_WNDCONTROLBAR, &wc));
}

}  // namespace

namespace {
TEST(WindowInit, DialogInitDataFillsListsAndStopsAtBadRecords)
{
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "p", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  // The list box is made by hand as a child with id 200, so the initialisation data has a control
  // to fill before it is applied.
  HWND hList = ::CreateWindowExA(0, "LISTBOX", nullptr, WS_CHILD, 0, 0, 50, 50, parent.m_hWnd, (HMENU)200, nullptr,
                                 nullptr);
  ASSERT_NE(hList, nullptr);
  EXPECT_TRUE(parent.ExecuteDlgInit(MAKEINTRESOURCE(300)));
  // This must hold before the text is read, because item index 1 exists only if both records were
  // added.
  ASSERT_EQ(::SendMessageA(hList, LB_GETCOUNT, 0, 0), 2);
  char text[16] = {};
  ::SendMessageA(hList, LB_GETTEXT, 1, (LPARAM)text);
  EXPECT_STREQ(text, "two");  // a record without a NUL of its own
  EXPECT_FALSE(parent.ExecuteDlgInit(MAKEINTRESOURCE(301)));
  // The count is still 2, so the failed call left no extra item in the list.
  EXPECT_EQ(::SendMessageA(hList, LB_GETCOUNT, 0, 0), 2);
  EXPECT_TRUE(parent.ExecuteDlgInit(MAKEINTRESOURCE(999)));  // none: nothing to do
}
}  // namespace
