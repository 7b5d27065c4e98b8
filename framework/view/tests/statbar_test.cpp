// The status group of a text-display session in the host status bar, and the
// keyboard-map holder of a session.
#include <afx/testhook.h>

#include <fstream>
#include <sstream>

#include <modstart.h>

#include "sesskeymap.h"
#include "statbar.h"
#include "view_fixture.h"
#include "viewres.h"

namespace {

// Each test gets its own session window and a group built on that session's frame and event
// manager, so no pane state carries over from one test to the next. The tests drive the group
// through UpdatePane, timer ticks or fired events, then read the panes back.
class StatusGroup : public ::testing::Test {
protected:
    ViewSession s;
    CTextStatBarChild* group = nullptr;
    void SetUp() override {
        group = new CTextStatBarChild;
        ASSERT_TRUE(group->Create(g_moduleDescriptor.moduleKey, 0x409, s.frame, s.doc->GetEventManager()));
        ASSERT_TRUE(group->InitPanes());
    }
    // TearDown runs before the fixture's members are destroyed, so the group goes while the frame
    // and event manager it was created with still exist. It also runs when an ASSERT in SetUp
    // fails.
    void TearDown() override { delete group; }
    CString Text(int index) { return group->Pane(index)->GetText(); }
    BOOL Dimmed(int index) { return group->Pane(index)->IsDimmed(); }
};

TEST_F(StatusGroup, EightPanesWithTheirFirstTexts) {
    EXPECT_EQ(8, group->GetPaneCount());
    const char* texts[] = {"Disconnected", "Macro", "Print", "Capture", "Hold", "Unknown", "0 hr 0 min", "1 1"};
    for (int i = 0; i < 8; i++) {
        ASSERT_NE(nullptr, group->Pane(i)) << i;
        EXPECT_STREQ(texts[i], Text(i)) << i;
        // Panes 1 to 4 start dimmed, the others do not. Comparing with FALSE turns the BOOL into a
        // bool, so any nonzero value counts as dimmed.
        EXPECT_EQ(i >= 1 && i <= 4, Dimmed(i) != FALSE) << i;
    }
    EXPECT_EQ(g_hMainStatusBar, group->GetRegistration()->hStatusBar);  // attached at creation
}

// The steps run in order on one group, so some expected texts are left over from the step before:
// code 9 on pane 0 still shows "Local mode" because code 3 put it there.
TEST_F(StatusGroup, DocumentReportsChangeThePanes) {
    struct {
        int index, code;
        const char* data;
        const char* text;
        int dimmed;  // -1: not checked
    } steps[] = {
        {0, 1, "alpha", "Connecting to alpha", -1},
        {0, 2, "alpha", "Connected to alpha", -1},
        {0, 2, nullptr, "Connected to alpha", -1},  // no name: ignored
        {0, 3, nullptr, "Local mode", -1},
        {0, 9, nullptr, "Local mode", -1},
        {0, 0, nullptr, "Disconnected", -1},
        {2, 1, nullptr, "Print", 0},
        {2, 2, nullptr, "Auto Print", 0},
        {2, 4, nullptr, "Controller", 0},
        {2, 7, nullptr, "Print", 1},
        {3, 2, nullptr, "Capture", 0},
        {3, 1, nullptr, "Capture", 1},  // trace stopped while a capture was shown
        {3, 0, nullptr, "Trace", 0},
        {3, 5, nullptr, "Paused", 0},
        {3, 3, nullptr, "Capture", 1},
        {4, 1, nullptr, "Hold", 0},
        {4, 0, nullptr, "Hold", 1},
        {7, 0, "5  80", "5  80", -1},
        {1, 1, nullptr, "Macro", 1},   // updates of the macro pane change nothing
        {5, 1, "model", "Unknown", -1},
    };
    for (const auto& st : steps) {
        // The return value tells only whether the index names a pane: it is 1 even for steps that
        // leave the pane as it was, such as code 1 for the macro pane.
        EXPECT_EQ(1, group->UpdatePane(st.index, st.code, st.data)) << st.index << "/" << st.code;
        EXPECT_STREQ(st.text, Text(st.index)) << st.index << "/" << st.code;
        if (st.dimmed >= 0) EXPECT_EQ(st.dimmed, Dimmed(st.index) ? 1 : 0) << st.index << "/" << st.code;
    }
    // 8 and -1 lie just outside the valid range 0 to 7.
    EXPECT_EQ(0, group->UpdatePane(8, 0, nullptr));
    EXPECT_EQ(0, group->UpdatePane(-1, 0, nullptr));
}

TEST_F(StatusGroup, TraceCaptureClickSendsTheCommandOfWhatWasShown) {
    struct {
        int code;
        UINT command;  // 0: none
    } cases[] = {{3, ID_CAPTURE_TOGGLE}, {2, ID_CAPTURE_TOGGLE}, {5, ID_CAPTURE_TOGGLE},
                 {1, ID_TRACE_TOGGLE},   {0, ID_TRACE_TOGGLE},   {4, ID_TRACE_TOGGLE},
                 {6, 0}};
    for (const auto& c : cases) {
        group->UpdatePane(3, c.code, nullptr);
        // The view records each WM_COMMAND it receives, so the list is emptied to leave only what
        // the next click sends.
        s.view->commands.clear();
        // The click handler is called directly, with the group passed as its callback data. No
        // messages are pumped before the check, so the command must reach the view before the
        // handler returns.
        CTextStatBarChild::OnTraceClick(group->Pane(3), DWORD_PTR(group));
        if (c.command)
            EXPECT_EQ(std::vector<UINT>{c.command}, s.view->commands) << c.code;
        else
            EXPECT_TRUE(s.view->commands.empty()) << c.code;
    }
}

TEST_F(StatusGroup, ConnectTimeCountsMinutesAndWrapsAtAHundredHours) {
    auto* time = static_cast<CPaneConnTime*>(group->Pane(6));
    group->UpdatePane(6, 2, nullptr);
    EXPECT_NE(0u, time->GetTimerID());
    // Each OnTimer call counts one minute, so the test calls it directly instead of waiting. Ten
    // calls here and 65 below make 75 minutes, shown as 1 hr 15 min.
    for (int i = 0; i < 10; i++) time->OnTimer();
    EXPECT_STREQ("0 hr 10 min", Text(6));
    for (int i = 0; i < 65; i++) time->OnTimer();
    EXPECT_STREQ("1 hr 15 min", Text(6));
    // Starting at 75, the loop adds 5925 ticks for a total of 6000 minutes, exactly 100 hours,
    // where the count returns to zero.
    for (int i = 75; i < 6000; i++) time->OnTimer();
    EXPECT_STREQ("0 hr 0 min", Text(6));
    group->UpdatePane(6, 0, nullptr);
    EXPECT_EQ(0u, time->GetTimerID());

    // Inactive: the label, dimmed, and a click asks nothing.
    group->UpdatePane(6, 3, nullptr);
    EXPECT_STREQ("Connect time", Text(6));
    EXPECT_TRUE(Dimmed(6));
    // Clears earlier records, so the empty list below speaks for this click alone.
    AfxTestHook::Reset();
    CTextStatBarChild::OnConnTimeClick(time, DWORD_PTR(group));
    EXPECT_TRUE(AfxTestHook::Records().empty());

    // Active again: Yes resets the count.
    group->UpdatePane(6, 3, "on");
    EXPECT_FALSE(Dimmed(6));
    time->OnTimer();
    EXPECT_STREQ("0 hr 1 min", Text(6));
    // The answer has to be queued before the click, because the message box is opened and answered
    // inside the handler.
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDYES);
    CTextStatBarChild::OnConnTimeClick(time, DWORD_PTR(group));
    ASSERT_EQ(1u, AfxTestHook::Records().size());
    EXPECT_EQ("Reset connection time?", AfxTestHook::Records()[0].text);
    EXPECT_STREQ("0 hr 0 min", Text(6));
    EXPECT_EQ(0, time->Minutes());
    // Resetting clears the count but leaves the timer running, so counting goes on from zero.
    EXPECT_NE(0u, time->GetTimerID());
    AfxTestHook::Reset();
}

