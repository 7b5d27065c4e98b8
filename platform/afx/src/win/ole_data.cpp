// OLE data transfer: data sources (clipboard, drag source), data objects
// (reading an IDataObject) and drop targets.
#include "afx/ole.h"
#undef GetNextWindow  // a winuser.h macro that clashes with CWnd::GetNextWindow
#include "afx/wnd.h"
#include "ole_internal.h"

#include <shlobj.h>

namespace {
FORMATETC MakeFormat(CLIPFORMAT cf, LPFORMATETC lpFormatEtc, DWORD tymed) {
  // A caller's FORMATETC is taken whole, so cf and tymed count for nothing when one is given.
  // Callers that need a certain tymed set it again afterwards.
  if (lpFormatEtc) return *lpFormatEtc;
  // DVASPECT_CONTENT with lindex -1 asks for the full content of the data, not a page or a
  // thumbnail.
  FORMATETC f = {cf, nullptr, DVASPECT_CONTENT, -1, tymed};
  return f;
}
}  // namespace

// ---- COleDataSource -------------------------------------------------------------------
BEGIN_INTERFACE_MAP(COleDataSource, CCmdTarget)
  INTERFACE_PART(COleDataSource, IID_IDataObject, DataObject)
  INTERFACE_PART(COleDataSource, IID_IDropSource, DropSource)
END_INTERFACE_MAP()

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource() {
  // The media must be released while the array still exists; deleting the array comes second.
  Empty();
  delete[] m_pCache;
}

void COleDataSource::Empty() {
  for (UINT i = 0; i < m_nCount; ++i) {
    CoTaskMemFree(m_pCache[i].fmt.ptd);
    ReleaseStgMedium(&m_pCache[i].stg);
  }
  // The array and m_nAlloc stay, so a source that is filled again reuses the storage.
  m_nCount = 0;
}

// Takes over the medium: the STGMEDIUM is copied bit by bit and released later by Empty or by a
// replacement. The caller must not release it after the call. A null medium is ignored.
void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!lpStgMedium) return;
  FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, lpStgMedium->tymed);
  // The medium decides the tymed, even if lpFormatEtc names several, so that the stored format
  // describes what is really held.
  f.tymed = lpStgMedium->tymed;
  f.ptd = nullptr;  // device-specific renderings are not kept
  // A format cached again replaces the earlier data.
  for (UINT i = 0; i < m_nCount; ++i) {
    CacheEntry& e = m_pCache[i];
    // tymed is not part of the key. Caching a format as a stream after caching it as a global
    // handle therefore replaces the handle instead of adding a second entry.
    if (e.fmt.cfFormat == f.cfFormat && e.fmt.dwAspect == f.dwAspect && e.fmt.lindex == f.lindex) {
      ReleaseStgMedium(&e.stg);
      e.fmt = f;
      e.stg = *lpStgMedium;
      return;
    }
  }
  if (m_nCount == m_nAlloc) {
    // Capacity goes 4, 8, 16 and so on. The entries are copied as plain values, and the media they
    // refer to move to the new array without being duplicated or released.
    UINT n = m_nAlloc ? m_nAlloc * 2 : 4;
    CacheEntry* p = new CacheEntry[n];
    for (UINT i = 0; i < m_nCount; ++i) p[i] = m_pCache[i];
    delete[] m_pCache;
    m_pCache = p;
    m_nAlloc = n;
  }
  m_pCache[m_nCount].fmt = f;
  m_pCache[m_nCount].stg = *lpStgMedium;
  ++m_nCount;
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
  if (!hGlobal) return;
  // Zeroing also leaves pUnkForRelease null, which means that ReleaseStgMedium frees the handle
  // itself. The source thus owns hGlobal from here on.
  STGMEDIUM stg = {};
  stg.tymed = TYMED_HGLOBAL;
  stg.hGlobal = hGlobal;
  CacheData(cfFormat, &stg, lpFormatEtc);
}

