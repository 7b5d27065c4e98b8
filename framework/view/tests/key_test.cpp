// The session and emulator views: key routing, injected keys, the wheel,
// connection messages, the received-data hand-over, lock-key toggles, the
// transfer caption and outside senders.
#include <afx/testhook.h>

#include <atomic>
#include <thread>

#include "view_fixture.h"

namespace {

// Sets the thread's keyboard state to the keys given as down.
void SetKeysDown(std::initializer_list<int> keys) {
    // The high bit 0x80 marks a key as down. The whole table is replaced, so keys not listed come
    // up, and an empty list releases all.
    BYTE state[256] = {};
    for (int k : keys) state[k] = 0x80;
    SetKeyboardState(state);
}

class ViewKeys : public ::testing::Test {
protected:
    ViewSession s;
    // The table belongs to the thread and outlives the fixture, so a key left down would reach the
    // next test.
    void TearDown() override { SetKeysDown({}); }
};

TEST_F(ViewKeys, StandardAcceleratorsGoToWindowsUnlessTheDocumentOverridesThem) {
    struct {
        UINT message;
        WPARAM key;
        std::initializer_list<int> down;
        BOOL override;
        bool reachesDocument;
    } cases[] = {
        {WM_SYSKEYDOWN, VK_F4, {VK_MENU}, FALSE, false},  // Alt+F4
        {WM_KEYDOWN, VK_F4, {}, FALSE, true},             // F4 alone is the session's
        {WM_KEYDOWN, VK_F10, {}, FALSE, false},
        {WM_KEYDOWN, VK_F10, {VK_SHIFT}, FALSE, false},
        {WM_SYSKEYDOWN, VK_F10, {VK_MENU}, FALSE, false},
        {WM_KEYDOWN, 'A', {}, FALSE, true},
        {WM_CHAR, VK_F10, {}, FALSE, true},  // a character with F10's code is still a character
        {WM_CHAR, VK_F4, {VK_MENU}, FALSE, true},
        {WM_SYSKEYDOWN, VK_F4, {VK_MENU}, TRUE, true},
        {WM_KEYDOWN, VK_F10, {}, TRUE, true},
        {WM_DEADCHAR, 'a', {}, TRUE, false},  // dead keys are never key records
    };
    for (const auto& c : cases) {
        s.doc->keys.clear();
        s.doc->overrideWinKey = c.override;
        SetKeysDown(c.down);
        s.view->SendMessage(c.message, c.key, 0x00440001);
        ASSERT_EQ(c.reachesDocument ? 1u : 0u, s.doc->keys.size())
            << "message " << c.message << " key " << c.key << " override " << c.override;
        if (c.reachesDocument) {
            EXPECT_EQ(c.key, s.doc->keys[0].wParam);
            EXPECT_EQ(0x00440001, s.doc->keys[0].lParam);
            EXPECT_EQ(c.message, s.doc->keys[0].message);
        }
    }
}

TEST(ViewKeyRules, KeyUpsOfStandardAcceleratorsStayWithWindows) {
    // Not sent as messages: a key-up of F10 would open the menu bar.
    CKey key;
    key.wParam = VK_F10;
    // Control is down but does not take F10 out of the standard accelerators.
    key.keyState[VK_CONTROL] = 0x80;
    for (UINT message : {WM_KEYUP, WM_SYSKEYUP}) {
        key.message = message;
        EXPECT_FALSE(COrvaBaseView::KeyGoesToDocument(&key, FALSE)) << message;
        EXPECT_TRUE(COrvaBaseView::KeyGoesToDocument(&key, TRUE)) << message;
    }
    key.wParam = VK_F4;  // F4 is standard only with Alt down
    EXPECT_TRUE(COrvaBaseView::KeyGoesToDocument(&key, FALSE));
    key.keyState[VK_MENU] = 0x80;
    EXPECT_FALSE(COrvaBaseView::KeyGoesToDocument(&key, FALSE));
}

TEST_F(ViewKeys, KeyRecordCarriesTheKeyboardStateOfItsMessage) {
    SetKeysDown({VK_SHIFT});
    s.view->SendMessage(WM_KEYDOWN, 'B', 1);
    SetKeysDown({});
    s.view->SendMessage(WM_KEYDOWN, 'B', 1);
    ASSERT_EQ(2u, s.doc->keys.size());
    EXPECT_EQ(0x80, s.doc->keys[0].shift & 0x80);
    EXPECT_EQ(0, s.doc->keys[1].shift & 0x80);
}

TEST_F(ViewKeys, InjectedCharacterIsAKeyDownThenACharacter) {
    // wParam is the character; the high word of lParam is the virtual key 0x41 and the low word
    // the modifier flags, here 1. Both records then get a plain repeat count of 1 as their lParam.
    s.view->SendMessage(OrvaMsgWGKeyChar(), 'a', LPARAM(0x41) << 16 | 1);
    ASSERT_EQ(2u, s.doc->keys.size());
    EXPECT_EQ(0x41u, s.doc->keys[0].wParam);
    EXPECT_EQ(1, s.doc->keys[0].lParam);
    EXPECT_EQ(UINT(WM_KEYDOWN), s.doc->keys[0].message);
    EXPECT_EQ(UINT('a'), s.doc->keys[1].wParam);
    EXPECT_EQ(1, s.doc->keys[1].lParam);
    EXPECT_EQ(UINT(WM_CHAR), s.doc->keys[1].message);
    // The modifier flags reach MapWGKey, which fills the key state of both records.
    EXPECT_EQ(1, s.view->mappedFlags);
    EXPECT_EQ(0x80, s.doc->keys[0].shift);
    EXPECT_EQ(0x80, s.doc->keys[1].shift);
    EXPECT_EQ(0, s.doc->keys[0].menu);
}

TEST_F(ViewKeys, InjectedVirtualKeysAreExtendedOnlyForTheEditingAndArrowKeys) {
    // Runs over 0x21 to 0x2E, so the keys between the arrows and Insert are tested as the ones
    // that must not be extended.
    for (int vk = VK_PRIOR; vk <= VK_DELETE; vk++) {
        s.doc->keys.clear();
        s.view->SendMessage(OrvaMsgWGKeyVirt(), 0, LPARAM(vk) << 16);
        ASSERT_EQ(1u, s.doc->keys.size()) << vk;
        const bool extended = (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE;
        // Bit 24 of lParam is the extended-key flag: Page Up gives 0x01000001, VK_SELECT gives 1.
        EXPECT_EQ(extended ? 1 | (1 << 24) : 1, s.doc->keys[0].lParam) << vk;
        EXPECT_EQ(WPARAM(vk), s.doc->keys[0].wParam);
        EXPECT_EQ(UINT(WM_KEYDOWN), s.doc->keys[0].message);
        EXPECT_EQ(0, s.doc->keys[0].shift);
    }
}

TEST_F(ViewKeys, TranslatorTurnsALetterIntoItsControlCharacter) {
    s.doc->overrideWinKey = TRUE;
    // With this result the key goes out as a character instead of a key-down: 'C' is 0x43, and
    // 0x43 - 0x40 gives 3.
    s.doc->translateResult = 2;
    MSG msg = {s.view->m_hWnd, WM_KEYDOWN, 'C', 0x002E0001};
    EXPECT_TRUE(s.view->PreTranslateMessage(&msg));
    ASSERT_EQ(1u, s.doc->keys.size());
    EXPECT_EQ(UINT(WM_CHAR), s.doc->keys[0].message);
    EXPECT_EQ(3u, s.doc->keys[0].wParam);

    // A translator that declines leaves the message to the default pre-translation.
    s.doc->keys.clear();
    s.doc->translateResult = 0;
    MSG other = {s.view->m_hWnd, WM_KEYDOWN, 'C', 0x002E0001};
    EXPECT_FALSE(s.view->PreTranslateMessage(&other));
    EXPECT_TRUE(s.doc->keys.empty());

    // Lock keys go on to the default pre-translation while no toggle time is set.
    s.doc->translateResult = 1;
    MSG caps = {s.view->m_hWnd, WM_KEYDOWN, VK_CAPITAL, 0x003A0001};
    // Caps Lock is let through even though the translator accepts it; the toggle time set next is
    // the one thing that changes between the two calls.
    EXPECT_FALSE(s.view->PreTranslateMessage(&caps));
    s.view->SetToggleTime(250);
    MSG caps2 = {s.view->m_hWnd, WM_KEYDOWN, VK_CAPITAL, 0x003A0001};
    EXPECT_TRUE(s.view->PreTranslateMessage(&caps2));
}

TEST(ViewWheel, LinesPerWholeNotch) {
    struct {
        int delta, lines, pageRows, expected;
    } cases[] = {
        {60, 3, 24, 0}, {-60, 3, 24, 0}, {120, 3, 24, 3}, {-240, 3, 24, -6},
        {359, 3, 24, 6}, {120, -1, 24, 24}, {-240, -1, 30, -60}, {240, 0, 24, 0},
    };
    // Whole notches count, cut towards zero: 359 / 120 is 2 and 2 * 3 gives 6, while 60 gives 0. A
    // line setting of -1 takes the page instead, so -240 with 30 rows gives -60.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CAllEmView::WheelScrollCount(c.delta, c.lines, c.pageRows))
            << c.delta << " " << c.lines;
}

TEST_F(ViewKeys, WheelMessagesScrollTheScreen) {
    s.view->SetWheelLines(3);
    // The delta sits in the high word; -240 is two notches down, so 2 * 3 = 6 lines with code
    // 0x13. The cast keeps its sign within 16 bits.
    s.view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-240), 0);
    s.view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
    // This message carries the delta as the whole wParam, not in the high word. Positive turns
    // give code 0x12.
    s.view->SendMessage(OrvaMsgMSWheel(), 240, 0);
    s.view->SetWheelLines(-1);
    s.view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    // Four messages leave three records: a delta of 60 is half a notch and scrolls nothing.
    ASSERT_EQ(3u, s.view->wheels.size());
    EXPECT_EQ(0x13u, s.view->wheels[0].code);
    EXPECT_EQ(6u, s.view->wheels[0].lines);
    EXPECT_EQ(0x12u, s.view->wheels[1].code);
    EXPECT_EQ(6u, s.view->wheels[1].lines);
    EXPECT_EQ(0x12u, s.view->wheels[2].code);
    EXPECT_EQ(24u, s.view->wheels[2].lines);  // a page: the document's rows
}

