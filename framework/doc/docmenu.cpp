// Menus, menu hot keys, the language switch and menu commands by name.
#include "basedoc.h"

#include "connection.h"
#include "sessionframe.h"

#include <host/hostapp.h>

#include <cctype>

namespace {

// With send set, DoMenuFunction runs the command before it returns; otherwise the command is
// posted and runs later.
struct MenuFunction {
    const char* name;
    UINT command;
    bool send;
};

// Several names may share one command: ConnectionConnect and ConnectionDisconnect are both 3501,
// which toggles by the state of the link. A name listed twice keeps its last entry in the map.
const MenuFunction kMenuFunctions[] = {
    {"PropertiesSessionOptions", 32796, false},
    {"EditCopy", 57634, true},
    {"EditCopyTable", 13787, true},
    {"EditCopyToFile", 32802, false},
    {"EditSelectScreenAndHistory", 57642, true},
    {"EditSelectScreen", 32780, true},
    {"EditClearHistory", 32762, true},
    {"EditClearScreen", 32761, true},
    {"EditCopyScreenToHistory", 32760, true},
    {"EditPaste", 57637, false},
    {"EditPasteFromFile", 32803, false},
    {"PropertiesHardReset", 3511, false},
    {"PropertiesSoftReset", 3510, false},
    {"PropertiesEmulation", 32764, false},
    {"ViewTerminal", 3785, false},
    {"ViewCorvalinButtons", 13792, false},
    {"ToolsClickwise", 13793, false},
    {"FileSaveSession", 57603, false},
    {"FileSaveSessionAs", 57604, false},
    {"FileClose", 57602, false},
    {"FilePrint", 57607, false},
    {"ConnectionConnect", 3501, false},
    {"ConnectionDisconnect", 3501, false},
    {"ConnectionProperties", 3771, false},
    {"ConnectionOnline", 3505, false},
    {"ConnectionSendBreak", 3503, false},
    {"ConnectionClearPort", 3504, false},
    {"ConnectionStartTrace", 3778, false},
    {"ToolsMacro", 32783, false},
    {"FileSendMail", 57612, false},
    {"ToolsReceiveFile", 1106, false},
    {"ToolsSendFile", 1101, false},
    {"PropertiesFileTransferProtocol", 1103, false},
    {"PropertiesFileTransferProperties", 1104, false},
    {"ToolsKeyboardMaps", 13788, false},
    {"ToolsStartCapture", 13512, false},
    {"ToolsStopCapture", 13512, false},
    {"ToolsFTPDragAndDrop", 11101, false},
    {"ToolsFTPCommandMode", 11102, false},
    {"ToolsReplayCapturedFile", 13798, false},
    {"PropertiesSessionOptions", 32796, false},
    {"PropertiesResetTerminal", 3511, false},
};

// The unsaved session's title in a new language: the template's document
// name, and the session number of the old title, when it has one.
CString RetitledSession(const CString& title, const CString& docName)
{
    CString rest = title;
    // The digits of the terminal type are cut away first, or the loop below would take them for
    // the session number. "Corvalin 5250 2" leaves " 2", and with the document name "Sess" the
    // result is "Sess 2". A title with no digit left gives the document name alone.
    int cut = rest.Find("5250");
    if (cut < 0)
        cut = rest.Find("3270");
    if (cut >= 0)
        rest = rest.Mid(cut + 4);
    cut = rest.Find("340");
    if (cut >= 0)
        rest = rest.Mid(cut + 3);
    CString result = docName;
    for (int i = 0; i < rest.GetLength(); ++i)
        if (isdigit(static_cast<unsigned char>(rest[i]))) {
            result += " ";
            result += rest.Mid(i);
            break;
        }
    return result;
}

}  // namespace

