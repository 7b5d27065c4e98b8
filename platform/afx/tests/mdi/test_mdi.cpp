// The sample MDI program driven in-process: document, frames and view from a
// multi-document template, command routing and command UI through a real
// menu and the idle pass, registered messages, timers, worker threads, and
// exceptions stopped at the window procedure.
#include <gtest/gtest.h>

#include "sample_app.h"
#include "afx/testhook.h"

#include <string>
#include <winspool.h>

CSampleApp theApp;

namespace {

// Runs the thread's messages and idle pass until cond() holds or the time is up.
template <class F>
bool PumpUntil(F cond, DWORD timeoutMs = 3000)
{
  DWORD end = ::GetTickCount() + timeoutMs;
  for (;;) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT)
        continue;
      if (!theApp.PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
    }
    theApp.OnIdle(0);
    theApp.OnIdle(1);
    if (cond())
      return true;
    if ((LONG)(::GetTickCount() - end) >= 0)
      return false;
    ::Sleep(5);
  }
}

void Pump(DWORD ms = 50) { PumpUntil([] { return false; }, ms); }

class SampleEnv : public ::testing::Environment {
 public:
  void SetUp() override
  {
    AfxWinInit(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    ASSERT_TRUE(theApp.InitInstance());
    Pump();
  }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new SampleEnv);

CMainFrame* MainFrame() { return static_cast<CMainFrame*>(theApp.m_pMainWnd); }

CChildFrame* ActiveChild()
{
  return static_cast<CChildFrame*>(MainFrame()->MDIGetActive());
}

CSampleView* ActiveView() { return static_cast<CSampleView*>(ActiveChild()->GetActiveView()); }
CSampleDoc* ActiveDoc() { return ActiveView()->GetDocument(); }

// The popup of the frame's menu bar whose items include nID.
HMENU PopupWith(UINT nID)
{
  HMENU hBar = ::GetMenu(MainFrame()->m_hWnd);
  for (int i = 0; i < ::GetMenuItemCount(hBar); i++) {
    HMENU hPopup = ::GetSubMenu(hBar, i);
    if (hPopup && ::GetMenuState(hPopup, nID, MF_BYCOMMAND) != (UINT)-1)
      return hPopup;
  }
  return nullptr;
}

CString MenuText(HMENU hMenu, UINT nID)
{
  char buf[128] = {};
  ::GetMenuStringA(hMenu, nID, buf, sizeof buf, MF_BYCOMMAND);
  return buf;
}

void InitPopup(HMENU hPopup) { MainFrame()->SendMessage(WM_INITMENUPOPUP, (WPARAM)hPopup, MAKELPARAM(1, FALSE)); }

}  // namespace

TEST(MdiSample, TemplateBuildsDocumentFrameAndView)
{
  ASSERT_NE(MainFrame(), nullptr);
  CChildFrame* pChild = ActiveChild();
  ASSERT_NE(pChild, nullptr);
  EXPECT_TRUE(pChild->IsKindOf(RUNTIME_CLASS(CChildFrame)));
  CView* pView = pChild->GetActiveView();
  ASSERT_NE(pView, nullptr);
  EXPECT_TRUE(pView->IsKindOf(RUNTIME_CLASS(CSampleView)));
  CDocument* pDoc = pView->GetDocument();
  ASSERT_NE(pDoc, nullptr);
  EXPECT_TRUE(pDoc->IsKindOf(RUNTIME_CLASS(CSampleDoc)));
  EXPECT_EQ(pDoc->GetDocTemplate(), theApp.m_pTemplate);
  EXPECT_EQ(MainFrame()->GetActiveDocument(), pDoc);
  EXPECT_EQ(CWnd::FromHandlePermanent(pView->m_hWnd), pView);
  EXPECT_EQ(pView->GetParentFrame(), pChild);
  EXPECT_EQ(pChild->GetMDIFrame(), MainFrame());

  // Title from the template's strings, and the shared menu of the document type.
  EXPECT_STREQ(pDoc->GetTitle(), "Sample1");
  CString title;
  MainFrame()->GetWindowText(title);
  EXPECT_STREQ(title, "Orva Sample - Sample1");
  EXPECT_EQ(::GetMenu(MainFrame()->m_hWnd), theApp.m_pTemplate->m_hMenuShared);
  CString docName;
  EXPECT_TRUE(theApp.m_pTemplate->GetDocString(docName, CDocTemplate::fileNewName));
  EXPECT_STREQ(docName, "Sample document");
}

