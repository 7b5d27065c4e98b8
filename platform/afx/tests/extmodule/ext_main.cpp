// afxtestext.dll: an extension module that only brings resources.
#include "afxdllx.h"

static AFX_EXTENSION_MODULE g_extModule = {};

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
  if (dwReason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(g_extModule, hInstance))
      return FALSE;
    new CDynLinkLibrary(g_extModule);  // joins the resource chain
  } else if (dwReason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(g_extModule);
  }
  return TRUE;
}
