// The login macro in the host's startup modes: run (with its pause while
// messages are dispatched), edit, record and none; a session without the
// macro opens without running or pausing.
#include "macro_fixture.h"

#include <host/script.h>

namespace {

// Leaves two traces: a note with the document state during the run, and "guest" plus a carriage
// return (character 13) sent to the host.
const char kLoginMacro[] =
    "Sub Session_Connect()\r\n"
    "  Probe.Note \"state \" & Probe.DocState\r\n"
    "  Probe.Send \"guest\" & Chr(13)\r\n"
    "End Sub\r\n";

// Reads one string value from the current user's registry. A missing value, another type or text
// longer than the buffer gives an empty string, which fails the comparisons in the edit test.
std::string EditorValue(const char* name)
{
    char value[MAX_PATH] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, MACRO_EDITOR_STANDIN_KEY, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return std::string();
    return value;
}

int RecordingState(COrvaBaseDoc* doc)
{
    // No recording state is -1, so an event that nobody answers cannot pass for idle (0).
    int state = -1;
    FireNamedEvent(doc->GetEventManager(), "RecordGetRecordingStateEvent", reinterpret_cast<EVENTWORD>(&state));
    return state;
}

// Sets the global startup mode for one scope and puts HOST_STARTUP_RUN back even when an ASSERT
// leaves the test early, so later tests are not affected. Declared before the session, it outlives
// it.
struct StartupMode {
    explicit StartupMode(int mode) { theHost.startupMode = mode; }
    ~StartupMode() { theHost.startupMode = HOST_STARTUP_RUN; }
};

}  // namespace

TEST(LoginMacro, RunsAtTheFirstUpdateAndPausesWhileMessagesFlow)
{
    const std::string file = WriteFile(UserDir() + "login.cvm", kLoginMacro);
    MacroSession s("[Macro]\r\nUserFileName=login.cvm\r\n");
    ASSERT_TRUE(s.Opened());
    // Host data sent during the pause reach the emulator before it ends.
    ILoopbackControl* loop = s.Loopback();
    ASSERT_TRUE(loop);
    // The timer posts a message to this thread every 300 ms, so the pause has messages to
    // dispatch.
    UINT_PTR timer = SetTimer(nullptr, 0, 300, nullptr);
    DWORD start = GetTickCount();
    loop->Feed(reinterpret_cast<const BYTE*>("welcome"), 7);
    s.InitialUpdate();
    DWORD took = GetTickCount() - start;
    KillTimer(nullptr, timer);
    ASSERT_EQ(s.probe.notes.size(), 1u);
    // The macro ran while the document was still in its login state; DOCSTATE_OPEN is reached only
    // by the end of InitialUpdate.
    EXPECT_EQ(s.probe.notes[0], "state " + std::to_string(DOCSTATE_LOGIN_MACRO));
    EXPECT_EQ(s.Sent(), "guest\r");
    // 2500 - 100 gives a lower limit of 2400 ms, which leaves room for the coarse steps of
    // GetTickCount.
    EXPECT_GE(took, DWORD(LOGIN_MACRO_PAUSE_MS - 100));
    EXPECT_EQ(s.doc->received, "welcome");   // handled during the pause
    EXPECT_EQ(s.doc->GetDocState(), DOCSTATE_OPEN);
    RemoveFile(file);
}

TEST(LoginMacro, ASessionWithoutTheMacroOpensAtOnce)
{
    const std::string file = WriteFile(UserDir() + "nologin.cvm", "Sub Other()\r\n  Probe.Note \"other\"\r\nEnd Sub\r\n");
    MacroSession s("[Macro]\r\nUserFileName=nologin.cvm\r\n");
    ASSERT_TRUE(s.Opened());
    DWORD start = GetTickCount();
    s.InitialUpdate();
    // The limit of 2000 ms lies below the 2500 ms pause, so a pause taken without a login macro
    // fails the test.
    EXPECT_LT(GetTickCount() - start, DWORD(LOGIN_MACRO_PAUSE_MS - 500));
    EXPECT_TRUE(s.probe.notes.empty());
    EXPECT_EQ(s.Sent(), "");
    RemoveFile(file);
}

