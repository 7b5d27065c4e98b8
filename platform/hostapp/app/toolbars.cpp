/*
 * Creates the frame's toolbars from localized resources and keeps their visibility in the options
 * store. Create reads the stored choice, Show applies and stores a new one, and ChooseToolbars
 * runs a dialog over both bars and passes its result to Show. Prompt and Tip split one localized
 * string per command, and FillToolTip hands the tip to the tooltip control. RegisterResources has
 * to come before the texts and bars can be found under the manager's key.
 */
#include "app/toolbars.h"

#include <host/cvutil32.h>

#include <commctrl.h>

#include "app/resource.h"
#include "app/toolbarsres.h"

namespace {

const ModuleDescriptor kToolbarResources = {nullptr, "ToolbarManager", TOOLBAR_RESOURCE_KEY, "Toolbar manager", -1,
                                            TOOLBAR_RESOURCE_KEY, 0};

struct BarInfo {
    UINT resource, name, check;
    const char* value;   // of the options store
};
// The order must match kStandard and kWindows, because the same index selects the bar, its table
// row and its window id.
const BarInfo kBars[CToolbarManager::kCount] = {
    {IDR_TOOLBAR_STANDARD, IDS_TOOLBAR_STANDARD, IDC_TOOLBARS_STANDARD, "Standard"},
    {IDR_TOOLBAR_WINDOWS, IDS_TOOLBAR_WINDOWS, IDC_TOOLBARS_WINDOWS, "Windows"},
};

CString Text(UINT id) { return CLocalizedString(id, TOOLBAR_RESOURCE_KEY, GetDialogLangID()); }

// The bars' choice: one check box per bar.
class CToolbarsDialog : public CLocalizedDialog {
public:
    CToolbarsDialog(BOOL* shown, CWnd* parent)
        : CLocalizedDialog(IDD_TOOLBARS, TOOLBAR_RESOURCE_KEY, GetDialogLangID(), parent), m_shown(shown)
    {
    }
    BOOL OnInitDialog() override
    {
        CLocalizedDialog::OnInitDialog();
        for (int i = 0; i < CToolbarManager::kCount; ++i)
            CheckDlgButton(kBars[i].check, m_shown[i] ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    // The flags are written only here, so Cancel leaves the caller's array as it was.
    void OnOK() override
    {
        for (int i = 0; i < CToolbarManager::kCount; ++i)
            m_shown[i] = IsDlgButtonChecked(kBars[i].check) == BST_CHECKED;
        CLocalizedDialog::OnOK();
    }

private:
    // Borrowed from the caller: kCount flags that must outlive the dialog.
    BOOL* m_shown;
};

}  // namespace

// A bar that cannot be created is skipped and the others are still built; the result is TRUE only
// if all of them were created and loaded.
BOOL CToolbarManager::Create(CFrameWnd* frame)
{
    m_frame = frame;
    frame->EnableDocking(CBRS_ALIGN_TOP);
    const COptionsStore options(m_store);
    BOOL all = TRUE;
    for (int i = 0; i < kCount; ++i) {
        CToolBar& bar = m_bars[i];
        if (!bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY, AFX_IDW_TOOLBAR + 1 + i)) {
            all = FALSE;
            continue;
        }
        // The bar and its bitmap from where the localized load finds them.
        HINSTANCE from = nullptr;
        FindLocalizedResource(MAKEINTRESOURCEA(kBars[i].resource), MAKEINTRESOURCEA(241), TOOLBAR_RESOURCE_KEY,
                              GetDialogLangID(), &from, nullptr);
        // LoadToolBar looks in the current resource module, so that is switched to the one holding
        // the bar and put back right after.
        HINSTANCE before = AfxGetResourceHandle();
        if (from)
            AfxSetResourceHandle(from);
        // The load stands before && so that an earlier failure does not skip it.
        all = bar.LoadToolBar(kBars[i].resource) && all;
        AfxSetResourceHandle(before);
        bar.SetWindowText(Text(kBars[i].name));
        bar.EnableDocking(CBRS_ALIGN_TOP);
        frame->DockControlBar(&bar);
        // Without a stored value the default of 1 shows the bar.
        frame->ShowControlBar(&bar, options.GetInt("Toolbars", kBars[i].value, 1) != 0, FALSE);
    }
    return all;
}

// A bar whose creation failed has no window and counts as hidden.
BOOL CToolbarManager::IsShown(int index) const
{
    return m_bars[index].m_hWnd && (m_bars[index].GetStyle() & WS_VISIBLE);
}

void CToolbarManager::Show(int index, BOOL show)
{
    if (m_frame && m_bars[index].m_hWnd)
        m_frame->ShowControlBar(&m_bars[index], show, FALSE);
    // The choice is stored even when there is no bar window to show or hide.
    COptionsStore(m_store).WriteInt("Toolbars", kBars[index].value, show ? 1 : 0);
}

BOOL CToolbarManager::ChooseToolbars(CWnd* parent)
{
    // The dialog works on this copy, and the bars change only after OK.
    BOOL shown[kCount];
    for (int i = 0; i < kCount; ++i)
        shown[i] = IsShown(i);
    CToolbarsDialog dialog(shown, parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    for (int i = 0; i < kCount; ++i)
        Show(i, shown[i]);
    return TRUE;
}

CString CToolbarManager::Prompt(UINT id)
{
    CString s = Text(id);
    int lf = s.Find('\n');
    return lf >= 0 ? s.Left(lf) : s;
}

// "Opens a file\nOpen" gives the tip "Open" and the prompt "Opens a file". Without a line break
// the whole text is the prompt and the tip is empty.
CString CToolbarManager::Tip(UINT id)
{
    CString s = Text(id);
    int lf = s.Find('\n');
    return lf >= 0 ? s.Mid(lf + 1) : CString();
}

BOOL CToolbarManager::FillToolTip(NMHDR* header, LRESULT* result)
{
    auto* a = reinterpret_cast<TOOLTIPTEXTA*>(header);
    auto* w = reinterpret_cast<TOOLTIPTEXTW*>(header);
    UINT_PTR id = header->idFrom;
    // The flags lie behind the text buffer, whose size differs between the ANSI and Unicode
    // structures, so the right one must be read. With TTF_IDISHWND, idFrom is a window handle and
    // the command id comes from that control.
    if ((header->code == TTN_NEEDTEXTA ? a->uFlags : w->uFlags) & TTF_IDISHWND)
        id = ::GetDlgCtrlID(reinterpret_cast<HWND>(id));
    const CString tip = Tip(UINT(id));
    if (tip.IsEmpty())
        return FALSE;
    if (header->code == TTN_NEEDTEXTA) {
        // lstrcpynA cuts a long tip to the buffer and always terminates it.
        lstrcpynA(a->szText, tip, sizeof a->szText);
        a->lpszText = a->szText;
    } else {
        MultiByteToWideChar(CP_ACP, 0, tip, -1, w->szText, sizeof w->szText / sizeof w->szText[0]);
        // MultiByteToWideChar adds no terminator when the text does not fit, so the last element
        // is set by hand.
        w->szText[sizeof w->szText / sizeof w->szText[0] - 1] = 0;
        w->lpszText = w->szText;
    }
    *result = 0;
    return TRUE;
}

void CToolbarManager::RegisterResources(HINSTANCE instance) { RegisterModule(1, &kToolbarResources, instance); }
void CToolbarManager::UnregisterResources(HINSTANCE instance) { UnregisterModule(1, &kToolbarResources, instance); }
