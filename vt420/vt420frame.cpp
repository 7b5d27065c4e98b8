/*
 * Ties a session frame to its document and keeps the frame's status panes. Frame and document
 * point at each other without ownership, so handlers test m_doc, which may be null, and the
 * destructor makes the document forget the frame. The frame does own the status group:
 * CreateStatusBar builds it against the event manager, and RemoveEvents deletes it before the base
 * class drops the events. Palette changes and the end of a drag are passed on to the library or
 * the document.
 */
#include "vt420frame.h"

#include <modstart.h>

#include "vt420doc.h"
#include "vt420view.h"
#include "vtres.h"
#include <viewres.h>

// ---- C420StatBarChild -------------------------------------------------------

IMPLEMENT_DYNAMIC(C420StatBarChild, CTextStatBarChild)

BOOL C420StatBarChild::InitPanes()
{
    // A failed pane does not stop the others from being created, but makes the result FALSE.
    // CreatePane's result is reduced to 1 or 0 because the bitwise AND would turn a success value
    // such as 2 into failure.
    BOOL all = TRUE;
    for (int index : {0, 1, 3, 2, 4, 5, 6, 7})
        all &= CreatePane(index) ? TRUE : FALSE;
    // The pane reads VT420 until UpdatePane brings a terminal type.
    if (CPaneCtrl* model = Pane(5))
        model->SetTextId(0, IDS_VT_MODEL_VT420, 0, FALSE);
    return all;
}

int C420StatBarChild::UpdatePane(int index, int code, LPCSTR data)
{
    if (index != 5)
        return CTextStatBarChild::UpdatePane(index, code, data);
    CPaneCtrl* pane = Pane(5);
    if (!pane)
        return 0;
    UINT id = CVT420Doc::ModelStringId(code);
    // A code without a usable string falls back to the "unknown" text and still counts as handled;
    // 0 is returned only when the pane does not exist.
    if (!pane->SetTextId(0, id, 0, TRUE))
        pane->SetTextId(0, IDS_PANE_UNKNOWN, 0, TRUE);
    return 1;
}

void C420StatBarChild::ShowTerminalPage()
{
    auto* frame = DYNAMIC_DOWNCAST(CVT420FrameWnd, GetFrame());
    CVT420Doc* doc = frame ? frame->GetDoc() : nullptr;
    if (CVT420View* view = doc ? doc->GetFirstView() : nullptr)
        view->DoDialogPage(nullptr);
}

// ---- CVT420FrameWnd ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CVT420FrameWnd, COrvaBaseFrame)

BEGIN_MESSAGE_MAP(CVT420FrameWnd, COrvaBaseFrame)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_QUERYNEWPALETTE()
    ON_WM_PALETTECHANGED()
    ON_MESSAGE(WM_EXITSIZEMOVE, OnExitSizeMove)
END_MESSAGE_MAP()

CVT420FrameWnd::CVT420FrameWnd() {}

CVT420FrameWnd::~CVT420FrameWnd()
{
    if (m_doc)
        m_doc->ForgetFrame();
    // Already null if RemoveEvents ran first; deleting null does nothing.
    delete m_statBar;
    m_statBar = nullptr;
}

int CVT420FrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (COrvaBaseFrame::OnCreate(cs) == -1)
        return -1;
    // Returning -1 makes Windows abandon the creation of the frame.
    return m_emulatorBar.Create(this, 0x50008200, 0xE800) ? 0 : -1;
}

void CVT420FrameWnd::ShowEmulatorBar(BOOL show)
{
    if (m_emulatorBar.GetSafeHwnd())
        ShowControlBar(&m_emulatorBar, show, FALSE);
}

BOOL CVT420FrameWnd::CreateStatusBar()
{
    if (m_statBar)
        return TRUE;
    auto* group = new C420StatBarChild;
    // The group is kept only if both steps succeed, so a later call can try again after a failure.
    if (group->Create(g_moduleDescriptor.moduleKey, GetCurrentLangID(), this, GetEventManager()) &&
        group->InitPanes()) {
        m_statBar = group;
        return TRUE;
    }
    delete group;
    return FALSE;
}

void CVT420FrameWnd::RemoveEvents()
{
    // The group follows the session's events; it goes with them.
    delete m_statBar;
    m_statBar = nullptr;
    COrvaBaseFrame::RemoveEvents();
}

void CVT420FrameWnd::OnSize(UINT type, int cx, int cy)
{
    COrvaBaseFrame::OnSize(type, cx, cy);
    // The on-screen keyboard and the buttons palette, which would follow the
    // frame's minimized state, are not part of this module.
}

BOOL CVT420FrameWnd::OnQueryNewPalette()
{
    if (m_doc && m_doc->Scan().IsActive())
        m_doc->Scan().OnQueryNewPalette();
    return COrvaBaseFrame::OnQueryNewPalette();
}

void CVT420FrameWnd::OnPaletteChanged(CWnd* changer)
{
    // A change this window caused itself is ignored, so that realizing the palette does not set
    // off another round.
    if (!m_doc || changer == this)
        return;
    if (m_doc->Scan().IsActive())
        m_doc->Scan().OnPaletteChanged();
    COrvaBaseFrame::OnPaletteChanged(changer);
}

LRESULT CVT420FrameWnd::OnExitSizeMove(WPARAM, LPARAM)
{
    // Refits the window only once the user lets go of the border, not during the drag.
    if (m_doc && m_doc->PropData().m_font.snapWindow)
        m_doc->ResizeFrame();
    return 1;
}