TEST(MdiSample, MenuCommandUiReachesTheDocument)
{
  CSampleDoc* pDoc = ActiveDoc();
  pDoc->m_bFlag = TRUE;
  pDoc->m_bToggleEnabled = TRUE;
  HMENU hEdit = PopupWith(ID_SAMPLE_TOGGLE);
  ASSERT_NE(hEdit, nullptr);
  InitPopup(hEdit);
  UINT state = ::GetMenuState(hEdit, ID_SAMPLE_TOGGLE, MF_BYCOMMAND);
  EXPECT_TRUE(state & MF_CHECKED);
  EXPECT_FALSE(state & MF_GRAYED);
  EXPECT_STREQ(MenuText(hEdit, ID_SAMPLE_TOGGLE), "Flag is &on");
  // Nobody handles this one: the frame disables it.
  EXPECT_TRUE(::GetMenuState(hEdit, ID_SAMPLE_NOHANDLER, MF_BYCOMMAND) & MF_GRAYED);
  // An update handler that sets only the text: the item has no command, so it is grayed.
  pDoc->m_nCount = 7;
  InitPopup(hEdit);
  EXPECT_STREQ(MenuText(hEdit, ID_SAMPLE_COUNT), "Count 7");
  EXPECT_TRUE(::GetMenuState(hEdit, ID_SAMPLE_COUNT, MF_BYCOMMAND) & MF_GRAYED);

  pDoc->m_bFlag = FALSE;
  pDoc->m_bToggleEnabled = FALSE;
  InitPopup(hEdit);
  state = ::GetMenuState(hEdit, ID_SAMPLE_TOGGLE, MF_BYCOMMAND);
  EXPECT_FALSE(state & MF_CHECKED);
  EXPECT_TRUE(state & MF_GRAYED);
  EXPECT_STREQ(MenuText(hEdit, ID_SAMPLE_TOGGLE), "Flag is &off");
  pDoc->m_bToggleEnabled = TRUE;
}

TEST(MdiSample, CommandsRouteFromFrameToDocument)
{
  CSampleDoc* pDoc = ActiveDoc();
  pDoc->m_bToggleEnabled = TRUE;
  int before = pDoc->m_nToggles;
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_SAMPLE_TOGGLE, 0), 0);
  EXPECT_EQ(pDoc->m_nToggles, before + 1);

  // A disabled command from a menu or accelerator is not run.
  pDoc->m_bToggleEnabled = FALSE;
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_SAMPLE_TOGGLE, 0), 0);
  EXPECT_EQ(pDoc->m_nToggles, before + 1);
  pDoc->m_bToggleEnabled = TRUE;

  // The accelerator of the frame, through the app's PreTranslateMessage.
  MSG msg = {ActiveView()->m_hWnd, WM_KEYDOWN, 'T', 0};
  ::SetFocus(ActiveView()->m_hWnd);
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
  BOOL translated = theApp.PreTranslateMessage(&msg);
  keys[VK_CONTROL] = 0;
  ::SetKeyboardState(keys);
  EXPECT_TRUE(translated);
  Pump();
  EXPECT_EQ(pDoc->m_nToggles, before + 2);
}

TEST(MdiSample, IdlePassUpdatesToolBarAndStatusBar)
{
  CSampleDoc* pDoc = ActiveDoc();
  CToolBar& bar = MainFrame()->m_wndToolBar;
  ASSERT_EQ(bar.GetCount(), 4);
  int iToggle = bar.CommandToIndex(ID_SAMPLE_TOGGLE);
  int iNobody = bar.CommandToIndex(ID_SAMPLE_NOHANDLER);
  ASSERT_EQ(iToggle, 2);
  EXPECT_EQ(bar.GetItemID(1), (UINT)ID_SEPARATOR);

  pDoc->m_bFlag = TRUE;
  pDoc->m_bToggleEnabled = TRUE;
  pDoc->m_nCount = 42;
  theApp.OnIdle(0);
  EXPECT_TRUE(bar.GetButtonStyle(iToggle) & TBBS_CHECKED);
  EXPECT_FALSE(bar.GetButtonStyle(iToggle) & TBBS_DISABLED);
  EXPECT_TRUE(bar.GetButtonStyle(iNobody) & TBBS_DISABLED);
  CStatusBar& status = MainFrame()->m_wndStatusBar;
  EXPECT_STREQ(status.GetPaneText(status.CommandToIndex(ID_INDICATOR_SAMPLE)), "Count 42");

  pDoc->m_bFlag = FALSE;
  pDoc->m_bToggleEnabled = FALSE;
  theApp.OnIdle(0);
  EXPECT_FALSE(bar.GetButtonStyle(iToggle) & TBBS_CHECKED);
  EXPECT_TRUE(bar.GetButtonStyle(iToggle) & TBBS_DISABLED);
  pDoc->m_bToggleEnabled = TRUE;

  // A tool bar button's command reaches the document through the dock bar and frame.
  int before = pDoc->m_nToggles;
  ::SendMessageA(::GetParent(bar.m_hWnd), WM_COMMAND, MAKEWPARAM(ID_SAMPLE_TOGGLE, BN_CLICKED), (LPARAM)bar.m_hWnd);
  EXPECT_EQ(pDoc->m_nToggles, before + 1);
}

TEST(MdiSample, BarItemsCanBeChangedAndBadIndexesAreIgnored)
{
  CToolBar& bar = MainFrame()->m_wndToolBar;
  UINT nID, nStyle;
  int iImage;
  bar.GetButtonInfo(3, nID, nStyle, iImage);
  EXPECT_EQ(nID, (UINT)ID_SAMPLE_NOHANDLER);
  EXPECT_EQ(iImage, 2);
  bar.SetButtonInfo(3, ID_SAMPLE_COUNT, TBBS_BUTTON, 0);
  EXPECT_EQ(bar.CommandToIndex(ID_SAMPLE_COUNT), 3);
  EXPECT_EQ(bar.CommandToIndex(ID_SAMPLE_NOHANDLER), -1);
  bar.SetButtonInfo(3, ID_SAMPLE_NOHANDLER, TBBS_BUTTON, 2);
  bar.SetButtonInfo(99, 1, 0, 0);  // out of range: nothing happens
  bar.GetButtonInfo(-1, nID, nStyle, iImage);
  EXPECT_EQ(nID, 0u);
  EXPECT_EQ(bar.GetCount(), 4);

  CStatusBar& status = MainFrame()->m_wndStatusBar;
  int iPane = status.CommandToIndex(ID_INDICATOR_SAMPLE);
  ASSERT_GE(iPane, 0);
  int cx;
  status.GetPaneInfo(iPane, nID, nStyle, cx);
  EXPECT_EQ(nID, (UINT)ID_INDICATOR_SAMPLE);
  status.SetPaneInfo(iPane, nID, nStyle, 150);
  CRect rc;
  status.GetItemRect(iPane, &rc);
  EXPECT_GE(rc.Width(), 150);
  status.SetPaneInfo(iPane, nID, nStyle, cx);
  EXPECT_FALSE(status.SetPaneText(42, "nowhere"));
  EXPECT_STREQ(status.GetPaneText(-3), "");
}

TEST(MdiSample, MenuHelpGoesToTheStatusBar)
{
  CStatusBar& status = MainFrame()->m_wndStatusBar;
  MainFrame()->SendMessage(WM_SETMESSAGESTRING, ID_SAMPLE_TOGGLE);
  EXPECT_STREQ(status.GetPaneText(0), "Toggle the flag");
  MainFrame()->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  EXPECT_STREQ(status.GetPaneText(0), "Ready");
  // Moving over a menu item shows its help; closing the menu brings the prompt back.
  HMENU hEdit = PopupWith(ID_SAMPLE_TOGGLE);
  MainFrame()->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_SAMPLE_TOGGLE, MF_STRING), (LPARAM)hEdit);
  EXPECT_STREQ(status.GetPaneText(0), "Toggle the flag");
  MainFrame()->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_STREQ(status.GetPaneText(0), "Ready");
  MainFrame()->SetMessageText("plain text");
  CString shown;
  status.GetWindowText(shown);
  EXPECT_STREQ(shown, "plain text");
}

