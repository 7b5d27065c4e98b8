// orvahost.exe with its window, as a separate program: the MDI main window
// appears with its status bar, opens a session of the personality given on
// the command line, and ends with status 0 when it is closed; the active
// session's status panes are parts of that bar, read back with SB_GETTEXT
// through memory of the host's process.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "hostrun.h"

namespace {

struct Found {
    DWORD pid;
    HWND main;
};

BOOL CALLBACK FindMain(HWND hwnd, LPARAM lp)
{
    Found* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char title[256] = {};
    GetWindowTextA(hwnd, title, sizeof title);
    if (pid == f->pid && IsWindowVisible(hwnd) && std::string(title).find("Orvanel Host") == 0) {
        f->main = hwnd;
        return FALSE;
    }
    return TRUE;
}

// orvahost.exe started with its window; `main` is its main window once shown.
struct HostProcess {
    PROCESS_INFORMATION pi = {};
    HWND main = nullptr;

    explicit HostProcess(const std::string& args)
    {
        STARTUPINFOA si = {sizeof si};
        std::string line = "\"" + BinDir() + "orvahost.exe\" " + args;
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, BinDir().c_str(), &si, &pi))
            return;
        Found f{pi.dwProcessId, nullptr};
        for (int i = 0; i < 400 && !f.main; ++i) {
            Sleep(50);
            EnumWindows(FindMain, reinterpret_cast<LPARAM>(&f));
        }
        main = f.main;
    }
    // Closes the main window: the exit status, or -1 when the host did not end.
    long Close()
    {
        PostMessageA(main, WM_CLOSE, 0, 0);
        DWORD code = DWORD(-1);
        if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi.hProcess, &code);
        return long(code);
    }
    ~HostProcess()
    {
        if (!pi.hProcess)
            return;
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
};

TEST(HostWindow, MainWindowWithSessionAndCleanExit)
{
    HostProcess host("--personality orvatestpers --exit-after 30000");
    ASSERT_TRUE(host.pi.hProcess) << "orvahost.exe did not start";
    ASSERT_TRUE(host.main) << "no main window";
    HWND client = FindWindowExA(host.main, nullptr, "MDICLIENT", nullptr);
    ASSERT_TRUE(client);
    // The session of the command line, with the personality's menu in front.
    HWND child = nullptr;
    for (int i = 0; i < 100 && !child; ++i) {
        Sleep(50);
        child = FindWindowExA(client, nullptr, nullptr, nullptr);
    }
    ASSERT_TRUE(child) << "no session window";
    EXPECT_TRUE(FindWindowExA(host.main, nullptr, "msctls_statusbar32", nullptr));
    // (Menus belong to their process under Wine; hostapp_app_test checks them in-process.)
    EXPECT_EQ(0, host.Close());
}

// The texts of the bar's parts, read in the host's process.
std::vector<std::string> PartTexts(HANDLE process, HWND bar)
{
    std::vector<std::string> texts;
    const SIZE_T size = 4096;
    char* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    if (!remote)
        return texts;
    const int parts = int(SendMessageA(bar, SB_GETPARTS, 0, 0));
    for (int i = 0; i < parts; ++i) {
        const DWORD length = LOWORD(SendMessageA(bar, SB_GETTEXTLENGTHA, i, 0));
        std::string text(length < size ? length : 0, '\0');
        SIZE_T read = 0;
        if (length && length < size && SendMessageA(bar, SB_GETTEXTA, i, LPARAM(remote)))
            ReadProcessMemory(process, remote, &text[0], length, &read);
        text.resize(read);
        texts.push_back(text);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return texts;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts)
        all += "[" + t + "]";
    return all;
}

struct Personality {
    const char* module;
    const char* model;  // the terminal model pane
};

class StatusPanes : public ::testing::TestWithParam<Personality> {
protected:
    static void SetUpTestSuite()
    {
        for (const char* dll : {"orvasvc.dll", "orvacomp.dll", "wyemul.dll", "vtemul.dll"})
            if (GetFileAttributesA((BinDir() + dll).c_str()) != INVALID_FILE_ATTRIBUTES)
                ASSERT_TRUE(RegisterServer(dll)) << dll;
    }
};

TEST_P(StatusPanes, TheActiveSessionsPanesAreTextsOfTheHostStatusBar)
{
    const std::string personality = GetParam().module;
    if (GetFileAttributesA((BinDir() + personality + ".dll").c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << personality << ".dll is not built";
    HostProcess host("--personality " + personality + " --connect loopback --exit-after 60000");
    ASSERT_TRUE(host.main) << "no main window";
    HWND bar = FindWindowExA(host.main, nullptr, STATUSCLASSNAMEA, nullptr);
    const int hostParts = 3;  // the message area, Caps and Num
    // The session's group comes once its frame is active and it is connected.
    std::vector<std::string> texts;
    const DWORD start = GetTickCount();
    auto pane = [&](const std::string& text) {
        for (size_t i = hostParts; i < texts.size(); ++i)
            if (texts[i] == text)
                return true;
        return false;
    };
    while (GetTickCount() - start < 20000) {
        texts = PartTexts(host.pi.hProcess, bar);
        if (pane("Connected to loopback"))
            break;
        Sleep(100);
    }
    EXPECT_TRUE(pane("Connected to loopback")) << personality << ": " << Joined(texts);
    EXPECT_TRUE(pane(GetParam().model)) << Joined(texts);
    EXPECT_TRUE(pane("Hold")) << Joined(texts);
    // The cursor pane: row and column 1 of a fresh screen.
    bool cursor = false;
    for (size_t i = hostParts; i < texts.size(); ++i)
        cursor = cursor || (texts[i].find('1') == 0 && texts[i].find_last_not_of(" 1") == std::string::npos &&
                            texts[i].size() >= 3);
    EXPECT_TRUE(cursor) << Joined(texts);
    EXPECT_EQ(0, host.Close());
}

INSTANTIATE_TEST_SUITE_P(Personalities, StatusPanes,
                         ::testing::Values(Personality{"wyemul", "WYSE60"}, Personality{"vtemul", "vtemul"}),
                         [](const ::testing::TestParamInfo<Personality>& info) { return std::string(info.param.module); });

}  // namespace
