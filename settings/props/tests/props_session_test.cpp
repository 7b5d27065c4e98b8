// The emulation property sheet of a Wyse session on the loopback method,
// opened by the session's command and answered through real messages to its
// pages' controls: OK hands the pages to the live engine, which applies them,
// and the session file keeps them; Cancel leaves everything as it was.
#include <gtest/gtest.h>

#include <afxcmn.h>

#include <functional>
#include <string>

#include "textdoc.h"
#include "text_screen.h"
#include "wyse.h"
#include "wyse_engine.h"
#include "sheet_driver.h"
#include "wyse_session.h"

// MFC expects one application object per program; main hands this one to the test runner.
CWinApp theApp;

using proptest::Sheet;
using proptest::SheetDriver;

namespace {

const UINT kEmulationCommand = 32764;
const char kCaption[] = "Wyse Emulation Properties";
// Tab indexes, in the order of the first four entries of kWysePages.
enum { kDisplay, kTerminal, kKeyboard, kTabs };

// A Wyse session with short ways to its live records. The accessors return references or pointers
// to the engine's own data, so a test can set a value before opening the sheet and read the result
// after it closes, without fetching anything again.
struct PropsSession : wysetest::Session {
    explicit PropsSession(const std::string& settings = "") : wysetest::Session(settings) {}
    ~PropsSession()
    {
        // A document still marked as modified would make MFC ask about saving when it closes.
        if (doc)
            doc->SetModifiedFlag(FALSE);
    }
    CTextDispDoc* Text() { return static_cast<CTextDispDoc*>(static_cast<CDocument*>(doc)); }
    CTextEngine* Engine() { return Text()->GetEngine(); }
    CTextScreen* Screen() { return Engine()->Screen(); }
    TERMINAL_MODES& Modes() { return Screen()->Modes(); }
    CTermOptions& Options() { return static_cast<CWyseEngine*>(Engine())->Wyse()->GetOptions(); }
    KEYBOARD_SETTINGS& Keyboard() { return Engine()->GetKeyboardSettings(); }
    // Opens the sheet through the session's command; script answers it.
    void Open(std::function<void(Sheet&)> script, UINT command = kEmulationCommand)
    {
        // The script is armed before the command because the sheet is modal: the command does not
        // come back until something has answered the sheet. The driver finds it by its caption.
        SheetDriver::Arm(kCaption, [script](HWND h) {
            Sheet sheet{h};
            script(sheet);
        });
        Command(command);
        EXPECT_TRUE(SheetDriver::Ran()) << "the sheet did not show";
        // Lets messages left in the queue by the closing sheet be handled before the test looks at
        // the session.
        orvatest::PumpFor(100);
    }
    std::string Saved()
    {
        // Saves through the document's own save routine into a temporary file and returns the
        // text, so the checks see what a session file would hold. The file is deleted again.
        std::string saved = orvatest::TempPath("saved.cvw");
        EXPECT_TRUE(doc->OnSaveDocument(saved.c_str()));
        std::string text = orvatest::ReadFile(saved);
        DeleteFileA(saved.c_str());
        return text;
    }
    void Feed(const std::string& bytes)
    {
        std::string error;
        EXPECT_TRUE(sessionpipe::Feed(doc, bytes, 5000, &error)) << error;
    }
    char CellAt(int row, int column)
    {
        const SCREEN_CELL* cell = Screen()->GetCellAt(row, column);
        // A missing cell reads as a null character, so the comparison in the test fails instead of
        // crashing.
        return cell ? char(cell->ch) : '\0';
    }
    int CursorColumn() { return Screen()->Cursor().column; }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Changes several kinds of control on the Display page, presses OK and looks for each choice
// twice: in the live screen or its modes, and for four of them also as a line of the saved file.
TEST(EmulationSheet, DisplayChoicesReachTheLiveScreenAndTheSessionFile)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    ASSERT_TRUE(s.Enabled(kEmulationCommand));
    // Cleared here, so that the modified flag found after OK comes from the sheet.
    s.doc->SetModifiedFlag(FALSE);
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kDisplay);
        // 25 rows with a status row show as "24 lines".
        EXPECT_EQ(0, Sheet::Selected(page, 2305));
        EXPECT_EQ("24 lines", Sheet::ComboText(page, 2305, 0));
        Sheet::Select(page, 2305, 3);   // 43 lines
        Sheet::Select(page, 3000, 1);   // 132 columns
        Sheet::Select(page, 2306, 2);   // 3 pages
        Sheet::SetCheck(page, 3001, true);
        Sheet::SetCheck(page, 2206, false);
        Sheet::Click(page, 2102);       // underline cursor
        Sheet::Type(page, 3200, "200");
        sheet.Ok();
    });
    // Entry 3 of the lines list stands for 43 rows without a status row, hence both checks.
    EXPECT_EQ(43, s.Screen()->Rows());
    EXPECT_FALSE(s.Screen()->HasStatusRow());
    EXPECT_EQ(132, s.Screen()->Columns());
    EXPECT_EQ(3, s.Screen()->PageCount());
    EXPECT_EQ(1, s.Modes()[TM_REVERSEVIDEO]);
    EXPECT_EQ(0, s.Modes()[TM_BORDERSHADING]);
    EXPECT_EQ(1, s.Modes()[TM_CURSORSTYLE]);
    EXPECT_EQ(200, s.Modes()[TM_SCROLLBACK_SIZE]);
    // Read before Saved(), which runs the document's save.
    EXPECT_TRUE(s.doc->IsModified());
    std::string saved = s.Saved();
    EXPECT_TRUE(Contains(saved, "ReverseVideo=1")) << saved;
    EXPECT_TRUE(Contains(saved, "BorderShading=0")) << saved;
    EXPECT_TRUE(Contains(saved, "CursorStyle=1")) << saved;
    EXPECT_TRUE(Contains(saved, "ScrollBackSize=200")) << saved;
}

