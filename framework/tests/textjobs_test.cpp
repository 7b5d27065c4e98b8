// Text capture and send through a whole session: the emulator document makes
// its capture object over textxfer.dll while it loads, its settings come from
// the session file's "Xfer-Text" section, and the jobs run on the
// connection's own queues, on the loopback method and against a peer on
// loopback TCP. Stopping or closing the session ends a job with a consistent
// file and no thread left behind.
#include "personality.h"

#include <host/textxfer.h>
#include <testsupport/peer.h>
#include <testsupport/wintest.h>
#include <textxfer_engine.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>


namespace {

std::string Session(const std::string& method, const std::string& more)
{
    return "[Session Settings]\r\nCommunication Method=" + method + "\r\n" + more;
}

bool Open(TestSession& s, const char* name, const std::string& text)
{
    UseInventory(s);
    s.doc->SetStartupMode(STARTUP_CONNECT, FALSE);
    return s.doc->OnOpenDocument(WriteFile(name, text).c_str()) &&
           PumpUntil([&] { return s.doc->IsConnected() != FALSE; }, 10000);
}

std::string Captured(int mode, const std::string& in)
{
    std::string out(in.size() * 2, '\0');
    int n = textxfer::TranslateCapture(mode, reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                                       reinterpret_cast<uint8_t*>(&out[0]));
    return out.substr(0, size_t(n));
}

std::string Screen(CTestEmDoc* doc)
{
    std::string all;
    for (auto& r : doc->Runs())
        all += r.bytes;
    return all;
}

int ThreadCount()
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 t{sizeof t};
    int n = 0;
    for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
        n += t.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return n;
}

// Every capture mode of the session file, on the loopback method: the file
// holds the received bytes as the mode says while the emulator still gets
// every byte, once, in order.
TEST(TextJobs, CaptureThroughTheSessionFollowsTheSessionFile)
{
    const std::string data = orvatest::LineEndText(24 * 1024, 11);   // 24 blocks through the paced hand-over
    for (int capEOL : {0, 1, 2, 3}) {
        SCOPED_TRACE(capEOL);
        TestSession s;
        ASSERT_TRUE(Open(s, "capture.cvw",
                         Session("Loopback", "[Xfer-Text]\r\nCapFileType=1\r\nCapOverWrite=0\r\nCapEOL=" +
                                                 std::to_string(capEOL) + "\r\n")));
        ASSERT_NE(s.doc->GetCaptureSession(), nullptr);
        const std::string path = TempFile("session" + std::to_string(capEOL) + ".cap");
        ASSERT_TRUE(s.doc->StartCapture(path.c_str()));
        EXPECT_EQ(s.doc->GetTextTransferState(), TEXT_STATE_CAPTURING);
        EXPECT_FALSE(s.doc->StartSendFiles("x|"));   // one job at a time

        ILoopbackControl* loop = LoopbackOf(s.doc->GetEventManager());
        ASSERT_NE(loop, nullptr);
        loop->Feed(reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
        ASSERT_TRUE(PumpUntil([&] { return Screen(s.doc).size() >= data.size(); }, 30000));
        s.doc->StopTextTransfer();
        EXPECT_EQ(s.doc->GetTextTransferState(), TEXT_STATE_IDLE);
        EXPECT_TRUE(Screen(s.doc) == data);
        EXPECT_TRUE(ReadFile(path) == Captured(capEOL, data));
        loop->Release();
        DeleteFileA(path.c_str());
    }
}

// A file sent through the session reaches the loopback host with the session
// file's line-end translation; typed keys reach it again afterwards.
TEST(TextJobs, SendThroughTheSessionTranslatesLineEnds)
{
    struct Case {
        int tranEOL;
        const char* expected;
    } const cases[] = {
        {0, "a\r\nb\n\nc\r"},
        {1, "a\rb\r\rc\r"},
        {2, "a\r\nb\r\n\r\nc\r\n"},
        {3, "a\nb\n\nc\n"},
    };
    const std::string file = WriteFile("send.txt", "a\r\nb\n\nc\r");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tranEOL);
        TestSession s;
        ASSERT_TRUE(Open(s, "send.cvw", Session("Loopback", "[Xfer-Text]\r\nTranEOL=" + std::to_string(c.tranEOL) + "\r\n")));
        ILoopbackControl* loop = LoopbackOf(s.doc->GetEventManager());
        ASSERT_NE(loop, nullptr);
        ASSERT_TRUE(s.doc->StartSendFiles((file + "|").c_str()));
        ASSERT_TRUE(PumpUntil([&] { return s.doc->GetTextTransferState() == TEXT_STATE_IDLE; }, 10000));
        const std::string expected = c.expected;
        ASSERT_EQ(loop->WaitSent(DWORD(expected.size()), 5000), S_OK);
        CKey key('k', 0, WM_CHAR);
        s.doc->KeyboardReceive(&key);
        ASSERT_EQ(loop->WaitSent(DWORD(expected.size() + 1), 5000), S_OK);
        std::string sent(expected.size() + 1, '\0');
        DWORD total = 0;
        loop->GetSent(reinterpret_cast<BYTE*>(&sent[0]), DWORD(sent.size()), &total);
        EXPECT_EQ(total, expected.size() + 1);
        EXPECT_EQ(sent, expected + "k");
        loop->Release();
    }
}