TEST(StatusPanes, RowAndColumnNumbersAreRunsOfAtMostThreeDigits) {
    struct {
        const char* text;
        int row, column;
    } cases[] = {{"5  80", 5, 80}, {"1234  7", 123, 7}, {"  12", 12, -1}, {"", -1, -1},
                 {"row 7 col 9", 7, 9}, {"1 1", 1, 1}};
    for (const auto& c : cases) {
        // Left unset on purpose of the check: ParseRowCol must write both values, giving -1 for a
        // number it does not find. In "1234  7" the row stops at 123, and the leftover 4 is
        // skipped rather than taken as the column, which is 7.
        int row, column;
        CPaneRowCol::ParseRowCol(c.text, &row, &column);
        EXPECT_EQ(c.row, row) << c.text;
        EXPECT_EQ(c.column, column) << c.text;
    }
}

TEST_F(StatusGroup, ActivationAttachesAndDetachesTheGroup) {
    IEventManager* events = s.doc->GetEventManager();
    // The first field is 0 for leaving and 1 for entering; the session frame stands third when it
    // is left and second when it is entered.
    MDIActivateArgs leave = {0, nullptr, s.frame};
    FireNamedEvent(events, "MDIActivate", EVENTWORD(&leave));
    EXPECT_EQ(nullptr, group->GetRegistration()->hStatusBar);
    MDIActivateArgs other = {1, MainFrame(), nullptr};  // another window: nothing
    FireNamedEvent(events, "MDIActivate", EVENTWORD(&other));
    EXPECT_EQ(nullptr, group->GetRegistration()->hStatusBar);
    MDIActivateArgs enter = {1, s.frame, nullptr};
    FireNamedEvent(events, "MDIActivate", EVENTWORD(&enter));
    EXPECT_EQ(g_hMainStatusBar, group->GetRegistration()->hStatusBar);
}

