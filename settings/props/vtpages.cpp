/*
 * Carries the emulation settings of a VT session between the stored records and the controls of
 * four property pages and one modal dialog. Settings travel in two hops: ExchangeRecords picks the
 * page's part of the records' vtData and ExchangeSettings copies it to or from the page's members,
 * while DoDataExchange moves members to and from controls. List choices are held as positions, so
 * the constant tables, the order of the list strings and the range checks have to agree. Loading
 * turns stored values into valid positions, and saving turns positions back into stored values.
 */
#include "vtpages.h"

#include <host/scan420.h>
#include <modstart.h>

#include <algorithm>
#include <cctype>

#include "vtpropsres.h"

// A row's position is the value of m_terminalType and must match the order of the eight strings
// that OnInitDialog loads from IDS_VTT_TYPE_FIRST. Moving a row changes what a list choice saves.
const VT_TERMINAL_TYPE kVTTerminalTypes[8] = {{1, 400}, {0, 400}, {1, 300}, {0, 300},
                                              {1, 200}, {0, 200}, {1, 100}, {1, 52}};
// Positions matter here as well: DeviceAttributeOfLevel returns them, kUserDAChoice names the last
// one, and the dialog's names array follows the same order.
const int kVTDeviceAttributes[7] = {10, 8, 6, 3, 2, 1, 127};

namespace {

// kUserDAChoice has to stay the position of 127 in kVTDeviceAttributes, because EnableUserDA
// compares the list index with it.
enum { IDS_HELP_FILE_NAME = 5122, kUserDAChoice = 6 };
// The six counts pair with the six strings loaded from IDS_VTD_LINES_FIRST; the bound 6 in
// ExchangeSettings depends on this length too.
const int kLineCounts[] = {24, 25, 36, 48, 72, 144};

// Linear search for the first equal entry, with the length deduced from the array type. In
// kLineCounts, 36 gives 2 and 30 gives -1, so callers must handle a negative result before
// indexing.
template <class T, size_t N>
int IndexOf(const T (&table)[N], const T& value)
{
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value)
            return int(i);
    return -1;
}

// The device attribute of a terminal level (the VT52 row keeps the choice).
int DeviceAttributeOfLevel(int level, int current)
{
    // The results are positions in kVTDeviceAttributes, not codes: level 200 returns 2, which
    // stands for code 6, and level 100 returns 5, which stands for code 1.
    switch (level) {
    case 400: return 0;
    case 300: return 1;
    case 200: return 2;
    case 100: return 5;
    default: return current;
    }
}

}  // namespace

int VTDeviceAttributeIndex(int code)
{
    // Code 127 gives 6; a code missing from the table, such as 5, comes back as -1 and is turned
    // into 0 so that the list has a selection.
    int index = IndexOf(kVTDeviceAttributes, code);
    return index < 0 ? 0 : index;
}

BOOL IsValidTertiaryDA(LPCSTR text)
{
    // A null pointer counts as empty text and is therefore accepted.
    size_t length = text ? strlen(text) : 0;
    if (length == 0)
        return TRUE;
    // The length test comes first, so eight characters are read only when they exist. The cast is
    // needed because isxdigit is undefined for negative char values.
    return length == 8 && std::all_of(text, text + 8, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// ---- Display ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropDisplay, CDisplayPageBase)

CPropDisplay::CPropDisplay() : CDisplayPageBase(IDD, IDC_VTD_HISTORY_LABEL, IDC_VTD_HISTORY_UNITS) {}

// Fields whose stored form equals the member form go through PropMove in either direction; lines,
// columns and control characters need translation and are handled separately for each direction. A
// null record moves nothing.
void CPropDisplay::ExchangeSettings(CDisplayData* d, BOOL toRecord)
{
    if (!d)
        return;
    PropMove(m_statusLine, d->statusLineType, toRecord);
    PropMove(m_autoWrap, d->autoWrap, toRecord);
    PropMove(m_reverse, d->reverseScreen, toRecord);
    PropMove(m_connectTime, d->showConnectTime, toRecord);
    PropMove(m_border3d, d->border3D, toRecord);
    PropMove(m_cursorVisible, d->cursorVisible, toRecord);
    PropMove(m_cursorStyle, d->cursorStyle, toRecord);
    PropMove(m_horzCoupling, d->horzCoupling, toRecord);
    PropMove(m_vertCoupling, d->vertCoupling, toRecord);
    PropMove(m_pageCoupling, d->pageCoupling, toRecord);
    PropMove(m_history, d->historyEnabled, toRecord);
    PropMove(m_copyClear, d->copyScreenBeforeClear, toRecord);
    PropMove(m_historySize, d->historySize, toRecord);
    if (toRecord) {
        // A combo box without a selection yields -1 through DDX_CBIndex; that or any other
        // position outside 0 to 5 saves 24 lines.
        d->lines = kLineCounts[m_lines >= 0 && m_lines < 6 ? m_lines : 0];
        d->columns = m_columns == 1 ? 132 : 80;
        d->controlChars = m_controlChars ? 1 : 0;
        // Set on saving only; loading leaves it as stored.
        d->pageWritten = 1;
        return;
    }
    // A stored 48 selects position 3. A count outside the table, such as 30, gives -1, is raised
    // to 0, and would be saved as 24.
    m_lines = std::max(0, IndexOf(kLineCounts, d->lines));
    // Both 132 and 135 select the second entry, which is saved as 132.
    m_columns = d->columns == 132 || d->columns == 135 ? 1 : 0;
    m_controlChars = d->controlChars ? 1 : 0;
    // Runs after PropMove has loaded the raw value: 5 becomes 2, the last of the three entries,
    // and -1 becomes 0.
    m_statusLine = std::max(0, std::min(m_statusLine, 2));
    m_cursorStyle = m_cursorStyle ? 1 : 0;
}

void CPropDisplay::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    // Records without vtData are skipped, leaving the members at their current values.
    if (records.vtData)
        ExchangeSettings(&records.vtData->m_display, toRecords);
}

// The history, cursor and copy-before-clear members moved by ExchangeSettings come from
// CDisplayPageBase and are not bound to controls here.
void CPropDisplay::DoDataExchange(CDataExchange* pDX)
{
    CDisplayPageBase::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_VTD_LINES, m_lines);
    DDX_CBIndex(pDX, IDC_VTD_COLUMNS, m_columns);
    DDX_CBIndex(pDX, IDC_VTD_STATUS_LINE, m_statusLine);
    DDX_CBIndex(pDX, IDC_VTD_CONTROL_CHARS, m_controlChars);
    DDX_Check(pDX, IDC_VTD_AUTOWRAP, m_autoWrap);
    DDX_Check(pDX, IDC_VTD_REVERSE, m_reverse);
    DDX_Check(pDX, IDC_VTD_CONNECT_TIME, m_connectTime);
    DDX_Check(pDX, IDC_VTD_BORDER, m_border3d);
    DDX_Check(pDX, IDC_VTD_HORZ_COUPLING, m_horzCoupling);
    DDX_Check(pDX, IDC_VTD_VERT_COUPLING, m_vertCoupling);
    DDX_Check(pDX, IDC_VTD_PAGE_COUPLING, m_pageCoupling);
}

BOOL CPropDisplay::OnInitDialog()
{
    // The lists are filled before the base call, because DDX_CBIndex selects by position and a
    // position in an empty list selects nothing.
    FillComboRange(IDC_VTD_LINES, IDS_VTD_LINES_FIRST, 6);
    FillComboRange(IDC_VTD_COLUMNS, IDS_DSP_COLUMNS_FIRST, 2);
    FillComboRange(IDC_VTD_STATUS_LINE, IDS_VTD_STATUS_FIRST, 3);
    FillComboRange(IDC_VTD_CONTROL_CHARS, IDS_DSP_CONTROL_FIRST, 2);
    CPropBase::OnInitDialog();
    InitHistoryControls();
    return TRUE;
}

// ---- Terminal --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropTerminal, CPropBase)

BEGIN_MESSAGE_MAP(CPropTerminal, CPropBase)
    ON_BN_CLICKED(IDC_VTT_ANSWERBACK_ON, OnEnableAnswerback)
    ON_CBN_SELCHANGE(IDC_VTT_CHARSET_MODE, OnSelchangeCharsetMode)
    ON_CBN_SELCHANGE(IDC_VTT_TYPE, OnSelchangeTerminalType)
    ON_BN_CLICKED(IDC_VTT_DEVICE_ATTRIBUTES, OnDeviceAttributes)
END_MESSAGE_MAP()

CPropTerminal::CPropTerminal() : CPropBase(IDD) {}

// One list choice stands for two record fields, level and sevenBit, so the terminal type is looked
// up in kVTTerminalTypes in both directions, as is the device attribute code in its own table.
void CPropTerminal::ExchangeSettings(CTerminalData* t, BOOL toRecord)
{
    if (!t)
        return;
    PropMove(m_lockUdk, t->lockUdk, toRecord);
    PropMove(m_lockFeatures, t->lockUserFeatures, toRecord);
    PropMove(m_locator, t->locator, toRecord);
    PropMove(m_answerbackOn, t->answerbackEnabled, toRecord);
    PropMove(m_answerback, t->answerback, toRecord);
    PropMove(m_charsetMode, t->charsetMode, toRecord);
    PropMove(m_nrcSet, t->nrcSet, toRecord);
    PropMove(m_supplemental, t->supplemental, toRecord);
    PropMove(m_userDA, t->userDA, toRecord);
    PropMove(m_tertiaryDA, t->tertiaryDA, toRecord);
    if (toRecord) {
        // Row 2 saves level 300 with sevenBit 1; a position outside the table falls back to row 0.
        const VT_TERMINAL_TYPE& row = kVTTerminalTypes[m_terminalType >= 0 && m_terminalType < 8 ? m_terminalType : 0];
        t->level = row.level;
        t->sevenBit = row.sevenBit;
        t->daCode = kVTDeviceAttributes[m_daChoice >= 0 && m_daChoice < 7 ? m_daChoice : 0];
        return;
    }
    // Row 0 remains selected when no row matches both fields.
    m_terminalType = 0;
    // The stored flag is reduced to 0 or 1 before the comparison, so any nonzero sevenBit with
    // level 300 finds row 2.
    for (int i = 0; i < 8; ++i)
        if (kVTTerminalTypes[i].level == t->level && kVTTerminalTypes[i].sevenBit == (t->sevenBit ? 1 : 0)) {
            m_terminalType = i;
            break;
        }
    m_daChoice = VTDeviceAttributeIndex(t->daCode);
    // Longer stored texts than the fields take would fail their checks on every page change.
    m_answerback = m_answerback.Left(kAnswerbackLength);
    m_userDA = m_userDA.Left(CDeviceAttributesDlg::kUserDALength);
    // Stored values outside the lists show their first entry.
    m_charsetMode = m_charsetMode == 1 ? 1 : 0;
    m_nrcSet = m_nrcSet >= 0 && m_nrcSet < 12 ? m_nrcSet : 0;
    m_supplemental = m_supplemental >= 0 && m_supplemental < 3 ? m_supplemental : 0;
}

void CPropTerminal::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    if (records.vtData)
        ExchangeSettings(&records.vtData->m_terminal, toRecords);
}

// The device attribute members have no controls on this page; they change through
// OnDeviceAttributes and OnSelchangeTerminalType.
void CPropTerminal::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_VTT_TYPE, m_terminalType);
    DDX_Check(pDX, IDC_VTT_LOCK_UDK, m_lockUdk);
    DDX_Check(pDX, IDC_VTT_LOCK_FEATURES, m_lockFeatures);
    DDX_Check(pDX, IDC_VTT_LOCATOR, m_locator);
    DDX_Check(pDX, IDC_VTT_ANSWERBACK_ON, m_answerbackOn);
    DDX_Text(pDX, IDC_VTT_ANSWERBACK, m_answerback);
    // Must directly follow the DDX_Text of the same field, since a failed check returns the focus
    // to the control exchanged last.
    DDV_MaxChars(pDX, m_answerback, kAnswerbackLength);
    DDX_CBIndex(pDX, IDC_VTT_CHARSET_MODE, m_charsetMode);
    DDX_CBIndex(pDX, IDC_VTT_NRC, m_nrcSet);
    DDX_CBIndex(pDX, IDC_VTT_SUPPLEMENTAL, m_supplemental);
}

BOOL CPropTerminal::OnInitDialog()
{
    // The counts 8, 2, 12 and 3 are the same limits that ExchangeSettings applies to the loaded
    // positions.
    FillComboRange(IDC_VTT_TYPE, IDS_VTT_TYPE_FIRST, 8);
    FillComboRange(IDC_VTT_CHARSET_MODE, IDS_VTT_CHARSET_FIRST, 2);
    FillComboRange(IDC_VTT_NRC, IDS_VTT_NRC_FIRST, 12);
    FillComboRange(IDC_VTT_SUPPLEMENTAL, IDS_VTT_SUPPLEMENTAL_FIRST, 3);
    CPropBase::OnInitDialog();
    SendDlgItemMessage(IDC_VTT_ANSWERBACK, EM_LIMITTEXT, kAnswerbackLength, 0);
    EnableDependents();
    return TRUE;
}

// Works from the members, not the controls, so a handler has to call UpdateData(TRUE) first or the
// old state would be applied.
void CPropTerminal::EnableDependents()
{
    static const int answerback[] = {IDC_VTT_ANSWERBACK, IDC_VTT_ANSWERBACK_LABEL};
    static const int national[] = {IDC_VTT_NRC, IDC_VTT_NRC_LABEL};
    EnableControls(answerback, 2, m_answerbackOn != 0);
    EnableControls(national, 2, m_charsetMode == 1);
}

void CPropTerminal::OnEnableAnswerback()
{
    UpdateData(TRUE);
    EnableDependents();
    SetModified(FALSE);
}

void CPropTerminal::OnSelchangeCharsetMode()
{
    UpdateData(TRUE);
    EnableDependents();
    SetModified(FALSE);
}

void CPropTerminal::OnSelchangeTerminalType()
{
    // Reads every control of the page, so m_terminalType holds the new row before it is looked up.
    UpdateData(TRUE);
    // Picking a type replaces the earlier device attribute choice, even a user-defined one, except
    // on the level 52 row. Row 4 is level 200, so m_daChoice becomes 2.
    if (m_terminalType >= 0 && m_terminalType < 8)
        m_daChoice = DeviceAttributeOfLevel(kVTTerminalTypes[m_terminalType].level, m_daChoice);
    SetModified(FALSE);
}

void CPropTerminal::OnDeviceAttributes()
{
    // The dialog edits copies, so leaving it with anything but OK keeps the page's three values.
    CDeviceAttributesDlg dialog(this);
    dialog.m_choice = m_daChoice;
    dialog.m_userDA = m_userDA;
    dialog.m_tertiaryDA = m_tertiaryDA;
    if (dialog.DoModal() != IDOK)
        return;
    m_daChoice = dialog.m_choice;
    m_userDA = dialog.m_userDA;
    m_tertiaryDA = dialog.m_tertiaryDA;
    SetModified(FALSE);
}

// ---- Device Attributes dialog -----------------------------------------------------

BEGIN_MESSAGE_MAP(CDeviceAttributesDlg, CLocalizedDialog)
    ON_CBN_SELCHANGE(IDC_VDA_ATTRIBUTE, OnSelchangeAttribute)
END_MESSAGE_MAP()

CDeviceAttributesDlg::CDeviceAttributesDlg(CWnd* parent)
    : CLocalizedDialog(IDD, g_moduleDescriptor.moduleKey, GetCurrentLangID(), parent)
{
}

void CDeviceAttributesDlg::DoDataExchange(CDataExchange* pDX)
{
    CLocalizedDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_VDA_ATTRIBUTE, m_choice);
    DDX_Text(pDX, IDC_VDA_USER, m_userDA);
    DDV_MaxChars(pDX, m_userDA, kUserDALength);
    DDX_Text(pDX, IDC_VDA_TERTIARY, m_tertiaryDA);
}

