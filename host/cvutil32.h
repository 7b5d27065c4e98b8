// The utility library (cvutil32.dll) as the modules use it: module identity
// and registration, localized loads by (id, module key, LANGID), data blocks,
// the key notation, the options store, message-pumping waits, automation
// helpers and the status-bar library.
#pragma once

#include <afxwin.h>
#include <afxdlgs.h>
#include <afxdisp.h>
#include <afxtempl.h>
#include <afxcoll.h>
#include "commtypes.h"

#ifdef CVUTIL32_BUILDING
#  define CVUTIL_API __declspec(dllexport)
#else
#  define CVUTIL_API __declspec(dllimport)
#endif

// ---- Module identity and registration --------------------------------------

// One per module, in read-only data. Seven words; the text words point to
// static strings.
struct ModuleDescriptor {
    const CLSID* clsid;        // the module's class; null in a language module
    LPCSTR shortName;          // "WYSE"; "" in a language module
    LPCSTR moduleKey;          // "Personality\\WYSE"; "" in a language module
    LPCSTR description;
    INT_PTR typeCode;          // read by the host's module manager (-1: none)
    LPCSTR resourceKey;        // key of the module's language resources
    INT_PTR moduleNumber;
};
static_assert(sizeof(ModuleDescriptor) == 7 * sizeof(void*), "ModuleDescriptor is seven words");

// The module's instance handle. Trivially destructible, so a static instance
// registers no destructor and is usable from DllMain.
class CVUTIL_API CModuleInstance {
public:
    constexpr CModuleInstance() : m_hInstance(nullptr) {}
    void SetInstance(HINSTANCE hInstance);
    HINSTANCE GetInstance() const { return m_hInstance; }
    operator HINSTANCE() const { return m_hInstance; }

private:
    HINSTANCE m_hInstance;
};

// Writes and removes the module's entries in the registry (layout in
// host/README.md). Language modules register under their parent's resource
// key and their own LANGID.
class CVUTIL_API CModuleRegistration {
public:
    CModuleRegistration(HINSTANCE hInstance, int nDescriptors, const ModuleDescriptor* pDescriptors,
                        LANGID langID);
    virtual ~CModuleRegistration();
    // The module key entries (or the language entry); TRUE when all were written.
    virtual BOOL Register();
    // The COM classes of the descriptors (InprocServer32 = this module file).
    virtual BOOL RegisterClasses();
    // Removes the entries that name the module file lpszFileName (name and
    // extension, no directory), so a copy elsewhere keeps its own.
    virtual BOOL Unregister(LPCSTR lpszFileName);

    HINSTANCE GetInstance() const { return m_hInstance; }
    LANGID GetLangID() const { return m_langID; }
    const ModuleDescriptor* GetDescriptors() const { return m_pDescriptors; }
    int GetDescriptorCount() const { return m_nDescriptors; }

private:
    HINSTANCE m_hInstance;
    int m_nDescriptors;
    const ModuleDescriptor* m_pDescriptors;
    LANGID m_langID;
};

// The table (resource key, LANGID) -> instance of the modules loaded in this
// process. The LANGID of an entry is that of the module's registration object
// for the descriptor (0x409 when none exists).
CVUTIL_API BOOL RegisterModule(int nDescriptors, const ModuleDescriptor* pDescriptors, HINSTANCE hInstance);
CVUTIL_API BOOL UnregisterModule(int nDescriptors, const ModuleDescriptor* pDescriptors, HINSTANCE hInstance);
// The module loaded for exactly (key, LANGID), or null. Keys compare without case.
CVUTIL_API HINSTANCE FindModuleInstance(LPCSTR lpszModuleKey, LANGID langID);

// Developer hook: told of every registration call (tests count them).
enum CVU_REG_EVENT {
    CVU_REG_MODULE = 0,          // RegisterModule, once per descriptor
    CVU_UNREG_MODULE = 1,        // UnregisterModule, once per descriptor
    CVU_REG_REGISTER = 2,        // CModuleRegistration::Register
    CVU_REG_CLASSES = 3,         // CModuleRegistration::RegisterClasses
    CVU_REG_UNREGISTER = 4,      // CModuleRegistration::Unregister; text = the file name
};
typedef void (*CVU_REG_OBSERVER)(CVU_REG_EVENT event, const ModuleDescriptor* pDescriptor,
                                 HINSTANCE hInstance, LPCSTR lpszText, void* pContext);
