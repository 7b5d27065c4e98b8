// OLE start-up, application locks and class factories with their registry entries.
#include "afx/ole.h"
#include "ole_internal.h"

#include <mutex>

// ---- Initialisation and locks -----------------------------------------------------
namespace {
// Changed with interlocked calls, since locks may come and go on different threads.
// AfxOleCanExitApp and AfxDllCanUnloadNow both decide by this count.
LONG g_nLocks = 0;           // objects and locks keeping the server alive
DWORD g_oleThread = 0;       // the thread AfxOleInit initialised, 0 none
}  // namespace

BOOL AFXAPI AfxOleInit() {
  // A second call on the same thread succeeds without another OleInitialize, so the single
  // OleUninitialize in AfxOleTerm balances it. Any other thread gets FALSE while the first one
  // holds OLE.
  if (g_oleThread) return g_oleThread == GetCurrentThreadId();
  HRESULT hr = OleInitialize(nullptr);
  if (FAILED(hr)) return FALSE;
  g_oleThread = GetCurrentThreadId();
  return TRUE;
}

void AFXAPI AfxOleTerm(BOOL bJustRevoke) {
  // The class objects are revoked in every case, even when the call stops at the next line because
  // of bJustRevoke or the wrong thread.
  COleObjectFactory::RevokeAll();
  if (bJustRevoke || !g_oleThread || g_oleThread != GetCurrentThreadId()) return;
  g_oleThread = 0;
  // Has to come before OleUninitialize, as the clipboard call still needs OLE.
  OleFlushClipboard();  // data we put there outlives us (nothing when it is not ours)
  OleUninitialize();
}

void AFXAPI AfxOleLockApp() { InterlockedIncrement(&g_nLocks); }
void AFXAPI AfxOleUnlockApp() {
  // An unlock at 0 goes to -1 and straight back to 0, so a later lock still counts as 1.
  if (InterlockedDecrement(&g_nLocks) < 0) InterlockedIncrement(&g_nLocks);  // unbalanced unlock
}
BOOL AFXAPI AfxOleCanExitApp() { return g_nLocks == 0; }

HRESULT AFXAPI AfxDllCanUnloadNow() { return AfxOleCanExitApp() ? S_OK : S_FALSE; }

// ---- The factory list ---------------------------------------------------------------
namespace {
std::recursive_mutex& ListLock() {  // recursive: overrides called under it may look factories up
  static std::recursive_mutex m;
  return m;
}
COleObjectFactory* g_pFirstFactory = nullptr;
}  // namespace

IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)

BEGIN_INTERFACE_MAP(COleObjectFactory, CCmdTarget)
  INTERFACE_PART(COleObjectFactory, IID_IClassFactory, ClassFactory)
END_INTERFACE_MAP()

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                                     LPCTSTR lpszProgID)
    : m_clsid(clsid), m_pRuntimeClass(pRuntimeClass), m_bMultiInstance(bMultiInstance), m_lpszProgID(lpszProgID) {
  // Finds the module whose image contains this object, which works for factories with static
  // storage. The reference count stays unchanged, so the factory does not keep its own DLL loaded.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(this), &m_hModule);
  std::lock_guard<std::recursive_mutex> lock(ListLock());
  // New factories go to the front, so of two with the same CLSID, Find returns the one constructed
  // last.
  m_pNextFactory = g_pFirstFactory;
  g_pFirstFactory = this;
}

COleObjectFactory::~COleObjectFactory() {
  // COM must let go of the class object before the memory holding it disappears.
  Revoke();
  std::lock_guard<std::recursive_mutex> lock(ListLock());
  // Walking the links rather than the nodes lets the head and a middle entry be removed by the
  // same assignment.
  for (COleObjectFactory** pp = &g_pFirstFactory; *pp; pp = &(*pp)->m_pNextFactory)
    if (*pp == this) {
      *pp = m_pNextFactory;
      break;
    }
}

COleObjectFactory* PASCAL COleObjectFactory::Find(REFCLSID clsid) {
  std::lock_guard<std::recursive_mutex> lock(ListLock());
  for (COleObjectFactory* p = g_pFirstFactory; p; p = p->m_pNextFactory)
    if (IsEqualCLSID(p->m_clsid, clsid)) return p;
  return nullptr;
}