TEST(MdiSample, LayoutPlacesBarsAroundTheClient)
{
  MainFrame()->RecalcLayout();
  CRect rcFrame, rcTool, rcStatus, rcClient;
  MainFrame()->GetClientRect(&rcFrame);
  MainFrame()->m_wndToolBar.GetWindowRect(&rcTool);
  MainFrame()->m_wndStatusBar.GetWindowRect(&rcStatus);
  ::GetWindowRect(MainFrame()->m_hWndMDIClient, &rcClient);
  MainFrame()->ScreenToClient(&rcTool);
  MainFrame()->ScreenToClient(&rcStatus);
  MainFrame()->ScreenToClient(&rcClient);
  EXPECT_GT(rcTool.Height(), 0);
  EXPECT_GT(rcStatus.Height(), 0);
  EXPECT_EQ(rcStatus.bottom, rcFrame.bottom);
  EXPECT_LE(rcTool.bottom, rcClient.top);
  EXPECT_LE(rcClient.bottom, rcStatus.top);
  EXPECT_TRUE(MainFrame()->m_wndToolBar.m_pDockBar != nullptr);

  // View > Toolbar hides it and gives the room to the client.
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_TOOLBAR, 0), 0);
  EXPECT_FALSE(MainFrame()->m_wndToolBar.IsVisible());
  CRect rcClient2;
  ::GetWindowRect(MainFrame()->m_hWndMDIClient, &rcClient2);
  MainFrame()->ScreenToClient(&rcClient2);
  EXPECT_LT(rcClient2.top, rcClient.top);
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_TOOLBAR, 0), 0);
  EXPECT_TRUE(MainFrame()->m_wndToolBar.IsVisible());

  // Floating and docking again.
  MainFrame()->FloatControlBar(&MainFrame()->m_wndToolBar, CPoint(50, 50));
  EXPECT_TRUE(MainFrame()->m_wndToolBar.IsFloating());
  theApp.OnIdle(0);  // floating bars still get their command UI
  MainFrame()->DockControlBar(&MainFrame()->m_wndToolBar);
  EXPECT_FALSE(MainFrame()->m_wndToolBar.IsFloating());
  EXPECT_EQ(MainFrame()->GetControlBar(AFX_IDW_TOOLBAR), &MainFrame()->m_wndToolBar);

  // A floating bar deleted with its frame still up takes the floating frame with it.
  CToolBar* pBar = new CToolBar;
  ASSERT_TRUE(pBar->Create(MainFrame(), WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 5));
  ASSERT_TRUE(pBar->LoadToolBar(IDR_MAINFRAME));
  pBar->EnableDocking(CBRS_ALIGN_ANY);
  MainFrame()->DockControlBar(pBar);
  MainFrame()->FloatControlBar(pBar, CPoint(0, 0));
  MainFrame()->FloatControlBar(pBar, CPoint(40, 40));  // moves the same floating frame
  ASSERT_TRUE(pBar->IsFloating());
  HWND hMini = ::GetParent(::GetParent(pBar->m_hWnd));
  ASSERT_TRUE(::IsWindow(hMini));
  delete pBar;
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hMini); }));
  EXPECT_EQ(MainFrame()->GetControlBar(AFX_IDW_TOOLBAR + 5), nullptr);
}

TEST(MdiSample, RegisteredMessageAndTimer)
{
  CSampleView* pView = ActiveView();
  ASSERT_NE(g_msgSamplePing, 0u);
  EXPECT_EQ(pView->SendMessage(g_msgSamplePing, 41), 42);
  int ticks = pView->m_nTicks;
  ASSERT_NE(pView->SetTimer(7, 10, nullptr), 0u);
  EXPECT_TRUE(PumpUntil([&] { return pView->m_nTicks >= ticks + 3; }));
  pView->KillTimer(7);
}

TEST(MdiSample, PaletteQueryReachesTheActiveView)
{
  CSampleView* pView = ActiveView();
  int before = pView->m_nPaletteQueries;
  EXPECT_EQ(MainFrame()->SendMessage(WM_QUERYNEWPALETTE), TRUE);
  EXPECT_EQ(pView->m_nPaletteQueries, before + 1);
}

namespace {
UINT AFX_CDECL PostFromWorker(LPVOID p)
{
  HWND hWnd = static_cast<HWND>(p);
  for (WPARAM i = 1; i <= 5; i++)
    ::PostMessageA(hWnd, WM_SAMPLE_WORKER, i, 0);
  return 0;
}

class CPostingThread : public CWinThread {
  DECLARE_DYNCREATE(CPostingThread)
 public:
  static HWND s_hWnd;
  BOOL InitInstance() override
  {
    ::PostMessageA(s_hWnd, WM_SAMPLE_WORKER, 100, 0);
    return FALSE;  // no message loop: ExitInstance ends the thread
  }
};
HWND CPostingThread::s_hWnd = nullptr;
IMPLEMENT_DYNCREATE(CPostingThread, CWinThread)

// A thread with its own message loop and a thread-message entry.
#define WM_SAMPLE_ECHO (WM_APP + 20)
class CEchoThread : public CWinThread {
  DECLARE_DYNCREATE(CEchoThread)
 public:
  static HWND s_hWnd;
  BOOL InitInstance() override { return TRUE; }
  afx_msg void OnEcho(WPARAM wParam, LPARAM)
  {
    ::PostMessageA(s_hWnd, WM_SAMPLE_WORKER, wParam * 2, 0);
    ::PostQuitMessage(0);
  }
  DECLARE_MESSAGE_MAP()
};
HWND CEchoThread::s_hWnd = nullptr;
IMPLEMENT_DYNCREATE(CEchoThread, CWinThread)
BEGIN_MESSAGE_MAP(CEchoThread, CWinThread)
  ON_THREAD_MESSAGE(WM_SAMPLE_ECHO, OnEcho)
END_MESSAGE_MAP()
}  // namespace

