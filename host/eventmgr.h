// The session's event manager: components talk to each other by event name.
#pragma once

#include "hostcom.h"

// Root of every named-event handler. Invoke receives a pointer to the
// argument block pointer: block = *args; concrete handlers write word 0 and
// answer 1.
class CEventHandlerBase {
public:
    virtual ~CEventHandlerBase() {}
    virtual int Invoke(void** args) = 0;
};

ORVA_GUID(CLSID_EventManager, 0x9D53C842, 0xD621, 0x11CD, 0xA3, 0x33, 0x00, 0x00, 0xC0, 0x1A, 0x73, 0x4A);
ORVA_GUID(IID_IEventManager,  0x9D53C843, 0xD621, 0x11CD, 0xA3, 0x33, 0x00, 0x00, 0xC0, 0x1A, 0x73, 0x4A);

// One manager per session. Thread-safe: events may be fired on any thread;
// handlers run synchronously on the firing thread. A cookie names one event
// (the same name always gets the same cookie within one manager).
struct IEventManager : public IUnknown {
    // The caller becomes a source of the event; *cookie is what it fires with.
    virtual HRESULT STDMETHODCALLTYPE RegisterEvent(DWORD* cookie, const CString& name) = 0;
    // Ends a source registration (sources may also simply stop firing).
    virtual HRESULT STDMETHODCALLTYPE UnregisterEvent(DWORD cookie) = 0;
    // From now on every firing of the name calls handler->Invoke.
    virtual HRESULT STDMETHODCALLTYPE Advise(DWORD* cookie, const CString& name, DWORD_PTR context,
                                             CEventHandlerBase* handler) = 0;
    // Number of handlers subscribed to the name (0 for an unknown name).
    virtual HRESULT STDMETHODCALLTYPE GetHandlerCount(const CString& name, int* count) = 0;
    // No call reaches the handler after Unadvise returns (a call running on
    // another thread is waited for; one running on this thread may finish).
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie, CEventHandlerBase* handler) = 0;
    // Calls every subscribed handler with the block before returning. S_FALSE
    // when nobody handles the event; E_INVALIDARG for an unknown cookie.
    virtual HRESULT STDMETHODCALLTYPE FireEvent(DWORD cookie, DWORD flags, void* block) = 0;
};
