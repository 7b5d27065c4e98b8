/*
 * Lets the user pick, per mouse event, what a session does, and edits a copy of the map's entries
 * until OK. The list draws the rows and lays one shared combo over the selected row; a choice in
 * the combo goes through OnComboSelchange into the entry, then SelectRow adjusts flags, macro name
 * and enabled controls. The check boxes pass through the dialog's three BOOL members, which
 * SaveChecks and LoadChecks move to and from the entry of m_editedRow, so that row may change only
 * after the old one is saved. RunMouseActionDialog writes the copy to the map after IDOK.
 */
#include "mousedlg.h"
#include "mousedlgres.h"

#include <host/hostapp.h>
#include <host/script.h>
#include <modstart.h>

#include <allemdoc.h>
#include <allemview.h>

#include <algorithm>
#include <cstring>

namespace {

// String ids indexed by event number. The ids have gaps (285 and 288 are absent), so they can't be
// computed from the event: event 2 is 286, event 4 is 289.
const UINT kEventStrings[MOUSE_EVENT_COUNT] = {283, 284, 286, 287, 289, 290, 291, 292, 293,
                                               294, 295, 296, 297, 298, 299, 300, 301, 302};
// Indexed by action value, so the order must follow the MA_ constants. Slots 5 and 6 share string
// 305, so those two actions read alike in the list.
const UINT kActionStrings[MA_LAST + 1] = {303, 310, 308, 311, 309, 305, 305, 307, 306, 304, 312, 313};
// The order here is the order of the combo's items. An entry may still hold an action that is not
// offered, such as MA_TYPE_ENTER; SelectRow handles it, and the combo then shows no selection.
const int kViewActions[] = {MA_NONE, MA_TYPE_CHAR, MA_TYPE_FIRST_CHAR, MA_TYPE_WORD, MA_TYPE_REGION,
                            MA_MOVE_CURSOR, MA_TYPE_EOL, MA_RUN_MACRO, MA_POPUP_MENU};

// Pairs of control id and help topic, closed by a pair of zeros as WinHelp expects for
// HELP_WM_HELP.
const DWORD kHelp[] = {IDC_MOUSE_SCREEN_HOTKEYS, 155007, IDC_MOUSE_BUTTON_HOTKEYS, 155008,
                       IDC_MOUSE_END_GROUP, 155003, IDC_MOUSE_EDIT_MACRO, 155004,
                       IDC_MOUSE_TYPE_EOL, 155011, IDOK, 155009, IDCANCEL, 155010,
                       IDC_MOUSE_EVENT_HEADER, 155001, IDC_MOUSE_ACTION_COMBO, 155001,
                       IDC_MOUSE_LIST, 155001, IDC_MOUSE_ACTION_HEADER, 155002, 0, 0};
// The combo opens its topic directly instead of through kHelp, so this must stay equal to the
// topic of IDC_MOUSE_LIST there.
const DWORD kListHelpTopic = 155001;

// Besides being enabled by action, these controls are hidden when the dialog is built without
// options.
const int kOptionsGroup[] = {IDC_MOUSE_HOTKEY_GROUP, IDC_MOUSE_SCREEN_HOTKEYS, IDC_MOUSE_BUTTON_HOTKEYS};
// Holds the end-of-line check too, though some actions enable the rest of the group without it;
// SelectRow sets that check again after the group.
const int kEndGroup[] = {IDC_MOUSE_END_GROUP, IDC_MOUSE_TYPE_EOL, IDC_MOUSE_MACRO_TEXT, IDC_MOUSE_EDIT_MACRO};

// FillCombo uses this to leave the popup menu out for these events.
bool IsAltEvent(int event)
{
    return event == MOUSE_ALT_LEFT_DBLCLK || event == MOUSE_ALT_MIDDLE || event == MOUSE_ALT_MIDDLE_DBLCLK ||
           event == MOUSE_ALT_RIGHT || event == MOUSE_ALT_RIGHT_DBLCLK;
}

// Ids that the dialog template lacks are skipped.
void EnableGroup(CWnd* dialog, const int* ids, int count, BOOL enable)
{
    for (int i = 0; i < count; ++i)
        if (CWnd* control = dialog->GetDlgItem(ids[i]))
            control->EnableWindow(enable);
}

void ClearMacro(MouseActionEntry* entry) { entry->macroName[0] = '\0'; }

// A name too long for the entry is cut to fit, not refused.
void SetMacro(MouseActionEntry* entry, const CString& name)
{
    // strncpy writes no terminator when the name fills the count, hence the explicit zero in the
    // last byte.
    std::strncpy(entry->macroName, name, sizeof entry->macroName - 1);
    entry->macroName[sizeof entry->macroName - 1] = '\0';
}

// The help file beside the module's file, named by the module's string.
CString HelpFilePath(const CLocalizedBase& base)
{
    CLocalizedString name(IDS_MOUSE_HELP_FILE, base.GetModuleKey(), base.GetLangID());
    // An empty result means there is no help to open; both help handlers test for it.
    if (name.IsEmpty())
        return CString();
    char path[MAX_PATH] = {};
    // Looking up the address of this very function finds the module that holds this code, which
    // need not be the program's executable. The reference count is left alone, so there is no
    // handle to free.
    HMODULE module = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&HelpFilePath), &module);
    DWORD length = ::GetModuleFileNameA(module, path, MAX_PATH);
    // A path that does not fit is reported with the full buffer size, so MAX_PATH counts as a
    // failure just like 0.
    if (length == 0 || length >= MAX_PATH)
        return CString();
    CString folder(path);
    // The +1 keeps the backslash: "C:\app\m.dll" and "x.hlp" give "C:\app\x.hlp".
    return folder.Left(folder.ReverseFind('\\') + 1) + name;
}

