// Module state, the resource chain and extension modules.
#include "afximpl.h"

#include <mutex>

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CObject)

namespace {
// A static inside a function is built on first use, so static constructors in other source files
// can already ask for the state.
AFX_MODULE_STATE& AppState()
{
  static AFX_MODULE_STATE state;
  return state;
}

// The chain of extension modules, newest first.
std::recursive_mutex& ChainMutex()
{
  // Recursive because AfxTermExtensionModule and ChainCleanup hold the lock while deleting
  // entries, and the CDynLinkLibrary destructor takes it again on the same thread.
  static std::recursive_mutex m;
  return m;
}
// Returns a reference so that constructors and the destructor can relink the head itself; hold
// ChainMutex while using it.
CDynLinkLibrary*& ChainHead()
{
  static CDynLinkLibrary* head = nullptr;
  return head;
}

BOOL HasResource(HINSTANCE hInst, LPCTSTR lpszName, LPCTSTR lpszType)
{
  return hInst && ::FindResourceA(hInst, lpszName, lpszType) != nullptr;
}

// Frees what is left of the chain when the library unloads.
struct ChainCleanup {
  ~ChainCleanup()
  {
    std::lock_guard<std::recursive_mutex> lock(ChainMutex());
    // Ends because each delete moves the head on. Entries still linked at this point must have
    // been made with new.
    while (CDynLinkLibrary* p = ChainHead())
      delete p;  // the destructor unlinks it
  }
} g_chainCleanup;
}  // namespace

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() { return &AppState(); }
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState() { return &AppState(); }
AFX_MODULE_STATE* AFXAPI AfxGetModuleState()
{
  // A state set for this thread wins over the application's.
  AFX_MODULE_STATE* p = AfxGetThreadState()->pModuleState;
  return p ? p : &AppState();
}

// Swaps the thread's module state for the lifetime of this object. Nested objects must end in
// reverse order and on the thread that made them. A saved null is restored as null, which means
// the application state again.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pState)
{
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  m_pPrevState = ts->pModuleState;
  ts->pModuleState = pState;
}
AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { AfxGetThreadState()->pModuleState = m_pPrevState; }

HINSTANCE AFXAPI AfxGetLibraryHandle()
{
  static HINSTANCE hLib = [] {
    // Looks up the module that contains this very function, be it a DLL or the program. The
    // reference count is left unchanged, so no FreeLibrary is owed.
    HMODULE h = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&AfxGetLibraryHandle), &h);
    return (HINSTANCE)h;
  }();
  return hLib;
}

HINSTANCE AFXAPI AfxGetInstanceHandle()
{
  AFX_MODULE_STATE* p = AfxGetModuleState();
  if (p->m_hCurrentInstanceHandle)
    return p->m_hCurrentInstanceHandle;
  if (AppState().m_hCurrentInstanceHandle)
    return AppState().m_hCurrentInstanceHandle;
  // A null name gives the program that started the process.
  return ::GetModuleHandleA(nullptr);
}

HINSTANCE AFXAPI AfxGetResourceHandle()
{
  AFX_MODULE_STATE* p = AfxGetModuleState();
  if (p->m_hCurrentResourceHandle)
    return p->m_hCurrentResourceHandle;
  if (AppState().m_hCurrentResourceHandle)
    return AppState().m_hCurrentResourceHandle;
  return AfxGetInstanceHandle();
}

// Changes only the state active on the calling thread, so inside an AFX_MAINTAIN_STATE2 scope the
// setting lands in that scope's state.
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) { AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource; }

// Asks the current resource handle, then the chain, then the library itself. If none has the
// resource the current handle comes back, so the caller's own load call is what fails.
HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType)
{
  HINSTANCE hRes = AfxGetResourceHandle();
  if (HasResource(hRes, lpszName, lpszType))
    return hRes;
  {
    std::lock_guard<std::recursive_mutex> lock(ChainMutex());
    // Extension modules first, then the system ones.
    for (int pass = 0; pass < 2; pass++)
      for (CDynLinkLibrary* p = ChainHead(); p; p = p->m_pNextDLL)
        if ((p->m_bSystem != 0) == (pass == 1) && HasResource((HINSTANCE)p->m_hResource, lpszName, lpszType))
          return (HINSTANCE)p->m_hResource;
  }
  if (HasResource(AfxGetLibraryHandle(), lpszName, lpszType))
    return AfxGetLibraryHandle();
  return hRes;
}

// Searches in the same order as AfxFindResourceHandle, but returns null when no module has the
// string.
HINSTANCE AFXAPI AfxFindStringResource(UINT nID)
{
  auto has = [nID](HINSTANCE h) {
    char buf[2];
    // Two bytes hold one character and its terminator, enough to tell a string from none. An empty
    // string counts as absent, and the search goes on.
    return h && ::LoadStringA(h, nID, buf, 2) > 0;
  };
  HINSTANCE hRes = AfxGetResourceHandle();
  if (has(hRes))
    return hRes;
  {
    std::lock_guard<std::recursive_mutex> lock(ChainMutex());
    for (int pass = 0; pass < 2; pass++)
      for (CDynLinkLibrary* p = ChainHead(); p; p = p->m_pNextDLL)
        if ((p->m_bSystem != 0) == (pass == 1) && has((HINSTANCE)p->m_hResource))
          return (HINSTANCE)p->m_hResource;
  }
  return has(AfxGetLibraryHandle()) ? AfxGetLibraryHandle() : nullptr;
}

namespace {
// CString::LoadString asks the chain through this hook.
struct HookInstaller {
  HookInstaller() { AfxFindStringResourceHandle = &AfxFindStringResource; }
} g_hookInstaller;
}  // namespace

// ---- extension modules ------------------------------------------------------
BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule)
{
  if (state.bInitialized)
    return TRUE;
  state.hModule = hModule;
  state.hResource = hModule;
  state.pFirstSharedClass = nullptr;
  state.bInitialized = TRUE;
  return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL)
{
  if (!state.bInitialized)
    return;
  std::lock_guard<std::recursive_mutex> lock(ChainMutex());
  for (CDynLinkLibrary* p = ChainHead(); p;) {
    // Read before the delete, which would take the link away. The walk goes on after a match
    // because one module may have several entries.
    CDynLinkLibrary* next = p->m_pNextDLL;
    if (p->m_hModule == state.hModule)
      delete p;
    p = next;
  }
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem)
{
  // The module's run-time classes registered themselves when it loaded
  // (AFX_CLASSINIT), so only the resources join here.
  std::lock_guard<std::recursive_mutex> lock(ChainMutex());
  // New entries go in front, so a module loaded later is searched before older ones of the same
  // kind.
  m_pNextDLL = ChainHead();
  ChainHead() = this;
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource)
    : m_hModule(hModule), m_hResource(hResource), m_bSystem(FALSE)
{
  std::lock_guard<std::recursive_mutex> lock(ChainMutex());
  m_pNextDLL = ChainHead();
  ChainHead() = this;
}

CDynLinkLibrary::~CDynLinkLibrary()
{
  std::lock_guard<std::recursive_mutex> lock(ChainMutex());
  // Walks the links rather than the entries, so removing the head needs no special case.
  for (CDynLinkLibrary** pp = &ChainHead(); *pp; pp = &(*pp)->m_pNextDLL) {
    if (*pp == this) {
      *pp = m_pNextDLL;
      break;
    }
  }
}
