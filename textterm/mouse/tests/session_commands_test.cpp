// The emulator document's commands in Wyse sessions of wyemul.dll on the
// loopback method, through the session menu's command ids: replay of a
// captured file, paste from the clipboard and from a file.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <events.h>
#include <hotlinks.h>
#include <allemdoc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wyse_session.h"

namespace {

CWinApp theApp("session commands test");
using wysetest::ClickSession;
using wysetest::Session;

// The received blocks as "RecordIncomingDataEvent" reports them.
struct BlockRecorder : CEventHandlerBase {
    // One entry per event, so tests can check the block sizes as well as the total.
    std::vector<int> lengths;
    int Total() const
    {
        int n = 0;
        for (int l : lengths)
            n += l;
        return n;
    }
    int Invoke(void** args) override
    {
        EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : nullptr;
        if (block && block[1]) {
            // Mirrors the start of the record that the event's second word points to; only the
            // length is read.
            struct Record { void* data; DWORD length; };
            lengths.push_back(int(reinterpret_cast<Record*>(block[1])->length));
        }
        return 1;
    }
};

// Wyse output with addressing, attributes and wrapping, of n bytes.
std::string WyseStream(size_t n)
{
    // Each round addresses a cell as ESC = row column, both offset by 32, then writes text between
    // two attribute changes. Round 1 goes to row 1, column 7, sent as '!' and an apostrophe.
    std::string s = "\x1b+";
    for (int line = 0; s.size() < n; ++line) {
        s += "\x1b=";
        s += char(32 + line % 24);
        s += char(32 + (line * 7) % 40);
        s += "\x1bG4line " + std::to_string(line) + "\x1bG0 of the replayed capture; ";
    }
    // Cuts to exactly n bytes, even in the middle of an escape sequence.
    s.resize(n);
    return s;
}

TEST(SessionReplay, ACaptureFileShowsTheLiveScreenInBlocksOf1024)
{
    // 1500 leaves a short last block of 476 bytes; 2048 fills two blocks exactly and must not be
    // followed by an empty one.
    for (size_t size : {size_t(1500), size_t(2048)}) {
        std::string stream = WyseStream(size);
        // The same bytes fed live give the reference screen for the replay.
        Session live;
        ASSERT_NE(nullptr, live.doc);
        std::string error;
        ASSERT_TRUE(sessionpipe::Feed(live.doc, stream, 10000, &error)) << error;
        std::vector<std::string> expected = sessionpipe::ScreenText(live.doc);
        live.Close();

        std::string file = orvatest::TempPath("replay.cap");
        orvatest::WriteFile(file, stream);
        Session replay;
        ASSERT_NE(nullptr, replay.doc);
        BlockRecorder blocks;
        // Subscribed before the command runs, so the first block is counted too.
        CEventSubscription watch(replay.doc->GetEventManager(), "RecordIncomingDataEvent", &blocks);
        // The answer has to be queued first, because the command opens the file dialog.
        AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({file});
        replay.Command(13798);
        ASSERT_TRUE(orvatest::PumpUntil([&] { return blocks.Total() >= int(size); }, 10000)) << blocks.Total();
        // Extra time in which a surplus block would show up and the last one can reach the screen.
        orvatest::PumpFor(200);
        EXPECT_EQ(expected, sessionpipe::ScreenText(replay.doc)) << size << " bytes";
        std::vector<int> want = size == 1500 ? std::vector<int>{1024, 476} : std::vector<int>{1024, 1024};
        EXPECT_EQ(want, blocks.lengths);
        EXPECT_EQ("", replay.Sent()) << "replayed data is host data: nothing goes back";
        DeleteFileA(file.c_str());
    }
}

// A capture of the text the terminal shows writes the displayed characters
// and line ends, not the escape sequences around them.
TEST(SessionCapture, DisplayedTextReachesTheFile)
{
    Session s("[Xfer-Text]\r\nCapFileType=0\r\nCapOverWrite=0\r\n");
    ASSERT_NE(nullptr, s.doc);
    auto* doc = static_cast<CAllEmDoc*>(static_cast<CDocument*>(s.doc));
    std::string path = orvatest::TempPath("shown.cap");
    // An old file would end the wait below at once, since the file's existence is taken as the
    // sign that the capture has started.
    DeleteFileA(path.c_str());
    ASSERT_TRUE(doc->StartCapture(path.c_str()));
    ASSERT_TRUE(orvatest::PumpUntil([&] { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }, 5000));
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "\x1bG4first\x1bG0 line\r\nsecond\r\n", 10000, &error)) << error;
    // Ends the capture before the file is read back.
    doc->StopTextTransfer();
    std::string file = orvatest::ReadFile(path);
    EXPECT_NE(std::string::npos, file.find("first line\r\nsecond\r\n")) << file;
    EXPECT_EQ(std::string::npos, file.find('\x1b')) << file;
    DeleteFileA(path.c_str());
}

