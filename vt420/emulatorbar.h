// The bar at the bottom of a VT420 session frame that shows the terminal's
// status line, over a small self-drawn bitmap-button tool bar.
#pragma once

#include "vtapi.h"

#include <afxext.h>

class CScan420;

// Draws the caret the library describes for one window.
class VTEMUL_API CVTDisplaySurface {
public:
    explicit CVTDisplaySurface(LPCSTR name) : m_name(name) {}
    void Attach(CWnd* window, CScan420* scan);
    void ShowCaret(BOOL show, BOOL recreate);
    void MoveCaret();
    void SetFocusState(BOOL focus);
    BOOL HasFocus() const { return m_focus; }
    const CString& Name() const { return m_name; }

private:
    // The library's caret for the window, when the caret is to be handled.
    BOOL CaretInfo(POINT* position, SIZE* size);

    CWnd* m_window = nullptr;
    CScan420* m_scan = nullptr;
    CString m_name;
    BOOL m_focus = TRUE;
};

// A tool bar whose buttons it lays out and paints itself from one bitmap.
class VTEMUL_API COldToolBar : public CControlBar {
    DECLARE_DYNAMIC(COldToolBar)
public:
    COldToolBar();
    ~COldToolBar() override;

    virtual void GetItemRect(int index, RECT* rect) const;
    virtual int HitTest(CPoint point) const;

    // Buttons: ids (ID_SEPARATOR for a gap); images follow in order.
    BOOL SetButtons(const UINT* ids, int count);
    BOOL LoadBitmap(UINT resourceId);
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    UINT GetItemID(int index) const;
    void InvalidateButton(int index);

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void DoPaint(CDC* dc) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    // Sizes of buttons and images and the step between buttons.
    CSize ButtonSize() const { return m_button; }
    enum { IMAGE_WIDTH = 16, IMAGE_HEIGHT = 15 };

protected:
    void DrawButton(CDC* dc, int x, int y, int image, UINT style);
    // The bar's owner: the window that receives its commands.
    CWnd* CommandTarget() const;

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnCancelMode();
    afx_msg void OnSysColorChange();

    HBITMAP m_bitmap = nullptr;
    int m_pressed = -1;
    HINSTANCE m_resourceInstance = nullptr;
    UINT m_resourceId = 0;
    CSize m_button{24, 22};
    int m_gap = 6;
    int m_overlap = 1;

    DECLARE_MESSAGE_MAP()
};

class VTEMUL_API CEmulatorBar : public COldToolBar {
    DECLARE_DYNAMIC(CEmulatorBar)
public:
    CEmulatorBar() : m_surface("STATUS") {}
    virtual BOOL Create(CWnd* parent, DWORD style, UINT id);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void DoPaint(CDC* dc) override;
    int HitTest(CPoint) const override { return -1; }
    void SetParse(CScan420* scan);
    CScan420* GetParse() const { return m_scan; }
    CVTDisplaySurface& Surface() { return m_surface; }

protected:
    afx_msg LRESULT OnCaretVisible(WPARAM show, LPARAM recreate);
    afx_msg LRESULT OnCaretMove(WPARAM, LPARAM);

    CWnd* m_parent = nullptr;
    CScan420* m_scan = nullptr;
    CVTDisplaySurface m_surface;

    DECLARE_MESSAGE_MAP()
};

// Registered messages of the module (numbers of this process).
VTEMUL_API UINT VTMsgCaretVisible();   // "VTCaretVisible" (wParam show, lParam recreate)
VTEMUL_API UINT VTMsgCaretMove();      // "VTCaretMove"
VTEMUL_API UINT VTMsgApplyProperties();  // "ApplyProperties" (lParam the property sheet)
VTEMUL_API UINT VTMsgSizeFrame();      // "SizeFrame" (wParam width, lParam height to take off)
VTEMUL_API UINT VTMsgForceSize();      // "ForceSize"
VTEMUL_API UINT VTMsgClientCommand();  // "WM_WGCLIENTCOMMAND" (wParam the command)
