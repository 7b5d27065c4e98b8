// Small COM helpers of the services module.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <atomic>

namespace svc {

// Live objects and server locks, for DllCanUnloadNow.
extern std::atomic<long> g_moduleRefs;
extern HINSTANCE g_instance;

// Reference counting and the module count for one-interface objects.
// Derived classes answer their interfaces in QueryOther.
template <class I>
class ComObject : public I {
public:
    ComObject() { ++g_moduleRefs; }
    virtual ~ComObject() { --g_moduleRefs; }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown)
            *out = static_cast<I*>(this);
        else
            *out = QueryOther(iid);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --refs_;
        if (n == 0)
            FinalRelease();
        return n;
    }

protected:
    virtual void* QueryOther(REFIID iid) = 0;
    // Runs once when the last reference goes; deletes by default.
    virtual void FinalRelease() { delete this; }

private:
    std::atomic<ULONG> refs_{1};
};

// Holds one interface reference.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* p, bool addRef = true) : p_(p) { if (p_ && addRef) p_->AddRef(); }
    ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    ~ComPtr() { Reset(); }
    ComPtr& operator=(const ComPtr& o)
    {
        if (o.p_)
            o.p_->AddRef();
        Reset();
        p_ = o.p_;
        return *this;
    }
    void Reset()
    {
        if (p_) {
            T* p = p_;
            p_ = nullptr;
            p->Release();
        }
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** Put() { Reset(); return &p_; }
    T* Detach() { T* p = p_; p_ = nullptr; return p; }

private:
    T* p_ = nullptr;
};

}  // namespace svc