// The lines list by the screen's rows and status row, and what each choice writes.
TEST(EmulationSheet, LinesChoiceFollowsRowsAndStatusRow)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    // Each row gives the rows and status row to start from, the list entry they must show as, the
    // entry then chosen and what OK must write. The four rows form a ring: the first writes 25
    // rows without a status row, which is where the second starts, and the last writes the first
    // one's start. So all four entries are both shown and chosen.
    const struct { int rows, status, shown, choose, writtenRows, writtenStatus; } table[] = {
        {25, 1, 0, 1, 25, 0}, {25, 0, 1, 2, 43, 1}, {43, 1, 2, 3, 43, 0}, {43, 0, 3, 0, 25, 1}};
    for (const auto& row : table) {
        s.Modes()[TM_ROWS] = row.rows;
        s.Modes()[TM_STATUSROW] = row.status;
        // The modes alone do not resize the screen; the engine has to apply them before the sheet
        // reads its state.
        s.Engine()->ApplySettings();
        int shown = -1;
        s.Open([&](Sheet& sheet) {
            HWND page = sheet.Page(kDisplay);
            shown = Sheet::Selected(page, 2305);
            Sheet::Select(page, 2305, row.choose);
            sheet.Ok();
        });
        EXPECT_EQ(row.shown, shown) << row.rows << "/" << row.status;
        EXPECT_EQ(row.writtenRows, s.Screen()->Rows()) << "choice " << row.choose;
        EXPECT_EQ(row.writtenStatus != 0, s.Screen()->HasStatusRow()) << "choice " << row.choose;
    }
}

