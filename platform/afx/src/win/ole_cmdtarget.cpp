// The COM identity of CCmdTarget: reference counts, QueryInterface over the
// interface maps, aggregation, and the IDispatch of the dispatch map.
#include "ole_internal.h"

// CCmdTarget's own maps are empty and end the chains.
const AFX_DISPMAP* CCmdTarget::GetThisDispatchMap() {
  // The single entry is the terminator: afxDispEnd in nKind is what stops DispChain from counting
  // further, so a dispatch map without it would be read past its end. The null pfnGetBaseMap in
  // the map below stops the walk from class to class in the same way.
  static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, DISPID_UNKNOWN, nullptr, VT_EMPTY, nullptr, nullptr, afxDispEnd}};
  static const AFX_DISPMAP map = {nullptr, entries};
  return &map;
}
const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const { return GetThisDispatchMap(); }

const AFX_INTERFACEMAP* CCmdTarget::GetThisInterfaceMap() {
  // An nOffset of (size_t)-1 marks the end of an interface map. A null piid cannot serve as the
  // marker, because aggregate entries carry a null piid too.
  static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, (size_t)-1}};
  static const AFX_INTERFACEMAP map = {nullptr, entries};
  return &map;
}
const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const { return GetThisInterfaceMap(); }

namespace {

// Steps back from the address of the embedded member to the object that holds it. The pointer is
// not checked, so self must be the address of some object's m_xInnerUnknown.
CCmdTarget* FromInner(void* self) {
  return reinterpret_cast<CCmdTarget*>(static_cast<BYTE*>(self) - offsetof(CCmdTarget, m_xInnerUnknown));
}
// The same step for m_xDispatch. A pointer to another implementation of IDispatch would yield a
// meaningless address, which is why FromIDispatch compares the vtable first.
CCmdTarget* FromDispatch(void* self) {
  return reinterpret_cast<CCmdTarget*>(static_cast<BYTE*>(self) - offsetof(CCmdTarget, m_xDispatch));
}

// The inner IUnknown of an aggregatable object: the internal forms.
struct InnerUnknownVtbl {
  // COM callers reach these functions by slot position, so the order is fixed: QueryInterface,
  // AddRef, Release.
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(void*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(void*);
  ULONG(STDMETHODCALLTYPE* Release)(void*);
};

HRESULT STDMETHODCALLTYPE InnerQueryInterface(void* self, REFIID iid, void** ppv) {
  return AfxComGuard([&] { return (HRESULT)FromInner(self)->InternalQueryInterface(&iid, ppv); });
}
// Counts on the object itself even when m_pOuterUnknown is set. The outer object controls the
// inner one's lifetime through this pointer, and forwarding the call would just come back to the
// outer count.
ULONG STDMETHODCALLTYPE InnerAddRef(void* self) { return FromInner(self)->InternalAddRef(); }
ULONG STDMETHODCALLTYPE InnerRelease(void* self) { return FromInner(self)->InternalRelease(); }

const InnerUnknownVtbl kInnerVtbl = {&InnerQueryInterface, &InnerAddRef, &InnerRelease};

// IDispatch: the external forms for IUnknown, the dispatch map for the rest.
struct DispatchVtbl {
  // The slot order is that of IDispatch, the three IUnknown functions first. kDispatchVtbl fills
  // the slots by position, so a member moved here must move there as well.
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(void*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(void*);
  ULONG(STDMETHODCALLTYPE* Release)(void*);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfoCount)(void*, UINT*);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfo)(void*, UINT, LCID, ITypeInfo**);
  HRESULT(STDMETHODCALLTYPE* GetIDsOfNames)(void*, REFIID, LPOLESTR*, UINT, LCID, DISPID*);
  HRESULT(STDMETHODCALLTYPE* Invoke)(void*, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*);
};

HRESULT STDMETHODCALLTYPE DispQueryInterface(void* self, REFIID iid, void** ppv) {
  // On an aggregated object the question goes to the outer unknown, so a client that holds this
  // IDispatch sees the interfaces of the whole aggregate.
  return AfxComGuard([&] { return (HRESULT)FromDispatch(self)->ExternalQueryInterface(&iid, ppv); });
}
ULONG STDMETHODCALLTYPE DispAddRef(void* self) { return FromDispatch(self)->ExternalAddRef(); }
ULONG STDMETHODCALLTYPE DispRelease(void* self) { return FromDispatch(self)->ExternalRelease(); }
HRESULT STDMETHODCALLTYPE DispGetTypeInfoCount(void* self, UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  return AfxComGuard([&] {
    *pctinfo = FromDispatch(self)->GetTypeInfoCount();
    return S_OK;
  });
}
HRESULT STDMETHODCALLTYPE DispGetTypeInfo(void* self, UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_POINTER;
  *ppTInfo = nullptr;
  return AfxComGuard([&]() -> HRESULT {
    CCmdTarget* pThis = FromDispatch(self);
    IID iid;
    // Index 0 is the one type description offered, and it needs both a non-zero count and a
    // dispatch IID from the class. With the base class versions of those two methods, each call
    // ends here.
    if (iTInfo != 0 || pThis->GetTypeInfoCount() == 0 || !pThis->GetDispatchIID(&iid)) return DISP_E_BADINDEX;
    return pThis->GetTypeInfoOfGuid(lcid, iid, ppTInfo);
  });
}
HRESULT STDMETHODCALLTYPE DispGetIDsOfNames(void* self, REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                            DISPID* rgDispId) {
  // IDispatch reserves riid and requires IID_NULL; anything else is refused before the names are
  // looked at.
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return AfxComGuard([&] { return AfxDispGetIDsOfNames(FromDispatch(self), rgszNames, cNames, rgDispId); });
}
HRESULT STDMETHODCALLTYPE DispInvoke(void* self, DISPID dispid, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pParams,
                                     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return AfxComGuard([&] {
    // The locale is dropped here, so coercion in AfxDispInvoke does not depend on the one the
    // caller passed.
    return AfxDispInvoke(FromDispatch(self), dispid, wFlags, pParams, pVarResult, pExcepInfo, puArgErr);
  });
}

const DispatchVtbl kDispatchVtbl = {&DispQueryInterface, &DispAddRef,         &DispRelease, &DispGetTypeInfoCount,
                                    &DispGetTypeInfo,    &DispGetIDsOfNames, &DispInvoke};

}  // namespace

