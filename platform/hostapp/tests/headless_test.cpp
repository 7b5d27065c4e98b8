// orvahost.exe --headless run as a separate program: exit status and the
// one-line reason on standard error for each way a run can fail, a macro
// that reaches the session's automation objects, and a refused connection.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <host/commmethod.h>

#include "hostrun.h"

namespace {

// Starts orvahost.exe as a separate process for each check and looks at its exit code, its
// standard error and the files it leaves behind. Host() puts --headless in front of a test's
// arguments, and ExpectFailure() checks the form of the reason, so a test names just the code and
// some words. The codes seen here are 2 for arguments, 3 for the module, 4 for the session file, 5
// for the connection, 6 for a missing component, 7 for time and 8 for the macro. Tests that pass
// --connect register orvasvc.dll first.
class Headless : public ::testing::Test {
protected:
    // Runs once, before the first test of this fixture. The Wyse test at the end does not use the
    // fixture and registers orvacomp.dll itself.
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterServer("orvacomp.dll")); }
    // No time limit is added here; a test that needs one passes its own --timeout-ms.
    static RunResult Host(const std::string& args) { return RunProgram("orvahost.exe", "--headless " + args); }
};

// The reason is one line naming the problem.
void ExpectFailure(const RunResult& r, DWORD code, const std::string& words)
{
    // The host's own --timeout-ms ends in an ordinary exit with code 7, so timedOut must stay
    // false for that failure too.
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, code) << r.err;
    // The prefix is ten characters long with its blank. A shorter text compares unequal.
    EXPECT_EQ(r.err.compare(0, 10, "orvahost: "), 0) << r.err;
    EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
    // The first newline must also be the last character: for "a\nb\n" find gives 1 but size() - 1
    // is 3. For an empty text both sides are npos, so it is the prefix check above that catches a
    // run without a reason.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(Headless, MissingOrUnusableModule)
{
    ExpectFailure(Host("--personality nosuchpers"), 3, "personality module nosuchpers.dll not found");
    // A module without the personality export.
    ExpectFailure(Host("--personality orvacomp"), 3, "is not a personality module (no IsOrvanelPersonalityDLL)");
    // The file itself is well formed, so the code is 3 for the module and not 4 for the file.
    std::string session = WriteTempFile("orva_missing.cvw", "[Session Settings]\r\nPersonality=nosuchpers\r\n");
    ExpectFailure(Host("--session \"" + session + "\""), 3, "personality module nosuchpers.dll not found");
}

TEST_F(Headless, BadSessionFiles)
{
    ExpectFailure(Host("--personality orvatestpers --session Z:\\no\\such.cvw"), 4, "cannot be opened");
    // The length 8 keeps the zero bytes; without it the string would end after three bytes, at the
    // first zero.
    std::string binary = WriteTempFile("orva_binary.cvw", std::string("MZ\x90\0\x03\0\0\0", 8));
    ExpectFailure(Host("--personality orvatestpers --session \"" + binary + "\""), 4, "line 1 is not [section] or KEY=VALUE");
    // An empty file has no bad line to point at, so the missing section is the reason.
    std::string empty = WriteTempFile("orva_empty.cvw", "");
    ExpectFailure(Host("--personality orvatestpers --session \"" + empty + "\""), 4, "has no [section]");
    // The personality a file names is a module name, never a path to load.
    std::string path = WriteTempFile("orva_path.cvw", "[Session Settings]\r\nPersonality=..\\..\\evil\r\n");
    // Code 4 puts the fault on the file; a plain name that is looked for and not found gives 3, as
    // in the test above.
    ExpectFailure(Host("--session \"" + path + "\""), 4, "names no usable personality");
    // A module's own message does not wait for a user; it becomes part of the reason.
    std::string refused = WriteTempFile("orva_refused.cvw", "[Session Settings]\r\nPersonality=orvatestpers\r\nRefuse=1\r\n");
    // The words in brackets are the module's message. If it did wait for an answer, the run would
    // end with 7 instead of 4.
    ExpectFailure(Host("--session \"" + refused + "\" --timeout-ms 20000"), 4,
                  "cannot open session file " + refused + " (This session is refused.)");
    // Well formed, but without a Personality key, and the command line gives none either.
    std::string none = WriteTempFile("orva_none.cvw", "[Session Settings]\r\nTitle=x\r\n");
    ExpectFailure(Host("--session \"" + none + "\""), 4, "names no usable personality");
}

TEST_F(Headless, ArgumentErrorsExitTwo)
{
    ExpectFailure(Host(""), 2, "--headless needs --personality or --session");
    ExpectFailure(Host("--personality orvatestpers --wait-ms soon"), 2, "--wait-ms soon");
    // A macro file that does not exist is an argument error, code 2; one that exists and fails
    // gives 8, as MacroErrorsAreReported shows.
    ExpectFailure(Host("--personality orvatestpers --run-macro Z:\\no\\macro.cvm"), 2, "--run-macro Z:\\no\\macro.cvm: no such file");
}