TEST_F(StatusGroup, MacroPaneShowsRecordingAndIdle) {
    s.frame->SetActiveView(s.view);
    IEventManager* events = s.doc->GetEventManager();
    int recording = 1;
    CEventCallbackLink query(events, "RecordGetRecordingStateEvent", [&](EVENTWORD p) {
        *reinterpret_cast<int*>(p) = recording;
        return 0;
    });
    auto* macro = static_cast<CPaneMacro*>(group->Pane(1));
    EXPECT_NE(0u, macro->GetTimerID());
    macro->OnTimer();
    EXPECT_STREQ("Record", Text(1));
    EXPECT_FALSE(Dimmed(1));
    recording = 0;
    macro->OnTimer();
    EXPECT_STREQ("Macro", Text(1));
    EXPECT_TRUE(Dimmed(1));
}

// Draws the row/column pane into a bitmap; for each of the number areas,
// whether any pixel differs from the button face.
std::pair<bool, bool> DrawnNumbers(CPaneRowCol* pane, LPCSTR text) {
    pane->SetText(text);
    int width = 0;
    pane->GetPaneSize(nullptr, &width);
    const int height = 20;
    HDC screen = GetDC(nullptr);
    HDC hdc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with it would lose the colours compared below.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(hdc, bitmap);
    // WM_GETFONT returns null for a control using the system font, hence the fallback. The same
    // font then serves to measure the labels.
    HGDIOBJ font = (HGDIOBJ)SendMessageA(g_hMainStatusBar, WM_GETFONT, 0, 0);
    HGDIOBJ oldFont = SelectObject(hdc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    pane->Draw(CDC::FromHandle(hdc), CRect(0, 0, width, height));
    // The top left pixel serves as the background colour, so nothing may be drawn there.
    const COLORREF face = GetPixel(hdc, 0, 0);
    // The label widths decide where the numbers stand: row after "Row", column after "Col".
    SIZE row, col, digits;
    GetTextExtentPoint32A(hdc, "Row", 3, &row);
    GetTextExtentPoint32A(hdc, "Col", 3, &col);
    GetTextExtentPoint32A(hdc, "000", 3, &digits);
    // With widths of 20 for "Row", 18 for "Col" and 18 for "000", the row area runs from 23 up to
    // 45 and the column area starts at 66.
    const int x0 = row.cx + 3, x1 = x0 + digits.cx + 4, x2 = x1 + col.cx + 3;
    auto inked = [&](int from, int to) {
        for (int x = from; x < to; x++)
            for (int y = 0; y < height; y++)
                if (GetPixel(hdc, x, y) != face) return true;
        return false;
    };
    std::pair<bool, bool> result(inked(x0, x1), inked(x2, width));
    // The old objects go back first, since a bitmap still selected into a DC cannot be deleted.
    // The font is not deleted because it is borrowed.
    SelectObject(hdc, oldFont);
    SelectObject(hdc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(hdc);
    return result;
}

TEST_F(StatusGroup, RowAndColumnPaneDrawsTheNumbersItFinds) {
    auto* pane = static_cast<CPaneRowCol*>(group->Pane(7));
    EXPECT_EQ(std::make_pair(true, true), DrawnNumbers(pane, "5  80"));
    // A single number counts as the row, so the column area stays blank, matching the -1 that
    // ParseRowCol gives.
    EXPECT_EQ(std::make_pair(true, false), DrawnNumbers(pane, "  12"));
    EXPECT_EQ(std::make_pair(false, false), DrawnNumbers(pane, ""));
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SessionKeymap, MapNameComesFromTheSessionFileAndTheLoadedMapIsSaved) {
    ViewSession s;
    CSessionKeymap holder(s.doc->GetEventManager());
    EXPECT_STREQ("<Default keyboard map>", holder.MapDisplayName());
    EXPECT_TRUE(holder.MapName().IsEmpty());

    const std::string path = TempPath("keymap.cvw");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // store opens the file.
    std::ofstream(path, std::ios::binary) << "[Keymap]\r\nAuxiliaryMap=C:\\maps\\wy60.kbo\r\n";
    IConfigReadWrite* in = OpenStore(path, CONFIG_READ);
    ASSERT_NE(nullptr, in);
    holder.ReadConfig(in);
    in->Release();
    EXPECT_STREQ("C:\\maps\\wy60.kbo", holder.MapName());
    // A null store is accepted and clears the name.
    holder.ReadConfig(nullptr);
    EXPECT_TRUE(holder.MapName().IsEmpty());

    std::ofstream(path, std::ios::binary) << "[Other]\r\nA=1\r\n";
    in = OpenStore(path, CONFIG_READ);
    // The name is already empty here, so a stale one is set to make the clearing visible.
    holder.MapName() = "stale.kbo";
    holder.ReadConfig(in);
    in->Release();
    EXPECT_TRUE(holder.MapName().IsEmpty());  // no section: the built-in map

    // The host's keymap engine initialises on the session's events.
    EXPECT_TRUE(holder.CreateEngine(s.doc, s.view, 7));
    EXPECT_NE(nullptr, holder.GetEngine());
    EXPECT_EQ(s.view, holder.GetView());

    // Saving writes the map the emulation has loaded, not the holder's name.
    EXPECT_EQ(s.doc, holder.GetDocument());
    EXPECT_EQ(7, holder.GetTerminalFamily());
    // The holder and the document get different names, so the saved file shows which one was
    // written.
    holder.MapName() = "other.kbo";
    s.doc->auxiliaryMap = "loaded.kbo";
    IConfigReadWrite* out = OpenStore(path, CONFIG_WRITE);
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(1, holder.WriteConfig(out));
    // The store is closed before the file is read back.
    out->Close();
    out->Release();
    EXPECT_NE(std::string::npos, ReadText(path).find("AuxiliaryMap=loaded.kbo"));
    DeleteFileA(path.c_str());
}

}  // namespace
