// The session frame: placement in the session file, flashing while
// minimized, its window class, the transfer windows and recorder commands.
#include <fstream>
#include <memory>
#include <sstream>

#include <modstart.h>

#include "view_fixture.h"
#include "viewres.h"
#include "view_test_ids.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the whole text is in the file before
// anyone opens it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Records the parameters of one event of a manager.
struct EventLog {
    std::vector<EVENTWORD> params;
    CEventCallbackLink link;
    // The callback holds this, so a log must not be copied or moved once built. params stands
    // before link: it exists before the first event can arrive and outlives the subscription.
    EventLog(IEventManager* events, LPCSTR name, EVENTWORD answer = 0)
        : link(events, name, [this, answer](EVENTWORD p) {
              params.push_back(p);
              return answer;
          }) {}
};

TEST(FramePlacement, TextScansOnlyWithAllTenNumbers) {
    WINDOWPLACEMENT wp;
    const char* bad[] = {"", "1,2,3", "0,1,a,0,0,0,10,10,300,200", "0,1,0,0,0,0,10,10,300", ",,,,,,,,,"};
    for (const char* text : bad) EXPECT_FALSE(COrvaBaseFrame::ScanPlacement(text, &wp)) << text;
    // The order is flags, show command, minimized x and y, maximized x and y, then left, top,
    // right and bottom. Asserted, because wp is uninitialised unless the scan succeeds.
    ASSERT_TRUE(COrvaBaseFrame::ScanPlacement("2,3,-1,-1,-4,-4,10,20,300,200", &wp));
    EXPECT_EQ(2u, wp.flags);
    EXPECT_EQ(3u, wp.showCmd);
    EXPECT_EQ(-1, wp.ptMinPosition.x);
    EXPECT_EQ(-4, wp.ptMaxPosition.y);
    EXPECT_EQ(10, wp.rcNormalPosition.left);
    EXPECT_EQ(200, wp.rcNormalPosition.bottom);
    EXPECT_EQ("2,3,-1,-1,-4,-4,10,20,300,200", std::string(COrvaBaseFrame::FormatPlacement(wp, TRUE)));
    // With FALSE the flags are written as 0 instead of 2; the other nine numbers stay.
    EXPECT_EQ("0,3,-1,-1,-4,-4,10,20,300,200", std::string(COrvaBaseFrame::FormatPlacement(wp, FALSE)));
}

TEST(FramePlacement, MaximizedSessionIsSavedAndRestoredThroughTheSettingsEvent) {
    ViewSession s;
    IEventManager* events = s.doc->GetEventManager();
    ASSERT_NE(nullptr, events);
    s.frame->AddEvents(events);
    s.frame->ShowWindow(SW_RESTORE);
    // Width 320 and height 200 make the normal rectangle 30, 40, 350, 240. It must be set before
    // maximizing, as the window keeps it as the place to return to.
    s.frame->MoveWindow(30, 40, 320, 200);
    s.frame->ShowWindow(SW_MAXIMIZE);

    const std::string path = TempPath("placement.cvw");
    WriteText(path, "[Session Settings]\r\nOther=1\r\n");
    IConfigReadWrite* out = OpenStore(path, CONFIG_WRITE);
    ASSERT_NE(nullptr, out);
    // One event serves both directions: the mode the store was opened with decides whether the
    // frame writes or reads. The 1 shows that a subscriber answered.
    EXPECT_EQ(1, FireNamedEvent(events, "ConfigUsingFile", EVENTWORD(out)));
    out->Close();
    out->Release();
    const std::string text = ReadText(path);
    // Flags 2 and show command 3, which is SW_SHOWMAXIMIZED.
    EXPECT_NE(std::string::npos, text.find("Placement=2,3,")) << text;
    EXPECT_NE(std::string::npos, text.find(",30,40,350,240")) << text;
    EXPECT_NE(std::string::npos, text.find("Other=1")) << text;

    // Elsewhere and restored, then read back: maximized again, normal rectangle as saved.
    s.frame->ShowWindow(SW_RESTORE);
    s.frame->MoveWindow(5, 5, 100, 100);
    IConfigReadWrite* in = OpenStore(path, CONFIG_READ);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ(1, FireNamedEvent(events, "ConfigUsingFile", EVENTWORD(in)));
    in->Release();
    EXPECT_TRUE(s.frame->IsZoomed());
    WINDOWPLACEMENT wp = {sizeof wp};
    s.frame->GetWindowPlacement(&wp);
    EXPECT_EQ(30, wp.rcNormalPosition.left);
    EXPECT_EQ(40, wp.rcNormalPosition.top);
    EXPECT_EQ(350, wp.rcNormalPosition.right);
    EXPECT_EQ(240, wp.rcNormalPosition.bottom);
    s.frame->ShowWindow(SW_RESTORE);

    // After RemoveEvents the frame no longer answers the event.
    s.frame->RemoveEvents();
    IConfigReadWrite* again = OpenStore(path, CONFIG_READ);
    EXPECT_EQ(0, FireNamedEvent(events, "ConfigUsingFile", EVENTWORD(again)));
    again->Release();
    DeleteFileA(path.c_str());
}