// Storing the vtable pointer turns m_xDispatch into a usable COM object; until then GetIDispatch
// and GetInterface treat zero as "no automation". Call it before any interface pointer is handed
// out, because the IUnknown identity chosen in GetInterface depends on this field.
void CCmdTarget::EnableAutomation() { m_xDispatch.m_vtbl = reinterpret_cast<DWORD_PTR>(&kDispatchVtbl); }

// The address of this member serves as the interface pointer, its content being the vtable
// pointer. Once set, it takes precedence as the object's IUnknown.
void CCmdTarget::EnableAggregation() { m_xInnerUnknown = reinterpret_cast<DWORD_PTR>(&kInnerVtbl); }

LPDISPATCH CCmdTarget::GetIDispatch(BOOL bAddRef) {
  if (!m_xDispatch.m_vtbl) return nullptr;  // automation not enabled
  // Without bAddRef the pointer is borrowed, and the caller must not release it. With it, the
  // reference lands on the outer object if there is one.
  if (bAddRef) ExternalAddRef();
  return reinterpret_cast<LPDISPATCH>(&m_xDispatch);
}

CCmdTarget* PASCAL CCmdTarget::FromIDispatch(LPDISPATCH lpDispatch) {
  // The vtable address identifies our own objects: a foreign IDispatch, or a proxy for one of
  // ours, has a different first word and gives null. No reference is added to the result.
  if (!lpDispatch || *reinterpret_cast<DWORD_PTR*>(lpDispatch) != reinterpret_cast<DWORD_PTR>(&kDispatchVtbl))
    return nullptr;
  return FromDispatch(lpDispatch);
}

// Set by AfxDispInvoke for the length of a call, so the answer has meaning inside a handler: FALSE
// when the client passed no place for the result.
BOOL CCmdTarget::IsResultExpected() { return m_bResultExpected; }

namespace {
// The interface an object answers for iid (no reference added), or null.
LPUNKNOWN GetInterface(CCmdTarget* pThis, const IID& iid) {
  // The hook comes before the maps and can override any interface, IID_IUnknown included. Its
  // answer must carry no reference, since InternalQueryInterface adds one.
  if (LPUNKNOWN p = pThis->GetInterfaceHook(&iid)) return p;
  BYTE* base = reinterpret_cast<BYTE*>(pThis);
  if (IsEqualIID(iid, IID_IUnknown)) {
    // A stable identity: the inner unknown, else the IDispatch, else the first part.
    if (pThis->m_xInnerUnknown) return reinterpret_cast<LPUNKNOWN>(&pThis->m_xInnerUnknown);
    if (pThis->m_xDispatch.m_vtbl) return reinterpret_cast<LPUNKNOWN>(&pThis->m_xDispatch);
    // Entries with a null piid are aggregates and are skipped, because their offset leads to a
    // stored pointer and not to an interface part.
    for (const AFX_INTERFACEMAP* m = pThis->GetInterfaceMap(); m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr)
      for (const AFX_INTERFACEMAP_ENTRY* e = m->pEntry; e->nOffset != (size_t)-1; ++e)
        if (e->piid) return reinterpret_cast<LPUNKNOWN>(base + e->nOffset);
    return nullptr;
  }
  if (pThis->m_xDispatch.m_vtbl) {
    IID dispIID;
    // A class with a dispatch IID of its own answers it with the same part as IID_IDispatch.
    // dispIID has a value only after GetDispatchIID returns TRUE, so the order of the two tests
    // matters.
    if (IsEqualIID(iid, IID_IDispatch) || (pThis->GetDispatchIID(&dispIID) && IsEqualIID(iid, dispIID)))
      return reinterpret_cast<LPUNKNOWN>(&pThis->m_xDispatch);
  }
  // Runs from the map GetInterfaceMap returns towards the bases, so an entry in a derived class
  // hides one for the same IID further down the chain.
  for (const AFX_INTERFACEMAP* m = pThis->GetInterfaceMap(); m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr)
    for (const AFX_INTERFACEMAP_ENTRY* e = m->pEntry; e->nOffset != (size_t)-1; ++e)
      if (e->piid && IsEqualIID(iid, *static_cast<const IID*>(e->piid)))
        return reinterpret_cast<LPUNKNOWN>(base + e->nOffset);
  return nullptr;
}

// Asks the aggregates (INTERFACE_AGGREGATE entries); the answer has a reference.
LPUNKNOWN QueryAggregates(CCmdTarget* pThis, const IID& iid) {
  BYTE* base = reinterpret_cast<BYTE*>(pThis);
  for (const AFX_INTERFACEMAP* m = pThis->GetInterfaceMap(); m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr)
    for (const AFX_INTERFACEMAP_ENTRY* e = m->pEntry; e->nOffset != (size_t)-1; ++e) {
      if (e->piid) continue;
      // For an aggregate the offset locates an LPUNKNOWN member, which is read anew on each query.
      // It may still be null, and such an entry is passed over.
      LPUNKNOWN inner = *reinterpret_cast<LPUNKNOWN*>(base + e->nOffset);
      void* p = nullptr;
      if (inner && SUCCEEDED(inner->QueryInterface(iid, &p)) && p) return static_cast<LPUNKNOWN>(p);
    }
  return nullptr;
}
}  // namespace

LPUNKNOWN CCmdTarget::GetControllingUnknown() {
  // The result is borrowed in both cases: no reference is added for the caller.
  return m_pOuterUnknown ? m_pOuterUnknown : GetInterface(this, IID_IUnknown);
}

DWORD CCmdTarget::InternalQueryInterface(const void* iid, LPVOID* ppvObj) {
  if (!ppvObj) return (DWORD)E_POINTER;
  *ppvObj = nullptr;
  if (!iid) return (DWORD)E_INVALIDARG;
  const IID& riid = *static_cast<const IID*>(iid);
  if (LPUNKNOWN p = GetInterface(this, riid)) {
    // AddRef goes through the interface being returned, so the count lands where that interface's
    // Release will look: the object's own count for the inner unknown, the outer object for the
    // IDispatch of an aggregated one.
    p->AddRef();
    *ppvObj = p;
    return S_OK;
  }
  // No AddRef here, unlike above: the aggregate's QueryInterface has already added the caller's
  // reference.
  if (LPUNKNOWN p = QueryAggregates(this, riid)) {
    *ppvObj = p;
    return S_OK;
  }
  return (DWORD)E_NOINTERFACE;
}

DWORD CCmdTarget::InternalAddRef() { return (DWORD)InterlockedIncrement(&m_dwRef); }

DWORD CCmdTarget::InternalRelease() {
  if (m_dwRef == 0) return 0;  // already released: never twice
  // The new count is kept in a local because OnFinalRelease may delete the object, after which
  // m_dwRef can no longer be read for the return value.
  LONG n = InterlockedDecrement(&m_dwRef);
  if (n == 0) OnFinalRelease();
  return (DWORD)n;
}

// The External forms are for interfaces that clients see. They hand over to the outer object when
// there is one and otherwise fall back to the Internal forms.
DWORD CCmdTarget::ExternalQueryInterface(const void* iid, LPVOID* ppvObj) {
  if (m_pOuterUnknown) return (DWORD)m_pOuterUnknown->QueryInterface(*static_cast<const IID*>(iid), ppvObj);
  return InternalQueryInterface(iid, ppvObj);
}

DWORD CCmdTarget::ExternalAddRef() { return m_pOuterUnknown ? m_pOuterUnknown->AddRef() : InternalAddRef(); }

DWORD CCmdTarget::ExternalRelease() { return m_pOuterUnknown ? m_pOuterUnknown->Release() : InternalRelease(); }

// The default requires an object created with new. A class whose objects live elsewhere has to
// override this.
void CCmdTarget::OnFinalRelease() { delete this; }

LPUNKNOWN CCmdTarget::GetInterfaceHook(const void*) { return nullptr; }
BOOL CCmdTarget::GetDispatchIID(IID*) { return FALSE; }
UINT CCmdTarget::GetTypeInfoCount() { return 0; }
HRESULT CCmdTarget::GetTypeInfoOfGuid(LCID, const GUID&, LPTYPEINFO* ppTypeInfo) {
  // The out pointer is cleared on failure too, so a caller that checks just the pointer does not
  // use a stale one.
  if (ppTypeInfo) *ppTypeInfo = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}
BOOL CCmdTarget::OnCreateAggregates() { return TRUE; }

// AfxDispInvoke calls this when an entry has no get thunk. The exception is caught there and
// reaches the client as DISP_E_EXCEPTION with its EXCEPINFO filled in.
void CCmdTarget::GetNotSupported() {
  AfxThrowOleDispatchException(AFX_DISP_E_GETNOTSUPPORTED, "Property is write-only");
}
void CCmdTarget::SetNotSupported() {
  AfxThrowOleDispatchException(AFX_DISP_E_SETNOTSUPPORTED, "Property is read-only");
}