TEST_F(ViewKeys, ConnectionMessagesReachTheDocumentUntilItCloses) {
    char host[] = "example";
    auto sendAll = [&] {
        s.view->SendMessage(OrvaMsgNotifyBeginConnect(), 0, LPARAM(host));
        s.view->SendMessage(OrvaMsgNotifyConnected(), 0, 0);
        s.view->SendMessage(OrvaMsgNotifyBeginDisconnect(), 0, ERROR_COMM_HOSTDISCONNECT);
        s.view->SendMessage(OrvaMsgNotifyDisconnected(), 0, ERROR_COMM_HOSTDISCONNECT);
        s.view->SendMessage(OrvaMsgNotifyDisconnected(), 0, 3);
        s.view->SendMessage(OrvaMsgNotifyCommError(), 2, 7);
        s.view->SendMessage(OrvaMsgHostNameChanged(), 0, LPARAM(host));
        s.view->SendMessage(OrvaMsgAsynchDisconnect(), 0, 0);
        EXPECT_EQ(0, s.view->SendMessage(OrvaMsgReconnect(), 0, 0));
    };
    s.doc->notes.clear();
    sendAll();
    const std::vector<std::string> open = {
        "begin connect example", "connected", "begin disconnect host", "disconnected host", "disconnected",
        "error 2 7", "host example", "disconnect", "connect 0"};
    EXPECT_EQ(open, s.doc->notes);

    s.doc->notes.clear();
    // In this state eight of the nine messages are dropped before they reach the document.
    s.doc->SetDocState(DOCSTATE_CLOSING);
    sendAll();
    EXPECT_EQ(std::vector<std::string>{"connect 0"}, s.doc->notes);  // only the reconnect needs no open document
    s.doc->SetDocState(DOCSTATE_OPEN);
}