TEST(FramePlacement, PlacementThatDoesNotScanLeavesTheWindowWhereItIs) {
    ViewSession s;
    s.frame->ShowWindow(SW_RESTORE);
    s.frame->MoveWindow(12, 14, 300, 180);
    for (const char* value : {"", "1,2,3,4", "garbage"}) {
        const std::string path = TempPath("bad.cvw");
        WriteText(path, std::string("[Session Settings]\r\nPlacement=") + value + "\r\n");
        IConfigReadWrite* in = OpenStore(path, CONFIG_READ);
        ASSERT_NE(nullptr, in);
        // A value that does not scan is no failure of the call: DoConfig still returns true. A
        // missing store, checked last, is refused.
        EXPECT_TRUE(s.frame->DoConfig(in));
        in->Release();
        DeleteFileA(path.c_str());
        WINDOWPLACEMENT wp = {sizeof wp};
        s.frame->GetWindowPlacement(&wp);
        EXPECT_EQ(12, wp.rcNormalPosition.left) << value;
        // Top 14 plus height 180.
        EXPECT_EQ(194, wp.rcNormalPosition.bottom) << value;
    }
    EXPECT_FALSE(s.frame->DoConfig(nullptr));
}

class FrameFlash : public ::testing::Test {
protected:
    // Writes the stored option, which outlives the test; TearDown therefore turns it on again and
    // restores the main window that a test may have minimized.
    void SetOption(int on) { COptionsStore("Options").WriteInt("Other Options", "Flash Window", on); }
    void TearDown() override {
        SetOption(1);
        MainFrame()->ShowWindow(SW_RESTORE);
    }
};

TEST_F(FrameFlash, MinimizedSessionFlashesUntilRestored) {
    SetOption(1);
    ViewSession s;
    s.frame->ShowWindow(SW_MINIMIZE);
    PumpFor(50);
    // Drops whatever minimizing itself reported, so that the list holds the notices of the data
    // arrival and after.
    MainFrame()->flashes.clear();
    s.frame->HostDataArrived();
    ASSERT_TRUE(PumpUntil([&] { return s.frame->FlashHandler()->IsFlashing(); }, 2000));
    s.frame->HostDataArrived();  // a second arrival while flashing adds nothing
    PumpFor(1200);               // the timer keeps flashing
    EXPECT_TRUE(s.frame->FlashHandler()->IsFlashing());
    s.frame->ShowWindow(SW_RESTORE);
    PumpFor(50);
    EXPECT_FALSE(s.frame->FlashHandler()->IsFlashing());
    // One notice when flashing starts and one when the restore ends it. The second arrival and the
    // timer ticks in between add none.
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {{1, 1}, {1, 0}};
    EXPECT_EQ(expected, MainFrame()->flashes);
}

TEST_F(FrameFlash, NoFlashingWhenTheOptionIsOffOrTheSessionIsShown) {
    SetOption(0);
    {
        ViewSession s;
        s.frame->ShowWindow(SW_MINIMIZE);
        MainFrame()->flashes.clear();
        s.frame->HostDataArrived();
        // Nothing is expected, so there is no condition to wait for; the pump gives a wrong flash
        // time to appear.
        PumpFor(200);
        EXPECT_FALSE(s.frame->FlashHandler()->IsFlashing());
        EXPECT_TRUE(MainFrame()->flashes.empty());
    }
    SetOption(1);
    ViewSession shown;
    shown.frame->ShowWindow(SW_RESTORE);
    MainFrame()->flashes.clear();
    shown.frame->HostDataArrived();
    PumpFor(200);
    EXPECT_FALSE(shown.frame->FlashHandler()->IsFlashing());
    EXPECT_TRUE(MainFrame()->flashes.empty());

    // With the main window minimized, the main window alone is told.
    MainFrame()->ShowWindow(SW_MINIMIZE);
    PumpFor(50);
    shown.frame->HostDataArrived();
    PumpFor(200);
    EXPECT_FALSE(shown.frame->FlashHandler()->IsFlashing());
    // The first number is 0 here and 1 when the session frame flashes, so the receiver can tell
    // the two cases apart.
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {{0, 1}};
    EXPECT_EQ(expected, MainFrame()->flashes);
}

