/*
 * Connects a session document to one exchangeable file transfer method, a COM object. Named events
 * fired on the document's event manager arrive at the handler bases, which unpack the arguments
 * and pass them to the client, and the client drives the method it currently holds. Choosing by
 * name goes through the document, while CreateMethod makes the actual swap: the new object must
 * exist and the old one must agree to stop before anything changes. A script's object is carried
 * from the old method to the new. Calls made while no method is held do nothing and answer a fixed
 * value.
 */
#include "xferclient.h"

#include <allemdoc.h>
#include <connection.h>
#include <docinternal.h>
#include <events.h>
#include <modstart.h>

#include <host/configstore.h>
#include <host/cvutil32.h>
#include <host/inventory.h>

namespace {

// The masks are single bits, so a set of offered protocols is their sum. Searches stop at the null
// name, which must stay last, and FTP must stay first because XferFtpClass takes row 0.
const XferProtocolName kProtocols[] = {
    {"FTP", 0x01, {0x4DA7E7A0, 0x2D9B, 0x11CE, {0xB8, 0xB8, 0x00, 0x00, 0xC0, 0x23, 0x62, 0xAE}}},
    {"KERMIT", 0x02, {0x85231943, 0xD62F, 0x11CE, {0xA8, 0x56, 0x00, 0x00, 0xC0, 0x21, 0x33, 0x04}}},
    {"XMODEM", 0x04, {0x85231941, 0xD62F, 0x11CE, {0xA8, 0x56, 0x00, 0x00, 0xC0, 0xFF, 0x81, 0x33}}},
    {"YMODEM", 0x08, {0x85231942, 0xD62F, 0x11CE, {0xA8, 0x56, 0x00, 0x00, 0xC0, 0x23, 0x84, 0x0D}}},
    {"ZMODEM", 0x10, {0xE2D06470, 0x15C0, 0x11CE, {0x87, 0x74, 0x00, 0x00, 0xC0, 0xA7, 0x24, 0x8B}}},
    {"IND$FILE", 0x20, {0xE2D06470, 0x15C0, 0x11CE, {0x86, 0x7B, 0x00, 0x00, 0xC0, 0xA3, 0x24, 0x8D}}},
    {nullptr, 0, {}},
};

const CLSID CLSID_ConfigStore = {0x7A12D8F0, 0x02EF, 0x11CE, {0xA3, 0x33, 0x00, 0x00, 0xC0, 0x9C, 0x98, 0x7D}};
const IID IID_ConfigReadWrite = {0x64F60AC0, 0x02EF, 0x11CE, {0xA3, 0x33, 0x00, 0x00, 0xC0, 0x9C, 0x98, 0x7D}};

enum { IDS_XFER_BUSY = 3780 };

// Word 1 of the event block carries the address of the caller's argument record as an integer. A
// missing block or a zero word gives null, and the handlers then answer 0 without acting.
XferCommandArgs* CommandArgs(void** args)
{
    EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : nullptr;
    return block ? reinterpret_cast<XferCommandArgs*>(block[1]) : nullptr;
}

}  // namespace

const XferProtocolName* XferProtocolNames()
{
    return kProtocols;
}

// Case is ignored, so "zmodem" finds the "ZMODEM" row. A null or empty name finds nothing.
const XferProtocolName* FindXferProtocol(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (const XferProtocolName* p = kProtocols; p->name; ++p)
        if (lstrcmpiA(p->name, name) == 0)
            return p;
    return nullptr;
}

const CLSID& XferFtpClass()
{
    return kProtocols[0].clsid;
}

// ---- Handler bases (the event manager called them: nothing may leave) -----------

int CXferSendHandler::Invoke(void** args)
{
    XferCommandArgs* a = CommandArgs(args);
    if (!a)
        return 0;
    try {
        a->out = OnXferSend(a->convert);
    } catch (...) {
        // An exception is turned into the same answer as a transfer that could not start.
        a->out = 1;
    }
    return 1;
}

int CXferReceiveHandler::Invoke(void** args)
{
    XferCommandArgs* a = CommandArgs(args);
    if (!a)
        return 0;
    try {
        a->out = OnXferReceive(a->convert);
    } catch (...) {
        a->out = 1;
    }
    return 1;
}

int CXferSetModifiedFlagHandler::Invoke(void** args)
{
    EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : nullptr;
    if (!block)
        return 0;
    try {
        // Here word 1 is the flag itself, not the address of a record.
        OnXferSetModifiedFlag(BOOL(block[1]));
    } catch (...) {
    }
    return 1;
}

// ---- The client ------------------------------------------------------------------

