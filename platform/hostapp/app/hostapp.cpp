// CHostApp: the host services that the modules call.
#include "app/hostint.h"
#include <basedocinfo.h>

#include <afxdisp.h>
#include <afxdlgs.h>

#include <host/cvutil32.h>
#include <host/inventory.h>

#include "app/sessionfile.h"
#include "components/ftp.h"

#include <ctime>

// Gives modules one application object to call for settings, dialogs, message boxes, help,
// utilities and callbacks onto the UI thread, and starts and ends the host program around it.
// InitInstance brings up COM, the registry key and the host services, then parses the command line
// and either runs headless and ends or opens the main window. The services share one HostState,
// which the constructor allocates and the destructor deletes. Its quiet flag makes dialogs return
// at once and message boxes answer themselves. ExitInstance releases the COM objects in that state
// before it shuts COM down.
IMPLEMENT_DYNAMIC(CHostApp, CWinApp)

namespace {

const char kOptions[] = "Options";
const char kDirectories[] = "Directories";
// Handled only by CallbackWndProc. Its wParam carries the function and its lParam the data, as
// PostCallback packs them.
const UINT WM_HOST_CALLBACK = WM_APP + 0x51;

// Returns the folder of the running program with its trailing backslash, so "C:\Apps\host.exe"
// gives "C:\Apps\". The result is empty when the name cannot be read.
CString ProgramDirectory()
{
    char path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A return value equal to MAX_PATH means the name was cut off, so it counts as no name rather
    // than as a wrong folder.
    CString dir(path, n < MAX_PATH ? (int)n : 0);
    int slash = dir.ReverseFind('\\');
    return slash >= 0 ? dir.Left(slash + 1) : CString();
}

LRESULT CALLBACK CallbackWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HOST_CALLBACK) {
        // Our frame: nothing may unwind into user32.
        try {
            reinterpret_cast<HOSTCALLBACK>(wParam)(reinterpret_cast<void*>(lParam));
        } catch (...) {
            TRACE("PostCallback: the function threw\n");
        }
        return 1;
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A COM class is usable when its server file exists.
BOOL IsClassInstalled(REFCLSID clsid)
{
    LPOLESTR text = nullptr;
    if (FAILED(::StringFromCLSID(clsid, &text)))
        return FALSE;
    // A class ID in text form takes 38 characters and a terminator, so 64 bytes are enough.
    char clsidText[64] = {};
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, clsidText, sizeof clsidText, nullptr, nullptr);
    ::CoTaskMemFree(text);
    CString key;
    key.Format("CLSID\\%s\\InprocServer32", clsidText);
    char path[MAX_PATH] = {};
    LONG size = sizeof path;
    // The server path is the default value of InprocServer32. An empty value counts as not
    // installed.
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, key, path, &size) != ERROR_SUCCESS || !path[0])
        return FALSE;
    if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return TRUE;
    // A bare file name is found on the search path.
    char found[MAX_PATH];
    // Any nonzero result means the file was found; the path written to the buffer is not used.
    return ::SearchPathA(nullptr, path, nullptr, MAX_PATH, found, nullptr) != 0;
}

}  // namespace

// Picks the answer a message box would give if the user just pressed Enter, so that quiet runs go
// on without a window. MB_YESNOCANCEL | MB_DEFBUTTON2 selects row 3, column 1, and returns IDNO.
int QuietMessageBoxAnswer(UINT flags)
{
    // The rows stand in the order of the MB_ type values 0 to 6, because the type is used directly
    // as the index. Types with fewer than three buttons repeat their last one to fill the row.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},                  // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},          // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},        // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},             // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},                 // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},       // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
    };
    UINT type = flags & MB_TYPEMASK;
    // The default button sits in bits 8 to 11: MB_DEFBUTTON2 is 0x100 and becomes 1. A fourth
    // default button gives 3, which has no column and falls back to the first.
    UINT def = (flags & MB_DEFMASK) >> 8;
    if (type >= sizeof buttons / sizeof buttons[0])
        return IDOK;
    return buttons[type][def < 3 ? def : 0];
}

