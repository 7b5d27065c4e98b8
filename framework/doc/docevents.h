// Named-event plumbing the session document needs: a subscription that
// unadvises itself, a source registration, a one-shot firing, and the typed
// handler bases of the document's events.
#pragma once

#include <host/eventmgr.h>
#include <host/commtypes.h>

// A handler subscribed to one event of one manager; destroying it unadvises.
class CDocSubscription {
public:
    CDocSubscription(IEventManager* events, LPCSTR name, CEventHandlerBase* handler);
    ~CDocSubscription();
    BOOL IsValid() const { return m_events != nullptr; }

private:
    IEventManager* m_events = nullptr;
    CEventHandlerBase* m_handler;
    DWORD m_cookie = 0;
};

// A source registration; Fire answers word 0 of the block, or defResult when
// the firing failed or nobody handled it.
class CDocEventSource {
public:
    CDocEventSource(IEventManager* events, LPCSTR name);
    ~CDocEventSource();
    BOOL IsValid() const { return m_events != nullptr; }
    EVENTWORD Fire(EVENTWORD param, EVENTWORD defResult = 0);

private:
    IEventManager* m_events = nullptr;
    DWORD m_cookie = 0;
};

// Registers, fires once with {0, param}, unregisters; answers word 0.
EVENTWORD FireOnce(IEventManager* events, LPCSTR name, EVENTWORD param, EVENTWORD defResult = 0);

// The typed handler bases (CCommNotifyTermTypeHandler, CLangChangeEventHandler,
// CMiscGetHostNameEventHandler ...) are the shared ones of the event library.
#include <events.h>

// Event names of the session document.
#define DOC_EVENT_LANGCHANGE "LangChangeEvent"
#define DOC_EVENT_GETHOSTNAME "MiscGetHostNameEvent"
#define DOC_EVENT_SENDSTRING "SendStringEvent"
#define DOC_EVENT_RECORDOUT "RecordOutgoingDataEvent"
#define DOC_EVENT_RECORDIN "RecordIncomingDataEvent"
#define DOC_EVENT_XFERMINMAX "XferMinMaxNotify"
