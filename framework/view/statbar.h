// Status groups: the panes a session frame shows in the host status bar
// while it is the active MDI child.
#pragma once

#include <host/cvutil32.h>
#include <events.h>

class CStatBarChild : public CStatBarChildBase, public CMDIActivateHandler {
    DECLARE_DYNAMIC(CStatBarChild)
public:
    CStatBarChild();
    ~CStatBarChild() override;

    // Creates the group in the module's language, keeps the frame, follows
    // "MDIActivate" and attaches the group to the host status bar.
    BOOL Create(LPCSTR moduleKey, LANGID langID, CFrameWnd* frame, IEventManager* events);
    virtual BOOL InitPanes() { return FALSE; }

    int AddTracePane(int index, PANECLICKPROC click, DWORD_PTR value, BOOL traceOnly);
    int AddMacroPane(int index, PANECLICKPROC click, DWORD_PTR value);
    int AddConnTimePane(int index, PANECLICKPROC click, DWORD_PTR value);
    int AddRowColPane(int index, PANECLICKPROC click, DWORD_PTR value);

    // "MDIActivate": attach while the group's frame is active.
    EVENTWORD OnMDIActivate(MDIActivateArgs* args) override;

    CFrameWnd* GetFrame() const { return m_frame; }
    IEventManager* GetEventManager() const { return m_events; }

private:
    int AddBuiltPane(CPaneCtrl* pane, int index, PANECLICKPROC click, DWORD_PTR value);

    CFrameWnd* m_frame = nullptr;
    IEventManager* m_events = nullptr;  // one reference
    CEventSubscription* m_activation = nullptr;
};

// What the macro pane polls and its click, answered through the session
// document of the group's frame: 1 running, 2 recording, 0 idle, -1 no document.
int StatBarMacroState(CStatBarChild* group);
void StatBarOpenMacros(CStatBarChild* group);

// Trace or capture pane: "Capture", "Trace", "Paused".
class CPaneTraceCap : public CPaneCtrl {
    DECLARE_DYNAMIC(CPaneTraceCap)
public:
    virtual const UINT* StateIds(int* count) const;
    // Shows a trace/capture activity code; FALSE when it equals the last one.
    BOOL ShowCode(int code);
    int LastCode() const { return m_lastCode; }
protected:
    int m_lastCode = 3;
};

// Trace-only pane: "Trace", "Paused".
class CPaneTrace : public CPaneTraceCap {
    DECLARE_DYNAMIC(CPaneTrace)
public:
    CPaneTrace() { m_lastCode = 1; }
    const UINT* StateIds(int* count) const override;
};

// Macro pane: running, recording or idle, polled once a second.
class CPaneMacro : public CPaneCtrl {
    DECLARE_DYNAMIC(CPaneMacro)
public:
    void OnTimer() override;
    // What the poll found: running (1), recording (2) or idle (0).
    void ShowState(int state);
    int LastState() const { return m_lastState; }
private:
    int m_lastState = 0;
};

// Row and column pane: "Row nnn Col nnn".
class CPaneRowCol : public CPaneCtrl {
    DECLARE_DYNAMIC(CPaneRowCol)
public:
    CPaneRowCol() { m_strText = "1 1"; }
    BOOL AttachPane(CStatBarChildBase* owner);
    void CalcSize() override;
    BOOL GetPaneSize(int* minWidth, int* width) override;
    void Draw(CDC* dc, const CRect& rc) override;
    void Update() override;
    // The two numbers of a row/column text (at most three digits each); -1 when absent.
    static void ParseRowCol(LPCSTR text, int* row, int* column);
private:
    void LoadLabels();
    CString m_col, m_row;
    int m_x0 = 0, m_x1 = 0, m_x2 = 0;
};

// Connect time pane: "h hr m min" while active, else "Connect time" dimmed.
class CPaneConnTime : public CPaneCtrl {
    DECLARE_DYNAMIC(CPaneConnTime)
public:
    ~CPaneConnTime() override;
    BOOL AttachPane(CStatBarChildBase* owner);
    BOOL GetPaneSize(int* minWidth, int* width) override;
    void Update() override;
    void OnTimer() override;
    void Start();
    void Stop();
    void SetActive(BOOL active);
    BOOL IsActive() const { return m_active; }
    int Minutes() const { return m_minutes; }
    // "%d hr %d min" of a minute count (hours wrap at 100).
    CString TimeText(int minutes) const;
    // Resets the count to 0 and starts again (the click's Yes).
    void Reset();
private:
    void LoadLabels();
    void ShowTime();
    CString m_hr, m_min, m_label;
    BOOL m_active = TRUE;
    int m_minutes = 0;
};

// The eight panes of the text-display frames.
class CTextStatBarChild : public CStatBarChild {
    DECLARE_DYNAMIC(CTextStatBarChild)
public:
    // textDisplay: the frame's text-display object, kept for derived groups.
    explicit CTextStatBarChild(void* textDisplay = nullptr) : m_textDisplay(textDisplay) {}
    BOOL InitPanes() override;
    virtual BOOL CreatePane(int index);
    // The document's reports; 0 for an unknown index or a missing pane.
    virtual int UpdatePane(int index, int code, LPCSTR data);
    // The terminal-model pane's click: the session's terminal settings page
    // (the personality's group opens it).
    virtual void ShowTerminalPage() {}

    enum { PANE_COUNT = 8 };
    CPaneCtrl* Pane(int index) const { return index >= 0 && index < PANE_COUNT ? m_pane[index] : nullptr; }

    // Click answers of the panes (also reached by tests).
    static void OnMacroClick(CPaneCtrl* pane, DWORD_PTR group);
    static void OnTraceClick(CPaneCtrl* pane, DWORD_PTR group);
    static void OnHoldClick(CPaneCtrl* pane, DWORD_PTR group);
    static void OnModelClick(CPaneCtrl* pane, DWORD_PTR group);
    static void OnConnTimeClick(CPaneCtrl* pane, DWORD_PTR group);

protected:
    void* m_textDisplay;
    CPaneCtrl* m_pane[PANE_COUNT] = {};
};
