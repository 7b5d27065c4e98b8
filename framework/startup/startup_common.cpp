// What the entry points of program and language modules share.
#include "startup_common.h"

#include <cstdlib>

// Attach notes the instance, joins the class library's chain, makes the registration object and
// enters the module in the in-process table. The exports work through these globals, and detach
// undoes the steps.
AFX_EXTENSION_MODULE g_moduleExtension = {FALSE, nullptr, nullptr, nullptr};
CModuleRegistration* g_pModuleRegistration = nullptr;
HINSTANCE g_hModuleHandle = nullptr;

CModuleRegistration* OrvaModuleRegistration() { return g_pModuleRegistration; }
HINSTANCE OrvaModuleHandle() { return g_hModuleHandle; }

void OrvaStartupAttach(HINSTANCE hInstance, LANGID langID)
{
    g_hModuleHandle = hInstance;
    AfxInitExtensionModule(g_moduleExtension, hInstance);
    // Joins the host's resource and class chain; the class library frees it.
    new CDynLinkLibrary(g_moduleExtension);
    // When memory runs out this gives null instead of throwing inside DllMain, and the exports
    // test for null.
    g_pModuleRegistration = new (std::nothrow) CModuleRegistration(hInstance, 1, &g_moduleDescriptor, langID);
    RegisterModule(1, &g_moduleDescriptor, hInstance);
}

void OrvaStartupDetach()
{
    UnregisterModule(1, &g_moduleDescriptor, g_hModuleHandle);
    delete g_pModuleRegistration;
    g_pModuleRegistration = nullptr;
    AfxTermExtensionModule(g_moduleExtension, FALSE);
}

STDAPI DllUnregisterServer()
{
    char path[MAX_PATH + 1] = {0};
    GetModuleFileNameA(g_hModuleHandle, path, MAX_PATH);
    char name[_MAX_FNAME] = {0}, ext[_MAX_EXT] = {0};
    _splitpath(path, nullptr, nullptr, name, ext);
    // Unregister is given the file name without its directory: "C:\dir\a.dll" becomes "a.dll".
    CString file = name;
    file += ext;
    if (g_pModuleRegistration)
        g_pModuleRegistration->Unregister(file);
    return S_OK;
}

STDAPI OrvanelRegisterSelf()
{
    return DllRegisterServer();
}