// Against a host on loopback TCP that echoes: pasted text waits for the echo
// of each line, the peer gets exactly the translated bytes, and the echo
// reaches the emulator.
TEST(TextJobs, PasteToATcpPeerWaitsForTheEchoOfEachLine)
{
    orvatest::TcpPeer peer;
    peer.Echo(true);
    TestSession s;
    ASSERT_TRUE(Open(s, "peer.cvw",
                     Session("TCP", "[TCP]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(peer.Port()) +
                                        "\r\n[Xfer-Text]\r\nTranEOL=2\r\n")));
    CommPaceConfig pace{};
    pace.words[7] = 5000;   // a line waits at most 5 s for its echo
    pace.words[8] = 1;
    FireNamedEvent(s.doc->GetEventManager(), COMM_EVENT_SETPACE, EVENTWORD(&pace));
    const std::string text = "first\nsecond\nthird\n", expected = "first\r\nsecond\r\nthird\r\n";
    DWORD start = GetTickCount();
    s.doc->PasteText(text.c_str(), -1);
    EXPECT_EQ(s.doc->GetTextTransferState(), TEXT_STATE_SENDING);
    ASSERT_TRUE(PumpUntil([&] { return s.doc->GetTextTransferState() == TEXT_STATE_IDLE; }, 20000));
    EXPECT_LT(GetTickCount() - start, 5000u);   // every wait ended on its echo
    ASSERT_TRUE(peer.WaitReceived(expected.size()));
    EXPECT_EQ(peer.Received(), expected);
    EXPECT_TRUE(PumpUntil([&] { return Screen(s.doc).find(expected) != std::string::npos; }, 5000));
}

// A host on loopback TCP sends a capture's worth of data in pieces; the
// session is stopped, or closed, while it runs: what the file holds is the
// start of what arrived, and the job's thread is gone.
TEST(TextJobs, StoppingOrClosingDuringAJobLeavesAConsistentFileAndNoThread)
{
    const std::string data = orvatest::LineEndText(256 * 1024, 5);
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "stop");
        orvatest::TcpPeer peer;
        auto s = std::make_unique<TestSession>();
        ASSERT_TRUE(Open(*s, "mid.cvw",
                         Session("TCP", "[TCP]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(peer.Port()) +
                                            "\r\n[Xfer-Text]\r\nCapFileType=1\r\nCapOverWrite=0\r\n")));
        ASSERT_TRUE(peer.WaitAccepted());
        const int threads = ThreadCount();
        const std::string path = TempFile("mid.cap");
        ASSERT_TRUE(s->doc->StartCapture(path.c_str()));
        peer.Send(data, 4096, 5);
        ASSERT_TRUE(PumpUntil([&] { return Screen(s->doc).size() > 16 * 1024; }, 20000));
        // Bounded, not instant: a wait without a way out would never end,
        // while a machine loaded with other test programs can take seconds.
        const DWORD bound = 10000;
        DWORD start = GetTickCount();
        if (close) {
            EXPECT_LT(s->CloseDocument(), bound);
            s.reset();
        } else {
            s->doc->StopTextTransfer();
            EXPECT_EQ(s->doc->GetTextTransferState(), TEXT_STATE_IDLE);
        }
        EXPECT_LT(GetTickCount() - start, bound);
        std::string file = ReadFile(path);
        EXPECT_GT(file.size(), 0u);
        EXPECT_LT(file.size(), data.size());
        size_t diff = 0;
        while (diff < file.size() && diff < data.size() && file[diff] == data[diff])
            ++diff;
        EXPECT_TRUE(data.compare(0, file.size(), file) == 0) << "the file is not the start of the data: " << file.size()
                                                             << " bytes, first difference at " << diff;
        EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threads; }, 3000)) << ThreadCount() << " > " << threads;
        DeleteFileA(path.c_str());
    }
}

// A paste to a host on loopback TCP, paced by lines, is cut short by a stop
// or by closing the session: the host has the start of the translated text,
// typed keys go out again after a stop, and the job's thread is gone.
TEST(TextJobs, StoppingOrClosingDuringASendEndsItWithAPrefixSent)
{
    std::string text;
    for (int i = 0; text.size() < 64 * 1024; ++i)
        text += "line " + std::to_string(i) + "\n";
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "stop");
        orvatest::TcpPeer peer;
        auto s = std::make_unique<TestSession>();
        ASSERT_TRUE(Open(*s, "paste.cvw",
                         Session("TCP", "[TCP]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(peer.Port()) + "\r\n")));
        ASSERT_TRUE(peer.WaitAccepted());
        const int threads = ThreadCount();
        CommPaceConfig pace{};
        pace.words[5] = 5;   // 5 ms after each line
        pace.words[6] = 1;
        FireNamedEvent(s->doc->GetEventManager(), COMM_EVENT_SETPACE, EVENTWORD(&pace));
        s->doc->PasteText(text.c_str(), -1);
        ASSERT_TRUE(PumpUntil([&] { return peer.Received().size() > 1000; }, 10000));
        DWORD start = GetTickCount();
        if (close) {
            s->CloseDocument();
            s.reset();
        } else {
            s->doc->StopTextTransfer();
            EXPECT_EQ(s->doc->GetTextTransferState(), TEXT_STATE_IDLE);
        }
        EXPECT_LT(GetTickCount() - start, 3000u);
        PumpFor(200);
        const std::string got = peer.Received();
        EXPECT_LT(got.size(), text.size());
        EXPECT_TRUE(text.compare(0, got.size(), got) == 0) << "the host did not get the start of the text";
        if (!close) {
            CKey key('k', 0, WM_CHAR);
            s->doc->KeyboardReceive(&key);
            EXPECT_TRUE(PumpUntil([&] { return peer.Received() == got + "k"; }, 5000));
        }
        EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threads; }, 3000)) << ThreadCount() << " > " << threads;
    }
}

}  // namespace
