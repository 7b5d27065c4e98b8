// OLE: initialisation, application locks, class factories and data transfer
// (clipboard and drag and drop).
#pragma once

#include "afx/afxdefs.h"
#include "afx/disp.h"
#include "afx/geometry.h"
#include <oleidl.h>

class CWnd;
class COleDataObject;

typedef DWORD DROPEFFECT;

// ---- Initialisation and application locks -------------------------------------
// OleInitialize on the calling (UI) thread, once; FALSE when OLE refuses.
AFX_API BOOL AFXAPI AfxOleInit();
// Undoes AfxOleInit (the application's exit calls it); safe to call twice.
AFX_API void AFXAPI AfxOleTerm(BOOL bJustRevoke = FALSE);
// Counts the objects and locks that keep a server alive.
AFX_API void AFXAPI AfxOleLockApp();
AFX_API void AFXAPI AfxOleUnlockApp();
AFX_API BOOL AFXAPI AfxOleCanExitApp();  // no object and no lock left

// ---- Class factories -----------------------------------------------------------
// One per creatable class, usually a static object made by IMPLEMENT_OLECREATE.
// Every factory of every loaded module is on one list, so DllGetClassObject
// finds a class by its CLSID.
class AFX_API COleObjectFactory : public CCmdTarget {
  DECLARE_DYNAMIC(COleObjectFactory)
 public:
  COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCTSTR lpszProgID);
  ~COleObjectFactory() override;

  REFCLSID GetClassID() const { return m_clsid; }
  BOOL IsRegistered() const { return m_dwRegister != 0; }

  // Class objects of an exe server (CoRegisterClassObject); Revoke undoes it.
  // bMultiInstance: every object needs a program instance of its own (single
  // use); otherwise one instance serves every object (multiple use).
  virtual BOOL Register();
  void Revoke();
  static BOOL PASCAL RegisterAll();
  static void PASCAL RevokeAll();

  // Writes (or, bRegister FALSE, removes) HKCR\CLSID\{clsid} with its
  // InprocServer32 (ThreadingModel Apartment; LocalServer32 for a program)
  // and the ProgID keys when the factory has a ProgID.
  virtual BOOL UpdateRegistry(BOOL bRegister = TRUE);
  // Every factory of one module.
  static BOOL PASCAL UpdateRegistryModule(BOOL bRegister, HMODULE hModule);
  // Every factory of the calling module (a template, so it is compiled into
  // the caller and names the caller's module).
  template <int = 0> static BOOL UpdateRegistryAll(BOOL bRegister = TRUE);

  // The factory of a CLSID among every loaded module's factories, or null.
  static COleObjectFactory* PASCAL Find(REFCLSID clsid);

  // IClassFactory::CreateInstance: a new object (with the aggregating
  // pOuter when given) asked for riid.
  HRESULT CreateInstance(LPUNKNOWN pOuter, REFIID riid, LPVOID* ppvObj);

  CLSID m_clsid;
  CRuntimeClass* m_pRuntimeClass;
  BOOL m_bMultiInstance;
  LPCTSTR m_lpszProgID;
  DWORD m_dwRegister = 0;
  HMODULE m_hModule = nullptr;  // the module the factory lives in
  COleObjectFactory* m_pNextFactory = nullptr;

 protected:
  // Makes the object; the default creates m_pRuntimeClass dynamically.
  virtual CCmdTarget* OnCreateObject();
  // The factory is a static object: the last release deletes nothing.
  void OnFinalRelease() override {}

  BEGIN_INTERFACE_PART(ClassFactory, IClassFactory)
    STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, LPVOID* ppvObject);
    STDMETHOD(LockServer)(BOOL fLock);
  END_INTERFACE_PART(ClassFactory)
  DECLARE_INTERFACE_MAP()
};

// The module a piece of code is linked into (each module has its own copy).
static inline HMODULE AfxThisModule() {
  static const char marker = 0;
  HMODULE h = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     &marker, &h);
  return h;
}
template <int> BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
  return UpdateRegistryModule(bRegister, AfxThisModule());
}

#define DECLARE_OLECREATE(class_name) \
 public: \
  static COleObjectFactory factory; \
  static const GUID guid;

#define IMPLEMENT_OLECREATE(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}; \
  COleObjectFactory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), FALSE, _T(external_name));

// The work of a server DLL's DllGetClassObject and DllCanUnloadNow.
// AfxDllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE for an unknown CLSID.
AFX_API HRESULT AFXAPI AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
AFX_API HRESULT AFXAPI AfxDllCanUnloadNow();

// ---- Data transfer ----------------------------------------------------------------
// Offers data for the clipboard or a drag: an IDataObject (and, while
// dragging, the IDropSource) over formats cached in advance.
class AFX_API COleDataSource : public CCmdTarget {
 public:
  COleDataSource();
  ~COleDataSource() override;

  // The source takes ownership of hGlobal (of the medium, for CacheData).
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
  void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  void Empty();

  // Puts the source on the clipboard. The clipboard then owns it: make the
  // source with new and do not delete it; it goes when the clipboard changes.
  BOOL SetClipboard();  // FALSE when OLE refuses (the source is gone all the same)
  // Renders the clipboard's data so it outlives the source.
  static void PASCAL FlushClipboard();
  // Runs a drag with this source; answers the drop's effect (DROPEFFECT_NONE
  // when cancelled). The source stays the caller's.
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);

  // IDataObject work, overridable.
  virtual BOOL OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium);

 protected:
  struct CacheEntry {
    FORMATETC fmt;
    STGMEDIUM stg;
  };
  CacheEntry* m_pCache = nullptr;
  UINT m_nCount = 0;
  UINT m_nAlloc = 0;
  const CacheEntry* Lookup(const FORMATETC* pFmt) const;

  BEGIN_INTERFACE_PART(DataObject, IDataObject)
    STDMETHOD(GetData)(LPFORMATETC, LPSTGMEDIUM);
    STDMETHOD(GetDataHere)(LPFORMATETC, LPSTGMEDIUM);
    STDMETHOD(QueryGetData)(LPFORMATETC);
    STDMETHOD(GetCanonicalFormatEtc)(LPFORMATETC, LPFORMATETC);
    STDMETHOD(SetData)(LPFORMATETC, LPSTGMEDIUM, BOOL);
    STDMETHOD(EnumFormatEtc)(DWORD, LPENUMFORMATETC*);
    STDMETHOD(DAdvise)(LPFORMATETC, DWORD, LPADVISESINK, LPDWORD);
    STDMETHOD(DUnadvise)(DWORD);
    STDMETHOD(EnumDAdvise)(LPENUMSTATDATA*);
  END_INTERFACE_PART(DataObject)
  BEGIN_INTERFACE_PART(DropSource, IDropSource)
    STDMETHOD(QueryContinueDrag)(BOOL, DWORD);
    STDMETHOD(GiveFeedback)(DWORD);
  END_INTERFACE_PART(DropSource)
  DECLARE_INTERFACE_MAP()
};

// Reads data offered by an IDataObject: the clipboard's or a drop's.
class AFX_API COleDataObject {
 public:
  COleDataObject() = default;
  ~COleDataObject();
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
  LPDATAOBJECT Detach();
  void Release();
  BOOL AttachClipboard();  // FALSE when the clipboard cannot be read

  void BeginEnumFormats();
  BOOL GetNextFormat(LPFORMATETC lpFormatEtc);  // FALSE after the last
  BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  // The caller owns the medium (ReleaseStgMedium).
  BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  // A global block the caller owns (GlobalFree), or null.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);

  LPDATAOBJECT m_lpDataObject = nullptr;
  LPENUMFORMATETC m_lpEnumerator = nullptr;
  BOOL m_bAutoRelease = TRUE;
};

// A window's drop target. Derive and override the four operations; the
// defaults refuse the drop.
class AFX_API COleDropTarget : public CCmdTarget {
 public:
  COleDropTarget();
  ~COleDropTarget() override;

  BOOL Register(CWnd* pWnd);  // FALSE when OLE refuses (AfxOleInit first)
  virtual void Revoke();

  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

  CWnd* m_pWnd = nullptr;
  HWND m_hWnd = nullptr;

 protected:
  COleDataObject m_dataObject;  // the drag in progress
  DROPEFFECT m_dropEffect = DROPEFFECT_NONE;
  // DragEnter (bEnter) and DragOver: the overridable's effect, within the allowed ones.
  HRESULT TrackDrag(BOOL bEnter, DWORD grfKeyState, POINTL pt, LPDWORD pdwEffect);

  BEGIN_INTERFACE_PART(DropTarget, IDropTarget)
    STDMETHOD(DragEnter)(LPDATAOBJECT, DWORD, POINTL, LPDWORD);
    STDMETHOD(DragOver)(DWORD, POINTL, LPDWORD);
    STDMETHOD(DragLeave)();
    STDMETHOD(Drop)(LPDATAOBJECT, DWORD, POINTL, LPDWORD);
  END_INTERFACE_PART(DropTarget)
  DECLARE_INTERFACE_MAP()
};
