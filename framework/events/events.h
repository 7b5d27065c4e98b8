// Named events as the modules use them: source registrations, subscriptions
// that end when destroyed, and the typed handler bases of the session
// framework. The argument block is {word 0 the result, word 1 the parameter}.
#pragma once

#include <host/eventmgr.h>
#include <host/configstore.h>
#include <host/commtypes.h>

class CWnd;

// One registration of an event name on a manager; holds one reference on
// the manager. A source registration is never unregistered: releasing it
// ends it.
class CEventRegistration {
public:
    explicit CEventRegistration(IEventManager* pManager);
    virtual ~CEventRegistration();
    CEventRegistration(const CEventRegistration&) = delete;
    CEventRegistration& operator=(const CEventRegistration&) = delete;

    // Subscribes handler under this object's name (the manager's answer).
    HRESULT Advise(DWORD_PTR context, CEventHandlerBase* handler);
    // Makes this object a source of lpszName.
    HRESULT RegisterEvent(LPCSTR lpszName);
    // Fires {0, param} and answers word 0, or defResult when there is no
    // manager or the firing failed.
    EVENTWORD Fire(EVENTWORD param, EVENTWORD defResult = 0);
    HRESULT FireBlock(EVENTWORD* pBlock);
    // The subscription or registration was accepted by the manager.
    BOOL IsValid() const { return m_bValid; }

    DWORD GetCookie() const { return m_dwCookie; }
    IEventManager* GetManager() const { return m_pManager; }
    const CString& GetName() const { return m_strName; }
    CEventHandlerBase* GetHandler() const { return m_pHandler; }

protected:
    DWORD m_dwCookie = 0;
    IEventManager* m_pManager;
    CString m_strName;
    CEventHandlerBase* m_pHandler = nullptr;
    BOOL m_bValid = FALSE;
};

// With a handler: subscribed from construction to destruction. Without one:
// a source registration of the name.
class CEventSubscription : public CEventRegistration {
public:
    CEventSubscription(IEventManager* pManager, LPCSTR lpszName, CEventHandlerBase* pHandler,
                       DWORD_PTR context = 0);
    ~CEventSubscription() override;
};

// A source registration of one name for the object's lifetime.
class CEventSource : public CEventSubscription {
public:
    CEventSource(IEventManager* pManager, LPCSTR lpszName) : CEventSubscription(pManager, lpszName, nullptr) {}
};

// Fires lpszName once through a temporary source registration and answers
// word 0 of the block (0 when nobody handles it), or defResult when the
// firing failed.
EVENTWORD FireNamedEvent(IEventManager* pManager, LPCSTR lpszName, EVENTWORD param, EVENTWORD defResult = 0);

// Event names of the session document.
#define DOC_EVENT_LANGCHANGE "LangChangeEvent"
#define DOC_EVENT_GETHOSTNAME "MiscGetHostNameEvent"
#define DOC_EVENT_SENDSTRING "SendStringEvent"
#define DOC_EVENT_RECORDOUT "RecordOutgoingDataEvent"
#define DOC_EVENT_RECORDIN "RecordIncomingDataEvent"
#define DOC_EVENT_XFERMINMAX "XferMinMaxNotify"

// ---- Handler bases ------------------------------------------------------------
// Each adds its typed handler, which takes word 1 and returns word 0.
#define ORVA_EVENT_HANDLER(Class, Method, Param, Result)                                 \
    class Class : public CEventHandlerBase {                                             \
    public:                                                                              \
        int Invoke(void** args) override                                                 \
        {                                                                                \
            EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : nullptr;          \
            if (!block)                                                                  \
                return 0;                                                                \
            block[0] = (EVENTWORD)Method((Param)block[1]);                               \
            return 1;                                                                    \
        }                                                                                \
        virtual Result Method(Param) = 0;                                                \
    }

// "MDIActivate": a frame was activated or deactivated.
struct MDIActivateArgs {
    BOOL bActivate;
    CWnd* pActivated;
    CWnd* pDeactivated;
};
// "XlateBufferEvent": bytes to translate in place; direction 1 to the host, 0 from it.
struct XlateBufferArgs {
    BYTE* pData;
    EVENTWORD nLength;
    EVENTWORD nDirection;
    EVENTWORD nReserved;
};
// "XlateDialogEvent": the conversion dialog's parent, and the name of the set chosen.
struct XlateDialogArgs {
    CWnd* pParent;
    CString* pName;
};

ORVA_EVENT_HANDLER(CCommNotifyTermTypeHandler, DoNotifyTermType, COMM_TERMTYPE*, EVENTWORD);
ORVA_EVENT_HANDLER(CLangChangeEventHandler, LangChangeCommand, DWORD, int);
ORVA_EVENT_HANDLER(CMiscGetHostNameEventHandler, GetHostName, char*, EVENTWORD);
ORVA_EVENT_HANDLER(CToggleSRToolbarEventHandler, ToggleSRToolbar, int, EVENTWORD);
ORVA_EVENT_HANDLER(CKMEDGetDefMapHandler, GetDefaultKeyMap, EVENTWORD, EVENTWORD);
ORVA_EVENT_HANDLER(CXlateBufferEventHandler, OnXlateBuffer, XlateBufferArgs*, EVENTWORD);
ORVA_EVENT_HANDLER(CXlateDialogEventHandler, OnXlateDialog, XlateDialogArgs*, EVENTWORD);
ORVA_EVENT_HANDLER(CXlateGetTypeHandler, OnXlateGetType, CString*, EVENTWORD);
ORVA_EVENT_HANDLER(CMDIActivateHandler, OnMDIActivate, MDIActivateArgs*, EVENTWORD);
ORVA_EVENT_HANDLER(CXferSetXferModeHandler, SetXferMode, int, EVENTWORD);

// "ConfigUsingFile": DoConfig calls the writer or the reader by the store's direction.
class CConfigUsingFileHandler : public CEventHandlerBase {
public:
    int Invoke(void** args) override;
    virtual BOOL DoConfig(IConfigReadWrite* pStore);
    virtual BOOL WriteConfigToFile(IConfigReadWrite* pStore) = 0;
    virtual BOOL ReadConfigFromFile(IConfigReadWrite* pStore) = 0;
};
