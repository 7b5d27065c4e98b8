// OLE data transfer on the real clipboard (Xvfb).
#include <gtest/gtest.h>

#include <string>

#include "afx/ole.h"
#include "data_util.h"

namespace {

// What a plain Win32 reader of the clipboard sees.
std::string Win32ClipboardText() {
  std::string s = "<closed>";
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
  HANDLE h = GetClipboardData(CF_TEXT);
  s = h ? GlobalText(h) : "<none>";
  CloseClipboard();
  return s;
}

std::string ReadThroughDataObject(bool* pOffersText = nullptr) {
  COleDataObject data;
  if (!data.AttachClipboard()) return "<no clipboard>";
  if (pOffersText) *pOffersText = data.IsDataAvailable(CF_TEXT);
  HGLOBAL h = data.GetGlobalData(CF_TEXT);
  std::string s = GlobalText(h);
  if (h) GlobalFree(h);
  return s;
}

TEST(OleClipboard, DataSourceTextIsReadBackThroughTheRealClipboard) {
  COleDataSource* src = new COleDataSource;
  src->CacheGlobalData(CF_TEXT, TextGlobal("first"));
  src->CacheGlobalData(CF_TEXT, TextGlobal("hello, clipboard"));  // replaces the first
  ASSERT_TRUE(src->SetClipboard());

  bool offersText = false;
  EXPECT_EQ(ReadThroughDataObject(&offersText), "hello, clipboard");
  EXPECT_TRUE(offersText);
  EXPECT_EQ(Win32ClipboardText(), "hello, clipboard");

  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  EXPECT_FALSE(data.IsDataAvailable(CF_DIB));
  EXPECT_EQ(data.GetGlobalData(CF_DIB), nullptr);
  data.BeginEnumFormats();
  FORMATETC f;
  bool sawText = false;
  while (data.GetNextFormat(&f)) sawText = sawText || f.cfFormat == CF_TEXT;
  EXPECT_TRUE(sawText);
  data.Release();

  // Rendered for good: the text outlives the source.
  COleDataSource::FlushClipboard();
  EXPECT_EQ(Win32ClipboardText(), "hello, clipboard");
  EXPECT_EQ(ReadThroughDataObject(), "hello, clipboard");
}

TEST(OleClipboard, DataObjectReadsTextPutThereByWin32) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, TextGlobal("from win32"));
  CloseClipboard();
  EXPECT_EQ(ReadThroughDataObject(), "from win32");
}

}  // namespace

namespace {

// A plain IDropTarget on a plain window, to watch a real drag from a data source.
class RawTarget : public IDropTarget {
 public:
  std::string text;
  int enters = 0;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    ++enters;
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    COleDataObject d;
    d.Attach(data, FALSE);
    HGLOBAL h = d.GetGlobalData(CF_TEXT);
    text = GlobalText(h);
    if (h) GlobalFree(h);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
};

TEST(OleDragDrop, DataSourceDragDropsOnTheWindowUnderTheCursor) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "OleDropTestWindow";
  RegisterClassA(&wc);  // (a static control is transparent to hit tests)
  HWND hWnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "target", WS_POPUP | WS_VISIBLE, 200, 200, 200, 200, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hWnd, nullptr);
  RawTarget target;
  ASSERT_EQ(RegisterDragDrop(hWnd, &target), S_OK);
  SetCursorPos(300, 300);
  // Let the window be shown before the drag looks for it.
  for (DWORD until = GetTickCount() + 300; GetTickCount() < until;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
  POINT cur = {300, 300};
  ASSERT_EQ(WindowFromPoint(cur), hWnd);

  COleDataSource src;  // the caller's own: the drag does not end it
  src.CacheGlobalData(CF_TEXT, TextGlobal("dragged"));
  // No button is down, so the drag drops at once where the cursor is.
  EXPECT_EQ(src.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE), (DROPEFFECT)DROPEFFECT_COPY);
  EXPECT_EQ(target.text, "dragged");
  EXPECT_EQ(target.enters, 1);
  EXPECT_EQ(src.m_dwRef, 1);

  RevokeDragDrop(hWnd);
  DestroyWindow(hWnd);
}

}  // namespace

namespace {

// Halves of the xclip check (xclip_check.sh): they do nothing when run alone.
TEST(OleXclip, ReadsTextOfTheDisplay) {
  const char* expect = getenv("ORVA_XCLIP_EXPECT");
  if (!expect) GTEST_SKIP() << "run by xclip_check.sh";
  EXPECT_EQ(ReadThroughDataObject(), expect);
}

TEST(OleXclip, PutsTextForTheDisplay) {
  const char* text = getenv("ORVA_XCLIP_SET");
  if (!text) GTEST_SKIP() << "run by xclip_check.sh";
  COleDataSource* src = new COleDataSource;
  src->CacheGlobalData(CF_TEXT, TextGlobal(text));
  ASSERT_TRUE(src->SetClipboard());
  COleDataSource::FlushClipboard();  // the text stays when this program ends
}

}  // namespace
