// The session view every personality's view derives from: key messages to
// CKey records for the document, the communication method's connection
// messages to the document's notifications, the login macro at the initial
// update.
#pragma once

#include <afxwin.h>
#include "../doc/basedoc.h"
#include "../doc/key.h"

class COrvaBaseFrame;

// Defines fn() answering the number of the registered message name.
#define ORVA_REGISTERED(fn, name)                                \
    UINT fn() {                                                  \
        static const UINT id = RegisterWindowMessageA(name);     \
        return id;                                               \
    }

// Registered messages of the session view (numbers of this process).
UINT OrvaMsgAsynchDisconnect();    // "WM_ASYNCH_DISCONNECT"
UINT OrvaMsgNotifyBeginConnect();  // "WM_NOTIFY_BEGINCONNECT"
UINT OrvaMsgNotifyConnected();     // "WM_NOTIFY_CONNECTED"
UINT OrvaMsgNotifyBeginDisconnect();  // "WM_NOTIFY_BEGINDISCONNECT"
UINT OrvaMsgNotifyDisconnected();  // "WM_NOTIFY_DISCONNECTED"
UINT OrvaMsgNotifyCommError();     // "WM_NOTIFY_COMMERROR"
UINT OrvaMsgHostNameChanged();     // "WM_HOSTNAMECHANGED"

class COrvaBaseView : public CView {
    DECLARE_DYNAMIC(COrvaBaseView)
protected:
    COrvaBaseView();
public:
    ~COrvaBaseView() override;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    virtual BOOL UpdateMenu(CWnd* window);
    virtual int OnCreate(LPCREATESTRUCT cs);

    COrvaBaseDoc* GetDocument() const;
    COrvaBaseFrame* GetFrame() const { return m_frame; }
    LANGID GetSessionLangID() const;
    IEventManager* GetEventManager() const;
    // Alt+F4 and F10 (any shift state) are left to Windows.
    static BOOL fIsWinStdAccel(const CKey* key);
    // Whether the document gets a key message: always for WM_CHAR and when
    // it overrides the Windows keys, else unless it is a standard accelerator.
    static BOOL KeyGoesToDocument(const CKey* key, BOOL overrideWinKey);
    BOOL DoSessionOptionsDialog(CWnd* parent, int firstPage);

protected:
    // FALSE while the document is missing or closing.
    BOOL DocumentTakesMessages() const;

    afx_msg int OnCreateMsg(LPCREATESTRUCT cs) { return OnCreate(cs); }
    afx_msg void OnDestroy();
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnOptions();
    afx_msg void OnSessionOptions();
    afx_msg LRESULT OnAsynchConnect(WPARAM, LPARAM);
    afx_msg LRESULT OnAsynchDisconnect(WPARAM, LPARAM);
    afx_msg LRESULT OnNotifyBeginConnect(WPARAM, LPARAM);
    afx_msg LRESULT OnNotifyConnected(WPARAM, LPARAM);
    afx_msg LRESULT OnNotifyBeginDisconnect(WPARAM, LPARAM);
    afx_msg LRESULT OnNotifyDisconnected(WPARAM, LPARAM);
    afx_msg LRESULT OnNotifyCommError(WPARAM, LPARAM);
    afx_msg LRESULT OnNotifyHostNameChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnReconnect(WPARAM, LPARAM);

    COrvaBaseFrame* m_frame = nullptr;  // set at the initial update

    DECLARE_MESSAGE_MAP()
};