TEST(FrameClass, EachFrameRegistersItsOwnClassAndRemovesIt) {
    ViewSession a, b;
    char nameA[80], nameB[80];
    GetClassNameA(a.frame->m_hWnd, nameA, sizeof nameA);
    GetClassNameA(b.frame->m_hWnd, nameB, sizeof nameB);
    ASSERT_EQ(0, strncmp(nameA, "CorvalinClassVTEST", 18)) << nameA;
    ASSERT_EQ(0, strncmp(nameB, "CorvalinClassVTEST", 18)) << nameB;
    // The prefix takes 18 characters and a running number follows; frames created one after the
    // other get neighbouring numbers.
    EXPECT_EQ(atoi(nameA + 18) + 1, atoi(nameB + 18));
    a.frame->DestroyWindow();
    // DestroyWindow also deletes the frame object, so the pointer is cleared before the end of the
    // session could use it.
    a.frame = nullptr;
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(AfxGetInstanceHandle(), nameA, &wc));
    EXPECT_TRUE(GetClassInfoA(AfxGetInstanceHandle(), nameB, &wc));
}

TEST(FrameEvents, SwitchingSessionsHidesTheFirstOnesTransferWindows) {
    ViewSession a, b;
    a.frame->AddEvents(a.doc->GetEventManager());
    b.frame->AddEvents(b.doc->GetEventManager());
    // a has to be active first, or the later switch would not deactivate it. The logs are attached
    // afterwards, so they hold the switch and not this activation.
    MainFrame()->MDIActivate(a.frame);
    PumpFor(50);
    EventLog hideA(a.doc->GetEventManager(), "XferMinMaxNotify");
    EventLog showB(b.doc->GetEventManager(), "XferMinMaxNotify");
    EventLog activateB(b.doc->GetEventManager(), "MDIActivate");
    MainFrame()->MDIActivate(b.frame);
    PumpFor(100);
    ASSERT_FALSE(hideA.params.empty());
    EXPECT_EQ(1, hideA.params.back());   // hidden
    ASSERT_FALSE(showB.params.empty());
    EXPECT_EQ(0, showB.params.back());   // shown
    ASSERT_FALSE(activateB.params.empty());
    a.frame->RemoveEvents();
    b.frame->RemoveEvents();
}

TEST(FrameEvents, PauseRecordingFollowsTheRecorderState) {
    ViewSession s;
    IEventManager* events = s.doc->GetEventManager();
    s.frame->AddEvents(events);
    // The fake recorder's state, read by the handler below at each query: 2 paused, 1 recording, 0
    // idle. Changing it between commands steers what the frame sees.
    int state = 2;
    CEventCallbackLink query(events, "RecordGetRecordingStateEvent", [&](EVENTWORD p) {
        *reinterpret_cast<int*>(p) = state;
        return 0;
    });
    EventLog pause(events, "RecordPauseRecordingEvent");
    EventLog stop(events, "RecordStopRecordingEvent");
    s.frame->SendMessage(WM_COMMAND, ID_RECORD_PAUSE);   // paused: resume
    state = 1;
    s.frame->SendMessage(WM_COMMAND, ID_RECORD_PAUSE);   // recording: pause
    state = 0;
    s.frame->SendMessage(WM_COMMAND, ID_RECORD_PAUSE);   // idle: nothing
    s.frame->SendMessage(WM_COMMAND, ID_RECORD_STOP);
    s.frame->SendMessage(WM_COMMAND, ID_RECORD_ABORT);
    // Resume sends 0 and pause sends 1; the idle command sends nothing, hence two entries from
    // three commands.
    EXPECT_EQ((std::vector<EVENTWORD>{0, 1}), pause.params);
    // Stop sends 0, abort sends 1 through the same event.
    EXPECT_EQ((std::vector<EVENTWORD>{0, 1}), stop.params);
    s.frame->RemoveEvents();
}

TEST(FrameEvents, RecorderToolBarShowsOnceAndGoes) {
    ViewSession s;
    EXPECT_EQ(0, s.frame->ToggleSRToolbar(TRUE));
    CToolBar* bar = s.frame->RecorderToolBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(0, s.frame->ToggleSRToolbar(TRUE));
    EXPECT_EQ(bar, s.frame->RecorderToolBar());
    EXPECT_EQ(0, s.frame->ToggleSRToolbar(FALSE));
    EXPECT_EQ(nullptr, s.frame->RecorderToolBar());
}

