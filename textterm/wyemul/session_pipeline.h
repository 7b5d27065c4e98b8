// What a headless run does with a session document of the framework on the
// loopback method: feed host data as received, and read the screen back as
// text lines. Only the host's abstract document and the loopback control are
// used, so any personality's document serves, and the host program can use
// it with the headers alone.
#pragma once

#include <basedocinfo.h>
#include <host/commmethod.h>

#include <string>
#include <vector>

namespace sessionpipe {

// Dispatches this thread's messages until done() holds or ms pass.
template <class F>
bool PumpUntil(DWORD ms, F done)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (done())
            return true;
        if (::GetTickCount() - start >= ms)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// The session's loopback control (a reference for the caller), null when its
// method is not the loopback method or it is not connected yet.
inline ILoopbackControl* LoopbackOf(CBaseDocInfo* doc)
{
    ILoopbackControl* control = nullptr;
    IEventManager* events = doc ? doc->GetEventManager() : nullptr;
    DWORD cookie = 0;
    if (events && SUCCEEDED(events->RegisterEvent(&cookie, LOOPBACK_EVENT_GETCONTROL))) {
        EVENTWORD block[2] = {0, EVENTWORD(&control)};
        events->FireEvent(cookie, 0, block);
    }
    return control;
}

// Feeds bytes as received host data and dispatches messages until the
// method delivered them all and the UI thread has no received block left
// waiting (a block taken from the queue is posted at once; the quiet time
// covers that step). False with a reason on failure or time-out.
inline bool Feed(CBaseDocInfo* doc, const std::string& bytes, DWORD timeoutMs, std::string* error)
{
    ILoopbackControl* loop = LoopbackOf(doc);
    if (!loop) {
        *error = "the session has no loopback connection";
        return false;
    }
    bool ok = SUCCEEDED(loop->Feed(reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size())));
    const UINT receive = ::RegisterWindowMessageA("WM_COMMRECEIVE");
    DWORD quietSince = 0;
    ok = ok && PumpUntil(timeoutMs, [&] {
        MSG msg;
        if (loop->WaitDelivered(0) != S_OK || ::PeekMessageA(&msg, nullptr, receive, receive, PM_NOREMOVE)) {
            quietSince = 0;
            return false;
        }
        DWORD now = ::GetTickCount();
        if (!quietSince)
            quietSince = now ? now : 1;
        return now - quietSince >= 100;
    });
    loop->Release();
    if (!ok)
        *error = "the session did not take the fed data in time";
    return ok;
}

// Every byte the session sent to the host on the loopback method ("" when
// its method is not the loopback method).
inline std::string Sent(CBaseDocInfo* doc)
{
    ILoopbackControl* loop = LoopbackOf(doc);
    if (!loop)
        return std::string();
    DWORD total = 0;
    loop->GetSent(nullptr, 0, &total);
    std::string bytes(total, '\0');
    if (total)
        loop->GetSent(reinterpret_cast<BYTE*>(&bytes[0]), total, &total);
    loop->Release();
    bytes.resize(total);
    return bytes;
}

// The screen's rows as text, one string per row, trailing blanks kept.
inline std::vector<std::string> ScreenText(CBaseDocInfo* doc)
{
    std::vector<std::string> rows;
    const int base = doc->GetCoordinateBase(), columns = doc->GetTotalColumns();
    for (int r = 0; r < doc->GetTotalRows(); ++r) {
        CString text;
        doc->GetDisplayListText(text, r + base, base, base, columns);
        std::string line(static_cast<LPCSTR>(text));
        line.resize(size_t(columns), ' ');
        rows.push_back(line);
    }
    return rows;
}

// Fires a session event with a block of three words, as the on-screen
// keyboard does; the third word as the handlers left it, -1 when the event
// could not be fired.
inline EVENTWORD FireBlock(CBaseDocInfo* doc, const char* name, EVENTWORD word0, EVENTWORD word1)
{
    IEventManager* events = doc->GetEventManager();
    DWORD cookie = 0;
    EVENTWORD block[3] = {word0, word1, EVENTWORD(-7)};
    if (!events || FAILED(events->RegisterEvent(&cookie, name)))
        return EVENTWORD(-1);
    events->FireEvent(cookie, 0, block);
    events->UnregisterEvent(cookie);
    return block[2];
}

}  // namespace sessionpipe