TEST_F(ViewKeys, InitialUpdateRunsTheLoginMacroAndOpensTheDocument) {
    // FALSE leaves out the initial update, which the test then runs itself; until then the view
    // has no frame.
    ViewSession fresh(FALSE);
    EXPECT_EQ(nullptr, fresh.view->GetFrame());
    fresh.doc->notes.clear();
    fresh.frame->InitialUpdateFrame(fresh.doc, TRUE);
    EXPECT_EQ(fresh.frame, fresh.view->GetFrame());
    EXPECT_EQ(DOCSTATE_OPEN, fresh.doc->GetDocState());
    ASSERT_GE(fresh.doc->notes.size(), 2u);
    // The order matters: the login macro comes first, the language after it. Further notes may
    // follow, hence the lower bound of two.
    EXPECT_EQ("login macro", fresh.doc->notes[0]);
    EXPECT_EQ("language 0", fresh.doc->notes[1]);

    // A failed document is left alone.
    ViewSession failed(FALSE);
    failed.doc->SetDocState(DOCSTATE_FAILED);
    failed.doc->notes.clear();
    failed.view->OnInitialUpdate();
    EXPECT_TRUE(failed.doc->notes.empty());
    EXPECT_EQ(DOCSTATE_FAILED, failed.doc->GetDocState());
}

