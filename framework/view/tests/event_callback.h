// A test's handler of one named event: a callback that gets word 1 and
// answers word 0, subscribed for the object's lifetime.
#pragma once

#include <events.h>

#include <functional>

class CEventCallbackLink : public CEventHandlerBase {
public:
    typedef std::function<EVENTWORD(EVENTWORD param)> Callback;
    CEventCallbackLink(IEventManager* events, LPCSTR name, Callback fn)
        : m_fn(std::move(fn)), m_subscription(events, name, this) {}
    int Invoke(void** args) override {
        EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : nullptr;
        if (!block) return 0;
        block[0] = m_fn(block[1]);
        return 1;
    }

private:
    Callback m_fn;
    CEventSubscription m_subscription;  // last: unsubscribed first
};
