// The host's MDI main window.
#include "app/hostint.h"

#include <host/cvutil32.h>

#include <commctrl.h>

#include "app/toolbarsres.h"

// Runs the main window by routing its messages and menu commands to the toolbar manager or to the
// application object. Creation builds the status bar first, publishes its handle, then makes the
// toolbars. Closing and flashing also record their state in the application's HostState.
IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_HOST_FLASH, OnHostFlash)
    ON_COMMAND(ID_TOOLS_OPTIONS, OnToolsOptions)
    ON_COMMAND(ID_TOOLS_LANGUAGE, OnToolsLanguage)
    ON_COMMAND(ID_APP_ABOUT, OnHelpAbout)
    ON_COMMAND(ID_VIEW_TOOLBARS, OnViewToolbars)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // The base class must create the frame first, since both kinds of bar become its children.
    // Returning -1 makes Windows destroy the window.
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kIndicators, sizeof kIndicators / sizeof kIndicators[0]))
        return -1;
    // The sessions' pane groups go into this bar.
    g_hMainStatusBar = m_wndStatusBar.GetSafeHwnd();
    // Missing toolbars don't stop start-up, unlike a missing status bar, because the menus still
    // work.
    if (!m_toolbars.Create(this))
        TRACE("host: a toolbar could not be made\n");
    return 0;
}

void CMainFrame::GetMessageString(UINT nID, CString& rMessage) const
{
    // An empty prompt means the command isn't a toolbar one, so MFC supplies its own text.
    rMessage = CToolbarManager::Prompt(nID);
    if (rMessage.IsEmpty())
        CMDIFrameWnd::GetMessageString(nID, rMessage);
}

BOOL CMainFrame::OnToolTipText(UINT, NMHDR* header, LRESULT* result)
{
    // The answer goes back to MFC: FALSE lets it look for another handler of the notification.
    return CToolbarManager::FillToolTip(header, result);
}

void CMainFrame::OnViewToolbars()
{
    m_toolbars.ChooseToolbars(this);
}

void CMainFrame::OnClose()
{
    // Sessions ask their own questions while the host closes; a cancelled
    // question clears the flag again (OnCloseCancelled).
    COrvaHostApp* app = static_cast<COrvaHostApp*>(OrvaGetHostApp());
    if (app)
        app->State().exiting = TRUE;
    CMDIFrameWnd::OnClose();
    if (app && ::IsWindow(m_hWnd))
        app->State().exiting = FALSE;
}

LRESULT CMainFrame::OnHostFlash(WPARAM wParam, LPARAM lParam)
{
    // A session frame flashes itself (wParam 1); the main window flashes
    // while it is minimized and a session got data (wParam 0).
    if (COrvaHostApp* app = static_cast<COrvaHostApp*>(OrvaGetHostApp()))
        app->State().flashState = (UINT)((wParam ? 2 : 0) | (lParam ? 1 : 0));
    // With wParam 0 and lParam 1 the stored state is 1 and this window flashes; with both 1 it is
    // 3 and only the state is kept.
    if (wParam == 0)
        ::FlashWindow(m_hWnd, lParam ? TRUE : FALSE);
    return 0;
}

void CMainFrame::OnToolsOptions()
{
    if (CHostApp* app = OrvaGetHostApp())
        app->OptionsDialog(this, 1);
}

void CMainFrame::OnToolsLanguage()
{
    if (CHostApp* app = OrvaGetHostApp())
        app->LanguageDialog();
}

void CMainFrame::OnHelpAbout()
{
    if (CHostApp* app = OrvaGetHostApp())
        app->MessageBoxWnd(this, "Orvanel Host 1.0\nA host for terminal sessions.", nullptr, MB_OK | MB_ICONINFORMATION);
}
