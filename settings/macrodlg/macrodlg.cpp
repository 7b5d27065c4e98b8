/*
 * Runs the dialogs for a session's macros: listing them by source, running, editing, creating and
 * recording them, and picking one to insert elsewhere. CMacroSourceDlg holds the shared state:
 * m_source is the source shown and m_script the script behind it, which each derived Refresh
 * fetches anew before it fills names, description and buttons. CMacrosDlg stores its choice in the
 * document as it closes. CExistingMacrosDlg saves the document's settings when constructed and
 * puts them back on leaving. CNewMacroDlg just collects a name and a description for its caller to
 * use.
 */
#include "macrodlg.h"
#include "macrodlgres.h"

#include <host/hostapp.h>
#include <modstart.h>
#include <orvaview.h>

#include <events.h>
#include <macrores.h>
#include <recordsink.h>

namespace {

// Both names are compared with case, so a different spelling counts as an ordinary macro name.
const char kLoginMacro[] = "Session_Connect";
const char kQueryCloseMacro[] = "Session_QueryClose";

// Pairs of control id and help number, ended by a pair of zeros.
const DWORD kMacrosHelp[] = {IDC_MACRO_NAME_LABEL, 152900, IDC_MACRO_NAME, 152901, IDC_MACRO_SOURCE, 152902,
                             IDC_MACRO_BROWSE, 152908, IDC_MACRO_RUN, 152903, IDC_MACRO_CLOSE, 152904,
                             IDC_MACRO_CREATE, 152905, IDC_MACRO_EDIT, 152906, IDC_MACRO_RECORD, 152907,
                             IDC_MACRO_DEBUG, 152909, IDC_MACRO_DESCRIPTION, 152953, 0, 0};
const DWORD kNewMacroHelp[] = {IDOK, 152950, IDCANCEL, 152951, IDC_NEW_MACRO_NAME, 152952,
                               IDC_MACRO_DESCRIPTION, 152953, 0, 0};

// Folders last used when browsing for an other macro file and for an older script.
CString g_macroFolder, g_compatibleFolder;

// Takes the document as an argument because it is called while the base class is being
// constructed, before m_document is set.
LANGID SessionLanguage(COrvaBaseDoc* document) { return document ? document->GetSessionLangID() : GetCurrentLangID(); }

// An empty path and a folder both count as no file.
bool FileExists(const CString& path)
{
    DWORD attributes = path.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The parts of a path; none for an over-long one.
struct PathParts {
    char drive[_MAX_DRIVE] = "", dir[_MAX_DIR] = "", name[_MAX_FNAME] = "", ext[_MAX_EXT] = "";
    explicit PathParts(const CString& path)
    {
        if (path.GetLength() < _MAX_PATH)
            _splitpath(path, drive, dir, name, ext);
    }
};

// The result keeps its trailing backslash, as _splitpath leaves it on the directory part.
CString FolderOf(const CString& path)
{
    PathParts parts(path);
    return CString(parts.drive) + parts.dir;
}

CString NameAndExtension(const CString& path, bool withExtension)
{
    PathParts parts(path);
    return withExtension ? CString(parts.name) + parts.ext : CString(parts.name);
}

CString MacroFolder()
{
    CString folder;
    if (CHostApp* host = OrvaGetHostApp())
        host->GetDirectory(folder, HOSTDIR_USER_MACROS, nullptr);
    return folder;
}

// With an owner the host shows the box over that window. Without a host program the framework's
// own message box is used.
int ShowMessage(CWnd* owner, const CString& text, UINT flags)
{
    if (CHostApp* host = OrvaGetHostApp())
        return owner ? host->MessageBoxWnd(owner, text, nullptr, flags) : host->MessageBox(text, flags, 0);
    return AfxMessageBox(text, flags);
}

// The engine's last error as one line ("" when none).
CString EngineError(COrvaBaseDoc* document)
{
    CString text;
    if (ISessionScript* engine = document ? document->GetCreateScript() : nullptr)
        engine->GetLastErrorText(text);
    return text;
}

// Why the engine cannot load a macro file, as it says when loading it again.
CString LoadError(COrvaBaseDoc* document, const CString& file)
{
    ISessionScript* engine = document ? document->GetCreateScript() : nullptr;
    // The file is loaded for the sake of the error text, so a script handed out by the call is
    // released again. If the load succeeds this time, the text stays empty.
    IVBAScript* probe = nullptr;
    CString text;
    if (engine && !engine->LoadFile(file, &probe))
        engine->GetLastErrorText(text);
    if (probe)
        probe->Release();
    return text;
}

// The destructor restores the cursor, so every way out of the enclosing scope is covered.
struct WaitCursor {
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    ~WaitCursor() { ::SetCursor(previous); }
};

// The names of the session's predefined macros.
bool IsPredefined(const CString& name) { return name == kLoginMacro || name == kQueryCloseMacro; }

void ShowControl(CWnd& control, bool show) { control.ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE); }

}  // namespace

// ---- The shared source, file and name controls ---------------------------------------------

CMacroSourceDlg::CMacroSourceDlg(UINT templateId, COrvaBaseDoc* document, CWnd* parent)
    : CLocalizedDialog(templateId, g_moduleDescriptor.moduleKey, SessionLanguage(document), parent),
      m_document(document),
      m_infoId(templateId == IDD_MACROS ? IDC_MACRO_INFO : IDC_EXISTING_INFO)
{
}

void CMacroSourceDlg::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MACRO_SOURCE, m_sources);
    DDX_Control(pDX, IDC_MACRO_NAME, m_names);
    DDX_Control(pDX, IDC_MACRO_FILE_LABEL, m_fileLabel);
    DDX_Control(pDX, IDC_MACRO_FILE, m_fileName);
    DDX_Control(pDX, IDC_MACRO_NAME_LABEL, m_nameLabel);
    // The message control has a different id in each of the two templates, so the constructor
    // chose the right one.
    DDX_Control(pDX, m_infoId, m_info);
    DDX_Control(pDX, IDC_MACRO_DESCRIPTION, m_description);
    DDX_Control(pDX, IDC_MACRO_BROWSE, m_browse);
}