TEST_F(ViewKeys, ReceivedBlockIsProcessedOnceAndAStaleMessageIsDropped) {
    char block[] = "hello";
    CBlockHandover::Result result = CBlockHandover::Closed;
    // Deliver waits until the view has dealt with the block, so it runs on a thread of its own
    // while this one pumps the messages that release it.
    std::thread sender([&] {
        result = s.doc->GetHandover().Deliver(s.view->m_hWnd, OrvaMsgCommReceive(), block, 5);
    });
    bool done = PumpUntil([&] { return !s.doc->hostData.empty(); }, 5000);
    // Joined before the assertion, because leaving the test with a joinable thread would end the
    // process. The join also orders the write of result before its read below.
    sender.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(CBlockHandover::Processed, result);
    EXPECT_EQ(std::vector<std::string>{"hello"}, s.doc->hostData);
    EXPECT_TRUE(s.view->IsRescanPending());
    EXPECT_NE(0u, s.view->LastHostDataTime());

    // The same message again names no waiting block: nothing is processed.
    s.view->SendMessage(OrvaMsgCommReceive(), 5, LPARAM(block));
    EXPECT_EQ(1u, s.doc->hostData.size());
}

TEST_F(ViewKeys, LockKeyRequestsToggleOncePerTimerTick) {
    s.view->SetToggleTime(0);
    s.view->SendMessage(OrvaMsgSimulateCapsLock(), 0, 0);
    EXPECT_EQ(0, s.view->PendingToggles(2));  // no toggle time, no forcing: ignored

    s.view->SetToggleTime(250);
    DWORD start = GetTickCount();
    for (int i = 0; i < 2; i++) s.view->SendMessage(OrvaMsgSimulateNumLock(), 0, 0);
    // Index 0 counts Num Lock, 1 Scroll Lock and 2 Caps Lock requests.
    EXPECT_EQ(2, s.view->PendingToggles(0));
    ASSERT_TRUE(PumpUntil([&] { return s.view->PendingToggles(0) == 0; }, 3000));
    // Two ticks make 500 ms; 450 leaves room for the coarse steps of GetTickCount.
    EXPECT_GE(GetTickCount() - start, 450u);  // two ticks, 250 ms apart

    s.view->SetToggleTime(0);
    start = GetTickCount();
    // wParam 1 forces the toggle even without a toggle time, at 100 ms for each request; the check
    // asks for 180 of the 200 ms.
    for (int i = 0; i < 2; i++) s.view->SendMessage(OrvaMsgSimulateScrollLock(), 1, 0);
    EXPECT_EQ(2, s.view->PendingToggles(1));
    ASSERT_TRUE(PumpUntil([&] { return s.view->PendingToggles(1) == 0; }, 3000));
    EXPECT_GE(GetTickCount() - start, 180u);  // forced: 100 ms each
    PumpFor(300);
    EXPECT_EQ(0, s.view->PendingToggles(1));  // the timer stopped
}