BOOL CDeviceAttributesDlg::OnInitDialog()
{
    // One string per entry of kVTDeviceAttributes, in the same order; the seventh belongs to the
    // user-defined choice.
    static const UINT names[] = {30564, 30566, 30568, 30569, 30570, 30571, 30583};
    // CB_INSERTSTRING with -1 appends without sorting, even in a sorted list, which keeps
    // positions equal to table rows. This precedes the base call that selects m_choice.
    if (HWND list = ::GetDlgItem(m_hWnd, IDC_VDA_ATTRIBUTE))
        for (UINT id : names) {
            CLocalizedString text(id, GetModuleKey(), GetLangID());
            ::SendMessageA(list, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
        }
    SendDlgItemMessage(IDC_VDA_USER, EM_LIMITTEXT, kUserDALength, 0);
    CLocalizedDialog::OnInitDialog();
    EnableUserDA();
    return TRUE;
}

// The user text is editable only for the user-defined choice. Disabling the field does not clear
// it, so the text survives a switch to another entry and back.
void CDeviceAttributesDlg::EnableUserDA()
{
    for (int id : {IDC_VDA_USER, IDC_VDA_USER_LABEL})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(m_choice == kUserDAChoice);
}

void CDeviceAttributesDlg::OnSelchangeAttribute()
{
    UpdateData(TRUE);
    EnableUserDA();
}

// DoDataExchange does not check the tertiary text, so it is read straight from the control and
// tested here. Returning without the base call keeps the dialog open for correction.
void CDeviceAttributesDlg::OnOK()
{
    CString tertiary;
    GetDlgItemText(IDC_VDA_TERTIARY, tertiary);
    if (!IsValidTertiaryDA(tertiary)) {
        LocalizedMessageBox(IDS_VDA_TERTIARY_INVALID, GetModuleKey(), GetLangID(), MB_OK, -1);
        return;
    }
    CLocalizedDialog::OnOK();
}

// ---- Keyboard --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropKeyboard, CPropBase)

CPropKeyboard::CPropKeyboard() : CPropBase(IDD) {}

// Backspace, keypad and cursor keys are yes/no flags in the record but list positions on the page,
// so they are converted by hand; the rest is moved as it is.
void CPropKeyboard::ExchangeSettings(CKeyboardData* k, BOOL toRecord)
{
    if (!k)
        return;
    for (int i = 0; i < 5; ++i)
        PropMove(m_fkeys[i], k->fkeyAction[i], toRecord);
    PropMove(m_enter, k->enterSends, toRecord);
    PropMove(m_marginBell, k->marginBell, toRecord);
    PropMove(m_localEcho, k->localEcho, toRecord);
    PropMove(m_autoRepeat, k->autoRepeat, toRecord);
    PropMove(m_breakKey, k->breakEnabled, toRecord);
    PropMove(m_composeKey, k->composeEnabled, toRecord);
    PropMove(m_keysActAs, k->keysActAs, toRecord);
    if (toRecord) {
        // Backspace and keypad are inverted, since their flag is 1 for the first entry: position 0
        // saves 1. The cursor key flag is 1 for the second entry and keeps its sense.
        k->backspaceSendsBS = m_backspace == 0 ? 1 : 0;
        k->keypadNumeric = m_keypad == 0 ? 1 : 0;
        k->cursorKeysApp = m_cursorKeys == 1 ? 1 : 0;
        return;
    }
    m_backspace = k->backspaceSendsBS ? 0 : 1;
    m_keypad = k->keypadNumeric ? 0 : 1;
    m_cursorKeys = k->cursorKeysApp ? 1 : 0;
    // Stored values outside the lists show their first entry.
    for (int& action : m_fkeys)
        action = action >= 0 && action <= 2 ? action : 0;
    m_enter = m_enter >= 0 && m_enter <= 3 ? m_enter : 0;
    m_keysActAs = m_keysActAs ? 1 : 0;
}

void CPropKeyboard::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    if (records.vtData)
        ExchangeSettings(&records.vtData->m_keyboard, toRecords);
}

