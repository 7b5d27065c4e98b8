// The host program's own classes: the application, its main window, the
// personality loader and the headless run.
#pragma once

#include <afxwin.h>
#include <afxext.h>
#include <afxdisp.h>

#include <host/components.h>
#include <host/hostapp.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "app/cmdline.h"
#include "app/toolbars.h"
#include "app/resource.h"

// The host's registry of session views (also the outside display target,
// whose reports it accepts and drops: sessions here draw their own windows).
class CViewRegistry : public IViewRegistry {
public:
    HWND FindView(int id);
    int ViewCount();
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }   // lives with the application
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP RemoveView(int id) override;
    STDMETHODIMP AddView(HWND view, int id) override;
    STDMETHODIMP SetScreenSize(int, int, int, DWORD, int, int) override { return S_OK; }
    STDMETHODIMP PutCell(int, DISPLAY_CELL_RECORD) override { return S_OK; }
    STDMETHODIMP CellRunChanged(int, DWORD, DWORD, DWORD, DWORD, DWORD, int, int) override { return S_OK; }
    STDMETHODIMP MoveCursor(int, int, int) override { return S_OK; }
    STDMETHODIMP WordNotice(int, int) override { return S_OK; }
    STDMETHODIMP SetCaret(int, BOOL, BOOL, int) override { return S_OK; }
    STDMETHODIMP AreaChanged(int, DWORD, DWORD, DWORD, int, int) override { return S_OK; }
    STDMETHODIMP EndUpdate(int) override { return S_OK; }
    STDMETHODIMP RangeChanged(int, int, int, DWORD, DWORD, DWORD, int, int) override { return S_OK; }
    STDMETHODIMP Bell(int, int) override { return S_OK; }
    STDMETHODIMP SetLineSize(int, DWORD, DWORD) override { return S_OK; }
    STDMETHODIMP SetButtonData(int, DWORD, DWORD, LPCSTR, LPCSTR) override { return S_OK; }
    STDMETHODIMP ByteWordNotice(int, DWORD, int) override { return S_OK; }

private:
    std::mutex m_lock;
    std::map<int, HWND> m_views;
};

// The host's automation object ("Application" of the scripts).
class CHostAutomation : public CCmdTarget {
public:
    CHostAutomation();
    BSTR GetName();
    BSTR GetVersion();
    BSTR GetPath();
    long GetSessionCount();
    void Quit();
    DECLARE_DISPATCH_MAP()
};

struct HostState {
    DWORD uiThread = 0;
    HWND callbackWnd = nullptr;         // runs PostCallback functions
    BOOL exiting = FALSE;
    BOOL quiet = FALSE;                 // headless: no question is asked
    int startupMode = HOST_STARTUP_RUN;
    std::mutex docLock;
    CPtrArray documents;                // COrvaBaseDoc*, as told by AddDocument
    std::atomic<unsigned long> hostBytes{0};
    IInventoryManager2* inventory = nullptr;
    CViewRegistry viewRegistry;
    CHostAutomation* automation = nullptr;
    DWORD_PTR lastPrintValue = 0;
    UINT flashState = 0;                // last WM_HOST_FLASH: wParam << 1 | lParam
    std::string lastQuietMessage;       // the last message not shown (quiet mode)
};

// Answer of a message box that may not be shown: its default button.
int QuietMessageBoxAnswer(UINT flags);

// Loads personality modules and makes their document templates.
class CPersonalityLoader {
public:
    // The module file of a personality name: the registered personality whose
    // module has that base name, else NAME.dll beside the program. Empty with
    // a reason when there is none.
    static CString FindModule(const CString& name, CString& error);
    // Loads the module, asks IsOrvanelPersonalityDLL and adds its template to
    // the application (once per module). Null with a reason.
    static CMultiDocTemplate* Load(const CString& path, CString& error);
    // Every personality of the module registry (windowed start-up).
    static int LoadRegistered();
};

// The MDI main window: menus, status bar and the window list.
class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CStatusBar m_wndStatusBar;
    CToolbarManager m_toolbars;
    // The toolbar commands' prompts come from the toolbar manager.
    void GetMessageString(UINT nID, CString& rMessage) const override;
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    afx_msg void OnViewToolbars();
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    afx_msg LRESULT OnHostFlash(WPARAM wParam, LPARAM lParam);
    afx_msg void OnToolsOptions();
    afx_msg void OnToolsLanguage();
    afx_msg void OnHelpAbout();
    DECLARE_MESSAGE_MAP()
};

class COrvaHostApp : public CHostApp {
public:
    COrvaHostApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    // Quiet mode: the message is kept, not shown, and answered with its default button.
    int DoMessageBox(LPCTSTR prompt, UINT type, UINT helpId) override;
    // Opens a session file with the template of the personality it names
    // (any template when it names none); null with the reason told.
    CDocument* OpenDocumentFile(LPCTSTR path) override;
    // The template of a personality module name; null with a reason.
    CMultiDocTemplate* TemplateOf(const std::string& name, CString& error);
    HostState& State() { return *m_pHostState; }
    int m_nExitCode = 0;                // ExitInstance's answer after a headless run
    HostOptions m_options;
    std::string m_tempSession;          // the session file made for --connect
    // Creates the callback window and the host's objects (UI thread).
    void InitHostServices();
    // Lets go of the COM objects the host holds (before COM ends).
    void ReleaseHostObjects();
    // The windowed program: main window, personalities, sessions of the command line.
    BOOL StartWindowed();
    afx_msg void OnFileNewSession();
    DECLARE_MESSAGE_MAP()
};

// Runs the headless job of the options; answers the exit status.
int RunHeadless(COrvaHostApp& app, const HostOptions& options);

// Writes one line to standard error ("orvahost: " + text).
void HostErrorLine(const std::string& text);