CVUTIL_API void SetRegistrationObserver(CVU_REG_OBSERVER pfn, void* pContext);

// Root of the module registry: "Software\\Orvanel\\Modules" under HKEY_LOCAL_MACHINE.
#define CVU_MODULES_KEY "Software\\Orvanel\\Modules"

// ---- Languages ------------------------------------------------------------
CVUTIL_API LANGID GetCurrentLangID();
CVUTIL_API void SetCurrentLangID(LANGID langID);
// A new session's language (the user's default; 0x409 until set).
CVUTIL_API LANGID GetDefaultLangID();
CVUTIL_API void SetDefaultLangID(LANGID langID);
// The language of dialogs shown outside a session (the current one unless set).
CVUTIL_API LANGID GetDialogLangID();
CVUTIL_API void SetDialogLangID(LANGID langID);
// Nonzero when a language module for (key, LANGID) is loaded or registered.
CVUTIL_API BOOL IsLanguageModuleAvailable(LPCSTR lpszModuleKey, LANGID langID);

// ---- Localized loads ---------------------------------------------------------
// Order of search: the language module for (key, LANGID) (loaded, else the
// one registered, loaded as data), then the module itself (key, 0x409), then
// any module of the key, then the resource chain. A resource missing from a
// language module is taken from the next place.
CVUTIL_API BOOL FindLocalizedResource(LPCSTR lpszName, LPCSTR lpszType, LPCSTR lpszModuleKey, LANGID langID,
                                      HINSTANCE* phInstance, HRSRC* phResource);
// The module the dialog template nID of the key would come from, or null.
CVUTIL_API HINSTANCE FindLocalizedDialog(UINT nIDTemplate, LPCSTR lpszModuleKey, LANGID langID);

class CVUTIL_API CLocalizedString : public CString {
public:
    CLocalizedString() {}
    CLocalizedString(LPCSTR psz) : CString(psz) {}
    CLocalizedString(const CString& s) : CString(s) {}
    CLocalizedString(UINT nID, LPCSTR lpszModuleKey, LANGID langID) { LoadString(nID, lpszModuleKey, langID); }
    CLocalizedString& operator=(LPCSTR psz) { CString::operator=(psz); return *this; }
    CLocalizedString& operator=(const CString& s) { CString::operator=(s); return *this; }

    using CString::Insert;
    using CString::LoadString;
    // Loads the string; on failure the text is empty and the answer FALSE.
    BOOL LoadString(UINT nID, LPCSTR lpszModuleKey, LANGID langID);
    // Replaces every "%<nIndex>" (1 to 9) with lpszText; answers the count replaced.
    int Insert(LPCSTR lpszText, int nIndex);
    // Index of the nth (from 1) occurrence of ch, or -1.
    int FindNth(char ch, int n) const;
};

// Shows the localized string nID through the class library's message box
// (the test hook answers it under test). nIDHelp -1: no help.
CVUTIL_API int LocalizedMessageBox(UINT nID, LPCSTR lpszModuleKey, LANGID langID, UINT nType, int nIDHelp);

class CVUTIL_API CMenuMulti : public CMenu {
public:
    BOOL LoadMenu(UINT nID, LPCSTR lpszModuleKey, LANGID langID);
    BOOL LoadMenuById(UINT nID, LPCSTR lpszModuleKey, LANGID langID) { return LoadMenu(nID, lpszModuleKey, langID); }
    // The text of command nCmd anywhere in the menu tree; FALSE when absent.
    BOOL SetCommandText(UINT nCmd, LPCSTR lpszText);
    // Removes command nCmd anywhere in the menu tree; FALSE when absent.
    BOOL RemoveCommand(UINT nCmd);
};