TEST(SessionCapture, ScreenToFileWritesEveryRowAsALine)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    auto* doc = static_cast<CAllEmDoc*>(static_cast<CDocument*>(s.doc));
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "top row\r\nnext", 10000, &error)) << error;
    std::string path = orvatest::TempPath("screen.txt");
    ASSERT_TRUE(doc->ScreenToFile(path.c_str()));
    // One CR LF line per screen row, in order (blanks at the ends aside).
    auto trimmed = [](std::string line) { return line.erase(line.find_last_not_of(' ') + 1); };
    std::string file = orvatest::ReadFile(path), expected, got;
    // Only trailing blanks are dropped. An entirely blank row becomes an empty line, so it still
    // counts as a row.
    for (const std::string& row : sessionpipe::ScreenText(s.doc))
        expected += trimmed(row) + "\r\n";
    // Splits at CR LF and ignores text after the last one, so a final row without its line end
    // would show up as missing.
    for (size_t at = 0, end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2)
        got += trimmed(file.substr(at, end - at)) + "\r\n";
    EXPECT_EQ(expected, got);
    EXPECT_EQ(0u, file.find("top row"));
    // A path that can't be created must be reported as a failure.
    EXPECT_FALSE(doc->ScreenToFile("Z:\\no such folder\\screen.txt"));
    DeleteFileA(path.c_str());
}

TEST(SessionReplay, StopsWhenTheSessionCloses)
{
    std::string file = orvatest::TempPath("long.cap");
    orvatest::WriteFile(file, WyseStream(400 * 1024));   // about ten seconds of blocks
    Session s;
    ASSERT_NE(nullptr, s.doc);
    BlockRecorder blocks;
    // Kept on the heap so it can be deleted before the session closes, while the document's event
    // manager still exists.
    CEventSubscription* watch = new CEventSubscription(s.doc->GetEventManager(), "RecordIncomingDataEvent", &blocks);
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({file});
    s.Command(13798);
    // Three blocks show that the replay is well under way before the session is closed.
    EXPECT_TRUE(orvatest::PumpUntil([&] { return blocks.lengths.size() >= 3; }, 5000));
    EXPECT_LT(blocks.Total(), 400 * 1024) << "the replay should still be running";
    delete watch;
    // Unsigned subtraction stays right even if the tick count wraps. Three seconds is well below
    // the time the rest of the file would take.
    DWORD start = GetTickCount();
    s.Close();
    EXPECT_LT(GetTickCount() - start, 3000u) << "closing waited for the whole file";
    DeleteFileA(file.c_str());
}

TEST(SessionReplay, PausesWhileTheScreenIsHeld)
{
    std::string file = orvatest::TempPath("held.cap");
    orvatest::WriteFile(file, WyseStream(200 * 1024));
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    std::string lines, error;
    // Forty lines push text off the top of the screen, so there is history to scroll into.
    for (int i = 0; i < 40; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(sessionpipe::Feed(s.doc, lines, 5000, &error)) << error;
    BlockRecorder blocks;
    CEventSubscription watch(s.doc->GetEventManager(), "RecordIncomingDataEvent", &blocks);
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({file});
    s.Command(13798);
    ASSERT_TRUE(orvatest::PumpUntil([&] { return blocks.lengths.size() >= 2; }, 5000));
    s.text->ScrollVert(SB_LINEUP, 0);   // looking at the history holds the screen
    ASSERT_GT(s.text->HistoryShown(), 0);
    // Lets blocks already on their way arrive before the count is taken; the half second after it
    // must then bring none.
    orvatest::PumpFor(300);
    size_t held = blocks.lengths.size();
    orvatest::PumpFor(500);
    EXPECT_EQ(held, blocks.lengths.size()) << "blocks went on while the screen was held";
    // Going back to the live screen releases the hold.
    s.text->RevealLive();
    EXPECT_TRUE(orvatest::PumpUntil([&] { return blocks.lengths.size() > held; }, 5000)) << "the replay did not go on";
    s.Close();
    DeleteFileA(file.c_str());
}

TEST(SessionPaste, TextOfTheDisplaysClipboard)
{
    // The expected text comes from the environment, so an ordinary run without the outside
    // clipboard setup skips this test.
    std::string expected = orvatest::Env("ORVA_XCLIP_EXPECT");
    if (expected.empty())
        GTEST_SKIP() << "run by paste_xclip_check.sh after xclip set the clipboard";
    Session s;
    ASSERT_NE(nullptr, s.doc);
    EXPECT_TRUE(s.Enabled(57637)) << "Paste is enabled while the clipboard holds text";
    s.Command(57637);
    EXPECT_TRUE(orvatest::PumpUntil([&] { return s.Sent() == expected; }, 10000)) << "[" << s.Sent() << "]";
}

TEST(SessionPaste, ClipboardTextOfThisProgramAndNothingForAnEmptyOne)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    auto put = [&](const std::string& text) {
        // A failed assertion leaves only this lambda, not the test.
        ASSERT_TRUE(OpenClipboard(s.view->m_hWnd));
        EmptyClipboard();
        // CF_TEXT data must end in a zero byte, hence the extra one.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
        GlobalUnlock(h);
        // From here the clipboard owns the memory, so it is not freed.
        SetClipboardData(CF_TEXT, h);
        CloseClipboard();
    };
    put("");
    s.Command(57637);
    // Gives a wrong paste time to arrive; checking at once would pass without proving anything.
    orvatest::PumpFor(300);
    EXPECT_EQ("", s.Sent());
    put("echo clipboard");
    s.Command(57637);
    EXPECT_TRUE(orvatest::PumpUntil([&] { return s.Sent() == "echo clipboard"; }, 10000)) << "[" << s.Sent() << "]";
}

TEST(SessionPaste, FromAFileSendsItsBytes)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    std::string file = orvatest::TempPath("paste.txt");
    std::string bytes = "pasted from a file: 0123456789 ~!@#$%^&*()";
    orvatest::WriteFile(file, bytes);
    EXPECT_TRUE(s.Enabled(32803));
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({file});
    s.Command(32803);
    EXPECT_TRUE(orvatest::PumpUntil([&] { return s.Sent() == bytes; }, 10000)) << "[" << s.Sent() << "]";
    // Shows that the command really opened the file dialog and used the queued path.
    EXPECT_EQ(0u, AfxTestHook::PendingAnswers());
    DeleteFileA(file.c_str());
}

// ---- mouse actions of the Wyse view ---------------------------------------------------

TEST(TextMouseActions, DefaultBindingsOfAWyseSession)
{
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    EXPECT_EQ("LOGIN", s.Click(WM_RBUTTONDOWN, MK_SHIFT, 0, 3)) << "Shift right click types the word";
    // Column 8 is on the word F1. The bytes are SOH @ CR, the plain entry for key 1 in the
    // encoder's dispatch table.
    EXPECT_EQ("\x01@\r", s.Click(WM_RBUTTONDOWN, MK_SHIFT, 0, 8)) << "a key name is typed as that key";
    EXPECT_EQ("", s.Click(WM_RBUTTONDOWN, MK_SHIFT, 5, 30)) << "no word under the pointer";
    EXPECT_EQ("\r", s.Click(WM_RBUTTONDBLCLK, MK_SHIFT, 0, 0)) << "Shift right double click: the Return key";
    // Control right click moves the cursor with cursor keys: three to the left on its row.
    EXPECT_EQ("\b\b\b", s.Click(WM_RBUTTONDOWN, MK_CONTROL, 2, 7));
}

