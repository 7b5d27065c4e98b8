// The optional components' COM server: one class factory per class, and the
// small base of every object.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>

namespace comp {

extern std::atomic<long> g_objects;   // live objects and locks (DllCanUnloadNow)

// Reference counting for an object with one main interface I; further
// interfaces are answered by Query.
template <class I>
class Object : public I {
public:
    Object() { ++g_objects; }
    virtual ~Object() { --g_objects; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = iid == IID_IUnknown ? static_cast<I*>(this) : Query(iid);
        if (!*out)
            return E_NOINTERFACE;
        this->AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --m_refs;
        if (!n)
            delete this;
        return n;
    }

protected:
    virtual void* Query(REFIID iid) = 0;

private:
    std::atomic<ULONG> m_refs{1};
};

// One creatable class of the server.
struct ClassEntry {
    const CLSID* clsid;
    const char* name;          // the registry's description of the class
    IUnknown* (*create)();     // a new object with one reference
};
extern const ClassEntry g_classes[];
extern const int g_classCount;

// Makers of the classes (script.cpp, standins.cpp).
IUnknown* CreateSessionScript();
IUnknown* CreateOsl();
IUnknown* CreateMacroRecorder();
IUnknown* CreateOnScreenKeyboard();
IUnknown* CreateKeymapEngine();
IUnknown* CreateTraceUtility();
IUnknown* CreateFtpUtility();
IUnknown* CreateButtonPalette();

// The trace utility's texts in the utility library's table of modules.
void RegisterTraceResources(HINSTANCE instance);
void UnregisterTraceResources(HINSTANCE instance);

}  // namespace comp
