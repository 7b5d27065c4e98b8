// The connection: packing of outgoing bytes, the receive pump (hold, partial
// consumption, discard), the send-string event, and the base document's
// receive text.
#include "personality.h"

#include <host/cvutil32.h>
#include <gtest/gtest.h>

#include <deque>

namespace {

// A data sink that consumes a chosen number of bytes of the next block.
class TestSink : public CDataCallback {
public:
    // Guards the received text, which is appended to on delivery while the test thread reads it
    // through Received.
    std::mutex lock;
    std::string received;
    std::deque<int> leave;   // bytes to leave unconsumed, per call
    int calls = 0;
    int ProtectedCommReceive(void* data, int length) override
    {
        std::lock_guard<std::mutex> g(lock);
        ++calls;
        // With no entry left the sink consumes everything. With leave = {60} and a block of 100
        // bytes it keeps the first 40 and returns 60; the next call returns 0.
        int rest = leave.empty() ? 0 : leave.front();
        if (!leave.empty())
            leave.pop_front();
        // An entry in leave must not exceed the length of its block: a negative difference would
        // turn into a huge size_t.
        received.append(static_cast<char*>(data), size_t(length - rest));
        return rest;
    }
    BOOL IsConnectionLocked() override { return FALSE; }
    std::string Received()
    {
        std::lock_guard<std::mutex> g(lock);
        return received;
    }
};

// Returns null if the class cannot be created. Otherwise the caller owns the reference and must
// release it.
IEventManager* CreateEvents()
{
    IEventManager* events = nullptr;
    CoCreateInstance(CLSID_EventManager, nullptr, CLSCTX_INPROC_SERVER, IID_IEventManager,
                     reinterpret_cast<void**>(&events));
    return events;
}

// T and iid must name the same interface: the cast takes whatever pointer comes back for iid, and
// the compiler cannot check the pair. The caller owns the reference.
template <class T>
T* CreateQueueObject(const IID& iid)
{
    T* p = nullptr;
    CoCreateInstance(CLSID_BlockQueue, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p));
    return p;
}

// Members are initialized in the order of declaration, so events must stay above connection, whose
// constructor takes it. The sink is declared later, but the destructor body deletes the connection
// before any member is destroyed, so the connection never outlives its sink.
struct LoopbackConnection {
    IEventManager* events = CreateEvents();
    CConnection* connection = new CConnection(events);
    TestSink sink;
    ILoopbackControl* loop = nullptr;
    LoopbackConnection()
    {
        // If Create fails, loop stays null. A constructor cannot report that to gtest, so tests
        // check loop or the result of Connect before they feed anything.
        if (connection->Create(&CLSID_LoopbackCommMethod, &sink, 0x409, nullptr, COMM_TERM_NONE, nullptr))
            connection->GetMethod()->QueryInterface(IID_ILoopbackControl, reinterpret_cast<void**>(&loop));
    }
    ~LoopbackConnection()
    {
        // The control interface belongs to the connection's method, so it is released before the
        // connection goes. The event manager goes last because the connection was built on it.
        if (loop)
            loop->Release();
        delete connection;
        events->Release();
    }
    // A result of 0 only means that connecting has started. The connected state follows later,
    // hence the wait.
    bool Connect()
    {
        if (connection->Connect() != 0)
            return false;
        return PumpUntil([&] { return connection->IsConnected() != FALSE; }, 5000);
    }
    void Feed(const std::string& s) { loop->Feed(reinterpret_cast<const BYTE*>(s.data()), DWORD(s.size())); }
};

int ReceiveCount(CConnection* c)
{
    int n = 0;
    c->GetReceiveReader()->GetCount(&n);
    return n;
}

}  // namespace

TEST(Connection, SendPacksBytesIntoBlocksAndMarksTheLastOne)
{
    LoopbackConnection lc;
    ASSERT_NE(lc.loop, nullptr);
    // A reader spliced into the send queue shows the blocks as they were put.
    IBlockWriter* writer = CreateQueueObject<IBlockWriter>(IID_IBlockWriter);
    IBlockReader* reader = CreateQueueObject<IBlockReader>(IID_IBlockReader);
    ASSERT_TRUE(writer && reader);
    writer->Init();
    reader->Init(0);
    // From here on the blocks put into the send queue come out at this reader, so the test sees
    // them without a connected method.
    ASSERT_EQ(lc.connection->GetSendQueue()->Attach(writer, reader), S_OK);

    // 2500 bytes split into 1024 + 1024 + 452, and only the final block may carry the flag.
    // Exactly 1024 bytes give one block with no empty one after it. A send of 0 bytes still puts
    // one empty block, so the end mark is not lost.
    struct Case {
        int length;
        BOOL last;
        std::vector<DWORD> lengths;
        std::vector<DWORD> lastFlags;
    } cases[] = {
        {2500, TRUE, {1024, 1024, 452}, {0, 0, 1}},
        {2500, FALSE, {1024, 1024, 452}, {0, 0, 0}},
        {1024, TRUE, {1024}, {1}},
        {0, TRUE, {0}, {1}},
    };
    std::vector<BYTE> data(2500);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = BYTE(i * 13);
    for (const Case& c : cases) {
        EXPECT_TRUE(lc.connection->Send(data.data(), c.length, c.last));
        std::vector<DWORD> lengths, flags;
        std::vector<BYTE> joined;
        CommDataBlock* b = nullptr;
        // The loop runs until the queue has no block left, so the next case starts empty. Each
        // block taken belongs to the test, which must free it.
        while (reader->GetBlock(&b) == S_OK) {
            lengths.push_back(b->length);
            flags.push_back(b->lastBlock);
            EXPECT_EQ(b->session, 1u);
            joined.insert(joined.end(), b->data, b->data + b->length);
            FreeCommDataBlock(b);
        }
        EXPECT_EQ(lengths, c.lengths) << c.length << " bytes";
        EXPECT_EQ(flags, c.lastFlags) << c.length << " bytes, last " << c.last;
        // This form of std::equal compares only as many bytes as were joined. That none are
        // missing is covered by the check of the lengths.
        EXPECT_TRUE(std::equal(joined.begin(), joined.end(), data.begin()));
    }
    // Undo the splice while the connection and its queue still exist; lc deletes them at the end
    // of the test.
    lc.connection->GetSendQueue()->Detach(writer, reader);
    writer->Release();
    reader->Release();
}

TEST(Connection, SendStringEventSendsTheNotationEvenUnconnected)
{
    LoopbackConnection lc;
    ASSERT_NE(lc.loop, nullptr);
    ASSERT_FALSE(lc.connection->IsConnected());
    IBlockWriter* writer = CreateQueueObject<IBlockWriter>(IID_IBlockWriter);
    IBlockReader* reader = CreateQueueObject<IBlockReader>(IID_IBlockReader);
    ASSERT_TRUE(writer && reader);
    writer->Init();
    reader->Init(0);
    ASSERT_EQ(lc.connection->GetSendQueue()->Attach(writer, reader), S_OK);
    // The event reaches the connection through the manager it was built with. The six characters
    // of the notation become three bytes, with <CR> turned into a single carriage return.
    EXPECT_EQ(FireNamedEvent(lc.events, "SendStringEvent", EVENTWORD("ls<CR>"), -1), 0);
    CommDataBlock* b = nullptr;
    // The block is read without any wait, so it must be queued by the time the event returns.
    ASSERT_EQ(reader->GetBlock(&b), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->data), b->length), "ls\r");
    EXPECT_EQ(b->lastBlock, 1u);
    FreeCommDataBlock(b);
    lc.connection->GetSendQueue()->Detach(writer, reader);
    writer->Release();
    reader->Release();
}

TEST(Connection, HeldBlocksStayQueuedUntilTheHoldEnds)
{
    LoopbackConnection lc;
    ASSERT_TRUE(lc.Connect());
    lc.connection->GetPump()->m_bHold = TRUE;   // the pump's own hold, the method still delivers
    lc.Feed("held back");
    // Waiting for the count first proves that the block has arrived. The extra 100 ms then give a
    // pump that ignored the hold time to deliver it.
    ASSERT_TRUE(PumpUntil([&] { return ReceiveCount(lc.connection) == 1; }, 3000));
    PumpFor(100);
    EXPECT_EQ(lc.sink.Received(), "");
    // Ending the hold must also restart delivery: neither a kick nor new data follows.
    lc.connection->SetHold(FALSE);
    ASSERT_TRUE(PumpUntil([&] { return lc.sink.Received() == "held back"; }, 3000));
    EXPECT_EQ(ReceiveCount(lc.connection), 0);
}

TEST(Connection, UnconsumedBytesGoBackToTheHeadAndWaitForAKick)
{
    LoopbackConnection lc;
    ASSERT_TRUE(lc.Connect());
    // The first 40 bytes are 'a', the rest are digits starting at '0', so a split at any place
    // other than 40 changes the compared text.
    std::string block(100, 'a');
    for (int i = 40; i < 100; ++i)
        block[i] = char('0' + i % 10);
    // Set before the feed, because the sink looks at it as soon as the block arrives. The single
    // entry applies to the first call only.
    lc.sink.leave = {60};
    lc.Feed(block);
    ASSERT_TRUE(PumpUntil([&] { return lc.sink.calls == 1; }, 3000));
    // Without a kick the remainder must not be offered again, so the sink still holds 40 bytes
    // after this pause.
    PumpFor(100);
    EXPECT_EQ(lc.sink.Received(), block.substr(0, 40));
    ASSERT_EQ(ReceiveCount(lc.connection), 1);   // the 60 bytes after the match
    lc.connection->Kick();
    ASSERT_TRUE(PumpUntil([&] { return lc.sink.Received() == block; }, 3000));
    // Two calls in all: one took 40 bytes, the other the remaining 60.
    EXPECT_EQ(lc.sink.calls, 2);
}

TEST(Connection, BlocksAfterABeginDisconnectAreDroppedUntilTheNextConnect)
{
    LoopbackConnection lc;
    ASSERT_TRUE(lc.Connect());
    lc.connection->OnBeginDisconnect();
    lc.Feed("dropped");
    // Waiting for the delivery rules out that the block is merely late: an empty sink now means it
    // was discarded.
    ASSERT_EQ(lc.loop->WaitDelivered(3000), S_OK);
    EXPECT_EQ(lc.sink.Received(), "");
    lc.connection->OnBeginConnect();
    lc.Feed("kept");
    // The exact match also shows that the earlier block was not kept somewhere and delivered after
    // the reconnect.
    ASSERT_TRUE(PumpUntil([&] { return lc.sink.Received() == "kept"; }, 3000));
}

TEST(Connection, WithoutAMethodEveryOperationAnswersSafely)
{
    // Create has not been called, so there is no method to forward to, and there is no event
    // manager either. Each call has to answer with its fixed result.
    CConnection c(nullptr);
    EXPECT_EQ(c.Connect(), ERROR_COMM_INVALID);
    EXPECT_EQ(c.Disconnect(), ERROR_COMM_INVALID);
    EXPECT_EQ(c.GetCommState(), STATE_COMM_NOTCONNECTED);
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(c.GetHostName(), nullptr);
    EXPECT_TRUE(c.UpdateMenu(nullptr));
    EXPECT_FALSE(c.Send(reinterpret_cast<const BYTE*>("x"), 1, TRUE));
    GUID none = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    TestSink sink;
    // A failed Create must leave the connection in the same state as before, without a method.
    EXPECT_FALSE(c.Create(&none, &sink, 0x409, nullptr, COMM_TERM_NONE, nullptr));
    EXPECT_FALSE(c.HasMethod());
}

TEST(BaseDocument, ReceivedTextKeepsPrintablesEndsLinesAndMarksEscape)
{
    TestSession s;
    // A carriage return becomes a full line end and the line feed after it is dropped, so "\r\n"
    // is not doubled. Escape turns into 0x9e. Other control characters, the tab, 0x7f and 0xe9
    // vanish, which leaves only the "z" of the last case.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"ab 1,2.", "ab 1,2."},
        {"line\r\nnext\r", "line\r\nnext\r\n"},
        {"\x1b[1m", "\x9e[1m"},
        {std::string("\x01\x07\t\x7f\xe9z", 6), "z"},
    };
    for (const Case& c : cases) {
        // The document appends to this text on each receive, so it has to be emptied between
        // cases.
        s.doc->added.clear();
        s.doc->BaseCommReceive(const_cast<char*>(c.in.data()), DWORD(c.in.size()));
        EXPECT_EQ(s.doc->added, c.out) << c.in;
    }
    // A block of carriage returns that needs more than the text holds is cut, whole lines kept.
    std::string crs(1024, '\r');
    s.doc->added.clear();
    s.doc->BaseCommReceive(&crs[0], DWORD(crs.size()));
    // 1024 carriage returns would need 2048 characters. The 1022 kept are 511 complete line ends,
    // so no return is left without its line feed.
    EXPECT_EQ(s.doc->added.size(), 1022u);
    // Nothing is taken once a disconnect has begun.
    s.doc->added.clear();
    s.doc->SetDisconnectingForTest(TRUE);
    s.doc->BaseCommReceive(const_cast<char*>("abc"), 3);
    EXPECT_EQ(s.doc->added, "");
}
