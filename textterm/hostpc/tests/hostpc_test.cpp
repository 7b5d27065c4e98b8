// The extension commands as a Wyse host sends them (ESC | ...), through the
// engine, answered in a prepared directory of the PC.
#include <gtest/gtest.h>

#include <windows.h>

#include <direct.h>

#include <string>
#include <vector>

#include "hostpc.h"
#include "text_screen.h"
#include "wyse_engine.h"

namespace {

// Records each action as a line of text, so a test can compare both the calls and their order. The
// two plain fields set what the session answers.
struct Session : IHostPCSession {
    bool enabled = true;
    int queriedError = 0;
    std::vector<std::string> calls;
    bool AreHostCommandsEnabled() override { return enabled; }
    int QueryLastTransferError() override { return queriedError; }
    void SetEventAction(int button, int modifiers, int action, BOOL eol, BOOL buttons, BOOL screen) override
    {
        calls.push_back("mouse " + std::to_string(button) + " " + std::to_string(modifiers) + " " +
                        std::to_string(action) + " " + std::to_string(eol) + std::to_string(buttons) +
                        std::to_string(screen));
    }
    BOOL LoadButtons(LPCSTR name) override { calls.push_back(std::string("load ") + name); return TRUE; }
    BOOL UnloadButtons() override { calls.push_back("unload"); return TRUE; }
    void RunMacro(const std::string& name, const std::string& args) override { calls.push_back("run " + name + "(" + args + ")"); }
    void RunMacroBuffer(const std::string& text) override { calls.push_back("buffer " + text); }
};

// Collects the bytes the engine sends and hands it the real command object over a recording
// session. The raw pointers let tests reach both later; they own nothing.
struct Host : ITextHost {
    std::string sent;
    Session* session = nullptr;  // handed to the command object, which owns it
    CHostExtCommandsImpl* commands = nullptr;
    bool IsOnline() override { return true; }
    void SendData(const char* bytes, size_t n) override { sent.append(bytes, n); }
    CHostExtCommands* CreateHostExtCommands(CTextEngine* engine) override
    {
        session = new Session;
        return commands = new CHostExtCommandsImpl(engine, session);
    }
};

// Runs a Wyse engine against a directory named after the process id, so that parallel runs don't
// meet. It holds a.txt with 5 bytes, a hidden h.txt with 1 byte and an empty sub.
class HostPC : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Init(&host));
        engine.OnDocumentLoaded();
        engine.SetActive(true);
        // Stops here because the tests use the session and command pointers without checking them.
        ASSERT_NE(nullptr, host.commands) << "the engine did not ask the session for its commands";
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir = std::string(temp) + "hostpc_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir.c_str(), nullptr);
        Write(dir + "\\a.txt", "12345");
        Write(dir + "\\h.txt", "x");
        // The attribute is set after writing: creating over an existing hidden file without that
        // attribute is denied.
        SetFileAttributesA((dir + "\\h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
        CreateDirectoryA((dir + "\\sub").c_str(), nullptr);
    }
    void TearDown() override
    {
        engine.Term();
        SetFileAttributesA((dir + "\\h.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA((dir + "\\a.txt").c_str());
        DeleteFileA((dir + "\\h.txt").c_str());
        // The inner directories go first, since only an empty directory can be removed. Removing
        // "new" simply fails in tests that didn't create it.
        RemoveDirectoryA((dir + "\\sub").c_str());
        RemoveDirectoryA((dir + "\\new").c_str());
        RemoveDirectoryA(dir.c_str());
    }
    static void Write(const std::string& path, const std::string& data)
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(h, data.data(), DWORD(data.size()), &n, nullptr);
        CloseHandle(h);
    }
    // The reply to one command (ESC | code params), as data after "CODE ".
    std::string Ask(const std::string& command, const char* code)
    {
        // Earlier replies are dropped so that the checks below see the answer to this command
        // alone.
        host.sent.clear();
        std::string bytes = "\x1b|" + command;
        engine.HostDataReceived(bytes.data(), int(bytes.size()));
        std::string head = std::string("\x1eo@") + code + " ";
        // With no reply at all the comparison already differs, so back() isn't reached on an empty
        // string.
        if (host.sent.compare(0, head.size(), head) != 0 || host.sent.back() != '|') {
            ADD_FAILURE() << "not a " << code << " reply: [" << host.sent << "] for " << command;
            return "?";
        }
        // Cuts off the 8 byte head, made of three frame bytes, a four letter code and a blank, and
        // the closing '|'.
        return host.sent.substr(head.size(), host.sent.size() - head.size() - 1);
    }
    Host host;
    CWyseEngine engine;
    std::string dir;
};

TEST_F(HostPC, DirectoryListingShortAndLong)
{
    std::string pattern = dir + "\\*.txt";
    // Text parameters end with a NUL, which is added as a char because a string literal's own
    // terminator wouldn't be copied. Command 4 has no parameters and needs none.
    EXPECT_EQ("0;" + dir + "\\a.txt", Ask(std::string("3") + "00" + pattern + '\0', "RWDS"));
    EXPECT_EQ("2", Ask("4", "RWDS"));            // the hidden file is left out: end of the list
    EXPECT_EQ("5", Ask("4", "RWDS"));            // no search open any more

    // Long form with hidden files: time, read-only, hidden and size fields.
    std::vector<std::string> entries;
    entries.push_back(Ask(std::string("3") + "11" + pattern + '\0', "RWDX"));
    for (std::string e; (e = Ask("4", "RWDX")) != "2";)
        entries.push_back(e);
    // The order of the two files isn't assumed; the loop below tells them apart by name.
    ASSERT_EQ(2u, entries.size());
    for (const std::string& e : entries) {
        bool hidden = e.find("h.txt") != std::string::npos;
        // 0;MM-DD-YY;HH:MM;-;H;00000001;path
        ASSERT_EQ(e.size(), 2 + 9 + 6 + 2 + 2 + 9 + dir.size() + 6) << e;
        // The fixed fields take 30 characters: kind at 0, date at 2, time at 11, the two flags at
        // 17 and 19, size at 21. The path therefore starts at 30, and the 13 characters from 17
        // hold flags and size together.
        EXPECT_EQ(e.substr(0, 2), "0;");
        EXPECT_EQ('-', e[4]);
        EXPECT_EQ(';', e[10]);
        EXPECT_EQ(':', e[13]);
        EXPECT_EQ(hidden ? "-;H;00000001;" : "-;-;00000005;", e.substr(17, 13)) << e;
        EXPECT_EQ(dir + (hidden ? "\\h.txt" : "\\a.txt"), e.substr(30));
    }
    // No match at all gives 8, while the next line, matching only a hidden file, gives 2.
    EXPECT_EQ("8", Ask(std::string("3") + "00" + dir + "\\*.none" + '\0', "RWDS"));
    EXPECT_EQ("2", Ask(std::string("3") + "00" + dir + "\\h.txt" + '\0', "RWDS"));   // only a hidden file
    EXPECT_EQ("6", Ask(std::string("3") + "00" + '\0', "RWDS"));
    // The leading 1 marks a directory.
    EXPECT_EQ("1;" + dir + "\\sub", Ask(std::string("3") + "00" + dir + "\\s*" + '\0', "RWDS"));
}

TEST_F(HostPC, MakeDirectoryAnswersStatusAndFullPath)
{
    EXPECT_EQ("0;" + dir + "\\new", Ask("0" + dir + "\\new" + '\0', "RMDS"));
    // The same request again finds the directory made by the line before.
    EXPECT_EQ("1;" + dir + "\\new", Ask("0" + dir + "\\new" + '\0', "RMDS"));   // exists
    // The drive exists but the parent "no" doesn't, which is 8 and not the 7 of a missing drive.
    EXPECT_EQ("8;" + dir + "\\no\\such", Ask("0" + dir + "\\no\\such" + '\0', "RMDS"));
    // Relative to the drive's current directory.
    char cwd[MAX_PATH];
    _getcwd(cwd, MAX_PATH);
    ASSERT_EQ(0, _chdir(dir.c_str()));
    EXPECT_EQ("1;" + dir + "\\sub", Ask(std::string("0sub") + '\0', "RMDS"));
    EXPECT_EQ("0;" + dir + "\\rel", Ask(std::string("0rel") + '\0', "RMDS"));
    // Going back comes before the cleanup, because Windows won't remove a directory that is a
    // process's current one.
    _chdir(cwd);
    RemoveDirectoryA((dir + "\\rel").c_str());
}

TEST_F(HostPC, UncPathsAndDeviceNamesAreRefused)
{
    for (const char* path : {"\\\\server\\share\\x", "//server/share", "\\\\?\\C:\\x", "\\\\.\\PhysicalDrive0"}) {
        // The refusal still repeats the path as it was sent.
        EXPECT_EQ(std::string("9;") + path, Ask(std::string("0") + path + '\0', "RMDS")) << path;
        EXPECT_EQ("9", Ask(std::string("3") + "00" + path + "\\*" + '\0', "RWDS")) << path;
    }
    // The names cover lower case, an extension, a trailing blank, a bare colon and a stream name,
    // each as the last part of an otherwise ordinary path.
    for (const char* name : {"CON", "nul.txt", "COM1", "lpt9.log", "aux ", "con:", "prn:stream"}) {
        std::string path = dir + "\\" + name;
        EXPECT_EQ("9;" + path, Ask("0" + path + '\0', "RMDS")) << name;
        EXPECT_EQ("9", Ask("300" + path + '\0', "RWDS")) << name;
    }
    // The drive query reads just the first character, and a backslash is no drive letter, so it is
    // repeated after status 2.
    EXPECT_EQ("2 \\", Ask(std::string("7\\\\server") + '\0', "RSDS"));
}

TEST_F(HostPC, DrivesFreeSpaceAndTheirList)
{
    std::string list = Ask("1", "RSDA");
    EXPECT_NE(std::string::npos, list.find('C')) << list;
    // Letters stand at even places and are compared with themselves; what is tested is that each
    // odd place holds ';'.
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(i % 2 ? ';' : list[i], list[i]) << list;
    std::string c = Ask(std::string("7C") + '\0', "RSDS");
    // 0 C;0;<free, 8 digits or more>;<current directory of C:>
    ASSERT_EQ("0 C;0;", c.substr(0, 6)) << c;
    // The search starts at 6, just past "0 C;0;", so the distance to the next ';' is the number of
    // digits in the free space.
    size_t semi = c.find(';', 6);
    ASSERT_NE(std::string::npos, semi);
    EXPECT_GE(semi - 6, 8u);
    char cwd[MAX_PATH];
    EXPECT_EQ(std::string(_getdcwd(3, cwd, MAX_PATH)), c.substr(semi + 1));
    // The drive is asked for in lower case and comes back in upper case.
    EXPECT_EQ("2 Q", Ask(std::string("7q") + '\0', "RSDS"));  // no drive Q: in the prefix
}

TEST_F(HostPC, EnvironmentEscapedAndBounded)
{
    SetEnvironmentVariableA("HOSTPC_TEST", "a|b~c\x01");
    // Two stages show here: the environment escape turns '~' into "~~" and 0x01 into "~A", and the
    // framing then turns '|' into "~`". The lower case request also checks that case is ignored.
    EXPECT_EQ("0;HOSTPC_TEST=a~`b~~c~A", Ask(std::string("6hostpc_test") + '\0', "DSYM"));
    EXPECT_EQ("3", Ask(std::string("6") + '\0', "DSYM"));
    EXPECT_EQ("1", Ask(std::string("6HOSTPC_UNSET") + '\0', "DSYM"));
    SetEnvironmentVariableA("HOSTPC_LONG", std::string(600, 'x').c_str());
    std::string reply;
    int count = 0;
    // "52" restarts the list and "50" continues it. The count stops the loop if the end answer
    // never comes.
    for (std::string e = Ask("52", "DSYM"); e != "1" && count < 1000; e = Ask("50", "DSYM"), ++count) {
        EXPECT_LE(host.sent.size(), 256u);
        if (e.find("HOSTPC_LONG=") != std::string::npos)
            reply = e;
    }
    // The 9 bytes are the 8 byte head and the closing '|'. Of the 247 left, "0;HOSTPC_LONG=" takes
    // 14 and 233 of the 600 x's follow; none needs a pair, so the buffer is filled exactly.
    EXPECT_EQ(256u - 9u, reply.size()) << "a long entry fills the reply buffer and stops there";
    // A null value deletes the variable, so later tests in the process don't list it.
    SetEnvironmentVariableA("HOSTPC_TEST", nullptr);
    SetEnvironmentVariableA("HOSTPC_LONG", nullptr);
}

TEST_F(HostPC, LastTransferAndSessionCommands)
{
    host.session->queriedError = 0;
    // 0 is outside 1 to 4 and is reported as 2.
    EXPECT_EQ("2", Ask("2", "LFTS"));
    host.session->queriedError = 3;
    EXPECT_EQ("3", Ask("2", "LFTS"));
    host.commands->OnSetLastError(1);
    // The session would still answer 3, so this shows that the stored result wins.
    EXPECT_EQ("1", Ask("2", "LFTS"));

    // These commands act on the session without answering, so bytes sent back count as a failure.
    auto Run = [&](const std::string& bytes) {
        host.sent.clear();
        std::string all = "\x1b|" + bytes;
        engine.HostDataReceived(all.data(), int(all.size()));
        EXPECT_EQ("", host.sent);
    };
    Run("9392110");
    Run(std::string("82Tools") + '\0');
    Run(std::string("80") + '\0');
    Run(std::string("B  Login user1 fast") + '\0');
    Run(std::string("AMsgBox 1") + '\0');
    // The three flags appear joined as "110". The macro line shows the leading blanks dropped and
    // the rest after the name kept as one argument string.
    EXPECT_EQ((std::vector<std::string>{"mouse 3 9 2 110", "load Tools", "unload", "run Login(user1 fast)",
                                        "buffer MsgBox 1"}),
              host.session->calls);
}

TEST_F(HostPC, NothingIsAnsweredOrDoneWhileHostCommandsAreOff)
{
    // Switched off after setup, which works because the switch is read again for each command.
    host.session->enabled = false;
    host.sent.clear();
    // One stream holds all twelve commands, the ones with text parameters closed by NUL, and then
    // plain text. An end found wrongly would put command bytes on the screen or swallow part of
    // "after".
    std::string all = std::string("\x1b|1\x1b|2\x1b|4\x1b|52\x1b|6PATH") + '\0' + "\x1b|7C" + '\0' + "\x1b|0" + dir +
                      "\\off" + '\0' + "\x1b|300" + dir + "\\*" + '\0' + "\x1b|9392110\x1b|82X" + '\0' +
                      "\x1b|BLogin" + '\0' + "\x1b|Ax" + '\0' + "after";
    engine.HostDataReceived(all.data(), int(all.size()));
    EXPECT_EQ("", host.sent);
    EXPECT_TRUE(host.session->calls.empty());
    // An empty reply alone wouldn't prove that nothing was done, so the directory is looked for as
    // well.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir + "\\off").c_str()));
    // The commands' bytes never reach the screen; the text after them does.
    const SCREEN_CELL* cell = engine.Screen()->GetCellAt(0, 0);
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ('a', cell->ch);
}

}  // namespace