// The history size is limited when the field loses the focus, not while typing. The test also
// checks that switching a feature off greys its controls but keeps their values.
TEST(EmulationSheet, HistorySizeIsKeptBetween4And1024AndCursorShapeFollowsVisible)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kDisplay);
        // Typed, as the field holds it (four digits at most), and after leaving it.
        const struct { const char* typed; const char* held; const char* left; } sizes[] = {
            {"2000", "2000", "1024"}, {"1", "1", "4"}, {"12345", "1234", "1024"}, {"64", "64", "64"}};
        for (const auto& size : sizes) {
            Sheet::Type(page, 3200, size.typed);
            EXPECT_EQ(size.held, Sheet::Text(page, 3200)) << size.typed;
            Sheet::LeaveField(page, 3200);
            EXPECT_EQ(size.left, Sheet::Text(page, 3200)) << size.typed;
        }
        Sheet::SetCheck(page, 3202, false);
        // Without the history check box, the size field and the controls that go with it are
        // greyed.
        for (int id : {3201, 3200, 3013, 1079, 1059})
            EXPECT_FALSE(Sheet::Enabled(page, id)) << id;
        // The underline shape is chosen before the cursor is hidden. The greyed button must stay
        // checked, so that OK still writes style 1 along with an invisible cursor.
        Sheet::Click(page, 2102);
        Sheet::SetCheck(page, 2108, false);
        EXPECT_FALSE(Sheet::Enabled(page, 2101));
        EXPECT_FALSE(Sheet::Enabled(page, 2102));
        EXPECT_TRUE(Sheet::Checked(page, 2102));
        sheet.Ok();
    });
    // The size survives although the history itself is switched off.
    EXPECT_EQ(64, s.Modes()[TM_SCROLLBACK_SIZE]);
    EXPECT_EQ(0, s.Modes()[TM_SCROLLBACK_ON]);
    EXPECT_EQ(0, s.Modes()[TM_CURSORVISIBLE]);
    EXPECT_EQ(1, s.Modes()[TM_CURSORSTYLE]);
}

// Follows the Terminal page's settings from the controls to the options, then to the bytes the
// host receives, and last to the session file.
TEST(EmulationSheet, TerminalPageSetsModelAckAndAnswerbackThatTheHostThenGets)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Options().eightBit = 1;   // no terminal type has it: the page shows WYSE-50
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kTerminal);
        EXPECT_EQ(0, Sheet::Selected(page, 2101));
        EXPECT_EQ("WYSE-50", Sheet::ComboText(page, 2101, 0));
        EXPECT_FALSE(Sheet::Enabled(page, 2103));
        // This check box switches the answerback on and so enables its text field, which was
        // greyed a moment ago.
        Sheet::SetCheck(page, 2110, true);
        EXPECT_TRUE(Sheet::Enabled(page, 2103));
        EXPECT_TRUE(Sheet::Enabled(page, 1024));
        // The text has 24 characters and the field keeps the first 20.
        Sheet::Type(page, 2103, "ANSWERBACK-OF-25-LETTERS");
        EXPECT_EQ("ANSWERBACK-OF-25-LET", Sheet::Text(page, 2103));
        Sheet::SetCheck(page, 1076, true);
        Sheet::Click(page, 3011);
        sheet.Ok();
    });
    EXPECT_EQ('0', s.Options().model);
    // Pressing OK replaces the options that matched no terminal type with those of the type shown,
    // so eightBit falls back to 0.
    EXPECT_EQ(0, s.Options().eightBit);
    EXPECT_EQ("ANSWERBACK-OF-25-LET", s.Options().answerback);
    EXPECT_EQ(1, s.Options().answerbackOn);
    EXPECT_EQ(1, s.Options().ackMode);
    EXPECT_EQ(1, s.Options().sendTerminator);
    // The caller owns the returned string and has to free it.
    BSTR model = s.Text()->GetTerminalModelName();
    EXPECT_STREQ(L"WYSE50", model);
    SysFreeString(model);

    // Remembers how much was sent already, so that the comparison sees the reply to ENQ alone.
    size_t before = s.Sent().size();
    s.Feed("\x05");   // ENQ: the answerback and ACK
    EXPECT_TRUE(orvatest::PumpUntil([&] { return s.Sent().size() > before; }, 5000));
    EXPECT_EQ("ANSWERBACK-OF-25-LET\x06", s.Sent().substr(before));
    // The model is saved as its character code: '0' is 48.
    EXPECT_TRUE(Contains(s.Saved(), "OperLevel=48"));
}

