// textxfer.dll as a session uses it: created through COM, initialized on the
// session's event manager, spliced into the receive or send queue of a raw
// TCP method connected to a peer on loopback TCP.
#include <host/commmethod.h>
#include <host/configstore.h>
#include <host/cvutil32.h>
#include <host/textxfer.h>
#include <afxwin.h>
#include <afx/testhook.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <testsupport/peer.h>
#include <testsupport/session.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>
#include "textxfer_engine.h"

namespace {

using namespace orvatest;

// Runs the text-transfer object inside a working session. A typical test connects a Session to a
// loopback Peer, splices the object into a queue with Start, hands over the request, and then
// pumps until bytes, a file or the idle state appear. Captured files are compared with Captured,
// which translates the whole input in one call, so block boundaries must leave no trace in the
// file. Sent text is compared with what the peer received. Other tests cover the settings store
// and the COM rules.
std::string Captured(int mode, const std::string& in)
{
    std::string out(in.size() * 2, '\0');
    int n = textxfer::TranslateCapture(mode, reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                                       reinterpret_cast<uint8_t*>(&out[0]));
    return out.substr(0, size_t(n));
}

using Peer = orvatest::TcpPeer;

// The session side: event manager, raw TCP method, receive and send queues,
// the session's own queue ends and the text-transfer object.
class Session : public orvatest::TestSession {
public:
    // A null peer leaves the session unconnected, which is enough for the settings tests and for a
    // capture from a separate queue. The object is initialized on the event manager before the
    // connection is made.
    explicit Session(Peer* peer, int depth = 128)
        : TestSession(CLSID_RawTcpCommMethod, Options{COMM_TERM_WY60, nullptr, depth})
    {
        tx = Create<ITextTransfer>(CLSID_TextTransfer, IID_ITextTransfer);
        EXPECT_EQ(tx->Initialize(em), 1);
        if (peer)
            EXPECT_TRUE(ConnectTcp(peer->Port()) && peer->WaitAccepted());
    }
    ~Session() override
    {
        // Null after EndJob(true), which has already given up the reference.
        if (tx)
            tx->Release();
    }
    // Hides the base's Fire so that tests can pass the address of an argument structure; the
    // pointer travels as one event word.
    EVENTWORD Fire(const char* name, void* param) { return TestSession::Fire(name, reinterpret_cast<EVENTWORD>(param)); }
    // Words 0 and 5 hold the pauses after a character and after a line, and words 1 and 6 switch
    // them on, so a zero time turns that pause off. The echo-wait words 2, 3, 7 and 8 stay zero.
    void SetPace(LONG charMs, LONG lineMs)
    {
        CommPaceConfig pace{};
        pace.words[0] = charMs;
        pace.words[1] = charMs > 0;
        pace.words[5] = lineMs;
        pace.words[6] = lineMs > 0;
        Fire(COMM_EVENT_SETPACE, &pace);
    }
    // Starts a capture of every received byte into path.
    void StartCapture(const std::string& path, int capEOL, int overwrite = TEXT_CAP_OVERWRITE, int type = 1)
    {
        CTextxferConfig c;
        c.capturePath = path.c_str();
        c.CapEOL = capEOL;
        c.CapFileType = type;
        c.CapOverWrite = overwrite;
        // Start comes first and already puts the object in the capturing state; the request then
        // names the file. A failed ASSERT here leaves only this helper, so the calling test runs
        // on.
        ASSERT_EQ(tx->Start(FALSE, rq), 0);
        EXPECT_EQ(tx->GetState(), TEXT_STATE_CAPTURING);
        EXPECT_EQ(tx->SetCaptureRequest(&c), 0);
    }
    // Starts sending files ("a|b|") or, with text, a malloc copy of it.
    void StartSend(int eol, const std::string& files, const std::string* text = nullptr, const char* blank = "")
    {
        CTextxferConfig c;
        c.TranEOL = eol;
        c.TranBlankReplace = blank;
        c.sendFileList = files.c_str();
        char* block = nullptr;
        if (text) {
            // The block is handed over with SetSendRequest and not freed here. Its length is
            // passed separately, so no closing NUL is written and the text may hold NULs.
            block = static_cast<char*>(malloc(text->size() + 1));
            memcpy(block, text->data(), text->size());
        }
        ASSERT_EQ(tx->Start(TRUE, sq), 0);
        EXPECT_EQ(tx->SetSendRequest(&c, block, text ? int(text->size()) : 0), 0);
    }
    // Stops the running job, or lets the object go (as a closing session
    // does); either ends the job at once.
    void EndJob(bool release)
    {
        // The 2 s limit makes sure that ending a job does not wait for the rest of the data or for
        // a full queue to drain. The unsigned difference stays right when the tick count wraps.
        DWORD start = GetTickCount();
        if (release) {
            tx->Release();
            tx = nullptr;
        } else {
            tx->Stop();
            EXPECT_EQ(tx->GetState(), TEXT_STATE_IDLE);
        }
        EXPECT_LT(GetTickCount() - start, 2000u);
    }
    // False when the time runs out before the object is idle. Tests pump here instead of sleeping,
    // so the session side keeps running while the worker finishes.
    bool WaitIdle(DWORD ms = 20000)
    {
        return PumpUntil([&] { return tx->GetState() == TEXT_STATE_IDLE; }, ms);
    }