const COleDataSource::CacheEntry* COleDataSource::Lookup(const FORMATETC* pFmt) const {
  for (UINT i = 0; i < m_nCount; ++i) {
    const CacheEntry& e = m_pCache[i];
    // tymed is a bit mask, and one shared bit is enough: a request for TYMED_HGLOBAL |
    // TYMED_ISTREAM (1 | 4 = 5) finds an entry cached as TYMED_HGLOBAL (1). An lindex of -1 in the
    // request accepts any stored index, while the aspect must be equal.
    if (e.fmt.cfFormat == pFmt->cfFormat && (e.fmt.tymed & pFmt->tymed) &&
        (e.fmt.dwAspect == pFmt->dwAspect) && (pFmt->lindex == -1 || e.fmt.lindex == pFmt->lindex))
      return &e;
  }
  return nullptr;
}

// Called by XDataObject::GetData for a format that is not in the cache. An override fills the
// medium, which arrives zeroed, and returns TRUE.
BOOL COleDataSource::OnRenderData(LPFORMATETC, LPSTGMEDIUM) { return FALSE; }

BOOL COleDataSource::SetClipboard() {
  // Call this on a source created with new and leave the pointer alone afterwards, since the
  // release below gives up the creator's reference and can end the object.
  HRESULT hr = OleSetClipboard(static_cast<IDataObject*>(&m_xDataObject));
  // The clipboard holds its own reference now; ours goes (on failure too, so
  // the source never leaks).
  InternalRelease();
  return SUCCEEDED(hr);
}

void PASCAL COleDataSource::FlushClipboard() { OleFlushClipboard(); }

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects) {
  DWORD effect = DROPEFFECT_NONE;
  InternalAddRef();  // the drag must not end the source
  // Blocks until the drag ends. OLE polls m_xDropSource meanwhile and gives m_xDataObject to the
  // windows under the cursor.
  HRESULT hr = ::DoDragDrop(static_cast<IDataObject*>(&m_xDataObject), static_cast<IDropSource*>(&m_xDropSource),
                            dwEffects, &effect);
  InternalRelease();
  // effect counts only after a real drop. A cancelled drag or an error gives DROPEFFECT_NONE, so a
  // caller that deletes moved data does not do so by mistake.
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

IMPLEMENT_PART_IUNKNOWN(COleDataSource, DataObject)

STDMETHODIMP COleDataSource::XDataObject::GetData(LPFORMATETC pFmt, LPSTGMEDIUM pStg) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  if (!pFmt || !pStg) return E_POINTER;
  return AfxComGuard([&]() -> HRESULT {
    // Leaves pUnkForRelease null, so the receiver frees the medium itself. That is why handles are
    // duplicated below and interface pointers get a reference of their own.
    memset(pStg, 0, sizeof *pStg);
    const CacheEntry* e = pThis->Lookup(pFmt);
    // The cache goes first; OnRenderData is asked just for formats that are missing from it.
    if (!e) return pThis->OnRenderData(pFmt, pStg) ? S_OK : DV_E_FORMATETC;
    pStg->tymed = e->stg.tymed;
    switch (e->stg.tymed) {
      case TYMED_HGLOBAL:
      case TYMED_GDI:
      case TYMED_MFPICT:
      case TYMED_ENHMF:
        // The caller gets a copy of its own.
        pStg->hGlobal = static_cast<HGLOBAL>(OleDuplicateData(e->stg.hGlobal, pFmt->cfFormat, GMEM_MOVEABLE));
        return pStg->hGlobal ? S_OK : E_OUTOFMEMORY;
      case TYMED_ISTREAM:
      case TYMED_ISTORAGE:
        // Streams and storages are shared, not copied: the receiver works on the same object as
        // the cache, including a stream's seek position.
        pStg->pstm = e->stg.pstm;
        if (pStg->pstm) pStg->pstm->AddRef();
        return S_OK;
      default:
        // Other media, such as files, are not handed out. tymed is reset so that a release of the
        // medium by the caller does nothing.
        pStg->tymed = TYMED_NULL;
        return DV_E_TYMED;
    }
  });
}

STDMETHODIMP COleDataSource::XDataObject::GetDataHere(LPFORMATETC, LPSTGMEDIUM) { return E_NOTIMPL; }

STDMETHODIMP COleDataSource::XDataObject::QueryGetData(LPFORMATETC pFmt) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  if (!pFmt) return E_POINTER;
  // Looks at the cache alone, so a format that OnRenderData would supply is reported as
  // unavailable here although GetData can deliver it.
  return pThis->Lookup(pFmt) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::GetCanonicalFormatEtc(LPFORMATETC, LPFORMATETC pOut) {
  if (pOut) pOut->ptd = nullptr;
  // Says that the format given is already the canonical one. Renderings do not depend on a target
  // device, hence the null ptd.
  return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::SetData(LPFORMATETC, LPSTGMEDIUM, BOOL) { return E_NOTIMPL; }

STDMETHODIMP COleDataSource::XDataObject::EnumFormatEtc(DWORD dwDirection, LPENUMFORMATETC* ppEnum) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  // DATADIR_SET is refused, in keeping with SetData, which accepts nothing.
  if (dwDirection != DATADIR_GET) return E_NOTIMPL;
  return AfxComGuard([&] {
    // The extra element keeps the array from being empty when nothing is cached. The shell's
    // enumerator makes its own copy, so the array can go right after the call.
    FORMATETC* fmts = new FORMATETC[pThis->m_nCount + 1];
    for (UINT i = 0; i < pThis->m_nCount; ++i) fmts[i] = pThis->m_pCache[i].fmt;
    HRESULT hr = SHCreateStdEnumFmtEtc(pThis->m_nCount, fmts, ppEnum);
    delete[] fmts;
    return hr;
  });
}

STDMETHODIMP COleDataSource::XDataObject::DAdvise(LPFORMATETC, DWORD, LPADVISESINK, LPDWORD) {
  return OLE_E_ADVISENOTSUPPORTED;
}
STDMETHODIMP COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
STDMETHODIMP COleDataSource::XDataObject::EnumDAdvise(LPENUMSTATDATA*) { return OLE_E_ADVISENOTSUPPORTED; }

IMPLEMENT_PART_IUNKNOWN(COleDataSource, DropSource)

