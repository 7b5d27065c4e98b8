// Private to the window core: per-thread state, handle maps, helpers.
#pragma once
#include "afxwin.h"
#include "afxext.h"
#include <unordered_map>

struct AFX_THREAD_STATE {
  HHOOK hHookCbt = nullptr;
  CWnd* pWndInit = nullptr;      // the object the next created window attaches to
  MSG msgCur = {};               // the message AfxCallWndProc is handling
  CWinThread* pThread = nullptr;  // this thread's CWinThread (the app on the main thread)
  AFX_MODULE_STATE* pModuleState = nullptr;  // AFX_MANAGE_STATE override
  std::unordered_map<HWND, CWnd*> tempWnd;
  std::unordered_map<HMENU, CMenu*> tempMenu;
  std::unordered_map<HDC, CDC*> tempDC;
  std::unordered_map<HGDIOBJ, CGdiObject*> tempGdi;
};
AFX_THREAD_STATE* AfxGetThreadState();
// Frees the calling thread's state (threads the library started, at their end).
void AfxDeleteThreadState();

// Temporary wrapper for a foreign handle, made once per thread until the idle
// pass frees it; pfnNew makes a bare object around the handle.
template <class H, class T, class F>
T* AfxTempObject(std::unordered_map<H, T*>& map, H h, F&& pfnNew)
{
  auto it = map.find(h);
  if (it != map.end())
    return it->second;
  T* p = pfnNew(h);
  map.emplace(h, p);
  return p;
}

// Frees the temporary wrappers of a thread; detach lets go of each handle first.
template <class H, class T, class F>
void AfxFreeTempObjects(std::unordered_map<H, T*>& map, F&& detach)
{
  for (auto& kv : map) {
    detach(kv.second);
    delete kv.second;
  }
  map.clear();
}

// The library's window classes, registered once per process.
void AfxRegisterStandardClasses();
// Runs the command-UI update of every item of pMenu against pTarget.
void AfxUpdateMenu(CMenu* pMenu, CCmdTarget* pTarget, BOOL bAutoEnable);
