// The session's end of file transfer: creates the session's transfer-method
// object by class identifier, hands it the session's event manager, block
// queues, view and language, and drives it through ITransferMethod. One per
// session document (CAllEmDoc), on the UI thread only.
#pragma once

#include <afxwin.h>

#include <host/eventmgr.h>
#include <transfer/framework/itransfer.h>

class CAllEmDoc;
class CConnection;
class CEventSubscription;

// The parameter of "XferSend" and "XferReceive": the translation flag in,
// the handler's answer out (0 started, 1 not started).
struct XferCommandArgs {
    int convert;
    int out;
};

// Handler bases of the client's named events.
class CXferSendHandler : public CEventHandlerBase {
public:
    int Invoke(void** args) override;
    virtual int OnXferSend(BOOL convert) = 0;
};
class CXferReceiveHandler : public CEventHandlerBase {
public:
    int Invoke(void** args) override;
    virtual int OnXferReceive(BOOL convert) = 0;
};
class CXferSetModifiedFlagHandler : public CEventHandlerBase {
public:
    int Invoke(void** args) override;
    virtual void OnXferSetModifiedFlag(BOOL modified) = 0;
};

// The transfer methods a session knows by name. Names compare without
// regard to case.
struct XferProtocolName {
    const char* name;    // inventory name, "ZMODEM"
    int mask;            // bit of CAllEmDoc::GetTransferProtocols
    CLSID clsid;         // class of the built-in choice
};
// The table, in the order scripts and new sessions try them; null after the last.
const XferProtocolName* XferProtocolNames();
// The entry of name, or null when the session does not know it.
const XferProtocolName* FindXferProtocol(LPCSTR name);
const CLSID& XferFtpClass();

// Answers of CTransferClient::ChooseByName.
enum XferChoice {
    XFER_CHOICE_DONE = 0,       // the method is in use (it may have been already)
    XFER_CHOICE_FAILED = 1,     // known name, but not installed, not created or the old one busy
    XFER_CHOICE_UNKNOWN = 2,    // not a protocol name, or not offered by the personality:
                                // an automation caller raises error 423
};

class CTransferClient : public CXferSendHandler,
                        public CXferReceiveHandler,
                        public CXferSetModifiedFlagHandler {
public:
    CTransferClient(IEventManager* events, CAllEmDoc* document);
    virtual ~CTransferClient();
    CTransferClient(const CTransferClient&) = delete;
    CTransferClient& operator=(const CTransferClient&) = delete;

    // 0 success (also when clsid is the method in use), 1 failure: the old
    // method (or none) stays. A busy old method refuses with message 3780.
    int CreateMethod(REFCLSID clsid, const CString& name, CConnection* connection, CView* view);
    // ITransferMethod::Initialize with the session's parts; TRUE on S_OK.
    BOOL Initialize();
    // Fires "XferShutdown"; 0 means the method let go and was released,
    // nonzero that it is busy and stays.
    EVENTWORD Shutdown();
    // Nonzero while a transfer runs (the method's state), 0 without method.
    long IsTransferActive();
    // ITransferMethod::Abort; 1 without method.
    long Abort();
    // The method's settings dialog; on OK the document is marked modified.
    // 0 without method, else 1.
    int Properties(CView* view);
    BOOL UpdateMenu(CWnd* window);
    BOOL CommandMode(CView* view);
    // The method reads its section of the session file (FALSE without
    // method or when the session was never saved).
    BOOL LoadMethodConfig();
    // Message box of the session framework's string id (the module's texts).
    void ShowError(UINT stringId);

    // The document's protocol choice by name (scripts and new sessions):
    // the personality's mask says which names it offers; the inventory's
    // "TransferMethod" category gives the class. Without a message box.
    XferChoice ChooseByName(LPCSTR name, int offeredMask);

    // Handlers of "XferSend", "XferReceive", "XferSetModifiedFlag".
    int OnXferSend(BOOL convert) override;
    int OnXferReceive(BOOL convert) override;
    void OnXferSetModifiedFlag(BOOL modified) override;

    ITransferMethod* GetMethod() const { return m_method; }
    // The method's IDispatch with one reference, null without method.
    IDispatch* GetDispatch() const;
    const CLSID& GetClassId() const { return m_clsid; }
    BOOL IsFtp() const { return m_bIsFtp; }
    BOOL IsInitialized() const { return m_bInitialized; }
    // The inventory name of the method ("Xfer Method" of the session file),
    // empty without method.
    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }

private:
    int StartTransfer(BOOL send, BOOL convert);
    // "XferShutdown" alone: the method stays ours either way.
    EVENTWORD FireShutdown();
    // Releases the method without asking it (its worker already stopped).
    void ReleaseMethod();

    ITransferMethod* m_method = nullptr;
    IEventManager* m_events = nullptr;
    CEventSubscription* m_sendSub = nullptr;
    CEventSubscription* m_receiveSub = nullptr;
    CEventSubscription* m_modifiedSub = nullptr;
    CView* m_view = nullptr;
    CConnection* m_connection = nullptr;
    CLSID m_clsid = {};
    int m_reserved = 0;
    CAllEmDoc* m_document = nullptr;
    BOOL m_bInitialized = FALSE;
    long m_initOnCreate = 0;
    BOOL m_bIsFtp = FALSE;
    CString m_name;
};