STDMETHODIMP COleDataSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) {
  // Escape is tested before the buttons, so pressing it cancels the drag even if the button goes
  // up at the same moment.
  if (fEscapePressed) return DRAGDROP_S_CANCEL;
  // The drop comes when both buttons are up. A drag can be made with either one, and it continues
  // while the other is still held.
  if (!(grfKeyState & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
  return S_OK;
}
STDMETHODIMP COleDataSource::XDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// ---- COleDataObject -------------------------------------------------------------------------
COleDataObject::~COleDataObject() { Release(); }

// Adds no reference. With bAutoRelease the object takes over the caller's reference; without it
// the pointer is borrowed and must outlive the attachment. What was attached before is let go
// first.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
  Release();
  m_lpDataObject = lpDataObject;
  m_bAutoRelease = bAutoRelease;
}

LPDATAOBJECT COleDataObject::Detach() {
  // The enumerator belongs to the object being detached, so it goes too. The data object's own
  // reference passes to the caller untouched.
  if (m_lpEnumerator) {
    m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
  }
  LPDATAOBJECT p = m_lpDataObject;
  m_lpDataObject = nullptr;
  return p;
}

void COleDataObject::Release() {
  BOOL bRelease = m_bAutoRelease;
  if (LPDATAOBJECT p = Detach())
    if (bRelease) p->Release();
  // Back to the default, so that a borrowed attachment does not affect the next one.
  m_bAutoRelease = TRUE;
}

BOOL COleDataObject::AttachClipboard() {
  Release();
  LPDATAOBJECT p = nullptr;
  if (FAILED(OleGetClipboard(&p)) || !p) return FALSE;
  // OleGetClipboard returned a reference that is now ours, so it is attached with auto release.
  Attach(p, TRUE);
  return TRUE;
}

void COleDataObject::BeginEnumFormats() {
  // Starting again drops the old enumerator, so the next GetNextFormat begins with the first
  // format.
  if (m_lpEnumerator) {
    m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
  }
  if (m_lpDataObject && FAILED(m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator)))
    m_lpEnumerator = nullptr;
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc) {
  if (!m_lpEnumerator || !lpFormatEtc) return FALSE;
  FORMATETC f;
  ULONG got = 0;
  // Returns FALSE at the end of the list and leaves *lpFormatEtc as it was. Without a
  // BeginEnumFormats before it, the test above has already returned FALSE.
  if (m_lpEnumerator->Next(1, &f, &got) != S_OK || got != 1) return FALSE;
  CoTaskMemFree(f.ptd);  // the target device is not handed on
  f.ptd = nullptr;
  *lpFormatEtc = f;
  return TRUE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return FALSE;
  FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE | TYMED_GDI |
                                                      TYMED_MFPICT | TYMED_ENHMF);
  // Compared with S_OK and not tested with SUCCEEDED, because S_FALSE counts as success but does
  // not mean that the format is there.
  return m_lpDataObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject || !lpStgMedium) return FALSE;
  FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE | TYMED_GDI |
                                                      TYMED_MFPICT | TYMED_ENHMF);
  // On success the medium is the caller's to free with ReleaseStgMedium.
  memset(lpStgMedium, 0, sizeof *lpStgMedium);
  return SUCCEEDED(m_lpDataObject->GetData(&f, lpStgMedium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return nullptr;
  FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
  // Set again because lpFormatEtc may ask for another medium, and the result here can be nothing
  // but a global handle.
  f.tymed = TYMED_HGLOBAL;
  STGMEDIUM stg = {};
  if (FAILED(m_lpDataObject->GetData(&f, &stg))) return nullptr;
  if (stg.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&stg);
    return nullptr;
  }
  // A null pUnkForRelease gives the receiver the right to free the handle, so it can be returned
  // without a copy.
  if (!stg.pUnkForRelease) return stg.hGlobal;  // already the caller's
  // Here the provider keeps ownership, and releasing the medium may end the handle. The copy must
  // be made first; it is null if duplication fails.
  HGLOBAL copy = static_cast<HGLOBAL>(OleDuplicateData(stg.hGlobal, cfFormat, GMEM_MOVEABLE));
  ReleaseStgMedium(&stg);
  return copy;
}

// ---- COleDropTarget ----------------------------------------------------------------------------
BEGIN_INTERFACE_MAP(COleDropTarget, CCmdTarget)
  INTERFACE_PART(COleDropTarget, IID_IDropTarget, DropTarget)
END_INTERFACE_MAP()

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* pWnd) {
  HWND hWnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  if (!hWnd) return FALSE;
  // One target serves one window at a time, so an earlier registration goes first. That also lets
  // the same window be registered again, which OLE refuses while it still has a target.
  Revoke();
  if (FAILED(RegisterDragDrop(hWnd, static_cast<IDropTarget*>(&m_xDropTarget)))) return FALSE;
  // The window is recorded after success, so after a failure Revoke finds no m_hWnd and does
  // nothing.
  m_pWnd = pWnd;
  m_hWnd = hWnd;
  return TRUE;
}

void COleDropTarget::Revoke() {
  // m_hWnd marks a live registration, which makes a second call harmless, such as the destructor's
  // after an explicit Revoke.
  if (!m_hWnd) return;
  RevokeDragDrop(m_hWnd);
  m_dataObject.Release();
  m_hWnd = nullptr;
  m_pWnd = nullptr;
}

