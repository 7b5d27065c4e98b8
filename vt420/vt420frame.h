// The VT420 session frame with the emulator bar at its bottom, and the
// session's group of panes in the host's status bar.
#pragma once

#include "vtapi.h"

#include <orvaframe.h>
#include <statbar.h>

#include "emulatorbar.h"

class CScan420;
class CVT420Doc;

// The eight text-terminal panes, created in the order 0, 1, 3, 2, 4-7; the
// terminal model pane shows the VT model names.
class VTEMUL_API C420StatBarChild : public CTextStatBarChild {
    DECLARE_DYNAMIC(C420StatBarChild)
public:
    BOOL InitPanes() override;
    // Pane 5 takes a COMM_TERMTYPE code; the rest as the text panes do.
    int UpdatePane(int index, int code, LPCSTR data) override;
    void ShowTerminalPage() override;
};

class VTEMUL_API CVT420FrameWnd : public COrvaBaseFrame {
    DECLARE_DYNCREATE(CVT420FrameWnd)
public:
    CVT420FrameWnd();
    ~CVT420FrameWnd() override;

    CWnd* pGetEmulatorBarWnd() { return &m_emulatorBar; }
    CEmulatorBar& EmulatorBar() { return m_emulatorBar; }
    void SetDoc(CVT420Doc* doc) { m_doc = doc; }
    CVT420Doc* GetDoc() const { return m_doc; }
    void ShowEmulatorBar(BOOL show);
    void SetParse(CScan420* scan) { m_emulatorBar.SetParse(scan); }
    // The status group in the host's status bar; FALSE without one.
    BOOL CreateStatusBar();
    C420StatBarChild* GetStatBarChild() const { return m_statBar; }
    void RemoveEvents() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnPaletteChanged(CWnd* changer);
    afx_msg LRESULT OnExitSizeMove(WPARAM, LPARAM);

    CEmulatorBar m_emulatorBar;
    CVT420Doc* m_doc = nullptr;
    C420StatBarChild* m_statBar = nullptr;

    DECLARE_MESSAGE_MAP()
};
