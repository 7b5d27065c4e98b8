// The session's event manager.
#include "services.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace svc {
namespace {

// Held by shared_ptr so that a firing can still use an entry that Unadvise has removed from its
// event. Changes to active and callers are made under the manager's mutex.
struct Subscription {
    CEventHandlerBase* handler;
    DWORD_PTR context;
    bool active = true;
    std::vector<DWORD> callers;   // threads inside this handler now
};

struct NamedEvent {
    std::string name;
    std::vector<std::shared_ptr<Subscription>> subs;
};

// Maps event names to cookies and calls the subscribers of a fired event on the firing thread. One
// mutex guards all state but is released while a handler runs, so handlers may call back into the
// manager. Events are never removed, so a cookie stays valid for the manager's lifetime.
class EventManager : public ComObject<IEventManager> {
public:
    HRESULT STDMETHODCALLTYPE RegisterEvent(DWORD* cookie, const CString& name) override
    {
        if (!cookie)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        *cookie = CookieOf(name);
        return S_OK;
    }

    // Only checks that the cookie is known; the event and its subscribers stay.
    HRESULT STDMETHODCALLTYPE UnregisterEvent(DWORD cookie) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return Find(cookie) ? S_OK : E_INVALIDARG;
    }

    // An unknown name creates its event, so subscribing may come before registering. The cookie is
    // filled in even when a null handler is then refused.
    HRESULT STDMETHODCALLTYPE Advise(DWORD* cookie, const CString& name, DWORD_PTR context,
                                     CEventHandlerBase* handler) override
    {
        if (!cookie)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        *cookie = CookieOf(name);
        if (!handler)
            return E_INVALIDARG;
        auto sub = std::make_shared<Subscription>();
        sub->handler = handler;
        sub->context = context;
        events_[*cookie - 1].subs.push_back(std::move(sub));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetHandlerCount(const CString& name, int* count) override
    {
        if (!count)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        // A lookup without CookieOf, so asking about an unknown name does not create an event.
        auto it = cookies_.find(std::string(name.GetString()));
        *count = it == cookies_.end() ? 0 : int(events_[it->second - 1].subs.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie, CEventHandlerBase* handler) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        NamedEvent* ev = Find(cookie);
        if (!ev)
            return E_INVALIDARG;
        // Only the first match is removed: a handler advised twice needs two calls.
        auto it = std::find_if(ev->subs.begin(), ev->subs.end(),
                               [handler](const std::shared_ptr<Subscription>& s) { return s->handler == handler; });
        if (it == ev->subs.end())
            return E_INVALIDARG;
        std::shared_ptr<Subscription> sub = *it;
        ev->subs.erase(it);
        sub->active = false;
        // A call running on another thread finishes before we return; one on
        // this thread (a handler unsubscribing itself or a caller) may not.
        const DWORD self = GetCurrentThreadId();
        // Waiting releases the mutex, and a new event may then move the elements of events_. Do
        // not use ev or it after this point; sub stays valid through its own reference.
        idle_.wait(lock, [&] {
            return std::all_of(sub->callers.begin(), sub->callers.end(), [self](DWORD t) { return t == self; });
        });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE FireEvent(DWORD cookie, DWORD, void* block) override
    {
        if (!block)
            return E_POINTER;   // every handler reads and writes the block
        std::vector<std::shared_ptr<Subscription>> subs;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            NamedEvent* ev = Find(cookie);
            if (!ev)
                return E_INVALIDARG;
            // The copy fixes who is called: handlers added during this firing wait for the next
            // one, and removals cannot disturb the loop.
            subs = ev->subs;
        }
        const DWORD self = GetCurrentThreadId();
        for (auto& sub : subs) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!sub->active)
                    continue;   // unsubscribed by an earlier handler of this firing
                // Checking active and recording the thread happen under one lock, so Unadvise
                // either sees this call and waits for it or prevents it.
                sub->callers.push_back(self);
            }
            // Handlers get the address of this local pointer, which is reset for each one, so a
            // handler that overwrites it does not affect the next.
            void* args = block;
            try {
                sub->handler->Invoke(&args);
            } catch (...) {
                // A handler's exception must not leave through a COM call.
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // Removes one entry only. If a handler fires the same event again, its thread is
            // listed twice and the outer call must remain recorded.
            sub->callers.erase(std::find(sub->callers.begin(), sub->callers.end(), self));
            idle_.notify_all();
        }
        return subs.empty() ? S_FALSE : S_OK;
    }

protected:
    void* QueryOther(REFIID iid) override
    {
        return iid == IID_IEventManager ? static_cast<IEventManager*>(this) : nullptr;
    }

private:
    // Call with mutex_ held. Names are case-sensitive. The cookie is the position plus one, so the
    // first event gets 1 and 0 is never valid.
    DWORD CookieOf(const CString& name)
    {
        std::string key(name.GetString());
        auto it = cookies_.find(key);
        if (it != cookies_.end())
            return it->second;
        events_.push_back(NamedEvent{key, {}});
        DWORD cookie = DWORD(events_.size());
        cookies_.emplace(key, cookie);
        return cookie;
    }
    NamedEvent* Find(DWORD cookie)
    {
        return cookie >= 1 && cookie <= events_.size() ? &events_[cookie - 1] : nullptr;
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<NamedEvent> events_;        // cookie - 1
    std::map<std::string, DWORD> cookies_;
};

}  // namespace

IUnknown* CreateEventManager() { return static_cast<IEventManager*>(new EventManager); }

}  // namespace svc