// Chooses terminal keys and new codes for Enter and Backspace, checks the bytes that real key
// messages then produce, and goes back to Windows keys to see the accelerator table restored.
TEST(EmulationSheet, KeyboardPageChangesWhatKeysSendAndTheAccelerators)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    // 0 goes with button 3011 and 1 with button 3010, so the page must open with 3011 checked.
    s.Keyboard()[KS_WINDOWSKEYS] = 0;
    auto* frame = s.view->GetParentFrame();
    // With a null buffer the call returns the number of entries. The lambda reads the frame's
    // handle afresh each time, so it notices when the table is exchanged.
    auto accelerators = [&] { return CopyAcceleratorTableA(frame->m_hAccelTable, nullptr, 0); };
    const int windowsKeys = accelerators();
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kKeyboard);
        EXPECT_TRUE(Sheet::Checked(page, 3011));
        EXPECT_EQ(2, int(SendMessageA(Sheet::Control(page, 3002), CB_GETCOUNT, 0, 0))) << "only CR and CR-LF";
        Sheet::Click(page, 3010);       // terminal keys
        Sheet::Select(page, 3003, 1);   // Backspace sends DEL
        Sheet::Select(page, 3002, 1);   // Enter sends CR LF
        Sheet::SetCheck(page, 2106, true);
        sheet.Ok();
    });
    EXPECT_EQ(1, s.Keyboard()[KS_WINDOWSKEYS]);
    EXPECT_EQ(1, s.Keyboard()[KS_BACKSPACE_DEL]);
    EXPECT_EQ(1, s.Keyboard()[KS_ENTERMODE]);
    EXPECT_EQ(1, s.Keyboard()[KS_RECEIVE_CRLF]);
    EXPECT_LT(accelerators(), windowsKeys) << "the table without the Ctrl+letter entries";

    size_t before = s.Sent().size();
    // Sent messages bypass the message loop, so no WM_CHAR is made from the key press; the test
    // sends the down, character and up messages itself. The low word of lParam is the repeat
    // count, the next byte the scan code, and the two top bits mark a release.
    s.view->SendMessage(WM_KEYDOWN, VK_RETURN, 0x001C0001);
    s.view->SendMessage(WM_CHAR, '\r', 0x001C0001);
    s.view->SendMessage(WM_KEYUP, VK_RETURN, 0xC01C0001);
    s.view->SendMessage(WM_KEYDOWN, VK_BACK, 0x000E0001);
    s.view->SendMessage(WM_CHAR, '\b', 0x000E0001);
    s.view->SendMessage(WM_KEYUP, VK_BACK, 0xC00E0001);
    // Enter gives two bytes, CR and LF, and Backspace gives one, DEL, so three bytes complete the
    // reply.
    EXPECT_TRUE(orvatest::PumpUntil([&] { return s.Sent().size() >= before + 3; }, 5000));
    EXPECT_EQ("\r\n\x7f", s.Sent().substr(before));

    s.Open([](Sheet& sheet) {
        Sheet::Click(sheet.Page(kKeyboard), 3011);
        sheet.Ok();
    });
    EXPECT_EQ(0, s.Keyboard()[KS_WINDOWSKEYS]);
    EXPECT_EQ(windowsKeys, accelerators());
}

// Changes something on each of four pages and cancels. The records are compared with copies taken
// before the sheet opened.
TEST(EmulationSheet, CancelLeavesEveryRecordAndTheSessionUnchanged)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.doc->SetModifiedFlag(FALSE);
    // Copies, not references: a reference would follow the live records and the comparisons below
    // could not fail.
    const TERMINAL_MODES modes = s.Modes();
    const CTermOptions options = s.Options();
    const KEYBOARD_SETTINGS keyboard = s.Keyboard();
    // The stops are read out one by one and compared the same way, since they live in the screen
    // and not in one of the copied records.
    bool tabs[kMaxScreenColumns];
    for (int c = 0; c < kMaxScreenColumns; ++c)
        tabs[c] = s.Screen()->TabStop(c);
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kDisplay);
        Sheet::Select(page, 2305, 3);
        Sheet::SetCheck(page, 3001, true);
        page = sheet.Page(kTerminal);
        Sheet::SetCheck(page, 2110, true);
        Sheet::Type(page, 2103, "X");
        Sheet::Select(page, 2101, 0);
        page = sheet.Page(kKeyboard);
        Sheet::Click(page, 3010);
        page = sheet.Page(kTabs);
        Sheet::Click(page, 2121);
        sheet.Cancel();
    });
    EXPECT_EQ(0, memcmp(&modes, &s.Modes(), sizeof modes));
    EXPECT_EQ(options.model, s.Options().model);
    EXPECT_EQ(options.answerback, s.Options().answerback);
    EXPECT_EQ(options.answerbackOn, s.Options().answerbackOn);
    EXPECT_EQ(0, memcmp(keyboard.v, s.Keyboard().v, sizeof keyboard.v));
    for (int c = 0; c < kMaxScreenColumns; ++c)
        EXPECT_EQ(tabs[c], s.Screen()->TabStop(c)) << c;
    // Cancelling must not even mark the document as modified.
    EXPECT_FALSE(s.doc->IsModified());
}