TEST_F(Headless, StepsWithoutTheirComponentsSayWhy)
{
    std::string data = WriteTempFile("orva_feed.bin", "hello");
    // Without the loopback method the connection is what is missing; with it, the pipeline.
    ExpectFailure(Host("--personality orvatestpers --feed \"" + data + "\""), 6, "--");
    ExpectFailure(Host("--personality orvatestpers --keys abc"), 6, "--keys: needs the session pipeline");
    ExpectFailure(Host("--personality orvatestpers --screen-text out.txt"), 6, "--screen-text: needs the session pipeline");
}

TEST_F(Headless, SessionWithSettingsAndMacroSucceeds)
{
    std::string session = WriteTempFile("orva_ok.cvw", "[Session Settings]\r\nPersonality=orvatestpers\r\nColor=red\r\n");
    std::string out = WriteTempFile("orva_macro_out.txt", "");
    // Just the path is wanted. With the file gone, what is read at the end can only come from the
    // macro.
    DeleteFileA(out.c_str());
    std::string macro = WriteTempFile(
        "orva_macro.cvm",
        "' Writes what the session objects answer\r\n"
        "Sub Report()\r\n"
        "  Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
        "  Set f = fso.CreateTextFile(\"" + out + "\", True)\r\n"
        "  f.Write Session.Kind & \"|\" & Session.Setting(\"Session Settings\", \"Color\") & \"|\" & "
        "Session.Setting(\"Extra\", \"Speed\") & \"|\" & Application.Name\r\n"
        "  f.Close\r\n"
        "End Sub\r\n");
    // The form is Section/Key=Value, quoted where the section name has a blank. Color replaces a
    // value of the file, while Extra/Speed adds a section the file does not have.
    RunResult r = Host("--session \"" + session + "\" --set \"Session Settings/Color=blue\" --set Extra/Speed=9600 "
                       "--run-macro \"" + macro + "\" --macro Report --wait-ms 10");
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadWholeFile(out), "test personality|blue|9600|Orvanel Host");
    // --set changes a copy: the user's file stays as it was.
    EXPECT_EQ(ReadWholeFile(session), "[Session Settings]\r\nPersonality=orvatestpers\r\nColor=red\r\n");
}

TEST_F(Headless, MacroErrorsAreReported)
{
    std::string macro = WriteTempFile("orva_bad.cvm", "Sub Main()\r\n  x = 1 / 0\r\nEnd Sub\r\n");
    RunResult r = Host("--personality orvatestpers --run-macro \"" + macro + "\"");
    ExpectFailure(r, 8, "line 2: Division by zero");
    // Main would still fail with the division; the other reason shows that it is not run in place
    // of the missing macro.
    ExpectFailure(Host("--personality orvatestpers --run-macro \"" + macro + "\" --macro Missing"), 8,
                  "no macro named Missing");
}

TEST_F(Headless, TimeoutEndsWaitsAndHangingSteps)
{
    // A wait of 5000 ms cannot fit into 200 ms. It has the code of a real timeout but a reason of
    // its own.
    ExpectFailure(Host("--personality orvatestpers --wait-ms 5000 --timeout-ms 200"), 7, "is longer than --timeout-ms 200");
    std::string endless = WriteTempFile("orva_endless.cvm", "Sub Main()\r\n  Do\r\n  Loop\r\nEnd Sub\r\n");
    DWORD start = GetTickCount();
    ExpectFailure(Host("--personality orvatestpers --run-macro \"" + endless + "\" --timeout-ms 1500"), 7,
                  "the run took longer than --timeout-ms 1500");
    // Unsigned subtraction stays right when the tick count wraps. The bound is ten times the
    // limit, which leaves room for a slow start.
    EXPECT_LT(GetTickCount() - start, 15000u);
}

// A port on 127.0.0.1 that nobody listens on.
unsigned short RefusedPort()
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the system picks a free one.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    // Asks which port was picked; this has to come before the socket is closed.
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    closesocket(s);
    return ntohs(a.sin_port);
}

// The communication methods live in the host's services module.
#define NEED_SERVICES()                                                                       \
    if (GetFileAttributesA((BinDir() + "orvasvc.dll").c_str()) == INVALID_FILE_ATTRIBUTES) \
        GTEST_SKIP() << "orvasvc.dll (communication methods) is not built in this tree";     \
    ASSERT_TRUE(RegisterServer("orvasvc.dll"))