TEST(TextMouseActions, ALeftDragSelectsAndADoubleClickTakesTheWord)
{
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    s.Drag(0, 2, 6);
    EXPECT_EQ("LOGIN", s.SelectedText());
    // The new press and release without a move between them leave no selection.
    s.Click(WM_LBUTTONDOWN, 0, 5, 5, 0);   // a press elsewhere ends it
    s.Click(WM_LBUTTONUP, 0, 5, 5, 0);
    EXPECT_EQ("(none)", s.SelectedText());
    s.Click(WM_LBUTTONDBLCLK, 0, 0, 9, 0);
    EXPECT_EQ("F1", s.SelectedText());
}

TEST(TextMouseActions, ThePopupMenuOffersTheWordUnderThePointer)
{
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    // Answers "?" for a missing item, so a short menu fails the comparison instead of reading past
    // the end.
    auto item = [](const std::vector<std::string>& items, size_t i) { return i < items.size() ? items[i] : "?"; };
    // The frame's update handlers may give Copy, Paste and Print their shortcut texts.
    const std::vector<std::string> items = wysetest::PopupItemsAt(s, 0, 4);
    // Keeps only the command id in front of each item's first blank, which makes the order
    // comparable whatever the texts are. Separators appear as 0.
    std::string commands;
    for (const std::string& i : items)
        commands += i.substr(0, i.find(' ')) + " ";
    EXPECT_EQ("57634 57637 32780 0 32802 32803 0 3900 3902 0 57607 ", commands);
    EXPECT_EQ("32802 Copy &to File...", item(items, 4));
    EXPECT_EQ("32803 Paste &from File...", item(items, 5));
    EXPECT_EQ("3900 &Move Cursor Here", item(items, 7));
    EXPECT_EQ("3902 &Send \"LOGIN\" to Host", item(items, 8));
    // Without a word under the pointer, the item has a different id and a general text.
    EXPECT_EQ("3901 &Send Current Word to Host", item(wysetest::PopupItemsAt(s, 5, 30), 8)) << "over blank cells";
    s.Drag(0, 2, 6);
    EXPECT_EQ("3903 &Send to Host", item(wysetest::PopupItemsAt(s, 0, 4), 8)) << "with a selection";
}

TEST(TextMouseActions, ADragAboveTheViewScrollsIntoTheHistory)
{
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    std::string lines, error;
    for (int i = 0; i < 40; ++i)
        lines += "line " + std::to_string(100 + i) + "\r\n";
    ASSERT_TRUE(sessionpipe::Feed(s.doc, lines, 5000, &error)) << error;
    s.Click(WM_LBUTTONDOWN, 0, 2, 0, 0);
    CPoint above(s.text->CellToPoint(0, 3).x, -5);   // above the view's client area
    // A single move is sent. The further scrolling has to come from the view itself while messages
    // are pumped.
    s.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(above.x, above.y));
    EXPECT_TRUE(orvatest::PumpUntil([&] { return s.text->HistoryShown() >= 10; }, 5000)) << s.text->HistoryShown();
    s.view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(above.x, above.y));
    int shown = s.text->HistoryShown();
    orvatest::PumpFor(200);
    // The history position must not change after the release, even with the pointer still above
    // the view.
    EXPECT_EQ(shown, s.text->HistoryShown()) << "the scrolling ends with the button";
    std::string text = s.SelectedText();
    EXPECT_NE(std::string::npos, text.find("line 1")) << text;
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 10) << "the selection grew with the scrolling";
}

TEST(TextMouseActions, CopyToFileWritesTheDraggedSelection)
{
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    // Columns 2 to 9 inclusive cover LOGIN, the blank and F1, eight characters.
    s.Drag(0, 2, 9);
    std::string file = orvatest::TempPath("copy.TXT");
    AfxTestHook::Expect(AfxTestKind::FileDialog).Paths({file});
    s.Command(32802);
    EXPECT_EQ("LOGIN F1", orvatest::ReadFile(file));
    DeleteFileA(file.c_str());
}

TEST(TextMouseActions, BindingsFromTheMouseSection)
{
    ClickSession s("[Mouse]\r\nQueryPopupMenu=0\r\nMiddleButtonClick=1, 1, 0, 0\r\n"
                   "CtlMiddleButtonClick=2, 0, 0, 0\r\nShiftMiddleButtonClick=7, 0, 0, 0\r\n"
                   "AltMiddleButtonClick=10, 0, 0, 0\r\n");
    ASSERT_NE(nullptr, s.text);
    // Column 4 holds the G of LOGIN. The second number in the binding adds the CR.
    EXPECT_EQ("G\r", s.Click(WM_MBUTTONDOWN, 0, 0, 4)) << "the character and CR";
    EXPECT_EQ("L", s.Click(WM_MBUTTONDOWN, MK_CONTROL, 0, 5)) << "the first character of the word";
    EXPECT_EQ("\r", s.Click(WM_MBUTTONDOWN, MK_SHIFT, 0, 5));
    BYTE keys[256];
    GetKeyboardState(keys);
    // Mouse messages carry no flag for Alt, so its state is set in the keyboard table, where the
    // high bit means down.
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ("", s.Click(WM_MBUTTONDOWN, 0, 0, 3)) << "a word as a key is not a Wyse action";
    // Released again so later clicks are not taken as Alt clicks.
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
}

TEST(TextMouseActions, AMoveToTheCursorsOwnCellSendsOnlyTheEndOfLine)
{
    ClickSession s("[Mouse]\r\nQueryPopupMenu=0\r\nCtlRightButtonClick=5, 1, 0, 0\r\n");
    ASSERT_NE(nullptr, s.text);
    // The cursor stands at row 2, column 10, so no cursor keys are needed and only the CR remains.
    EXPECT_EQ("\r", s.Click(WM_RBUTTONDOWN, MK_CONTROL, 2, 10));
}

TEST(TextHotlinks, LinksOfTheScreenAreUnderlinedAndTakeThePointer)
{
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    std::string error;
    // The $ is 36, which addresses row 4, and the blank addresses column 0. After "see " the first
    // link therefore starts at column 4.
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "\x1b=$ see http://example.test/a. or file://c:/x, mail ann@example.test", 5000,
                                  &error))
        << error;
    // The view's hotlink timer rescans once the host has been quiet for a second.
    const CHotspotTable& links = s.text->Hotspots();
    ASSERT_TRUE(orvatest::PumpUntil([&] { return links.Count() > 0; }, 5000));
    // Three addresses are on the row, but the file: one must not be counted.
    ASSERT_EQ(2, links.Count());
    // The full stop that ends the address on screen is not part of the link.
    EXPECT_EQ("http://example.test/a", links.Entry(0).text);
    EXPECT_EQ(4, links.Entry(0).row);
    EXPECT_EQ(4, links.Entry(0).first);
    EXPECT_EQ("ann@example.test", links.Entry(1).text);

    // The pointer over the link becomes the hand; beside it, it stays as it was.
    CSize cell = s.text->CellSize();
    auto pointAt = [&](int row, int column) {
        // Aims at the middle of the cell, so rounding at an edge can't pick a neighbour.
        CPoint at = s.text->CellToPoint(row, column) + CSize(cell.cx / 2, cell.cy / 2);
        s.view->ClientToScreen(&at);
        SetCursorPos(at.x, at.y);
        // Sent directly so that the view chooses its cursor before GetCursor reads it.
        s.view->SendMessage(WM_SETCURSOR, WPARAM(s.view->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    EXPECT_EQ(hand, pointAt(4, 10));
    EXPECT_NE(hand, pointAt(4, 30)) << "file: links are never offered";
    // The mail address covers columns 48 to 63, so column 60 is inside it.
    EXPECT_EQ(hand, pointAt(4, 60));
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }
