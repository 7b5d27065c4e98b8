/*
 * Runs the session options sheet: it gathers settings from the document and through events, shows
 * them on four pages and writes them back after OK. RunSessionOptionsSheet drives the sequence,
 * with each page living on its stack for the length of the dialog. The capture and paste pages
 * convert through ExchangeSettings, while the conversion and macro pages have their members set
 * directly. Loading forces stored numbers into the range of the controls, and the pages'
 * DoDataExchange checks what the user enters. CFileFinder supplies the macro names for the lists,
 * and CFileOpenBrowseDialog picks the capture file.
 */
#include "sessopts.h"
#include "sessoptsres.h"

#include <host/hostapp.h>
#include <modstart.h>

#include <allemdoc.h>
#include <basedoc.h>
#include <capture.h>
#include <events.h>
#include <orvaview.h>

namespace {

// The upper limit of all four pause and echo times, shared by Clamp, the spin buttons and the DDV
// check so that they accept the same range.
const int kMaxPaceMs = 0x7fff;
// Applied three times: stored text is cut to it, typing is limited to it, and DDV_MaxChars checks
// it.
const int kBlankLineChars = 8;

// The position of a string is the value stored in CapEOL, so the order is part of the saved
// format. The paste table works the same way for TranEOL but has one entry fewer.
const UINT kCaptureEols[] = {IDS_EOL_NONE, IDS_EOL_SAVE_CR, IDS_EOL_SAVE_CRLF, IDS_EOL_SAVE_LF, IDS_EOL_DEFAULT};
const UINT kPasteEols[] = {IDS_EOL_NONE, IDS_EOL_SEND_CR, IDS_EOL_SEND_CRLF, IDS_EOL_SEND_LF};

struct CodePageString {
    UINT codePage;
    UINT string;
};
const CodePageString kCodePages[] = {
    {437, IDS_CONV_437}, {850, IDS_CONV_850}, {852, IDS_CONV_852}, {855, IDS_CONV_855},
    {857, IDS_CONV_857}, {860, IDS_CONV_860}, {861, IDS_CONV_861}, {863, IDS_CONV_863},
    {865, IDS_CONV_865}, {866, IDS_CONV_866}, {869, IDS_CONV_869},
};

// Pairs of a control ID and a help number, ended by the pair 0, 0. Controls that form one choice
// share a number, such as overwrite, append and prompt.
const DWORD kCaptureHelp[] = {IDC_CAP_FILE, 153001, IDC_CAP_BROWSE, 153002, IDC_CAP_TEXT_ONLY, 153003,
                              IDC_CAP_ALL_DATA, 153003, IDC_SESSOPT_EOL, 153004, IDC_CAP_OVERWRITE, 153005,
                              IDC_CAP_APPEND, 153005, IDC_CAP_PROMPT, 153005, 0, 0};
const DWORD kPasteHelp[] = {IDC_PASTE_CHAR_PAUSE, 153011, IDC_PASTE_CHAR_PAUSE_MS, 153011,
                            IDC_PASTE_CHAR_ECHO, 153012, IDC_PASTE_CHAR_ECHO_MS, 153012,
                            IDC_PASTE_LINE_PAUSE, 153013, IDC_PASTE_LINE_PAUSE_MS, 153013,
                            IDC_PASTE_LINE_ECHO, 153014, IDC_PASTE_LINE_ECHO_MS, 153014,
                            IDC_SESSOPT_EOL, 153015, IDC_PASTE_BLANK, 153016, 0, 0};
const DWORD kConversionHelp[] = {IDC_CONV_PASTES, 153021, IDC_CONV_TRANSFERS, 153022, IDC_CONV_SET, 153023, 0, 0};
const DWORD kMacroHelp[] = {IDC_MACRO_USER_FILE, 153031, IDC_MACRO_WORKGROUP_FILE, 153032, 0, 0};
const DWORD kSheetHelp[] = {IDOK, 153041, IDCANCEL, 153042, ID_APPLY_NOW, 153043, 0, 0};

// Clears the list first, so filling twice leaves no duplicates. The combo box must be unsorted,
// because AddString would otherwise reorder the rows and a position would no longer equal the
// table index.
void FillCombo(CComboBox& combo, const UINT* ids, int count, LPCSTR key, LANGID language)
{
    combo.ResetContent();
    for (int i = 0; i < count; ++i)
        combo.AddString(CLocalizedString(ids[i], key, language));
}

// The folder of a host directory kind, ending in "\" unless empty.
CString MacroFolder(int kind)
{
    CString folder;
    // Without a host application the folder stays empty, and MacroPath then returns the bare file
    // name.
    if (CHostApp* app = OrvaGetHostApp())
        app->GetDirectory(folder, kind, "");
    // The empty test must come first, as the last character of an empty string would be read at
    // index -1.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    return folder;
}

// A file path cut to its name without the folder and the extension.
CString BareName(const CString& path)
{
    // "C:\m\login.cvm" becomes "login.cvm" here and "login" below. Without a backslash ReverseFind
    // gives -1, so Mid(0) keeps the whole text.
    CString name = path.Mid(path.ReverseFind('\\') + 1);
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

// A name of the Macros page made a path of its folder, ".cvm" added when it has no extension.
CString MacroPath(CString name, int kind)
{
    // Any dot counts as an extension: "login" becomes "login.cvm", while "login.txt" stays as it
    // is.
    if (name.Find('.') < 0)
        name += ".cvm";
    return MacroFolder(kind) + name;
}

// Brings a stored time into 0 to 32767: -5 becomes 0 and 40000 becomes 32767.
int Clamp(LONG value) { return value < 0 ? 0 : value > kMaxPaceMs ? kMaxPaceMs : int(value); }

}  // namespace

// ---- Capture -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCapturePropertiesPage, CLocalizedPropertyPage)
    ON_BN_CLICKED(IDC_CAP_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CCapturePropertiesPage::CCapturePropertiesPage(LPCSTR moduleKey, LANGID language)
    : CLocalizedPropertyPage(IDD_SESSOPT_CAPTURE, moduleKey, language)
{
    SetHelpMap(IDS_SESSOPT_HELP_FILE, kCaptureHelp);
}

// Values are checked only on the way to the page, so that each has a matching control; on the way
// back the members are stored as they are.
void CCapturePropertiesPage::ExchangeSettings(CTextxferConfig& config, BOOL toPage)
{
    if (toPage) {
        m_defaultFile = config.CapDefFileName;
        m_captureType = config.CapFileType == 1 ? 1 : 0;
        // CapEOL is valid from 0 to 4 here; a stored 7 or -1 selects the first entry.
        m_eolIndex = config.CapEOL >= 0 && config.CapEOL < int(std::size(kCaptureEols)) ? config.CapEOL : 0;
        // The stored value doubles as the button position in the radio group that starts at
        // IDC_CAP_OVERWRITE. Anything outside the range becomes TEXT_CAP_ASK, the choice that does
        // not overwrite unasked.
        m_existing = config.CapOverWrite >= TEXT_CAP_OVERWRITE && config.CapOverWrite <= TEXT_CAP_ASK
                         ? config.CapOverWrite : TEXT_CAP_ASK;
    } else {
        config.CapDefFileName = m_defaultFile;
        config.CapFileType = m_captureType;
        config.CapEOL = m_eolIndex;
        config.CapOverWrite = m_existing;
    }
}

BOOL CCapturePropertiesPage::OnInitDialog()
{
    // Filled before the base call, so that the list has rows when DDX_CBIndex selects m_eolIndex.
    if (m_eolCombo.SubclassDlgItem(IDC_SESSOPT_EOL, this))
        FillCombo(m_eolCombo, kCaptureEols, int(std::size(kCaptureEols)), m_strModuleKey, m_langID);
    return CLocalizedPropertyPage::OnInitDialog();
}

void CCapturePropertiesPage::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CAP_FILE, m_defaultFile);
    DDX_Radio(pDX, IDC_CAP_TEXT_ONLY, m_captureType);
    DDX_CBIndex(pDX, IDC_SESSOPT_EOL, m_eolIndex);
    DDX_Radio(pDX, IDC_CAP_OVERWRITE, m_existing);
}

void CCapturePropertiesPage::OnBrowse()
{
    // Saves all pending edits of the page first, because UpdateData(FALSE) at the end rewrites
    // every control from the members.
    if (!UpdateData(TRUE))
        return;
    CFileOpenBrowseDialog dialog(m_defaultFile, CLocalizedString(IDS_SESSOPT_FILTER, m_strModuleKey, m_langID),
                                 m_strModuleKey, m_langID);
    // lpstrTitle keeps only a pointer, so this string has to live until DoModal returns.
    CLocalizedString title(IDS_SESSOPT_SELECT_CAPTURE, m_strModuleKey, m_langID);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return;
    m_defaultFile = dialog.GetPathName();
    UpdateData(FALSE);
}

// ---- Paste ---------------------------------------------------------------------------

CPastePropertiesPage::CPastePropertiesPage(LPCSTR moduleKey, LANGID language)
    : CLocalizedPropertyPage(IDD_SESSOPT_PASTE, moduleKey, language)
{
    SetHelpMap(IDS_SESSOPT_HELP_FILE, kPasteHelp);
}

// The method keeps its own words; out-of-range times are shown as the nearest valid ones.
void CPastePropertiesPage::ExchangeSettings(CommPaceConfig& pace, CTextxferConfig& config, BOOL toPage)
{
    // Each time is followed by its on/off flag: words 0 to 3 hold character pause and echo, words
    // 5 to 8 line pause and echo.
    LONG* w = pace.words;
    if (toPage) {
        m_charPauseMs = Clamp(w[0]);
        m_charPause = w[1] != 0;
        m_charEchoMs = Clamp(w[2]);
        m_charEcho = w[3] != 0;
        // Word 4 is skipped in both directions, so whatever COMM_EVENT_GETPACE put there goes back
        // unchanged with COMM_EVENT_SETPACE.
        m_linePauseMs = Clamp(w[5]);
        m_linePause = w[6] != 0;
        m_lineEchoMs = Clamp(w[7]);
        m_lineEcho = w[8] != 0;
        m_eolIndex = config.TranEOL >= 0 && config.TranEOL < int(std::size(kPasteEols)) ? config.TranEOL : 0;
        // A longer stored text would fail DDV_MaxChars, and the user could not leave the page
        // without editing it.
        m_blankLine = config.TranBlankReplace.Left(kBlankLineChars);
    } else {
        w[0] = m_charPauseMs;
        w[1] = m_charPause;
        w[2] = m_charEchoMs;
        w[3] = m_charEcho;
        w[5] = m_linePauseMs;
        w[6] = m_linePause;
        w[7] = m_lineEchoMs;
        w[8] = m_lineEcho;
        config.TranEOL = m_eolIndex;
        config.TranBlankReplace = m_blankLine;
    }
}

BOOL CPastePropertiesPage::OnInitDialog()
{
    if (m_eolCombo.SubclassDlgItem(IDC_SESSOPT_EOL, this))
        FillCombo(m_eolCombo, kPasteEols, int(std::size(kPasteEols)), m_strModuleKey, m_langID);
    // Has to come before the spin setup: the spin members get their windows through DDX_Control in
    // the first data exchange.
    CLocalizedPropertyPage::OnInitDialog();
    struct {
        CSpinButtonCtrl& spin;
        int edit;
        int value;
    } spins[] = {{m_charEchoSpin, IDC_PASTE_CHAR_ECHO_MS, m_charEchoMs},
                 {m_charPauseSpin, IDC_PASTE_CHAR_PAUSE_MS, m_charPauseMs},
                 {m_lineEchoSpin, IDC_PASTE_LINE_ECHO_MS, m_lineEchoMs},
                 {m_linePauseSpin, IDC_PASTE_LINE_PAUSE_MS, m_linePauseMs}};
    // The range is set before the position, because a position is held to the current range and a
    // large time would be cut by the default one.
    for (auto& s : spins) {
        if (!s.spin.GetSafeHwnd())
            continue;
        s.spin.SetBuddy(GetDlgItem(s.edit));
        s.spin.SetRange32(0, kMaxPaceMs);
        s.spin.SetPos32(s.value);
    }
    SendDlgItemMessage(IDC_PASTE_BLANK, EM_LIMITTEXT, kBlankLineChars, 0);
    return TRUE;
}

void CPastePropertiesPage::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PASTE_LINE_PAUSE_SPIN, m_linePauseSpin);
    DDX_Control(pDX, IDC_PASTE_LINE_ECHO_SPIN, m_lineEchoSpin);
    DDX_Control(pDX, IDC_PASTE_CHAR_PAUSE_SPIN, m_charPauseSpin);
    DDX_Control(pDX, IDC_PASTE_CHAR_ECHO_SPIN, m_charEchoSpin);
    DDX_Text(pDX, IDC_PASTE_BLANK, m_blankLine);
    DDV_MaxChars(pDX, m_blankLine, kBlankLineChars);
    struct {
        int id;
        int& value;
    } numbers[] = {{IDC_PASTE_CHAR_PAUSE_MS, m_charPauseMs}, {IDC_PASTE_CHAR_ECHO_MS, m_charEchoMs},
                   {IDC_PASTE_LINE_PAUSE_MS, m_linePauseMs}, {IDC_PASTE_LINE_ECHO_MS, m_lineEchoMs}};
    // Each entry refers to the page's member, so DDX_Text writes straight into it. The range check
    // follows its own field at once, so a failure puts the focus on that field.
    for (auto& n : numbers) {
        DDX_Text(pDX, n.id, n.value);
        DDV_MinMaxInt(pDX, n.value, 0, kMaxPaceMs);
    }
    DDX_Check(pDX, IDC_PASTE_CHAR_PAUSE, m_charPause);
    DDX_Check(pDX, IDC_PASTE_CHAR_ECHO, m_charEcho);
    DDX_CBIndex(pDX, IDC_SESSOPT_EOL, m_eolIndex);
    DDX_Check(pDX, IDC_PASTE_LINE_PAUSE, m_linePause);
    DDX_Check(pDX, IDC_PASTE_LINE_ECHO, m_lineEcho);
}

// ---- Character Conversion ------------------------------------------------------------

CCharacterConversionPage::CCharacterConversionPage(LPCSTR moduleKey, LANGID language)
    : CLocalizedPropertyPage(IDD_SESSOPT_CONVERSION, moduleKey, language)
{
    SetHelpMap(IDS_SESSOPT_HELP_FILE, kConversionHelp);
}

CString CCharacterConversionPage::CodePageName(UINT codePage, LPCSTR moduleKey, LANGID language)
{
    // Stays in effect when no table row matches: 850 finds its own string, while 1252 ends with
    // IDS_CONV_CURRENT.
    UINT id = IDS_CONV_CURRENT;
    for (const CodePageString& c : kCodePages)
        if (c.codePage == codePage)
            id = c.string;
    return CLocalizedString(id, moduleKey, language);
}

CString CharacterSetName(BOOL pcFileFormat, LPCSTR moduleKey, LANGID language)
{
    // FALSE names the ANSI set; TRUE names the code page reported by GetKBCodePage, by way of the
    // table in CodePageName.
    return pcFileFormat ? CCharacterConversionPage::CodePageName(GetKBCodePage(), moduleKey, language)
                        : CString(CLocalizedString(IDS_CONV_ANSI, moduleKey, language));
}

void CCharacterConversionPage::GetConversionName(CString& out, int which)
{
    out = CharacterSetName(which != 0, m_strModuleKey, m_langID);
}

BOOL CCharacterConversionPage::OnInitDialog()
{
    if (CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_CONV_SET))) {
        list->ResetContent();
        // The order fixes the meaning of m_setIndex: 0 is ANSI and 1 the PC set, which
        // RunSessionOptionsSheet later tests with == 1.
        for (int which = 0; which < 2; ++which) {
            CString name;
            GetConversionName(name, which);
            list->AddString(name);
        }
    }
    return CLocalizedPropertyPage::OnInitDialog();
}

void CCharacterConversionPage::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_CONV_PASTES, m_pastesAndCaptures);
    DDX_Check(pDX, IDC_CONV_TRANSFERS, m_fileTransfers);
    DDX_CBIndex(pDX, IDC_CONV_SET, m_setIndex);
}

// ---- Macros --------------------------------------------------------------------------

CMacroPropertiesPage::CMacroPropertiesPage(LPCSTR moduleKey, LANGID language)
    : CLocalizedPropertyPage(IDD_SESSOPT_MACROS, moduleKey, language)
{
    SetHelpMap(IDS_SESSOPT_HELP_FILE, kMacroHelp);
}

// Lists the bare names of the folder's .cvm files, then adds the default and current names if the
// search did not bring them, so both can be chosen even when their files lie elsewhere.
void CMacroPropertiesPage::FillList(CComboBox& list, int folderKind, const CString& defaultName,
                                    const CString& current)
{
    CString folder = MacroFolder(folderKind);
    // Mask 0 makes the finder pass over directories, even one whose name ends in .cvm.
    CFileFinder finder(folder + "*.cvm", 0);
    WIN32_FIND_DATAA found;
    // FindNext returns an error code, so 0 means that an entry was found.
    while (finder.FindNext(&found) == 0)
        list.AddString(BareName(found.cFileName));
    // FindStringExact ignores case, so "Login" is not added beside "login". Empty names are left
    // out.
    for (const CString* name : {&defaultName, &current})
        if (!name->IsEmpty() && list.FindStringExact(-1, *name) == CB_ERR)
            list.AddString(*name);
}

BOOL CMacroPropertiesPage::OnInitDialog()
{
    // Can precede the filling on this page, because DoDataExchange loads no controls; the current
    // names are selected by the loop at the end.
    CLocalizedPropertyPage::OnInitDialog();
    if (m_userCombo.SubclassDlgItem(IDC_MACRO_USER_FILE, this))
        FillList(m_userCombo, HOSTDIR_USER_MACROS, m_defaultUser, m_userName);
    if (m_workgroupCombo.SubclassDlgItem(IDC_MACRO_WORKGROUP_FILE, this))
        FillList(m_workgroupCombo, HOSTDIR_WORKGROUP_MACROS, m_defaultWorkgroup, m_workgroupName);
    // The current names are selected (an exact match; the text otherwise).
    for (CComboBox* list : {&m_userCombo, &m_workgroupCombo}) {
        const CString& name = list == &m_userCombo ? m_userName : m_workgroupName;
        // A combo box that could not be subclassed has no window and is passed over.
        if (!list->GetSafeHwnd())
            continue;
        int at = list->FindStringExact(-1, name);
        if (at != CB_ERR)
            list->SetCurSel(at);
        else
            list->SetWindowText(name);
    }
    return TRUE;
}

// A name must be present and free of backslashes, since MacroPath puts the folder in front. Fail
// throws an exception, so the control to receive the focus has to be prepared before it, and
// nothing after a failed check runs.
void CMacroPropertiesPage::ValidateName(CDataExchange* pDX, int nIDC, const CString& name)
{
    UINT message = name.IsEmpty() ? IDS_SESSOPT_NO_NAME : name.Find('\\') >= 0 ? IDS_SESSOPT_BAD_PATH : 0;
    if (!message)
        return;
    LocalizedMessageBox(message, m_strModuleKey, m_langID, MB_OK, -1);
    pDX->PrepareEditCtrl(nIDC);
    pDX->Fail();
}

void CMacroPropertiesPage::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedPropertyPage::DoDataExchange(pDX);
    // Only saving is handled here; OnInitDialog puts the names into the controls.
    if (!pDX->m_bSaveAndValidate)
        return;
    GetDlgItemText(IDC_MACRO_USER_FILE, m_userName);
    GetDlgItemText(IDC_MACRO_WORKGROUP_FILE, m_workgroupName);
    // Trimmed before the check, so a name made of blanks alone is rejected as empty.
    m_userName.Trim();
    m_workgroupName.Trim();
    ValidateName(pDX, IDC_MACRO_USER_FILE, m_userName);
    ValidateName(pDX, IDC_MACRO_WORKGROUP_FILE, m_workgroupName);
}

BOOL CMacroPropertiesPage::OnApply()
{
    // The names are tested first, so with either one empty the base OnApply is not called and the
    // result is FALSE.
    return !m_userName.IsEmpty() && !m_workgroupName.IsEmpty() && CLocalizedPropertyPage::OnApply();
}

// ---- the file finder and the browse dialog -------------------------------------------

CFileFinder::CFileFinder(LPCSTR pattern, DWORD attributeMask) : m_pattern(pattern ? pattern : ""), m_mask(attributeMask)
{
    // "C:\m\*.cvm" gives "C:\m\"; a pattern without a backslash gives an empty folder, which is
    // then resolved as the current directory.
    CString folder = m_pattern.Left(m_pattern.ReverseFind('\\') + 1);
    char full[MAX_PATH] = {};
    DWORD length = ::GetFullPathNameA(folder.IsEmpty() ? "." : (LPCSTR)folder, MAX_PATH, full, nullptr);
    // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small; in
    // both cases the buffer is not used.
    if (length > 0 && length < MAX_PATH)
        m_folder = full;
    if (m_folder.IsEmpty() || m_folder[m_folder.GetLength() - 1] != '\\')
        m_folder += '\\';
}

CFileFinder::~CFileFinder()
{
    // Covers a scan abandoned before its end. FindNext resets the handle after closing it, so it
    // is not closed twice.
    if (m_find != INVALID_HANDLE_VALUE)
        ::FindClose(m_find);
}

// Returns 0 with the next entry, or ERROR_NO_MORE_FILES once the scan has ended or could not
// start. A null pointer is allowed and only advances the scan and the count.
DWORD CFileFinder::FindNext(WIN32_FIND_DATAA* found)
{
    WIN32_FIND_DATAA data;
    for (;;) {
        // FindFirstFileA opens the search and delivers the first entry in one step, so the first
        // call differs from later ones. The flag is cleared before the attempt, so a failed start
        // is not retried.
        if (m_first) {
            m_first = FALSE;
            m_find = ::FindFirstFileA(m_pattern, &data);
            if (m_find == INVALID_HANDLE_VALUE)
                return ERROR_NO_MORE_FILES;
        } else if (m_find == INVALID_HANDLE_VALUE) {
            return ERROR_NO_MORE_FILES;
        } else if (!::FindNextFileA(m_find, &data)) {
            ::FindClose(m_find);
            m_find = INVALID_HANDLE_VALUE;
            return ERROR_NO_MORE_FILES;
        }
        // Directories, including "." and "..", are skipped unless the mask asks for them; the loop
        // then moves on without counting the entry.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(m_mask & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        ++m_count;
        if (found)
            *found = data;
        return 0;
    }
}

CFileOpenBrowseDialog::CFileOpenBrowseDialog(LPCSTR fileName, LPCSTR filter, LPCSTR moduleKey, LANGID language)
    : CLocalizedFileDialog(TRUE, nullptr, fileName, OFN_HIDEREADONLY, filter, nullptr, moduleKey, language)
{
}

void CFileOpenBrowseDialog::OnInitDone()
{
    CLocalizedFileDialog::OnInitDone();
    // The dialog is built as an Open dialog, so its confirming button is relabelled once the
    // controls exist.
    SetControlText(IDOK, CLocalizedString(IDS_SESSOPT_OK, m_strModuleKey, m_langID));
}

// ---- the sheet -----------------------------------------------------------------------

