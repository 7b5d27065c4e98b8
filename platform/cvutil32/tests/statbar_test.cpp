// Status-bar panes in a real status bar: attach and detach, replacing the
// shown group, clicks, pane timers and a language change.
#include <host/cvutil32.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "testmod_ids.h"

namespace {

std::string BinDir()
{
    // GetModuleFileNameA with a null module gives the path of the running test program. Cutting
    // after the last backslash keeps the separator, so a DLL name can be appended directly.
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1);
}

class CTickPane : public CPaneCtrl {
public:
    // Counts calls so that a test can compare the number before and after a wait.
    void OnTimer() override { ticks++; }
    int ticks = 0;
};

class CGroup : public CStatBarChildBase {};

int g_clicks = 0;
DWORD_PTR g_clickValue = 0;
void OnClick(CPaneCtrl*, DWORD_PTR value)
{
    g_clicks++;
    g_clickValue = value;
}

class StatusBar : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope with
    // members that are still null.
    void SetUp() override
    {
        InitCommonControls();
        m_module = LoadLibraryA((BinDir() + "startup_testmod.dll").c_str());
        ASSERT_NE(m_module, nullptr);
        m_frame = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        m_bar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, m_frame,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(m_bar, nullptr);
        // The strip is looked up below the real bar, and this global names the same window.
        // TearDown resets it so that the next test doesn't start with a destroyed handle.
        g_hMainStatusBar = m_bar;
        g_clicks = 0;
    }
    void TearDown() override
    {
        // GroupOutlivesItsStatusBar destroys the frame itself, hence the check. Destroying the
        // frame also destroys its child, the bar.
        if (IsWindow(m_frame))
            DestroyWindow(m_frame);
        g_hMainStatusBar = nullptr;
        FreeLibrary(m_module);
    }
    // Searched anew on each call and returns null while the bar has no such child.
    HWND Strip() const { return FindWindowExA(m_bar, nullptr, "OrvaPaneStrip", nullptr); }
    // Sends the press straight to the strip at the middle of the pane, so the group must be
    // attached and laid out first. SendMessage returns after the handler has run, so the counters
    // can be read at once.
    void Click(CPaneCtrl* pane)
    {
        const CPoint c = pane->m_rcPane.CenterPoint();
        SendMessageA(Strip(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    }

    HMODULE m_module = nullptr;
    HWND m_frame = nullptr;
    HWND m_bar = nullptr;
};

TEST_F(StatusBar, AttachedGroupShowsItsPanesAtTheRightAndTakesClicks)
{
    CGroup group;
    ASSERT_TRUE(group.Create(TESTMOD_KEY, 0x409));
    // The add calls return the index of the new pane, here 0 and then 1, or -1 when no pane was
    // made.
    ASSERT_EQ(group.AddTextPane(IDS_GREETING, 0, OnClick, 7), 0);
    const UINT states[] = {IDS_GREETING, IDS_SHEET, IDS_PAGE};
    ASSERT_EQ(group.AddStateTextPane(states, 3, 1, nullptr, 0), 1);
    EXPECT_EQ(group.AddTextPane(999, 2, nullptr, 0), -1);   // no such string: no pane
    // Still two: the failed add took no index.
    EXPECT_EQ(group.GetPaneCount(), 2);

    ASSERT_TRUE(AttachStatBarChild(m_bar, group.GetRegistration(), 0));
    HWND strip = Strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(IsWindowVisible(strip));
    RECT bar, rc;
    GetClientRect(m_bar, &bar);
    GetWindowRect(strip, &rc);
    // With a count of 2 the RECT is converted as two points, from screen coordinates to those of
    // the bar's client area, so it can be compared with the bar's own rectangle.
    MapWindowPoints(nullptr, m_bar, (POINT*)&rc, 2);
    EXPECT_GT(rc.right - rc.left, 20);
    EXPECT_LE(rc.right, bar.right);
    // A strip that starts beyond the middle of the bar is taken as right-aligned.
    EXPECT_GT(rc.left, bar.right / 2);

    Click(group.GetPane(0));
    EXPECT_EQ(g_clicks, 1);
    EXPECT_EQ(g_clickValue, 7u);
    Click(group.GetPane(1));   // no callback
    EXPECT_EQ(g_clicks, 1);

    CPaneCtrl* state = group.GetPane(1);
    // State 0 is showing, so the text is that of states[0]. SetState(2) then picks states[2], and
    // 3 is one past the end of the three entries.
    EXPECT_EQ(std::string(state->GetText()), "Hello");
    state->SetState(2, 0, TRUE);
    EXPECT_EQ(std::string(state->GetText()), "General");
    state->SetState(3, 0, TRUE);   // out of range: unchanged
    EXPECT_EQ(state->GetState(), 2);

    ASSERT_TRUE(DetachStatBarChild(m_bar, group.GetRegistration(), 0));
    EXPECT_FALSE(IsWindowVisible(strip));
    // Detaching hides the strip window instead of destroying it, so the old handle is still good
    // for the visibility check, while the registration no longer refers to it.
    EXPECT_EQ(group.GetRegistration()->hStrip, nullptr);
}

// Whether any pixel of the pane drawn in a memory DC has the colour.
bool DrawsInColour(CPaneCtrl* pane, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 120, 20);
    HGDIOBJ old = SelectObject(dc, bmp);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    pane->Draw(CDC::FromHandle(dc), CRect(0, 0, 120, 20));
    bool found = false;
    // The match is exact. One pixel of the full colour is enough, so blended edges of smoothed
    // text don't matter.
    for (int x = 0; x < 120 && !found; x++)
        for (int y = 0; y < 20 && !found; y++)
            found = GetPixel(dc, x, y) == colour;
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    // The stock font needs no such care.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return found;
}

TEST_F(StatusBar, DimmedTextIsDrawnInTheGrayTextColour)
{
    CGroup group;
    group.Create(TESTMOD_KEY, 0x409);
    group.AddTextPane(IDS_GREETING, 0, nullptr, 0);
    CPaneCtrl* pane = group.GetPane(0);
    const COLORREF gray = GetSysColor(COLOR_GRAYTEXT), text = GetSysColor(COLOR_BTNTEXT);
    // If the system colours were equal, the checks below could not tell dimmed text from normal
    // text.
    ASSERT_NE(gray, text);
    EXPECT_TRUE(DrawsInColour(pane, text));
    EXPECT_FALSE(DrawsInColour(pane, gray));
    pane->SetDimmed(TRUE, FALSE);
    EXPECT_TRUE(DrawsInColour(pane, gray));
    EXPECT_FALSE(DrawsInColour(pane, text));
}

TEST_F(StatusBar, AnotherGroupReplacesTheShownOne)
{
    CGroup a, b;
    a.Create(TESTMOD_KEY, 0x409);
    b.Create(TESTMOD_KEY, 0x409);
    a.AddTextPane(IDS_GREETING, 0, OnClick, 1);
    b.AddTextPane(IDS_SHEET, 0, OnClick, 2);
    AttachStatBarChild(m_bar, a.GetRegistration(), 0);
    AttachStatBarChild(m_bar, b.GetRegistration(), 0);
    // Attaching b dropped a from the strip without an explicit detach.
    EXPECT_EQ(a.GetRegistration()->hStrip, nullptr);
    Click(b.GetPane(0));
    // The value 2 belongs to b, so the click reached the group attached last.
    EXPECT_EQ(g_clickValue, 2u);
    // Detaching the group no longer shown leaves the shown one alone.
    DetachStatBarChild(m_bar, a.GetRegistration(), 0);
    EXPECT_TRUE(IsWindowVisible(Strip()));
}

TEST_F(StatusBar, PaneTimersTickUntilStoppedOrDestroyed)
{
    CGroup group;
    group.Create(TESTMOD_KEY, 0x409);
    // Made with new because the group deletes it when another pane takes its place, as happens at
    // the end of this test.
    auto* pane = new CTickPane;
    ASSERT_EQ(group.AddPane(pane, -1), 0);
    UINT_PTR id = StartPaneTimer(m_bar, 20, pane);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(StartPaneTimer(m_bar, 20, pane), id);   // one timer per pane
    WaitWithMessageLoop(0, nullptr, FALSE, 200);
    // The bound is kept low because WM_TIMER has low priority and overdue ticks are merged into
    // one.
    EXPECT_GE(pane->ticks, 2);
    StopPaneTimer(m_bar, pane);
    // Taken after the stop, so a single further tick would make the comparison fail.
    const int ticks = pane->ticks;
    WaitWithMessageLoop(0, nullptr, FALSE, 100);
    EXPECT_EQ(pane->ticks, ticks);
    // A pane deleted with its timer running is never called again.
    StartPaneTimer(m_bar, 10, pane);
    group.AddPane(new CPaneCtrl, 0);   // replaces and deletes it
    // The pane pointer is dangling by now. The wait gives a leftover timer the chance to call it,
    // and the test passes if nothing does.
    WaitWithMessageLoop(0, nullptr, FALSE, 60);
}

TEST_F(StatusBar, LanguageChangeReloadsTexts)
{
    HMODULE german = LoadLibraryA((BinDir() + "startup_testmod_de.dll").c_str());
    ASSERT_NE(german, nullptr);
    {
        // The inner scope destroys the group before the German module is unloaded and before the
        // strip is checked.
        CGroup group;
        group.Create(TESTMOD_KEY, 0x409);
        group.AddTextPane(IDS_GREETING, 0, nullptr, 0);
        const UINT states[] = {IDS_SHEET, IDS_PAGE};
        group.AddStateTextPane(states, 2, 1, nullptr, 0);
        // Selects IDS_PAGE before the language changes, so the expected "Allgemein" also shows
        // that the pane's state survives the reload.
        group.GetPane(1)->SetState(1, 0, FALSE);
        AttachStatBarChild(m_bar, group.GetRegistration(), 0);
        group.SetLanguage(0x407);
        EXPECT_EQ(std::string(group.GetPane(0)->GetText()), "Hallo");
        EXPECT_EQ(std::string(group.GetPane(1)->GetText()), "Allgemein");
        // A text with an insert.
        ASSERT_TRUE(group.GetPane(0)->SetTextId(0, IDS_WITH_INSERT, 0, TRUE, "host"));
        EXPECT_EQ(std::string(group.GetPane(0)->GetText()), "Verbunden mit host");
    }   // destroyed while attached
    EXPECT_FALSE(IsWindowVisible(Strip()));
    FreeLibrary(german);
}

TEST_F(StatusBar, GroupOutlivesItsStatusBar)
{
    CGroup group;
    group.Create(TESTMOD_KEY, 0x409);
    group.AddTextPane(IDS_GREETING, 0, nullptr, 0);
    AttachStatBarChild(m_bar, group.GetRegistration(), 0);
    DestroyWindow(m_frame);
    // Destroying the bar clears the link in the registration, although the group was not detached.
    EXPECT_EQ(group.GetRegistration()->hStatusBar, nullptr);
    group.GetPane(0)->Redraw(TRUE);   // nothing to draw on, no fault
    // m_bar still holds the old handle value, but its window is gone, so the attach is refused.
    EXPECT_FALSE(AttachStatBarChild(m_bar, group.GetRegistration(), 0));
}

}  // namespace