TEST(LoginMacro, EditModeOpensTheMacroInTheEditorWithoutRunningIt)
{
    // Values left by an earlier run would satisfy the checks below, so the key is removed first.
    RegDeleteTreeA(HKEY_CURRENT_USER, MACRO_EDITOR_STANDIN_KEY);
    const std::string file = WriteFile(UserDir() + "edit.cvm", kLoginMacro);
    StartupMode mode(HOST_STARTUP_EDIT);
    MacroSession s("[Macro]\r\nUserFileName=edit.cvm\r\n");
    ASSERT_TRUE(s.Opened());
    s.InitialUpdate();
    EXPECT_TRUE(s.probe.notes.empty());
    EXPECT_EQ(s.Sent(), "");
    EXPECT_EQ(EditorValue("LastMacro"), "Session_Connect");
    EXPECT_EQ(EditorValue("LastPath"), file);
    RemoveFile(file);
}

TEST(LoginMacro, RecordModeRecordsTheMacroIntoTheUserFile)
{
    // The file starts without Session_Connect, so finding it at the end shows that recording added
    // it.
    const std::string file = WriteFile(UserDir() + "record.cvm", "Sub Other()\r\nEnd Sub\r\n");
    StartupMode mode(HOST_STARTUP_RECORD);
    MacroSession s("[Macro]\r\nUserFileName=record.cvm\r\n");
    ASSERT_TRUE(s.Opened());
    std::vector<int> toolbar;
    struct Toolbar : CToggleSRToolbarEventHandler {
        std::vector<int>* seen;
        EVENTWORD ToggleSRToolbar(int show) override { return seen->push_back(show), 0; }
    } handler;
    handler.seen = &toolbar;
    // Subscribed before InitialUpdate, which starts the recording and so fires the first toolbar
    // event. Declared after the handler and the vector, it is also destroyed before them.
    CEventSubscription sub(s.doc->GetEventManager(), "RecordToggleSRToolbarEvent", &handler);
    s.InitialUpdate();
    EXPECT_TRUE(s.probe.notes.empty());
    EXPECT_EQ(RecordingState(s.doc), 1);
    MacroType type = MACROTYPE_USER;
    CString macro, other, compatible;
    s.doc->GetMRUScriptInfo(type, macro, other, compatible);
    // The type started as MACROTYPE_USER, so this value was set by the call.
    EXPECT_EQ(type, MACROTYPE_SESSION);
    EXPECT_EQ(macro, "Session_Connect");

    // What the session sends is recorded; stopping keeps the macro in the user file.
    FireNamedEvent(s.doc->GetEventManager(), "SendStringEvent", reinterpret_cast<EVENTWORD>("ls<CR>"));
    // Word 0 is the abort argument: the recording is ended and kept. The answer 0 comes from
    // StopRecording.
    EXPECT_EQ(FireNamedEvent(s.doc->GetEventManager(), "RecordStopRecordingEvent", 0), 0);
    EXPECT_EQ(RecordingState(s.doc), 0);
    // 1 comes from the start of the recording, 0 from the successful stop.
    EXPECT_EQ(toolbar, (std::vector<int>{1, 0}));
    const std::string saved = ReadFile(file);
    // The login macro's description from the string table becomes a comment line above the Sub.
    EXPECT_NE(saved.find("' This macro is run automatically when the session is opened.\r\nSub Session_Connect()\r\n"),
              std::string::npos)
        << saved;
    // The "<CR>" of the sent string is recorded as the byte it stands for, 0D.
    EXPECT_NE(saved.find("\t' sent: ls<0D>\r\n"), std::string::npos) << saved;
    RemoveFile(file);
}
