// The MDI child frame of a session: its window class, its placement in the
// session file, cascading, the recorder tool bar, the transfer windows'
// visibility, localized status texts, and flashing while minimized.
#pragma once

#include <afxext.h>
#include <events.h>

#include "../doc/sessionframe.h"

class COrvaBaseFrame;
struct IConfigReadWrite;

// "HostDataArrived" and "WM_KILL_SESSION_FOCUS" (numbers of this process).
UINT OrvaMsgHostDataArrived();
// Both numbers come from registering a name at run time, so they cannot be case labels; a handler
// has to compare against the returned value or use a registered-message map entry.
UINT OrvaMsgKillSessionFocus();

// Flashes the session while it is minimized and host data arrive.
class CFlashHandler {
public:
    CFlashHandler(COrvaBaseFrame* frame, CWnd* mainWindow);
    ~CFlashHandler();
    void OnHostDataArrived();
    void OnTimer();
    void OnSize(UINT type);
    void Stop();
    BOOL IsFlashing() const { return m_flashing; }
    // Setting a timer with an id that its window already uses replaces the earlier timer, so no
    // other timer on the same window may take 119.
    enum { TIMER_ID = 119, PERIOD_MS = 1000, OPTION_REREAD_MS = 2000 };

private:
    BOOL FlashOption();
    // A raw pointer back to the frame, which in turn holds a handler in m_flash. Neither side
    // counts references, so the handler must not be used once its frame is gone.
    COrvaBaseFrame* m_frame;
    CWnd* m_mainWindow;
    BOOL m_flashing = FALSE;
    DWORD m_lastRead = 0;
    BOOL m_haveRead = FALSE;
    BOOL m_option = TRUE;
};

// CMDIChildWnd has to stay the first base: MFC casts message handlers and window pointers on the
// assumption that the CWnd part leads the object. The event handler and link interfaces may only
// follow it.
class COrvaBaseFrame : public CMDIChildWnd,
                       public CConfigUsingFileHandler,
                       public CToggleSRToolbarEventHandler,
                       public CSessionFrameLink {
    // MFC creates the frame through its runtime class without arguments, so the default
    // constructor must remain. Whatever else the frame needs has to arrive by later calls such as
    // LoadFrame and AddEvents.
    DECLARE_DYNCREATE(COrvaBaseFrame)
public:
    COrvaBaseFrame();
    ~COrvaBaseFrame() override;

    BOOL DestroyWindow() override;
    BOOL LoadFrame(UINT nIDResource, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CMDIFrameWnd* parent = nullptr,
                CCreateContext* context = nullptr) override;
    void GetMessageString(UINT id, CString& text) const override;
    // CWnd::ShowWindow is not virtual. This declaration hides it and gives derived frames
    // something to override, but a call through a plain CWnd pointer still goes straight to the
    // CWnd version and misses the override.
    virtual BOOL ShowWindow(int cmdShow) { return CWnd::ShowWindow(cmdShow); }

    // CSessionFrameLink
    void AddEvents(IEventManager* events) override;
    void RemoveEvents() override;
    void HostDataArrived() override;
    void LoadAccelTable(UINT resourceId, LPCSTR moduleKey, LANGID language) override;
    UINT GetFrameResourceId() override { return m_resourceId; }

    // "ConfigUsingFile": the placement in "Session Settings"/"Placement".
    BOOL WriteConfigToFile(IConfigReadWrite* store) override;
    BOOL ReadConfigFromFile(IConfigReadWrite* store) override;
    // "RecordToggleSRToolbarEvent".
    EVENTWORD ToggleSRToolbar(int show) override;

    void HideXferDialogs(BOOL hide);
    // Together with the overload above, this hides the one-argument LoadAccelTable of CFrameWnd. A
    // literal 0 as first argument is ambiguous between the two, so pass a typed id or a typed
    // name.
    BOOL LoadAccelTable(LPCSTR name, LPCSTR moduleKey, LANGID language);
    LANGID GetLanguage() const;
    UINT GetIDResource() const { return m_resourceId; }
    IEventManager* GetEventManager() const { return m_events; }
    CFlashHandler* FlashHandler() const { return m_flash; }
    CToolBar* RecorderToolBar() const { return m_recorderBar; }
    CWnd* GetMainWindow() const { return m_mainWindow; }

    // The placement text "flags,show,minx,miny,maxx,maxy,left,top,right,bottom".
    static CString FormatPlacement(const WINDOWPLACEMENT& wp, BOOL maximized);
    // FALSE unless all ten numbers scan.
    static BOOL ScanPlacement(LPCSTR text, WINDOWPLACEMENT* wp);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    // CFrameWnd passes the focus on to its active view, which is how keystrokes end up at the
    // session view and not at the frame.
    afx_msg void OnSetFocus(CWnd* old) { CFrameWnd::OnSetFocus(old); }
    afx_msg void OnSysCommand(UINT id, LPARAM lParam) { CFrameWnd::OnSysCommand(id, lParam); }
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHostDataArrivedMsg(WPARAM, LPARAM);
    afx_msg LRESULT OnKillSessionFocus(WPARAM, LPARAM);
    afx_msg void OnStopRecording();
    afx_msg void OnPauseRecording();
    afx_msg void OnUpdatePauseRecording(CCmdUI* ui);
    afx_msg void OnAbortRecording();
    afx_msg void OnHelpTopics();
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    int RecordingState();

    CEventSubscription* m_configSub = nullptr;
    CEventSubscription* m_toolbarSub = nullptr;
    // No reference is counted for this pointer, so it must not be used after the owner of the
    // event manager lets it go. It is null until it is set, and GetEventManager hands out that
    // null unchanged.
    IEventManager* m_events = nullptr;  // borrowed
    UINT m_resourceId = 0;
    CToolBar* m_recorderBar = nullptr;
    BOOL m_wasZoomed = TRUE;
    CFlashHandler* m_flash = nullptr;
    CWnd* m_mainWindow = nullptr;
    HICON m_classIcon = nullptr;  // the host program's icon in this frame's class, owned

    DECLARE_MESSAGE_MAP()
};
