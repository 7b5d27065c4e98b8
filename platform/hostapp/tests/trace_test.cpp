// The trace utility in a Wyse session of wyemul.dll on the loopback method:
// the session's Trace command starts and stops it, what the host sends and
// what the session sends pass unchanged and land in the trace file, and a
// second trace never writes over the first.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <docres.h>
#include <host/cvutil32.h>

#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wyse_session.h"

namespace {

CWinApp theApp("trace test");

std::string TraceFolder()
{
    char base[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base);
    return std::string(base) + "\\Orvanel\\Traces";
}

// The trace files of sessions whose title starts with prefix, the first one
// first (a later one of the same second has a number added).
std::vector<std::string> TraceFiles(const std::string& prefix)
{
    std::vector<std::string> out;
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA((TraceFolder() + "\\" + prefix + "*.txt").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do
        out.push_back(TraceFolder() + "\\" + f.cFileName);
    while (FindNextFileA(h, &f));
    FindClose(h);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return out;
}

std::string Contents(const std::string& path)
{
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

TEST(Trace, TheSessionsDataBothWaysPassAndAreWrittenDown)
{
    wysetest::Session s;
    ASSERT_NE(nullptr, s.doc);
    const std::string title = "Trace test " + std::to_string(GetCurrentProcessId());
    for (const std::string& old : TraceFiles(title))
        DeleteFileA(old.c_str());
    s.doc->SetTitle(title.c_str());
    ASSERT_TRUE(s.Enabled(ID_CONNECTION_TRACE));

    s.Command(ID_CONNECTION_TRACE);
    std::vector<std::string> files = TraceFiles(title);
    ASSERT_EQ(1u, files.size()) << "no trace file in " << TraceFolder();
    // Received: 20 bytes, over two lines; one byte is not printable.
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "Hello from the host\x07", 5000, &error)) << error;
    s.view->SendMessage(WM_CHAR, 'k', 0);
    s.view->SendMessage(WM_CHAR, 'y', 0);
    ASSERT_TRUE(orvatest::PumpUntil([&] { return s.Sent().find("ky") != std::string::npos; }, 10000))
        << "the keys did not reach the host: " << s.Sent();
    EXPECT_EQ("Hello from the host", sessionpipe::ScreenText(s.doc)[0].substr(0, 19));
    s.Command(ID_CONNECTION_TRACE);   // stops it

    const std::string text = Contents(files[0]);
    EXPECT_EQ(0u, text.find("Trace of the session " + title + "\r\nStarted on ")) << text;
    EXPECT_NE(std::string::npos,
              text.find("  Received  0000  48 65 6C 6C 6F 20 66 72 6F 6D 20 74 68 65 20 68  Hello from the h\r\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("  Received  0010  6F 73 74 07 " + std::string(37, ' ') + "ost.\r\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("  Sent      0000  6B ")) << text;
    EXPECT_NE(std::string::npos, text.find("  Sent      0000  79 ")) << text;
    EXPECT_NE(std::string::npos, text.find("\r\nStopped on ")) << text;

    // Data after the trace pass as before and are not written.
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "\r\nafter", 5000, &error)) << error;
    EXPECT_EQ("after", sessionpipe::ScreenText(s.doc)[1].substr(0, 5));
    EXPECT_EQ(text, Contents(files[0]));

    // A second trace of the same session goes into a file of its own.
    s.Command(ID_CONNECTION_TRACE);
    s.Command(ID_CONNECTION_TRACE);
    files = TraceFiles(title);
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ(text, Contents(files[0]));
    for (const std::string& f : files)
        DeleteFileA(f.c_str());
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }
