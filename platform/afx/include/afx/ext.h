// Extension modules and the resource chain. An extension DLL records itself
// with AfxInitExtensionModule and joins the chain by creating a
// CDynLinkLibrary; resources are then looked up in the program's resource
// module first, then in each extension module, then in this library.
#pragma once
#include "afx/object.h"
#include "afx/string.h"

struct AFX_API AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
  CRuntimeClass* pFirstSharedClass;
};

// The per-module state that code switches to with AFX_MANAGE_STATE. The
// library is one shared DLL, so there is one state for the process and the
// switch mainly changes which module resources come from.
struct AFX_API AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  LPCTSTR m_lpszCurrentAppName = nullptr;
  class CWinApp* m_pCurrentWinApp = nullptr;
  BOOL m_bDLL = FALSE;
};

AFX_API AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
AFX_API AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();
AFX_API AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState();

// Makes pState current for the calling thread until the end of the scope.
class AFX_API AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pState);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;
 private:
  AFX_MODULE_STATE* m_pPrevState;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _afx_state_keeper_(p)

// One extension module in the chain. Created on the heap from the module's
// DllMain; the library deletes what is left at process exit.
class AFX_API CDynLinkLibrary : public CObject {
  DECLARE_DYNAMIC(CDynLinkLibrary)
 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
  CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource);
  ~CDynLinkLibrary() override;  // leaves the chain

  HMODULE m_hModule;
  HMODULE m_hResource;
  BOOL m_bSystem;
  CDynLinkLibrary* m_pNextDLL = nullptr;
};

AFX_API BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Removes the module's CDynLinkLibrary objects from the chain (DLL_PROCESS_DETACH).
AFX_API void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// The module holding resource lpszName of lpszType: the resource handle,
// each extension module, this library; else the resource handle.
AFX_API HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
// The module whose string table holds nID, or null.
AFX_API HINSTANCE AFXAPI AfxFindStringResource(UINT nID);
// This library's own module handle.
AFX_API HINSTANCE AFXAPI AfxGetLibraryHandle();
