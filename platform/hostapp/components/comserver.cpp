// orvacomp.dll's COM entry points: class factories and registration under
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32.
#include "components/orvacomp.h"

#include <olectl.h>

#include <host/components.h>
#include <host/script.h>

#include "components/ftp.h"

#include <cstdio>

namespace comp {

// Counts references to factories and server locks. It has external linkage, so other sources of
// the module can count in it as well.
std::atomic<long> g_objects{0};

// Drives class lookup, registration and removal alike: a new row is enough to make a class known
// to all three.
const ClassEntry g_classes[] = {
    {&CLSID_SessionScript, "Orvanel session script engine", CreateSessionScript},
    {&CLSID_OSL, "Orvanel older-script translator", CreateOsl},
    {&CLSID_MacroRecorder, "Orvanel macro recorder", CreateMacroRecorder},
    {&CLSID_OnScreenKeyboard, "Orvanel on-screen keyboard", CreateOnScreenKeyboard},
    {&CLSID_KeymapEngine, "Orvanel keymap engine", CreateKeymapEngine},
    {&CLSID_TraceUtility, "Orvanel trace utility", CreateTraceUtility},
    {&CLSID_FtpUtility, "Orvanel FTP utility", CreateFtpUtility},
    {&CLSID_ButtonPalette, "Orvanel buttons palette", CreateButtonPalette},
};
const int g_classCount = sizeof g_classes / sizeof g_classes[0];

namespace {

HINSTANCE g_instance = nullptr;

// One class factory serves every row of g_classes; the row it holds decides what CreateInstance
// makes.
class Factory : public IClassFactory {
public:
    explicit Factory(const ClassEntry& entry) : m_entry(entry) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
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
    // The factory is never deleted, so it keeps no count of its own. References go into the
    // module's count, and the fixed results 2 and 1 only say that it is still alive.
    STDMETHODIMP_(ULONG) AddRef() override { return ++g_objects, 2; }
    STDMETHODIMP_(ULONG) Release() override { return --g_objects, 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IUnknown* object = nullptr;
        // Exceptions must not cross the COM boundary, so any failure while creating becomes an
        // error code.
        try {
            object = m_entry.create();
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        if (!object)
            return E_OUTOFMEMORY;
        // QueryInterface takes the caller's reference, then the one from create is given up. If
        // the interface is not supported, this Release drops the object.
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        // Locks and factory references share one counter, so each LockServer(TRUE) needs a
        // matching FALSE before the module can unload.
        lock ? ++g_objects : --g_objects;
        return S_OK;
    }

private:
    // Refers to a row of the static table, which lives as long as the factory.
    const ClassEntry& m_entry;
};

Factory* FactoryOf(int i)
{
    // Factories live as long as the module (static, never deleted).
    static Factory* factories[sizeof g_classes / sizeof g_classes[0]] = {};
    // Made at the first request for the class; the slot has the same index as the class's row.
    if (!factories[i])
        factories[i] = new Factory(g_classes[i]);
    return factories[i];
}

void ClsidText(REFCLSID clsid, char* out, int size)
{
    LPOLESTR text = nullptr;
    // A failed conversion leaves an empty string instead of undefined text.
    out[0] = 0;
    if (SUCCEEDED(::StringFromCLSID(clsid, &text))) {
        ::WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, nullptr, nullptr);
        ::CoTaskMemFree(text);
    }
}

// Creates the key or opens an existing one, so registering again overwrites the old values. A null
// name sets the key's default value.
bool SetValue(HKEY root, const char* key, const char* name, const char* value)
{
    HKEY h = nullptr;
    if (::RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    // The size of a REG_SZ value includes the terminating zero, hence the + 1.
    LONG rc = ::RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), lstrlenA(value) + 1);
    ::RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

}  // namespace
}  // namespace comp

using namespace comp;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // DllRegisterServer needs this handle to find the DLL's own path; a null handle would give
        // the path of the running program.
        g_instance = instance;
        ::DisableThreadLibraryCalls(instance);
        RegisterTraceResources(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        UnregisterTraceResources(instance);
    }
    return TRUE;
}

// out is cleared before the search, so the caller gets null for an unknown class.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (int i = 0; i < g_classCount; ++i)
        if (IsEqualCLSID(clsid, *g_classes[i].clsid))
            return FactoryOf(i)->QueryInterface(iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Factories that exist but are not referenced do not hold the module in memory.
STDAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer()
{
    char path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameA(g_instance, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut off, and a cut path must not be registered.
    if (!n || n >= MAX_PATH)
        return SELFREG_E_CLASS;
    for (int i = 0; i < g_classCount; ++i) {
        char clsid[64], key[128];
        ClsidText(*g_classes[i].clsid, clsid, sizeof clsid);
        // The class id's text has 38 characters, so the longest key takes 59 plus the terminator
        // and fits.
        std::snprintf(key, sizeof key, "CLSID\\%s", clsid);
        bool ok = SetValue(HKEY_CLASSES_ROOT, key, nullptr, g_classes[i].name);
        std::snprintf(key, sizeof key, "CLSID\\%s\\InprocServer32", clsid);
        ok = ok && SetValue(HKEY_CLASSES_ROOT, key, nullptr, path) &&
             SetValue(HKEY_CLASSES_ROOT, key, "ThreadingModel", "Apartment");
        // The first failure ends the run. Keys written so far stay, and DllUnregisterServer
        // removes them.
        if (!ok)
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    for (int i = 0; i < g_classCount; ++i) {
        char clsid[64], key[128];
        ClsidText(*g_classes[i].clsid, clsid, sizeof clsid);
        // RegDeleteKeyA does not delete a key that has subkeys, so InprocServer32 goes before its
        // parent. Results are ignored, which lets keys that are already absent pass.
        std::snprintf(key, sizeof key, "CLSID\\%s\\InprocServer32", clsid);
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
        std::snprintf(key, sizeof key, "CLSID\\%s", clsid);
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
    }
    return S_OK;
}