    ITextTransfer* tx = nullptr;
};

TEST(TextCapture, TenMiBFromThePeerAreCapturedExactlyInEachLineEndMode)
{
    const std::string data = orvatest::LineEndText(10 << 20, 7);
    for (int capEOL : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(capEOL);
        Peer peer;
        Session s(&peer);
        std::string path = TempPath("cap" + std::to_string(capEOL) + ".txt");
        s.StartCapture(path, capEOL);
        DWORD start = GetTickCount();
        peer.Send(data);
        // A byte's arrival at the terminal is taken as the sign that it has been captured, so Stop
        // comes only after the full count; an earlier Stop could leave a shorter file.
        ASSERT_TRUE(s.PumpUntil([&] { return s.received.size() >= data.size(); }, 120000));
        DWORD ms = GetTickCount() - start;
        s.tx->Stop();
        EXPECT_EQ(s.tx->GetState(), TEXT_STATE_IDLE);
        EXPECT_TRUE(s.received == data);   // the terminal gets every byte, unchanged
        std::string file = ReadFile(path);
        // Mode 4 depends on the capture type, here 1 for every byte, so its file must equal the
        // raw data just as in mode 0.
        int mode = textxfer::EffectiveCaptureMode(capEOL, 1);
        // The sizes are compared on their own to give a readable failure; the contents go through
        // EXPECT_TRUE so that a mismatch does not print 10 MiB.
        EXPECT_EQ(file.size(), Captured(mode, data).size());
        EXPECT_TRUE(file == Captured(mode, data));
        printf("capture mode %d: 10 MiB in %lu ms\n", capEOL, (unsigned long)ms);
        DeleteFileA(path.c_str());
    }
}

TEST(TextCapture, DisplayedTextIsWrittenAfterTheScreenAndByteCaptureIgnoresIt)
{
    std::string path = TempPath("text.txt");
    Session s(nullptr);
    // Without a peer the queue has no producer; a capture of displayed text
    // needs only the queue to be joined.
    IBlockWriter* producer = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
    IBlockQueue* q = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
    IBlockReader* consumer = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
    q->Init(16);
    ASSERT_EQ(q->Connect(producer, consumer), S_OK);
    CTextxferConfig c;
    c.capturePath = path.c_str();
    // With type 0 this mode puts a CR before a lone LF. The 8 bytes of "screen\r\n" already hold a
    // full pair and stay 8 bytes in the file, which the wait below counts on.
    c.CapEOL = TEXT_CAP_BYTYPE;
    c.CapFileType = 0;
    c.CapCopyScreen = 1;
    c.screenText = "screen\r\n";
    c.screenTextLength = 8;
    ASSERT_EQ(s.tx->Start(FALSE, q), 0);
    s.tx->SetCaptureRequest(&c);
    // The file opens on the worker; the screen text is its first content.
    ASSERT_TRUE(s.PumpUntil([&] { return ReadFile(path).size() == 8; }, 5000));
    // Three characters of displayed text, which reach the file as the four bytes "a\r\nb".
    TextCaptureArgs args{"a\nb", 3};
    EXPECT_EQ(s.Fire(TEXTXFER_EVENT_CAPTURE, &args), 0);
    s.tx->Stop();
    EXPECT_EQ(ReadFile(path), "screen\r\na\r\nb");
    // The queue is taken apart only after Stop has ended the job that was spliced into it.
    q->Disconnect();
    producer->Release();
    consumer->Release();
    q->Release();
    DeleteFileA(path.c_str());
}

TEST(TextCapture, ExistingFileQuestionAppendsOverwritesOrKeepsTheFile)
{
    struct Case {
        int button;
        const char* result;
    };
    // Append puts the screen text after the old content, overwrite replaces it, and cancel must
    // leave the file untouched.
    const Case cases[] = {{1001, "oldnew"}, {1002, "new"}, {IDCANCEL, "old"}};
    AfxTestHook::Install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        AfxTestHook::Reset();
        // The answer is lined up before the job starts, because the question comes up while the
        // test is pumping and nobody is there to press a button.
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(101).Press(c.button);
        std::string path = TempPath("exists.txt");
        WriteFile(path, "old");
        Peer peer;
        Session s(&peer);
        CTextxferConfig cfg;
        cfg.capturePath = path.c_str();
        cfg.CapOverWrite = TEXT_CAP_ASK;
        cfg.CapCopyScreen = 1;
        cfg.screenText = "new";
        cfg.screenTextLength = 3;
        ASSERT_EQ(s.tx->Start(FALSE, s.rq), 0);
        s.tx->SetCaptureRequest(&cfg);
        // Both conditions are needed: the prepared answer has been used up, and something was in
        // fact recorded.
        ASSERT_TRUE(s.PumpUntil([&] { return AfxTestHook::PendingAnswers() == 0 && !AfxTestHook::Records().empty(); }));
        if (c.button == IDCANCEL) {
            EXPECT_TRUE(s.WaitIdle(5000));   // abandoned: the job ends by itself
        }
        // After a cancel the job is already idle, so Stop must also work without one. After the
        // other buttons it may follow the answer closely, and the screen text must still be in the
        // file.
        s.tx->Stop();
        EXPECT_EQ(ReadFile(path), c.result);
        EXPECT_EQ(s.tx->GetState(), TEXT_STATE_IDLE);
        DeleteFileA(path.c_str());
    }
    AfxTestHook::Uninstall();
    AfxTestHook::Reset();
}

