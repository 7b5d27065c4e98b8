// IDispatch over dispatch maps: name lookup, DISPIDs, argument decoding,
// the typed call and result coercion.
#include "ole_internal.h"

#include <cstring>
#include <vector>

// ---- BSTR and ANSI ---------------------------------------------------------------
BSTR AFXAPI AfxAllocBstrFromAnsi(LPCSTR psz, int nLength) {
  if (!psz) psz = "";
  // A negative length means that psz ends with a NUL. An explicit length is taken as it is, so
  // embedded NULs are converted along with the rest.
  if (nLength < 0) nLength = (int)strlen(psz);
  // The first call just measures. A length of zero skips it, since MultiByteToWideChar treats that
  // as an error, and the result is then an empty BSTR rather than null.
  int n = nLength ? MultiByteToWideChar(CP_ACP, 0, psz, nLength, nullptr, 0) : 0;
  BSTR b = SysAllocStringLen(nullptr, (UINT)n);
  if (!b) AfxThrowMemoryException();
  if (n) MultiByteToWideChar(CP_ACP, 0, psz, nLength, b, n);
  b[n] = 0;
  return b;
}

CString AFXAPI AfxAnsiFromBstr(BSTR bstr) {
  // SysStringLen gives 0 for a null BSTR, so null and empty both yield an empty string.
  int nw = (int)SysStringLen(bstr);
  CString s;
  if (!nw) return s;
  int n = WideCharToMultiByte(CP_ACP, 0, bstr, nw, nullptr, 0, nullptr, nullptr);
  char* p = s.GetBuffer(n);
  WideCharToMultiByte(CP_ACP, 0, bstr, nw, p, n, nullptr, nullptr);
  // The explicit length keeps embedded NULs in the result. It counts bytes and can exceed nw, as a
  // character may take more than one byte in the ANSI code page.
  s.ReleaseBuffer(n);
  return s;
}

namespace afxdisp {
void SetBstr(VARIANT* pv, LPCSTR psz) {
  // Converted before pv is touched: if the allocation throws, the VARIANT still holds what it
  // held. Earlier content is overwritten without being freed, here and in the setters below.
  BSTR b = AfxAllocBstrFromAnsi(psz);
  pv->vt = VT_BSTR;
  pv->bstrVal = b;
}
void SetBstrOwned(VARIANT* pv, BSTR bstr) {
  pv->vt = VT_BSTR;
  // Takes ownership of bstr. A handler that returns null produces an empty string.
  pv->bstrVal = bstr ? bstr : SysAllocString(L"");
}
void SetDispatch(VARIANT* pv, LPDISPATCH p, bool bOwned) {
  // Either way pv ends up owning one reference. bOwned says that the caller's reference is passed
  // on, so adding another would leak the object.
  if (p && !bOwned) p->AddRef();
  pv->vt = VT_DISPATCH;
  pv->pdispVal = p;
}
void SetUnknown(VARIANT* pv, LPUNKNOWN p, bool bOwned) {
  if (p && !bOwned) p->AddRef();
  pv->vt = VT_UNKNOWN;
  pv->punkVal = p;
}
void SetVariant(VARIANT* pv, const VARIANT& v, bool bOwned) {
  if (bOwned) {
    *pv = v;  // the handler's VARIANT is handed over as it is
  } else {
    // VariantCopy clears its destination first, so uninitialised memory there could make it free a
    // random pointer.
    VariantInit(pv);
    HRESULT hr = VariantCopy(pv, const_cast<VARIANT*>(&v));
    if (FAILED(hr)) AfxThrowOleException(hr);
  }
}
}  // namespace afxdisp

// ---- The map chain -----------------------------------------------------------------
namespace {

// Maps beyond this depth are ignored, and their entries cannot be found by name or by DISPID.
const int kMaxDepth = 64;

// A class's dispatch maps, most derived first.
struct DispChain {
  const AFX_DISPMAP* maps[kMaxDepth];
  // Entries per map without the terminator; Position and FindById both number members with these
  // counts.
  int counts[kMaxDepth];
  int n = 0;

  explicit DispChain(const CCmdTarget* p) {
    for (const AFX_DISPMAP* m = p->GetDispatchMap(); m && n < kMaxDepth;
         m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr) {
      int c = 0;
      while (m->lpEntries[c].nKind != afxDispEnd) ++c;
      maps[n] = m;
      counts[n] = c;
      ++n;
    }
  }
  // Position number of entry i of map k: the base maps' entries come first.
  DISPID Position(int k, int i) const {
    // For example, with 2 entries in the derived map (k = 0) and 3 in its base (k = 1), the
    // derived map's first entry gets 3 + 0 + 1 = 4. Numbering starts at 1 because 0 is
    // DISPID_VALUE.
    DISPID base = 0;
    for (int j = k + 1; j < n; ++j) base += counts[j];
    return base + i + 1;
  }
};

// A default value entry carries the name of another member, so matching it by name would find the
// pointer instead of the member itself.
bool Named(const AFX_DISPMAP_ENTRY& e) { return e.lpszName && e.nKind != afxDispDefValue; }

const AFX_DISPMAP_ENTRY* FindByName(const DispChain& c, LPCSTR name, DISPID* pid) {
  for (int k = 0; k < c.n; ++k)
    for (int i = 0; i < c.counts[k]; ++i) {
      const AFX_DISPMAP_ENTRY& e = c.maps[k]->lpEntries[i];
      // Case is ignored, as automation clients such as Basic expect. The first match wins, so a
      // derived class hides a base member of the same name.
      if (Named(e) && lstrcmpiA(e.lpszName, name) == 0) {
        // An entry without an explicit DISPID gets its position number, which FindById turns back
        // into the same entry.
        if (pid) *pid = e.lDispID != DISPID_UNKNOWN ? e.lDispID : c.Position(k, i);
        return &e;
      }
    }
  return nullptr;
}

const AFX_DISPMAP_ENTRY* FindById(const DispChain& c, DISPID id, int depth = 0) {
  // Explicit DISPIDs first, most derived map first.
  for (int k = 0; k < c.n; ++k)
    for (int i = 0; i < c.counts[k]; ++i) {
      const AFX_DISPMAP_ENTRY& e = c.maps[k]->lpEntries[i];
      if (e.nKind != afxDispDefValue && e.lDispID != DISPID_UNKNOWN && e.lDispID == id) return &e;
    }
  if (id == DISPID_VALUE) {
    if (depth > 0) return nullptr;  // a default value naming itself
    for (int k = 0; k < c.n; ++k)
      for (int i = 0; i < c.counts[k]; ++i) {
        const AFX_DISPMAP_ENTRY& e = c.maps[k]->lpEntries[i];
        if (e.nKind != afxDispDefValue) continue;
        if (e.lpszName) return FindByName(c, e.lpszName, nullptr);
        // The default value may be given by DISPID instead of by name. The higher depth stops an
        // entry that refers to DISPID_VALUE from recursing for ever.
        return FindById(c, e.lDispID, depth + 1);
      }
    return nullptr;
  }
  if (id < 1) return nullptr;
  DISPID pos = id - 1;
  // Reverses Position from the last base map upwards. With 3 base entries and 2 derived ones, id 4
  // gives pos 3; that is past the base map, so 3 is subtracted and the derived entry 0 remains.
  for (int k = c.n - 1; k >= 0; --k) {
    if (pos < c.counts[k]) {
      const AFX_DISPMAP_ENTRY& e = c.maps[k]->lpEntries[pos];
      // An entry with an explicit DISPID answers to that number alone, though it still uses up a
      // position.
      return (e.lDispID == DISPID_UNKNOWN && e.nKind != afxDispDefValue) ? &e : nullptr;
    }
    pos -= c.counts[k];
  }
  return nullptr;
}

// One argument decoded into the slot of its declared type. temp keeps a
// coerced VARIANT and text the ANSI copy of a string until the call ends.
HRESULT DecodeArg(VARTYPE vtDecl, VARIANT* src, AFX_DISPARG* a, VARIANT* temp, CString* text) {
  a->vt = vtDecl;
  // An argument counts as missing if it was left off the end or if the client sent VT_ERROR with
  // DISP_E_PARAMNOTFOUND, the usual form for a skipped one in the middle.
  bool missing = !src || (src->vt == VT_ERROR && src->scode == DISP_E_PARAMNOTFOUND);
  if (vtDecl == VT_VARIANT || vtDecl == (VT_VARIANT | AFX_VTS_BYREF)) {
    if (missing) {
      // VARIANT parameters are the optional ones: the handler receives the "not found" marker and
      // can test for it.
      temp->vt = VT_ERROR;
      temp->scode = DISP_E_PARAMNOTFOUND;
      a->ppvar = temp;
      return S_OK;
    }
    if (vtDecl == VT_VARIANT) {
      const VARIANT* s = src;
      while (s->vt == (VT_BYREF | VT_VARIANT) && s->pvarVal) s = s->pvarVal;
      a->pvar = s;
    } else {
      // Points at the caller's own VARIANT, not at a copy, so what the handler writes there
      // reaches the client.
      a->ppvar = (src->vt == (VT_BYREF | VT_VARIANT) && src->pvarVal) ? src->pvarVal : src;
    }
    return S_OK;
  }
  if (missing) return DISP_E_PARAMNOTOPTIONAL;
  switch (vtDecl) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_UI1:
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  const VARIANT* s = src;
  while (s->vt == (VT_BYREF | VT_VARIANT) && s->pvarVal) s = s->pvarVal;
  // A script's Nothing is an empty object reference, not a type mismatch.
  if ((vtDecl == VT_DISPATCH || vtDecl == VT_UNKNOWN) && (s->vt == VT_EMPTY || s->vt == VT_NULL)) {
    a->punk = nullptr;
    return S_OK;
  }
  // The coerced value lives in temp, and the client's argument is not changed. A conversion that
  // fails is reported with its own HRESULT.
  HRESULT hr = VariantChangeType(temp, const_cast<VARIANT*>(s), 0, vtDecl);
  if (FAILED(hr)) return hr;
  switch (vtDecl) {
    case VT_I2: a->i2 = temp->iVal; break;
    case VT_I4: a->i4 = temp->lVal; break;
    case VT_R4: a->r4 = temp->fltVal; break;
    case VT_R8: a->r8 = temp->dblVal; break;
    case VT_DATE: a->r8 = temp->date; break;
    case VT_CY: a->cy = temp->cyVal; break;
    case VT_ERROR: a->sc = temp->scode; break;
    // VARIANT_TRUE is -1, so the value is normalised to the TRUE (1) that C++ handlers compare
    // with.
    case VT_BOOL: a->b = temp->boolVal ? TRUE : FALSE; break;
    case VT_UI1: a->ui1 = temp->bVal; break;
    // Borrowed from temp, which holds the reference until the call ends. A handler that keeps the
    // pointer must add its own.
    case VT_DISPATCH: a->pdisp = temp->pdispVal; break;
    case VT_UNKNOWN: a->punk = temp->punkVal; break;
    case VT_BSTR:
      *text = AfxAnsiFromBstr(temp->bstrVal);
      // Points into text, so that CString must neither move nor change before the handler returns.
      a->psz = *text;
      break;
  }
  return S_OK;
}

}  // namespace

HRESULT AfxDispGetIDsOfNames(CCmdTarget* pTarget, LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId) {
  if (!rgszNames || !rgDispId || cNames == 0) return E_INVALIDARG;
  // Every slot is filled before the lookup, so names that are not resolved read as DISPID_UNKNOWN
  // even when the call fails.
  for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  DispChain chain(pTarget);
  // The detour through a BSTR supplies the length that AfxAnsiFromBstr reads.
  BSTR name = SysAllocString(rgszNames[0]);
  CString ansi = AfxAnsiFromBstr(name);
  SysFreeString(name);
  if (!FindByName(chain, ansi, &rgDispId[0])) return DISP_E_UNKNOWNNAME;
  // Parameters have no names here.
  return cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT AfxDispInvoke(CCmdTarget* pTarget, DISPID dispid, WORD wFlags, DISPPARAMS* pParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (!pParams) return E_INVALIDARG;
  // Done ahead of the checks, so the client can clear its result after any failure that follows.
  if (pVarResult) VariantInit(pVarResult);
  DispChain chain(pTarget);
  const AFX_DISPMAP_ENTRY* e = FindById(chain, dispid);
  if (!e) return DISP_E_MEMBERNOTFOUND;

  const bool bPut = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  const UINT cArgs = pParams->cArgs;
  if ((cArgs && !pParams->rgvarg) || (pParams->cNamedArgs && !pParams->rgdispidNamedArgs) ||
      pParams->cNamedArgs > cArgs)
    return E_INVALIDARG;
  if (bPut) {
    if (e->nKind == afxDispMethod) return DISP_E_MEMBERNOTFOUND;
    if (cArgs == 0) return DISP_E_BADPARAMCOUNT;
    // A put may name its value DISPID_PROPERTYPUT or leave it unnamed. Other named arguments
    // cannot be mapped, because parameters have no names in the dispatch map.
    if (pParams->cNamedArgs > 1 ||
        (pParams->cNamedArgs == 1 && pParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
      return DISP_E_NONAMEDARGS;
  } else {
    // Method calls and property reads are treated alike and both use pfnGet, as many clients set
    // both flags when they cannot tell which one is meant.
    if (!(wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    if (pParams->cNamedArgs) return DISP_E_NONAMEDARGS;
  }
  AFX_DISPTHUNK pfn = bPut ? e->pfnSet : e->pfnGet;

  // Positional arguments arrive last first; the put value is rgvarg[0].
  const LPCSTR params = e->nKind == afxDispProperty ? "" : (e->lpszParams ? e->lpszParams : "");
  const UINT nParams = (UINT)strlen(params);
  // The put value is not a positional argument. Too many arguments is an error; too few is left to
  // DecodeArg, which accepts the gap for VARIANT parameters alone.
  const UINT nPos = bPut ? cArgs - 1 : cArgs;
  if (nPos > nParams) return DISP_E_BADPARAMCOUNT;
  const UINT nSlots = nParams + (bPut ? 1 : 0);

  // Sized once and not resized later, because the decoded arguments hold pointers into temps and
  // texts. The spare slot keeps the vectors from being empty when there are no parameters.
  std::vector<AFX_DISPARG> args(nSlots + 1);
  std::vector<VARIANT> temps(nSlots + 1);
  std::vector<CString> texts(nSlots + 1);
  for (VARIANT& v : temps) VariantInit(&v);
  struct Cleanup {
    std::vector<VARIANT>& t;
    // Frees the coerced strings and references on each way out, the early returns for a bad
    // argument included.
    ~Cleanup() { for (VARIANT& v : t) VariantClear(&v); }
  } cleanup{temps};

  for (UINT i = 0; i < nParams; ++i) {
    // For a put with cArgs = 3, nPos is 2: parameter 0 comes from rgvarg[2], parameter 1 from
    // rgvarg[1], and rgvarg[0] is left for the value.
    VARIANT* src = i < nPos ? &pParams->rgvarg[cArgs - 1 - i] : nullptr;
    // Each character of the parameter string is a type code. The cast through BYTE keeps codes of
    // 0x80 and above from being sign-extended where char is signed.
    HRESULT hr = DecodeArg((VARTYPE)(BYTE)params[i], src, &args[i], &temps[i], &texts[i]);
    if (FAILED(hr)) {
      // Reported as an index into rgvarg, which runs backwards. A missing argument has no index,
      // so nothing is stored for it.
      if (puArgErr && src) *puArgErr = cArgs - 1 - i;
      return hr;
    }
  }
  if (bPut) {
    // The value takes the slot after the declared parameters, whatever number of them the client
    // supplied.
    HRESULT hr = DecodeArg(e->vt, &pParams->rgvarg[0], &args[nParams], &temps[nParams], &texts[nParams]);
    if (FAILED(hr)) {
      if (puArgErr) *puArgErr = 0;
      return hr;
    }
  }

  VARIANT result;
  VariantInit(&result);
  // Saved because a handler can cause another Invoke on the same object; the outer call must find
  // its own setting again.
  const BOOL bOldExpected = pTarget->m_bResultExpected;
  pTarget->m_bResultExpected = pVarResult != nullptr;
  HRESULT hr = S_OK;
  try {
    if (pfn)
      pfn(pTarget, args.data(), &result);
    else if (bPut)
      pTarget->SetNotSupported();
    else
      pTarget->GetNotSupported();
  } catch (CException* ex) {
    // A handler may have stored a result before it threw, and that must be freed here since it
    // will not reach the client.
    VariantClear(&result);
    if (pExcepInfo) COleDispatchException::Process(pExcepInfo, ex);
    ex->Delete();
    hr = DISP_E_EXCEPTION;
  } catch (...) {
    VariantClear(&result);
    if (pExcepInfo) COleDispatchException::Process(pExcepInfo, nullptr);
    hr = DISP_E_EXCEPTION;
  }
  // Both catch blocks continue to this point, so the flag is restored after a failed call as well.
  pTarget->m_bResultExpected = bOldExpected;
  if (FAILED(hr)) return hr;

  if (!bPut && e->vt != VT_VARIANT) {
    if (e->vt == VT_EMPTY) {
      // A member declared without a return type yields VT_EMPTY, whatever its thunk left behind.
      VariantClear(&result);
    } else if (e->vt == VT_ERROR && result.vt == VT_I4) {
      result.vt = VT_ERROR;  // an SCODE result (VariantChangeType has no such conversion)
    } else if (result.vt != e->vt) {
      // Source and destination may be the same VARIANT; the old content is freed once the
      // conversion succeeds.
      hr = VariantChangeType(&result, &result, 0, e->vt);
      if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
      }
    }
  }
  // Ownership of any string or reference moves to the client with this plain copy, so result is
  // cleared only when there is nobody to take it.
  if (pVarResult) *pVarResult = result; else VariantClear(&result);
  return S_OK;
}