// Expects the list, whose parent is the dialog; the combo therefore passes its own parent, not
// itself.
CMouseActionDlg* DialogOf(CWnd* window)
{
    CWnd* parent = window ? window->GetParent() : nullptr;
    return parent ? DYNAMIC_DOWNCAST(CMouseActionDlg, parent) : nullptr;
}

}  // namespace

// ---- header buttons ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMouseHeaderButton, CButton)
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

int CMouseHeaderButton::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATEANDEAT; }

// ---- the in-place combo --------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMouseActionCombo, CComboBox)
    ON_WM_KILLFOCUS()
    ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropDown)
    ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

void CMouseActionCombo::OnKillFocus(CWnd* next)
{
    CComboBox::OnKillFocus(next);
    HWND to = next ? next->GetSafeHwnd() : nullptr;
    // Focus that stays within the combo and its children is no end of the edit.
    if (to == m_hWnd || (to && ::IsChild(m_hWnd, to)))
        return;
    // Leaving the combo commits the choice. The cast holds because Init creates the combo as a
    // child of the list.
    if (CMouseActionList* list = static_cast<CMouseActionList*>(GetParent()))
        list->OnComboSelchange();
}

void CMouseActionCombo::OnDropDown()
{
    CRect rect;
    GetWindowRect(&rect);
    // ShowCombo gives the combo the height of one row, which leaves no room for the drop-down
    // part. One row for the closed field plus one for each item: 9 items at 19 pixels make 190.
    SetWindowPos(nullptr, 0, 0, rect.Width(), (GetCount() + 1) * m_rowHeight, SWP_NOMOVE | SWP_NOZORDER);
}

void CMouseActionCombo::OnCloseUp()
{
    CRect rect;
    GetWindowRect(&rect);
    // Back to one row, so that the closed combo covers just the row being edited.
    SetWindowPos(nullptr, 0, 0, rect.Width(), m_rowHeight, SWP_NOMOVE | SWP_NOZORDER);
    if (CWnd* list = GetParent()) {
        list->Invalidate();
        // Moving the focus from the combo to the list also brings OnKillFocus, which commits the
        // choice.
        list->SetFocus();
    }
}

void CMouseActionCombo::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Left and Up step back, Right and Down step forward; other keys keep their usual combo
    // behaviour.
    int step = key == VK_LEFT || key == VK_UP ? -1 : key == VK_RIGHT || key == VK_DOWN ? 1 : 0;
    if (!step) {
        CComboBox::OnKeyDown(key, repeat, flags);
        return;
    }
    int next = GetCurSel() + step;
    // The selection stops at both ends and does not wrap. With no selection (-1), Down gives item
    // 0 and Up gives -2, which is ignored.
    if (next < 0 || next >= GetCount())
        return;
    // SetCurSel sends no CBN_SELCHANGE, so the list has to be told directly.
    SetCurSel(next);
    if (CMouseActionList* list = static_cast<CMouseActionList*>(GetParent()))
        list->OnComboSelchange();
}

// Swallows the release of the arrow keys that OnKeyDown handled itself.
void CMouseActionCombo::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_LEFT && key != VK_UP && key != VK_RIGHT && key != VK_DOWN)
        CComboBox::OnKeyUp(key, repeat, flags);
}

BOOL CMouseActionCombo::OnHelpInfo(HELPINFO* info)
{
    CMouseActionDlg* dialog = DialogOf(GetParent());
    CString path = dialog ? HelpFilePath(*dialog) : CString();
    if (!path.IsEmpty() && info && info->iContextType == HELPINFO_WINDOW)
        ::WinHelpA(m_hWnd, path, HELP_CONTEXTPOPUP, kListHelpTopic);
    // Reported as handled even when no help was opened, so the request goes no further.
    return TRUE;
}

// ---- the list ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMouseActionList, CListBox)
    ON_CBN_SELCHANGE(IDC_MOUSE_ACTION_COMBO, OnComboSelchange)
    ON_WM_VSCROLL()
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSKEYUP()
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

CMouseActionList::~CMouseActionList() { delete m_combo; }

// Must run after the list and both headers are attached to their controls. It sets the fonts,
// creates the combo, fits the height to whole rows, adds the events the mouse can produce and
// lines up the headers with the columns.
void CMouseActionList::Init(CMouseActionDlg* dialog)
{
    m_dialog = dialog;
    LOGFONT font = {};
    CFont* own = GetFont();
    if (!own || !own->GetLogFont(&font))
        ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    // A negative height asks for a character height of 12 pixels, not a cell height.
    font.lfHeight = -12;
    // The control only borrows the font, so it is kept in a member as long as the list.
    if (m_font.CreateFontIndirect(&font))
        SetFont(&m_font);

    // Created hidden and without size; ShowCombo places it. The list owns it and deletes it in its
    // destructor.
    m_combo = new CMouseActionCombo;
    m_combo->Create(WS_CHILD | WS_VSCROLL | CBS_NOINTEGRALHEIGHT | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 0, 0),
                    this, IDC_MOUSE_ACTION_COMBO);
    m_combo->SetFont(dialog->GetFont());
    FillCombo(0);

    // Index -1 asks for the height of the combo's closed field; the rows are made to match, so the
    // combo can lie over one.
    int rowHeight = m_combo->GetItemHeight(-1) + 3;
    SetItemHeight(0, rowHeight);
    CRect rect;
    GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    int frame = ::GetSystemMetrics(SM_CYFRAME);
    // Rounds down to whole rows: a height of 200 with a frame of 4 and rows of 19 gives 193 / 19 =
    // 10 rows, and the list shrinks to 4 + 190 + 3 = 197.
    int rows = (rect.Height() - frame - 3) / rowHeight;
    SetWindowPos(nullptr, 0, 0, rect.Width(), frame + rows * rowHeight + 3, SWP_NOMOVE | SWP_NOZORDER);

    // Without a map the count is 0 and the list stays empty.
    int buttons = dialog->m_map ? dialog->m_map->GetMouseButtons() : 0;
    for (int event = 0; event < MOUSE_EVENT_COUNT; ++event) {
        // Relies on the event numbers being grouped as left, middle, right. A two-button mouse
        // gets the left and right events; the middle ones need a count of exactly 3.
        bool left = event <= MOUSE_ALT_LEFT_DBLCLK, middle = event >= MOUSE_MIDDLE && event <= MOUSE_ALT_MIDDLE_DBLCLK;
        bool shown = left ? buttons >= 1 : middle ? buttons == 3 : buttons >= 2;
        if (!shown)
            continue;
        int row = AddString(dialog->EventName(event));
        // Hidden events make row and event number differ, so a row's event must be read from its
        // item data.
        SetItemData(row, DWORD_PTR(event));
    }

    // Measured with the font that DrawItem uses, or the longest event name might run into the
    // second column.
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    int widest = 0;
    for (int row = 0; row < GetCount(); ++row) {
        CString text;
        GetText(row, text);
        widest = std::max(widest, int(dc.GetTextExtent(text).cx));
    }
    dc.SelectObject(old);
    m_firstColumn = widest + 30;

    GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    CRect header;
    dialog->m_eventHeader.GetWindowRect(&header);
    dialog->ScreenToClient(&header);
    // The headers are separate buttons, so they are moved by hand to start where the columns do.
    dialog->m_eventHeader.MoveWindow(rect.left, header.top, m_firstColumn, header.Height());
    dialog->m_actionHeader.MoveWindow(rect.left + m_firstColumn, header.top, rect.Width() - m_firstColumn,
                                      header.Height());
}

// Rebuilt for the row's event, because some actions are not offered for all events.
void CMouseActionList::FillCombo(int event)
{
    m_combo->ResetContent();
    for (int i = 0; i < m_dialog->m_actionCount; ++i) {
        int action = m_dialog->m_actions[i];
        // Typing a region is offered only for the two left double clicks.
        if (action == MA_TYPE_REGION && event != MOUSE_LEFT_DBLCLK && event != MOUSE_ALT_LEFT_DBLCLK)
            continue;
        if (action == MA_POPUP_MENU && IsAltEvent(event))
            continue;
        int item = m_combo->AddString(m_dialog->ActionName(action));
        // Filtered actions shift the item numbers, so the action itself travels as item data.
        m_combo->SetItemData(item, DWORD_PTR(action));
    }
}

// Puts the combo over the action column of a row and makes that row the edited one. A row outside
// the list, including -1 for no selection, changes nothing.
void CMouseActionList::ShowCombo(int row)
{
    if (row < 0 || row >= GetCount())
        return;
    MouseActionEntry* entry = m_dialog->EntryOf(int(GetItemData(row)));
    if (!entry)
        return;
    FillCombo(int(GetItemData(row)));
    CRect item;
    GetItemRect(row, &item);
    // OnDropDown and OnCloseUp compute their heights from this.
    m_combo->m_rowHeight = item.Height();
    m_combo->MoveWindow(m_firstColumn, item.top - 1, item.Width() - m_firstColumn, item.Height());
    // Cleared first, so that an action missing from the combo shows blank; OnComboSelchange then
    // sees -1 and leaves the entry as it is.
    m_combo->SetCurSel(-1);
    for (int i = 0; i < m_combo->GetCount(); ++i)
        if (int(m_combo->GetItemData(i)) == entry->action)
            m_combo->SetCurSel(i);
    m_combo->ShowWindow(SW_SHOW);
    m_editedRow = row;
}

// Brings the entry and the controls in line with the selected row. It runs both when another row
// is selected and when the action of the current row changes.
void CMouseActionList::SelectRow()
{
    int row = GetCurSel();
    MouseActionEntry* entry = row >= 0 ? m_dialog->EntryOf(int(GetItemData(row))) : nullptr;
    if (!entry)
        return;
    // Must come before m_editedRow changes: the check boxes still show the row being left.
    m_dialog->SaveChecks();
    // The end-of-line actions force the flag on. When the same row changes from MA_TYPE_EOL to
    // MA_TYPE_CHAR, the flag just saved from the check box would otherwise stay set. If the new
    // action is again an end-of-line one, the switch turns it back on.
    if (row == m_editedRow && (m_lastAction == MA_TYPE_EOL || m_lastAction == MA_TYPE_ENTER))
        entry->typeEndOfLine = FALSE;
    BOOL options = FALSE, end = FALSE, endOfLine = FALSE;
    // Actions that can't use a macro lose its name here, so switching to one and back does not
    // restore it.
    switch (entry->action) {
    case MA_NONE:
        entry->typeEndOfLine = entry->buttonsHotkeys = entry->screenHotkeys = FALSE;
        ClearMacro(entry);
        break;
    case MA_TYPE_CHAR: case MA_TYPE_FIRST_CHAR: case MA_TYPE_WORD: case MA_TYPE_WORD_AS_KEY:
        options = end = endOfLine = TRUE;
        break;
    case MA_TYPE_REGION: case MA_MOVE_CURSOR: case MA_MOVE_CURSOR_OLD:
        end = endOfLine = TRUE;
        break;
    case MA_TYPE_EOL: case MA_TYPE_ENTER:
        entry->typeEndOfLine = TRUE;
        ClearMacro(entry);
        break;
    case MA_RUN_MACRO:
        end = TRUE;
        break;
    default:
        ClearMacro(entry);
        break;
    }
    m_lastAction = entry->action;
    EnableGroup(m_dialog, kOptionsGroup, int(std::size(kOptionsGroup)), options);
    EnableGroup(m_dialog, kEndGroup, int(std::size(kEndGroup)), end);
    // Has to follow the group, which includes this check: for MA_RUN_MACRO the group enables it
    // and this line disables it again.
    if (CWnd* check = m_dialog->GetDlgItem(IDC_MOUSE_TYPE_EOL))
        check->EnableWindow(endOfLine);
    m_editedRow = row;
    m_dialog->ShowMacroText();
    ShowCombo(row);
    // Last, so that the boxes show the flags as the switch left them.
    m_dialog->LoadChecks();
}

// Reached from the combo's own notification, its arrow keys and its loss of focus, so one choice
// can arrive more than once.
void CMouseActionList::OnComboSelchange()
{
    int item = m_combo ? m_combo->GetCurSel() : -1;
    MouseActionEntry* entry = m_editedRow >= 0 && m_editedRow < GetCount()
                                  ? m_dialog->EntryOf(int(GetItemData(m_editedRow))) : nullptr;
    if (item < 0 || !entry)
        return;
    int action = int(m_combo->GetItemData(item));
    // Stops such repeats when the entry already has the action and its row is still selected.
    if (action == entry->action && GetCurSel() == m_editedRow)
        return;
    entry->action = action;
    CRect rect;
    GetItemRect(m_editedRow, &rect);
    InvalidateRect(&rect);
    // SelectRow works on the current selection, so the edited row has to be selected first.
    SetCurSel(m_editedRow);
    SelectRow();
}

// Paints a row as event name, tab and action name; the combo shows the action of the selected row.
void CMouseActionList::DrawItem(LPDRAWITEMSTRUCT item)
{
    // An empty list asks for its focus to be drawn with an item number of -1.
    if (int(item->itemID) < 0)
        return;
    MouseActionEntry* entry = m_dialog->EntryOf(int(item->itemData));
    if (!entry)
        return;
    HDC dc = item->hDC;
    CString eventName = m_dialog->EventName(int(item->itemData));
    CString text;
    text.Format("%s\t%s", (LPCSTR)eventName, (LPCSTR)m_dialog->ActionName(entry->action));
    RECT rect = item->rcItem;
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    // With bottom alignment the y given to the text calls is the lower edge of the row.
    UINT oldAlign = ::SetTextAlign(dc, TA_BOTTOM | TA_LEFT);
    HGDIOBJ oldFont = ::SelectObject(dc, m_font.GetSafeHandle() ? m_font.GetSafeHandle() : ::GetStockObject(DEFAULT_GUI_FONT));
    int tab = m_firstColumn;
    // Only the first column is filled and written, since the combo lies over the rest.
    if (selected) {
        RECT first = rect;
        first.right = rect.left + m_firstColumn;
        ::FillRect(dc, &first, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        COLORREF old = ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        ::TabbedTextOutA(dc, rect.left + 2, rect.bottom, eventName, eventName.GetLength(), 1, &tab, rect.left);
        ::SetTextColor(dc, old);
    } else {
        ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_WINDOW));
        COLORREF old = ::SetTextColor(dc, ::GetSysColor(COLOR_MENUTEXT));
        ::TabbedTextOutA(dc, rect.left + 2, rect.bottom, text, text.GetLength(), 1, &tab, rect.left);
        ::SetTextColor(dc, old);
    }
    ::SelectObject(dc, oldFont);
    ::SetTextAlign(dc, oldAlign);
    ::SetBkMode(dc, oldMode);
}