TEST(TextCapture, AFailedStartLeavesNoJobAndDataFlowsOn)
{
    Peer peer;
    Session s(&peer);
    // The file is opened on the worker, so Start and the request both succeed; the bad path shows
    // only when the object turns idle by itself.
    s.StartCapture("C:\\no-such-folder\\deeper\\cap.txt", 0);
    ASSERT_TRUE(s.WaitIdle(5000));
    // Bytes arriving now show that the receive queue is joined again after the failed job.
    peer.Send("after");
    EXPECT_TRUE(s.PumpUntil([&] { return s.received == "after"; }, 5000));

    // A queue without a producer refuses the pair.
    IBlockQueue* lone = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
    lone->Init(8);
    // The answer 1 means that nothing was spliced, and the state must not have changed.
    EXPECT_EQ(s.tx->Start(FALSE, lone), 1);
    EXPECT_EQ(s.tx->GetState(), TEXT_STATE_IDLE);
    lone->Release();
}

// Stopping the job, or releasing the object as a closing session does,
// leaves a file that holds a prefix of the stream, and the terminal still
// gets every byte.
TEST(TextCapture, StoppingOrClosingMidwayKeepsAPrefixAndLosesNoByte)
{
    const std::string data = orvatest::LineEndText(2 << 20, 11);
    enum How { STOP, CLOSE, STOP_WHILE_FULL };
    for (How how : {STOP, CLOSE, STOP_WHILE_FULL}) {
        SCOPED_TRACE(how);
        Peer peer;
        // The terminal side taking nothing fills its short queue: the worker
        // then holds a captured block it cannot pass on when the stop comes.
        Session s(&peer, how == STOP_WHILE_FULL ? 2 : 128);
        std::string path = TempPath("mid.txt");
        s.StartCapture(path, 0);
        peer.Send(data, 4096, 1);
        if (how == STOP_WHILE_FULL) {
            size_t size = 0;
            // Polls the file every 20 ms and ends once its size has stayed the same, and above
            // zero, for 300 ms. It sleeps and does not pump, because pumping would let the
            // terminal side drain the queue and the worker would never get stuck.
            for (DWORD start = GetTickCount(), still = start; GetTickCount() - still < 300;) {
                ASSERT_LT(GetTickCount() - start, 20000u) << "the capture never settled";
                Sleep(20);
                size_t now = ReadFile(path).size();
                if (now != size || now == 0)
                    still = GetTickCount();
                size = now;
            }
        } else {
            ASSERT_TRUE(s.PumpUntil([&] { return s.received.size() >= 256 * 1024; }));
        }
        s.EndJob(how == CLOSE);
        // The rest of the stream, including a block the worker held when the job ended, must still
        // reach the terminal.
        ASSERT_TRUE(s.PumpUntil([&] { return s.received.size() >= data.size(); }, 60000));
        EXPECT_TRUE(s.received == data);
        std::string file = ReadFile(path);
        // A block counts as captured before the terminal sees it, so the file holds at least the
        // 256 KiB already received. The full queue run has no such count, only a file that is not
        // empty.
        EXPECT_GE(file.size(), how == STOP_WHILE_FULL ? 1u : 256u * 1024);
        EXPECT_LT(file.size(), data.size());
        EXPECT_TRUE(data.compare(0, file.size(), file) == 0) << "each captured block once, in order";
        EXPECT_TRUE(DeleteFileA(path.c_str()));   // closed
    }
}

