/*
 * Ties registrations with the event manager to the lifetime of C++ objects. A constructor that
 * succeeds keeps a reference on the manager, and the destructor undoes the registration before
 * releasing it. After a failure m_events stays null, which turns the destructor and Fire into
 * no-ops. FireOnce uses a local source, so its registration ends on return.
 */
#include "docevents.h"

CDocSubscription::CDocSubscription(IEventManager* events, LPCSTR name, CEventHandlerBase* handler)
    : m_handler(handler)
{
    if (events && events->Advise(&m_cookie, CString(name), 0, handler) == S_OK) {
        m_events = events;
        m_events->AddRef();
    }
}

CDocSubscription::~CDocSubscription()
{
    if (m_events) {
        m_events->Unadvise(m_cookie, m_handler);
        m_events->Release();
    }
}

CDocEventSource::CDocEventSource(IEventManager* events, LPCSTR name)
{
    if (events && events->RegisterEvent(&m_cookie, CString(name)) == S_OK) {
        m_events = events;
        m_events->AddRef();
    }
}

CDocEventSource::~CDocEventSource()
{
    if (m_events) {
        m_events->UnregisterEvent(m_cookie);
        m_events->Release();
    }
}

EVENTWORD CDocEventSource::Fire(EVENTWORD param, EVENTWORD defResult)
{
    if (!m_events)
        return defResult;
    // The result starts at 0, so a successful firing whose handlers leave it alone answers 0
    // rather than defResult.
    EVENTBLOCK block = {0, param};
    if (m_events->FireEvent(m_cookie, 0, &block) != S_OK)
        return defResult;
    return block.result;
}

EVENTWORD FireOnce(IEventManager* events, LPCSTR name, EVENTWORD param, EVENTWORD defResult)
{
    CDocEventSource source(events, name);
    return source.Fire(param, defResult);
}