void CMouseActionList::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    CListBox::OnVScroll(code, position, bar);
    // The row's rectangle has moved with the scroll, so the combo is placed on it again.
    ShowCombo(GetCurSel());
}

// Alt+Down opens the combo of the selected row; Alt+Up is swallowed.
void CMouseActionList::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_DOWN) {
        // Done before the visibility test, as it is what shows the combo in the first place.
        ShowCombo(GetCurSel());
        if (m_combo && m_combo->IsWindowVisible()) {
            m_combo->ShowDropDown(TRUE);
            m_combo->SetFocus();
        }
    } else if (key != VK_UP) {
        CListBox::OnSysKeyDown(key, repeat, flags);
    }
}

void CMouseActionList::OnSysKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_DOWN && key != VK_UP)
        CListBox::OnSysKeyUp(key, repeat, flags);
}

BOOL CMouseActionList::OnHelpInfo(HELPINFO* info)
{
    CString path = m_dialog ? HelpFilePath(*m_dialog) : CString();
    // For a window request the item handle is the control's window, which kHelp maps to a topic.
    if (!path.IsEmpty() && info && info->iContextType == HELPINFO_WINDOW)
        ::WinHelpA(static_cast<HWND>(info->hItemHandle), path, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(kHelp));
    return TRUE;
}

// ---- the dialog ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMouseActionDlg, CLocalizedDialog)
    ON_LBN_SELCHANGE(IDC_MOUSE_LIST, OnSelchangeList)
    ON_BN_CLICKED(IDC_MOUSE_EDIT_MACRO, OnEditDebugMacro)
END_MESSAGE_MAP()

CMouseActionDlg::CMouseActionDlg(CMouseActionMap* map, const int* actions, int count, BOOL showOptions, CWnd* parent)
    : CLocalizedDialog(IDD_MOUSE_ACTIONS, g_moduleDescriptor.moduleKey, GetCurrentLangID(), parent),
      m_showOptions(showOptions),
      m_map(map)
{
    // Values outside the MA_ range are dropped, as are those beyond MAX_OFFERED. A null array
    // offers nothing.
    for (int i = 0; actions && i < count && m_actionCount < MAX_OFFERED; ++i)
        if (actions[i] >= MA_NONE && actions[i] <= MA_LAST)
            m_actions[m_actionCount++] = actions[i];
    std::memset(m_entries, 0, sizeof m_entries);
    if (map) {
        for (int event = 0; event < MOUSE_EVENT_COUNT; ++event)
            m_entries[event] = map->Entry(event);
        SetHelpMap(IDS_MOUSE_HELP_FILE, kHelp);
    }
}

// Callers pass -1 when no row is selected and must test the result.
MouseActionEntry* CMouseActionDlg::EntryOf(int event)
{
    return event >= 0 && event < MOUSE_EVENT_COUNT ? &m_entries[event] : nullptr;
}

CString CMouseActionDlg::EventName(int event) const
{
    return event >= 0 && event < MOUSE_EVENT_COUNT ? CString(CLocalizedString(kEventStrings[event], m_strModuleKey, m_langID))
                                                   : CString();
}