void CPropKeyboard::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    // Relies on the five combo box IDs being consecutive from IDC_VTK_F1.
    for (int i = 0; i < 5; ++i)
        DDX_CBIndex(pDX, IDC_VTK_F1 + i, m_fkeys[i]);
    DDX_CBIndex(pDX, IDC_VTK_ENTER, m_enter);
    DDX_CBIndex(pDX, IDC_VTK_BACKSPACE, m_backspace);
    DDX_CBIndex(pDX, IDC_VTK_KEYPAD, m_keypad);
    DDX_CBIndex(pDX, IDC_VTK_CURSOR_KEYS, m_cursorKeys);
    DDX_Check(pDX, IDC_VTK_MARGIN_BELL, m_marginBell);
    DDX_Check(pDX, IDC_VTK_LOCAL_ECHO, m_localEcho);
    DDX_Check(pDX, IDC_VTK_AUTOREPEAT, m_autoRepeat);
    DDX_Check(pDX, IDC_VTK_BREAK, m_breakKey);
    DDX_Check(pDX, IDC_VTK_COMPOSE, m_composeKey);
    // The ID is the first button of the radio group: 0 checks it and 1 the button after it.
    DDX_Radio(pDX, IDC_VTK_TERMINAL_KEYS, m_keysActAs);
}

BOOL CPropKeyboard::OnInitDialog()
{
    // Each function key: disabled, its own action (Hold, Print, Setup, Switch Session, Break), function key.
    static const UINT actions[] = {2500, 2515, 2503, 2504, 2505};
    for (int i = 0; i < 5; ++i) {
        // The three positions are the values 0, 1 and 2 kept in m_fkeys; only the middle string
        // differs from key to key.
        const UINT ids[] = {IDS_VTK_FKEY_DISABLED, actions[i], IDS_VTK_FKEY_FUNCTION};
        FillComboFromTable(IDC_VTK_F1 + i, ids, 3);
    }
    FillComboRange(IDC_VTK_ENTER, IDS_KBD_ENTER_CR, 4);
    FillComboRange(IDC_VTK_BACKSPACE, IDS_KBD_BACKSPACE_BS, 2);
    // Both lists have the application entry at position 1, although the stored keypad flag has the
    // opposite sense.
    static const UINT keypad[] = {IDS_VTK_KEYPAD_NUMERIC, IDS_VTK_APPLICATION};
    static const UINT cursor[] = {IDS_VTK_CURSOR_CURSOR, IDS_VTK_APPLICATION};
    FillComboFromTable(IDC_VTK_KEYPAD, keypad, 2);
    FillComboFromTable(IDC_VTK_CURSOR_KEYS, cursor, 2);
    return CPropBase::OnInitDialog();
}

// ---- Tabs ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropTabs, CTabRulerPage)

CPropTabs::CPropTabs() : CTabRulerPage(IDD, 0) { SetTabsEvery(8); }

void CPropTabs::SetTabsEvery(int n)
{
    // With n = 8 the stops are 8, 16 and so on up to 128. Testing n > 0 first avoids a division by
    // zero and makes a negative n clear the row too.
    for (int i = 0; i < kColumns; ++i)
        m_tabs[i] = n > 0 && i % n == 0 ? 1 : 0;
    // Needed because 0 % n is 0, which would otherwise set a stop in the first column.
    m_tabs[0] = 0;
}

BOOL CPropTabs::ToggleStop(int column)
{
    if (column < 0 || column >= kColumns)
        return FALSE;
    // The negation also brings any nonzero flag loaded from a record to 0, so members toggled here
    // hold 0 or 1.
    m_tabs[column] = !m_tabs[column];
    return TRUE;
}

void CPropTabs::ExchangeSettings(CTabData* tabs, BOOL toRecord)
{
    // pTabs has to point to at least kColumns flags, since the loop below covers all 132 without a
    // length check.
    if (!tabs || !tabs->pTabs)
        return;
    for (int i = 0; i < kColumns; ++i)
        PropMove(m_tabs[i], tabs->pTabs[i], toRecord);
}

void CPropTabs::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    if (records.vtData)
        ExchangeSettings(&records.vtData->m_tabs, toRecords);
}
