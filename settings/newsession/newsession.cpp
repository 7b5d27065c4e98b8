/*
 * Asks which communication method a new session is to use and hands back a CCommMethod for it.
 * PromptForNewSessionMethod runs the dialog modally: OnInitDialog fills the list from the
 * inventory, OnOK turns the selected row into m_result, and DetachResult passes that to the
 * caller. A row shows a display name, while its item data is a heap CString with the inventory
 * name, which searches and OnOK go by. A default method given by the host and found in the list
 * ends the dialog from within OnInitDialog.
 */
#include "newsession.h"
#include "newsessionres.h"

#include <host/hostapp.h>
#include <modstart.h>

#include <basedoc.h>

namespace {

const DWORD kHelp[] = {IDC_NEWSESSION_BACK, 151001, IDC_NEWSESSION_NEXT, 151004, IDC_NEWSESSION_LIST, 151006, 0, 0};
const char kCategory[] = "CommMethod";
// Methods of other hosts' networks that a session of this kind cannot use.
const char* const kHidden[] = {"MSSNA", "NWSNA", "MSAPPC", "NVAPPC"};

bool IsHidden(const CString& name)
{
    for (const char* hidden : kHidden)
        if (name.CompareNoCase(hidden) == 0)
            return true;
    return false;
}

// The first item (from the end when backwards) whose data names method, or -1.
int FindMethod(CListBox& list, LPCSTR method, bool backwards)
{
    int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        // With five items, backwards visits 4, 3, 2, 1, 0. The result is a real list index in both
        // directions.
        int at = backwards ? count - 1 - i : i;
        const CString* name = reinterpret_cast<const CString*>(list.GetItemDataPtr(at));
        // GetItemDataPtr gives -1 on failure and null for an item without data, so both are ruled
        // out before the string is read.
        if (name && name != reinterpret_cast<const CString*>(-1) && name->CompareNoCase(method) == 0)
            return at;
    }
    return -1;
}

}  // namespace

// ---- the list ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COwnedStringListBox, CListBox)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

void COwnedStringListBox::OnDestroy()
{
    // The strings are freed here because the items can still be read during WM_DESTROY. Each
    // pointer is then cleared so that no item keeps one to a deleted string.
    for (int i = GetCount() - 1; i >= 0; --i) {
        void* data = GetItemDataPtr(i);
        if (data && data != reinterpret_cast<void*>(-1))
            delete static_cast<CString*>(data);
        SetItemDataPtr(i, nullptr);
    }
    CListBox::OnDestroy();
}

// ---- the dialog ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNewSessionDlg, CLocalizedDialog)
    ON_LBN_DBLCLK(IDC_NEWSESSION_LIST, OnNext)
    ON_BN_CLICKED(IDC_NEWSESSION_NEXT, OnNext)
END_MESSAGE_MAP()

CNewSessionDlg::CNewSessionDlg(IInventoryManager2* inventory, LANGID language, CWnd* parent)
    : CLocalizedDialog(IDD_NEW_SESSION, g_moduleDescriptor.moduleKey, GetCurrentLangID(), parent),
      m_inventory(inventory),
      m_language(language ? language : GetCurrentLangID())
{
    SetHelpMap(IDS_NEWSESSION_HELP_FILE, kHelp);
}

// Frees a result nobody took over. DetachResult sets m_result to null, so a result that was handed
// out is not deleted here.
CNewSessionDlg::~CNewSessionDlg() { delete m_result; }

CCommMethod* CNewSessionDlg::DetachResult()
{
    CCommMethod* result = m_result;
    m_result = nullptr;
    return result;
}

void CNewSessionDlg::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NEWSESSION_LIST, m_list);
}

CString CNewSessionDlg::DisplayName(HANDLE itemKey, const CString& item)
{
    CString language;
    // Four hex digits with leading zeros name the language's subkey: 0x409 gives "0409". Without
    // that key or a name in it, the item's own name is shown.
    language.Format("%4.4x", unsigned(m_language));
    HANDLE key = nullptr;
    if (FAILED(m_inventory->OpenKey(itemKey, language, &key)))
        return item;
    InventoryKeyStrings strings;
    if (FAILED(m_inventory->GetKeyStrings(key, &strings)) || strings.text[2].IsEmpty())
        return item;
    return strings.text[2];
}

BOOL CNewSessionDlg::OnInitDialog()
{
    CLocalizedDialog::OnInitDialog();
    HANDLE categoryKey = nullptr, category = nullptr;
    if (m_inventory && SUCCEEDED(m_inventory->OpenKey(nullptr, kCategory, &categoryKey)) &&
        SUCCEEDED(m_inventory->OpenItem(nullptr, kCategory, &category))) {
        for (int index = 0;; ++index) {
            int kind = 0;
            CString name;
            if (m_inventory->EnumItem(category, index, &kind, &name) != S_OK)
                break;
            HANDLE itemKey = nullptr;
            if (name.IsEmpty() || FAILED(m_inventory->OpenKey(categoryKey, name, &itemKey)) || IsHidden(name))
                continue;
            // The data goes to the index AddString returns, since a sorted list may insert the row
            // anywhere. No string is allocated when the add fails.
            int at = m_list.AddString(DisplayName(itemKey, name));
            if (at >= 0)
                m_list.SetItemDataPtr(at, new CString(name));
        }
    }
    m_list.SetFocus();
    m_list.SetCurSel(0);
    // Searched by inventory name, so it is found whatever name the row shows. Without it the first
    // row stays selected.
    int telnet = FindMethod(m_list, "telnet", false);
    if (telnet >= 0)
        m_list.SetCurSel(telnet);

    CString preset;
    CHostApp* app = OrvaGetHostApp();
    if (app && app->GetDefaultCommMethod(preset) && !preset.IsEmpty()) {
        int at = FindMethod(m_list, preset, true);
        if (at >= 0) {
            m_list.SetCurSel(at);
            // EndDialog during initialization makes DoModal return without the dialog being shown.
            OnOK();
        }
    }
    // FALSE tells Windows to keep the focus set above.
    return FALSE;
}

// Once UpdateData succeeds the dialog ends with Next, even when nothing is selected or a lookup
// fails. m_result is then still null, and callers must expect that.
void CNewSessionDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    int selected = m_list.GetCurSel();
    const CString* name = selected >= 0 ? reinterpret_cast<const CString*>(m_list.GetItemDataPtr(selected)) : nullptr;
    if (name && name != reinterpret_cast<const CString*>(-1) && m_inventory) {
        m_chosenName = *name;
        HANDLE category = nullptr, item = nullptr;
        ITEMInfo info = {};
        if (SUCCEEDED(m_inventory->OpenItem(nullptr, kCategory, &category)) &&
            SUCCEEDED(m_inventory->OpenItem(category, m_chosenName, &item)) &&
            SUCCEEDED(m_inventory->GetItemInfo(item, &info))) {
            delete m_result;
            m_result = CCommMethod::FromItem(m_chosenName, info);
        }
    }
    EndDialog(IDC_NEWSESSION_NEXT);
}

int PromptForNewSessionMethod(IInventoryManager2* inventory, LANGID language, CCommMethod** out)
{
    CNewSessionDlg dialog(inventory, language, nullptr);
    int answer = int(dialog.DoModal());
    // Any other answer leaves *out as the caller set it.
    if (out && (answer == IDC_NEWSESSION_NEXT || answer == IDOK))
        *out = dialog.DetachResult();
    return answer;
}