TEST_F(Headless, UnreachableHost)
{
    // A macro because skipping and a failed ASSERT return from the function they stand in, which
    // must be the test body.
    NEED_SERVICES();
    std::string port = std::to_string(RefusedPort());
    DWORD start = GetTickCount();
    RunResult r = Host("--personality orvatestpers --connect telnet://127.0.0.1:" + port + " --timeout-ms 20000");
    ExpectFailure(r, 5, ("cannot connect to 127.0.0.1:" + port + ": Connection refused.").c_str());
    // The refusal has to be noticed as such, well before the 20000 ms limit, which would give code
    // 7.
    EXPECT_LT(GetTickCount() - start, 15000u);
}

// A host on 127.0.0.1 that takes one connection and reads until it closes.
struct ListeningHost {
    SOCKET listener = INVALID_SOCKET;
    unsigned short port = 0;
    HANDLE thread = nullptr;
    std::string received;
    ListeningHost()
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 1);
        int len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Started last, because Serve() uses the listener through this pointer.
        thread = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
    }
    ~ListeningHost()
    {
        // Closing the listener first ends an accept() that is still waiting, so the thread can
        // finish even if nobody connected. The wait must come before the object goes, as the
        // thread works on its members.
        closesocket(listener);
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
    }
    static DWORD WINAPI Serve(void* p)
    {
        ListeningHost* self = static_cast<ListeningHost*>(p);
        SOCKET s = accept(self->listener, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            return 0;
        char buf[512];
        int n;
        // recv gives 0 when the other side closes and a negative value on an error; both end the
        // loop.
        while ((n = recv(s, buf, sizeof buf, 0)) > 0)
            self->received.append(buf, n);
        closesocket(s);
        return 0;
    }
};

TEST_F(Headless, ConnectsToAListeningHostAndExitsZero)
{
    NEED_SERVICES();
    // The socket already listens when the constructor returns, so a connection is queued even if
    // the thread has not reached accept() yet.
    ListeningHost host;
    RunResult r = Host("--personality orvatestpers --connect tcp://127.0.0.1:" + std::to_string(host.port) +
                       " --wait-ms 100 --timeout-ms 20000");
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(Headless, LoopbackConnectionIsTheSessionsMethod)
{
    NEED_SERVICES();
    std::string out = WriteTempFile("orva_conn_out.txt", "");
    std::string macro = WriteTempFile(
        "orva_conn.cvm",
        "Sub Main()\r\n"
        "  Set f = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"" + out + "\", True)\r\n"
        "  f.Write Session.Setting(\"Session Settings\", \"Communication Method\")\r\n"
        "  f.Close\r\n"
        "End Sub\r\n");
    // The old content makes the empty file below a result of the run and not of the set-up.
    std::string sent = WriteTempFile("orva_sent.bin", "old");
    RunResult r = Host("--personality orvatestpers --connect loopback --run-macro \"" + macro + "\" --sent \"" + sent + "\"");
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(ReadWholeFile(out), "Loopback");
    EXPECT_EQ(ReadWholeFile(sent), "");   // the session sent nothing
    ExpectFailure(Host("--personality orvatestpers --sent \"" + sent + "\""), 2, "--sent needs --connect loopback");
}

}  // namespace

// Host data fed through the loopback method reach the Wyse personality's
// screen, which the run writes out row by row.
TEST(HeadlessWyse, FedBytesComeBackAsTheScreenText)
{
    if (::GetFileAttributesA((BinDir() + "wyemul.dll").c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "wyemul.dll is not built";
    ASSERT_TRUE(RegisterServer("orvasvc.dll"));
    ASSERT_TRUE(RegisterServer("orvacomp.dll"));
    ASSERT_TRUE(RegisterServer("wyemul.dll"));
    // Clear screen, a line of text, then ESC = row col (bias 32) to row 6, column 11.
    std::string feed = WriteTempFile("orva_feed.wy", "\x1b*Hello from the host\r\n\x1b=%*At row 6 col 11\r\n");
    std::string out = WriteTempFile("orva_screen.txt", "old");
    RunResult r = RunProgram("orvahost.exe", "--headless --personality wyemul --connect loopback --feed \"" + feed +
                                                 "\" --screen-text \"" + out + "\" --timeout-ms 20000");
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    std::string text = ReadWholeFile(out);
    std::vector<std::string> rows;
    // Each row ends at a newline; a rest without one would not count as a row.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        rows.push_back(text.substr(at, nl - at));
    ASSERT_GE(rows.size(), 24u);
    EXPECT_EQ(rows[0].substr(0, 20), "Hello from the host ");
    // '%' is 37 and '*' is 42; less 32 that is row 5 and column 10 counted from 0, so ten blanks
    // come first. The 26 characters are these and the 16 of the text with the blank after it.
    EXPECT_EQ(rows[5].substr(0, 26), std::string(10, ' ') + "At row 6 col 11 ");
    // Nothing was written to the second row, and its empty cells come out as spaces.
    EXPECT_EQ(rows[1], std::string(rows[1].size(), ' '));
}