TEST_F(ViewKeys, TransferProgressShowsInTheCaptionOnlyWhileMinimized) {
    s.doc->SetTitle("Session A");
    s.frame->SetWindowText("Session A");
    EXPECT_EQ(1, s.view->SendMessage(WM_XFER_PROGRESS, 40, 0));
    EXPECT_EQ(1, s.view->SendMessage(WM_XFER_DONE, 0, 0));
    CString caption;
    s.frame->GetWindowText(caption);
    EXPECT_STREQ("Session A", caption);

    s.frame->ShowWindow(SW_MINIMIZE);
    s.view->SendMessage(WM_XFER_PROGRESS, 50, 0);
    s.frame->GetWindowText(caption);
    EXPECT_STREQ("Session A (50%) ", caption);
    // The percentage replaces the earlier one, because the text is built from the kept caption and
    // not from the one on show. Otherwise it would read (50%) (75%).
    s.view->SendMessage(WM_XFER_PROGRESS, 75, 0);
    s.frame->GetWindowText(caption);
    EXPECT_STREQ("Session A (75%) ", caption);
    s.view->SendMessage(WM_XFER_DONE, 0, 0);
    s.frame->GetWindowText(caption);
    EXPECT_STREQ("Session A", caption);
    // Emptied on completion, so the next transfer keeps the caption afresh.
    EXPECT_TRUE(s.view->KeptCaption().IsEmpty());
    s.frame->ShowWindow(SW_RESTORE);
}

TEST_F(ViewKeys, OutsideTextIsSentWhenOnlineAndShownWhenOffline) {
    auto post = [&](const char* text) {
        // Movable memory is passed as a handle, which the view has to lock itself. The extra byte
        // is for the terminator.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
        strcpy(static_cast<char*>(GlobalLock(memory)), text);
        GlobalUnlock(memory);
        LRESULT r = s.view->SendMessage(WM_USER + 500, 0, LPARAM(memory));
        // SendMessage returns after the view is done, so the sender keeps ownership and frees the
        // block here.
        GlobalFree(memory);
        return r;
    };
    s.doc->SetOnline(FALSE);
    EXPECT_EQ(1, post("ab"));
    EXPECT_EQ(std::vector<std::string>{"ab"}, s.doc->hostData);
    s.doc->SetOnline(TRUE);
    s.doc->notes.clear();
    EXPECT_EQ(1, post("cd"));
    EXPECT_EQ(std::vector<std::string>{"send cd"}, s.doc->notes);
    EXPECT_EQ(0, s.view->SendMessage(WM_USER + 500, 0, 0));
}

}  // namespace

namespace {

TEST(ViewMail, WithoutAMailClientTheCommandGoesAndSendingSaysWhy) {
    ViewSession s;
    // Goes to the [MAIL] section of the user's profile, where MAPI=0 says that no mail client is
    // present.
    WriteProfileStringA("MAIL", "MAPI", "0");
    ASSERT_FALSE(CAllEmView::IsMailAvailable());

    AfxTestHook::Reset();
    // Registered before the call, so the box is answered with OK instead of waiting for a user.
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    s.view->SendMail(nullptr);
    ASSERT_EQ(1u, AfxTestHook::Records().size());
    EXPECT_EQ(0u, AfxTestHook::Records()[0].text.find("Unable to start Mail application."));
    AfxTestHook::Reset();

    // Between two separators the item takes the one before it along; as the
    // first item, the one after it.
    struct {
        std::vector<UINT> items;  // 0: separator
        int index;
        std::vector<UINT> left;
    } cases[] = {
        {{0, 57612, 0, 100}, 1, {0, 100}},
        {{57612, 0, 100}, 0, {100}},
        {{100, 57612, 101}, 1, {100, 101}},
        {{100, 0, 57612}, 2, {100, 0}},
    };
    for (const auto& c : cases) {
        CMenu menu;
        menu.CreatePopupMenu();
        for (UINT id : c.items)
            if (id) menu.AppendMenu(MF_STRING, id, "item");
            else menu.AppendMenu(MF_SEPARATOR, 0, (LPCSTR)nullptr);
        CCmdUI ui;
        ui.m_pMenu = &menu;
        ui.m_nID = 57612;
        // DoUpdate runs the view's update handler with this position; the handler removes the
        // item, and in the first case the separator at 0 too, leaving {0, 100}.
        ui.m_nIndex = c.index;
        ui.m_nIndexMax = UINT(c.items.size());
        ui.DoUpdate(s.view, FALSE);
        std::vector<UINT> left;
        // GetMenuItemID gives 0 for a separator, which matches the notation of the table.
        for (int i = 0; i < menu.GetMenuItemCount(); i++) left.push_back(menu.GetMenuItemID(i));
        EXPECT_EQ(c.left, left) << c.index;
        // The handler has to lower the count as it removes items, or the caller's loop over the
        // menu would run past the end.
        EXPECT_EQ(c.left.size(), ui.m_nIndexMax);
        menu.DestroyMenu();
    }
}

}  // namespace

