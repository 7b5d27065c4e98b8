/*
 * Puts a communication method between two block queues and plays the terminal session at their far
 * ends. Incoming data runs from the method's source through rq to sessionReader and is gathered in
 * received; outgoing data runs from Send through sessionWriter and sq to the method's sink. A
 * hidden window stands behind the view and records the messages posted to it. Waiting has to go
 * through the PumpUntil member, which dispatches messages and empties the reader before each look
 * at the condition.
 */
#include <testsupport/session.h>
#include <testsupport/wintest.h>

namespace orvatest {

namespace {
// OnDraw is pure virtual in CView, so a view cannot be created without this override.
class CTestView : public CView {
public:
    void OnDraw(CDC*) override {}
};
}  // namespace

TestSession::TestSession(const CLSID& methodClass, const Options& options) : view(new CTestView)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ViewProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "OrvaTestSessionView";
    // A second session in the same process finds the class already registered and uses it, so the
    // result is not checked.
    RegisterClassA(&wc);
    hwnd = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    // Messages sent while the window is being created find no session yet, and ViewProc passes
    // them on unrecorded.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    view->m_hWnd = hwnd;

    em = Create<IEventManager>(CLSID_EventManager, IID_IEventManager);
    method = Create<ICommMethod>(methodClass, IID_ICommMethod);
    rq = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
    sq = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
    sessionWriter = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
    sessionReader = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
    // Leaves the queues unconnected when an object is lacking; the destructor therefore checks
    // each pointer before using it.
    if (!em || !method || !rq || !sq || !sessionWriter || !sessionReader)
        return;
    EXPECT_EQ(method->Initialize(em, 0x409, view, options.termType, options.callback), 0);
    rq->Init(options.depth);
    sq->Init(options.depth);
    sessionWriter->Init();
    sessionReader->Init(options.depth);
    IBlockWriter* source = nullptr;
    IBlockReader* sink = nullptr;
    EXPECT_EQ(method->GetEndpoints(&source, &sink), 0);
    EXPECT_EQ(rq->Connect(source, sessionReader), S_OK);
    EXPECT_EQ(sq->Connect(sessionWriter, sink), S_OK);
    // GetEndpoints handed out references, which are given back once the queues are connected.
    if (source)
        source->Release();
    if (sink)
        sink->Release();
}

// Stops the traffic before letting go of anything: first the method, then both queues, and only
// then the releases, with the event manager last because the method was initialized with it.
TestSession::~TestSession()
{
    if (loopback_)
        loopback_->Release();
    if (method)
        method->Disconnect();
    if (rq)
        rq->Disconnect();
    if (sq)
        sq->Disconnect();
    for (IUnknown* p : {static_cast<IUnknown*>(method), static_cast<IUnknown*>(rq), static_cast<IUnknown*>(sq),
                        static_cast<IUnknown*>(sessionWriter), static_cast<IUnknown*>(sessionReader),
                        static_cast<IUnknown*>(em)})
        if (p)
            p->Release();
    // DestroyWindow sends further messages, and ViewProc must not reach a session that is going
    // away.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    // The CWnd destructor destroys a window it still holds; clearing the handle leaves that to the
    // DestroyWindow call below.
    view->m_hWnd = nullptr;
    delete view;
    DestroyWindow(hwnd);
}

LRESULT CALLBACK TestSession::ViewProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    auto* self = reinterpret_cast<TestSession*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self && m >= WM_USER)
        self->posted.push_back({m, w, l});
    return DefWindowProcA(h, m, w, l);
}

// The event's receiver writes the interface pointer straight into loopback_. It is kept for later
// calls and released by the destructor; while it stays null, each call asks again.
ILoopbackControl* TestSession::Loopback()
{
    if (!loopback_ && em)
        Fire(LOOPBACK_EVENT_GETCONTROL, reinterpret_cast<EVENTWORD>(&loopback_));
    return loopback_;
}

bool TestSession::ConnectLoopback(DWORD ms)
{
    return Loopback() && method->Connect() == 0 && PumpUntil([&] { return method->IsConnected() != FALSE; }, ms);
}

bool TestSession::ConnectTcp(USHORT port, DWORD ms)
{
    // A short exchange can connect, run and end between two looks at the
    // state: a new connected notice of the method counts as well.
    const UINT connected = Msg(COMM_MSG_CONNECTED);
    // Has to be counted before Connect: with one notice left from an earlier connection, the wait
    // needs a second one.
    const int before = CountPosted(connected);
    if (method->SetAddress("127.0.0.1", port) != 0 || method->Connect() != 0)
        return false;
    return PumpUntil([&] { return method->IsConnected() != FALSE || CountPosted(connected) > before; }, ms);
}

bool TestSession::PumpUntil(const std::function<bool()>& pred, DWORD ms)
{
    return orvatest::PumpUntil(pred, ms, [this] { TakeReceived(); });
}

void TestSession::TakeReceived()
{
    CommDataBlock* b;
    while (sessionReader && sessionReader->GetBlock(&b) == S_OK) {
        blockSizes.push_back(b->length);
        received += BlockText(b);
        // The callback sees the block before it is freed and must not keep the pointer.
        if (onBlock)
            onBlock(b);
        FreeTestBlock(b);
    }
}

// Cuts the text into blocks of at most COMM_BLOCK_PAYLOAD bytes, since TextBlock drops what does
// not fit. With a payload of P, 2P + 1 bytes go out as P, P and 1. An empty text still sends one
// empty block.
void TestSession::Send(const std::string& text)
{
    size_t at = 0;
    do {
        std::string piece = text.substr(at, COMM_BLOCK_PAYLOAD);
        EXPECT_EQ(sessionWriter->PutBlock(TextBlock(piece)), S_OK);
        at += COMM_BLOCK_PAYLOAD;
    } while (at < text.size());
}

// The first GetSent call only asks for the size; the second fills the string, which is then cut to
// the count reported.
std::string TestSession::LoopbackSent()
{
    ILoopbackControl* lb = Loopback();
    DWORD total = 0;
    if (!lb || FAILED(lb->GetSent(nullptr, 0, &total)))
        return "";
    std::string sent(total, '\0');
    if (total)
        lb->GetSent(reinterpret_cast<BYTE*>(&sent[0]), total, &total);
    sent.resize(total);
    return sent;
}

EVENTWORD TestSession::Fire(const char* name, EVENTWORD param)
{
    return FireNamedEvent(em, name, param);
}

// Looks from the oldest message on, so one posted before the call satisfies the wait at once.
bool TestSession::WaitPosted(UINT msg, LPARAM* l, WPARAM* w, DWORD ms)
{
    const Posted* found = nullptr;
    bool ok = PumpUntil([&] {
        for (const Posted& p : posted)
            if (p.msg == msg) {
                found = &p;
                return true;
            }
        return false;
    }, ms);
    // The pointer into posted is still good here, because PumpUntil returns right after the
    // condition holds and dispatches nothing in between.
    if (ok && l)
        *l = found->l;
    if (ok && w)
        *w = found->w;
    return ok;
}

int TestSession::CountPosted(UINT msg) const
{
    int n = 0;
    for (const Posted& p : posted)
        n += p.msg == msg;
    return n;
}

}  // namespace orvatest