CTransferClient::CTransferClient(IEventManager* events, CAllEmDoc* document) : m_events(events), m_document(document)
{
    if (m_events)
        m_events->AddRef();
    // The cast selects which handler base, and so which Invoke, receives the event.
    m_sendSub = new CEventSubscription(m_events, "XferSend", static_cast<CXferSendHandler*>(this));
    m_receiveSub = new CEventSubscription(m_events, "XferReceive", static_cast<CXferReceiveHandler*>(this));
    m_modifiedSub =
        new CEventSubscription(m_events, "XferSetModifiedFlag", static_cast<CXferSetModifiedFlagHandler*>(this));
}

CTransferClient::~CTransferClient()
{
    // Subscriptions end first, so no event can arrive while the method is being released; the
    // event manager they were made on is released last.
    delete m_sendSub;
    delete m_receiveSub;
    delete m_modifiedSub;
    ReleaseMethod();
    if (m_events)
        m_events->Release();
}

// Does not ask the method whether it is ready to stop; Shutdown does that before calling here.
// Calling it with no method is harmless.
void CTransferClient::ReleaseMethod()
{
    if (!m_method)
        return;
    // A script link held by this method would keep it alive through the
    // export object; the session ends, so scripts lose the object.
    IScriptOwnerLink* link = nullptr;
    if (SUCCEEDED(m_method->QueryInterface(IID_IScriptOwnerLink, reinterpret_cast<void**>(&link))) && link) {
        link->SetLink(nullptr);
        link->Release();
    }
    m_method->Release();
    m_method = nullptr;
    m_bInitialized = FALSE;
}

// Answers 0 when the wanted class is in use afterwards, including when it already was, in which
// case the object, name and view stay as they are. Any answer of 1 leaves the previous method in
// place.
int CTransferClient::CreateMethod(REFCLSID clsid, const CString& name, CConnection* connection, CView* view)
{
    if (m_method && IsEqualCLSID(m_clsid, clsid))
        return 0;
    // Created before the old method is touched, so a class that is not installed costs the session
    // nothing.
    ITransferMethod* created = nullptr;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITransferMethod,
                         reinterpret_cast<void**>(&created)) != S_OK ||
        !created)
        return 1;

    ITransferMethod* old = m_method;
    IDispatch* exported = nullptr;
    if (old) {
        IScriptOwnerLink* oldLink = nullptr;
        old->QueryInterface(IID_IScriptOwnerLink, reinterpret_cast<void**>(&oldLink));
        // A running transfer is never cut short by a change of protocol.
        if (IsTransferActive() || FireShutdown() != 0) {
            if (oldLink)
                oldLink->Release();
            created->Release();
            ShowError(IDS_XFER_BUSY);
            return 1;
        }
        if (oldLink) {
            // The script's object is taken over with a reference and cut off in both directions:
            // the old method forgets it, and it forgets its owner. Otherwise it would still lead
            // to the method released below.
            if (oldLink->GetLink(&exported) != S_OK)
                exported = nullptr;
            oldLink->SetLink(nullptr);
            IExportDispatch* owner = nullptr;
            if (exported &&
                SUCCEEDED(exported->QueryInterface(IID_IExportDispatch, reinterpret_cast<void**>(&owner))) && owner) {
                owner->SetOwner(nullptr);
                owner->Release();
            }
            oldLink->Release();
        }
        old->Release();
        m_method = nullptr;
        m_bInitialized = FALSE;
    }

    // View and connection must be set before Initialize, which reads the window and queues from
    // them.
    m_method = created;
    m_view = view;
    m_connection = connection;
    m_clsid = clsid;
    m_bIsFtp = IsEqualCLSID(clsid, XferFtpClass());
    m_name = name;
    m_initOnCreate = 0;
    m_method->GetInitOnCreate(&m_initOnCreate);
    if (m_initOnCreate)
        Initialize();
    // The old pointer has been released and serves only as a flag that this was a change. The new
    // method then reads its own settings from the session file.
    if (old)
        LoadMethodConfig();
    if (exported) {
        IScriptOwnerLink* link = nullptr;
        if (SUCCEEDED(m_method->QueryInterface(IID_IScriptOwnerLink, reinterpret_cast<void**>(&link))) && link) {
            link->SetLink(exported);
            link->Release();
        }
        // Gives back the reference taken by GetLink, whether or not the new method accepted the
        // object.
        exported->Release();
    }
    return 0;
}

// A missing view, connection or document is passed on as null or 0, and the method decides whether
// it can work with that. Only S_OK counts as initialized.
BOOL CTransferClient::Initialize()
{
    if (!m_method)
        return FALSE;
    HWND window = m_view ? m_view->GetSafeHwnd() : nullptr;
    IBlockQueue* sendQueue = m_connection ? m_connection->GetSendQueue() : nullptr;
    IBlockQueue* receiveQueue = m_connection ? m_connection->GetReceiveQueue() : nullptr;
    LANGID language = m_document ? m_document->GetSessionLangID() : 0;
    m_bInitialized = m_method->Initialize(m_events, sendQueue, receiveQueue, window, language) == S_OK;
    return m_bInitialized;
}

EVENTWORD CTransferClient::FireShutdown()
{
    return FireNamedEvent(m_events, "XferShutdown", 0);
}

// A nonzero answer means a listener refused: the method is kept, and the caller must not go on as
// if it were gone.
EVENTWORD CTransferClient::Shutdown()
{
    EVENTWORD result = FireShutdown();
    if (result == 0)
        ReleaseMethod();
    return result;
}

long CTransferClient::IsTransferActive()
{
    if (!m_method)
        return 0;
    long state = 0;
    m_method->GetState(&state);
    return state;
}

long CTransferClient::Abort()
{
    return m_method ? m_method->Abort() : 1;
}

// The answer 1 means the method's dialog was asked for, even if the user cancelled; the document
// is marked modified only on IDOK.
int CTransferClient::Properties(CView* view)
{
    if (!m_method)
        return 0;
    if (m_method->Properties(view) == IDOK && m_document)
        m_document->SetModifiedFlag(TRUE);
    return 1;
}

BOOL CTransferClient::UpdateMenu(CWnd* window)
{
    // The interface's argument is a reserved long: a window pointer does not fit it on 64 bits.
    (void)window;
    return m_method && m_method->UpdateMenu(0) != 1;
}

BOOL CTransferClient::CommandMode(CView* view)
{
    return m_method && m_method->CommandMode(view) != 1;
}

BOOL CTransferClient::LoadMethodConfig()
{
    // A session that was never saved has no path, and so no settings to read.
    if (!m_method || !m_document || m_document->GetPathName().IsEmpty())
        return FALSE;
    IConfigReadWrite* store = nullptr;
    if (CoCreateInstance(CLSID_ConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_ConfigReadWrite,
                         reinterpret_cast<void**>(&store)) != S_OK ||
        !store)
        return FALSE;
    if (store->Open(m_document->GetPathName(), 0, g_moduleDescriptor.moduleKey, "") == S_OK)
        m_method->LoadConfig(store);
    store->Release();
    return TRUE;
}

void CTransferClient::ShowError(UINT stringId)
{
    LANGID language = m_document ? m_document->GetSessionLangID() : 0;
    CLocalizedString text(stringId, g_moduleDescriptor.moduleKey, language);
    if (m_view)
        DocMessageBoxWnd(m_view, text, DocAppName(), MB_OK);
    else
        DocMessageBoxHwnd(nullptr, text, DocAppName(), MB_OK);
}

// Unknown means the name is not in the table or not offered, decided before the document is
// consulted. Failed means it was offered but could not be looked up or put to use. With mask 23,
// "ymodem" has bit 8, 8 & 23 is 0, and the answer is unknown.
XferChoice CTransferClient::ChooseByName(LPCSTR name, int offeredMask)
{
    const XferProtocolName* known = FindXferProtocol(name);
    if (!known || !(known->mask & offeredMask))
        return XFER_CHOICE_UNKNOWN;
    if (!m_document)
        return XFER_CHOICE_FAILED;
    ITEMInfo info = {};
    if (!m_document->GetCOMItemInfo(name, "TransferMethod", &info))
        return XFER_CHOICE_FAILED;
    return m_document->TryTransferMethod(info.name, info.clsid) == 0 ? XFER_CHOICE_DONE : XFER_CHOICE_FAILED;
}

int CTransferClient::StartTransfer(BOOL send, BOOL convert)
{
    if (!m_method)
        return 1;
    // A method that does not want initializing at creation is initialized before every transfer,
    // so it gets the queues and window as they are now.
    if (!m_initOnCreate && !Initialize())
        return 1;
    if (send)
        m_method->Send(convert);
    else
        m_method->Receive(convert);
    return 0;
}

int CTransferClient::OnXferSend(BOOL convert)
{
    return StartTransfer(TRUE, convert);
}

int CTransferClient::OnXferReceive(BOOL convert)
{
    return StartTransfer(FALSE, convert);
}

void CTransferClient::OnXferSetModifiedFlag(BOOL modified)
{
    if (m_method && m_document)
        m_document->SetModifiedFlag(modified);
}

// Null without a method. A caller that gets an object releases it.
IDispatch* CTransferClient::GetDispatch() const
{
    return m_method ? QueryDispatch(m_method) : nullptr;
}