TEST(MdiSample, WorkerThreadsPostToTheView)
{
  CSampleView* pView = ActiveView();
  int before = pView->m_nWorkerMessages;
  CWinThread* pThread = AfxBeginThread(PostFromWorker, pView->m_hWnd, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(pThread, nullptr);
  pThread->m_bAutoDelete = FALSE;
  pThread->ResumeThread();
  EXPECT_EQ(::WaitForSingleObject(pThread->m_hThread, 5000), WAIT_OBJECT_0);
  delete pThread;
  EXPECT_TRUE(PumpUntil([&] { return pView->m_nWorkerMessages == before + 5; }));
  EXPECT_EQ(pView->m_lastWorker, 5u);

  CPostingThread::s_hWnd = pView->m_hWnd;
  CWinThread* pClassThread = AfxBeginThread(RUNTIME_CLASS(CPostingThread));
  ASSERT_NE(pClassThread, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return pView->m_lastWorker == 100; }));
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CSampleDoc)), nullptr);  // not a thread class

  CEchoThread::s_hWnd = pView->m_hWnd;
  CWinThread* pEcho = AfxBeginThread(RUNTIME_CLASS(CEchoThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(pEcho, nullptr);
  pEcho->m_bAutoDelete = FALSE;
  pEcho->ResumeThread();
  // Its queue exists once it runs its loop: retry the post until it is taken.
  EXPECT_TRUE(PumpUntil([&] { return pEcho->PostThreadMessage(WM_SAMPLE_ECHO, 21, 0) != FALSE; }));
  EXPECT_TRUE(PumpUntil([&] { return pView->m_lastWorker == 42; }));
  EXPECT_EQ(::WaitForSingleObject(pEcho->m_hThread, 5000), WAIT_OBJECT_0);
  delete pEcho;
}

TEST(MdiSample, HandlerExceptionsStopAtTheWindowProcedure)
{
  CSampleView* pView = ActiveView();
  int before = pView->m_nThrows;
  // Through user32 (SendMessage) and through the posted-message path.
  EXPECT_EQ(::SendMessageA(pView->m_hWnd, WM_SAMPLE_THROW, 0, 0), 0);
  EXPECT_EQ(::SendMessageA(pView->m_hWnd, WM_SAMPLE_THROW_AFX, 0, 0), 0);
  ::PostMessageA(pView->m_hWnd, WM_SAMPLE_THROW, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return pView->m_nThrows == before + 3; }));
  // The window still works afterwards.
  EXPECT_EQ(pView->SendMessage(g_msgSamplePing, 1), 2);
}

TEST(MdiSample, SecondDocumentAndClosing)
{
  theApp.OnFileNew();
  Pump();
  CSampleDoc* pDoc2 = ActiveDoc();
  EXPECT_STREQ(pDoc2->GetTitle(), "Sample2");
  EXPECT_EQ(theApp.GetOpenDocumentCount(), 2);
  CString title;
  MainFrame()->GetWindowText(title);
  EXPECT_STREQ(title, "Orva Sample - Sample2");
  // The Window menu lists the children.
  HMENU hWindow = PopupWith(ID_WINDOW_CASCADE);
  ASSERT_NE(hWindow, nullptr);
  EXPECT_NE(::GetMenuState(hWindow, AFX_IDM_FIRST_MDICHILD + 1, MF_BYCOMMAND), (UINT)-1);
  // Its first item activates the first child (the MDI client's own command).
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(AFX_IDM_FIRST_MDICHILD, 0), 0);
  EXPECT_STREQ(ActiveDoc()->GetTitle(), "Sample1");
  MainFrame()->MDINext();
  EXPECT_EQ(ActiveDoc(), pDoc2);

  // File > Close on the unmodified document closes its frame and deletes it.
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_CLOSE, 0), 0);
  Pump();
  EXPECT_EQ(theApp.GetOpenDocumentCount(), 1);
  ASSERT_NE(ActiveChild(), nullptr);
  EXPECT_STREQ(ActiveDoc()->GetTitle(), "Sample1");

  // Closing the last child gives the frame its own menu back.
  ActiveChild()->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_EQ(theApp.GetOpenDocumentCount(), 0);
  EXPECT_EQ(MainFrame()->MDIGetActive(), nullptr);
  EXPECT_EQ(::GetMenu(MainFrame()->m_hWnd), MainFrame()->m_hMenuDefault);
  MainFrame()->GetWindowText(title);
  EXPECT_STREQ(title, "Orva Sample");
  theApp.OnFileNew();
  Pump();
  EXPECT_EQ(theApp.GetOpenDocumentCount(), 1);
}

