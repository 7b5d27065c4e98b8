// orvahost.exe with its window: the active session's status panes are parts
// of the main window's status bar, read back from the bar with SB_GETTEXT
// through memory of the host's process.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "hostrun.h"

namespace {

// Runs orvahost.exe as a separate process for each listed personality and checks what its status
// bar shows. EnumWindows passes a Found to FindMain, which matches on process id and stores the
// window handle. The test then polls PartTexts until the session reports its connection, and
// judges the model, hold and cursor panes from that last reading. Joined only formats the readings
// for failure messages. The COM servers must be registered before a host starts, so the suite does
// that once up front.
struct Found {
    DWORD pid;
    HWND main;
};

BOOL CALLBACK FindMain(HWND hwnd, LPARAM lp)
{
    Found* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Requiring a status bar as a direct child passes over other visible top-level windows of the
    // same process. Returning FALSE then ends the enumeration at the first match.
    if (pid == f->pid && IsWindowVisible(hwnd) && FindWindowExA(hwnd, nullptr, STATUSCLASSNAMEA, nullptr)) {
        f->main = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The texts of the bar's parts, read in the host's process.
std::vector<std::string> PartTexts(HANDLE process, HWND bar)
{
    std::vector<std::string> texts;
    const SIZE_T size = 4096;
    // The system does not marshal the pointer of SB_GETTEXTA between processes, so the buffer must
    // lie at an address that is valid in the host, not in this test.
    char* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    if (!remote)
        return texts;
    const int parts = int(SendMessageA(bar, SB_GETPARTS, 0, 0));
    for (int i = 0; i < parts; ++i) {
        // The low word is the length without the terminating null; the high word holds the drawing
        // style. A length below 4096 therefore leaves room for the null that the bar writes too.
        const DWORD length = LOWORD(SendMessageA(bar, SB_GETTEXTLENGTHA, i, 0));
        std::string text(length < size ? length : 0, '\0');
        SIZE_T read = 0;
        if (length && length < size && SendMessageA(bar, SB_GETTEXTA, i, LPARAM(remote)))
            ReadProcessMemory(process, remote, &text[0], length, &read);
        // An empty, overlong or unreadable part leaves read at 0 and is still added as an empty
        // string, so an index into the result stays the part's number.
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
        // Modules that are not built are passed over here; the test skips itself when its own
        // personality is missing.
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
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    std::string line =
        "\"" + BinDir() + "orvahost.exe\" --personality " + personality + " --connect loopback --exit-after 60000";
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, BinDir().c_str(), &si, &pi));
    Found f{pi.dwProcessId, nullptr};
    // Polls for up to 400 rounds of 50 ms, about 20 seconds, as the window appears some time after
    // the process starts.
    for (int i = 0; i < 400 && !f.main; ++i) {
        Sleep(50);
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&f));
    }
    ASSERT_TRUE(f.main) << "no main window with a status bar";
    HWND bar = FindWindowExA(f.main, nullptr, STATUSCLASSNAMEA, nullptr);
    const int hostParts = 3;  // the message area, Caps and Num
    // The session's group comes once its frame is active and it is connected.
    std::vector<std::string> texts;
    const DWORD start = GetTickCount();
    // Captures texts by reference, so each call looks at the newest reading. The search starts at
    // part 3, so the host's own parts cannot match.
    auto pane = [&](const std::string& text) {
        for (size_t i = hostParts; i < texts.size(); ++i)
            if (texts[i] == text)
                return true;
        return false;
    };
    // The unsigned subtraction gives the right elapsed time even if the tick count wraps to zero
    // in between.
    while (GetTickCount() - start < 20000) {
        texts = PartTexts(pi.hProcess, bar);
        if (pane("Connected to loopback"))
            break;
        Sleep(100);
    }
    EXPECT_TRUE(pane("Connected to loopback")) << personality << ": " << Joined(texts);
    EXPECT_TRUE(pane(GetParam().model)) << Joined(texts);
    EXPECT_TRUE(pane("Hold")) << Joined(texts);
    // The cursor pane: row and column 1 of a fresh screen.
    bool cursor = false;
    // Accepts a part that starts with 1, holds nothing but ones and spaces, and has at least three
    // characters: "1  1" passes, "1" is too short and "1 2" fails on the 2.
    for (size_t i = hostParts; i < texts.size(); ++i)
        cursor = cursor || (texts[i].find('1') == 0 && texts[i].find_last_not_of(" 1") == std::string::npos &&
                            texts[i].size() >= 3);
    EXPECT_TRUE(cursor) << Joined(texts);
    PostMessageA(f.main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the host did not end";
        TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// The last argument names each case after its module, so a failure shows wyemul or vtemul instead
// of an index.
INSTANTIATE_TEST_SUITE_P(Personalities, StatusPanes,
                         ::testing::Values(Personality{"wyemul", "WYSE60"}, Personality{"vtemul", "vtemul"}),
                         [](const ::testing::TestParamInfo<Personality>& info) { return std::string(info.param.module); });

}  // namespace