// What every localized window base carries: its module key, its language
// and its context help. The help file is string nHelpFileID of the module
// key; the pairs {control id, help id} end with {0, 0}.
class CVUTIL_API CLocalizedBase {
public:
    CLocalizedBase(LPCSTR lpszModuleKey, LANGID langID);
    void SetHelpMap(UINT nHelpFileID, const DWORD* pPairs);
    UINT GetHelpFileID() const { return m_nHelpFileID; }
    const DWORD* GetHelpPairs() const { return m_pPairs; }
    // The help id of a control, 0 when the map has none.
    DWORD FindHelpID(UINT nControl) const;
    LPCSTR GetModuleKey() const { return m_strModuleKey; }
    LANGID GetLangID() const { return m_langID; }

protected:
    // WM_HELP with a help map opens the help file at the control's topic;
    // TRUE when the message was handled here.
    BOOL HandleHelpMessage(UINT message, LPARAM lParam, LRESULT* pResult) const;
    CString m_strModuleKey;
    LANGID m_langID;   // never 0: 0 given means the current language

private:
    UINT m_nHelpFileID = 0;
    const DWORD* m_pPairs = nullptr;
};

// A class-library window class with the localized base; TBase's own
// constructor arguments follow the key and the language.
template <class TBase>
class CLocalizedWndT : public TBase, public CLocalizedBase {
public:
    template <class... Args>
    CLocalizedWndT(LPCSTR lpszModuleKey, LANGID langID, Args&&... args)
        : TBase(static_cast<Args&&>(args)...), CLocalizedBase(lpszModuleKey, langID)
    {
    }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        return HandleHelpMessage(message, lParam, pResult) || TBase::OnWndMsg(message, wParam, lParam, pResult);
    }
};

class CVUTIL_API CLocalizedDialog : public CLocalizedWndT<CDialog> {
    DECLARE_DYNAMIC(CLocalizedDialog)
public:
    CLocalizedDialog(UINT nIDTemplate, LPCSTR lpszModuleKey, LANGID langID, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
    // Modeless: the template of the constructor.
    BOOL Create(CWnd* pParentWnd = nullptr);

protected:
    UINT m_nIDLocalTemplate;
};

class CVUTIL_API CLocalizedPropertyPage : public CLocalizedWndT<CPropertyPage> {
    DECLARE_DYNAMIC(CLocalizedPropertyPage)
public:
    CLocalizedPropertyPage(UINT nIDTemplate, LPCSTR lpszModuleKey, LANGID langID, UINT nIDCaption = 0);
};

class CVUTIL_API CLocalizedPropertySheet : public CLocalizedWndT<CPropertySheet> {
    DECLARE_DYNAMIC(CLocalizedPropertySheet)
public:
    CLocalizedPropertySheet(UINT nIDCaption, LPCSTR lpszModuleKey, LANGID langID, CWnd* pParentWnd = nullptr,
                            UINT iSelectPage = 0);
};

// A file dialog whose template comes from the module key's language module.
// nIDTemplate (0: none) is the full old-style template; a child template set
// with SetChildTemplate is used instead with the explorer-style dialog.
class CVUTIL_API CLocalizedFileDialog : public CLocalizedWndT<CFileDialog> {
    DECLARE_DYNAMIC(CLocalizedFileDialog)
public:
    CLocalizedFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd, LPCSTR lpszModuleKey, LANGID langID,
                         UINT nIDTemplate = 0);
    void SetChildTemplate(UINT nIDChildTemplate) { m_nIDChildTemplate = nIDChildTemplate; }
    INT_PTR DoModal() override;

protected:
    UINT m_nIDFullTemplate;
    UINT m_nIDChildTemplate = 0;
};

// The common dialogs with the localized base (their own texts are the system's).
class CVUTIL_API CLocalizedPrintDialog : public CLocalizedWndT<CPrintDialog> {
public:
    CLocalizedPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd, LPCSTR lpszModuleKey, LANGID langID)
        : CLocalizedWndT<CPrintDialog>(lpszModuleKey, langID, bPrintSetupOnly, dwFlags, pParentWnd)
    {
    }
};

