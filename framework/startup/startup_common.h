#pragma once
#include "modstart.h"

// Process attach and detach of every module: the extension module, the
// registration object (langID) and the in-process table.
void OrvaStartupAttach(HINSTANCE hInstance, LANGID langID);
void OrvaStartupDetach();

// Exported by name (the library links with --kill-at).
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer();
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer();
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE OrvanelRegisterSelf();
