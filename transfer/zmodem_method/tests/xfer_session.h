// A session stand-in for the transfer method's tests and benchmark: the
// host's event manager, block queues and a communication method, joined the
// way the session framework joins them, with the ZMODEM object spliced in.
#pragma once

#include <afxwin.h>
#include <afxole.h>

#include <events.h>
#include <host/commmethod.h>
#include <host/configstore.h>
#include <host/cvutil32.h>
#include <itransfer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>


inline const CLSID CLSID_ZmodemTransfer = {0xE2D06470, 0x15C0, 0x11CE, {0x87, 0x74, 0x00, 0x00, 0xC0, 0xA7, 0x24, 0x8B}};

inline std::string Env(const char* name)
{
    char buffer[4096] = {0};
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n && n < sizeof buffer ? buffer : "";
}

template <class T>
T* Create(const CLSID& clsid, const IID& iid)
{
    T* p = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p));
    return p;
}

inline CommDataBlock* TextBlock(const std::string& text)
{
    auto* b = static_cast<CommDataBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CommDataBlock)));
    b->reserved = COMM_BLOCK_LIVE;
    memcpy(b->data, text.data(), text.size());
    b->length = DWORD(text.size());
    return b;
}

inline void FreeBlock(CommDataBlock* b)
{
    b->reserved = 0;
    HeapFree(GetProcessHeap(), 0, b);
}

// What the transfer told the session view: progress percents, and -1 for "closed".
inline std::vector<int> g_viewMessages;
inline LRESULT CALLBACK ViewProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == XFER_MSG_PROGRESS)
        g_viewMessages.push_back(int(w));
    else if (m == XFER_MSG_CLOSED)
        g_viewMessages.push_back(-1);
    return DefWindowProcA(h, m, w, l);
}

// A window standing for the session view (it records what the transfer posts).
inline HWND CreateTestView()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ViewProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "XferTestView";
    RegisterClassA(&wc);
    return CreateWindowA("XferTestView", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}

// Dispatches this thread's messages for ms milliseconds.
inline void PumpFor(DWORD ms)
{
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

// Counts the firings of one event.
class CCountingHandler : public CEventHandlerBase {
public:
    int Invoke(void**) override
    {
        ++count;
        return 1;
    }
    std::atomic<int> count{0};
};

// A session as the framework builds one: event manager, send and receive
// queues between the session's own ends and a communication method, a view.
class Session {
public:
    explicit Session(const CLSID& methodClass)
    {
        view = CreateTestView();
        g_viewMessages.clear();
        em = Create<IEventManager>(CLSID_EventManager, IID_IEventManager);
        method = Create<ICommMethod>(methodClass, IID_ICommMethod);
        rq = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
        sq = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
        sessionWriter = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
        sessionReader = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
        method->Initialize(em, 0x409, nullptr, COMM_TERM_VT100, nullptr);
        rq->Init(128);
        sq->Init(128);
        sessionWriter->Init();
        sessionReader->Init(128);
        IBlockWriter* source = nullptr;
        IBlockReader* sink = nullptr;
        method->GetEndpoints(&source, &sink);
        rq->Connect(source, sessionReader);
        sq->Connect(sessionWriter, sink);
        source->Release();
        sink->Release();
        receiveEnds.reset(new CEventSubscription(em, "RecordFileReceiveEvent", &received));
        sendEnds.reset(new CEventSubscription(em, "RecordFileSendEvent", &sent));
    }
    ~Session()
    {
        receiveEnds.reset();
        sendEnds.reset();
        if (xfer) {
            Fire("XferShutdown", 0);
            xfer->Release();
        }
        method->Disconnect();
        rq->Disconnect();
        sq->Disconnect();
        for (IUnknown* p : {static_cast<IUnknown*>(method), static_cast<IUnknown*>(rq), static_cast<IUnknown*>(sq),
                            static_cast<IUnknown*>(sessionWriter), static_cast<IUnknown*>(sessionReader),
                            static_cast<IUnknown*>(em)})
            p->Release();
        DestroyWindow(view);
    }
    void AttachTransfer()
    {
        xfer = Create<ITransferMethod>(CLSID_ZmodemTransfer, IID_ITransferMethod);
        initialized = xfer && xfer->Initialize(em, sq, rq, view, 0x409) == 0;
    }
    EVENTWORD Fire(const char* name, EVENTWORD param)
    {
        return FireNamedEvent(em, name, param);
    }
    long State()
    {
        long s = -1;
        xfer->GetState(&s);
        return s;
    }
    XferLineConfig Line()
    {
        XferLineConfig c{1, 8, 0, 0, 0, 0, 0};
        Fire(COMM_EVENT_GETXFER, reinterpret_cast<EVENTWORD>(&c));
        return c;
    }
    // Dispatches messages and takes what reaches the terminal until pred holds.
    bool PumpUntil(const std::function<bool()>& pred, DWORD ms)
    {
        DWORD start = GetTickCount();
        while (!pred()) {
            if (GetTickCount() - start > ms)
                return false;
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            TakeReceived();
            Sleep(5);
        }
        return true;
    }
    void TakeReceived()
    {
        CommDataBlock* b;
        while (sessionReader->GetBlock(&b) == S_OK) {
            terminal.append(reinterpret_cast<const char*>(b->data), b->length);
            FreeBlock(b);
        }
    }
    bool Connect(const std::string& port)
    {
        if (method->SetAddress("127.0.0.1", UINT(atoi(port.c_str()))) != 0 || method->Connect() != 0)
            return false;
        return PumpUntil([&] { return method->IsConnected() != FALSE; }, 10000);
    }

    HWND view;
    IEventManager* em;
    ICommMethod* method;
    IBlockQueue *rq, *sq;
    IBlockWriter* sessionWriter;
    IBlockReader* sessionReader;
    ITransferMethod* xfer = nullptr;
    bool initialized = false;
    // Transfers that ended (a short one may start and end between two looks at the state).
    CCountingHandler received, sent;
    std::unique_ptr<CEventSubscription> receiveEnds, sendEnds;
    std::string terminal;
};

inline HRESULT Invoke(IDispatch* d, const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result)
{
    LPOLESTR n = const_cast<LPOLESTR>(name);
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp = {args.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr, UINT(args.size()),
                     flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    return d->Invoke(id, IID_NULL, 0, flags, &dp, result, nullptr, nullptr);
}

// A result of any integer or boolean type as a truth value.
inline bool Truth(VARIANT v)
{
    return SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)) && v.lVal != 0;
}

inline VARIANT Text(const std::string& s)
{
    VARIANT v;
    v.vt = VT_BSTR;
    std::wstring w(s.begin(), s.end());
    v.bstrVal = SysAllocString(w.c_str());
    return v;
}

inline std::string GetText(IDispatch* d, const wchar_t* name)
{
    VARIANT r;
    VariantInit(&r);
    if (Invoke(d, name, DISPATCH_PROPERTYGET, {}, &r) != S_OK)
        return "<failed>";
    std::string out;
    if (r.vt == VT_BSTR && r.bstrVal)
        for (const wchar_t* p = r.bstrVal; *p; ++p)
            out += char(*p);
    VariantClear(&r);
    return out;
}

// Registers the services and the module beside this program with regsvr32;
// false on failure.
inline bool RegisterServers()
{
    char self[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir = self;
    dir = dir.substr(0, dir.find_last_of('\\') + 1);
    for (const char* dll : {"orvasvc.dll", "zmodem.dll"}) {
        STARTUPINFOA si{sizeof si};
        PROCESS_INFORMATION pi;
        std::string cmd = "regsvr32 /s \"" + dir + dll + "\"";
        DWORD code = DWORD(-1);
        if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            WaitForSingleObject(pi.hProcess, 60000);
            GetExitCodeProcess(pi.hProcess, &code);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        if (code != 0) {
            fprintf(stderr, "regsvr32 %s failed: %lu\n", dll, code);
            return false;
        }
    }
    return true;
}