namespace {

TEST(ViewHandover, BlocksArriveInOrderAndAnEchoReleasesNoWaiter) {
    ViewSession s;
    s.doc->SetOnline(FALSE);
    std::vector<std::string> blocks = {"b0", "b1", "b2", "b3", "b4"};
    std::atomic<int> delivered{0};
    std::vector<CBlockHandover::Result> results;
    std::thread sender([&] {
        for (auto& b : blocks) {
            // Waits until the block is done, so the next is posted after the one before; results
            // is read after the join.
            results.push_back(s.doc->GetHandover().Deliver(s.view->m_hWnd, OrvaMsgCommReceive(), &b[0], int(b.size())));
            ++delivered;
        }
    });
    // The first block is posted and its sender waits; nothing is pumped yet.
    DWORD start = GetTickCount();
    while (s.doc->GetHandover().PendingCount() == 0 && GetTickCount() - start < 5000) Sleep(5);
    ASSERT_EQ(1, s.doc->GetHandover().PendingCount());

    // Text shown locally goes through the emulator but ends no block.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 5);
    strcpy(static_cast<char*>(GlobalLock(memory)), "echo");
    GlobalUnlock(memory);
    s.view->SendMessage(WM_USER + 500, 0, LPARAM(memory));
    GlobalFree(memory);
    // Gives a wrongly released sender time to show itself; nothing is pumped in the meantime, so
    // b0 must still wait.
    Sleep(100);
    EXPECT_EQ(0, delivered.load());
    EXPECT_EQ(1, s.doc->GetHandover().PendingCount());

    ASSERT_TRUE(PumpUntil([&] { return delivered.load() == 5; }, 10000));
    sender.join();
    // echo comes first although b0 was posted earlier: a direct SendMessage on the view's own
    // thread does not dispatch posted messages.
    const std::vector<std::string> expected = {"echo", "b0", "b1", "b2", "b3", "b4"};
    EXPECT_EQ(expected, s.doc->hostData);
    for (auto r : results) EXPECT_EQ(CBlockHandover::Processed, r);
    EXPECT_EQ(0, s.doc->GetHandover().PendingCount());
}

}  // namespace

namespace {

TEST(ViewPrint, DialogOffersScreenAndHistoryAndTheChoiceNamesWhatIsPrinted) {
    ViewSession s;
    CPrintInfo info;
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::PrintDialog).Cancel();
    EXPECT_FALSE(s.view->OnPreparePrinting(&info));  // cancelled
    ASSERT_NE(nullptr, info.m_pPD);
    // The view's own dialog took the place of the default one.
    EXPECT_NE(nullptr, dynamic_cast<CLocalizedPrintDialog*>(info.m_pPD));
    // The low digit C is PD_NOSELECTION and PD_NOPAGENUMS; PD_SELECTION and PD_PAGENUMS, which
    // share the digit, must be clear.
    EXPECT_EQ(0x14000Cu, info.m_pPD->m_pd.Flags & 0x14000Fu);  // no selection on offer, no page numbers
    EXPECT_EQ(1u, info.GetMinPage());
    EXPECT_EQ(1u, info.GetMaxPage());
    AfxTestHook::Reset();

    struct {
        BOOL direct;
        DWORD flags;
        EMPRINT_TYPE kind;
    } cases[] = {{FALSE, PD_SELECTION, EMPRINT_SELECTION},
                 {FALSE, PD_PAGENUMS, EMPRINT_SCREEN},
                 {FALSE, PD_ALLPAGES, EMPRINT_HISTORY},
                 {TRUE, PD_SELECTION, EMPRINT_DIRECT}};
    for (const auto& c : cases) {
        info.m_bDirect = c.direct;
        info.m_pPD->m_pd.Flags = c.flags;
        // Direct printing wins over the flags, as the last case shows. PD_ALLPAGES is 0, so
        // history is what remains when neither selection nor page numbers is set.
        EXPECT_EQ(c.kind, CAllEmView::PrintKind(&info)) << c.flags << " " << c.direct;
    }
}

}  // namespace
