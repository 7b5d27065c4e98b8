// Shared between the OLE sources of the class library.
#pragma once

#include "afx/disp.h"

// IDispatch work of a command target's dispatch map (ole_dispatch.cpp).
HRESULT AfxDispGetIDsOfNames(CCmdTarget* pTarget, LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId);
HRESULT AfxDispInvoke(CCmdTarget* pTarget, DISPID dispid, WORD wFlags, DISPPARAMS* pParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr);

// Runs f in our frame: no C++ exception leaves a COM method (the callers are
// Wine's frames). Exceptions become an HRESULT.
template <class F> HRESULT AfxComGuard(F&& f) {
  try {
    return f();
  } catch (CException* e) {
    HRESULT hr = COleException::Process(e);
    e->Delete();
    return hr;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