// ---- the view registry ------------------------------------------------------

STDMETHODIMP CViewRegistry::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IViewRegistry) {
        *out = static_cast<IViewRegistry*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Adding an id that is already registered replaces its window. The window is checked only here,
// not when it is looked up later.
STDMETHODIMP CViewRegistry::AddView(HWND view, int id)
{
    if (!::IsWindow(view))
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    m_views[id] = view;
    return S_OK;
}

// Returns S_FALSE, which is still a success code, when the id was not registered.
STDMETHODIMP CViewRegistry::RemoveView(int id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_views.erase(id) ? S_OK : S_FALSE;
}

// The lock covers the lookup only. Once the handle is returned, another thread may remove the
// entry.
HWND CViewRegistry::FindView(int id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_views.find(id);
    return it == m_views.end() ? nullptr : it->second;
}

int CViewRegistry::ViewCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return (int)m_views.size();
}

// ---- the application's automation object -------------------------------------

BEGIN_DISPATCH_MAP(CHostAutomation, CCmdTarget)
    DISP_PROPERTY_EX(CHostAutomation, "Name", GetName, SetNotSupported, VT_BSTR)
    DISP_PROPERTY_EX(CHostAutomation, "Version", GetVersion, SetNotSupported, VT_BSTR)
    DISP_PROPERTY_EX(CHostAutomation, "Path", GetPath, SetNotSupported, VT_BSTR)
    DISP_PROPERTY_EX(CHostAutomation, "SessionCount", GetSessionCount, SetNotSupported, VT_I4)
    DISP_FUNCTION(CHostAutomation, "Quit", Quit, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

CHostAutomation::CHostAutomation() { EnableAutomation(); }
BSTR CHostAutomation::GetName() { return CString(AfxGetAppName()).AllocSysString(); }
BSTR CHostAutomation::GetVersion() { return CString("1.0").AllocSysString(); }
// AllocSysString makes a new BSTR that passes to the automation caller, as in the other string
// getters.
BSTR CHostAutomation::GetPath() { return ProgramDirectory().AllocSysString(); }

long CHostAutomation::GetSessionCount()
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetOpenDocumentCount() : 0;
}

// Posts the close instead of sending it, so the automation call can return to its client before
// the main window starts to close.
void CHostAutomation::Quit()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_CLOSE);
}

// ---- CHostApp -----------------------------------------------------------------

CHostApp::CHostApp(LPCSTR appName) : CWinApp(appName), m_pHostState(new HostState) {}

// The callback window has to be destroyed on the thread that created it, so this must run on the
// thread that called InitHostServices.
CHostApp::~CHostApp()
{
    // COM objects went in ReleaseHostObjects, while COM was still up.
    if (m_pHostState->callbackWnd)
        ::DestroyWindow(m_pHostState->callbackWnd);
    delete m_pHostState;
}

// Must run before OleUninitialize, as ExitInstance does, because releasing a COM object needs COM.
// InternalRelease gives up the reference that came with creating the automation object; clients
// may still hold theirs. Setting the pointers to null makes a second call harmless.
void COrvaHostApp::ReleaseHostObjects()
{
    if (m_pHostState->inventory)
        m_pHostState->inventory->Release();
    m_pHostState->inventory = nullptr;
    if (m_pHostState->automation)
        m_pHostState->automation->InternalRelease();
    m_pHostState->automation = nullptr;
}

// Creates the manager on first use and keeps it. The pointer is returned without an added
// reference, so callers borrow it until ReleaseHostObjects. If creation fails the result is null
// and the next call tries again.
IInventoryManager2* CHostApp::GetInventoryManager()
{
    if (!m_pHostState->inventory)
        ::CoCreateInstance(CLSID_InventoryManager, nullptr, CLSCTX_INPROC_SERVER, IID_IInventoryManager2,
                           reinterpret_cast<void**>(&m_pHostState->inventory));
    return m_pHostState->inventory;
}

// A missing setting yields "Telnet" and TRUE. FALSE comes back only when an empty value is stored.
BOOL CHostApp::GetDefaultCommMethod(CString& out)
{
    out = GetProfileString(kOptions, "DefaultCommMethod", "Telnet");
    return !out.IsEmpty();
}

// The four strings are both input and output: DoDataExchange fills the controls from them when the
// dialog opens and reads them back on OK.
class CLocationsDialog : public CDialog {
public:
    explicit CLocationsDialog(CWnd* parent) : CDialog(IDD_OPTIONS_LOCATIONS, parent) {}
    CString m_user, m_workgroup, m_keymaps, m_keymapsAlt;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_USER_MACROS, m_user);
        DDX_Text(pDX, IDC_WORKGROUP_MACROS, m_workgroup);
        DDX_Text(pDX, IDC_KEYMAPS, m_keymaps);
        DDX_Text(pDX, IDC_KEYMAPS_ALT, m_keymapsAlt);
    }
};

void CHostApp::OptionsDialog(CWnd* parent, int)
{
    if (IsQuietMode())
        return;
    // The host's options are its locations; every page number opens them.
    CLocationsDialog dlg(parent);
    // Reading through GetDirectory shows the built-in defaults where nothing is stored. OK then
    // writes all four values, so a default the user left alone becomes a stored setting.
    GetDirectory(dlg.m_user, HOSTDIR_USER_MACROS, nullptr);
    GetDirectory(dlg.m_workgroup, HOSTDIR_WORKGROUP_MACROS, nullptr);
    GetDirectory(dlg.m_keymaps, HOSTDIR_KEYMAP, nullptr);
    GetDirectory(dlg.m_keymapsAlt, HOSTDIR_KEYMAP_ALT, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    WriteProfileString(kDirectories, "UserMacros", dlg.m_user);
    WriteProfileString(kDirectories, "WorkgroupMacros", dlg.m_workgroup);
    WriteProfileString(kDirectories, "Keymaps", dlg.m_keymaps);
    WriteProfileString(kDirectories, "KeymapsAlt", dlg.m_keymapsAlt);
}

int CHostApp::GetDisconnectChoice()
{
    // A headless run keeps its session to the end: its outputs are read after the host has gone.
    if (IsQuietMode())
        return HOST_DISCONNECT_STAY;
    int choice = (int)GetProfileInt(kOptions, "DisconnectChoice", HOST_DISCONNECT_CLOSE);
    // The check relies on the choices being consecutive numbers from CLOSE to EXIT. A stored value
    // outside that range is treated as CLOSE.
    return choice >= HOST_DISCONNECT_CLOSE && choice <= HOST_DISCONNECT_EXIT ? choice : HOST_DISCONNECT_CLOSE;
}

// On entry path is the suggested file name; on success it is the full chosen path and the result
// is 1. After a cancel or in quiet mode it stays unchanged and the result is 0.
int CHostApp::SaveSessionAsDialog(CString& path, int*, LPCSTR initialDir)
{
    if (IsQuietMode())
        return 0;
    CFileDialog dlg(FALSE, "cvw", path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                    "Sessions (*.cvw)|*.cvw|All files (*.*)|*.*||", AfxGetMainWnd());
    if (initialDir && *initialDir)
        dlg.m_ofn.lpstrInitialDir = initialDir;
    if (dlg.DoModal() != IDOK)
        return 0;
    path = dlg.GetPathName();
    return 1;
}

// The caller sets m_language before DoModal to preselect an entry and reads it again after OK.
class CLanguageDialog : public CDialog {
public:
    explicit CLanguageDialog(CWnd* parent) : CDialog(IDD_LANGUAGE, parent) {}
    LANGID m_language = 0x409;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        static const struct { LANGID id; const char* name; } kLanguages[] = {
            {0x409, "English"}, {0x407, "German"}, {0x40C, "French"}, {0x410, "Italian"}, {0x40A, "Spanish"}};
        CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_LANGUAGE_LIST));
        for (const auto& l : kLanguages) {
            CString text;
            // Shows the name with its id in four hex digits, for example "German (0407)".
            text.Format("%s (%04X)", l.name, l.id);
            int i = list->AddString(text);
            // The id travels with the item, so OnOK does not depend on the position of an entry in
            // the list.
            list->SetItemData(i, l.id);
            if (l.id == m_language)
                list->SetCurSel(i);
        }
        return TRUE;
    }
    void OnOK() override
    {
        CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_LANGUAGE_LIST));
        int i = list->GetCurSel();
        // With nothing selected, the language set by the caller stays in force.
        if (i >= 0)
            m_language = (LANGID)list->GetItemData(i);
        CDialog::OnOK();
    }
};

// The choice is both stored, for InitInstance to read at the next start, and set as the default of
// the running process.
void CHostApp::LanguageDialog()
{
    if (IsQuietMode())
        return;
    CLanguageDialog dlg(AfxGetMainWnd());
    dlg.m_language = GetDefaultLangID();
    if (dlg.DoModal() != IDOK)
        return;
    // New sessions start in this language; open ones switch when they are told.
    WriteProfileInt(kOptions, "Language", dlg.m_language);
    SetDefaultLangID(dlg.m_language);
}

// Looks for the stored setting first, then def, then a built-in value for the kind. An unknown
// kind returns FALSE, with out set to def or to an empty string.
BOOL CHostApp::GetDirectory(CString& out, int kind, LPCSTR def)
{
    switch (kind) {
    case HOSTDIR_USER_MACROS:
        out = GetProfileString(kDirectories, "UserMacros", def ? CString(def) : ProgramDirectory());
        break;
    case HOSTDIR_WORKGROUP_MACROS:
        out = GetProfileString(kDirectories, "WorkgroupMacros", def ? CString(def) : ProgramDirectory());
        break;
    case HOSTDIR_KEYMAP:
        out = GetProfileString(kDirectories, "Keymaps", def ? def : ".");
        break;
    case HOSTDIR_KEYMAP_ALT:
        out = GetProfileString(kDirectories, "KeymapsAlt", def ? def : "<NONE>");
        break;
    case HOSTDIR_FILES: {
        char cwd[MAX_PATH] = {};
        DWORD n = ::GetCurrentDirectoryA(MAX_PATH, cwd);
        // Here the current directory comes before def, which serves only if the directory cannot
        // be read. GetCurrentDirectoryA returns the size it needs when the buffer is too short, so
        // a result of MAX_PATH or more is rejected as well.
        out = GetProfileString(kDirectories, "Files", n && n < MAX_PATH ? cwd : (def ? def : "."));
        break;
    }
    default:
        out = def ? def : "";
        return FALSE;
    }
    return TRUE;
}

// Creates the automation object on first use. GetIDispatch(TRUE) adds a reference that the caller
// must release, while the host keeps its own until ReleaseHostObjects.
IDispatch* CHostApp::GetApplicationDispatch()
{
    if (!m_pHostState->automation)
        m_pHostState->automation = new CHostAutomation;
    return m_pHostState->automation->GetIDispatch(TRUE);
}

// Runs fn on the UI thread and returns only when it has finished, because SendMessageA waits for
// the window procedure. The data may therefore live on the caller's stack. A calling thread must
// not hold a lock that fn or the UI thread needs, or both will wait forever.
void CHostApp::PostCallback(HOSTCALLBACK fn, void* data)
{
    if (!fn)
        return;
    HWND wnd = m_pHostState->callbackWnd;
    if (::GetCurrentThreadId() == m_pHostState->uiThread || !wnd) {
        // On the UI thread already (or before the host's window exists, when
        // only the starting thread runs).
        try {
            // Exceptions are swallowed here as they are in CallbackWndProc, so a caller sees the
            // same behaviour on either thread.
            fn(data);
        } catch (...) {
            TRACE("PostCallback: the function threw\n");
        }
        return;
    }
    ::SendMessageA(wnd, WM_HOST_CALLBACK, reinterpret_cast<WPARAM>(fn), reinterpret_cast<LPARAM>(data));
}

