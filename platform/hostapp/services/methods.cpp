// Communication methods: telnet and raw TCP over Winsock, and a loopback
// host for tests and scripted sessions.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "services.h"
#include "slimlock.h"
#include "telnet.h"
#include "telnetdlg.h"

#include <afxwin.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace svc {
namespace {

struct Messages {
    UINT beginConnect = RegisterWindowMessageA(COMM_MSG_BEGINCONNECT);
    UINT connected = RegisterWindowMessageA(COMM_MSG_CONNECTED);
    UINT beginDisconnect = RegisterWindowMessageA(COMM_MSG_BEGINDISCONNECT);
    UINT disconnected = RegisterWindowMessageA(COMM_MSG_DISCONNECTED);
    UINT commError = RegisterWindowMessageA(COMM_MSG_COMMERROR);
};
const Messages& Msg()
{
    static Messages m;
    return m;
}

enum EventId {
    EV_SETTERMTYPE, EV_SENDBREAK, EV_CLEARPORT, EV_GETPACE, EV_SETPACE, EV_GETXFER, EV_SETXFER, EV_FLUSH,
    EV_CONFIG, EV_LOOPBACK, EV_COUNT
};
const char* const kEventNames[EV_COUNT] = {
    COMM_EVENT_SETTERMTYPE, COMM_EVENT_SENDBREAK, COMM_EVENT_CLEARPORT, COMM_EVENT_GETPACE, COMM_EVENT_SETPACE,
    COMM_EVENT_GETXFER, COMM_EVENT_SETXFER, COMM_EVENT_FLUSH, CONFIG_EVENT_USINGFILE, LOOPBACK_EVENT_GETCONTROL};

class MethodBase;

class MethodEvent : public CEventHandlerBase {
public:
    MethodEvent(MethodBase* m, int id) : method_(m), id_(id) {}
    int Invoke(void** args) override;
    DWORD cookie = 0;
    int id() const { return id_; }

private:
    MethodBase* method_;
    int id_;
};

// What every method shares: the two queue ends, the session's events, the
// view that hears about the connection, and one worker thread per connection.
class MethodBase : public ComObject<ICommMethod> {
public:
    MethodBase()
    {
        stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        recvWriter_ = ComPtr<IBlockWriter>(static_cast<IBlockWriter*>(CreateQueueObject(IID_IBlockWriter)), false);
        sendReader_ = ComPtr<IBlockReader>(static_cast<IBlockReader*>(CreateQueueObject(IID_IBlockReader)), false);
    }
    ~MethodBase() override
    {
        CloseHandle(stop_);
        CloseHandle(wake_);
    }

    int STDMETHODCALLTYPE Initialize(IEventManager* events, LANGID language, CView* view, COMM_TERMTYPE termType,
                                     CCommCallback* callback) override
    {
        if (!events)
            return 1;
        std::lock_guard<std::mutex> lock(mutex_);
        if (events_)
            return 1;   // once per object
        language_ = language;
        events_ = ComPtr<IEventManager>(events);
        view_ = view ? view->GetSafeHwnd() : nullptr;
        viewObject_ = view;
        callback_ = callback;
        termType_ = termType;
        OnTermType();
        for (int i = 0; i < EV_COUNT; ++i) {
            if (!HandlesEvent(i))
                continue;
            auto h = std::make_unique<MethodEvent>(this, i);
            events_->Advise(&h->cookie, kEventNames[i], 0, h.get());
            handlers_.push_back(std::move(h));
        }
        return 0;
    }

    int STDMETHODCALLTYPE GetEndpoints(IBlockWriter** receiveSource, IBlockReader** sendSink) override
    {
        if (!receiveSource || !sendSink)
            return 1;
        recvWriter_->AddRef();
        sendReader_->AddRef();
        *receiveSource = recvWriter_.Get();
        *sendSink = sendReader_.Get();
        return 0;
    }

    int STDMETHODCALLTYPE UpdateMenu(CWnd*) override { return 0; }
    BOOL STDMETHODCALLTYPE IsConnected() override { return state_ == STATE_COMM_CONNECTED; }
    BOOL STDMETHODCALLTYPE IsConnectedForOLEAutomation() override { return IsConnected(); }
    STATE_COMM STDMETHODCALLTYPE GetCommState() override { return STATE_COMM(state_.load()); }
    LPCSTR STDMETHODCALLTYPE GetHostName() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return InternText(host_.c_str());
    }
    int STDMETHODCALLTYPE SetAddress(LPCSTR host, UINT port) override
    {
        if (!host || strlen(host) > 255 || port > 65535)
            return ERROR_COMM_HOSTNOTFOUND;
        std::lock_guard<std::mutex> lock(mutex_);
        host_ = host;
        if (port)
            port_ = port;
        return 0;
    }

    int STDMETHODCALLTYPE Connect() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!events_)
            return ERROR_COMM_INVALID;
        if (thread_) {
            // A worker that has told of the end only tidies up: a connect
            // asked for on that news waits for it rather than being lost.
            DWORD wait = state_ == STATE_COMM_NOTCONNECTED ? 5000 : 0;
            if (WaitForSingleObject(thread_, wait) != WAIT_OBJECT_0)
                return 0;   // a connection is under way or up
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        int err = CheckAddress();
        if (err)
            return err;
        if (!view_ && viewObject_)
            view_ = viewObject_->GetSafeHwnd();
        ResetEvent(stop_);
        stopping_ = false;
        state_ = STATE_COMM_CONNECTING;
        lastError_ = ERROR_COMM_NONE;
        gate_ = 0;
        thread_ = CreateThread(nullptr, 0, &MethodBase::ThreadMain, this, 0, nullptr);
        if (!thread_) {
            gate_ = 1;
            state_ = STATE_COMM_NOTCONNECTED;
            return ERROR_COMM_MEMORY;
        }
        return 0;
    }

    int STDMETHODCALLTYPE Disconnect() override
    {
        if (state_ == STATE_COMM_NOTCONNECTED)
            return 0;
        userStop_ = true;
        stopping_ = true;
        SetEvent(stop_);
        Wake();
        return 0;
    }

    void STDMETHODCALLTYPE SetHold(BOOL hold) override
    {
        hold_ = hold != FALSE;
        Wake();
    }

    BOOL STDMETHODCALLTYPE IsAutoReconnect() override { return FALSE; }
    ERROR_COMM STDMETHODCALLTYPE GetLastError() override { return ERROR_COMM(lastError_.load()); }

    // Named events; the answer becomes word 0.
    virtual EVENTWORD OnEvent(int id, EVENTWORD param)
    {
        switch (id) {
        case EV_SETTERMTYPE:
            if (param) {
                std::lock_guard<std::mutex> lock(mutex_);
                termType_ = *reinterpret_cast<COMM_TERMTYPE*>(param);
                OnTermType();
            }
            return 0;
        case EV_CLEARPORT:
            sendReader_->Flush();
            return 0;
        case EV_GETPACE:
            if (param) {
                std::lock_guard<std::mutex> lock(mutex_);
                *reinterpret_cast<CommPaceConfig*>(param) = pace_;
            }
            return 0;
        case EV_SETPACE:
            if (param) {
                std::lock_guard<std::mutex> lock(mutex_);
                pace_ = *reinterpret_cast<CommPaceConfig*>(param);
            }
            return 0;
        case EV_GETXFER:
            if (param) {
                std::lock_guard<std::mutex> lock(mutex_);
                *reinterpret_cast<XferLineConfig*>(param) = line_;
            }
            return 0;
        case EV_SETXFER:
            if (param) {
                std::lock_guard<std::mutex> lock(mutex_);
                line_ = *reinterpret_cast<XferLineConfig*>(param);
                OnLineConfig();
            }
            Wake();
            return 0;
        case EV_FLUSH:
            if (param == 0)
                sendReader_->Flush();
            else
                FlushReceived();
            Wake();
            return 0;
        }
        return 0;
    }

protected:
    void* QueryOther(REFIID iid) override
    {
        return iid == IID_ICommMethod ? static_cast<ICommMethod*>(this) : nullptr;
    }

    void FinalRelease() override
    {
        // Nobody holds us any more: end the subscriptions and the connection.
        for (auto& h : handlers_)
            events_->Unadvise(h->cookie, h.get());
        handlers_.clear();
        events_.Reset();
        userStop_ = true;
        stopping_ = true;
        SetEvent(stop_);
        Wake();
        if (thread_) {
            // A worker stuck in a hand-over to the session finishes on its own
            // and then deletes the object.
            WaitForSingleObject(thread_, 5000);
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        if (gate_.fetch_add(1) == 1)
            delete this;
    }

    virtual bool HandlesEvent(int id) const { return id != EV_LOOPBACK; }
    virtual void OnTermType() {}
    virtual void OnLineConfig() {}
    virtual int CheckAddress() { return 0; }
    virtual void FlushReceived() { flushReceive_ = true; }
    // Tells the worker to look again (stop, hold, line settings, flush).
    virtual void Wake() { SetEvent(wake_); }
    // The connection: runs on the worker thread until it ends.
    virtual void Run() = 0;

    void Post(UINT msg, WPARAM w, LPARAM l)
    {
        if (view_)
            PostMessageA(view_, msg, w, l);
    }

    void PostBeginConnect(const std::string& host)
    {
        Post(Msg().beginConnect, 0, reinterpret_cast<LPARAM>(InternText(host.c_str())));
    }

    // State changes go to the view as messages and to the callback at once.
    void SetState(STATE_COMM state)
    {
        state_ = state;
        if (callback_)
            callback_->CommMethodCallback(COMM_CALLBACK_STATE, state, 0);
    }
    void Error(STATE_COMM state, int error)
    {
        lastError_ = error;
        if (callback_)
            callback_->CommMethodCallback(COMM_CALLBACK_ERROR, state, UINT(error));
        Post(Msg().commError, state, error);
    }

    void Connected()
    {
        SetState(STATE_COMM_CONNECTED);
        Post(Msg().connected, 0, 0);
    }

    // A connect that failed: error message, then back to not connected.
    void ConnectFailed(int error)
    {
        Error(STATE_COMM_CONNECTING, error);
        SetState(STATE_COMM_NOTCONNECTED);
        Post(Msg().disconnected, 0, error);
    }

    // The end of an open connection; error 0 when the user asked for it.
    void Ended(int error)
    {
        if (error == ERROR_COMM_NETWORK || error == ERROR_COMM_COMM)
            Error(STATE_COMM_CONNECTED, error);
        else if (error)
            lastError_ = error;
        SetState(STATE_COMM_DISCONNECTING);
        Post(Msg().beginDisconnect, 0, error);
    }
    void Closed(int error)
    {
        SetState(STATE_COMM_NOTCONNECTED);
        Post(Msg().disconnected, 0, error);
    }

    // Hands received bytes to the receive queue in blocks of at most 1,024
    // bytes, waiting for room while the session is behind. False when
    // stopped (abort set).
    bool Deliver(const char* data, size_t length, HANDLE abort)
    {
        while (length > 0) {
            CommDataBlock* b = AllocBlock();
            if (!b)
                return false;
            size_t n = length < COMM_BLOCK_PAYLOAD ? length : COMM_BLOCK_PAYLOAD;
            memcpy(b->data, data, n);
            b->length = DWORD(n);
            HRESULT hr = recvWriter_->PutBlockWait(b, INFINITE, abort);
            if (hr != S_OK) {
                FreeBlock(b);
                if (hr == E_ABORT)
                    return false;
                // No session reader joined: the bytes have nowhere to go.
            }
            data += n;
            length -= n;
        }
        return true;
    }

    ComPtr<IBlockWriter> recvWriter_;
    ComPtr<IBlockReader> sendReader_;
    ComPtr<IEventManager> events_;
    HWND view_ = nullptr;
    CView* viewObject_ = nullptr;
    CCommCallback* callback_ = nullptr;   // the session's, called on the worker thread
    COMM_TERMTYPE termType_ = COMM_TERM_NONE;
    LANGID language_ = 0;   // the session's (0: the current one)
    std::mutex mutex_;
    std::string host_;
    UINT port_ = 23;
    CommPaceConfig pace_{};
    XferLineConfig line_{1, 8, 0, 0, 0, 0, 0};
    std::atomic<int> state_{STATE_COMM_NOTCONNECTED};
    std::atomic<int> lastError_{ERROR_COMM_NONE};
    std::atomic<bool> hold_{false}, userStop_{false}, flushReceive_{false};
    HANDLE stop_, wake_;
    std::atomic<bool> stopping_{false};   // stop_ is set (read without a server call)
    HANDLE thread_ = nullptr;

private:
    static DWORD WINAPI ThreadMain(void* p)
    {
        auto* self = static_cast<MethodBase*>(p);
        try {
            self->Run();
        } catch (...) {
            self->Closed(ERROR_COMM_COMM);
        }
        self->userStop_ = false;
        // The last of the worker and the final release deletes the object.
        if (self->gate_.fetch_add(1) == 1)
            delete self;
        return 0;
    }

    std::vector<std::unique_ptr<MethodEvent>> handlers_;
    std::atomic<int> gate_{1};   // 0 while a worker runs
};

int MethodEvent::Invoke(void** args)
{
    auto* block = static_cast<EVENTWORD*>(*args);
    block[0] = method_->OnEvent(id_, block[1]);
    return 1;
}

int MapSocketError(int wsa)
{
    switch (wsa) {
    case WSAECONNREFUSED: return ERROR_COMM_REFUSED;
    case WSAETIMEDOUT: return ERROR_COMM_TIMEOUT;
    case WSAEHOSTUNREACH: return ERROR_COMM_HOSTUNREACHABLE;
    case WSAENETUNREACH: return ERROR_COMM_HOSTUNREACHABLE;
    case WSAEHOSTDOWN: return ERROR_COMM_HOSTUNAVAILABLE;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSATRY_AGAIN: return ERROR_COMM_HOSTNOTFOUND;
    case WSAECONNRESET:
    case WSAECONNABORTED: return ERROR_COMM_HOSTDISCONNECT;
    case WSAENETDOWN:
    case WSAENETRESET: return ERROR_COMM_NETWORK;
    case WSAEADDRNOTAVAIL: return ERROR_COMM_CONNECT;
    default: return ERROR_COMM_CONNECT;
    }
}

// Telnet and raw TCP: one socket per connection.
class SocketMethod : public MethodBase {
public:
    enum { kReceiveChunk = 65536 };
    explicit SocketMethod(bool telnet) : telnet_(telnet) { port_ = telnet ? 23 : 0; }

    int STDMETHODCALLTYPE SettingsDialog(CView* view) override;

    BOOL STDMETHODCALLTYPE IsConnectOnOpen() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return !host_.empty() && port_ != 0;
    }

    EVENTWORD OnEvent(int id, EVENTWORD param) override
    {
        if (id == EV_SENDBREAK) {
            if (!telnet_ || state_ != STATE_COMM_CONNECTED)
                return 1;
            Control(std::string{char(telnet::IAC), char(telnet::BRK)});
            return 0;
        }
        if (id == EV_CONFIG) {
            auto* store = reinterpret_cast<IConfigReadWrite*>(param);
            if (store)
                ExchangeConfig(store);
            return 0;
        }
        return MethodBase::OnEvent(id, param);
    }

protected:
    const char* Section() const { return telnet_ ? COMM_SECTION_TELNET : COMM_SECTION_TCP; }

    void ExchangeConfig(IConfigReadWrite* store)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (store->IsWriting()) {
            store->WriteString(Section(), "Host", host_.c_str());
            store->WriteInt(Section(), "Port", int(port_));
            if (telnet_ && (!termTypeOverride_.empty() || termTypeStored_))
                store->WriteString(Section(), "Terminal Type", termTypeOverride_.c_str());
            return;
        }
        CString host;
        store->GetString(Section(), "Host", host_.c_str(), host, 0);
        if (host.GetLength() <= 255)
            host_ = host.GetString();
        int port = store->GetInt(Section(), "Port", int(port_), 0);
        if (port > 0 && port <= 65535)
            port_ = UINT(port);
        if (telnet_) {
            CString type;
            store->GetString(Section(), "Terminal Type", "", type, 0);
            termTypeStored_ = !type.IsEmpty();
            termTypeOverride_ = ValidTermType(type.GetString()) ? type.GetString() : "";
            OnTermType();
        }
    }

    // The name sent in TERMINAL-TYPE: the user's, else the session's.
    std::string TermTypeName() const
    {
        return termTypeOverride_.empty() ? CommTermTypeName(termType_) : termTypeOverride_;
    }

    int CheckAddress() override { return host_.empty() || port_ == 0 ? ERROR_COMM_HOSTNOTFOUND : 0; }

    void OnTermType() override { codec_.SetTermType(TermTypeName()); }

    // BINARY both ways while a transfer asks for it (word 4 of the line record).
    void OnLineConfig() override
    {
        if (telnet_) {
            control_ += codec_.SetBinary(line_.setting4 != 0);
            controlQueued_ = true;
        }
    }

    void Control(const std::string& bytes)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            control_ += bytes;
            controlQueued_ = true;
        }
        Wake();
    }

    void Run() override;

    ~SocketMethod() override
    {
        CloseHandle(receiveQuit_);
        CloseHandle(receiveWake_);
    }

    void STDMETHODCALLTYPE SetHold(BOOL hold) override
    {
        MethodBase::SetHold(hold);
        SetEvent(receiveWake_);
    }

protected:
    // The worker sleeps on a condition of a slim lock: waking it costs no
    // round trip to the server, which every event call is under Wine.
    void Wake() override
    {
        {
            std::lock_guard<SlimMutex> lock(workLock_);
            workPending_ = true;
        }
        WakeConditionVariable(&work_);
    }
    // False once the method is asked to stop.
    bool WaitWork(DWORD ms = INFINITE)
    {
        std::lock_guard<SlimMutex> lock(workLock_);
        if (!workPending_ && !stopping_)
            SleepConditionVariableSRW(&work_, workLock_.native(), ms, 0);
        while (ms == INFINITE && !workPending_ && !stopping_)
            SleepConditionVariableSRW(&work_, workLock_.native(), INFINITE, 0);
        workPending_ = false;
        return !stopping_;
    }

    // A flush of the receive side drops what has arrived and not been handed
    // on: what the socket holds and a read held back while the session
    // holds. Nothing there: later data is not touched.
    void FlushReceived() override
    {
        std::lock_guard<SlimMutex> lock(sendLock_);
        u_long waiting = 0;
        if (sock_ != INVALID_SOCKET && ((ioctlsocket(sock_, FIONREAD, &waiting) == 0 && waiting > 0) || heldRead_)) {
            flushReceive_ = true;
            SetEvent(receiveWake_);
        }
    }

private:
    // The session's blocks go out on the thread that puts them: no wake of
    // another thread per block.
    class SendNotify : public CBlockReaderCallback {
    public:
        explicit SendNotify(SocketMethod* m) : method_(m) {}
        void OnDataAvailable(BOOL) override { method_->Notified(); }

    private:
        SocketMethod* method_;
    };

    int Open(SOCKET& out, const std::string& host, UINT port);
    void Notified();
    bool PumpSend();
    bool PumpLocked(bool all);
    enum { kCallHeld = 1, kCallSend = 2 };
    void CallWorker(int why);
    void AwaitHeldWrite();
    bool SendAllPending();
    void ReceiveLoop(SOCKET s);
    int ReadOnce(SOCKET s, char* buf, int size, bool large);
    bool DrainSocket(SOCKET s);
    static DWORD WINAPI ReceiveMain(void* p)
    {
        auto* self = static_cast<SocketMethod*>(p);
        self->ReceiveLoop(self->sock_);   // set before the thread starts, cleared after it ends
        return 0;
    }

    enum { kPendingLimit = 65536 };

    bool telnet_;
    std::string termTypeOverride_;   // under mutex_
    bool termTypeStored_ = false;    // the session file names one
    telnet::Codec codec_;    // under mutex_
    std::string control_;    // negotiation bytes waiting to be sent, under mutex_
    std::atomic<bool> controlQueued_{false};   // set after control_ grows: the send path looks without the lock
    SendNotify sendNotify_{this};
    // The socket and the bytes it has not taken yet. sendLock_ is taken
    // before mutex_, never the other way round.
    SlimMutex sendLock_;
    SOCKET sock_ = INVALID_SOCKET;
    std::string pending_;
    int workerCalled_ = 0;   // kCall bits
    std::atomic<bool> kick_{false};   // blocks put while another thread held sendLock_
    SlimMutex workLock_;
    CONDITION_VARIABLE work_ = CONDITION_VARIABLE_INIT;
    bool workPending_ = false;   // under workLock_
    LONGLONG lastSend_ = 0;     // performance counter at the last send
    std::atomic<LONGLONG> lastPut_{0};       // ... at the last put, taken by every putting thread
    std::atomic<LONGLONG> streamSince_{0};   // ... at the first put of the stream now put
    LONGLONG heldSince_ = 0;    // ... when the bytes held for their write's end came
    LONGLONG quietTicks_ = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart / 10000;   // 100 us: blocks closer than this are a stream
    }();
    std::atomic<bool> sendFailed_{false};
    // The receive thread ends when receiveQuit_ is set or the line ends.
    HANDLE receiveQuit_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> receiveQuitting_{false};   // set with receiveQuit_, looked at without a server call
    HANDLE receiveWake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);   // hold ended, flush asked
    WSAOVERLAPPED read_{};   // the receive thread's read
    bool readStale_ = false;
    std::atomic<bool> heldRead_{false};   // a completed read waits for the hold to end
    std::atomic<bool> receiveDone_{false};
    std::atomic<int> receiveEnd_{ERROR_COMM_NONE};
};

int SocketMethod::Open(SOCKET& out, const std::string& host, UINT port)
{
    out = INVALID_SOCKET;
    addrinfo hints{}, *list = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    int r = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (r != 0)
        return MapSocketError(r);
    int error = ERROR_COMM_CONNECT;
    HANDLE net = WSACreateEvent();
    for (addrinfo* a = list; a; a = a->ai_next) {
        SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET)
            continue;
        // A terminal link: each block goes out at once. Without this a short
        // block after a full one waits for the peer's delayed acknowledgement.
        BOOL noDelay = TRUE;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
        WSAEventSelect(s, net, FD_CONNECT);
        if (connect(s, a->ai_addr, int(a->ai_addrlen)) == 0) {
            out = s;
            break;
        }
        int e = WSAGetLastError();
        if (e == WSAEWOULDBLOCK) {
            HANDLE h[2] = {stop_, net};
            DWORD w = WaitForMultipleObjects(2, h, FALSE, 20000);
            if (w == WAIT_OBJECT_0) {
                closesocket(s);
                error = ERROR_COMM_NONE;   // stopped by the user
                break;
            }
            if (w == WAIT_OBJECT_0 + 1) {
                WSANETWORKEVENTS ne;
                WSAEnumNetworkEvents(s, net, &ne);
                if ((ne.lNetworkEvents & FD_CONNECT) && ne.iErrorCode[FD_CONNECT_BIT] == 0) {
                    out = s;
                    break;
                }
                e = (ne.lNetworkEvents & FD_CONNECT) ? ne.iErrorCode[FD_CONNECT_BIT] : WSAECONNREFUSED;
            } else {
                e = WSAETIMEDOUT;
            }
        }
        error = MapSocketError(e);
        closesocket(s);
    }
    if (out != INVALID_SOCKET) {
        // From here on the socket is non-blocking without events: reads are
        // overlapped on the receive thread, writes never hold the caller.
        WSAEventSelect(out, nullptr, 0);
        u_long nonBlocking = 1;
        ioctlsocket(out, FIONBIO, &nonBlocking);
    }
    WSACloseEvent(net);
    freeaddrinfo(list);
    return out != INVALID_SOCKET ? 0 : error;
}

// A putting thread never waits for the line: while another thread sends,
// that one takes these blocks too (it looks at kick_ after letting go).
void SocketMethod::Notified()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (now.QuadPart - lastPut_.exchange(now.QuadPart) >= quietTicks_)
        streamSince_ = now.QuadPart;
    kick_ = true;
    while (kick_ && sendLock_.try_lock()) {
        kick_ = false;
        PumpLocked(false);
        sendLock_.unlock();
    }
}

// The worker's and the receive thread's send: everything waiting, now.
bool SocketMethod::PumpSend()
{
    bool ok;
    do {
        std::lock_guard<SlimMutex> lock(sendLock_);
        kick_ = false;
        ok = PumpLocked(true);
    } while (ok && kick_);
    return ok;
}

// Takes the session's blocks and sends them. A write that ends in a full
// block usually goes on at once (a frame over two blocks): it is held for
// its end, or for the worker, so that it leaves in one piece. What the
// socket does not take now waits for the worker. Under sendLock_; all is
// false on a putting thread. False on a failed line.
bool SocketMethod::PumpLocked(bool all)
{
    if (sock_ == INVALID_SOCKET || sendFailed_)
        return !sendFailed_;
    // A stream is left to the worker, which sends it in large pieces (each
    // send is a round trip to the server under Wine); a block after a quiet
    // spell, which someone is likely to answer, leaves at once, and so does
    // the end of a write held for it.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    bool streaming = now.QuadPart - lastSend_ < quietTicks_;
    if (!all && now.QuadPart - streamSince_.load() > quietTicks_ * 10) {
        // Blocks put close together for a while: a transfer's data, not a
        // packet and its answer. The worker takes them from the queue and the
        // putting thread goes back to its own work.
        CallWorker(kCallSend);
        return true;
    }
    if (controlQueued_.exchange(false)) {
        std::lock_guard<std::mutex> hold(mutex_);
        pending_ += control_;   // negotiation asked for before these blocks goes first
        control_.clear();
    }
    bool endsFull = false;
    bool wasEmpty = pending_.empty();
    CommDataBlock* b;
    while (pending_.size() < kPendingLimit && sendReader_->GetBlock(&b) == S_OK) {
        DWORD n = b->length > COMM_BLOCK_PAYLOAD ? COMM_BLOCK_PAYLOAD : b->length;
        if (telnet_) {
            std::lock_guard<std::mutex> hold(mutex_);
            pending_ += codec_.Encode(b->data, n);
        } else {
            pending_.append(reinterpret_cast<char*>(b->data), n);
        }
        endsFull = n == COMM_BLOCK_PAYLOAD;
        FreeBlock(b);
    }
    if (pending_.empty())
        return true;
    if (!all && (streaming || endsFull) && pending_.size() < kPendingLimit) {
        if (wasEmpty)
            heldSince_ = now.QuadPart;
        CallWorker(streaming ? kCallSend : kCallHeld);
        return true;
    }
    lastSend_ = now.QuadPart;
    size_t done = 0;
    while (done < pending_.size()) {
        int n = send(sock_, pending_.data() + done, int(pending_.size() - done), 0);
        if (n <= 0) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) {
                sendFailed_ = true;
                Wake();
                return false;
            }
            break;
        }
        done += size_t(n);
    }
    pending_.erase(0, done);
    if (!pending_.empty())
        CallWorker(kCallSend);
    return true;
}

// The worker, called for a held write: the write is given a moment to end
// on its own thread, so that it leaves in one piece.
void SocketMethod::AwaitHeldWrite()
{
    for (;;) {
        LONGLONG since;
        {
            std::lock_guard<SlimMutex> lock(sendLock_);
            if (pending_.empty() || (workerCalled_ & kCallSend) || stopping_)
                return;
            since = heldSince_;
        }
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        LONGLONG left = since + quietTicks_ * 20 - now.QuadPart;   // 2 ms
        if (left <= 0)
            return;
        WaitWork(DWORD(left / (quietTicks_ * 10)) + 1);
    }
}

// Under sendLock_: one wake per round of the worker, unless a held write
// becomes a send.
void SocketMethod::CallWorker(int why)
{
    int was = workerCalled_;
    workerCalled_ |= why;
    if (workerCalled_ != was)
        Wake();
}

// The worker's round: sends everything waiting, for room in the socket in
// slices so that a stop is seen. False on a failed or stopped line.
bool SocketMethod::SendAllPending()
{
    for (;;) {
        SOCKET s;
        int why;
        {
            std::lock_guard<SlimMutex> lock(sendLock_);
            why = workerCalled_;
            workerCalled_ = 0;
            s = sock_;
        }
        if (why == kCallHeld)
            AwaitHeldWrite();
        if (!PumpSend())
            return false;
        bool idle, behind;
        {
            std::lock_guard<SlimMutex> lock(sendLock_);
            int queued = 0;
            sendReader_->GetCount(&queued);
            behind = !pending_.empty();
            idle = !behind && queued == 0;
            if (idle)
                workerCalled_ = 0;   // a wake this round took leaves none owed: the next call wakes
        }
        if (kick_ || (!idle && !behind))
            continue;   // blocks put meanwhile, or more than one round holds
        if (idle)
            return true;
        fd_set w;
        FD_ZERO(&w);
        FD_SET(s, &w);
        timeval tv{0, 100000};
        select(0, nullptr, &w, nullptr, &tv);
        if (stopping_ || WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0)
            return false;
    }
}

// Reads what the socket holds now and drops it (a flush). False when the
// line ended meanwhile.
bool SocketMethod::DrainSocket(SOCKET s)
{
    char junk[4096];
    for (;;) {
        int n = recv(s, junk, sizeof junk, 0);
        if (n > 0)
            continue;
        if (n == 0) {
            receiveEnd_ = ERROR_COMM_HOSTDISCONNECT;
            return false;
        }
        int e = WSAGetLastError();
        if (e == WSAEWOULDBLOCK)
            return true;
        receiveEnd_ = MapSocketError(e);
        return false;
    }
}

// One read for the receive thread: a plain one after a large read (most
// likely more is there, and it takes one call), else an overlapped one that
// waits for data or receiveQuit_. Answers the byte count (0: the peer
// closed), -1 on an error (receiveEnd_ set) or -2 on receiveQuit_.
int SocketMethod::ReadOnce(SOCKET s, char* buf, int size, bool large)
{
    if (large) {
        int n = recv(s, buf, size, 0);
        if (n >= 0)
            return n;
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            receiveEnd_ = MapSocketError(WSAGetLastError());
            return -1;
        }
    }
    if (readStale_)
        ResetEvent(read_.hEvent);   // a read that completed at once left it set
    WSABUF wb{ULONG(size), buf};
    DWORD got = 0, flags = 0;
    readStale_ = WSARecv(s, &wb, 1, &got, &flags, &read_, nullptr) == 0;
    if (readStale_)
        return int(got);
    if (WSAGetLastError() != WSA_IO_PENDING) {
        receiveEnd_ = MapSocketError(WSAGetLastError());
        return -1;
    }
    HANDLE h[2] = {read_.hEvent, receiveQuit_};
    if (WaitForMultipleObjects(2, h, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(HANDLE(s), &read_);
        WSAGetOverlappedResult(s, &read_, &got, TRUE, &flags);
        return -2;
    }
    if (!WSAGetOverlappedResult(s, &read_, &got, FALSE, &flags)) {
        receiveEnd_ = MapSocketError(WSAGetLastError());
        return -1;
    }
    return int(got);
}

// The receive thread: each read is handed to the session the moment it
// completes (every socket call and wait is a round trip to the server under
// Wine; this takes the fewest per block). Ends on receiveQuit_, the peer's
// close or an error.
void SocketMethod::ReceiveLoop(SOCKET s)
{
    std::vector<char> buffer(kReceiveChunk);
    read_ = WSAOVERLAPPED{};
    read_.hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    readStale_ = false;
    bool large = false;
    for (;;) {
        if (receiveQuitting_)
            break;
        int got = ReadOnce(s, buffer.data(), int(buffer.size()), large);
        if (got < 0)
            break;
        if (got == 0) {
            receiveEnd_ = ERROR_COMM_HOSTDISCONNECT;
            break;
        }
        large = got >= int(buffer.size()) / 4;
        // While the session holds, what was read waits here and nothing more
        // is read; a flush drops it and what the socket holds.
        bool quit = false, dropped = false;
        heldRead_ = true;
        while (!quit && !dropped && hold_) {
            HANDLE h[2] = {receiveQuit_, receiveWake_};
            quit = WaitForMultipleObjects(2, h, FALSE, INFINITE) == WAIT_OBJECT_0;
            dropped = flushReceive_;
        }
        heldRead_ = false;
        if (quit)
            break;
        if (flushReceive_.exchange(false)) {
            if (!DrainSocket(s))
                break;
            continue;
        }
        std::string data, reply;
        if (telnet_) {
            std::lock_guard<std::mutex> lock(mutex_);
            codec_.Receive(reinterpret_cast<uint8_t*>(buffer.data()), size_t(got), data, reply);
        } else {
            data.assign(buffer.data(), size_t(got));
        }
        if (!reply.empty()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                control_ += reply;
                controlQueued_ = true;
            }
            PumpSend();
        }
        if (!Deliver(data.data(), data.size(), receiveQuit_))
            break;
    }
    CloseHandle(read_.hEvent);
    receiveDone_ = true;
    Wake();
}

void SocketMethod::Run()
{
    std::string host;
    UINT port;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        host = host_;
        port = port_;
        codec_ = telnet::Codec(TermTypeName());
        control_.clear();
    }
    PostBeginConnect(host);
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        ConnectFailed(ERROR_COMM_NOWINSOCK);
        return;
    }
    SOCKET s;
    int err = Open(s, host, port);
    if (s == INVALID_SOCKET) {
        if (err == ERROR_COMM_NONE)
            Closed(ERROR_COMM_NONE);   // the user gave up the connect
        else
            ConnectFailed(err);
        WSACleanup();
        return;
    }
    Connected();
    if (telnet_) {
        std::lock_guard<std::mutex> lock(mutex_);
        control_ += codec_.Start();
        controlQueued_ = true;
    }
    {
        std::lock_guard<SlimMutex> lock(sendLock_);
        sock_ = s;
        pending_.clear();
    }
    sendFailed_ = false;
    receiveDone_ = false;
    receiveEnd_ = ERROR_COMM_NONE;
    ResetEvent(receiveQuit_);
    receiveQuitting_ = false;
    HANDLE receiver = CreateThread(nullptr, 0, &SocketMethod::ReceiveMain, this, 0, nullptr);
    int end = receiver ? ERROR_COMM_NONE : ERROR_COMM_MEMORY;
    if (receiver)
        sendReader_->SetNotify(&sendNotify_);
    // The worker sends what the putting threads left: negotiation, blocks
    // queued before the connection, and the backlog of a socket that was behind.
    while (receiver) {
        if (!SendAllPending()) {
            if (sendFailed_)
                end = ERROR_COMM_HOSTDISCONNECT;
            break;
        }
        if (receiveDone_ || !WaitWork())
            break;
    }
    sendReader_->SetNotify(nullptr);   // no putting thread sends from here on
    // What the session sent before it let go still leaves, as far as the
    // socket takes it now.
    for (int queued = receiver ? 1 : 0; queued > 0 && PumpSend();) {
        std::lock_guard<SlimMutex> lock(sendLock_);
        queued = 0;
        if (pending_.empty())
            sendReader_->GetCount(&queued);   // more than one round held
    }
    if (receiver) {
        receiveQuitting_ = true;
        SetEvent(receiveQuit_);
        WaitForSingleObject(receiver, INFINITE);
        CloseHandle(receiver);
        if (end == ERROR_COMM_NONE && receiveDone_)
            end = receiveEnd_;
    }
    if (end == ERROR_COMM_NONE && !userStop_ && WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0)
        end = ERROR_COMM_HOSTDISCONNECT;
    Ended(end);
    {
        std::lock_guard<SlimMutex> lock(sendLock_);
        sock_ = INVALID_SOCKET;
        pending_.clear();
    }
    shutdown(s, SD_BOTH);
    closesocket(s);
    WSACleanup();
    Closed(end);
}

int SocketMethod::SettingsDialog(CView* view)
{
    AddressSettings d;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        d.host = host_;
        d.port = port_ ? port_ : 23;
        d.telnet = telnet_;
        d.termType = termTypeOverride_;
        d.sessionType = termType_ == COMM_TERM_NONE ? "" : CommTermTypeName(termType_);
    }
    if (!AddressDialog(view ? view->GetSafeHwnd() : nullptr, language_, d))
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    host_ = d.host;
    port_ = d.port;
    termTypeOverride_ = d.termType;
    OnTermType();
    return 1;
}

// The loopback host: what a test or a script feeds arrives as host data from
// the method's thread; what the session sends is kept.
class LoopbackMethod : public MethodBase, public ILoopbackControl {
public:
    LoopbackMethod()
    {
        host_ = "loopback";
        sendReader_->GetEvent(&sendEvent_);
    }

    // IUnknown of the second interface goes to the object's own.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return MethodBase::QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return MethodBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return MethodBase::Release(); }

    int STDMETHODCALLTYPE SettingsDialog(CView*) override { return 1; }
    BOOL STDMETHODCALLTYPE IsConnectOnOpen() override { return TRUE; }
    int STDMETHODCALLTYPE SetAddress(LPCSTR, UINT) override { return 0; }

    HRESULT STDMETHODCALLTYPE Feed(const BYTE* data, DWORD length) override
    {
        if (!data && length)
            return E_POINTER;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fed_.insert(fed_.end(), data, data + length);
        }
        SetEvent(wake_);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE FeedFile(LPCSTR path) override
    {
        if (!path)
            return E_POINTER;
        HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(::GetLastError());
        std::vector<BYTE> data;
        BYTE buf[65536];
        DWORD got = 0;
        BOOL ok;
        while ((ok = ReadFile(f, buf, sizeof buf, &got, nullptr)) && got)
            data.insert(data.end(), buf, buf + got);
        CloseHandle(f);
        if (!ok)
            return HRESULT_FROM_WIN32(::GetLastError());
        return Feed(data.data(), DWORD(data.size()));
    }

    HRESULT STDMETHODCALLTYPE WaitDelivered(DWORD ms) override
    {
        DWORD start = GetTickCount();
        for (;;) {
            int pending = 0;
            recvWriter_->GetPending(&pending);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (fed_.empty() && !delivering_ && pending == 0)
                    return S_OK;
            }
            if (ms != INFINITE && GetTickCount() - start >= ms)
                return HRESULT_FROM_WIN32(WAIT_TIMEOUT);
            Sleep(2);
        }
    }

    HRESULT STDMETHODCALLTYPE GetSent(BYTE* buffer, DWORD size, DWORD* total) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (total)
            *total = DWORD(sent_.size());
        if (buffer && size)
            memcpy(buffer, sent_.data(), size < sent_.size() ? size : sent_.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ClearSent() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.clear();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE WaitSent(DWORD count, DWORD ms) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        bool ok = sentChanged_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return sent_.size() >= count; });
        return ok ? S_OK : HRESULT_FROM_WIN32(WAIT_TIMEOUT);
    }

    HRESULT STDMETHODCALLTYPE HostDisconnect() override
    {
        hostDrop_ = true;
        SetEvent(wake_);
        return S_OK;
    }

    EVENTWORD OnEvent(int id, EVENTWORD param) override
    {
        if (id == EV_LOOPBACK) {
            auto** out = reinterpret_cast<ILoopbackControl**>(param);
            if (!out)
                return 1;
            AddRef();
            *out = this;
            return 0;
        }
        if (id == EV_CONFIG) {
            if (auto* store = reinterpret_cast<IConfigReadWrite*>(param)) {
                if (!store->IsWriting())
                    autoReconnect_ = store->GetInt(COMM_SECTION_LOOPBACK, "Auto Reconnect", 0, 0) != 0;
                else if (autoReconnect_)
                    store->WriteInt(COMM_SECTION_LOOPBACK, "Auto Reconnect", 1);
            }
            return 0;
        }
        return id == EV_SENDBREAK ? 0 : MethodBase::OnEvent(id, param);
    }

    BOOL STDMETHODCALLTYPE IsAutoReconnect() override { return autoReconnect_; }

protected:
    void* QueryOther(REFIID iid) override
    {
        if (iid == IID_ILoopbackControl)
            return static_cast<ILoopbackControl*>(this);
        return MethodBase::QueryOther(iid);
    }
    bool HandlesEvent(int) const override { return true; }

    void Run() override
    {
        hostDrop_ = false;
        PostBeginConnect("loopback");
        Connected();
        int end = ERROR_COMM_NONE;
        for (;;) {
            HANDLE h[3] = {stop_, wake_, sendEvent_};
            DWORD w = WaitForMultipleObjects(3, h, FALSE, INFINITE);
            if (w == WAIT_OBJECT_0)
                break;
            CommDataBlock* b;
            while (sendReader_->GetBlock(&b) == S_OK) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    sent_.insert(sent_.end(), b->data, b->data + (b->length > COMM_BLOCK_PAYLOAD ? COMM_BLOCK_PAYLOAD : b->length));
                }
                sentChanged_.notify_all();
                FreeBlock(b);
            }
            if (flushReceive_.exchange(false)) {
                std::lock_guard<std::mutex> lock(mutex_);
                fed_.clear();
            }
            while (!hold_) {
                std::vector<BYTE> chunk;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    size_t n = fed_.size() < COMM_BLOCK_PAYLOAD ? fed_.size() : COMM_BLOCK_PAYLOAD;
                    chunk.assign(fed_.begin(), fed_.begin() + n);
                    fed_.erase(fed_.begin(), fed_.begin() + n);
                    delivering_ = n > 0;
                }
                if (chunk.empty())
                    break;
                bool ok = Deliver(reinterpret_cast<char*>(chunk.data()), chunk.size(), stop_);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    delivering_ = false;
                }
                if (!ok)
                    break;
            }
            if (hostDrop_) {
                end = ERROR_COMM_HOSTDISCONNECT;
                break;
            }
        }
        Ended(end);
        Closed(end);
    }

private:
    HANDLE sendEvent_ = nullptr;
    std::deque<BYTE> fed_;
    std::vector<BYTE> sent_;
    std::condition_variable sentChanged_;
    bool delivering_ = false;
    std::atomic<bool> hostDrop_{false};
    std::atomic<bool> autoReconnect_{false};
};

}  // namespace

IUnknown* CreateTelnetMethod() { return static_cast<ICommMethod*>(new SocketMethod(true)); }
IUnknown* CreateRawTcpMethod() { return static_cast<ICommMethod*>(new SocketMethod(false)); }
IUnknown* CreateLoopbackMethod() { return static_cast<ICommMethod*>(new LoopbackMethod); }

}  // namespace svc