CString CMacroSourceDlg::LoadText(UINT id) const
{
    CLocalizedString text(id, GetModuleKey(), GetLangID());
    return CString(static_cast<LPCSTR>(text));
}

// Null has several meanings here: no document, no file named for the source, a source without a
// macro script, or a file the document has no script for. Callers tell them apart with
// SourceHasFile and FileExists.
IVBAScript* CMacroSourceDlg::SourceScript(int source)
{
    if (!m_document || !SourceHasFile(source))
        return nullptr;
    switch (source) {
    case MACROTYPE_USER: return m_document->GetUserScript();
    case MACROTYPE_WORKGROUP: return m_document->GetWorkgroupScript();
    case MACROTYPE_OTHER: return m_document->GetOtherFileScript();
    case MACROTYPE_SESSION: return m_document->GetSessionScript();
    default: return nullptr;
    }
}

// Tells whether a file is named, not whether it exists on disk. Sources beyond MACROTYPE_OTHER
// need no macro file and count as having one.
BOOL CMacroSourceDlg::SourceHasFile(int source) const
{
    return source > MACROTYPE_OTHER || !SourceFile(source).IsEmpty();
}

CString CMacroSourceDlg::SourceFile(int source) const
{
    switch (source) {
    case MACROTYPE_USER: return m_userFile;
    case MACROTYPE_WORKGROUP: return m_workgroupFile;
    case MACROTYPE_OTHER: return m_otherFile;
    case MACROTYPE_COMPATIBLE: return m_compatibleScript;
    default: return CString();
    }
}

// The file is shown without folder and extension.
CString CMacroSourceDlg::ShownFileName(int source) const
{
    const CString file = SourceFile(source);
    return !file.IsEmpty() ? NameAndExtension(file, false) : LoadText(IDS_MACRO_NO_FILE);
}

// A source's value is also its position in the combo box and its offset from
// IDS_MACRO_SOURCE_USER. The list order, the string ids and the MACROTYPE values must therefore
// keep step, and the box must not sort.
void CMacroSourceDlg::FillSources(int count)
{
    m_sources.ResetContent();
    for (int i = 0; i < count; ++i)
        m_sources.AddString(LoadText(IDS_MACRO_SOURCE_USER + i));
    m_sources.SetCurSel(m_source);
}

void CMacroSourceDlg::ShowFileControls()
{
    // Session macros belong to no file of the user's choosing, so the file controls are hidden for
    // them.
    const bool file = m_source != MACROTYPE_SESSION;
    ShowControl(m_fileLabel, file);
    ShowControl(m_fileName, file);
    ShowControl(m_browse, file);
    if (file)
        m_fileName.SetWindowText(ShownFileName(m_source));
}

// File sources list what the script holds. The session source lists its two predefined names
// whether or not they have been written yet, so that they can be picked for Create.
void CMacroSourceDlg::FillNames(const CString& text)
{
    WaitCursor wait;
    m_names.ResetContent();
    if (m_source <= MACROTYPE_OTHER && m_script) {
        CStringArray names;
        m_script->GetMacroNames(names);
        for (int i = 0; i < names.GetSize(); ++i)
            m_names.AddString(names[i]);
    } else if (m_source == MACROTYPE_SESSION) {
        m_names.AddString(kLoginMacro);
        m_names.AddString(kQueryCloseMacro);
    }
    // The exact entry is selected; other text stays in the edit field.
    int found = text.IsEmpty() ? CB_ERR : m_names.FindStringExact(-1, text);
    // FindStringExact ignores case, so the entry is compared once more. With "Main" in the list, a
    // typed "main" stays as typed instead of turning into the entry.
    CString item;
    if (found != CB_ERR)
        m_names.GetLBText(found, item);
    if (found != CB_ERR && item == text)
        m_names.SetCurSel(found);
    else {
        m_names.SetCurSel(-1);
        m_names.SetWindowText(text);
    }
}

// The name controls and the message share the place: if there is a text to show, the names are
// hidden. An infoId of 0 means the caller has no message of its own, and an unreadable file is
// then looked for.
void CMacroSourceDlg::ShowNameArea(UINT infoId)
{
    CString info;
    if (infoId)
        info = LoadText(infoId);
    else if (m_source <= MACROTYPE_OTHER && SourceHasFile(m_source) && !m_script) {
        // The file is there but the engine could not read it.
        const CString file = SourceFile(m_source);
        // A file that does not exist yet gives no message, because its first macro creates it and
        // the name field is needed for that.
        if (FileExists(file))
            info.Format(LoadText(IDS_MACRO_FILE_UNREADABLE), (LPCSTR)file, (LPCSTR)LoadError(m_document, file));
    }
    const bool names = info.IsEmpty();
    ShowControl(m_nameLabel, names);
    ShowControl(m_names, names);
    m_info.SetWindowText(info);
    ShowControl(m_info, !names);
}

// The engine's description comes first. The fixed texts fill in for a predefined macro that has
// none or does not exist yet.
CString CMacroSourceDlg::Description(const CString& name)
{
    CString description;
    if (m_script && !name.IsEmpty())
        m_script->MacroExists(name, nullptr, nullptr, &description);
    if (m_source == MACROTYPE_SESSION && description.IsEmpty()) {
        if (name == kLoginMacro)
            description = LoadText(IDS_LOGIN_MACRO_DESCRIPTION);
        else if (name == kQueryCloseMacro)
            description = LoadText(IDS_MACRO_QUERYCLOSE_DESCRIPTION);
    }
    return description;
}

// Stricter than Exists: the engine must find the macro and both numbers it reports must be 0. A
// macro can therefore exist, and block Create, without being runnable.
BOOL CMacroSourceDlg::IsRunnable(const CString& name)
{
    int a = 0, b = 0;
    return m_script && !name.IsEmpty() && m_script->MacroExists(name, &a, &b, nullptr) && a == 0 && b == 0;
}

BOOL CMacroSourceDlg::Exists(const CString& name)
{
    return m_script && !name.IsEmpty() && m_script->MacroExists(name, nullptr, nullptr, nullptr);
}