// Tells whether a module has a language installed: its registry key must exist and the file named
// there must be present. Language 0x407 is looked up under "Languages\0407".
BOOL CHostApp::CheckLanguageModule(LPCSTR moduleKey, LANGID language)
{
    // The module key becomes part of a registry path, so an empty key or one containing ".." is
    // refused before the path is built.
    if (!moduleKey || !*moduleKey || std::strstr(moduleKey, ".."))
        return FALSE;
    CString key;
    key.Format(CVU_MODULES_KEY "\\%s\\Languages\\%04X", moduleKey, language);
    HKEY h = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return FALSE;
    char path[MAX_PATH] = {};
    // Registry strings need not end in a zero. Holding back one byte of the cleared buffer keeps
    // the path terminated in any case.
    DWORD size = sizeof path - 1, type = 0;
    LONG rc = ::RegQueryValueExA(h, "Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    ::RegCloseKey(h);
    return rc == ERROR_SUCCESS && type == REG_SZ && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Knows only the FTP utility, compared without regard to case. The local reference is released
// whether or not Start succeeds, and the result reports how Start went.
BOOL CHostApp::StartUtility(LPCSTR name, IEventManager* events, LANGID language, int reserved)
{
    if (!name || lstrcmpiA(name, "FTP") != 0)
        return FALSE;
    IFtpUtility* ftp = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_FtpUtility, nullptr, CLSCTX_INPROC_SERVER, IID_IFtpUtility,
                                  reinterpret_cast<void**>(&ftp))))
        return FALSE;
    HRESULT hr = ftp->Start(events, language, reserved);
    ftp->Release();
    return SUCCEEDED(hr);
}

int CHostApp::GetStartupMode() { return m_pHostState->startupMode; }

// Fills text only when it is empty, so text the caller already has is kept. Kind 0 gives a
// starting macro body; other kinds give a description with the current local time.
void CHostApp::GetDefaultMacroFile(CString& text, int kind)
{
    if (!text.IsEmpty())
        return;
    char date[32] = {};
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
    if (kind == 0)
        text = "\t' Statements of the macro go here.\r\n";
    else
        text.Format("Macro recorded %s", date);
}

// Stores the bare pointer without taking ownership, so a document has to be removed before it is
// destroyed.
void CHostApp::AddDocument(COrvaBaseDoc* document)
{
    std::lock_guard<std::mutex> lock(m_pHostState->docLock);
    m_pHostState->documents.Add(document);
}

void CHostApp::RemoveDocument(COrvaBaseDoc* document)
{
    std::lock_guard<std::mutex> lock(m_pHostState->docLock);
    // Walks backwards so that RemoveAt does not shift entries still to be visited. It also removes
    // duplicates: taking A out of A, B, A leaves B.
    for (INT_PTR i = m_pHostState->documents.GetSize() - 1; i >= 0; --i)
        if (m_pHostState->documents[i] == document)
            m_pHostState->documents.RemoveAt(i);
}

void CHostApp::OnDocumentTitle(COrvaBaseDoc*)
{
    // The window list shows the frames' titles; the main window's caption follows the active one.
    if (CFrameWnd* main = static_cast<CFrameWnd*>(AfxGetMainWnd()))
        if (main->m_hWnd)
            main->OnUpdateFrameTitle(TRUE);
}

BOOL CHostApp::IsExiting() { return m_pHostState->exiting; }

BOOL CHostApp::AreHostCommandsEnabled()
{
    // Host data may not run macros or name files unless the user allowed it.
    return GetProfileInt(kOptions, "HostCommands", 0) != 0;
}

void CHostApp::OnHostData(COrvaBaseDoc*, const BYTE*, int length)
{
    // Without the test, a negative length would turn into a huge unsigned count: -1 would add
    // 4294967295.
    if (length > 0)
        m_pHostState->hostBytes += (unsigned long)length;
}