HRESULT AFXAPI AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  COleObjectFactory* p = COleObjectFactory::Find(rclsid);
  if (!p) return CLASS_E_CLASSNOTAVAILABLE;
  // The factory checks riid itself; an unknown class was already answered above with *ppv set to
  // null.
  return (HRESULT)p->ExternalQueryInterface(&riid, ppv);
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
  if (!m_pRuntimeClass) return nullptr;
  CObject* p = m_pRuntimeClass->CreateObject();
  // The cast below is valid only for a CCmdTarget, so an object of another class is deleted and
  // reported as null.
  if (p && !p->IsKindOf(RUNTIME_CLASS(CCmdTarget))) {
    delete p;
    return nullptr;
  }
  return static_cast<CCmdTarget*>(p);
}

HRESULT COleObjectFactory::CreateInstance(LPUNKNOWN pOuter, REFIID riid, LPVOID* ppvObj) {
  if (!ppvObj) return E_POINTER;
  *ppvObj = nullptr;
  // COM's aggregation rule: an outer object must ask for IUnknown first, since it needs the inner
  // object's own IUnknown to control its lifetime.
  if (pOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  return AfxComGuard([&]() -> HRESULT {
    CCmdTarget* p = OnCreateObject();
    // Null covers a missing runtime class, a failed construction and a class that is not a
    // CCmdTarget; all three are reported as E_OUTOFMEMORY.
    if (!p) return E_OUTOFMEMORY;
    if (pOuter) {
      if (!p->m_xInnerUnknown) {  // not aggregatable
        p->InternalRelease();
        return CLASS_E_NOAGGREGATION;
      }
      // Stored without AddRef. The outer object owns the inner one, and a counted reference back
      // would keep both alive for good.
      p->m_pOuterUnknown = pOuter;
    }
    if (!p->OnCreateAggregates()) {
      p->InternalRelease();
      return E_OUTOFMEMORY;
    }
    // The construction's reference goes once the caller holds its own.
    HRESULT hr = (HRESULT)p->InternalQueryInterface(&riid, ppvObj);
    // If the query failed, this drops the last reference and the new object goes away with it.
    p->InternalRelease();
    return hr;
  });
}

STDMETHODIMP_(ULONG) COleObjectFactory::XClassFactory::AddRef() {
  // METHOD_PROLOGUE works out pThis from the address of the embedded m_xClassFactory, so interface
  // and factory share one reference count.
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleObjectFactory::XClassFactory::Release() {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  return pThis->ExternalRelease();
}
STDMETHODIMP COleObjectFactory::XClassFactory::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP COleObjectFactory::XClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, LPVOID* ppvObject) {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  return pThis->CreateInstance(pUnkOuter, riid, ppvObject);
}
STDMETHODIMP COleObjectFactory::XClassFactory::LockServer(BOOL fLock) {
  // The count is per process, not per factory, so pThis is not needed here.
  if (fLock) AfxOleLockApp(); else AfxOleUnlockApp();
  return S_OK;
}

// ---- Exe servers ---------------------------------------------------------------------
BOOL COleObjectFactory::Register() {
  // A nonzero m_dwRegister means registered. Repeated calls therefore do not register twice, and
  // Revoke can be called at any time.
  if (m_dwRegister) return TRUE;
  LPUNKNOWN p = reinterpret_cast<LPUNKNOWN>(&m_xClassFactory);
  // Single use makes COM start a new process for each further activation, while multiple use lets
  // this process serve them all.
  HRESULT hr = CoRegisterClassObject(m_clsid, p, CLSCTX_LOCAL_SERVER,
                                     m_bMultiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE, &m_dwRegister);
  if (FAILED(hr)) m_dwRegister = 0;
  return SUCCEEDED(hr);
}

void COleObjectFactory::Revoke() {
  if (!m_dwRegister) return;
  CoRevokeClassObject(m_dwRegister);
  m_dwRegister = 0;
}

BOOL PASCAL COleObjectFactory::RegisterAll() {
  std::lock_guard<std::recursive_mutex> lock(ListLock());
  BOOL ok = TRUE;
  for (COleObjectFactory* p = g_pFirstFactory; p; p = p->m_pNextFactory)
    if (!p->Register()) ok = FALSE;
  return ok;
}

void PASCAL COleObjectFactory::RevokeAll() {
  std::lock_guard<std::recursive_mutex> lock(ListLock());
  for (COleObjectFactory* p = g_pFirstFactory; p; p = p->m_pNextFactory) p->Revoke();
}

// ---- Registry ---------------------------------------------------------------------------
namespace {
CString GuidText(REFGUID g) {
  // The braced text form takes 38 characters plus the terminator, 39 in all, so 40 is enough for
  // both buffers.
  OLECHAR w[40];
  StringFromGUID2(g, w, 40);
  char a[40];
  WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a, nullptr, nullptr);
  return CString(a);
}

bool SetKey(const CString& path, LPCSTR name, LPCSTR value) {
  HKEY h;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
    return false;
  // A null name writes the key's default value. The size counts the terminator, as REG_SZ data
  // should include it.
  LONG r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), (DWORD)strlen(value) + 1);
  RegCloseKey(h);
  return r == ERROR_SUCCESS;
}