CString CMacroSourceDlg::NameText() const
{
    CString text;
    // Before the controls are attached there is no window to ask, and the name is empty.
    if (m_names.GetSafeHwnd())
        m_names.GetWindowText(text);
    return text;
}

// The folder is the caller's own variable and is updated after a choice, so that the next browse
// opens there. Cancel leaves m_otherFile and m_script unchanged.
BOOL CMacroSourceDlg::BrowseOtherFile(CString& folder)
{
    if (folder.IsEmpty())
        folder = MacroFolder();
    COpenMacroFileDlg dialog(TRUE, "CVM", m_otherFile, OFN_HIDEREADONLY, LoadText(IDS_MACRO_FILE_FILTER), nullptr);
    // This pointer refers to the folder string's own buffer, so the string must not change until
    // DoModal returns.
    dialog.m_ofn.lpstrInitialDir = folder.IsEmpty() ? nullptr : (LPCSTR)folder;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    const CString path = dialog.GetPathName();
    folder = FolderOf(path);
    m_otherFile = path;
    // The document gets a copy to work with, so m_otherFile keeps the path as chosen.
    CString chosen = path;
    m_script = m_document ? m_document->UpdateOtherFileScript(chosen) : nullptr;
    return TRUE;
}

// ---- Macros ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMacrosDlg, CMacroSourceDlg)
    ON_CBN_SELCHANGE(IDC_MACRO_NAME, OnNameSelChange)
    ON_CBN_EDITCHANGE(IDC_MACRO_NAME, OnNameEditChange)
    ON_CBN_DBLCLK(IDC_MACRO_NAME, OnNameDblClk)
    ON_CBN_SELCHANGE(IDC_MACRO_SOURCE, OnSourceSelChange)
    ON_CBN_CLOSEUP(IDC_MACRO_SOURCE, OnSourceCloseUp)
    ON_BN_CLICKED(IDC_MACRO_RUN, OnRun)
    ON_BN_CLICKED(IDC_MACRO_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_MACRO_CREATE, OnCreate)
    ON_BN_CLICKED(IDC_MACRO_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_MACRO_RECORD, OnRecord)
    ON_BN_CLICKED(IDC_MACRO_CLOSE, OnClose)
    ON_BN_CLICKED(IDC_MACRO_DEBUG, OnDebugMode)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_INTERFACE_MAP(CMacrosDlg, CMacroSourceDlg)
    INTERFACE_PART(CMacrosDlg, IID_IMacroDialogLink, DialogLink)
END_INTERFACE_MAP()

IMPLEMENT_PART_IUNKNOWN(CMacrosDlg, DialogLink)

STDMETHODIMP_(void) CMacrosDlg::XDialogLink::Refresh()
{
    // METHOD_PROLOGUE finds the dialog that contains this interface part. The typed name is kept,
    // and ignoreRunning is TRUE so that the Run button is worked out as if the macro had ended.
    METHOD_PROLOGUE(CMacrosDlg, DialogLink)
    if (pThis->GetSafeHwnd())
        pThis->Refresh(pThis->NameText(), TRUE);
}

CMacrosDlg::CMacrosDlg(CView* view, const CString& userFile, const CString& workgroupFile, COrvaBaseDoc* document)
    : CMacroSourceDlg(IDD_MACROS, document, view), m_view(view)
{
    m_userFile = userFile;
    m_workgroupFile = workgroupFile;
    SetHelpMap(IDS_MACRO_HELP_FILE, kMacrosHelp);
}

void CMacrosDlg::DoDataExchange(CDataExchange* pDX)
{
    CMacroSourceDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MACRO_RUN, m_run);
    DDX_Control(pDX, IDC_MACRO_CLOSE, m_close);
    DDX_Control(pDX, IDC_MACRO_CREATE, m_create);
    DDX_Control(pDX, IDC_MACRO_EDIT, m_edit);
    DDX_Control(pDX, IDC_MACRO_RECORD, m_record);
    DDX_Control(pDX, IDC_MACRO_DEBUG, m_debug);
}

BOOL CMacrosDlg::OnInitDialog()
{
    CMacroSourceDlg::OnInitDialog();
    MacroType source = MACROTYPE_USER;
    CString name;
    if (m_document)
        m_document->GetMRUScriptInfo(source, name, m_otherFile, m_compatibleScript);
    // A stored source outside the known range falls back to the user's file, since m_source is
    // used as a combo box index.
    m_source = source >= MACROTYPE_USER && source <= MACROTYPE_COMPATIBLE ? source : MACROTYPE_USER;
    FillSources(MACROTYPE_COMPATIBLE + 1);
    // Read before Refresh, because UpdateButtons chooses the Run and Record states from it.
    m_recording = RecordingState();
    Refresh(name, FALSE);
    m_names.SetWindowText(name);
    ShowDescription(name);
    m_debug.SetCheck(m_document && m_document->InDebugMode() ? BST_CHECKED : BST_UNCHECKED);
    // The cookie identifies the link for its removal in OnDestroy; 0 means that there is nothing
    // to remove.
    if (IVBAScript* session = m_document ? m_document->GetSessionScript() : nullptr)
        if (!session->SetRecorderLink(&m_xDialogLink, &m_cookie))
            m_cookie = 0;
    if (SessionRunning())
        GotoDlgCtrl(&m_run);
    else
        GotoDlgCtrl(&m_names);
    if (m_document)
        FireNamedEvent(m_document->GetEventManager(), "RecordToggleSRToolbarEvent", 0);
    // FALSE keeps the focus that was set above; TRUE would let the dialog manager move it to the
    // first control.
    return FALSE;
}

void CMacrosDlg::OnDestroy()
{
    if (m_cookie) {
        if (IVBAScript* session = m_document ? m_document->GetSessionScript() : nullptr)
            session->RemoveRecorderLink(m_cookie);
        m_cookie = 0;
    }
    // The engine lets go of the dialog before it leaves its caller's stack.
    for (IVBAScript* script : m_sinks) {
        // The sink is cleared before the reference is given up, as the script may not outlive the
        // Release.
        script->SetSink(nullptr);
        script->Release();
    }
    m_sinks.clear();
    CMacroSourceDlg::OnDestroy();
}

// m_sinks holds each script once, with one reference of its own, for OnDestroy to detach. SetSink
// is called every time because a finished run or edit may have cleared the sink.
void CMacrosDlg::SinkTo(IVBAScript* script)
{
    script->SetSink(&m_xDialogLink);
    for (IVBAScript* known : m_sinks)
        if (known == script)
            return;
    script->AddRef();
    m_sinks.push_back(script);
}

// The event carries the address of state for its receiver to write to. If nothing answers, it
// stays 0, which means not recording.
BOOL CMacrosDlg::RecordingState()
{
    int state = 0;
    if (m_document)
        FireNamedEvent(m_document->GetEventManager(), "RecordGetRecordingStateEvent", EVENTWORD(&state));
    return state != 0;
}

BOOL CMacrosDlg::SessionRunning()
{
    IVBAScript* session = m_document ? m_document->GetSessionScript() : nullptr;
    return session && session->IsRunning(0);
}

BOOL CMacrosDlg::CompatibleScriptExists() const
{
    // A text that starts with '<' is not taken for a path.
    return !m_compatibleScript.IsEmpty() && m_compatibleScript[0] != '<' && FileExists(m_compatibleScript);
}

void CMacrosDlg::Refresh(const CString& name, BOOL ignoreRunning)
{
    // Comes first because the names, the description and the buttons below are all read from
    // m_script.
    m_script = SourceScript(m_source);
    ShowFileControls();
    FillNames(name);
    ShowDescription(NameText());
    // Compatible scripts always get a message, which hides the name list. User and workgroup
    // sources get one when no file is named for them.
    UINT info = 0;
    if (m_source == MACROTYPE_COMPATIBLE)
        info = IDS_MACRO_SELECT_COMPATIBLE;
    else if (m_source <= MACROTYPE_WORKGROUP && !SourceHasFile(m_source))
        info = m_source == MACROTYPE_USER ? IDS_MACRO_NO_USER_FILE : IDS_MACRO_NO_WORKGROUP_FILE;
    ShowNameArea(info);
    // ShowDescription has already updated the buttons without ignoreRunning, so this later call is
    // the one that settles the Run button.
    UpdateButtons(NameText(), ignoreRunning);
}

void CMacrosDlg::ShowDescription(const CString& name)
{
    const CString text = m_source == MACROTYPE_COMPATIBLE ? CString() : Description(name);
    // Among the session's macros another name leaves the text as it was.
    if (m_source != MACROTYPE_SESSION || !text.IsEmpty())
        m_description.SetWindowText(text);
    // Every change of name passes through here, which keeps the buttons in step with the text
    // being typed.
    UpdateButtons(name, FALSE);
}

// The other four buttons lose the default look first, so that one button at most shows it.
// SetDefID then makes Enter press that button.
void CMacrosDlg::SetDefault(CButton& button)
{
    for (CButton* b : {&m_run, &m_close, &m_create, &m_edit, &m_record})
        if (b != &button)
            b->SetButtonStyle(BS_PUSHBUTTON);
    button.SetButtonStyle(BS_DEFPUSHBUTTON);
    SetDefID(button.GetDlgCtrlID());
}

// Works out the Run, Create, Edit and Record buttons from the source, the name and what is under
// way. For example, with a loaded user file, nothing running and a typed name it lacks, Run and
// Edit are off, Create is on, and Record is on and becomes the default.
void CMacrosDlg::UpdateButtons(const CString& name, BOOL ignoreRunning)
{
    // Without the control windows there is nothing to update.
    if (!m_run.GetSafeHwnd())
        return;
    // ignoreRunning affects the Run button alone; Create, Edit and Record ask SessionRunning again
    // below.
    const BOOL running = !ignoreRunning && SessionRunning();
    const BOOL hasFile = SourceHasFile(m_source) && m_script;
    const BOOL exists = Exists(name), runnable = IsRunnable(name);
    const bool fileSource = m_source <= MACROTYPE_OTHER;

    // Run, or stop the running macro.
    BOOL run = FALSE;
    m_run.SetWindowText(LoadText(running && !m_recording ? IDS_MACRO_STOP : IDS_MACRO_RUN));
    // While recording, the Record button does the stopping, so Run is off. Otherwise a running
    // macro keeps it on as Stop, whatever name is typed.
    if (m_recording)
        run = FALSE;
    else if (running)
        run = TRUE;
    else if (fileSource)
        run = hasFile && runnable;
    else if (m_source == MACROTYPE_SESSION)
        run = name == kLoginMacro && exists;
    else
        run = CompatibleScriptExists();
    m_run.EnableWindow(run);
    // Stop does not become the default, so this step does not bind Enter to ending a running
    // macro.
    if (run && !running)
        SetDefault(m_run);

    const BOOL busy = m_recording || SessionRunning();
    BOOL create = FALSE, edit = FALSE;
    if (!busy) {
        if (fileSource) {
            // A file named but not there yet is made with its first macro.
            const bool creatable = SourceHasFile(m_source) && (m_script || !FileExists(SourceFile(m_source)));
            create = creatable && !exists;
            edit = hasFile && runnable;
        } else if (m_source == MACROTYPE_SESSION) {
            // In the session source just the two predefined names can be created.
            create = !exists && IsPredefined(name);
            edit = exists;
        }
    }
    m_create.EnableWindow(create);
    m_edit.EnableWindow(edit);

    // While recording, the button is the way to stop, so it stays enabled for every source and
    // takes the default.
    if (m_recording) {
        m_record.SetWindowText(LoadText(IDS_MACRO_STOP_RECORDING));
        m_record.EnableWindow(TRUE);
        SetDefault(m_record);
        return;
    }
    m_record.SetWindowText(LoadText(IDS_MACRO_RECORD));
    BOOL record = FALSE;
    if (SessionRunning())
        record = FALSE;
    else if (fileSource) {
        // A new name can be recorded at once and makes Record the default. An existing macro has
        // to be runnable, and the default is left where it was.
        if (hasFile && !exists) {
            record = TRUE;
            SetDefault(m_record);
        } else
            record = hasFile && runnable;
    } else if (m_source == MACROTYPE_SESSION)
        record = name == kLoginMacro;
    m_record.EnableWindow(record);
}

void CMacrosDlg::Reselect(const CString& name)
{
    FillNames(name);
    ShowDescription(name);
    // The whole name is selected, so that typing replaces it.
    m_names.SetEditSel(0, -1);
}

void CMacrosDlg::OnNameSelChange()
{
    // The name is taken from the list because the edit field still holds the old text when this
    // notice arrives.
    int selected = m_names.GetCurSel();
    CString name;
    if (selected != CB_ERR)
        m_names.GetLBText(selected, name);
    ShowDescription(name);
}

void CMacrosDlg::OnNameEditChange() { ShowDescription(NameText()); }

void CMacrosDlg::OnNameDblClk()
{
    // A double-click obeys the same conditions as the Run button, which UpdateButtons has already
    // worked out.
    if (m_run.IsWindowEnabled())
        OnRun();
}

void CMacrosDlg::OnSourceSelChange()
{
    const int selected = m_sources.GetCurSel();
    if (selected == CB_ERR || selected == m_source)
        return;
    CString name = NameText();
    // Stored before m_source changes, because StoreChoice files the typed name under the source
    // that m_source names.
    StoreChoice();
    m_source = selected;
    CString last;
    // The name last used with the new source is shown again; without a document it is empty.
    if (m_document)
        m_document->GetMRUMacroName(MacroType(m_source), last);
    Refresh(last, FALSE);
    Reselect(last);
}

void CMacrosDlg::OnSourceCloseUp() { GotoDlgCtrl(&m_names); }

// Hands over the source, the typed name and both file paths together, so the name field must hold
// the right text before this is called.
void CMacrosDlg::StoreChoice()
{
    if (!m_document)
        return;
    CString name = NameText();
    m_document->SetMRUScriptInfo(MacroType(m_source), name, m_otherFile, m_compatibleScript);
}

void CMacrosDlg::StoreAndClose()
{
    StoreChoice();
    EndDialog(IDOK);
}

// TRUE means that the macro ran and set the flag, upon which the callers close the dialog.
// Otherwise the sink stays set, so the engine can still refresh the dialog, and OnDestroy clears
// it.
BOOL CMacrosDlg::RunInScript(const CString& name)
{
    if (!m_script)
        return FALSE;
    int flag = 0;
    SinkTo(m_script);
    // The dialog takes no input during the run, which keeps its buttons from being pressed again
    // before RunMacro returns.
    EnableWindow(FALSE);
    const BOOL ran = m_script->RunMacro(name, 0, &flag, 0, 0);
    EnableWindow(TRUE);
    if (ran && flag) {
        m_script->SetSink(nullptr);
        return TRUE;
    }
    return FALSE;
}

void CMacrosDlg::OnRun()
{
    const CString name = NameText();
    if (m_source < MACROTYPE_USER || m_source > MACROTYPE_COMPATIBLE) {
        StoreAndClose();
        return;
    }
    IVBAScript* session = m_document ? m_document->GetSessionScript() : nullptr;
    // Run doubles as Stop, so a running macro is dealt with before the source or the name is
    // looked at.
    if (session && session->IsRunning(0)) {
        // The document's stop also ends the session waits the macro is in.
        m_document->AbortScripting(1);
        if (m_source == MACROTYPE_COMPATIBLE)
            return;
        Refresh(name, FALSE);
        Reselect(name);
        GotoDlgCtrl(&m_names);
        return;
    }
    if (m_source == MACROTYPE_COMPATIBLE) {
        RunCompatibleScript();
        return;
    }
    if (RunInScript(name)) {
        StoreAndClose();
        return;
    }
    // The window may have gone while the macro ran, and the controls can be filled only while it
    // exists.
    if (GetSafeHwnd()) {
        Refresh(name, FALSE);
        Reselect(name);
    }
}

// Translates the older script into a macro file, shows the user both file names and runs the
// result as the other-file script. m_source stays on the compatible source, so the original script
// is still the stored choice.
void CMacrosDlg::RunCompatibleScript()
{
    CString target, macro;
    // A missing document is treated like a failed translation: a message, then the dialog closes.
    if (!m_document || !m_document->TranslateOSLScriptFile(m_compatibleScript, &target, &macro)) {
        ShowMessage(nullptr, LoadText(IDS_MACRO_TRANSLATE_FAILED), MB_OK);
        StoreAndClose();
        return;
    }
    const CString script = NameAndExtension(m_compatibleScript, true), translated = NameAndExtension(target, true);
    CString question;
    question.Format(LoadText(IDS_MACRO_TRANSLATED), (LPCSTR)script, (LPCSTR)translated, (LPCSTR)translated);
    if (ShowMessage(nullptr, question, MB_OKCANCEL) != IDOK)
        return;
    // Set before the run so that a later StoreChoice records the translated file as the other
    // file.
    m_otherFile = target;
    m_script = m_document->UpdateOtherFileScript(target);
    if (RunInScript(macro))
        StoreAndClose();
}

void CMacrosDlg::OnBrowse()
{
    const CString name = NameText();
    if (m_source == MACROTYPE_USER || m_source == MACROTYPE_WORKGROUP) {
        // The user and workgroup files are session settings, so they are changed in the session's
        // own options dialog.
        if (COrvaBaseView* view = DYNAMIC_DOWNCAST(COrvaBaseView, m_view))
            view->DoSessionOptionsDialog(this, 3);
        if (m_document) {
            // Both names are read again, since that dialog may have changed either of them
            // whichever source is shown.
            m_userFile = *m_document->GetUserScriptFileName();
            m_workgroupFile = *m_document->GetWorkgroupScriptFileName();
        }
        Refresh(name, FALSE);
    } else if (m_source == MACROTYPE_OTHER) {
        if (BrowseOtherFile(g_macroFolder)) {
            Refresh(name, FALSE);
            Reselect(name);
        }
    } else if (m_source == MACROTYPE_COMPATIBLE) {
        // A reference, so that the folder chosen below is remembered for the next browse.
        CString& folder = g_compatibleFolder;
        if (folder.IsEmpty())
            folder = MacroFolder();
        CFileDialog dialog(TRUE, "OSL", m_compatibleScript, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                           LoadText(IDS_MACRO_COMPATIBLE_FILTER), nullptr);
        dialog.m_ofn.lpstrInitialDir = folder.IsEmpty() ? nullptr : (LPCSTR)folder;
        if (dialog.DoModal() == IDOK) {
            m_compatibleScript = dialog.GetPathName();
            folder = FolderOf(m_compatibleScript);
            Refresh(name, FALSE);
        }
    }
}

BOOL CMacrosDlg::AskNewMacro(BOOL recording, CString& name, CString& description)
{
    CString text;
    m_description.GetWindowText(text);
    // The typed name and the shown description are offered as a start. Session macros have fixed
    // names, so the name cannot be edited for them.
    CNewMacroDlg dialog(this, recording, m_script, NameText(), text, m_source == MACROTYPE_SESSION, m_document);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // Written after OK alone, so a cancelled dialog leaves the caller's strings alone.
    name = dialog.m_name;
    description = dialog.m_description;
    return TRUE;
}

void CMacrosDlg::MakeMissingFile()
{
    // The session's predefined macros go into the user file.
    const int fileSource = m_source == MACROTYPE_SESSION ? MACROTYPE_USER : m_source;
    CString file = SourceFile(fileSource);
    // A file that exists is left as it is, and so is a source with no file named.
    if (!m_document || fileSource > MACROTYPE_OTHER || file.IsEmpty() || FileExists(file))
        return;
    // CREATE_NEW fails if the file has appeared since the test above, so existing contents are not
    // cut off.
    HANDLE h = ::CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
    // The document is given the name again now that the file exists, and m_script is fetched
    // afterwards because the earlier pointer may be null or out of date.
    if (fileSource == MACROTYPE_USER)
        m_document->SetUserScriptFileName(file);
    else if (fileSource == MACROTYPE_WORKGROUP)
        m_document->SetWorkgroupScriptFileName(file);
    else
        m_document->UpdateOtherFileScript(file);
    m_script = SourceScript(m_source);
}

// Puts a macro into the current script and, for a file source, saves it. A missing script, a
// refused macro and a failed save all end in the same message and FALSE.
BOOL CMacrosDlg::AddNewMacro(const CString& name, const CString& description)
{
    MakeMissingFile();
    CString header = name, body;
    // This macro takes parameters, so the header becomes Session_QueryClose(Cancel as Boolean,
    // UnloadMode as Long). The first line of its body sets Cancel to FALSE, so the new macro does
    // not hold up closing.
    if (m_source == MACROTYPE_SESSION && name == kQueryCloseMacro) {
        header += "(Cancel as Boolean, UnloadMode as Long)";
        body = "    Cancel = FALSE";
    }
    BOOL added = FALSE;
    if (m_script) {
        // The user agreed to replace a macro of that name.
        if (m_script->MacroExists(name, nullptr, nullptr, nullptr))
            m_script->DeleteMacro(name);
        added = m_script->AddMacro(header, description, body.IsEmpty() ? nullptr : (LPCSTR)body, 0) != 0;
        // A file's own script keeps its changes in memory until saved; the session script saves them.
        if (added && m_document && m_script != m_document->GetSessionScript())
            added = m_script->Save();
    }
    if (!added) {
        CString text;
        text.Format(LoadText(IDS_MACRO_ADD_FAILED), (LPCSTR)name, (LPCSTR)EngineError(m_document));
        ShowMessage(this, text, MB_OK | MB_ICONEXCLAMATION);
    }
    return added;
}

// Follows the same rule as RunInScript: success with the flag set closes the dialog, and anything
// else keeps it open with its list read again.
void CMacrosDlg::AfterEdit(BOOL done, int flag, const CString& name)
{
    if (done && flag) {
        m_script->SetSink(nullptr);
        StoreAndClose();
        return;
    }
    // The list shows what the engine now holds, also when it did not open its editor.
    Refresh(name, FALSE);
    Reselect(name);
    GotoDlgCtrl(&m_names);
}

void CMacrosDlg::OnCreate()
{
    CString name, description;
    // The second call runs only if the user confirmed. Once both succeed, m_script is not null,
    // which the editing below relies on.
    if (!AskNewMacro(FALSE, name, description) || !AddNewMacro(name, description)) {
        Refresh(NameText(), FALSE);
        return;
    }
    // The field is set first, because StoreChoice reads the name from it.
    m_names.SetWindowText(name);
    StoreChoice();
    int flag = 0;
    SinkTo(m_script);
    const BOOL done = m_script->EditMacro(name, 0, &flag, 0, 0);
    AfterEdit(done, flag, name);
}

void CMacrosDlg::OnEdit()
{
    const CString name = NameText();
    if (!m_script)
        return;
    StoreChoice();
    int flag = 0;
    SinkTo(m_script);
    // As in RunInScript, the dialog takes no input until the call returns.
    EnableWindow(FALSE);
    const BOOL done = m_script->EditMacro(name, 0, &flag, 0, 0);
    EnableWindow(TRUE);
    AfterEdit(done, flag, name);
}

void CMacrosDlg::OnRecord()
{
    IEventManager* events = m_document ? m_document->GetEventManager() : nullptr;
    // One button both starts and stops. The state is asked for again after the stop event instead
    // of being taken as 0.
    if (m_recording) {
        FireNamedEvent(events, "RecordStopRecordingEvent", 0);
        m_recording = RecordingState();
        const CString name = NameText();
        Refresh(name, FALSE);
        Reselect(name);
        GotoDlgCtrl(&m_names);
        return;
    }
    StoreChoice();
    CString name, description;
    if (!AskNewMacro(TRUE, name, description))
        return;
    // The script pointer goes into the start event, so the file and its script have to be there
    // first.
    MakeMissingFile();
    // The event carries bare pointers to the script and to these local strings. The strings end
    // with this method, so a receiver that needs them longer has to copy them.
    RecordStartArgs start = {reinterpret_cast<EVENTWORD>(m_script), reinterpret_cast<EVENTWORD>((LPCSTR)name),
                             reinterpret_cast<EVENTWORD>((LPCSTR)description)};
    FireNamedEvent(events, "RecordStartRecordingEvent", reinterpret_cast<EVENTWORD>(&start));
    m_names.SetWindowText(name);
    // Closes the dialog once recording has been asked for. OnClose stores the choice, so the new
    // name must already be in the field.
    OnClose();
}