// Clears the flag that IsExiting reports, so that modules stop treating the host as closing.
// ExitInstance sets it again at the real end.
void CHostApp::OnCloseCancelled() { m_pHostState->exiting = FALSE; }

int CHostApp::GetViewRegistryCookie() { return -1; }

// The registry is a member of HostState, so the pointer is valid only as long as the application
// object.
IViewRegistry* CHostApp::GetViewRegistry() { return &m_pHostState->viewRegistry; }

BOOL CHostApp::IsQuietMode() { return m_pHostState->quiet; }

void CHostApp::ShowHelp(UINT command, DWORD_PTR data, int)
{
    if (!IsQuietMode())
        WinHelp(data, command);
}

int CHostApp::MessageBox(LPCSTR text, UINT flags, UINT helpId)
{
    return MessageBoxHwnd(nullptr, text, nullptr, flags);
}

// MessageBox and MessageBoxWnd both end up here. In quiet mode no window appears: the text is kept
// as the last quiet message and the default button is the answer.
int CHostApp::MessageBoxHwnd(HWND owner, LPCSTR text, LPCSTR caption, UINT flags)
{
    if (IsQuietMode()) {
        m_pHostState->lastQuietMessage = text ? text : "";
        return QuietMessageBoxAnswer(flags);
    }
    if (!owner)
        if (CWnd* main = AfxGetMainWnd())
            owner = ::GetLastActivePopup(main->m_hWnd);
    return ::MessageBoxA(owner, text ? text : "", caption ? caption : AfxGetAppName(), flags);
}

int CHostApp::MessageBoxWnd(CWnd* owner, LPCSTR text, LPCSTR caption, UINT flags)
{
    return MessageBoxHwnd(owner ? owner->GetSafeHwnd() : nullptr, text, caption, flags);
}

// Checks the registration and the server file without creating the object. The null test must come
// first, since the comparison needs a name.
BOOL CHostApp::IsUtilityInstalled(LPCSTR name)
{
    return name && lstrcmpiA(name, "FTP") == 0 && IsClassInstalled(CLSID_FtpUtility);
}

// Either pointer may be null. The return value is the separate "Hotlinks" setting and does not
// alter the two values written. All three are on by default.
BOOL CHostApp::GetHotlinkOptions(int* urls, int* mail)
{
    if (urls)
        *urls = (int)GetProfileInt(kOptions, "HotlinkUrls", 1);
    if (mail)
        *mail = (int)GetProfileInt(kOptions, "HotlinkMail", 1);
    return GetProfileInt(kOptions, "Hotlinks", 1) != 0;
}

void CHostApp::OnBeforePrint(DWORD_PTR value, int) { m_pHostState->lastPrintValue = value; }

BOOL CHostApp::GetFontOption() { return GetProfileInt(kOptions, "RasterFonts", 0) != 0; }

// ---- the host program -----------------------------------------------------------

BEGIN_MESSAGE_MAP(COrvaHostApp, CHostApp)
    ON_COMMAND(ID_FILE_NEW_SESSION, OnFileNewSession)
    ON_COMMAND(ID_FILE_NEW, OnFileNewSession)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

COrvaHostApp::COrvaHostApp() : CHostApp("Orvanel Host") {}

// AfxMessageBox arrives here, so messages raised by MFC itself follow the same quiet rule as
// MessageBoxHwnd.
int COrvaHostApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT helpId)
{
    if (!IsQuietMode())
        return CHostApp::DoMessageBox(prompt, type, helpId);
    m_pHostState->lastQuietMessage = prompt ? prompt : "";
    return QuietMessageBoxAnswer(type);
}

// Must run on the UI thread, since it records the current thread as the one where PostCallback
// runs its functions. A repeated call keeps the existing callback window.
void COrvaHostApp::InitHostServices()
{
    m_pHostState->uiThread = ::GetCurrentThreadId();
    static bool toolbarTexts = false;   // the toolbar manager's texts, once per process
    if (!toolbarTexts)
        CToolbarManager::RegisterResources(::GetModuleHandleA(nullptr));
    toolbarTexts = true;
    if (!m_pHostState->callbackWnd) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CallbackWndProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "OrvaHostCallback";
        ::RegisterClassA(&wc);
        // A message-only window is never shown and gets no broadcasts; it exists just to receive
        // WM_HOST_CALLBACK.
        m_pHostState->callbackWnd = ::CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                                      wc.hInstance, nullptr);
    }
}

