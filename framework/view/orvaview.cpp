/*
 * Turns window messages of a session view into calls on its document. Connection messages arrive
 * through the message map and, apart from the reconnect request, are dropped once the document is
 * closing. Key messages that reach DefWindowProc are wrapped in a CKey and offered to the document
 * before Windows sees them. The initial update takes the document from the login macro to the open
 * state and then carries out a close that was requested meanwhile. The view stores no connection
 * state of its own; it asks the document each time.
 */
#include "orvaview.h"
#include <automation.h>

#include <host/hostapp.h>

#include "orvaframe.h"
#include "viewres.h"
#include <sessopts.h>

// Windows gives the same number for the same string wherever it is registered, so the sender and
// this view need to agree only on the name.
ORVA_REGISTERED(OrvaMsgAsynchDisconnect, "WM_ASYNCH_DISCONNECT")
ORVA_REGISTERED(OrvaMsgNotifyBeginConnect, COMM_MSG_BEGINCONNECT)
ORVA_REGISTERED(OrvaMsgNotifyConnected, COMM_MSG_CONNECTED)
ORVA_REGISTERED(OrvaMsgNotifyBeginDisconnect, COMM_MSG_BEGINDISCONNECT)
ORVA_REGISTERED(OrvaMsgNotifyDisconnected, COMM_MSG_DISCONNECTED)
ORVA_REGISTERED(OrvaMsgNotifyCommError, COMM_MSG_COMMERROR)
ORVA_REGISTERED(OrvaMsgHostNameChanged, COMM_MSG_HOSTNAMECHANGED)

namespace {
// ON_REGISTERED_MESSAGE stores the address of a UINT, not its value, so every number needs a
// variable that lives as long as the message map. Filling them through functions with a local
// static avoids depending on the initialization order of other source files.
UINT s_msgAsynchConnect = OrvaMsgAsynchConnect();
UINT s_msgAsynchDisconnect = OrvaMsgAsynchDisconnect();
UINT s_msgBeginConnect = OrvaMsgNotifyBeginConnect();
UINT s_msgConnected = OrvaMsgNotifyConnected();
UINT s_msgBeginDisconnect = OrvaMsgNotifyBeginDisconnect();
UINT s_msgDisconnected = OrvaMsgNotifyDisconnected();
UINT s_msgCommError = OrvaMsgNotifyCommError();
UINT s_msgHostNameChanged = OrvaMsgHostNameChanged();
UINT s_msgReconnect = OrvaMsgReconnect();

const LPARAM kDisconnectedByHost = ERROR_COMM_HOSTDISCONNECT;

// WM_SYSCHAR is not in the list, so the character of an Alt combination goes directly to the
// default processing, where Windows looks for menu mnemonics.
BOOL IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}
}  // namespace

IMPLEMENT_DYNAMIC(COrvaBaseView, CView)

BEGIN_MESSAGE_MAP(COrvaBaseView, CView)
    {WM_CREATE, 0, 0, 0, AfxSig_iis, AFX_MSGCAST(int (CWnd::*)(LPCREATESTRUCT), OnCreateMsg)},
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_COMMAND(ID_SESSION_OPTIONS_APP, OnOptions)
    ON_COMMAND(ID_SESSION_OPTIONS, OnSessionOptions)
    ON_REGISTERED_MESSAGE(s_msgAsynchConnect, OnAsynchConnect)
    ON_REGISTERED_MESSAGE(s_msgAsynchDisconnect, OnAsynchDisconnect)
    ON_REGISTERED_MESSAGE(s_msgBeginConnect, OnNotifyBeginConnect)
    ON_REGISTERED_MESSAGE(s_msgConnected, OnNotifyConnected)
    ON_REGISTERED_MESSAGE(s_msgBeginDisconnect, OnNotifyBeginDisconnect)
    ON_REGISTERED_MESSAGE(s_msgDisconnected, OnNotifyDisconnected)
    ON_REGISTERED_MESSAGE(s_msgCommError, OnNotifyCommError)
    ON_REGISTERED_MESSAGE(s_msgHostNameChanged, OnNotifyHostNameChanged)
    ON_REGISTERED_MESSAGE(s_msgReconnect, OnReconnect)
END_MESSAGE_MAP()

COrvaBaseView::COrvaBaseView() {}
COrvaBaseView::~COrvaBaseView() {}

// Gives null both when no document is attached and when it is of another class, so callers have to
// test the result.
COrvaBaseDoc* COrvaBaseView::GetDocument() const { return DYNAMIC_DOWNCAST(COrvaBaseDoc, m_pDocument); }

LANGID COrvaBaseView::GetSessionLangID() const {
    COrvaBaseDoc* doc = GetDocument();
    return doc ? doc->GetSessionLangID() : GetDefaultLangID();
}

IEventManager* COrvaBaseView::GetEventManager() const {
    COrvaBaseDoc* doc = GetDocument();
    return doc ? doc->GetEventManager() : nullptr;
}

// Posted messages can still arrive after closing has begun; this check keeps them from a document
// that is being taken down. A document in the failed state still gets them.
BOOL COrvaBaseView::DocumentTakesMessages() const {
    COrvaBaseDoc* doc = GetDocument();
    return doc && doc->GetDocState() != DOCSTATE_CLOSING;
}

BOOL COrvaBaseView::fIsWinStdAccel(const CKey* key) {
    // A stateIndex of 0 means that no second key is required. Otherwise the high bit, 0x80, of
    // that key's state must be set, which marks it as held down: F4 alone does not match, F4 with
    // Alt does.
    static const struct {
        WPARAM key;
        int stateIndex;
    } kStandard[] = {{VK_F4, VK_MENU}, {VK_F10, 0}, {VK_F10, VK_SHIFT}};
    for (const auto& row : kStandard)
        if (key->wParam == row.key && (row.stateIndex == 0 || (key->keyState[row.stateIndex] & 0x80))) return TRUE;
    return FALSE;
}

BOOL COrvaBaseView::KeyGoesToDocument(const CKey* key, BOOL overrideWinKey) {
    // WM_CHAR has to be let through before the table is consulted, because its wParam is a
    // character code and not a virtual key. The letter y is 0x79, the same value as VK_F10, and
    // would otherwise be lost to the session.
    return overrideWinKey || key->message == WM_CHAR || !fIsWinStdAccel(key);
}

LRESULT COrvaBaseView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    COrvaBaseDoc* doc = GetDocument();
    // The emulators hand typed keys to the session's key wait on their key paths.
    if (doc && IsKeyMessage(message)) {
        CKey key(wParam, lParam, message);
        if (KeyGoesToDocument(&key, doc->fOverrideWinKey())) {
            // The document reports back through the record: with handled set, the message ends
            // here with 0. Otherwise it continues to the default processing, so unused keys keep
            // their Windows meaning.
            doc->KeyboardReceive(&key);
            if (key.handled) return 0;
        }
    }
    return CView::DefWindowProc(message, wParam, lParam);
}

void COrvaBaseView::OnInitialUpdate() {
    COrvaBaseDoc* doc = GetDocument();
    // Leaves early so that the state changes below cannot overwrite a closing or failed state.
    if (!doc || doc->GetDocState() == DOCSTATE_CLOSING || doc->GetDocState() == DOCSTATE_FAILED) return;
    doc->SetDocState(DOCSTATE_LOGIN_MACRO);
    // Stays null when the parent is not a COrvaBaseFrame, so users of GetFrame must allow for
    // that.
    m_frame = DYNAMIC_DOWNCAST(COrvaBaseFrame, GetParentFrame());
    doc->HandleLoginMacro();
    doc->LangChangeCommand(0);
    CView::OnInitialUpdate();
    doc->SetDocState(DOCSTATE_OPEN);
    // A close requested while the login macro ran is carried out only now that the document is
    // open. It comes last because nothing here may rely on the session afterwards.
    if (doc->IsCloseRequested()) doc->OnSessionFileClose();
}

void COrvaBaseView::OnDraw(CDC* dc) {
    CRect rc;
    GetClientRect(&rc);
    FillRect(dc->GetSafeHdc(), &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
}

BOOL COrvaBaseView::UpdateMenu(CWnd* window) {
    COrvaBaseDoc* doc = GetDocument();
    return doc ? doc->UpdateMenu(window) : FALSE;
}

// Reached through OnCreateMsg in the message map. Since this method is virtual, a derived view can
// override it without a map entry of its own.
int COrvaBaseView::OnCreate(LPCREATESTRUCT cs) { return CView::OnCreate(cs); }

void COrvaBaseView::OnDestroy() { CView::OnDestroy(); }

void COrvaBaseView::OnSetFocus(CWnd* old) {
    COrvaBaseDoc* doc = GetDocument();
    if (doc && doc->GetDocState() == DOCSTATE_CLOSING) return;
    Default();
    if (!doc) return;
    if (doc->GetStartupMode() == STARTUP_CONNECT_ON_FOCUS) {
        // The mode changes before the connection starts, so that if the focus leaves and returns
        // during Connect, a second connection is not begun.
        doc->SetStartupMode(STARTUP_CONNECT, TRUE);
        doc->Connect(0);
    }
    SetCurrentLangID(doc->GetSessionLangID());
}

void COrvaBaseView::OnKillFocus(CWnd* next) {
    COrvaBaseDoc* doc = GetDocument();
    if (doc && doc->GetDocState() == DOCSTATE_CLOSING) return;
    Default();
}

void COrvaBaseView::OnOptions() {
    if (CHostApp* app = OrvaGetHostApp()) app->OptionsDialog(this, 0);
}

void COrvaBaseView::OnSessionOptions() { DoSessionOptionsDialog(AfxGetMainWnd(), 0); }

BOOL COrvaBaseView::DoSessionOptionsDialog(CWnd* parent, int firstPage) {
    return RunSessionOptionsSheet(this, parent, firstPage);
}

LRESULT COrvaBaseView::OnAsynchConnect(WPARAM, LPARAM) {
    if (DocumentTakesMessages()) GetDocument()->AsynchConnect();
    return 0;
}

LRESULT COrvaBaseView::OnAsynchDisconnect(WPARAM, LPARAM) {
    if (DocumentTakesMessages()) GetDocument()->Disconnect();
    return 0;
}

LRESULT COrvaBaseView::OnNotifyBeginConnect(WPARAM, LPARAM lParam) {
    if (DocumentTakesMessages()) GetDocument()->OnNotifyBeginConnect(reinterpret_cast<LPCSTR>(lParam));
    return 0;
}

LRESULT COrvaBaseView::OnNotifyConnected(WPARAM, LPARAM) {
    if (DocumentTakesMessages()) GetDocument()->OnNotifyConnected();
    return 0;
}

LRESULT COrvaBaseView::OnNotifyBeginDisconnect(WPARAM, LPARAM lParam) {
    // The raw lParam becomes a flag here: TRUE for ERROR_COMM_HOSTDISCONNECT, FALSE for any other
    // value.
    if (DocumentTakesMessages()) GetDocument()->OnNotifyBeginDisconnect(lParam == kDisconnectedByHost);
    return 0;
}

LRESULT COrvaBaseView::OnNotifyDisconnected(WPARAM, LPARAM lParam) {
    if (DocumentTakesMessages()) GetDocument()->OnNotifyDisconnected(lParam == kDisconnectedByHost);
    return 0;
}

LRESULT COrvaBaseView::OnNotifyCommError(WPARAM wParam, LPARAM lParam) {
    if (DocumentTakesMessages()) GetDocument()->OnNotifyCommError((STATE_COMM)wParam, (ERROR_COMM)lParam);
    return 0;
}

LRESULT COrvaBaseView::OnNotifyHostNameChanged(WPARAM, LPARAM lParam) {
    if (DocumentTakesMessages()) GetDocument()->OnNotifyHostNameChanged(reinterpret_cast<LPCSTR>(lParam));
    return 0;
}

LRESULT COrvaBaseView::OnReconnect(WPARAM, LPARAM) {
    if (COrvaBaseDoc* doc = GetDocument()) doc->Connect(0);
    return 0;
}