namespace {
// A PostScript printer whose port is a file: the prefix has no printer of its own.
const char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"ORVATEST.PPD\"\n*Manufacturer: \"Orva\"\n*Product: \"(Test)\"\n"
    "*PSVersion: \"(3010) 0\"\n*ModelName: \"Orva Test\"\n*ShortNickName: \"Orva Test\"\n*NickName: \"Orva Test\"\n"
    "*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
    "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
    "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";

std::string InstallFilePrinter(const char* name)
{
  char dir[MAX_PATH] = {};
  DWORD n = 0;
  if (!::GetPrinterDriverDirectoryA(nullptr, nullptr, 1, (LPBYTE)dir, sizeof dir, &n))
    return {};
  std::string ppd = std::string(dir) + "\\orvatest.ppd";
  HANDLE f = ::CreateFileA(ppd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE)
    return {};
  DWORD written = 0;
  ::WriteFile(f, kPpd, sizeof kPpd - 1, &written, nullptr);
  ::CloseHandle(f);
  DRIVER_INFO_3A di = {};
  di.cVersion = 3;
  di.pName = const_cast<LPSTR>("Orva Test PostScript");
  di.pDriverPath = const_cast<LPSTR>("wineps.drv");
  di.pDataFile = const_cast<LPSTR>("orvatest.ppd");
  di.pConfigFile = const_cast<LPSTR>("wineps.drv");
  ::AddPrinterDriverA(nullptr, 3, (LPBYTE)&di);
  char tmp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, tmp);
  std::string out = std::string(tmp) + name + ".ps";
  PRINTER_INFO_2A pi = {};
  pi.pPrinterName = const_cast<LPSTR>(name);
  pi.pPortName = const_cast<LPSTR>(out.c_str());
  pi.pDriverName = di.pName;
  pi.pPrintProcessor = const_cast<LPSTR>("WinPrint");
  pi.pDatatype = const_cast<LPSTR>("RAW");
  if (HANDLE h = ::AddPrinterA(nullptr, 2, (LPBYTE)&pi))
    ::ClosePrinter(h);
  if (!::SetDefaultPrinterA(name))
    return {};
  return out;
}

std::string ReadFile(const std::string& path)
{
  std::string data;
  HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE)
    return data;
  char buf[4096];
  DWORD n = 0;
  while (::ReadFile(f, buf, sizeof buf, &n, nullptr) && n)
    data.append(buf, n);
  ::CloseHandle(f);
  return data;
}
}  // namespace

// Takes the test printer out of the prefix again, so other programs see the prefix as it was.
struct PrinterCleanup {
  char previous[256] = {};
  PrinterCleanup()
  {
    DWORD n = sizeof previous;
    if (!::GetDefaultPrinterA(previous, &n))
      previous[0] = '\0';
  }
  ~PrinterCleanup()
  {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA pd = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (::OpenPrinterA(const_cast<LPSTR>("OrvaTestPrinter"), &h, &pd)) {
      ::DeletePrinter(h);
      ::ClosePrinter(h);
    }
    if (previous[0])
      ::SetDefaultPrinterA(previous);
  }
};

TEST(MdiSample, PrintsThroughThePrintDialogToARealPrinter)
{
  PrinterCleanup cleanup;
  std::string out = InstallFilePrinter("OrvaTestPrinter");
  ASSERT_FALSE(out.empty());
  ::DeleteFileA(out.c_str());
  CSampleView* pView = ActiveView();
  AfxTestHook::Install();

  // Cancelled: nothing starts.
  AfxTestHook::Expect(AfxTestKind::PrintDialog).Cancel();
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT, 0), 0);
  EXPECT_EQ(pView->m_nBeginPrinting, 0);
  EXPECT_EQ(::GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);

  // OK on the printer: one page, the steps in order, PostScript in the port's file.
  AfxTestHook::Expect(AfxTestKind::PrintDialog).Printer("OrvaTestPrinter");
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT, 0), 0);
  EXPECT_EQ(pView->m_nBeginPrinting, 1);
  EXPECT_EQ(pView->m_nPagesPrinted, 1);
  EXPECT_EQ(pView->m_nEndPrinting, 1);
  // The spooler copies the job to the port on its own time; a loaded machine can take seconds.
  EXPECT_TRUE(PumpUntil([&] { return ReadFile(out).rfind("%!PS-Adobe", 0) == 0; }, 30000));

  // The application's printer is the system default.
  PRINTDLGA pd = {};
  ASSERT_TRUE(theApp.GetPrinterDeviceDefaults(&pd));
  auto* names = static_cast<DEVNAMES*>(::GlobalLock(pd.hDevNames));
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(names) + names->wDeviceOffset, "OrvaTestPrinter");
  ::GlobalUnlock(pd.hDevNames);
  theApp.SelectPrinter(nullptr, nullptr);

  // Print Direct goes to the default printer without the dialog.
  ::DeleteFileA(out.c_str());
  MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT_DIRECT, 0), 0);
  EXPECT_EQ(pView->m_nPagesPrinted, 2);
  // The spooler copies the job to the port on its own time; a loaded machine can take seconds.
  EXPECT_TRUE(PumpUntil([&] { return ReadFile(out).rfind("%!PS-Adobe", 0) == 0; }, 30000));
  AfxTestHook::Uninstall();
  ::DeleteFileA(out.c_str());
}