BOOL COrvaBaseDoc::UpdateMenu(CWnd* window)
{
    CHostApp* host = OrvaGetHostApp();
    CView* view = GetView();
    // In quiet mode a session without a visible view leaves the main window's menu alone.
    if (host && host->IsQuietMode() && !(view && view->GetSafeHwnd() && view->IsWindowVisible()))
        return FALSE;
    CSessionFrameLink* frame = GetSessionFrame();
    CMenuMulti menu;
    if (frame && menu.LoadMenu(frame->GetFrameResourceId(), GetSessionResourceType(), m_language)) {
        CWinApp* app = AfxGetApp();
        if (CFrameWnd* mainFrame = app ? DYNAMIC_DOWNCAST(CFrameWnd, app->m_pMainWnd) : nullptr) {
            // The main frame takes the new menu before SetDefaultMenu destroys the old one, which
            // the frame may still be showing.
            mainFrame->OnUpdateFrameMenu(menu.GetSafeHmenu());
            mainFrame->DrawMenuBar();
        }
        SetDefaultMenu(menu);
    }
    CString letters;
    HMENU bar = m_menu.GetSafeHmenu() ? m_menu.GetSafeHmenu() : CDocument::GetDefaultMenu();
    int count = bar ? GetMenuItemCount(bar) : 0;
    for (int i = 0; i < count; ++i) {
        char text[257] = "";
        GetMenuStringA(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
        const char* amp = strchr(text, '&');
        // An item "&File" adds "F". The second test keeps the terminating zero out when the
        // ampersand ends the text.
        if (amp && amp[1])
            letters += amp[1];
    }
    // These three codes are added even when the bar has no items.
    letters += char(0x20);
    letters += char(0x6D);
    letters += char(0xBD);
    vSetMenuHotKeys(letters);
    return m_connection ? m_connection->UpdateMenu(window) : TRUE;
}

void COrvaBaseDoc::SetDefaultMenu(CMenuMulti& menu)
{
    // The old menu is destroyed first because Attach only replaces the handle. Detach leaves the
    // caller's object empty, so its destructor doesn't destroy the menu now owned here.
    m_menu.DestroyMenu();
    m_menu.Attach(menu.Detach());
}

HMENU COrvaBaseDoc::GetDefaultMenu()
{
    return m_menu.GetSafeHmenu() ? m_menu.GetSafeHmenu() : CDocument::GetDefaultMenu();
}

// Language 0 stands for the present one and refreshes accelerators, titles and menu without
// marking the session modified.
int COrvaBaseDoc::LangChangeCommand(DWORD language)
{
    LANGID wanted = language ? LANGID(language) : m_language;
    if (wanted != m_language)
        SetModifiedFlag(TRUE);
    SetSessionLangID(wanted);
    SetCurrentLangID(wanted);
    CHostApp* host = OrvaGetHostApp();
    BOOL available = host ? host->CheckLanguageModule(GetSessionResourceType(), wanted)
                          : IsLanguageModuleAvailable(GetSessionResourceType(), wanted);
    // The language ids have been set by now; without the language module the frames keep their
    // present resources.
    if (!available)
        return 0;
    CWinApp* app = AfxGetApp();
    CMDIFrameWnd* mainFrame = app ? DYNAMIC_DOWNCAST(CMDIFrameWnd, app->m_pMainWnd) : nullptr;
    CWnd* active = mainFrame && mainFrame->GetSafeHwnd() ? mainFrame->MDIGetActive() : nullptr;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        CFrameWnd* frameWnd = view && view->GetSafeHwnd() ? view->GetParentFrame() : nullptr;
        CSessionFrameLink* frame = dynamic_cast<CSessionFrameLink*>(frameWnd);
        if (!frame)
            continue;
        UINT id = frame->GetFrameResourceId();
        frame->LoadAccelTable(id, GetSessionResourceType(), wanted);
        // A session without a file is named after its template and is retitled; a saved one keeps
        // its title.
        if (GetPathName().IsEmpty()) {
            CLocalizedString templ(id, GetSessionResourceType(), wanted);
            // The document name is the second field of the template string: "Main\nSess\nNew"
            // gives "Sess".
            int a = templ.Find('\n');
            if (a >= 0) {
                CString docName = templ.Mid(a + 1);
                int b = docName.Find('\n');
                if (b >= 0)
                    docName = docName.Left(b);
                SetTitle(RetitledSession(GetTitle(), docName));
                frameWnd->OnUpdateFrameTitle(TRUE);
            }
        }
        // The main window shows the menu of the active session, so other frames are skipped. With
        // no active frame known, each session frame updates it.
        if (frameWnd == active || !active)
            UpdateMenu(view);
    }
    return 0;
}

void COrvaBaseDoc::OnPropertiesLanguage()
{
    if (CHostApp* host = OrvaGetHostApp())
        host->LanguageDialog();
    UpdateMenu(GetView());
}

BOOL COrvaBaseDoc::DoMenuFunction(LPCSTR name)
{
    // Built on the first call. The map holds pointers into kMenuFunctions, which is static and so
    // outlives it.
    if (!m_bMenuMapBuilt) {
        for (const MenuFunction& f : kMenuFunctions)
            m_menuMap.SetAt(f.name, const_cast<MenuFunction*>(&f));
        m_bMenuMapBuilt = TRUE;
    }
    void* found = nullptr;
    CView* view = GetView();
    if (!name || !m_menuMap.Lookup(name, found) || !view || !view->GetSafeHwnd())
        return 0;
    const MenuFunction* f = static_cast<const MenuFunction*>(found);
    // A sent command returns the result of its handling, a posted one just whether it was queued.
    if (f->send)
        return BOOL(view->SendMessage(WM_COMMAND, f->command, 0));
    return view->PostMessage(WM_COMMAND, f->command, 0);
}
