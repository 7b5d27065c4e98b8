// The host application object as the modules see it (orvahost.exe implements
// it). Modules call only its virtual operations; a module that may run under
// a foreign application object first asks OrvaGetHostApp().
#pragma once

#include <afxwin.h>
#include "hostcom.h"

struct IInventoryManager2;
struct IEventManager;
struct IViewRegistry;

// Kinds of CHostApp::GetDirectory.
enum {
    HOSTDIR_FILES = 0,             // files named without a directory
    HOSTDIR_KEYMAP = 1,            // keyboard maps (default ".")
    HOSTDIR_KEYMAP_ALT = 2,        // second keyboard-map location (default "<NONE>")
    HOSTDIR_USER_MACROS = 5,
    HOSTDIR_WORKGROUP_MACROS = 6,
};

// Answers of CHostApp::GetDisconnectChoice.
// HOST_DISCONNECT_STAY (headless runs): the session stays open, disconnected.
enum { HOST_DISCONNECT_CLOSE = 0, HOST_DISCONNECT_RECONNECT = 1, HOST_DISCONNECT_EXIT = 2, HOST_DISCONNECT_STAY = 3 };

// Answers of CHostApp::GetStartupMode.
enum { HOST_STARTUP_RUN = 0, HOST_STARTUP_EDIT = 2, HOST_STARTUP_RECORD = 3 };

// Message the session frames post to the main window about flashing:
// wParam 1 the session frame flashes, 0 only the main window; lParam 1 start, 0 stop.
#define WM_HOST_FLASH 0x8163

typedef void (*HOSTCALLBACK)(void* data);

class CHostApp : public CWinApp {
    DECLARE_DYNAMIC(CHostApp)
public:
    explicit CHostApp(LPCSTR appName = nullptr);
    ~CHostApp() override;

    virtual IInventoryManager2* GetInventoryManager();                  // no reference for the caller
    virtual BOOL GetDefaultCommMethod(CString& out);
    virtual void OptionsDialog(CWnd* parent, int page);                 // page 1: locations
    virtual int GetDisconnectChoice();
    virtual int SaveSessionAsDialog(CString& path, int* iconIndex, LPCSTR initialDir);
    virtual void LanguageDialog();
    virtual BOOL GetDirectory(CString& out, int kind, LPCSTR def);
    virtual IDispatch* GetApplicationDispatch();                        // a reference for the caller
    // Runs fn(data) once on the user-interface thread; returns when it has run.
    virtual void PostCallback(HOSTCALLBACK fn, void* data);
    virtual BOOL CheckLanguageModule(LPCSTR moduleKey, LANGID language);
    virtual BOOL StartUtility(LPCSTR name, IEventManager* events, LANGID language, int reserved);
    virtual int GetStartupMode();
    virtual void GetDefaultMacroFile(CString& text, int kind);
    virtual void AddDocument(COrvaBaseDoc* document);
    virtual void RemoveDocument(COrvaBaseDoc* document);
    virtual void OnDocumentTitle(COrvaBaseDoc* document);
    virtual BOOL IsExiting();
    virtual BOOL AreHostCommandsEnabled();
    // Called on the communication side's thread after every received block.
    virtual void OnHostData(COrvaBaseDoc* document, const BYTE* data, int length);
    virtual void OnCloseCancelled();
    virtual int GetViewRegistryCookie();                                // -1: sessions show their own windows
    virtual IViewRegistry* GetViewRegistry();                           // no reference for the caller
    virtual BOOL IsQuietMode();
    virtual void ShowHelp(UINT command, DWORD_PTR data, int context);
    virtual int MessageBox(LPCSTR text, UINT flags, UINT helpId);
    virtual int MessageBoxHwnd(HWND owner, LPCSTR text, LPCSTR caption, UINT flags);
    virtual int MessageBoxWnd(CWnd* owner, LPCSTR text, LPCSTR caption, UINT flags);
    virtual BOOL IsUtilityInstalled(LPCSTR name);
    virtual BOOL GetHotlinkOptions(int* urls, int* mail);
    virtual void OnBeforePrint(DWORD_PTR value, int reserved);
    virtual BOOL GetFontOption();

protected:
    struct HostState* m_pHostState;   // the host program's own data
};

// The application object when it is a CHostApp, else null. Goes by the class
// name so that modules need no link to the host program.
inline CHostApp* OrvaGetHostApp()
{
    CWinApp* app = AfxGetApp();
    for (CRuntimeClass* rc = app ? app->GetRuntimeClass() : nullptr; rc; rc = rc->GetBaseClass())
        if (lstrcmpA(rc->m_lpszClassName, "CHostApp") == 0)
            return static_cast<CHostApp*>(app);
    return nullptr;
}