// A round trip through OK must not alter settings nobody touched, even values the pages cannot
// offer. The exception is the lines list, which has to write one of its own entries.
TEST(EmulationSheet, PagesNeverOpenedWriteBackWhatTheyReadAndApplyChangesNothing)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Modes()[TM_ROWS] = 30;   // no choice of the lines list: OK writes 25 rows with a status row
    s.Options().answerback = "HELLO";
    s.Keyboard()[KS_ENTERMODE] = 3;   // LF: not offered, kept
    // Taken after the odd values are set, so that the loop below compares against them.
    const TERMINAL_MODES modes = s.Modes();
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kTabs);
        // 0x3021 is 12321, the sheet's ID_APPLY.
        HWND apply = GetDlgItem(sheet.sheet, 0x3021);
        EXPECT_TRUE(apply == nullptr || !IsWindowEnabled(apply));
        Sheet::Click(page, 2121);
        EXPECT_EQ(0, sheet.Page(kTabs) == nullptr);
        // Sends the Apply command directly, since the button is absent or greyed. A Wyse sheet has
        // no apply message, so the handler returns early and the sheet stays open.
        SendMessageA(sheet.sheet, WM_COMMAND, MAKEWPARAM(0x3021, BN_CLICKED), 0);
        EXPECT_TRUE(IsWindow(sheet.sheet));
        sheet.Ok();
    }, kEmulationCommand);
    // 30 rows match no entry, so the first one is written: 25 rows with a status row.
    EXPECT_EQ(25, s.Modes()[TM_ROWS]);
    EXPECT_EQ(1, s.Modes()[TM_STATUSROW]);
    for (int i = 0; i < TM_COUNT; ++i)
        if (i != TM_ROWS && i != TM_STATUSROW)
            EXPECT_EQ(modes[i], s.Modes()[i]) << i;
    EXPECT_EQ("HELLO", s.Options().answerback);
    EXPECT_EQ(3, s.Keyboard()[KS_ENTERMODE]);
    EXPECT_FALSE(s.Screen()->TabStop(8)) << "the Tabs page's Clear Tabs";
}

// The ruler's k-th shown column (from 0) has its tick at x = 6 + 7k.
void ClickRulerColumn(HWND page, int shownColumn)
{
    RECT ruler;
    GetWindowRect(GetDlgItem(page, 2130), &ruler);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&ruler), 2);
    int x = ruler.left + 6 + 7 * shownColumn, y = (ruler.top + ruler.bottom) / 2;
    SendMessageA(page, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageA(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(page, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Sets stops by clicking and by Set Tabs, then checks them in the screen, which counts columns
// from 0: column 5 on the ruler is screen column 4. Tabs sent by the host show that the stops
// really steer the cursor.
TEST(EmulationSheet, TabRulerSetsTheStopsThatAHostTabThenReaches)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kTabs);
        Sheet::Click(page, 2121);        // no stops
        ClickRulerColumn(page, 0);       // column 1: refused
        ClickRulerColumn(page, 4);       // column 5
        ClickRulerColumn(page, 19);      // column 20
        // The second click must undo the first, so column 30 ends without a stop.
        ClickRulerColumn(page, 29);      // column 30, and again: cleared
        ClickRulerColumn(page, 29);
        sheet.Ok();
    });
    for (int c = 0; c < kMaxScreenColumns; ++c)
        EXPECT_EQ(c == 4 || c == 19, s.Screen()->TabStop(c)) << "screen column " << c;
    s.Feed("\x1b+\tA\tB\tC");
    // The first tab stops at screen column 4 and the second at 19, passing over the place of the
    // cleared stop on neither occasion.
    EXPECT_EQ('A', s.CellAt(0, 4));
    EXPECT_EQ('B', s.CellAt(0, 19));

    // Set Tabs every n: stops at n + 1, 2n + 1 ... (columns from 1).
    const struct { const char* every; int firstStop; int secondStop; } table[] = {
        {"8", 9, 17}, {"1", 2, 3}, {"30", 31, 61}};
    for (const auto& row : table) {
        s.Open([&](Sheet& sheet) {
            HWND page = sheet.Page(kTabs);
            Sheet::Type(page, 2110, row.every);
            Sheet::Click(page, 2120);
            sheet.Ok();
        });
        // For every 8 the first stop is column 9, which is screen column 8, and the search from
        // there finds 16, column 17.
        EXPECT_EQ(row.firstStop - 1, s.Screen()->NextTabStop(0)) << row.every;
        EXPECT_EQ(row.secondStop - 1, s.Screen()->NextTabStop(row.firstStop - 1)) << row.every;
    }
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kTabs);
        // 133 is the top of the spin button's range; its first stop would be column 134, past the
        // end of the ruler.
        Sheet::Type(page, 2110, "133");
        Sheet::Click(page, 2120);
        sheet.Ok();
    });
    // With no stop to find, the search from column 0 answers 0.
    EXPECT_EQ(0, s.Screen()->NextTabStop(0)) << "every 133 leaves no stop";
}

