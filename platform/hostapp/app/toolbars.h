// The host's toolbar manager: the main window's Standard and Windows toolbars,
// their tips and prompts in the host's language, and the dialog that shows and
// hides them (remembered in the user's options).
#pragma once

#include <afxwin.h>
#include <afxext.h>

class CToolbarManager {
public:
    enum { kStandard = 0, kWindows = 1, kCount = 2 };

    // Builds both bars along the top of frame, shown as last chosen.
    BOOL Create(CFrameWnd* frame);
    CToolBar& Bar(int index) { return m_bars[index]; }
    BOOL IsShown(int index) const;
    void Show(int index, BOOL show);
    // The Toolbars dialog; TRUE when confirmed.
    BOOL ChooseToolbars(CWnd* parent);

    // A command's prompt (the text before \n) and tip (after it) in the
    // host's language; empty when the manager has none.
    static CString Prompt(UINT id);
    static CString Tip(UINT id);
    // Answers a tool tip's request for text; FALSE when it is not ours.
    static BOOL FillToolTip(NMHDR* header, LRESULT* result);

    // The options store of the choice ("Host" unless told).
    void SetStoreName(LPCSTR name) { m_store = name; }
    // The manager's resources in the utility library's table of modules.
    static void RegisterResources(HINSTANCE instance);
    static void UnregisterResources(HINSTANCE instance);

private:
    CFrameWnd* m_frame = nullptr;
    CToolBar m_bars[kCount];
    CString m_store = "Host";
};
