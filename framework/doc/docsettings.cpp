// Loading and saving a session: the session file through the settings store,
// the communication-method choice, the save commands and the session icon.
#include "basedoc.h"

#include "connection.h"
#include "docinternal.h"
#include "docres.h"
#include "sessionframe.h"

#include <host/hostapp.h>
#include <modstart.h>
#include <newsession.h>
#include <shellapi.h>

#include <cstdio>

// The caller owns the returned reference and must release it; null means that the store could not
// be created.
static IConfigReadWrite* CreateStore()
{
    IConfigReadWrite* store = nullptr;
    if (CoCreateInstance(CLSID_ConfigReadWrite, nullptr, CLSCTX_INPROC_SERVER, IID_IConfigReadWrite,
                         reinterpret_cast<void**>(&store)) != S_OK)
        return nullptr;
    return store;
}

// A missing file or an empty path counts as read-only.
static BOOL IsReadOnlyFile(LPCSTR path)
{
    if (!path || !*path)
        return TRUE;
    DWORD attributes = GetFileAttributesA(path);
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY);
}

// Unlike IsReadOnlyFile, a missing file answers FALSE here, so saving under a new name isn't
// refused.
static BOOL ExistsReadOnly(LPCSTR path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

static CString AfterLastBackslash(const CString& path)
{
    int i = path.ReverseFind('\\');
    return i < 0 ? path : path.Mid(i + 1);
}

// ---- Open and new ---------------------------------------------------------------------

BOOL COrvaBaseDoc::OnOpenDocument(LPCTSTR path)
{
    // A document in the failed state gets no store, which leads straight to the error path below.
    IConfigReadWrite* store = m_state == DOCSTATE_FAILED ? nullptr : CreateStore();
    bool ok = store && store->Open(path, CONFIG_READ, GetSessionResourceType(), "") == S_OK;
    if (ok) {
        CString def;
        def.Format("%s| %d", (LPCSTR)DocHostProgramFile(), 1);
        store->GetString("Shell", "Icon", def, m_iconSpec, 0);
        LoadSessionIcon();
        ok = LoadDocument(store) != FALSE;
    }
    if (ok) {
        // The store is still open here, so the handlers of the event can read their own settings
        // from it before it is released.
        CEventSource source(m_events, CONFIG_EVENT_USINGFILE);
        source.Fire(EVENTWORD(store));
        CHostApp* host = OrvaGetHostApp();
        CView* view = GetView();
        // The connect is put off until the message loop runs if the session isn't quiet, has a
        // method that doesn't connect on open, and has a view to receive the message. If one of
        // these fails, or the post does, Connect runs at once and its result decides whether the
        // open succeeds.
        if (!(host && host->IsQuietMode()) && m_connection && m_connection->HasMethod() &&
            !m_connection->IsConnectOnOpen() && view && view->GetSafeHwnd() &&
            view->PostMessage(OrvaMsgAsynchConnect())) {
            // From here Connect refuses until AsynchConnect has cleared the flag.
            m_bAsynchConnectPending = TRUE;
        } else {
            ok = Connect(0) != FALSE;
        }
    }
    if (ok) {
        UpdateMenu(GetView());
        store->Release();
        return TRUE;
    }
    // The link goes down before the message box, whose message loop would otherwise run with a
    // half-loaded session still attached to it.
    DestroyCommLink();
    CString text = LoadDocString(IDS_CANNOT_OPEN);
    DocMessageBoxWnd(GetView(), text, DocAppName(), 0);
    CleanUp();
    if (store)
        store->Release();
    return FALSE;
}

BOOL COrvaBaseDoc::OnNewDocument()
{
    BOOL ok = m_state != DOCSTATE_FAILED && CDocument::OnNewDocument() && LoadDocument(nullptr);
    // A new session connects here just when a connect is pending; otherwise it opens unconnected
    // and still counts as a success.
    if (ok && m_bConnectPending)
        ok = Connect(0);
    if (ok)
        UpdateMenu(GetView());
    else
        DestroyCommLink();
    return ok;
}

// The answer tells whether a communication method is in place. The frame's events and scripting
// are set up only in that case, while the stored settings are read either way.
BOOL COrvaBaseDoc::LoadDocument(IConfigReadWrite* store)
{
    BOOL chosen = ChooseCommMethod(store);
    m_bCommMethodLoaded |= chosen;
    if (CWinApp* app = AfxGetApp())
        app->BeginWaitCursor();
    if (chosen) {
        if (CSessionFrameLink* frame = GetSessionFrame())
            frame->AddEvents(m_events);
        InitializeScripting(store);
    }
    if (CWinApp* app = AfxGetApp())
        app->EndWaitCursor();
    if (store) {
        // The present value serves as the default, so a file without the key changes nothing.
        m_bPasteInBlockMode = store->GetInt("Session Settings", "PasteInBlockMode", m_bPasteInBlockMode, 0);
        LANGID language = LANGID(store->GetInt("Session Settings", "Language", m_language, 0));
        // The new language is announced by the event and not stored here; the change is left to
        // the event's handler.
        if (language != m_language)
            FireNamedEvent(m_events, DOC_EVENT_LANGCHANGE, EVENTWORD(language));
    }
    return chosen;
}

// The method comes from the first source that has it: a record already held, the session file, the
// default name, or the user's choice. FALSE means that none gave a usable method, or that creating
// or configuring it failed.
BOOL COrvaBaseDoc::ChooseCommMethod(IConfigReadWrite* store)
{
    if (!m_connection)
        return FALSE;
    if (!m_commMethod) {
        CString name;
        if (store) {
            // ReadString takes no section, so the section has to be selected first.
            store->SelectSection("Session Settings");
            store->ReadString("Communication Method", name);
        } else {
            name = GetDefaultCommMethod();
            if (name.IsEmpty()) {
                // The prompt may fill in m_commMethod itself. OK keeps the record and marks the
                // session modified, Next keeps it without the mark, and other answers delete it.
                int answer = PromptForCommMethod(&m_commMethod);
                if (answer == IDOK)
                    SetModifiedFlag(TRUE);
                else if (answer != IDC_NEWSESSION_NEXT)
                    DeleteAndNullCommMethod();
            }
        }
        if (!name.IsEmpty() && !m_commMethod) {
            ITEMInfo info = {};
            // A name that isn't found leaves m_commMethod null, and the function then answers
            // FALSE.
            if (GetCOMItemInfo(name, "CommMethod", &info))
                m_commMethod = CCommMethod::FromItem(name, info);
        }
    }
    if (!m_commMethod)
        return FALSE;
    // A method that already exists is kept, so a repeated call doesn't create a second one.
    BOOL result = m_connection->HasMethod() ||
                  m_connection->Create(&m_commMethod->clsid, static_cast<CDataCallback*>(this), GetSessionLangID(),
                                       GetView(), m_termType, static_cast<CCommCallback*>(this));
    // Only a new session is configured here; refusing that makes OnNewDocument fail.
    if (result && !store)
        result = m_connection->Configure(GetView(), TRUE);
    return result;
}

void COrvaBaseDoc::DeleteAndNullCommMethod()
{
    delete m_commMethod;
    m_commMethod = nullptr;
}

int COrvaBaseDoc::PromptForCommMethod()
{
    return PromptForCommMethod(&m_commMethod);
}

int COrvaBaseDoc::PromptForCommMethod(CCommMethod** record)
{
    return PromptForNewSessionMethod(m_inventory, GetSessionLangID(), record);
}

// ---- Save ---------------------------------------------------------------------------------

CString COrvaBaseDoc::GetPersonalityName() const
{
    CString name;
    if (CDocTemplate* t = GetDocTemplate())
        t->GetDocString(name, CDocTemplate::fileNewName);
    return name;
}

BOOL COrvaBaseDoc::OnSaveDocument(LPCTSTR path)
{
    IConfigReadWrite* store = CreateStore();
    if (!store)
        return FALSE;
    BOOL ok = store->Open(path, CONFIG_WRITE, GetSessionResourceType(), "") == S_OK;
    if (ok) {
        // Registered before the document's own settings are written and fired after them, so that
        // handlers can add theirs while the store is still open.
        CEventSource source(m_events, CONFIG_EVENT_USINGFILE);
        ok = SaveDocument(store);
        ok = ok && store->WriteString("Shell", "Icon", m_iconSpec) == S_OK;
        if (ok) {
            LoadSessionIcon();
            source.Fire(EVENTWORD(store));
        }
        // The file is written here: a write that fails is a failed save.
        ok = ok && store->Close() == S_OK;
    }
    store->Release();
    if (!ok) {
        DocMessageBoxHwnd(nullptr, LoadDocString(IDS_UNABLE_TO_SAVE), nullptr, 0);
        return FALSE;
    }
    // Reached only after Close has succeeded, so a failed save leaves the session marked as
    // modified.
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL COrvaBaseDoc::SaveDocument(IConfigReadWrite* store)
{
    if (!store)
        return TRUE;
    // The &= operator doesn't short-circuit: after one failed write the others are still tried,
    // and the answer is FALSE if one of them failed.
    bool ok = store->WriteString("Session Settings", "Personality", GetPersonalityName()) == S_OK;
    ok &= store->WriteInt("Session Settings", "Language", m_language) == S_OK;
    ok &= store->WriteString("Session Settings", "Communication Method", m_commMethod ? (LPCSTR)m_commMethod->name : "") == S_OK;
    ok &= store->WriteInt("CharacterTranslation", "TextTranslateEnable", m_bTextTranslate ? 1 : 0) == S_OK;
    ok &= store->WriteInt("CharacterTranslation", "PCFileFormat", m_bPCFileFormat ? 1 : 0) == S_OK;
    ok &= store->WriteInt("CharacterTranslation", "BinaryTranslateEnable", m_bBinaryTranslate ? 1 : 0) == S_OK;
    ok &= store->WriteInt("Session Settings", "PasteInBlockMode", m_bPasteInBlockMode ? 1 : 0) == S_OK;
    // The macro files are stored by name alone, without their folder.
    ok &= store->WriteString("Macro", "UserFileName", AfterLastBackslash(m_userMacroFile)) == S_OK;
    ok &= store->WriteString("Macro", "WorkgroupFileName", AfterLastBackslash(m_workgroupMacroFile)) == S_OK;
    return ok;
}

BOOL COrvaBaseDoc::FileSave()
{
    const CString& path = GetPathName();
    if (path.IsEmpty())
        return FileSaveAs();
    if (ExistsReadOnly(path)) {
        DocMessageBoxHwnd(nullptr, LoadDocString(IDS_UNABLE_TO_SAVE), nullptr, 0);
        return FALSE;
    }
    // MFC's DoSave calls back into OnSaveDocument, which does the writing.
    return DoSave(path, TRUE);
}

// A read-only or missing file leads to the Save As dialog here, where FileSave would refuse the
// read-only one with a message.
BOOL COrvaBaseDoc::DoFileSave()
{
    if (IsReadOnlyFile(GetPathName()))
        return FileSaveAs();
    return FileSave();
}

BOOL COrvaBaseDoc::FileSaveAs()
{
    // An unsaved session offers its title as the file name.
    CString path = GetPathName().IsEmpty() ? GetTitle() : GetPathName();
    int icon = GetIconResourceIndexFromSpec();
    CHostApp* host = OrvaGetHostApp();
    if (!host || host->SaveSessionAsDialog(path, &icon, m_lastSaveDir) != 1)
        return FALSE;
    int slash = path.ReverseFind('\\');
    // The folder is remembered for the next dialog: "C:\ses\a.x" keeps "C:\ses".
    if (slash >= 0)
        m_lastSaveDir = path.Left(slash);
    // Must come before DoSave, because OnSaveDocument writes the icon text to the file.
    SetIconSpec(icon);
    if (ExistsReadOnly(path)) {
        DocMessageBoxHwnd(nullptr, LoadDocString(IDS_UNABLE_TO_SAVE), nullptr, 0);
        return FALSE;
    }
    return DoSave(path, TRUE);
}

// TRUE lets the close go on, FALSE stops it. A quiet host is never asked, and its changes are not
// saved here.
BOOL COrvaBaseDoc::SaveModified()
{
    CHostApp* host = OrvaGetHostApp();
    if (!IsModified() || (host && host->IsQuietMode()))
        return TRUE;
    COptionsStore options("Options");
    // 1 saves without a question, 2 closes without saving, and other values, the default 0 among
    // them, ask the user.
    int close = options.GetInt("Shutdown", "Close Options", 0);
    if (close == 1) {
        DoFileSave();
        return TRUE;
    }
    if (close == 2)
        return TRUE;
    CString text;
    text.Format(LoadDocString(IDS_SAVE_CHANGES), (LPCSTR)GetTitle());
    switch (DocMessageBox(text, MB_YESNOCANCEL | MB_DEFBUTTON2, 0xF103)) {
    case IDCANCEL:
        if (host)
            host->OnCloseCancelled();
        return FALSE;
    case IDYES:
        DoFileSave();
        return TRUE;
    default:
        return TRUE;
    }
}

void COrvaBaseDoc::OnSessionFileSave()
{
    FileSave();
}

void COrvaBaseDoc::OnSessionFileSaveAs()
{
    FileSaveAs();
}

void COrvaBaseDoc::OnSessionFileClose()
{
    CView* view = GetView();
    // Posted, so the calling notification or command finishes before the frame begins to close.
    if (CFrameWnd* frame = view && view->GetSafeHwnd() ? view->GetParentFrame() : nullptr)
        frame->PostMessage(WM_CLOSE);
}

// ---- Session icon ---------------------------------------------------------------------------

int COrvaBaseDoc::GetIconResourceIndexFromSpec() const
{
    if (m_iconSpec.GetLength() <= 1)
        return 0;
    char file[MAX_PATH];
    int index = 0;
    // The width 259 leaves room for the terminating zero in a buffer of MAX_PATH, 260. For
    // "C:\h.exe| 3" the answer is 3, as %d skips the space that SetIconSpec writes; text of
    // another form gives 0.
    if (sscanf(m_iconSpec, "%259[^|]|%d", file, &index) != 2)
        return 0;
    return index;
}

void COrvaBaseDoc::SetIconSpec(int index)
{
    m_iconSpec.Format("%s| %d", (LPCSTR)DocHostProgramFile(), index);
}

HICON COrvaBaseDoc::LoadSessionIcon()
{
    char file[MAX_PATH];
    unsigned index = 0;
    HICON icon = nullptr;
    HINSTANCE instance = AfxGetInstanceHandle();
    // The file named by a session file is never opened: the icons are the
    // host program's own, so only the index is taken from the text.
    if (sscanf(m_iconSpec, "%259[^|]|%u", file, &index) == 2)
        icon = ExtractIconA(instance, DocHostProgramFile(), index);
    // ExtractIcon answers 0 when it finds no icon and 1 when the file isn't of a kind that holds
    // icons, so a real handle is 2 or more.
    if (UINT_PTR(icon) < 2)
        icon = ExtractIconA(instance, DocAppName(), 1);
    if (UINT_PTR(icon) < 2)
        return nullptr;
    CView* view = GetView();
    CFrameWnd* frame = view && view->GetSafeHwnd() ? view->GetParentFrame() : nullptr;
    if (frame) {
        char cls[64] = "";
        GetClassNameA(frame->GetSafeHwnd(), cls, sizeof cls);
        // The icon is set on the window class and so reaches every window of that class; the test
        // on the first 13 characters keeps frames of other classes unchanged.
        if (strncmp(cls, "CorvalinClass", 13) == 0)
            SetClassLongPtrA(frame->GetSafeHwnd(), GCLP_HICON, LONG_PTR(icon));
        // A maximized MDI child shows its icon in the main window's menu bar, which has to be
        // redrawn to pick up the new one.
        if (frame->IsZoomed())
            if (CWinApp* app = AfxGetApp())
                if (app->m_pMainWnd)
                    app->m_pMainWnd->DrawMenuBar();
    }
    return icon;
}