namespace {
std::string TempPath(const char* name)
{
  char tmp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, tmp);
  return std::string(tmp) + name;
}

struct HookScope {
  HookScope() { AfxTestHook::Install(); }
  ~HookScope() { AfxTestHook::Uninstall(); }
};
}  // namespace

TEST(MdiSample, ClosingAModifiedDocumentAsksFirst)
{
  HookScope hook;
  std::string path = TempPath("orva_sample_save.smp");
  ::DeleteFileA(path.c_str());
  theApp.OnFileNew();
  Pump();
  int nDocs = theApp.GetOpenDocumentCount();
  CSampleDoc* pDoc = ActiveDoc();
  pDoc->m_bFlag = TRUE;
  pDoc->SetModifiedFlag();

  // Cancel keeps the document and its frame.
  AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDCANCEL);
  ActiveChild()->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_EQ(theApp.GetOpenDocumentCount(), nDocs);
  EXPECT_EQ(ActiveDoc(), pDoc);

  // Yes with a file name saves it, then closes.
  AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDYES);
  AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({path});
  ActiveChild()->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_EQ(theApp.GetOpenDocumentCount(), nDocs - 1);
  EXPECT_EQ(ReadFile(path), "flag=1");

  // Opening it shows its content under its name; opening it again finds the open one.
  AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({path});
  theApp.OnFileOpen();
  Pump();
  ASSERT_EQ(theApp.GetOpenDocumentCount(), nDocs);
  CSampleDoc* pOpened = ActiveDoc();
  EXPECT_TRUE(pOpened->m_bFlag);
  EXPECT_STREQ(pOpened->GetTitle(), "orva_sample_save.smp");
  EXPECT_EQ(theApp.OpenDocumentFile(path.c_str()), pOpened);
  EXPECT_EQ(theApp.GetOpenDocumentCount(), nDocs);

  // A file that does not load: an error, no new document, no frame left behind.
  std::string bad = TempPath("orva_sample_bad.smp");
  HANDLE h = ::CreateFileA(bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ::CloseHandle(h);
  AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
  EXPECT_EQ(theApp.OpenDocumentFile(bad.c_str()), nullptr);
  Pump();
  EXPECT_EQ(theApp.GetOpenDocumentCount(), nDocs);
  EXPECT_EQ(ActiveDoc(), pOpened);

  // No on a modified document closes it without writing.
  pOpened->m_bFlag = FALSE;
  pOpened->SetModifiedFlag();
  AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDNO);
  ActiveChild()->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_EQ(theApp.GetOpenDocumentCount(), nDocs - 1);
  EXPECT_EQ(ReadFile(path), "flag=1");
  ::DeleteFileA(path.c_str());
  ::DeleteFileA(bad.c_str());
  theApp.OnFileNew();
  Pump();
}

TEST(WindowCore, TemporaryObjectsForForeignWindowsAndMenus)
{
  HWND hForeign = ::CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hForeign, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hForeign), nullptr);
  CWnd* pTemp = CWnd::FromHandle(hForeign);
  ASSERT_NE(pTemp, nullptr);
  EXPECT_EQ(pTemp->m_hWnd, hForeign);
  EXPECT_EQ(CWnd::FromHandle(hForeign), pTemp);  // one per handle until idle
  CWnd::DeleteTempMap();
  ::DestroyWindow(hForeign);  // the temporary object never owned it
  EXPECT_FALSE(::IsWindow(hForeign));

  // Subclassing a foreign window routes its messages through a map; detaching restores it.
  HWND hEdit = ::CreateWindowExA(0, "EDIT", "abc", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  CWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hEdit));
  EXPECT_EQ(CWnd::FromHandlePermanent(hEdit), &wnd);
  CWnd second;
  EXPECT_FALSE(second.Attach(hEdit));  // one object per window
  EXPECT_EQ(second.m_hWnd, nullptr);
  CString text;
  wnd.GetWindowText(text);
  EXPECT_STREQ(text, "abc");  // the edit's own procedure still answers
  EXPECT_EQ(wnd.UnsubclassWindow(), hEdit);
  EXPECT_EQ(CWnd::FromHandlePermanent(hEdit), nullptr);
  ::DestroyWindow(hEdit);

  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 10, "Ten");
  menu.CheckMenuRadioItem(10, 10, 10, MF_BYCOMMAND);
  EXPECT_TRUE(menu.GetMenuState(10, MF_BYCOMMAND) & MF_CHECKED);
  CString s;
  menu.GetMenuString(10, s, MF_BYCOMMAND);
  EXPECT_STREQ(s, "Ten");
  EXPECT_EQ(CMenu::FromHandle(menu.m_hMenu)->m_hMenu, menu.m_hMenu);
  CMenu::DeleteTempMap();
  EXPECT_TRUE(::IsMenu(menu.m_hMenu));  // the temporary object did not destroy it
}