CString CMouseActionDlg::ActionName(int action) const
{
    return action >= MA_NONE && action <= MA_LAST ? CString(CLocalizedString(kActionStrings[action], m_strModuleKey, m_langID))
                                                  : CString();
}

// Until this runs the map is untouched, so Cancel needs no undo.
void CMouseActionDlg::StoreActions()
{
    if (!m_map)
        return;
    for (int event = 0; event < MOUSE_EVENT_COUNT; ++event) {
        // Keeps the name terminated whatever the entry holds.
        m_entries[event].macroName[sizeof m_entries[event].macroName - 1] = '\0';
        m_map->Entry(event) = m_entries[event];
    }
}

void CMouseActionDlg::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MOUSE_EVENT_HEADER, m_eventHeader);
    DDX_Control(pDX, IDC_MOUSE_ACTION_HEADER, m_actionHeader);
    DDX_Control(pDX, IDC_MOUSE_LIST, m_list);
    DDX_Check(pDX, IDC_MOUSE_SCREEN_HOTKEYS, m_screenHotkeys);
    DDX_Check(pDX, IDC_MOUSE_BUTTON_HOTKEYS, m_buttonsHotkeys);
    DDX_Check(pDX, IDC_MOUSE_TYPE_EOL, m_typeEndOfLine);
}

