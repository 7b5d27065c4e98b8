/*
 * Offers the compiled key maps that fit the session's terminal family and carries the user's
 * choice back as a path and a display name. FillList rebuilds m_maps from the built-in entry and
 * the scanned folders, ShowMaps copies it into the list box, and OnSelchangeList looks the
 * selected name up in it to get m_mapPath. Because Rescan changes m_maps alone, ShowMaps has to
 * follow it for the list to agree. ExchangeSettings moves the choice between dialog and session,
 * and m_bAccepted tells whether the dialog ended with a choice to keep.
 */
#include "kbmapdlg.h"
#include "kbmapdlgres.h"

#include <host/hostapp.h>
#include <modstart.h>

#include <allemdoc.h>
#include <sesskeymap.h>

#include <cstring>

namespace {

// Pairs of control id and help number, closed by a pair of zeros. A label carries the same number
// as the control it names.
const DWORD kMapsHelp[] = {IDC_KBMAP_SHOW, 154010, IDC_KBMAP_SHOW_LABEL, 154010, IDC_KBMAP_LIST, 154001,
                           IDC_KBMAP_LIST_LABEL, 154001, IDOK, 154002, IDCANCEL, 154003,
                           IDC_KBMAP_EDIT, 154004, IDC_KBMAP_NEW, 154005, IDC_KBMAP_DELETE, 154006,
                           IDC_KBMAP_LOCATIONS, 154008, 0, 0};

// Serves both as the default handed to GetDirectory and as the value tested afterwards: while the
// workgroup folder equals it, no workgroup scan takes place.
const char kNoDirectory[] = "<NONE>";
// Where a compiled map keeps its tag and its terminal family.
const size_t kTagOffset = 128, kFamilyOffset = 189, kHeaderRead = 256;

// These three families share their maps: family bytes 1 and 4, an untagged 0 and the "[VT" tag all
// end up here.
bool IsVtFamily(int family) { return family == 1 || family == 5 || family == 6; }

}  // namespace

BOOL KeymapFitsFamily(const BYTE* header, size_t size, int terminalFamily)
{
    // Byte 189 exists from a size of 190 on. The tag bytes at 128 to 130 lie below it, so this one
    // test covers those reads as well.
    if (size <= kFamilyOffset)
        return FALSE;   // too short to say which terminal it is for
    switch (header[kFamilyOffset]) {
    // Family byte 0 leaves the decision to the tag. "[DG" fits family 2, "[VT" or a tag without
    // the bracket fits 1, 5 and 6, and another bracketed tag such as "[XY" fits none.
    case 0: {
        if (header[kTagOffset] != '[')
            return IsVtFamily(terminalFamily);
        if (header[kTagOffset + 1] == 'D' && header[kTagOffset + 2] == 'G')
            return terminalFamily == 2;
        if (header[kTagOffset + 1] == 'V' && header[kTagOffset + 2] == 'T')
            return IsVtFamily(terminalFamily);
        return FALSE;
    }
    case 1:
    case 4: return IsVtFamily(terminalFamily);
    case 2: return terminalFamily == 3;
    case 3: return terminalFamily == 2;
    case 5: return terminalFamily == 4;
    case 6: return terminalFamily == 7;
    default: return FALSE;
    }
}

BEGIN_MESSAGE_MAP(CKeyboardMapsDlg, CLocalizedDialog)
    ON_BN_CLICKED(IDC_KBMAP_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_KBMAP_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_KBMAP_LOCATIONS, OnLocations)
    ON_BN_CLICKED(IDC_KBMAP_NEW, OnNew)
    ON_CBN_SELCHANGE(IDC_KBMAP_SHOW, OnSelchangeShow)
    ON_LBN_SELCHANGE(IDC_KBMAP_LIST, OnSelchangeList)
    ON_LBN_DBLCLK(IDC_KBMAP_LIST, OnDblclkList)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CKeyboardMapsDlg::CKeyboardMapsDlg(IKeymapEngine* engine, int terminalFamily, CView* view, CAllEmDoc* document)
    : CLocalizedDialog(IDD_KEYBOARD_MAPS, g_moduleDescriptor.moduleKey, GetCurrentLangID(), view),
      m_engine(engine),
      m_view(view),
      m_document(document),
      m_family(terminalFamily),
      m_maps(10)
{
    SetHelpMap(IDS_KBMAP_HELP_FILE, kMapsHelp);
}

// Path and display name are copied together so that they stay a pair. A null holder leaves both
// sides as they are. m_bAccepted is not looked at here, so whether to copy back is the caller's
// decision.
void CKeyboardMapsDlg::ExchangeSettings(CSessionKeymap* holder, BOOL toHolder)
{
    if (!holder)
        return;
    if (toHolder) {
        holder->MapName() = m_mapPath;
        holder->MapDisplayName() = m_displayName;
    } else {
        m_mapPath = holder->MapName();
        m_displayName = holder->MapDisplayName();
    }
}

void CKeyboardMapsDlg::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_KBMAP_DELETE, m_delete);
    DDX_Control(pDX, IDC_KBMAP_LIST, m_list);
    DDX_Control(pDX, IDC_KBMAP_SHOW, m_show);
    // Loading selects the entry by its name, so the list must be filled before UpdateData(FALSE).
    // Saving reads the selected entry's text back into m_displayName.
    DDX_LBString(pDX, IDC_KBMAP_LIST, m_displayName);
    DDX_CBIndex(pDX, IDC_KBMAP_SHOW, m_showIndex);
}

BOOL CKeyboardMapsDlg::OnInitDialog()
{
    // The base call runs the first data exchange, which attaches the control members used below.
    CLocalizedDialog::OnInitDialog();
    m_show.ResetContent();
    static const struct { UINT text; int filter; } kShow[] = {
        {IDS_KBMAP_SHOW_ALL, 0}, {IDS_KBMAP_SHOW_USER, 1}, {IDS_KBMAP_SHOW_WORKGROUP, 2}};
    for (const auto& entry : kShow) {
        // The filter travels with the entry as item data, so ShowFilter does not depend on the
        // position at which the combo box placed the text.
        int at = m_show.AddString(CLocalizedString(entry.text, m_strModuleKey, m_langID));
        if (at >= 0)
            m_show.SetItemData(at, DWORD_PTR(entry.filter));
    }
    // Selected before the scan, because FillList reads the filter from this combo box once the
    // window exists.
    m_show.SelectString(-1, CLocalizedString(IDS_KBMAP_SHOW_ALL, m_strModuleKey, m_langID));
    m_showFilter = 0;
    if (!m_bScanned)
        Rescan();
    m_list.SetFocus();
    ShowMaps();
    EnableDelete();
    // Without a keymap engine there is no editor to run.
    for (int id : {IDC_KBMAP_EDIT, IDC_KBMAP_NEW})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(m_engine != nullptr);
    return TRUE;
}

void CKeyboardMapsDlg::OnOK()
{
    m_bAccepted = TRUE;
    CLocalizedDialog::OnOK();
}

void CKeyboardMapsDlg::OnCancel()
{
    m_bAccepted = FALSE;
    CLocalizedDialog::OnCancel();
}

int CKeyboardMapsDlg::ShowFilter()
{
    // No selection counts as filter 0, all maps.
    int at = m_show.GetCurSel();
    return at >= 0 ? int(m_show.GetItemData(at)) : 0;
}

void CKeyboardMapsDlg::Rescan()
{
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    FillList();
    m_bScanned = TRUE;
    ::SetCursor(old);
}

void CKeyboardMapsDlg::FillList()
{
    // With a window, the filter comes from the combo box; without one, m_showFilter keeps its
    // value.
    if (m_hWnd) {
        UpdateData(TRUE);
        m_showFilter = ShowFilter();
    }
    m_maps.RemoveAll();
    // These values stand when there is no host program: the current folder is scanned and no
    // workgroup folder is.
    CString user = ".", workgroup = kNoDirectory;
    if (CHostApp* host = OrvaGetHostApp()) {
        host->GetDirectory(user, HOSTDIR_KEYMAP, ".");
        host->GetDirectory(workgroup, HOSTDIR_KEYMAP_ALT, kNoDirectory);
    }
    const char pattern[] = "*.KBO";
    // The built-in map goes in first, whatever the filter, with an empty path. A file of the same
    // name is then dropped by the duplicate test in ScanDirectory.
    CLocalizedString builtIn(IDS_DEFAULT_KEYMAP, m_strModuleKey, m_langID);
    if (!builtIn.IsEmpty())
        m_maps.SetAt(builtIn, "");
    // The user's folder is scanned before the workgroup's because the first map of a name stays in
    // m_maps.
    if (m_showFilter == 0 || m_showFilter == 1)
        ScanDirectory(user, pattern);
    if ((m_showFilter == 0 || m_showFilter == 2) && workgroup != kNoDirectory)
        ScanDirectory(workgroup, pattern);
}

void CKeyboardMapsDlg::ScanDirectory(const CString& directory, LPCSTR pattern)
{
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(directory + "\\" + pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString path = directory + "\\" + found.cFileName;
        BYTE header[kHeaderRead] = {};
        // The count really read is passed to KeymapFitsFamily as the size, so a short file is
        // judged by its own bytes and not by the zeros behind them.
        DWORD read = 0;
        HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        BOOL ok = file != INVALID_HANDLE_VALUE && ::ReadFile(file, header, sizeof header, &read, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        if (!ok) {
            // An unreadable file is reported and skipped, and the scan goes on with the next one.
            LocalizedMessageBox(IDS_KBMAP_UNABLE_TO_INIT, m_strModuleKey, m_langID, MB_OK, -1);
            continue;
        }
        CString name = found.cFileName;
        // The cut is at the last dot: "a.b.kbo" is listed as "a.b", while ".kbo" gives an empty
        // name and is left out.
        int dot = name.ReverseFind('.');
        if (dot >= 0)
            name = name.Left(dot);
        if (name.IsEmpty() || !KeymapFitsFamily(header, read, m_family))
            continue;
        // Map keys are case-sensitive, so a Lookup would miss OFFICE beside office. The entries
        // are therefore compared one by one without regard to case.
        bool known = false;
        POSITION pos = m_maps.GetStartPosition();
        while (pos && !known) {
            CString key, value;
            m_maps.GetNextAssoc(pos, key, value);
            known = key.CompareNoCase(name) == 0;
        }
        if (!known)
            m_maps.SetAt(name, path);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
}

// Finds the current map by its path, not its name, and derives m_displayName from it. An empty
// m_mapPath matches the built-in entry. When the filter hides the current map, the selection is
// cleared but m_mapPath stays.
void CKeyboardMapsDlg::ShowMaps()
{
    m_list.ResetContent();
    bool chosen = false;
    POSITION pos = m_maps.GetStartPosition();
    while (pos) {
        CString name, path;
        m_maps.GetNextAssoc(pos, name, path);
        m_list.AddString(name);
        if (!chosen && path.CompareNoCase(m_mapPath) == 0) {
            m_displayName = name;
            chosen = true;
        }
    }
    if (chosen)
        UpdateData(FALSE);
    else
        m_list.SetCurSel(-1);
}

void CKeyboardMapsDlg::OnSelchangeShow()
{
    Rescan();
    ShowMaps();
}

void CKeyboardMapsDlg::OnSelchangeList()
{
    UpdateData(TRUE);
    m_showFilter = ShowFilter();
    CString path;
    // A name that is not in m_maps, such as the empty text of no selection, leaves the previous
    // path in force.
    if (m_maps.Lookup(m_displayName, path))
        m_mapPath = path;
    UpdateData(FALSE);
    EnableDelete();
}

// EndDialog is called directly and so bypasses OnOK, which is why m_bAccepted is set here too.
void CKeyboardMapsDlg::EndAccepted()
{
    m_bAccepted = TRUE;
    EndDialog(IDOK);
}

void CKeyboardMapsDlg::OnDblclkList() { EndAccepted(); }

void CKeyboardMapsDlg::OnEdit()
{
    if (!m_engine)
        return;
    // The buffer goes both ways: the editor receives the current path in it and may leave another.
    char buffer[MAX_PATH] = {};
    lstrcpynA(buffer, m_mapPath, MAX_PATH);
    m_engine->EditMap(m_hWnd, m_family, buffer, 0, m_document);
    buffer[MAX_PATH - 1] = 0;
    DWORD attributes = ::GetFileAttributesA(buffer);
    // The editor's path is taken if it names an existing file; otherwise the earlier map stays
    // chosen.
    if (buffer[0] && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        m_mapPath = buffer;
    EndAccepted();
}

void CKeyboardMapsDlg::OnNew()
{
    if (!m_engine)
        return;
    // An empty buffer tells of no map yet. If it is still empty afterwards, the earlier choice
    // stays.
    char buffer[MAX_PATH] = {};
    m_engine->EditMap(m_hWnd, m_family, buffer, 1, m_document);
    buffer[MAX_PATH - 1] = 0;
    if (buffer[0] && m_mapPath != buffer)
        m_mapPath = buffer;
    EndAccepted();
}

void CKeyboardMapsDlg::OnDelete()
{
    // The built-in map has no file to delete.
    if (m_mapPath.IsEmpty())
        return;
    CString question;
    question.Format(CLocalizedString(IDS_KBMAP_DELETE_QUESTION, m_strModuleKey, m_langID), (LPCSTR)m_displayName);
    CHostApp* host = OrvaGetHostApp();
    int answer = host ? host->MessageBoxWnd(this, question, nullptr, MB_YESNO | MB_ICONQUESTION)
                      : ::MessageBoxA(m_hWnd, question, AfxGetAppName(), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDNO)
        return;
    ::DeleteFileA(m_mapPath);
    // Emptied before the rescan, so that ShowMaps matches the built-in entry. The document gets an
    // empty name for the same reason: it must stop using the deleted file.
    m_mapPath.Empty();
    m_displayName = CLocalizedString(IDS_DEFAULT_KEYMAP, m_strModuleKey, m_langID);
    if (m_document) {
        CString none;
        m_document->LoadKeymap(&none);
    }
    Rescan();
    ShowMaps();
    m_list.SetCurSel(0);
    if (CWnd* ok = GetDlgItem(IDOK)) {
        // The focus moves to OK before OnTimer disables Delete 100 ms later, since a disabled
        // button that held the focus would leave the keyboard without a target.
        SendMessage(WM_NEXTDLGCTL, WPARAM(ok->m_hWnd), TRUE);
        SendMessage(DM_SETDEFID, IDOK, 0);
    }
    SetTimer(DELETE_TIMER, 100, nullptr);
}

void CKeyboardMapsDlg::OnTimer(UINT_PTR id)
{
    if (id == DELETE_TIMER) {
        // Window timers repeat, so it is stopped at its first tick.
        KillTimer(DELETE_TIMER);
        m_delete.EnableWindow(FALSE);
    }
    CLocalizedDialog::OnTimer(id);
}

void CKeyboardMapsDlg::OnLocations()
{
    if (CHostApp* host = OrvaGetHostApp())
        host->OptionsDialog(this, 1);
    if (CWnd* button = GetDlgItem(IDC_KBMAP_LOCATIONS))
        button->SetFocus();
    // The options dialog may have changed either folder, so both are read and scanned again.
    Rescan();
    ShowMaps();
}
