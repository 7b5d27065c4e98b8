// Entry point of a language module: it keeps its instance to itself and
// registers under its own LANGID; it has no classes to register.
#include "startup_common.h"

CModuleInstance g_moduleInstance;   // stays empty in a language module

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        OrvaStartupAttach(hInstance, g_moduleLangID);
    else if (dwReason == DLL_PROCESS_DETACH)
        OrvaStartupDetach();
    return TRUE;
}

STDAPI DllRegisterServer()
{
    if (CModuleRegistration* reg = OrvaModuleRegistration())
        reg->Register();
    return S_OK;
}
