// Entry points of the services module: class objects and registration.
#include "services.h"
#include "telnetdlg.h"

#include <host/commmethod.h>

#include <olectl.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace svc {

// LockServer raises and lowers this count and DllCanUnloadNow reads it. It is atomic because calls
// can arrive from several threads at once.
std::atomic<long> g_moduleRefs{0};
HINSTANCE g_instance = nullptr;

// Returns one stable pointer per distinct text: set nodes don't move when others are inserted, so
// c_str() stays valid after the lock is released. Interning "abc" twice yields the same pointer,
// and null is treated as "". Entries are never removed, so memory grows with each new distinct
// text.
const char* InternText(const char* text)
{
    static std::mutex m;
    static std::set<std::string>* texts = new std::set<std::string>;   // never freed: posted messages may outlive us
    std::lock_guard<std::mutex> lock(m);
    return texts->insert(text ? text : "").first->c_str();
}

namespace {

typedef IUnknown* (*Maker)();

// Serves as a marker: CreateInstance compares the entry's pointer with this function and calls
// CreateQueueObject(iid) instead, so this body doesn't run there.
IUnknown* MakeQueueObjects() { return nullptr; }   // the queue factory makes by IID

struct ClassEntry {
    const GUID* clsid;
    Maker make;
    const char* name;
    const char* commMethod;   // inventory name in "CommMethod", or null
};

// This one table drives class lookup, registration and unregistration, so a new row is picked up
// by all three. A non-null last column also makes registration write a key under kModules.
const ClassEntry kClasses[] = {
    {&CLSID_EventManager, CreateEventManager, "Orvanel.EventManager", nullptr},
    {&CLSID_ConfigReadWrite, CreateConfigStore, "Orvanel.ConfigReadWrite", nullptr},
    {&CLSID_InventoryManager, CreateInventory, "Orvanel.InventoryManager", nullptr},
    {&CLSID_BlockQueue, MakeQueueObjects, "Orvanel.BlockQueue", nullptr},
    {&CLSID_TelnetCommMethod, CreateTelnetMethod, "Orvanel.Telnet", "Telnet"},
    {&CLSID_RawTcpCommMethod, CreateRawTcpMethod, "Orvanel.TCP", "TCP"},
    {&CLSID_LoopbackCommMethod, CreateLoopbackMethod, "Orvanel.Loopback", "Loopback"},
};

class Factory : public ComObject<IClassFactory> {
public:
    // Keeps a reference, not a copy, so the entry must outlive the factory; rows of the static
    // kClasses do.
    explicit Factory(const ClassEntry& e) : entry_(e) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IUnknown* obj = nullptr;
        // Exceptions must not cross the COM boundary, so anything thrown while making the object
        // becomes a failure code.
        try {
            obj = entry_.make == MakeQueueObjects ? CreateQueueObject(iid) : entry_.make();
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        if (!obj)
            return E_OUTOFMEMORY;
        HRESULT hr = obj->QueryInterface(iid, out);
        // Drops the creation reference. After a successful query the caller's reference keeps the
        // object alive; after a failed one this release lets it go.
        obj->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        lock ? ++g_moduleRefs : --g_moduleRefs;
        return S_OK;
    }

protected:
    void* QueryOther(REFIID iid) override
    {
        return iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }

private:
    const ClassEntry& entry_;
};

// Formats the registry form of a GUID. The first two Data4 bytes form the fourth group and the
// other six the last, as in {00000000-0000-0000-C000-000000000046}. That is 38 characters plus the
// terminator, well within buf.
std::string GuidText(const GUID& g)
{
    char buf[64];
    snprintf(buf, sizeof buf, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned long)g.Data1,
             g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
             g.Data4[7]);
    return buf;
}

// Creates the key if needed, or opens the existing one, so registering again overwrites old
// values. A null name sets the key's default value.
bool SetValue(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    HKEY k;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    // For REG_SZ the byte count includes the terminating null, hence size() + 1.
    LONG r = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

bool SetDword(HKEY root, const std::string& key, const char* name, DWORD value)
{
    HKEY k;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    LONG r = RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

const char kModules[] = "Software\\Orvanel\\Modules\\";

}  // namespace
}  // namespace svc

using namespace svc;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // DllRegisterServer needs this handle to find the module's own path.
        g_instance = instance;
        // Turns off thread attach and detach notifications, which this function ignores anyway.
        DisableThreadLibraryCalls(instance);
        RegisterTelnetResources(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        UnregisterTelnetResources(instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (const auto& e : kClasses)
        if (*e.clsid == clsid) {
            // The nothrow form turns a failed allocation into a null that can be reported as an
            // HRESULT.
            auto* f = new (std::nothrow) Factory(e);
            if (!f)
                return E_OUTOFMEMORY;
            HRESULT hr = f->QueryInterface(iid, out);
            f->Release();
            return hr;
        }
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return g_moduleRefs == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(g_instance, path, MAX_PATH);
    // A result equal to MAX_PATH means the path was cut short; registering it would point COM at a
    // wrong file.
    if (n == 0 || n >= MAX_PATH)
        return E_FAIL;
    bool ok = true;
    for (const auto& e : kClasses) {
        std::string clsid = GuidText(*e.clsid);
        std::string key = "CLSID\\" + clsid;
        // &= does not short-circuit, so a failed write doesn't stop later ones. Values already
        // written stay in place even when the final result is SELFREG_E_CLASS.
        ok &= SetValue(HKEY_CLASSES_ROOT, key, nullptr, e.name);
        ok &= SetValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", nullptr, path);
        ok &= SetValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", "Both");
        if (e.commMethod) {
            std::string mod = std::string(kModules) + "CommMethod\\" + e.commMethod;
            ok &= SetValue(HKEY_LOCAL_MACHINE, mod, "Path", path);
            ok &= SetValue(HKEY_LOCAL_MACHINE, mod, "CLSID", clsid);
            ok &= SetValue(HKEY_LOCAL_MACHINE, mod, "ShortName", e.commMethod);
            ok &= SetValue(HKEY_LOCAL_MACHINE, mod, "Description",
                           std::string(e.commMethod) + " communication method");
            // Stored as 0xFFFFFFFF, since a REG_DWORD is unsigned.
            ok &= SetDword(HKEY_LOCAL_MACHINE, mod, "Type", DWORD(-1));
            ok &= SetDword(HKEY_LOCAL_MACHINE, mod, "Number", 0);
        }
    }
    return ok ? S_OK : SELFREG_E_CLASS;
}

// Deletes each class key with its subkeys, plus the module key where there is one. Results are
// ignored, so keys that are already gone don't stop the loop.
extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    for (const auto& e : kClasses) {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + GuidText(*e.clsid)).c_str());
        if (e.commMethod)
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kModules) + "CommMethod\\" + e.commMethod).c_str());
    }
    return S_OK;
}
