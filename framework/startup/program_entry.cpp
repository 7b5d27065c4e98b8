// Entry point of a program module: it tells the utility library its
// instance and registers under LANGID 0x409.
#include "startup_common.h"

CModuleInstance g_moduleInstance;

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        g_moduleInstance.SetInstance(hInstance);
        OrvaStartupAttach(g_moduleInstance, 0x409);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        OrvaStartupDetach();
    }
    return TRUE;
}

STDAPI DllRegisterServer()
{
    if (CModuleRegistration* reg = OrvaModuleRegistration()) {
        reg->Register();
        reg->RegisterClasses();
    }
    return S_OK;
}