BOOL RunSessionOptionsSheet(COrvaBaseView* view, CWnd* parent, int firstPage)
{
    // Returns FALSE when there is no view or document and when the sheet ends with anything but
    // OK; TRUE means that the settings were written back.
    COrvaBaseDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc)
        return FALSE;
    LPCSTR key = g_moduleDescriptor.moduleKey;
    LANGID language = doc->GetSessionLangID();
    // Null for a document of another class. Such a session still gets all four pages, but its
    // conversion choices are neither loaded nor saved.
    CAllEmDoc* em = DYNAMIC_DOWNCAST(CAllEmDoc, doc);
    CCaptureSession* capture = em ? em->GetCaptureSession() : nullptr;
    CTextxferConfig localConfig;
    // A reference, not a copy: with a capture session, the event below and the write-back after OK
    // change its live settings directly. Otherwise the local object carries the values between the
    // events.
    CTextxferConfig& config = capture ? capture->m_settings : localConfig;
    IEventManager* events = doc->GetEventManager();

    // A firstPage of 0 to 3 follows the order of the AddPage calls, so 2 opens Character
    // Conversion; other values open the first page.
    CLocalizedPropertySheet sheet(IDS_SESSOPT_CAPTION, key, language, parent,
                                  UINT(firstPage >= 0 && firstPage <= 3 ? firstPage : 0));
    sheet.SetHelpMap(IDS_SESSOPT_HELP_FILE, kSheetHelp);
    CCapturePropertiesPage capturePage(key, language);
    CPastePropertiesPage pastePage(key, language);
    CCharacterConversionPage conversionPage(key, language);
    CMacroPropertiesPage macroPage(key, language);

    // Zeroed so that the paste page shows zero times and cleared boxes if nothing answers the
    // event.
    CommPaceConfig pace = {};
    {
        // The handlers fill pace and config through the addresses passed to Fire. The block
        // destroys the registrations before the sheet opens, and a failed registration just leaves
        // its structure as it was.
        CEventRegistration getPace(events);
        if (SUCCEEDED(getPace.RegisterEvent(COMM_EVENT_GETPACE)))
            getPace.Fire(reinterpret_cast<EVENTWORD>(&pace));
        CEventRegistration getConfig(events);
        if (SUCCEEDED(getConfig.RegisterEvent(TEXTXFER_EVENT_GETCONFIG)))
            getConfig.Fire(reinterpret_cast<EVENTWORD>(&config));
    }
    // Must follow the events, which supply the values loaded here.
    capturePage.ExchangeSettings(config, TRUE);
    pastePage.ExchangeSettings(pace, config, TRUE);
    if (em) {
        conversionPage.m_pastesAndCaptures = em->GetTextTranslate() ? 1 : 0;
        conversionPage.m_fileTransfers = em->GetBinaryTranslate() ? 1 : 0;
        conversionPage.m_setIndex = em->GetPCFileFormat() ? 1 : 0;
    }
    // The pages show names without folder and extension; MacroPath adds both again after OK.
    macroPage.m_userName = BareName(*doc->GetUserScriptFileName());
    macroPage.m_workgroupName = BareName(*doc->GetWorkgroupScriptFileName());
    CString name;
    if (doc->GetDefaultUserScriptFileName(name))
        macroPage.m_defaultUser = BareName(name);
    if (doc->GetDefaultWorkgroupScriptFileName(name))
        macroPage.m_defaultWorkgroup = BareName(name);

    // AddPage keeps pointers to these local objects, so they have to stay alive until DoModal
    // returns.
    sheet.AddPage(&capturePage);
    sheet.AddPage(&pastePage);
    sheet.AddPage(&conversionPage);
    sheet.AddPage(&macroPage);
    if (sheet.DoModal() != IDOK)
        return FALSE;

    // The pages go into the same pace and config objects that were filled earlier, so fields
    // without a control keep their fetched values when the set events send them out.
    capturePage.ExchangeSettings(config, FALSE);
    pastePage.ExchangeSettings(pace, config, FALSE);
    {
        CEventRegistration setPace(events);
        if (SUCCEEDED(setPace.RegisterEvent(COMM_EVENT_SETPACE)))
            setPace.Fire(reinterpret_cast<EVENTWORD>(&pace));
        CEventRegistration setConfig(events);
        if (SUCCEEDED(setConfig.RegisterEvent(TEXTXFER_EVENT_SETCONFIG)))
            setConfig.Fire(reinterpret_cast<EVENTWORD>(&config));
    }
    if (em)
        em->SetTranslateFlags(conversionPage.m_pastesAndCaptures, conversionPage.m_fileTransfers,
                              conversionPage.m_setIndex == 1);
    CString user = MacroPath(macroPage.m_userName, HOSTDIR_USER_MACROS);
    CString workgroup = MacroPath(macroPage.m_workgroupName, HOSTDIR_WORKGROUP_MACROS);
    doc->SetUserScriptFileName(user);
    doc->SetWorkgroupScriptFileName(workgroup);
    // Marks the document as changed after every OK, without comparing old and new values.
    doc->SetModifiedFlag(TRUE);
    return TRUE;
}