TEST(TextSend, FilesReachThePeerWithEachLineEndTranslation)
{
    std::string one = TempPath("one.txt"), two = TempPath("two.txt");
    // Mixes a CR LF, an empty line and a final lone CR, so the last line end of this file must be
    // complete before the "d" of the next one follows.
    WriteFile(one, "a\r\nb\n\nc\r");
    WriteFile(two, "d\n");
    struct Case {
        int eol;
        const char* blank;
        std::string expected;
    };
    // In the CR NUL row the lone CR after "c" gets no NUL, which makes 13 bytes. The last row puts
    // "-" before the LF that ends the empty line.
    const Case cases[] = {
        {TEXT_SEND_ASIS, "", "a\r\nb\n\nc\rd\n"},
        {TEXT_SEND_CR, "", "a\rb\r\rc\rd\r"},
        {TEXT_SEND_CRLF, "", "a\r\nb\r\n\r\nc\r\nd\r\n"},
        {TEXT_SEND_LF, "", "a\nb\n\nc\nd\n"},
        {TEXT_SEND_CRNUL, "", std::string("a\r\0b\r\0\r\0c\rd\r\0", 13)},
        {TEXT_SEND_ASIS, "-", "a\r\nb\n-\nc\rd\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eol);
        Peer peer;
        Session s(&peer);
        s.StartSend(c.eol, one + "|" + two + "|", nullptr, c.blank);
        ASSERT_TRUE(s.WaitIdle());
        // The object can be idle while bytes are still on their way to the peer, so their arrival
        // is awaited separately.
        EXPECT_TRUE(s.PumpUntil([&] { return peer.Received().size() >= c.expected.size(); }, 5000));
        EXPECT_EQ(peer.Received(), c.expected);
    }
    DeleteFileA(one.c_str());
    DeleteFileA(two.c_str());
}

TEST(TextSend, ListsWithoutATerminatedNameSendNothing)
{
    std::string one = TempPath("unterminated.txt");
    WriteFile(one, "x");
    // An empty list, a name without its closing "|", and a missing file ahead of a good one. The
    // last shows that a file that cannot be opened ends the job before the next file is tried.
    for (std::string list : {std::string(), one, TempPath("missing.txt") + "|" + one + "|"}) {
        Peer peer;
        Session s(&peer);
        s.StartSend(0, list);
        ASSERT_TRUE(s.WaitIdle());
        // Bytes that should not come cannot be waited for, so this gives them time to show up.
        Sleep(200);
        EXPECT_EQ(peer.Received(), "");
    }
    DeleteFileA(one.c_str());
}

TEST(TextSend, LargeTextBlockArrivesWhole)
{
    const std::string text = orvatest::LineEndText(3 << 20, 3);
    Peer peer;
    Session s(&peer);
    DWORD start = GetTickCount();
    // The file list is empty here; the text comes from the memory block alone.
    s.StartSend(TEXT_SEND_ASIS, "", &text);
    ASSERT_TRUE(s.WaitIdle(60000));
    ASSERT_TRUE(s.PumpUntil([&] { return peer.Received().size() >= text.size(); }, 60000));
    printf("send: 3 MiB in %lu ms\n", (unsigned long)(GetTickCount() - start));
    EXPECT_TRUE(peer.Received() == text);
}

TEST(TextSend, PacingPausesAfterCharactersAndLines)
{
    struct Case {
        LONG charMs, lineMs;
        DWORD atLeastMs;
    };
    const std::string text = "one\ntwo\nsix\nten\n";   // 16 characters, 4 lines
    // Four lines at 80 ms give 320 ms and 16 characters at 15 ms give 240 ms, each less 20 ms for
    // the coarse tick count. The bound counts the 16 source characters although 20 bytes go out,
    // so it is the lower of the two.
    const Case cases[] = {{0, 80, 4 * 80 - 20}, {15, 0, 16 * 15 - 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineMs);
        Peer peer;
        Session s(&peer);
        // Set before the job starts, so that the first character and line are already paced.
        s.SetPace(c.charMs, c.lineMs);
        DWORD start = GetTickCount();
        s.StartSend(TEXT_SEND_CRLF, "", &text);
        ASSERT_TRUE(s.WaitIdle());
        EXPECT_GE(GetTickCount() - start, c.atLeastMs);
        std::string expected = "one\r\ntwo\r\nsix\r\nten\r\n";
        EXPECT_TRUE(s.PumpUntil([&] { return peer.Received().size() >= expected.size(); }, 5000));
        EXPECT_EQ(peer.Received(), expected);
    }
}

// The echo waits: each character (or line) waits for the host's echo of it,
// at most the time-out. A host that echoes ends each wait at once; one that
// does not makes every wait run its time-out; the bytes are the same.
TEST(TextSend, EchoWaitsEndOnTheEchoOrTheirTimeOut)
{
    struct Case {
        bool perCharacter, echoing;
        DWORD atLeastMs, belowMs;
    };
    const std::string text = "one\ntwo\nsix\n";   // 12 characters, 3 lines
    const std::string expected = "one\r\ntwo\r\nsix\r\n";
    // The 12 characters become 15 with the added CRs: 15 waits of 60 ms, or 3 of 300 ms, both make
    // 900 ms, less 20 for the tick count. With an echo the limit of 2500 ms is below a single 3000
    // ms time-out, so one missed echo fails the test.
    const Case cases[] = {
        {true, true, 0, 2500},     // 15 characters, each echoed long before its 3 s time-out
        {true, false, 15 * 60 - 20, 15000},
        {false, true, 0, 2500},
        {false, false, 3 * 300 - 20, 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.perCharacter ? "character" : "line") << (c.echoing ? " echoed" : ""));
        Peer peer;
        peer.Echo(c.echoing);
        Session s(&peer);
        // The document reports every received block; this session stands in for it.
        s.onBlock = [&](const CommDataBlock* b) {
            struct {
                const BYTE* data;
                DWORD length;
            } args = {b->data, b->length};
            // The watch leaves the answer to the event's other handlers (the recorder's).
            EXPECT_EQ(s.Fire("RecordIncomingDataEvent", &args), 5);
        };
        struct Recorder : CEventHandlerBase {
            int Invoke(void** args) override
            {
                // Puts 5 in the word that Fire returns. The text-transfer handler runs afterwards,
                // so getting 5 back shows that it left the answer alone.
                static_cast<EVENTWORD*>(*args)[0] = 5;
                return 1;
            }
        } recorder;
        // The recorder is declared first so that it outlives its subscription.
        CEventSubscription recording(s.em, "RecordIncomingDataEvent", &recorder);
        // The text-transfer object comes after the recorder, so its handler runs last.
        s.tx->Release();
        s.tx = Create<ITextTransfer>(CLSID_TextTransfer, IID_ITextTransfer);
        ASSERT_EQ(s.tx->Initialize(s.em), 1);
        CommPaceConfig pace{};
        // Words 2 and 3 are the time-out and switch of the wait after a character, 7 and 8 those
        // of the wait after a line; only one pair is set in a run.
        pace.words[c.perCharacter ? 2 : 7] = c.echoing ? 3000 : (c.perCharacter ? 60 : 300);
        pace.words[c.perCharacter ? 3 : 8] = 1;
        s.Fire(COMM_EVENT_SETPACE, &pace);
        DWORD start = GetTickCount();
        s.StartSend(TEXT_SEND_CRLF, "", &text);
        ASSERT_TRUE(s.WaitIdle());
        DWORD took = GetTickCount() - start;
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LT(took, c.belowMs);
        EXPECT_TRUE(s.PumpUntil([&] { return peer.Received().size() >= expected.size(); }, 5000));
        EXPECT_EQ(peer.Received(), expected);
        if (c.echoing)
            EXPECT_TRUE(s.PumpUntil([&] { return s.received == expected; }, 5000));
    }
}