class CVUTIL_API CLocalizedColorDialog : public CLocalizedWndT<CColorDialog> {
public:
    CLocalizedColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd, LPCSTR lpszModuleKey, LANGID langID)
        : CLocalizedWndT<CColorDialog>(lpszModuleKey, langID, clrInit, dwFlags, pParentWnd)
    {
    }
};

class CVUTIL_API CLocalizedFontDialog : public CLocalizedWndT<CFontDialog> {
public:
    CLocalizedFontDialog(LPLOGFONTA lplfInitial, DWORD dwFlags, CWnd* pParentWnd, LPCSTR lpszModuleKey,
                         LANGID langID)
        : CLocalizedWndT<CFontDialog>(lpszModuleKey, langID, lplfInitial, dwFlags, (CDC*)nullptr, pParentWnd)
    {
    }
};

// ---- Data blocks -------------------------------------------------------------
// A zeroed block (the payload length 0), or null when memory is exhausted.
CVUTIL_API CommDataBlock* AllocCommDataBlock();
// Frees a block of AllocCommDataBlock; null and foreign or freed blocks are ignored.
CVUTIL_API void FreeCommDataBlock(CommDataBlock* pBlock);

// ---- Key notation (README.md of platform/cvutil32) ---------------------------
enum {
    NOTATION_OK = 0,
    NOTATION_BAD_SYNTAX = 1,   // *pPosition: index of the faulty escape
    NOTATION_FULL = 2,         // output full; *pPosition: where to continue
    NOTATION_BAD_ARGS = 3,
};
// Translates lpszText from *pPosition (-1 or 0: the start) into at most
// nBufferSize bytes of pBuffer; *pLength is the count written. On success
// *pPosition becomes -1. nReserved must be 0; with bTranslate FALSE the text
// is copied as it stands. nMaxBytes (callers pass 300) does not cut the
// output: a text never yields more bytes than it has characters, so a
// buffer of the text's length always holds all of it.
CVUTIL_API int TranslateNotationToBytes(LPCSTR lpszText, BYTE* pBuffer, int nBufferSize, int* pPosition,
                                        int* pLength, int nMaxBytes, int nReserved, BOOL bTranslate);

// ---- Options ---------------------------------------------------------------
// Named options under HKEY_CURRENT_USER\Software\Orvanel\<store name>\<section>.
class CVUTIL_API COptionsStore {
public:
    explicit COptionsStore(LPCSTR lpszStoreName = "Options");
    int GetInt(LPCSTR lpszSection, LPCSTR lpszValue, int nDefault) const;
    CString GetString(LPCSTR lpszSection, LPCSTR lpszValue, LPCSTR lpszDefault) const;
    BOOL WriteInt(LPCSTR lpszSection, LPCSTR lpszValue, int nValue);
    BOOL WriteString(LPCSTR lpszSection, LPCSTR lpszValue, LPCSTR lpszText);

private:
    CString m_strKey;
};

// ---- Waits and scripts ---------------------------------------------------------
// Waits like WaitForMultipleObjects (nCount 0: only the time) while window
// messages and thread timers of the calling thread are dispatched. Answers
// WAIT_OBJECT_0 + i, WAIT_TIMEOUT, WAIT_FAILED, or CVU_WAIT_QUIT when WM_QUIT
// arrived (it is posted again for the caller's loop).
#define CVU_WAIT_QUIT ((DWORD)0xFFFFFFFE)
CVUTIL_API DWORD WaitWithMessageLoop(DWORD nCount, const HANDLE* pHandles, BOOL bWaitAll, DWORD dwMilliseconds);
// The manual-reset event set while scripts are told to stop (pRequester is
// the asking object; one event per process).
CVUTIL_API HANDLE GetScriptStopEvent(void* pRequester);
CVUTIL_API void SetScriptStop(BOOL bStop);
// Nonzero while script waits must answer at once (shutdown, quiet runs).
CVUTIL_API BOOL IsWaitInhibited(int nReserved);
CVUTIL_API void SetWaitInhibited(BOOL bInhibit);

