// The session document every personality's document derives from.
#pragma once

#include "basedocinfo.h"
#include <events.h>
#include "handover.h"
#include "key.h"

#include <host/commtypes.h>
#include <host/components.h>
#include <host/cvutil32.h>

#include <afxdisp.h>

class CConnection;
class CSessionFrameLink;
class CDocAutomation;      // framework/automation/automation.h
class CDocScripts;        // framework/macros/docscripts.h
class CMacroRecordSink;   // framework/macros/recordsink.h

// The source of a macro: the user, workgroup and other macro files, the
// session's predefined (event) macros, a script of the older language.
enum MacroType { MACROTYPE_USER = 0, MACROTYPE_WORKGROUP = 1, MACROTYPE_OTHER = 2, MACROTYPE_SESSION = 3,
                 MACROTYPE_COMPATIBLE = 4 };

// Trace states told to OnTraceCap.
enum TRACEACT_TYPE { TRACEACT_STARTED = 0, TRACEACT_STOPPED = 1 };

// Document states.
enum {
    DOCSTATE_CONSTRUCTED = 0,
    DOCSTATE_INITIALIZING = 1,
    DOCSTATE_READY = 2,
    DOCSTATE_LOGIN_MACRO = 3,
    DOCSTATE_OPEN = 4,
    DOCSTATE_CLOSING = 5,
    DOCSTATE_FAILED = 6,
};

// Startup modes.
enum { STARTUP_NONE = 0, STARTUP_CONNECT_ON_FOCUS = 1, STARTUP_CONNECT = 2 };

// The session's communication method as the inventory gave it.
struct CCommMethod {
    CString name;
    CString texts[5];
    CLSID clsid = {};

    // The record of an inventory item: its name, description, key, path and short name.
    static CCommMethod* FromItem(const CString& item, const ITEMInfo& info)
    {
        CCommMethod* method = new CCommMethod;
        method->name = item;
        method->texts[0] = info.name;
        method->texts[1] = info.description;
        method->texts[2] = info.moduleKey;
        method->texts[3] = info.path;
        method->texts[4] = info.shortName;
        method->clsid = info.clsid;
        return method;
    }
};

// Keeps the host application alive while the document exists.
class CAppLock {
public:
    CAppLock();
    ~CAppLock();
};

// Registered window messages of the session (numbers of this process).
UINT OrvaMsgAsynchConnect();   // "WM_ASYNCH_CONNECT"
UINT OrvaMsgReconnect();       // "WM_CV_RECONNECT"