TEST(TextSend, StoppingOrClosingMidwaySendsAPrefixAndEndsTheWorker)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + "\n";
    for (bool close : {false, true}) {
        SCOPED_TRACE(close);
        Peer peer;
        Session s(&peer);
        // At 5 ms a line, 2000 lines take about 10 s or more, so the job is still far from its end
        // when 100 bytes have arrived.
        s.SetPace(0, 5);
        s.StartSend(TEXT_SEND_ASIS, "", &text);
        ASSERT_TRUE(s.PumpUntil([&] { return peer.Received().size() > 100; }));
        s.EndJob(close);
        // Lets bytes already under way arrive, so that got is final; the key check below compares
        // against exactly got plus "k".
        Sleep(200);
        std::string got = peer.Received();
        EXPECT_LT(got.size(), text.size());
        EXPECT_TRUE(text.compare(0, got.size(), got) == 0);
        // Typed keys go to the host again.
        CommDataBlock* b = AllocCommDataBlock();
        memcpy(b->data, "k", 1);
        b->length = 1;
        // The key enters through the session's own writer. Its arrival right behind the prefix
        // shows that the send queue is joined again and that no more of the text follows.
        ASSERT_EQ(s.sessionWriter->PutBlock(b), S_OK);
        EXPECT_TRUE(s.PumpUntil([&] { return peer.Received() == got + "k"; }, 5000))
            << got.size() << " bytes before the key";
    }
}

TEST(TextSettings, XferTextSectionRoundTripsThroughTheSettingsStore)
{
    std::string path = TempPath("session.cvw");
    DeleteFileA(path.c_str());
    {
        // The block ends this session before the next one begins, so the second can get the values
        // only from the file.
        Session s(nullptr);
        CTextxferConfig c;
        c.TranEOL = 2;
        c.TranBlankReplace = "^M";
        c.CapCopyScreen = 1;
        c.CapDefFileName = "log";
        c.CapFileType = 1;
        c.CapOverWrite = 1;
        c.CapEOL = 3;
        EXPECT_EQ(s.Fire(TEXTXFER_EVENT_SETCONFIG, &c), 0);
        IConfigReadWrite* store = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
        ASSERT_EQ(store->Open(path.c_str(), CONFIG_WRITE, "Textxfer", nullptr), S_OK);
        // The same event saves or loads, depending on whether the store was opened for writing, as
        // here, or for reading, as below.
        EXPECT_EQ(s.Fire(CONFIG_EVENT_USINGFILE, store), 1);
        store->Close();
        store->Release();
    }
    std::string ini = ReadFile(path);
    EXPECT_NE(ini.find("[Xfer-Text]"), std::string::npos);
    EXPECT_NE(ini.find("CapDefFileName=log"), std::string::npos);
    Session s(nullptr);
    IConfigReadWrite* store = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    ASSERT_EQ(store->Open(path.c_str(), CONFIG_READ, "Textxfer", nullptr), S_OK);
    EXPECT_EQ(s.Fire(CONFIG_EVENT_USINGFILE, store), 1);
    store->Release();
    CTextxferConfig got;
    EXPECT_EQ(s.Fire(TEXTXFER_EVENT_GETCONFIG, &got), 0);
    EXPECT_EQ(got.TranEOL, 2);
    // The replacement comes back as the two characters '^' and 'M', not as a carriage return.
    EXPECT_EQ(std::string(got.TranBlankReplace), "^M");
    EXPECT_EQ(got.CapCopyScreen, 1);
    EXPECT_EQ(std::string(got.CapDefFileName), "log");
    EXPECT_EQ(got.CapFileType, 1);
    EXPECT_EQ(got.CapOverWrite, 1);
    EXPECT_EQ(got.CapEOL, 3);
    DeleteFileA(path.c_str());
}

TEST(TextModule, ServesOnlyItsInterfaceAndRefusesAggregation)
{
    ITextTransfer* tx = Create<ITextTransfer>(CLSID_TextTransfer, IID_ITextTransfer);
    IUnknown* other = nullptr;
    EXPECT_EQ(tx->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    // Starts as 5 so that the zero below proves that the call wrote to it.
    long out = 5;
    EXPECT_EQ(tx->Reserved1(&out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(tx->GetState(), TEXT_STATE_IDLE);
    EXPECT_EQ(tx->Start(FALSE, nullptr), 1);   // not initialized
    IUnknown* inner = nullptr;
    // COM lets an outer object ask only for IUnknown, so the request is well formed and the
    // refusal comes from the factory's own check.
    EXPECT_NE(CoCreateInstance(CLSID_TextTransfer, tx, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              S_OK);
    EXPECT_EQ(inner, nullptr);
    tx->Release();
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    // textxfer.dll serves only the text-transfer class, so the list also names another server for
    // the queue, TCP and settings classes the tests create.
    options.servers = {"orvasvc.dll", "textxfer.dll"};
    return orvatest::RunTests(argc, argv, options);
}