// Writes to standard error if there is a usable handle. A windowed program may have none, and then
// the line goes to the debugger output.
void HostErrorLine(const std::string& text)
{
    std::string line = "orvahost: " + text + "\n";
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD n = 0;
    if (err && err != INVALID_HANDLE_VALUE && ::WriteFile(err, line.data(), (DWORD)line.size(), &n, nullptr))
        return;
    ::OutputDebugStringA(line.c_str());
}

BOOL COrvaHostApp::InitInstance()
{
    std::vector<std::string> args = SplitCommandLine(m_lpCmdLine);
    std::string error;
    if (FAILED(::OleInitialize(nullptr))) {
        HostErrorLine("COM cannot start");
        m_nExitCode = HOSTEXIT_UNAVAILABLE;
        return FALSE;
    }
    // Has to come before the first profile read or write, because it decides where in the registry
    // the settings live.
    SetRegistryKey("Orvanel");
    InitHostServices();
    SetDefaultLangID((LANGID)GetProfileInt(kOptions, "Language", 0x409));
    if (!ParseHostCommandLine(args, m_options, error)) {
        HostErrorLine(error);
        m_nExitCode = HOSTEXIT_USAGE;
        return FALSE;
    }
    if (m_options.headless) {
        // Set before the run starts, so that no dialog or message box can stop it. Returning FALSE
        // afterwards skips the message loop, and MFC goes on to ExitInstance, which delivers the
        // exit code.
        m_pHostState->quiet = TRUE;
        m_nExitCode = RunHeadless(*this, m_options);
        return FALSE;
    }
    return StartWindowed();
}

int COrvaHostApp::ExitInstance()
{
    m_pHostState->exiting = TRUE;
    CHostApp::ExitInstance();
    // A code set during startup or by the headless run wins; otherwise the value from the quit
    // message is used.
    int code = m_nExitCode ? m_nExitCode : (int)m_msgCur.wParam;
    // This is the session copy that StartWindowed wrote for a connection given on the command
    // line.
    if (!m_tempSession.empty())
        ::DeleteFileA(m_tempSession.c_str());
    ReleaseHostObjects();
    ::OleUninitialize();
    return code;
}

// Fires once, because a timer repeats until it is killed. It belongs to no window, so it is killed
// by the id passed in.
static void CALLBACK CloseMainWindowTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_CLOSE);
}

// StartWindowed relies on this test before it casts the document to CBaseDocInfo.
bool HostIsSessionDocument(CDocument* doc);  // headless.cpp