void CMacrosDlg::OnClose()
{
    StoreChoice();
    // The result is IDCANCEL, yet the choice has been stored: closing discards nothing here.
    EndDialog(IDCANCEL);
}

// Escape closes as Close does.
void CMacrosDlg::OnCancel() { OnClose(); }

void CMacrosDlg::OnDebugMode()
{
    if (m_document)
        m_document->SetDebugMode(m_debug.GetCheck() == BST_CHECKED);
}

// ---- New Macro -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNewMacroDlg, CLocalizedDialog)
    ON_EN_CHANGE(IDC_NEW_MACRO_NAME, OnNameChange)
END_MESSAGE_MAP()

CNewMacroDlg::CNewMacroDlg(CWnd* parent, BOOL recording, IVBAScript* script, const CString& name,
                           const CString& description, BOOL fixedName, COrvaBaseDoc* document)
    : CLocalizedDialog(IDD_NEW_MACRO, g_moduleDescriptor.moduleKey, SessionLanguage(document), parent),
      m_name(name),
      m_description(description),
      m_fixedName(fixedName),
      m_script(script),
      m_recording(recording),
      m_document(document)
{
    SetHelpMap(IDS_MACRO_HELP_FILE, kNewMacroHelp);
}

void CNewMacroDlg::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_ok);
    DDX_Control(pDX, IDC_NEW_MACRO_NAME, m_nameEdit);
    DDX_Control(pDX, IDC_MACRO_DESCRIPTION, m_descriptionEdit);
}

BOOL CNewMacroDlg::OnInitDialog()
{
    CLocalizedDialog::OnInitDialog();
    if (m_recording) {
        CLocalizedString caption(IDS_MACRO_START_RECORDING, GetModuleKey(), GetLangID());
        SetWindowText(caption);
    }
    // A predefined name is shown but cannot be changed, so the focus goes to the description
    // further down.
    if (m_fixedName)
        m_nameEdit.EnableWindow(FALSE);
    m_nameEdit.SetWindowText(m_name);
    // The host is asked for a description only when the caller passed none, so existing text is
    // kept.
    if (m_description.IsEmpty())
        if (CHostApp* host = OrvaGetHostApp())
            host->GetDefaultMacroFile(m_description, m_recording);
    m_descriptionEdit.SetWindowText(m_description);
    // Called directly so that the OK button matches the initial name from the start.
    OnNameChange();
    if (m_fixedName) {
        GotoDlgCtrl(&m_descriptionEdit);
        m_descriptionEdit.SetSel(0, -1);
        m_descriptionEdit.SendMessage(EM_SCROLLCARET, 0, 0);
    }
    if (m_nameEdit.IsWindowEnabled()) {
        GotoDlgCtrl(&m_nameEdit);
        m_nameEdit.SetSel(0, -1);
    }
    return FALSE;
}

// Keeps OK disabled while the name is empty; OnOK repeats the test, as it can also be reached from
// the keyboard.
void CNewMacroDlg::OnNameChange() { m_ok.EnableWindow(m_nameEdit.GetWindowTextLength() > 0); }

void CNewMacroDlg::OnOK()
{
    CString name;
    m_nameEdit.GetWindowText(name);
    if (name.IsEmpty())
        return;
    // Yes just accepts the name here; the old macro is deleted later, in AddNewMacro. No and
    // Cancel both return to the dialog for another name.
    if (m_script && m_script->MacroExists(name, nullptr, nullptr, nullptr)) {
        CString question = CLocalizedString(IDS_MACRO_EXISTS_PREFIX, GetModuleKey(), GetLangID()) + " \"" + name +
                           "\" " + CLocalizedString(IDS_MACRO_EXISTS_SUFFIX, GetModuleKey(), GetLangID());
        CHostApp* host = OrvaGetHostApp();
        const UINT flags = MB_YESNOCANCEL | MB_ICONQUESTION;
        const int answer = host ? host->MessageBoxWnd(this, question, nullptr, flags) : MessageBox(question, nullptr, flags);
        if (answer != IDYES) {
            // A disabled field cannot take the focus, so with a fixed name the description gets
            // it.
            GotoDlgCtrl(m_nameEdit.IsWindowEnabled() ? static_cast<CWnd*>(&m_nameEdit) : &m_descriptionEdit);
            m_nameEdit.SetSel(0, -1);
            return;
        }
    }
    // The members change only once the name is accepted, so the caller reads a finished pair.
    m_name = name;
    CString description;
    m_descriptionEdit.GetWindowText(description);
    m_description = description;
    EndDialog(IDOK);
}

// ---- Existing Macros -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CExistingMacrosDlg, CMacroSourceDlg)
    ON_CBN_SELCHANGE(IDC_MACRO_SOURCE, OnSourceSelChange)
    ON_CBN_CLOSEUP(IDC_MACRO_SOURCE, OnSourceCloseUp)
    ON_CBN_EDITCHANGE(IDC_MACRO_NAME, OnNameEditChange)
    ON_CBN_SELCHANGE(IDC_MACRO_NAME, OnNameSelChange)
    ON_BN_CLICKED(IDC_MACRO_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_EXISTING_COPY, OnInsertCopy)
    ON_BN_CLICKED(IDC_EXISTING_CALL, OnInsertCall)
    ON_BN_CLICKED(IDC_EXISTING_CANCEL, OnCancel)
END_MESSAGE_MAP()

