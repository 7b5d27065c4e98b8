// A session as the framework joins one, without a document: the event
// manager, a communication method, the receive and send queues between it
// and the session's own queue ends, and a view window that records what is
// posted to it. For the tests of methods and of modules spliced into the
// queues (transfers, text capture and send).
#pragma once

#include <afxwin.h>

#include <events.h>
#include <host/commmethod.h>

#include <functional>
#include <string>
#include <vector>

namespace orvatest {

class TestSession {
public:
    struct Posted {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    struct Options {
        COMM_TERMTYPE termType = COMM_TERM_VT100;
        CCommCallback* callback = nullptr;
        int depth = 128;  // of each queue
    };

    explicit TestSession(const CLSID& methodClass) : TestSession(methodClass, Options()) {}
    TestSession(const CLSID& methodClass, const Options& options);
    virtual ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    // The loopback method's host, fetched through the event manager (nullptr
    // for other methods), and connecting to it.
    ILoopbackControl* Loopback();
    bool ConnectLoopback(DWORD ms = 5000);
    // Connects to 127.0.0.1:port and waits for the method to say so.
    bool ConnectTcp(USHORT port, DWORD ms = 10000);

    // Dispatches messages and takes received blocks into `received` until
    // pred holds; false when ms passed first.
    bool PumpUntil(const std::function<bool()>& pred, DWORD ms = 20000);
    void TakeReceived();
    // Queues text to the host in blocks of the payload's size.
    void Send(const std::string& text);
    // Everything the loopback host was sent.
    std::string LoopbackSent();
    EVENTWORD Fire(const char* name, EVENTWORD param);

    // Messages posted to the view at WM_USER and above (registered ones included).
    static UINT Msg(const char* name) { return RegisterWindowMessageA(name); }
    bool WaitPosted(UINT msg, LPARAM* l = nullptr, WPARAM* w = nullptr, DWORD ms = 10000);
    bool WaitPosted(const char* name, LPARAM* l = nullptr, WPARAM* w = nullptr, DWORD ms = 10000)
    {
        return WaitPosted(Msg(name), l, w, ms);
    }
    int CountPosted(UINT msg) const;
    std::vector<Posted> posted;

    HWND hwnd = nullptr;
    CView* view;  // over hwnd, as the method's connection messages need
    IEventManager* em = nullptr;
    ICommMethod* method = nullptr;
    IBlockQueue* rq = nullptr;
    IBlockQueue* sq = nullptr;
    IBlockWriter* sessionWriter = nullptr;  // the session's end of the send queue
    IBlockReader* sessionReader = nullptr;  // the session's end of the receive queue
    std::string received;
    std::vector<DWORD> blockSizes;
    // Called for each received block as it is taken (as a document would see it).
    std::function<void(const CommDataBlock*)> onBlock;

private:
    static LRESULT CALLBACK ViewProc(HWND h, UINT m, WPARAM w, LPARAM l);
    ILoopbackControl* loopback_ = nullptr;
};

}  // namespace orvatest
