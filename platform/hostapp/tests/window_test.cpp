// orvahost.exe with its window, as a separate program: the MDI main window
// appears with its status bar, opens a session of the personality given on
// the command line, and ends with status 0 when it is closed.
#include <gtest/gtest.h>

#include <string>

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

TEST(HostWindow, MainWindowWithSessionAndCleanExit)
{
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    std::string line = "\"" + BinDir() + "orvahost.exe\" --personality orvatestpers --exit-after 30000";
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, BinDir().c_str(), &si, &pi));
    Found f{pi.dwProcessId, nullptr};
    for (int i = 0; i < 200 && !f.main; ++i) {
        Sleep(50);
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&f));
    }
    ASSERT_TRUE(f.main) << "no main window";
    HWND client = FindWindowExA(f.main, nullptr, "MDICLIENT", nullptr);
    ASSERT_TRUE(client);
    // The session of the command line, with the personality's menu in front.
    HWND child = nullptr;
    for (int i = 0; i < 100 && !child; ++i) {
        Sleep(50);
        child = FindWindowExA(client, nullptr, nullptr, nullptr);
    }
    ASSERT_TRUE(child) << "no session window";
    EXPECT_TRUE(FindWindowExA(f.main, nullptr, "msctls_statusbar32", nullptr));
    // (Menus belong to their process under Wine; hostapp_app_test checks them in-process.)
    PostMessageA(f.main, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

}  // namespace
