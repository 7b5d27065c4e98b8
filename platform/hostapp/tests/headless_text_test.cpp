// orvahost.exe --headless --capture and --send-text through a whole Wyse
// session: on the loopback method with fed host data, and against a peer on
// loopback TCP. What is captured and how text is sent follow the session's
// "Xfer-Text" settings, given here with --set.
#include <winsock2.h>

#include <gtest/gtest.h>
#include <testsupport/peer.h>
#include <testsupport/wintest.h>
#include <textxfer_engine.h>


#include "hostrun.h"

namespace {

class HeadlessText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        available = ::GetFileAttributesA((BinDir() + "wyemul.dll").c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!available)
            return;
        for (const char* dll : {"orvasvc.dll", "orvacomp.dll", "textxfer.dll", "wyemul.dll"})
            ASSERT_TRUE(RegisterServer(dll)) << dll;
    }
    void SetUp() override
    {
        if (!available)
            GTEST_SKIP() << "wyemul.dll is not built";
    }
    static RunResult Host(const std::string& args)
    {
        return RunProgram("orvahost.exe", "--headless --personality wyemul --timeout-ms 30000 " + args);
    }
    static std::string Temp(const std::string& name, const std::string& data)
    {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        std::string path = std::string(dir) + "orva_text_" + std::to_string(GetCurrentProcessId()) + "_" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::string data;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f)
            return "<none>";
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            data.append(buf, n);
        fclose(f);
        return data;
    }
    static bool available;
};
bool HeadlessText::available = false;

// Every fed byte lands in the capture file as the line-end mode says.
TEST_F(HeadlessText, CaptureHoldsTheFedDataAsTheSettingsSay)
{
    const std::string data = orvatest::LineEndText(16 * 1024, 3);
    const std::string feed = Temp("feed.bin", data);
    for (int capEOL : {0, 2, 3}) {
        SCOPED_TRACE(capEOL);
        const std::string out = Temp("capture.cap", "old text");
        RunResult r = Host("--connect loopback --set Xfer-Text/CapFileType=1 --set Xfer-Text/CapOverWrite=0"
                           " --set Xfer-Text/CapEOL=" + std::to_string(capEOL) + " --feed \"" + feed +
                           "\" --capture \"" + out + "\"");
        ASSERT_EQ(r.exitCode, 0u) << r.err;
        std::string expected(data.size() * 2, '\0');
        expected.resize(size_t(textxfer::TranslateCapture(capEOL, reinterpret_cast<const uint8_t*>(data.data()),
                                                          data.size(), reinterpret_cast<uint8_t*>(&expected[0]))));
        EXPECT_TRUE(Read(out) == expected) << Read(out).size() << " bytes, not " << expected.size();
    }
    // Appending keeps what the file held.
    const std::string out = Temp("append.cap", "before|");
    RunResult r = Host("--connect loopback --set Xfer-Text/CapFileType=1 --set Xfer-Text/CapOverWrite=1 --feed \"" +
                       feed + "\" --capture \"" + out + "\"");
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(Read(out) == "before|" + data);
}

// A run has nobody to ask about an existing file, and a file that cannot be
// written is a failed step, not a silent success.
TEST_F(HeadlessText, CaptureRefusesToGuessAndReportsAFileItCannotWrite)
{
    const std::string out = Temp("exists.cap", "keep me");
    RunResult r = Host("--connect loopback --capture \"" + out + "\"");
    EXPECT_EQ(r.exitCode, 2u) << r.err;
    EXPECT_NE(r.err.find("CapOverWrite"), std::string::npos) << r.err;
    EXPECT_EQ(Read(out), "keep me");

    r = Host("--connect loopback --set Xfer-Text/CapOverWrite=0 --capture Z:\\no\\such\\dir\\x.cap --wait-ms 300");
    EXPECT_EQ(r.exitCode, 8u) << r.err;
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
}

// A text file sent to a host on loopback TCP arrives with the session's
// line-end translation, byte for byte.
TEST_F(HeadlessText, SendTextReachesAPeerOnLoopbackTcp)
{
    struct Case {
        int tranEOL;
        std::string expected;
    } const cases[] = {
        {0, "one\r\ntwo\nthree\r"},
        {2, "one\r\ntwo\r\nthree\r\n"},
        {3, "one\ntwo\nthree\n"},
    };
    const std::string file = Temp("send.txt", "one\r\ntwo\nthree\r");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tranEOL);
        orvatest::TcpPeer peer;
        RunResult r = Host("--connect tcp://127.0.0.1:" + std::to_string(peer.Port()) +
                           " --set Xfer-Text/TranEOL=" + std::to_string(c.tranEOL) + " --send-text \"" + file + "\"");
        ASSERT_EQ(r.exitCode, 0u) << r.err;
        ASSERT_TRUE(peer.WaitClosed());
        EXPECT_EQ(peer.Received(), c.expected);
    }
    RunResult r = Host("--connect loopback --send-text Z:\\no\\such.txt");
    EXPECT_EQ(r.exitCode, 2u) << r.err;
}

}  // namespace
