// Named events of the views, frames and status groups: a handler that calls
// back into its owner, and the "MDIActivate" argument record. Subscriptions
// and one-shot firings are the document's (docevents.h).
#pragma once

#include <host/eventmgr.h>
#include "../doc/docevents.h"

#include <functional>

class CWnd;

// Argument of "MDIActivate": {activate, activated window, deactivated window}.
struct MDIACTIVATE_ARGS {
    EVENTWORD activate;
    CWnd* activated;
    CWnd* deactivated;
};

// A handler whose callback gets word 1 of the block and answers word 0.
class CEventCallback : public CEventHandlerBase {
public:
    typedef std::function<EVENTWORD(EVENTWORD param)> Callback;
    explicit CEventCallback(Callback fn) : m_fn(std::move(fn)) {}
    int Invoke(void** args) override {
        // Called from the event manager: nothing may unwind out of here.
        try {
            EVENTBLOCK* block = args ? static_cast<EVENTBLOCK*>(*args) : nullptr;
            EVENTWORD result = m_fn(block ? block->param : 0);
            if (block) block->result = result;
        } catch (...) {
        }
        return 1;
    }

private:
    Callback m_fn;
};

// A callback subscribed to one event for the object's lifetime.
class CEventCallbackLink {
public:
    CEventCallbackLink(IEventManager* events, LPCSTR name, CEventCallback::Callback fn)
        : m_handler(std::move(fn)), m_subscription(events, name, &m_handler) {}
    BOOL IsValid() const { return m_subscription.IsValid(); }

private:
    CEventCallback m_handler;
    CDocSubscription m_subscription;  // declared last: unadvised first
};