// ---- Automation ------------------------------------------------------------------
// Raises automation error nNumber to the calling script; never returns.
[[noreturn]] CVUTIL_API void ThrowAutomationError(int nNumber);

// The object that stands for an owner before scripts: it answers IDispatch
// by forwarding to the owner, and fails every call once the owner detached.
struct IExportDispatch : public IUnknown {
    // Slot 3: the owner's dispatch (one reference kept), or null to detach.
    virtual HRESULT STDMETHODCALLTYPE SetOwner(IDispatch* pOwner) = 0;
};
ORVA_GUID(IID_IExportDispatch, 0x7a3c1e10, 0x5b2d, 0x4c8e, 0x9f, 0x41, 0x2d, 0x6b, 0x0e, 0x93, 0x51, 0xa7);
// The owner side of the link: an owner answers it, and the export object,
// on its final release, detaches itself through SetLink(null).
struct IScriptOwnerLink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetLink(IDispatch** ppOut) = 0;    // slot 3
    virtual HRESULT STDMETHODCALLTYPE SetLink(IUnknown* pObject) = 0;    // slot 4
};
ORVA_GUID(IID_IScriptOwnerLink, 0xF29E5D00, 0xE15D, 0x11CE, 0x90, 0x7F, 0x00, 0x00, 0xC0, 0xB0, 0x84, 0x0D);
// A new export object with one reference, or null.
CVUTIL_API IExportDispatch* CreateExportDispatch();
// The target's IDispatch with one reference added, or null.
CVUTIL_API IDispatch* GetCmdTargetDispatch(CCmdTarget* pTarget);
// The object's IDispatch with one reference added, or null.
CVUTIL_API IDispatch* QueryDispatch(IUnknown* pUnknown);

// Session documents tell the library when they are created and destroyed.
CVUTIL_API void NotifyDocumentCreated();
CVUTIL_API void NotifyDocumentDestroyed();
CVUTIL_API int GetDocumentCount();

// The host application's class record: the host sets it at start-up; a
// module calls host services only when AfxGetApp() is of that class.
CVUTIL_API void SetHostAppClass(CRuntimeClass* pClass);
CVUTIL_API CRuntimeClass* GetHostAppClass();
CVUTIL_API BOOL IsHostApp(CWinApp* pApp);

// ---- Status-bar library ------------------------------------------------------------
class CPaneCtrl;
class CStatBarChildBase;

// The host main window's status bar; set by the host.
extern CVUTIL_API HWND g_hMainStatusBar;

typedef void (*PANECLICKPROC)(CPaneCtrl* pPane, DWORD_PTR dwValue);

// How the host status bar knows a group.
struct STATBARCHILDREG {
    CStatBarChildBase* pGroup;
    HWND hStatusBar;   // the bar it is attached to, null when detached
    HWND hStrip;       // the window that draws the panes inside the bar
};

class CVUTIL_API CPaneCtrl : public CObject {
    DECLARE_DYNAMIC(CPaneCtrl)
public:
    CPaneCtrl();
    ~CPaneCtrl() override;   // stops its timer
    virtual void CalcSize();                                   // width from the text
    virtual void OnClick(CPoint pt);                           // calls the click callback
    virtual BOOL GetPaneSize(int* pMinWidth, int* pWidth);     // TRUE when sized
    virtual void Draw(CDC* pDC, const CRect& rc);              // the text, gray when dimmed
    virtual void Update();                                     // reloads the localized texts
    virtual BOOL HitTest(CPoint pt) const;
    virtual void OnStateChanged();
    virtual void OnTimer();

    BOOL Attach(CStatBarChildBase* pOwner);
    // Loads the texts of the states (string ids of the owner's key); FALSE when none loads.
    BOOL SetStateTexts(CStatBarChildBase* pOwner, const UINT* pIDs, int nCount);
    void SetState(int nIndex, int nReserved = 0, BOOL bRedraw = TRUE);
    void SetText(LPCSTR lpszText, int nReserved1 = 0, int nReserved2 = 0);
    // Loads string nID (kind and flag reserved), "%1" replaced by lpszInsert.
    BOOL SetTextId(int nKind, UINT nID, int nFlag, BOOL bRedraw, LPCSTR lpszInsert = nullptr, int = 0, int = 0,
                   int = 0);
    void SetDimmed(BOOL bDimmed, BOOL bRedraw);
    void Redraw(BOOL bNow = TRUE);
    void SetClick(PANECLICKPROC pfn, DWORD_PTR dwValue) { m_pfnClick = pfn; m_dwClickValue = dwValue; }

    const CString& GetText() const { return m_strText; }
    int GetState() const { return m_nState; }
    BOOL IsDimmed() const { return m_bDimmed; }
    int GetWidth() const { return m_nWidth; }
    void SetWidth(int nWidth) { m_nWidth = nWidth; }
    CStatBarChildBase* GetOwner() const { return m_pOwner; }
    UINT_PTR GetTimerID() const { return m_nTimerID; }
    CRect m_rcPane;   // where the pane was last laid out in the strip

protected:
    CString m_strText;
    int m_nWidth = 0;
    BOOL m_bDimmed = FALSE;
    CStatBarChildBase* m_pOwner = nullptr;
    PANECLICKPROC m_pfnClick = nullptr;
    DWORD_PTR m_dwClickValue = 0;
    UINT_PTR m_nTimerID = 0;
    int m_nState = 0;
    CArray<UINT, UINT> m_stateIDs;
    CStringArray m_stateTexts;
    friend CVUTIL_API UINT_PTR StartPaneTimer(HWND, UINT, CPaneCtrl*);
    friend CVUTIL_API void StopPaneTimer(HWND, CPaneCtrl*);
};

// A group of panes that a session shows in the host status bar while active.
class CVUTIL_API CStatBarChildBase : public CObject {
    DECLARE_DYNAMIC(CStatBarChildBase)
public:
    CStatBarChildBase();
    ~CStatBarChildBase() override;   // detaches; deletes its panes
    // Takes ownership of pPane at nIndex (-1: at the end); the index or -1.
    virtual int AddPane(CPaneCtrl* pPane, int nIndex);
    // Lays the panes out and repaints them.
    virtual void RecalcLayout();
    // Reloads every pane text in langID (0: keep the language).
    virtual void SetLanguage(LANGID langID);

    BOOL Create(LPCSTR lpszModuleKey, LANGID langID);
    int AddTextPane(UINT nID, int nIndex, PANECLICKPROC pfn, DWORD_PTR dwValue);
    int AddStateTextPane(const UINT* pIDs, int nCount, int nIndex, PANECLICKPROC pfn, DWORD_PTR dwValue);
    int MeasureText(LPCSTR lpszText);
    int MeasureTextDC(LPCSTR lpszText, CDC* pDC);

    int GetPaneCount() const { return (int)m_panes.GetSize(); }
    CPaneCtrl* GetPane(int nIndex) const;
    STATBARCHILDREG* GetRegistration() { return &m_reg; }
    LPCSTR GetModuleKey() const { return m_strModuleKey; }
    LANGID GetLangID() const { return m_langID; }

protected:
    CArray<CPaneCtrl*, CPaneCtrl*> m_panes;
    STATBARCHILDREG m_reg;
    CString m_strModuleKey;
    LANGID m_langID = 0;
};

// Calls pPane->OnTimer once per period on this (UI) thread; the timer id or 0.
CVUTIL_API UINT_PTR StartPaneTimer(HWND hStatusBar, UINT nPeriod, CPaneCtrl* pPane);
CVUTIL_API void StopPaneTimer(HWND hStatusBar, CPaneCtrl* pPane);
// Shows the group's panes at the right of the status bar (in place of any
// group shown), or takes them out.
CVUTIL_API BOOL AttachStatBarChild(HWND hStatusBar, STATBARCHILDREG* pReg, int nReserved);
CVUTIL_API BOOL DetachStatBarChild(HWND hStatusBar, STATBARCHILDREG* pReg, int nReserved);