// The ruler scrolled as far right as it goes ends with column 132: the
// click on its last shown column toggles 132.
TEST(EmulationSheet, RulerScrolledToTheEndShowsColumn132Last)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kTabs);
        Sheet::Click(page, 2121);
        // Far more pages than needed: the handler holds the position at its limit, so the surplus
        // messages change nothing.
        for (int i = 0; i < 40; ++i)
            SendMessageA(page, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(GetDlgItem(page, 3015)));
        RECT ruler;
        GetClientRect(GetDlgItem(page, 2130), &ruler);
        // The last tick must lie at least 5 pixels from the right edge and the first is at 6. A
        // ruler 350 pixels wide gives 339 / 7 = 48; with column 84 leftmost, that is column 132.
        int last = (ruler.right - 5 - 6) / 7;   // the last shown column's index
        ClickRulerColumn(page, last);
        // In the same example this click falls on column 133. It is beyond LastColumn, so the
        // ruler refuses it and no stop changes.
        ClickRulerColumn(page, last + 1);       // past the last column: refused
        sheet.Ok();
    });
    EXPECT_TRUE(s.Screen()->TabStop(131));
    // Proves that neither click touched another column.
    for (int c = 0; c < 131; ++c)
        EXPECT_FALSE(s.Screen()->TabStop(c)) << c;
}

// The mark over the column under the pointer: drawn on the ruler, gone when
// the pointer leaves the ruler and before the ruler scrolls.
TEST(EmulationSheet, RulerHoverMarkFollowsThePointer)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = sheet.Page(kTabs);
        HWND ruler = Sheet::Control(page, 2130);
        // The ruler learns its middle line while painting, and the mark is placed by that line, so
        // painting is asked for first.
        UpdateWindow(page);
        RECT client, at;
        GetClientRect(ruler, &client);
        GetWindowRect(ruler, &at);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&at), 2);
        // For k = 10 the mark covers x = 75 to 77 and the tick stands at 76. Column 75 is
        // therefore background until the mark is drawn, and middle - 2 lies within the mark's
        // height.
        const int middle = client.bottom / 2, k = 10, markX = 7 * k + 5;
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        auto pixel = [&] {
            HDC dc = GetDC(ruler);
            COLORREF c = GetPixel(dc, markX, middle - 2);
            ReleaseDC(ruler, dc);
            return c;
        };
        auto hover = [&] { SendMessageA(page, WM_MOUSEMOVE, 0, MAKELPARAM(at.left + 6 + 7 * k, (at.top + at.bottom) / 2)); };
        EXPECT_EQ(face, pixel()) << "no mark before the pointer comes";
        hover();
        EXPECT_NE(face, pixel()) << "the mark under the pointer";
        // A point 40 pixels below the ruler is outside its rectangle, so the page clears the mark
        // instead of passing the move on.
        SendMessageA(page, WM_MOUSEMOVE, 0, MAKELPARAM(at.left + 2, at.bottom + 40));
        EXPECT_EQ(face, pixel()) << "the pointer left the ruler";
        // The same column as before: the mark comes back because clearing it also forgot the
        // column.
        hover();
        EXPECT_NE(face, pixel());
        SendMessageA(page, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(GetDlgItem(page, 3015)));
        // The pixel is read right after the scroll message, so this sees the direct erase and need
        // not wait for the repaint.
        EXPECT_EQ(face, pixel()) << "scrolling clears the mark first";
        sheet.Cancel();
    });
}

