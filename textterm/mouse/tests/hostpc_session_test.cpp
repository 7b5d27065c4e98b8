// The host-to-PC extension commands in a Wyse session under the host
// application: answered only while the host program allows host commands,
// refused for UNC paths, and the mouse-action command binding the view's map.
#include <gtest/gtest.h>

#include <events.h>
#include <host/hostapp.h>

#include <string>

#include "wyse_session.h"

namespace {

// The host program with the user's host-commands switch set by the test.
class CTestHostApp : public CHostApp {
public:
    CTestHostApp() : CHostApp("Host commands test") {}
    BOOL AreHostCommandsEnabled() override { return allowed; }
    BOOL allowed = FALSE;
};

using wysetest::ClickSession;

}  // namespace

CTestHostApp theApp;

namespace {

// What the session sent for host data, once the session took it.
std::string Answer(wysetest::Session& s, const std::string& hostData)
{
    size_t before = s.Sent().size();
    std::string error;
    EXPECT_TRUE(sessionpipe::Feed(s.doc, hostData, 5000, &error)) << error;
    return s.Sent().substr(before);
}

TEST(HostCommandsInASession, AnsweredOnlyWhileTheHostAllowsThem)
{
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    theApp.allowed = FALSE;
    EXPECT_EQ("", Answer(s, "\x1b|1\x1b|2\x1b|4"));
    theApp.allowed = TRUE;
    std::string drives = Answer(s, "\x1b|1");
    EXPECT_EQ(0u, drives.find("\x1eo@RSDA ")) << drives;
    EXPECT_NE(std::string::npos, drives.find('C')) << drives;
    EXPECT_EQ('|', drives.back());
    EXPECT_EQ("\x1eo@RWDS 5|", Answer(s, "\x1b|4"));
    EXPECT_EQ(std::string("\x1eo@RMDS 9;\\\\server\\share\\x|"), Answer(s, std::string("\x1b|0\\\\server\\share\\x") + '\0'));
    theApp.allowed = FALSE;
}

TEST(HostCommandsInASession, TheMouseCommandBindsAnEventOfTheView)
{
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    // Middle click: type the selected word (action 3), screen hot keys off.
    theApp.allowed = FALSE;
    EXPECT_EQ("", Answer(s, "\x1b|9203000"));
    EXPECT_EQ("", s.Click(WM_MBUTTONDOWN, 0, 0, 3)) << "a refused command binds nothing";
    theApp.allowed = TRUE;
    EXPECT_EQ("", Answer(s, "\x1b|9203000"));
    EXPECT_EQ("LOGIN", s.Click(WM_MBUTTONDOWN, 0, 0, 3));
    theApp.allowed = FALSE;
}

TEST(HostCommandsInASession, TheButtonsPaletteLoadsShowsAndUnloads)
{
    ClickSession s;
    ASSERT_NE(nullptr, s.text);
    int check = -1;
    if (!s.Enabled(13792, &check))
        GTEST_SKIP() << "the host's buttons palette component is not installed";
    EXPECT_EQ(0, check);
    theApp.allowed = TRUE;
    EXPECT_EQ("", Answer(s, std::string("\x1b|82Tools") + '\0'));
    s.Command(13792);   // View > Buttons shows the loaded palette
    EXPECT_TRUE(s.Enabled(13792, &check));
    EXPECT_EQ(1, check);
    // A floating palette hides while its session's frame is not the active one.
    CFrameWnd* frame = s.view->GetParentFrame();
    MDIActivateArgs leave = {FALSE, nullptr, frame}, back = {TRUE, frame, nullptr};
    FireNamedEvent(s.doc->GetEventManager(), "MDIActivate", EVENTWORD(&leave));
    s.Enabled(13792, &check);
    EXPECT_EQ(0, check);
    FireNamedEvent(s.doc->GetEventManager(), "MDIActivate", EVENTWORD(&back));
    s.Enabled(13792, &check);
    EXPECT_EQ(1, check);
    EXPECT_EQ("", Answer(s, std::string("\x1b|80") + '\0'));
    s.Enabled(13792, &check);
    EXPECT_EQ(0, check) << "unloading hides it";
    theApp.allowed = FALSE;
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }
