// Opening links under Wine: refused forms never reach the shell, and the
// ".html" handler gets the address as one argument. The handler is a small
// recorder program registered for the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hotlaunch.h"

namespace {

// The name is cut after the last backslash, which stays, so a file name can be appended directly:
// "C:\t\a.exe" gives "C:\t\". Without a backslash, npos + 1 wraps to 0 and the result is empty.
std::string ProgramDir()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path);
    return dir.substr(0, dir.find_last_of('\\') + 1);
}

// A null value deletes the key itself, not just its default value. The delete fails on a key that
// still has subkeys.
bool SetDefault(const std::string& key, const std::string* value)
{
    if (!value)
        return RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str()) == ERROR_SUCCESS;
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    // The size of REG_SZ data includes the terminator, hence the + 1.
    LONG r = RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()), DWORD(value->size() + 1));
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

bool GetDefault(const std::string& key, std::string* value)
{
    char text[512] = {};
    LONG size = sizeof text;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), text, &size) != ERROR_SUCCESS)
        return false;
    *value = text;
    return true;
}

// HKCR ".html" pointing at the recorder while the test runs; the old value comes back after.
class HtmlHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the overwrite below, because TearDown has no other copy to put back.
        hadOld = GetDefault(".html", &old);
        std::string type = "OrvaHotlinkTest.html";
        // The program path is quoted as well as %1, so a blank in the test's directory does not
        // split the command.
        std::string command = "\"" + ProgramDir() + "hotlink_recorder.exe\" \"%1\"";
        ASSERT_TRUE(SetDefault(".html", &type));
        ASSERT_TRUE(SetDefault(type + "\\shell\\open\\command", &command));
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // The process id keeps runs at the same time apart. A leftover file is deleted, so one
        // that exists later was written during this test.
        record = std::string(dir) + "hotlink_" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(record.c_str());
        SetEnvironmentVariableA("HOTLINK_RECORD", record.c_str());
    }
    void TearDown() override
    {
        SetDefault(".html", hadOld ? &old : nullptr);
        // The keys go from the innermost outwards, since each must be empty of subkeys when it is
        // deleted.
        SetDefault("OrvaHotlinkTest.html\\shell\\open\\command", nullptr);
        SetDefault("OrvaHotlinkTest.html\\shell\\open", nullptr);
        SetDefault("OrvaHotlinkTest.html\\shell", nullptr);
        SetDefault("OrvaHotlinkTest.html", nullptr);
        DeleteFileA(record.c_str());
    }
    // The recorder's arguments, once it has written them.
    std::string Recorded()
    {
        // The handler is a separate process, so its file is polled 200 times at 50 ms, about ten
        // seconds. An empty file counts as not ready, because opening it creates it before the
        // text arrives.
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(record, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            if (!s.str().empty())
                return s.str();
            Sleep(50);
        }
        return {};
    }
    bool hadOld = false;
    std::string old, record;
};

TEST_F(HtmlHandler, TheAddressArrivesAsOneArgument)
{
    ASSERT_TRUE(OpenWithHtmlHandler("http://example.test/a&b=1;c"));
    EXPECT_EQ("http://example.test/a&b=1;c\n", Recorded());
}

TEST_F(HtmlHandler, OtherSchemesAndBrokenAddressesRunNothing)
{
    for (const char* bad : {"file://c:/windows/win.ini", "http://x\" & calc", "\\\\server\\share\\x.exe", "javascript://x"}) {
        EXPECT_FALSE(OpenWithHtmlHandler(bad)) << bad;
        EXPECT_FALSE(LaunchWebLink(bad)) << bad;
    }
    for (const char* bad : {"a@b@c.d", "x@y.z?cc=\"a\"", "mailto:x@y.z"})
        EXPECT_FALSE(LaunchMailLink(bad)) << bad;
    // A refusal gives no event to wait for, so a fixed pause lets a wrongly started recorder
    // create its file before the check.
    Sleep(200);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(record.c_str())) << "a refused link started a program";
}

}  // namespace
