// Start-up and registration code linked into every module: the DLL entry
// point and the exports DllRegisterServer, OrvanelRegisterSelf and
// DllUnregisterServer.
//
// A program module links orva_startup and defines its descriptor:
//     extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_X, "WYSE", "Personality\\WYSE", ...};
// A language module links orva_langstart and defines, besides the
// descriptor (null class, "" short name and module key), its language:
//     extern const LANGID g_moduleLangID = 0x407;
#pragma once

#include <host/cvutil32.h>
#include <afxdllx.h>

extern const ModuleDescriptor g_moduleDescriptor;   // the module's
extern const LANGID g_moduleLangID;                 // a language module's

// The start-up code's globals.
extern CModuleInstance g_moduleInstance;            // set at attach (program modules)
extern AFX_EXTENSION_MODULE g_moduleExtension;
// The registration, null outside process attach to detach.
CModuleRegistration* OrvaModuleRegistration();
// The module's own instance (also in a language module).
HINSTANCE OrvaModuleHandle();