// Shift+F17 of the Wyse keyboard (its Setup key) opens the sheet after the key.
TEST(EmulationSheet, SetupKeyOfTheKeyboardOpensTheSheet)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    // Armed directly rather than through Open(), because here a key opens the sheet and not a
    // command.
    SheetDriver::Arm(kCaption, [](HWND h) {
        Sheet sheet{h};
        Sheet::SetCheck(sheet.Page(kDisplay), 3001, true);
        sheet.Ok();
    });
    KEY_RECORD key;
    key.key = 17;
    key.flags = KR_SHIFT;
    static_cast<CWyseEngine*>(s.Engine())->Wyse()->ProcessKeyRecord(key);
    // The sheet opens after the key has been handled, so the test pumps messages until it has run
    // instead of checking at once.
    EXPECT_TRUE(orvatest::PumpUntil([] { return SheetDriver::Ran(); }, 10000)) << "the sheet did not show";
    // OK is processed in its own time too; the reversed video ticked in the script shows that the
    // settings arrived.
    EXPECT_TRUE(orvatest::PumpUntil([&] { return s.Modes()[TM_REVERSEVIDEO] == 1; }, 10000));
}

// A start page by class name: the first page of that class, else the first tab.
TEST(EmulationSheet, StartPageByClassOrTheFirstTab)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    auto* view = static_cast<CWyseView*>(s.view);
    // An unknown name and a null name both leave the first tab, Display, in front.
    const struct { const char* page; int index; } table[] = {{"CPropTabs", kTabs}, {"CPropTerminal", kTerminal},
                                                            {"CNoSuchPage", kDisplay}, {nullptr, kDisplay}};
    for (const auto& row : table) {
        int shown = -1;
        SheetDriver::Arm(kCaption, [&](HWND h) {
            // Asks the sheet for the window of its current page and turns that into a tab index.
            // This has to happen before Cancel takes the sheet down.
            shown = int(SendMessageA(h, PSM_HWNDTOINDEX, SendMessageA(h, PSM_GETCURRENTPAGEHWND, 0, 0), 0));
            SendMessageA(h, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        // The sheet was cancelled, so the view answers false whichever page was opened.
        EXPECT_FALSE(view->DoPropertiesDialog(row.page));
        EXPECT_TRUE(SheetDriver::Ran());
        EXPECT_EQ(row.index, shown) << (row.page ? row.page : "(none)");
    }
}

// Compares the font of control 1022 on four pages with the font of the page itself: face and
// height must match, and the weight must be normal.
TEST(EmulationSheet, DescriptionLinesUseTheTemplateFontAtNormalWeight)
{
    PropsSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        for (int index : {kDisplay, kTerminal, kKeyboard, kTabs}) {
            HWND page = sheet.Page(index);
            HWND description = Sheet::Control(page, 1022);
            LOGFONTA line = {}, dialog = {};
            // WM_GETFONT gives the font in use, and GetObject reads its description into the
            // LOGFONT; neither passes ownership, so nothing is freed here.
            GetObjectA(reinterpret_cast<HFONT>(SendMessageA(description, WM_GETFONT, 0, 0)), sizeof line, &line);
            GetObjectA(reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0)), sizeof dialog, &dialog);
            EXPECT_EQ(FW_NORMAL, line.lfWeight) << index;
            EXPECT_STREQ(dialog.lfFaceName, line.lfFaceName) << index;
            EXPECT_EQ(dialog.lfHeight, line.lfHeight) << index;
        }
        sheet.Cancel();
    });
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }
