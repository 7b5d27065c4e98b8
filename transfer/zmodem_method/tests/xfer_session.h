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
#include <testsupport/session.h>
#include <testsupport/wintest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>


inline const CLSID CLSID_ZmodemTransfer = {0xE2D06470, 0x15C0, 0x11CE, {0x87, 0x74, 0x00, 0x00, 0xC0, 0xA7, 0x24, 0x8B}};

using orvatest::Create;
using orvatest::Env;
using orvatest::PumpFor;
using orvatest::TextBlock;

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

// The shared test session (event manager, queues, communication method, a
// view window) with the ZMODEM object spliced in as a session splices it.
class Session : public orvatest::TestSession {
public:
    explicit Session(const CLSID& methodClass) : TestSession(methodClass)
    {
        receiveEnds.reset(new CEventSubscription(em, "RecordFileReceiveEvent", &filesReceived));
        sendEnds.reset(new CEventSubscription(em, "RecordFileSendEvent", &filesSent));
    }
    ~Session() override
    {
        receiveEnds.reset();
        sendEnds.reset();
        if (xfer) {
            Fire("XferShutdown", 0);
            xfer->Release();
        }
    }
    void AttachTransfer()
    {
        xfer = Create<ITransferMethod>(CLSID_ZmodemTransfer, IID_ITransferMethod);
        initialized = xfer && xfer->Initialize(em, sq, rq, hwnd, 0x409) == 0;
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
    bool Connect(const std::string& port) { return ConnectTcp(USHORT(atoi(port.c_str()))); }

    ITransferMethod* xfer = nullptr;
    bool initialized = false;
    // Transfers that ended (a short one may start and end between two looks at the state).
    CCountingHandler filesReceived, filesSent;
    std::unique_ptr<CEventSubscription> receiveEnds, sendEnds;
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