BOOL CMouseActionDlg::OnInitDialog()
{
    // First, because it runs the data exchange that attaches the list and the headers used by
    // Init.
    CLocalizedDialog::OnInitDialog();
    m_list.Init(this);
    m_list.SetCurSel(0);
    // SetCurSel sends no selection notice, so the first row is set up by hand.
    m_list.SelectRow();
    if (!m_showOptions) {
        for (int id : kOptionsGroup)
            if (CWnd* control = GetDlgItem(id))
                control->ShowWindow(SW_HIDE);
        if (CWnd* check = GetDlgItem(IDC_MOUSE_TYPE_EOL))
            check->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Goes by m_editedRow, not the selection: when the list reports a change, the selection is already
// on the new row.
void CMouseActionDlg::SaveChecks()
{
    int row = m_list.m_editedRow;
    MouseActionEntry* entry = row >= 0 && row < m_list.GetCount() ? EntryOf(int(m_list.GetItemData(row))) : nullptr;
    if (!entry || !UpdateData(TRUE))
        return;
    entry->screenHotkeys = m_screenHotkeys;
    entry->buttonsHotkeys = m_buttonsHotkeys;
    entry->typeEndOfLine = m_typeEndOfLine;
}

// With no valid row the boxes are cleared.
void CMouseActionDlg::LoadChecks()
{
    int row = m_list.m_editedRow;
    MouseActionEntry* entry = row >= 0 && row < m_list.GetCount() ? EntryOf(int(m_list.GetItemData(row))) : nullptr;
    m_screenHotkeys = entry ? entry->screenHotkeys : FALSE;
    m_buttonsHotkeys = entry ? entry->buttonsHotkeys : FALSE;
    m_typeEndOfLine = entry ? entry->typeEndOfLine : FALSE;
    UpdateData(FALSE);
}

void CMouseActionDlg::ShowMacroText()
{
    int row = m_list.GetCurSel();
    MouseActionEntry* entry = row >= 0 ? EntryOf(int(m_list.GetItemData(row))) : nullptr;
    IVBAScript* script = m_map ? m_map->GetSessionScript() : nullptr;
    CString text;
    // Text is shown only for a macro the script still has; no name, no script or an unknown macro
    // empties the field.
    if (entry && entry->macroName[0] && script && !script->MacroExists(entry->macroName, nullptr, nullptr, &text))
        text.Empty();
    SetDlgItemText(IDC_MOUSE_MACRO_TEXT, text);
}

void CMouseActionDlg::OnSelchangeList() { m_list.SelectRow(); }

HRESULT CMouseActionDlg::Sink::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = IsEqualIID(iid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
    // The sink is a member of the dialog and its AddRef and Release return fixed numbers, so there
    // is no count to raise.
    return *out ? S_OK : E_NOINTERFACE;
}

// Gives the selected event a macro if it has none, opens it in the editor and afterwards drops
// names whose macros are gone.
void CMouseActionDlg::OnEditDebugMacro()
{
    int row = m_list.GetCurSel();
    int event = row >= 0 ? int(m_list.GetItemData(row)) : -1;
    MouseActionEntry* entry = EntryOf(event);
    IVBAScript* script = m_map ? m_map->GetSessionScript() : nullptr;
    if (!entry || !script)
        return;
    if (script->IsRunning(0)) {
        // Any answer but Yes leaves both the running macro and the entry alone.
        if (LocalizedMessageBox(IDS_MOUSE_STOP_MACRO, m_strModuleKey, m_langID, MB_YESNOCANCEL, -1) != IDYES)
            return;
        script->Stop(0, 0);
    }
    // A name whose macro is gone is dropped first, so that the event's standard name below takes
    // its place.
    if (entry->macroName[0] && !script->MacroExists(entry->macroName, nullptr, nullptr, nullptr))
        ClearMacro(entry);
    if (!entry->macroName[0])
        SetMacro(entry, CMouseActionMap::GetEventSubName(event));
    if (!script->MacroExists(entry->macroName, nullptr, nullptr, nullptr)) {
        CString text;
        if (CHostApp* app = OrvaGetHostApp())
            app->GetDefaultMacroFile(text, 0);
        // On failure the name is removed again, or the entry would point at a macro that doesn't
        // exist.
        if (!script->AddMacro(entry->macroName, nullptr, text, 0)) {
            ClearMacro(entry);
            return;
        }
    }
    ShowMacroText();
    int closed = 0;
    // Set before the editor opens and taken back on the two early exits below.
    script->SetSink(&m_sink);
    if (!script->EditMacro(entry->macroName, 0, &closed, 0, 0)) {
        script->SetSink(nullptr);
        return;
    }
    if (closed) {
        script->SetSink(nullptr);
        // A nonzero value from EditMacro ends the dialog as if OK was pressed, so the edits so far
        // are kept.
        OnOK();
        return;
    }
    // Macros deleted in the editor leave their events; the others are named.
    CString lost;
    for (int e = 0; e < MOUSE_EVENT_COUNT; ++e) {
        MouseActionEntry& other = m_entries[e];
        if (!other.macroName[0] || script->MacroExists(other.macroName, nullptr, nullptr, nullptr))
            continue;
        // The selected event's own macro is dropped without notice; the others are listed one per
        // line, "\nA\nB" for two.
        if (e != event)
            lost += CString("\n") + other.macroName;
        ClearMacro(&other);
    }
    // Shown again because the selected entry may have just lost its macro.
    ShowMacroText();
    if (!lost.IsEmpty()) {
        CString text = CLocalizedString(IDS_MOUSE_MACROS_GONE, m_strModuleKey, m_langID) + lost;
        if (CHostApp* app = OrvaGetHostApp())
            app->MessageBoxWnd(this, text, nullptr, MB_OK);
        else
            AfxMessageBox(text, MB_OK);
    }
}

void CMouseActionDlg::OnOK()
{
    if (m_map && m_map->GetView())
        if (CDocument* doc = m_map->GetView()->GetDocument())
            doc->SetModifiedFlag(TRUE);
    // Needed for the row still being edited, whose boxes are otherwise saved only when SelectRow
    // runs. It reads the controls, so it must come before the dialog ends.
    SaveChecks();
    EndDialog(IDOK);
}

BOOL RunMouseActionDialog(CWnd* view, CMouseActionMap* map)
{
    if (!map)
        return FALSE;
    CMouseActionDlg dialog(map, kViewActions, int(std::size(kViewActions)), TRUE, view);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // The window is gone by now, but the dialog object still holds the edited entries.
    dialog.StoreActions();
    if (map->GetView())
        if (CDocument* doc = map->GetView()->GetDocument())
            doc->SetModifiedFlag(TRUE);
    return TRUE;
}