CExistingMacrosDlg::CExistingMacrosDlg(COrvaBaseDoc* document, CView* view, const CString& userFile,
                                       const CString& workgroupFile, CWnd* parent)
    : CMacroSourceDlg(IDD_EXISTING_MACROS, document, parent), m_view(view)
{
    m_userFile = userFile;
    m_workgroupFile = workgroupFile;
    if (document) {
        // Taken before the dialog can change anything, so that PutStateBack can restore the
        // document as it was found.
        m_savedUser = *document->GetUserScriptFileName();
        m_savedWorkgroup = *document->GetWorkgroupScriptFileName();
        document->GetMRUScriptInfo(m_savedType, m_savedMacro, m_savedOther, m_savedCompatible);
        m_otherFile = m_savedOther;
    }
}

void CExistingMacrosDlg::DoDataExchange(CDataExchange* pDX)
{
    CMacroSourceDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EXISTING_COPY, m_copy);
    DDX_Control(pDX, IDC_EXISTING_CALL, m_call);
    // Filled during the first load, once the controls are attached. The count test keeps later
    // exchanges from filling it again. The list ends at the session source, so compatible scripts
    // are not offered.
    if (!pDX->m_bSaveAndValidate && m_sources.GetCount() == 0)
        FillSources(MACROTYPE_SESSION + 1);
}

BOOL CExistingMacrosDlg::OnInitDialog()
{
    CMacroSourceDlg::OnInitDialog();
    Refresh();
    GotoDlgCtrl(&m_names);
    return FALSE;
}

void CExistingMacrosDlg::Refresh()
{
    m_script = SourceScript(m_source);
    ShowFileControls();
    // The text in the field is carried over to the new source and selected there if the list has
    // exactly that name.
    FillNames(NameText());
    UINT info = 0;
    if (m_source <= MACROTYPE_WORKGROUP && !SourceHasFile(m_source))
        info = m_source == MACROTYPE_USER ? IDS_MACRO_NO_USER_FILE : IDS_MACRO_NO_WORKGROUP_FILE;
    ShowNameArea(info);
    UpdateDescription(ListedName(NameText()));
}

// Returns the text itself if the list has it with the same case, otherwise an empty string. With
// "Main" listed, "main" gives an empty string, which disables both insert buttons.
CString CExistingMacrosDlg::ListedName(const CString& text) const
{
    // Typed text that is not an entry of the list names no macro.
    const int found = text.IsEmpty() ? CB_ERR : m_names.FindStringExact(-1, text);
    CString item;
    if (found != CB_ERR)
        m_names.GetLBText(found, item);
    return item == text ? item : CString();
}

void CExistingMacrosDlg::UpdateDescription(const CString& name)
{
    // Both insert buttons act on this name and not on the edit field, so it has to be updated with
    // every change of text or source.
    m_selected = name;
    m_description.SetWindowText(name.IsEmpty() ? CString() : Description(name));
    BOOL insert = FALSE;
    // A session macro needs to exist, while one from a file must also be runnable.
    if (!name.IsEmpty())
        insert = m_source == MACROTYPE_SESSION ? Exists(name) : SourceHasFile(m_source) && IsRunnable(name);
    m_copy.EnableWindow(insert);
    m_call.EnableWindow(insert);
}

void CExistingMacrosDlg::OnSourceSelChange()
{
    const int selected = m_sources.GetCurSel();
    // Choosing the same source again does nothing, so the typed name is left alone.
    if (selected == CB_ERR || selected == m_source)
        return;
    m_source = selected;
    Refresh();
}

void CExistingMacrosDlg::OnSourceCloseUp() { GotoDlgCtrl(&m_names); }

void CExistingMacrosDlg::OnNameSelChange()
{
    // The edit field shows the entry only after this notice.
    CString item;
    if (m_names.GetCurSel() != CB_ERR)
        m_names.GetLBText(m_names.GetCurSel(), item);
    UpdateDescription(item);
}

void CExistingMacrosDlg::OnNameEditChange() { UpdateDescription(ListedName(NameText())); }

void CExistingMacrosDlg::OnBrowse()
{
    if (m_source == MACROTYPE_USER || m_source == MACROTYPE_WORKGROUP) {
        if (COrvaBaseView* view = DYNAMIC_DOWNCAST(COrvaBaseView, m_view))
            view->DoSessionOptionsDialog(this, 3);
        if (m_document) {
            m_userFile = *m_document->GetUserScriptFileName();
            m_workgroupFile = *m_document->GetWorkgroupScriptFileName();
        }
    } else if (m_source == MACROTYPE_OTHER) {
        // The browse comes first in the expression: with the operands swapped, it would be skipped
        // once m_otherChanged is TRUE. The flag stays set after a later cancel.
        m_otherChanged = BrowseOtherFile(m_browseFolder) || m_otherChanged;
    }
    Refresh();
}

void CExistingMacrosDlg::OnInsertCopy()
{
    // The text is fetched before PutStateBack, which may make the document replace the script that
    // m_script points to.
    if (m_script)
        m_script->GetMacroText(m_selected, m_resultText);
    // The empty name tells ShowMacroExistDlg to hand on the text instead of a call.
    m_resultName.Empty();
    PutStateBack();
    EndDialog(IDOK);
}

void CExistingMacrosDlg::OnInsertCall()
{
    m_resultName = m_selected;
    PutStateBack();
    EndDialog(IDOK);
}

void CExistingMacrosDlg::OnCancel()
{
    // All three ways out restore the document first, so browsing here leaves no trace in the
    // session's settings.
    PutStateBack();
    EndDialog(IDCANCEL);
}

void CExistingMacrosDlg::PutStateBack()
{
    if (!m_document)
        return;
    m_document->SetMRUScriptInfo(m_savedType, m_savedMacro, m_savedOther, m_savedCompatible);
    // File names are set again only if they differ, which avoids a needless change to the
    // document.
    if (*m_document->GetUserScriptFileName() != m_savedUser)
        m_document->SetUserScriptFileName(m_savedUser);
    if (*m_document->GetWorkgroupScriptFileName() != m_savedWorkgroup)
        m_document->SetWorkgroupScriptFileName(m_savedWorkgroup);
    // The other file has no name to compare, so m_otherChanged records that a browse replaced it.
    if (m_otherChanged)
        m_document->UpdateOtherFileScript(m_savedOther);
}

IMPLEMENT_DYNAMIC(COpenMacroFileDlg, CFileDialog)