class COrvaBaseDoc : public CBaseDocInfo,
                     public CDataCallback,
                     public CCommNotifyTermTypeHandler,
                     public CLangChangeEventHandler,
                     public CMiscGetHostNameEventHandler,
                     public CCommCallback {
    DECLARE_DYNAMIC(COrvaBaseDoc)
public:
    COrvaBaseDoc();
    ~COrvaBaseDoc() override;

    // CDocument
    void SetTitle(LPCTSTR title) override;
    BOOL IsModified() override { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) override { m_bModified = modified; }
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR path) override;
    BOOL OnSaveDocument(LPCTSTR path) override;
    void OnCloseDocument() override;
    BOOL CanCloseFrame(CFrameWnd* frame) override;
    BOOL SaveModified() override;
    BOOL DoFileSave() override;
    HMENU GetDefaultMenu() override;

    // CBaseDocInfo, slots 46 to 70
    BOOL LoadDocument(IConfigReadWrite* store) override;
    IEventManager* GetEventManager() override { return m_events; }
    void SetInventoryManager(IInventoryManager2* inventory) override;
    int PromptForCommMethod() override;
    void SetStartupMode(int mode, BOOL connect) override;
    int GetStartupMode() override { return m_startupMode; }
    LANGID GetSessionLangID() override { return m_language; }
    const char* GetSessionResourceType() override;
    IVBAScript* GetSessionScript() override { return m_sessionScript; }
    IDispatch* GetCircuit() override;
    BOOL FileSave() override;
    BOOL UpdateMenu(CWnd* window) override;
    void HostHook(int, int, int) override {}
    BOOL SendData(BYTE* data, DWORD length) override;
    int GetDisplayListText(CString& out, int, int, int, int) override;
    void DDESetCommInAdvise(BOOL advise) override { m_bCommInAdvise = advise; }
    void AbortScripting(int how) override;
    BOOL RunOSLScriptFile(const char* path) override;
    // The Existing Macros dialog for the host's macro editor (settings/macrodlg).
    void ShowMacroExistDlg(CString& name, CString& text) override;
    BOOL IsSelectionEmpty() override { return FALSE; }

    // Slots 71 to 100
    virtual void HandleLoginMacro();
    virtual BOOL GetDefaultWorkgroupScriptFileName(CString& name);
    virtual BOOL GetDefaultUserScriptFileName(CString& name);
    virtual BOOL fOverrideWinKey() { return FALSE; }
    virtual BOOL Connect(int prompt);
    virtual BOOL Disconnect();
    virtual void SetOnline(BOOL online) { m_bOnline = online; }
    virtual BOOL IsOnline() { return m_bOnline; }
    virtual void OnHoldState(BOOL) {}
    virtual void SetDefaultMenu(CMenuMulti& menu);
    virtual void KeyboardReceive(CKey* key);
    virtual void vSetMenuHotKeys(CString) {}
    virtual void CommReceive(void* data, DWORD length);
    virtual BOOL SaveDocument(IConfigReadWrite* store);
    virtual BOOL AddText(char*) { return 1; }
    virtual BOOL AddLine(char*) { return 1; }
    virtual BOOL AddChar(char) { return 1; }
    virtual void NotifyTermType(COMM_TERMTYPE) {}
    virtual void OnTraceCap(TRACEACT_TYPE) {}
    virtual void OnNotifyBeginConnect(LPCSTR host);
    virtual void OnNotifyConnected();
    virtual void OnNotifyBeginDisconnect(BOOL byHost);
    virtual void OnNotifyDisconnected(BOOL byHost);
    virtual void OnNotifyCommError(STATE_COMM state, ERROR_COMM error);
    virtual void OnNotifyHostNameChanged(LPCSTR) {}
    virtual void DoDisconnectOptions();
    virtual const char* GetDefaultCommMethod() { return ""; }
    virtual void OnExportDispatchFinalRelease() {}
    virtual void ExportDispatch_InitialAddRef() { ExternalAddRef(); }
    virtual void ExportDispatch_FinalRelease() { ExternalRelease(); }

    // CDataCallback (communication side's thread)
    int ProtectedCommReceive(void* data, int length) override;
    BOOL IsConnectionLocked() override;
    // Handler bases
    EVENTWORD DoNotifyTermType(COMM_TERMTYPE* type) override;
    int LangChangeCommand(DWORD language) override;
    EVENTWORD GetHostName(char* out) override;
    int CommMethodCallback(CALLBACK_IDS, UINT, UINT) override { return 0; }

    // Accessors and helpers
    CConnection* GetConnection() const { return m_connection; }
    IInventoryManager2* GetInventoryManager() const { return m_inventory; }
    CCommMethod* GetCommMethod() const { return m_commMethod; }
    CView* GetView() const;
    BOOL IsConnected();
    BOOL IsConnectedForOLEAutomation();
    STATE_COMM GetCommState();
    void SetSessionLangID(LANGID language) { m_language = language; }
    void SetDebugMode(BOOL on) { m_bDebugMode = on; }
    BOOL InDebugMode() const { return m_bDebugMode; }
    void SetTermType(COMM_TERMTYPE type);
    COMM_TERMTYPE GetTermType() const { return m_termType; }
    EVENTWORD SendBreak();
    void ClearPort();
    BOOL GetCOMItemInfo(LPCSTR name, LPCSTR category, ITEMInfo* out);
    BOOL DoMenuFunction(LPCSTR name);
    int GetDocState() const { return m_state; }
    void SetDocState(int state) { m_state = state; }
    BOOL IsCloseRequested() const { return m_bCloseRequested; }
    BOOL AsynchConnect();
    BOOL SettingsDialog(CView* view);
    int GetIconResourceIndexFromSpec() const;
    void SetIconSpec(int index);
    HICON LoadSessionIcon();
    const CString& GetIconSpec() const { return m_iconSpec; }
    BOOL IsConnectPending() const { return m_bConnectPending; }
    BOOL IsDisconnecting() const { return m_bDisconnecting; }
    BOOL IsAsynchConnectPending() const { return m_bAsynchConnectPending; }
    BOOL IsCloseAfterDisconnect() const { return m_bCloseAfterDisconnect; }
    // The session frame of the first view, when it is a session frame.
    CSessionFrameLink* GetSessionFrame() const;
    // The hand-over of received blocks to the UI thread; it closes (every
    // waiter wakes) before the connection is destroyed.
    CBlockHandover& GetHandover() { return m_handover; }
    // Waits, lock-step and script link of the session's automation
    // (framework/automation); it lives as long as the document.
    CDocAutomation* GetAutomation() const { return m_automation; }

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(ScriptOwnerLink, IScriptOwnerLink)
        STDMETHOD(GetLink)(IDispatch** out) override;
        STDMETHOD(SetLink)(IUnknown* object) override;
    END_INTERFACE_PART(ScriptOwnerLink)
    friend struct CDocAutomationMembers;
    friend struct CEmAutomationMembers;

    // Scripts and macros (framework/macros/docscripts.cpp)
    ISessionScript* GetCreateScript();
    IVBAScript* GetUserScript();
    IVBAScript* GetWorkgroupScript();
    IVBAScript* GetOtherFileScript();
    IVBAScript* UpdateOtherFileScript(CString& path);
    IOSL* GetOslEngine();
    void InitializeScripting(IConfigReadWrite* store);
    CString* GetUserScriptFileName() { return &m_userMacroFile; }
    CString* GetWorkgroupScriptFileName() { return &m_workgroupMacroFile; }
    void SetUserScriptFileName(CString& path);
    void SetWorkgroupScriptFileName(CString& path);
    void GetMRUScriptInfo(MacroType& type, CString& macro, CString& otherFile, CString& compatibleScript);
    void GetMRUMacroName(MacroType type, CString& macro);
    void SetMRUScriptInfo(MacroType type, CString& macro, CString& otherFile, CString& compatibleScript);
    BOOL GetOSLPathFromName(const CString& name, CString& path, BOOL alsoMacroFiles);
    BOOL TranslateOSLScriptFile(const CString& source, CString* macroFile, CString* macroName);
    // The older-language script at path, headed by a line naming it as name,
    // translated into the body of a macro; FALSE when it cannot be read or translated.
    BOOL ConvertOSLText(const CString& path, const CString& name, CString& result);
    BOOL RunOSLScript(LPCSTR text);
    BOOL RunVBAMacroBuffer(LPCSTR text);
    BOOL RunVBAMacroFromFile(LPCSTR macro, LPCSTR file);
    BOOL RunVBAMacro(LPCSTR macro, LPCSTR file);
    CMacroRecordSink* GetRecordSink();

    // Commands
    afx_msg void OnConnectionConnect();
    afx_msg void OnUpdateConnectionConnect(CCmdUI* ui);
    afx_msg void OnConnectionProperties();
    afx_msg void OnUpdateConnectedOnly(CCmdUI* ui);
    afx_msg void OnConnectionOnline();
    afx_msg void OnUpdateConnectionOnline(CCmdUI* ui);
    afx_msg void OnConnectionSendBreak();
    afx_msg void OnConnectionClearPort();
    afx_msg void OnConnectionTrace();
    afx_msg void OnUpdateConnectionTrace(CCmdUI* ui);
    afx_msg void OnUpdateLocalEcho(CCmdUI* ui);
    afx_msg void OnSessionFileSave();
    afx_msg void OnSessionFileSaveAs();
    afx_msg void OnSessionFileClose();
    afx_msg void OnPropertiesLanguage();
    // Macros (settings/macrodlg).
    afx_msg void OnToolsScripts();

protected:
    BOOL FileSaveAs();
    // Destroys the connection's link to its method (the pump stops first).
    void DestroyCommLink();
    void CleanUp();
    // Unloads and releases the scripts and engines (the end of CleanUp).
    void CleanUpScripting();
    // The template's file-new name ("Personality" key).
    CString GetPersonalityName() const;
    // Shows a string of the module in the session language.
    CString LoadDocString(UINT id) const;

    CAppLock m_appLock;
    CDocAutomation* m_automation = nullptr;   // owned
    BOOL m_bPCFileFormat = FALSE;
    BOOL m_bTextTranslate = FALSE;
    BOOL m_bBinaryTranslate = FALSE;
    int m_state = DOCSTATE_CONSTRUCTED;
    BOOL m_bCloseRequested = FALSE;
    CCommMethod* m_commMethod = nullptr;
    CConnection* m_connection = nullptr;
    int m_startupMode = STARTUP_NONE;
    IEventManager* m_events = nullptr;
    IInventoryManager2* m_inventory = nullptr;
    ITraceUtility* m_trace = nullptr;
    CEventSubscription* m_termTypeSub = nullptr;
    CEventSource* m_setTermType = nullptr;
    CEventSource* m_sendBreak = nullptr;
    CEventSource* m_clearPort = nullptr;
    BOOL m_bConnectPending = FALSE;
    BOOL m_bDisconnecting = FALSE;
    LANGID m_language = 0;
    CMenuMulti m_menu;
    CEventSubscription* m_langSub = nullptr;
    CEventSubscription* m_hostNameSub = nullptr;
    CString m_iconSpec;
    CString m_lastSaveDir;
    BOOL m_bCloseAfterDisconnect = FALSE;
    BOOL m_bConnectedWarningShown = FALSE;
    int m_traceAvailable = -1;
    BOOL m_bCommMethodLoaded = FALSE;
    COMM_TERMTYPE m_termType = COMM_TERM_NONE;
    BOOL m_bPasteInBlockMode = FALSE;
    IVBAScript* m_sessionScript = nullptr;
    ISessionScript* m_scriptEngine = nullptr;
    CString m_userMacroFile;
    CString m_workgroupMacroFile;
    BOOL m_bDebugMode = FALSE;
    BOOL m_bMenuMapBuilt = FALSE;
    CMapStringToPtr m_menuMap;
    BOOL m_bCommInAdvise = FALSE;
    int m_hiddenShowCommand = SW_SHOWNOACTIVATE;
    BOOL m_bOnline = FALSE;
    BOOL m_bAsynchConnectPending = FALSE;
    CBlockHandover m_handover;
    CDocScripts* m_scripts = nullptr;      // the rest of the scripting state

private:
    void Initialize();
    BOOL ChooseCommMethod(IConfigReadWrite* store);
    int PromptForCommMethod(CCommMethod** record);
    // Answers whether "Session_QueryClose" keeps the session; *ran tells whether it ran.
    BOOL RunQueryClose(int flag, BOOL* ran = nullptr);
    void DeleteAndNullCommMethod();

    DECLARE_MESSAGE_MAP()
};