// Returns FALSE only if the main window cannot be created. Later problems with the session or
// personality are shown in a box and leave the host running.
BOOL COrvaHostApp::StartWindowed()
{
    CMainFrame* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
        HostErrorLine("the main window cannot be created");
        m_nExitCode = HOSTEXIT_UNAVAILABLE;
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->ShowWindow(m_nCmdShow == -1 ? SW_SHOWNORMAL : m_nCmdShow);
    frame->UpdateWindow();
    if (m_options.exitAfterMs)
        ::SetTimer(nullptr, 0, (UINT)m_options.exitAfterMs, CloseMainWindowTimer);

    // The registered modules are loaded before any session is opened, because a document needs a
    // template to open with.
    CPersonalityLoader::LoadRegistered();
    CString error;
    CMultiDocTemplate* chosen = nullptr;
    // If the personality is not found, chosen stays null and startup continues, so a session file
    // can still be opened by the personality it names.
    if (!m_options.personality.empty() && !(chosen = TemplateOf(m_options.personality, error)))
        MessageBox(error, MB_OK | MB_ICONEXCLAMATION, 0);
    std::string path, problem;
    if (!m_options.connect.empty()) {
        // The connection goes to the session through its file.
        SessionFile file;
        if (!m_options.session.empty()) {
            // The given session is only read. The changes go into a copy whose path lands in
            // m_tempSession, which ExitInstance deletes.
            std::string given = HostPathFromArgument(m_options.session);
            if (given.empty() || !file.Load(given, problem)) {
                MessageBox(problem.empty() ? "The session file cannot be opened." : problem.c_str(),
                           MB_OK | MB_ICONEXCLAMATION, 0);
                return TRUE;
            }
        }
        if (!m_options.personality.empty())
            file.Set(SESSION_SECTION, SESSION_KEY_PERSONALITY, m_options.personality);
        if (!WriteSessionCopy(m_options, file, m_tempSession, problem)) {
            MessageBox(problem.c_str(), MB_OK | MB_ICONEXCLAMATION, 0);
            return TRUE;
        }
        path = m_tempSession;
    } else if (!m_options.session.empty()) {
        path = HostPathFromArgument(m_options.session);
    }
    // The personality of the command line goes before the one the file names.
    CDocument* doc = nullptr;
    // Four cases follow: a file with a chosen personality opens through that template, a file
    // alone goes through OpenDocumentFile, a personality alone starts a new session, and with
    // neither the window stays empty.
    if (!path.empty() && chosen)
        doc = chosen->OpenDocumentFile(path.c_str());
    else if (!path.empty())
        doc = OpenDocumentFile(path.c_str());
    else if (chosen)
        doc = chosen->OpenDocumentFile(nullptr);
    // A session asked for with --connect connects now.
    if (!m_options.connect.empty() && HostIsSessionDocument(doc))
        static_cast<CBaseDocInfo*>(doc)->SetStartupMode(2, TRUE);
    return TRUE;
}

// Passes the name through the command line parser as the value of --personality, so a name from a
// session file meets the same checks as a typed one. The parsed options are discarded. On failure
// the result is null and error holds the reason.
CMultiDocTemplate* COrvaHostApp::TemplateOf(const std::string& name, CString& error)
{
    // A name from a file is looked up among the installed modules only.
    std::vector<std::string> probe{"--personality", name};
    HostOptions scratch;
    std::string problem;
    if (!ParseHostCommandLine(probe, scratch, problem)) {
        error = problem.c_str();
        return nullptr;
    }
    CString module = CPersonalityLoader::FindModule(name.c_str(), error);
    return module.IsEmpty() ? nullptr : CPersonalityLoader::Load(module, error);
}

// Reads the file first to learn its personality, then lets the matching template open it again by
// path. A file that names no personality goes to the base class. Each failure detected here shows
// a box and returns null.
CDocument* COrvaHostApp::OpenDocumentFile(LPCTSTR path)
{
    SessionFile file;
    std::string problem;
    // A null path stops the test before Load, so problem stays empty and the box says that no file
    // was named.
    if (!path || !file.Load(path, problem)) {
        MessageBox(problem.empty() ? "No session file was named." : problem.c_str(), MB_OK | MB_ICONEXCLAMATION, 0);
        return nullptr;
    }
    std::string name = file.Get(SESSION_SECTION, SESSION_KEY_PERSONALITY);
    if (name.empty())
        return CHostApp::OpenDocumentFile(path);
    CString error;
    CMultiDocTemplate* tmpl = TemplateOf(name, error);
    if (!tmpl) {
        MessageBox(error, MB_OK | MB_ICONEXCLAMATION, 0);
        return nullptr;
    }
    return tmpl->OpenDocumentFile(path);
}

void COrvaHostApp::OnFileNewSession()
{
    // Tested first so that the user gets a clear message, since OnFileNew cannot create a document
    // without a template.
    if (m_templateList.IsEmpty()) {
        MessageBox("No personality module is installed.", MB_OK | MB_ICONINFORMATION, 0);
        return;
    }
    CWinApp::OnFileNew();
}
