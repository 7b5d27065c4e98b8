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