// The defaults refuse everything: DROPEFFECT_NONE shows the "no drop" cursor, and OnDrop is not
// reached until a derived class returns another effect.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }

IMPLEMENT_PART_IUNKNOWN(COleDropTarget, DropTarget)

namespace {
CPoint ClientPoint(HWND hWnd, POINTL pt) {
  POINT p = {pt.x, pt.y};
  // OLE reports screen coordinates, while the handlers work in the client coordinates of the
  // registered window.
  ScreenToClient(hWnd, &p);
  return CPoint(p.x, p.y);
}

// Keeps the drag's data object for the drag's duration.
void HoldData(COleDataObject& data, LPDATAOBJECT p) {
  // The reference is added before Attach releases the previous object. Drop normally passes the
  // object that DragEnter stored, and in the other order it could vanish in between.
  if (p) p->AddRef();
  data.Attach(p, TRUE);
}
}  // namespace

HRESULT COleDropTarget::TrackDrag(BOOL bEnter, DWORD grfKeyState, POINTL pt, LPDWORD pdwEffect) {
  if (!pdwEffect) return E_INVALIDARG;
  return AfxComGuard([&] {
    CPoint point = ClientPoint(m_hWnd, pt);
    DROPEFFECT effect = bEnter ? OnDragEnter(m_pWnd, &m_dataObject, grfKeyState, point)
                               : OnDragOver(m_pWnd, &m_dataObject, grfKeyState, point);
    // For example, a source allowing copy and link (1 | 4 = 5) and a handler answering copy or
    // move (1 | 2 = 3) leave copy (1). *pdwEffect is the allowed set on entry and the answer on
    // return.
    m_dropEffect = effect & *pdwEffect;  // only what the source allows
    *pdwEffect = m_dropEffect;
    return S_OK;
  });
}

STDMETHODIMP COleDropTarget::XDropTarget::DragEnter(LPDATAOBJECT pDataObj, DWORD grfKeyState, POINTL pt,
                                                    LPDWORD pdwEffect) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  HoldData(pThis->m_dataObject, pDataObj);
  return pThis->TrackDrag(TRUE, grfKeyState, pt, pdwEffect);
}

STDMETHODIMP COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, LPDWORD pdwEffect) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  return pThis->TrackDrag(FALSE, grfKeyState, pt, pdwEffect);
}

STDMETHODIMP COleDropTarget::XDropTarget::DragLeave() {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  return AfxComGuard([&] {
    // The window's handler runs while the data object is still held; the reference goes
    // afterwards.
    pThis->OnDragLeave(pThis->m_pWnd);
    pThis->m_dataObject.Release();
    return S_OK;
  });
}

STDMETHODIMP COleDropTarget::XDropTarget::Drop(LPDATAOBJECT pDataObj, DWORD grfKeyState, POINTL pt,
                                               LPDWORD pdwEffect) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  if (!pdwEffect) return E_INVALIDARG;
  return AfxComGuard([&] {
    HoldData(pThis->m_dataObject, pDataObj);
    CPoint point = ClientPoint(pThis->m_hWnd, pt);
    // The effect is worked out again from the final point and keys, not taken from m_dropEffect,
    // because these may have changed since the last DragOver.
    DROPEFFECT effect = pThis->OnDragOver(pThis->m_pWnd, &pThis->m_dataObject, grfKeyState, point) & *pdwEffect;
    BOOL bDropped = effect != DROPEFFECT_NONE && pThis->OnDrop(pThis->m_pWnd, &pThis->m_dataObject, effect, point);
    // A refused drop ends like a drag that left the window, giving the handler a chance to remove
    // its drag feedback. OLE does not call DragLeave after Drop.
    if (!bDropped) pThis->OnDragLeave(pThis->m_pWnd);
    *pdwEffect = bDropped ? effect : DROPEFFECT_NONE;
    // The data is held for the length of OnDrop. A handler that needs it later has to take its own
    // copy or reference.
    pThis->m_dataObject.Release();
    return S_OK;
  });
}