TEST(FrameEvents, FloatingRecorderToolBarGoesWithItsSession) {
    // The bar floats in a popup owned by the main window: it must not
    // outlive the session frame it docks to.
    HWND floating = nullptr;
    {
        ViewSession s;
        EXPECT_EQ(0, s.frame->ToggleSRToolbar(TRUE));
        ASSERT_NE(nullptr, s.frame->RecorderToolBar());
        // Taken while the bar is shown, since RecorderToolBar gives null once it is off. The
        // handle can still be tested after the window is gone.
        floating = ::GetAncestor(s.frame->RecorderToolBar()->m_hWnd, GA_ROOT);
        ASSERT_NE(floating, ::GetAncestor(s.frame->m_hWnd, GA_ROOT));
        EXPECT_EQ(0, s.frame->ToggleSRToolbar(FALSE));
        // Turning the bar off leaves the floating popup in place; the session's end is what
        // destroys it.
        EXPECT_TRUE(::IsWindow(floating));
    }
    EXPECT_FALSE(::IsWindow(floating));
}

}  // namespace

namespace {

TEST(FrameCascade, EachNewSessionIsOneCaptionStepFurtherIn) {
    // The host's template holds the open documents.
    auto* tmpl = new CMultiDocTemplate(IDR_VIEWTEST_SESSION, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(COrvaBaseFrame),
                                       RUNTIME_CLASS(CKeyView));
    // The application owns the template from here on and deletes it itself, so the test must not.
    AfxGetApp()->AddDocTemplate(tmpl);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYBORDER);
    CRect client;
    ::GetClientRect(MainFrame()->m_hWndMDIClient, &client);
    std::vector<std::unique_ptr<ViewSession>> sessions;
    for (int n = 1; n <= 3; n++) {
        // The earlier sessions stay open, because the offset grows with the number of open
        // sessions.
        sessions.emplace_back(new ViewSession(TRUE, tmpl));
        CRect r;
        sessions.back()->frame->GetWindowRect(&r);
        ::MapWindowPoints(nullptr, MainFrame()->m_hWndMDIClient, reinterpret_cast<POINT*>(&r), 2);
        // With a caption of 23 and a border of 1 the step is 24, and the frames stand at 24, 48
        // and 72. The third is four steps narrower than the client area.
        EXPECT_EQ(n * step, r.left) << n;
        EXPECT_EQ(n * step, r.top) << n;
        EXPECT_EQ(client.Width() - n * step - step, r.Width()) << n;
    }
    sessions.clear();  // the documents leave the template
}

TEST(FrameTexts, AcceleratorsComeFromTheModuleOfTheLanguage) {
    ViewSession s;
    HACCEL before = s.frame->m_hAccelTable;
    s.frame->LoadAccelTable(IDR_VIEWTEST_SESSION, g_moduleDescriptor.moduleKey, 0x409);
    ASSERT_NE(nullptr, s.frame->m_hAccelTable);
    EXPECT_NE(before, s.frame->m_hAccelTable);
    ACCEL entry = {};
    ASSERT_EQ(1, CopyAcceleratorTableA(s.frame->m_hAccelTable, &entry, 1));
    EXPECT_EQ(40001, entry.cmd);
    // A table that no module has leaves the one in force.
    HACCEL kept = s.frame->m_hAccelTable;
    // Returns true although nothing was loaded, so the result does not tell whether the table
    // changed.
    EXPECT_TRUE(s.frame->LoadAccelTable("NoSuchTable", g_moduleDescriptor.moduleKey, 0x409));
    EXPECT_EQ(kept, s.frame->m_hAccelTable);
}

TEST(FrameTexts, StatusPromptAndToolTipAreTheTwoPartsOfTheString) {
    ViewSession s;
    CString text = "unchanged";
    s.frame->GetMessageString(40001, text);
    // The string resource holds the prompt, a newline and the tip; here the part before the
    // newline is taken.
    EXPECT_STREQ("Sends a file", text);
    s.frame->GetMessageString(40999, text);  // no such string
    EXPECT_TRUE(text.IsEmpty());

    TOOLTIPTEXTA tipA = {};
    tipA.hdr.hwndFrom = s.frame->m_hWnd;
    // With TTF_IDISHWND not set, idFrom is read as a command id and not as a window handle.
    tipA.hdr.idFrom = 40001;
    tipA.hdr.code = TTN_NEEDTEXTA;
    s.frame->SendMessage(WM_NOTIFY, 40001, LPARAM(&tipA));
    EXPECT_STREQ("Send file", tipA.szText);

    TOOLTIPTEXTW tipW = {};
    tipW.hdr.hwndFrom = s.frame->m_hWnd;
    tipW.hdr.idFrom = 40001;
    tipW.hdr.code = TTN_NEEDTEXTW;
    s.frame->SendMessage(WM_NOTIFY, 40001, LPARAM(&tipW));
    EXPECT_EQ(std::wstring(L"Send file"), std::wstring(tipW.szText));
}

}  // namespace
