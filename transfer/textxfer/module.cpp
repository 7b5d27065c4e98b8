// textxfer.dll: the module's identity, class factory and exports.
#include "textxferobj.h"

#include <modstart.h>

#include <new>

// Serves text-transfer objects through COM and reports when the DLL may be unloaded.
// DllGetClassObject makes a factory, whose CreateInstance makes a CTextXfer and adds it to
// g_objects. The object receives ObjectGone as its callback for taking itself off that count
// again. DllCanUnloadNow answers S_OK only while both the object count and the LockServer count
// are zero.
extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_TextTransfer, "Textxfer", TEXTXFER_MODULE_KEY,
                                                    "Text transfer method", -1, TEXTXFER_MODULE_KEY, 0};

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

void ObjectGone()
{
    --g_objects;
}

class CTextXferFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because m_refs no longer exists after the delete.
        LONG count = --m_refs;
        if (count == 0)
            delete this;
        return ULONG(count);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Aggregation is never granted: with an outer object the IID must be
        // IUnknown, and only ITextTransfer is served.
        if (iid != IID_ITextTransfer || outer)
            return E_NOINTERFACE;
        CTextXfer* object = new (std::nothrow) CTextXfer(ObjectGone);
        if (!object)
            return E_OUTOFMEMORY;
        // Counted before the query: if that fails, the Release below destroys the object, and its
        // ObjectGone call must find the count already raised.
        ++g_objects;
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release();   // the creation reference; a failed query deletes it
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            ++g_locks;
        else if (g_locks > 0)
            --g_locks;
        return S_OK;
    }

private:
    // Starts at one, the reference that DllGetClassObject hands to its caller without an AddRef.
    std::atomic<LONG> m_refs{1};
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_TextTransfer)
        return E_FAIL;
    if (iid != IID_IUnknown && iid != IID_IClassFactory)
        return E_NOINTERFACE;
    CTextXferFactory* factory = new (std::nothrow) CTextXferFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    *out = static_cast<IClassFactory*>(factory);
    return S_OK;
}

STDAPI DllCanUnloadNow()
{
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}