bool DeleteTree(const CString& path) {
  LONG r = RegDeleteTreeA(HKEY_CLASSES_ROOT, path);
  // A key that is not there counts as deleted, so unregistering twice still succeeds.
  if (r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, path);
    return true;
  }
  return false;
}

CString ReadDefault(const CString& path) {
  char buf[128] = {0};
  // One byte is held back so that buf stays terminated. A value too long for it reads as empty,
  // which UpdateRegistry takes as not naming this class.
  LONG cb = sizeof buf - 1;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, path, buf, &cb) != ERROR_SUCCESS) return CString();
  return CString(buf);
}
}  // namespace

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
  const CString clsid = GuidText(m_clsid);
  const CString key = CString("CLSID\\") + clsid;
  const bool hasProgID = m_lpszProgID && *m_lpszProgID;
  if (!bRegister) {
    bool ok = DeleteTree(key);
    // The ProgID goes only when it still names this class.
    if (hasProgID && ReadDefault(CString(m_lpszProgID) + "\\CLSID").CompareNoCase(clsid) == 0)
      ok = DeleteTree(m_lpszProgID) && ok;
    return ok;
  }
  char path[MAX_PATH] = {0};
  if (!GetModuleFileNameA(m_hModule, path, MAX_PATH)) return FALSE;
  // GetModuleHandleA(nullptr) is the running exe, so a factory living in any other module is
  // registered as an in-process server.
  const bool isDll = m_hModule && m_hModule != GetModuleHandleA(nullptr);
  LPCSTR name = hasProgID ? m_lpszProgID : (m_pRuntimeClass ? m_pRuntimeClass->m_lpszClassName : "");
  // From here on the first failure skips the remaining writes through "ok &&"; keys already
  // written stay.
  bool ok = SetKey(key, nullptr, name);
  if (isDll) {
    ok = ok && SetKey(key + "\\InprocServer32", nullptr, path) &&
         SetKey(key + "\\InprocServer32", "ThreadingModel", "Apartment");
  } else {
    ok = ok && SetKey(key + "\\LocalServer32", nullptr, path);
  }
  if (hasProgID) {
    ok = ok && SetKey(key + "\\ProgID", nullptr, m_lpszProgID) && SetKey(m_lpszProgID, nullptr, name) &&
         SetKey(CString(m_lpszProgID) + "\\CLSID", nullptr, clsid);
  }
  return ok;
}

BOOL PASCAL COleObjectFactory::UpdateRegistryModule(BOOL bRegister, HMODULE hModule) {
  std::lock_guard<std::recursive_mutex> lock(ListLock());
  BOOL ok = TRUE;
  for (COleObjectFactory* p = g_pFirstFactory; p; p = p->m_pNextFactory)
    if (p->m_hModule == hModule && !p->UpdateRegistry(bRegister)) ok = FALSE;
  return ok;
}