TEST(WindowCore, GdiSelectionReturnsThePreviousObject)
{
  CClientDC screen(nullptr);
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 20, 10));
  CBitmap* pOldBmp = mem.SelectObject(&bmp);
  ASSERT_NE(pOldBmp, nullptr);
  BITMAP bm = {};
  bmp.GetBitmap(&bm);
  EXPECT_EQ(bm.bmWidth, 20);
  EXPECT_EQ(bm.bmHeight, 10);

  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* pOldPen = mem.SelectObject(&pen);
  EXPECT_EQ(mem.SelectObject(pOldPen)->m_hObject, pen.m_hObject);
  mem.FillSolidRect(0, 0, 20, 10, RGB(0, 0, 255));
  EXPECT_EQ(mem.GetPixel(5, 5), RGB(0, 0, 255));
  mem.Draw3dRect(2, 2, 10, 6, RGB(255, 255, 255), RGB(0, 0, 0));
  EXPECT_EQ(mem.GetPixel(2, 2), RGB(255, 255, 255));  // top left edge
  EXPECT_EQ(mem.GetPixel(11, 7), RGB(0, 0, 0));       // bottom right edge
  EXPECT_EQ(mem.GetPixel(11, 2), RGB(0, 0, 0));       // the right edge runs to the top
  EXPECT_EQ(mem.GetPixel(5, 5), RGB(0, 0, 255));      // inside untouched
  EXPECT_EQ(mem.GetPixel(12, 5), RGB(0, 0, 255));     // nothing outside

  CFont font;
  ASSERT_TRUE(font.CreatePointFont(120, "Arial", &mem));
  LOGFONTA lf = {};
  font.GetLogFont(&lf);
  EXPECT_LT(lf.lfHeight, 0);
  CFont* pOldFont = mem.SelectObject(&font);
  CSize ext = mem.GetTextExtent("Hello", 5);
  EXPECT_GT(ext.cx, 0);
  mem.SelectObject(pOldFont);
  mem.SelectObject(pOldBmp);

  int saved = mem.SaveDC();
  mem.SetMapMode(MM_TWIPS);
  CPoint pt(1440, -1440);
  mem.LPtoDP(&pt);
  EXPECT_EQ(pt.x, mem.GetDeviceCaps(LOGPIXELSX));
  EXPECT_TRUE(mem.RestoreDC(saved));
  EXPECT_EQ(mem.GetMapMode(), MM_TEXT);
}

TEST(WindowCore, ProfileStringsAndIntsInIniAndRegistry)
{
  struct Case {
    const char* registryKey;
  } cases[] = {{nullptr}, {"OrvaTest"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registryKey ? "registry" : "ini");
    theApp.SetRegistryKey(c.registryKey);
    EXPECT_TRUE(theApp.WriteProfileString("Settings", "Name", "value with spaces"));
    EXPECT_STREQ(theApp.GetProfileString("Settings", "Name"), "value with spaces");
    EXPECT_STREQ(theApp.GetProfileString("Settings", "Missing", "dflt"), "dflt");
    EXPECT_TRUE(theApp.WriteProfileInt("Settings", "Count", -12));
    EXPECT_EQ((int)theApp.GetProfileInt("Settings", "Count", 5), -12);
    EXPECT_EQ(theApp.GetProfileInt("Settings", "Nope", 5), 5u);
    CString big('x', 3000);  // longer than the first read buffer
    EXPECT_TRUE(theApp.WriteProfileString("Settings", "Big", big));
    EXPECT_EQ(theApp.GetProfileString("Settings", "Big").GetLength(), 3000);
    EXPECT_TRUE(theApp.WriteProfileString("Settings", "Name", nullptr));  // removes the entry
    EXPECT_STREQ(theApp.GetProfileString("Settings", "Name", "gone"), "gone");
  }
  theApp.SetRegistryKey(nullptr);
}
