/*
 * Edits a Wyse session's screen modes, terminal options and keyboard settings on three property
 * pages. In each page ExchangeRecords finds the record through the text engine, ExchangeSettings
 * copies it to or from the fields, and DoDataExchange copies the fields to or from the controls.
 * Plain values go through PropMove, while choices whose stored value is not the index are
 * translated by table, offset or test. The two directions of ExchangeSettings must stay each
 * other's counterpart, or opening and closing a page would alter the session.
 */
#include "proppages.h"

#include <algorithm>

#include "propsres.h"
#include "text_engine.h"
#include "text_screen.h"
#include "wyse_engine.h"

namespace {

enum { IDS_HELP_FILE_NAME = 5122 };

// {rows, status row} of the lines combo, by index.
const int kLineRows[][2] = {{25, 1}, {25, 0}, {43, 1}, {43, 0}};

// {model, "Term8Bit"} of the terminal-type combo, by index.
const int kTerminalTypes[][2] = {{'0', 0}, {'1', 0}};

// Pairs of control id and help topic, ended by a pair of zeros. Controls may share a topic, as the
// history size field, its label and its spin do with 9067.
const DWORD kDisplayHelp[] = {
    IDC_DSP_REVERSE, 9056, IDC_DSP_BORDER, 9058, IDC_DSP_CONNECT_TIME, 9057, IDC_DSP_HISTORY, 9065,
    IDC_DSP_HISTORY_SIZE, 9067, IDC_DSP_HISTORY_LABEL, 9067, IDC_DSP_HISTORY_SPIN, 9067,
    IDC_DSP_CURSOR_BLOCK, 9060, IDC_DSP_CURSOR_UNDERLINE, 9061, IDC_DSP_COLUMNS, 9052, IDC_DSP_LINES, 9051,
    IDC_DSP_PAGES, 9068, IDC_DSP_CONTROL_CHARS, 9054, IDC_DSP_COPY_CLEAR, 9066, IDC_DSP_CURSOR_VISIBLE, 9059,
    IDC_DSP_VERT_COUPLING, 9062, IDC_DSP_HORZ_COUPLING, 9063, IDC_DSP_WIDTH_CLEARS, 9069, IDC_DSP_AUTOWRAP, 9055,
    0, 0};

// A control that stands twice keeps its first entry.
const DWORD kTerminalHelp[] = {
    IDC_TRM_ANSWERBACK_ON, 9105, IDC_TRM_ANSWERBACK_LABEL, 9106, IDC_TRM_ANSWERBACK, 9106,
    IDC_TRM_TYPE_LABEL, 9101, IDC_TRM_BLOCK_US_CR, 9118, IDC_TRM_BLOCK_CRLF_ETX, 9118,
    IDC_TRM_SEND_ACK, 9117, IDC_TRM_HOST_KEYS, 9116, 0, 0};

const DWORD kKeyboardHelp[] = {
    IDC_KBD_TERMINAL_KEYS, 9166, IDC_KBD_WINDOWS_KEYS, 9165, IDC_KBD_BACKSPACE, 9151, IDC_KBD_ENTER, 9152,
    IDC_KBD_MARGIN_BELL, 9155, IDC_KBD_AUTOREPEAT, 9156, IDC_KBD_APP_KEYS, 9167, IDC_KBD_LF_AFTER_CR, 9168,
    0, 0};

// Gives null for a missing engine and also for an emulator of another type, and the Terminal page
// then exchanges nothing.
CWyseEmulator* WyseOf(CTextEngine* engine)
{
    return engine ? dynamic_cast<CWyseEmulator*>(engine->Emulator()) : nullptr;
}

}  // namespace

// ---- Display ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropDisplay, CDisplayPageBase)

CPropDisplay::CPropDisplay() : CDisplayPageBase(IDD, IDC_DSP_HISTORY_LABEL, IDC_DSP_HISTORY_UNITS) { SetHelpMap(IDS_HELP_FILE_NAME, kDisplayHelp); }

void CPropDisplay::ExchangeSettings(TERMINAL_MODES* modes, BOOL toRecord)
{
    // Without a record the fields keep the values they have.
    if (!modes)
        return;
    TERMINAL_MODES& m = *modes;
    // PropMove takes its direction from toRecord, so one list serves both reading and writing and
    // a new plain setting needs a single line here.
    PropMove(m_cursorStyle, m[TM_CURSORSTYLE], toRecord);
    PropMove(m_connectTime, m[TM_SHOWCONNECTTIME], toRecord);
    PropMove(m_history, m[TM_SCROLLBACK_ON], toRecord);
    PropMove(m_historySize, m[TM_SCROLLBACK_SIZE], toRecord);
    PropMove(m_reverse, m[TM_REVERSEVIDEO], toRecord);
    PropMove(m_border3d, m[TM_BORDERSHADING], toRecord);
    PropMove(m_copyClear, m[TM_COPYCLEAR], toRecord);
    PropMove(m_controlChars, m[TM_MONITOR], toRecord);
    PropMove(m_cursorVisible, m[TM_CURSORVISIBLE], toRecord);
    // Despite their names, entries TM_UNUSED15 and TM_UNUSED14 are in use: they hold the vertical
    // and horizontal coupling.
    PropMove(m_vertCoupling, m[TM_UNUSED15], toRecord);
    PropMove(m_horzCoupling, m[TM_UNUSED14], toRecord);
    PropMove(m_widthClears, m[TM_WIDTHCLEARS], toRecord);
    PropMove(m_autoWrap, m[TM_LINEWRAP], toRecord);
    if (toRecord) {
        // The index is the page count less one, so index 1 is stored as 2. Reading limits the
        // index to the combo's five rows: a stored 9 would give 8 and shows as 4.
        m[TM_PAGES] = m_pages + 1;
        m[TM_WIDE] = m_columns > 0 ? 1 : 0;
        // A combo without a selection gives -1, which must not index the table; it falls back to
        // row 0. Index 2, for example, stores 43 rows with a status row.
        int lines = m_lines >= 0 && m_lines < 4 ? m_lines : 0;
        m[TM_ROWS] = kLineRows[lines][0];
        m[TM_STATUSROW] = kLineRows[lines][1];
        return;
    }
    // Out-of-range entries of a stored record show as the nearest choice.
    m_pages = std::max(0, std::min(m[TM_PAGES] - 1, 4));
    m_columns = m[TM_WIDE] ? 1 : 0;
    // The status row is compared as present or absent, so 43 rows with any nonzero status value
    // select index 2.
    for (int i = 0; i < 4; ++i)
        if (m[TM_ROWS] == kLineRows[i][0] && (m[TM_STATUSROW] != 0) == (kLineRows[i][1] != 0))
            m_lines = i;
}

void CPropDisplay::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    // The address of the screen's own modes is passed on, so writing changes them in place.
    if (records.engine && records.engine->Screen())
        ExchangeSettings(&records.engine->Screen()->Modes(), toRecords);
}

void CPropDisplay::DoDataExchange(CDataExchange* pDX)
{
    // The base class moves the cursor and history fields, so just this page's own controls follow.
    CDisplayPageBase::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_DSP_LINES, m_lines);
    DDX_CBIndex(pDX, IDC_DSP_COLUMNS, m_columns);
    DDX_CBIndex(pDX, IDC_DSP_PAGES, m_pages);
    DDX_CBIndex(pDX, IDC_DSP_CONTROL_CHARS, m_controlChars);
    DDX_Check(pDX, IDC_DSP_CONNECT_TIME, m_connectTime);
    DDX_Check(pDX, IDC_DSP_REVERSE, m_reverse);
    DDX_Check(pDX, IDC_DSP_BORDER, m_border3d);
    DDX_Check(pDX, IDC_DSP_VERT_COUPLING, m_vertCoupling);
    DDX_Check(pDX, IDC_DSP_HORZ_COUPLING, m_horzCoupling);
    DDX_Check(pDX, IDC_DSP_WIDTH_CLEARS, m_widthClears);
    DDX_Check(pDX, IDC_DSP_AUTOWRAP, m_autoWrap);
}

BOOL CPropDisplay::OnInitDialog()
{
    FillComboRange(IDC_DSP_LINES, IDS_DSP_LINES_FIRST, 4);
    FillComboRange(IDC_DSP_COLUMNS, IDS_DSP_COLUMNS_FIRST, 2);
    FillComboRange(IDC_DSP_PAGES, IDS_DSP_PAGES_FIRST, 5);
    FillComboRange(IDC_DSP_CONTROL_CHARS, IDS_DSP_CONTROL_FIRST, 2);
    // Stands between the two steps that depend on it. The combos need their rows before the first
    // transfer selects one, and InitHistoryControls reads the controls back into the fields, so
    // run earlier it would replace the loaded values with those of the bare template.
    CPropBase::OnInitDialog();
    InitHistoryControls();
    return TRUE;
}

// ---- Terminal --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropTerminal, CPropBase)

BEGIN_MESSAGE_MAP(CPropTerminal, CPropBase)
    ON_BN_CLICKED(IDC_TRM_ANSWERBACK_ON, OnEnableAnswerback)
END_MESSAGE_MAP()

CPropTerminal::CPropTerminal() : CPropBase(IDD) { SetHelpMap(IDS_HELP_FILE_NAME, kTerminalHelp); }

void CPropTerminal::ExchangeSettings(CTermOptions* options, BOOL toRecord)
{
    if (!options)
        return;
    PropMove(m_sendAck, options->ackMode, toRecord);
    // The host key setting is kept in the member unused4, which is therefore not free for other
    // use.
    PropMove(m_hostKeys, options->unused4, toRecord);
    PropMove(m_answerbackOn, options->answerbackOn, toRecord);
    PropMove(m_blockEnd, options->sendTerminator, toRecord);
    if (toRecord) {
        // Keeps the table index valid when the combo has no selection; index 1 stores model '1'
        // with eightBit 0.
        int type = m_terminalType >= 0 && m_terminalType < 2 ? m_terminalType : 0;
        options->model = kTerminalTypes[type][0];
        options->eightBit = kTerminalTypes[type][1];
        // Cuts the text to 20 characters whatever the field holds, as the edit control's limit
        // applies to typing alone.
        options->answerback.assign(m_answerback.Left(kAnswerbackLength));
        return;
    }
    // Model and eightBit must both match a table row; a pair that is not in the table shows the
    // first choice.
    m_terminalType = 0;
    for (int i = 0; i < 2; ++i)
        if (options->model == kTerminalTypes[i][0] && options->eightBit == kTerminalTypes[i][1]) {
            m_terminalType = i;
            break;
        }
    m_answerback = options->answerback.substr(0, kAnswerbackLength).c_str();
}

void CPropTerminal::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    if (CWyseEmulator* wyse = WyseOf(records.engine))
        ExchangeSettings(&wyse->GetOptions(), toRecords);
}

void CPropTerminal::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_TRM_SEND_ACK, m_sendAck);
    DDX_Check(pDX, IDC_TRM_HOST_KEYS, m_hostKeys);
    DDX_Check(pDX, IDC_TRM_ANSWERBACK_ON, m_answerbackOn);
    DDX_Text(pDX, IDC_TRM_ANSWERBACK, m_answerback);
    DDV_MaxChars(pDX, m_answerback, 128);
    DDX_CBIndex(pDX, IDC_TRM_TYPE, m_terminalType);
    // Named by the first button of its group: DDX_Radio numbers the buttons from there, so their
    // order in the template decides what 0 and 1 mean.
    DDX_Radio(pDX, IDC_TRM_BLOCK_US_CR, m_blockEnd);
}

BOOL CPropTerminal::OnInitDialog()
{
    FillComboRange(IDC_TRM_TYPE, IDS_TRM_TYPE_FIRST, 2);
    CPropBase::OnInitDialog();
    // Sent after the base call, when the page's controls are set up. The limit stops typing at 20
    // characters but does not shorten text set by the program.
    SendDlgItemMessage(IDC_TRM_ANSWERBACK, EM_LIMITTEXT, kAnswerbackLength, 0);
    EnableAnswerback();
    return TRUE;
}

// Works from the field alone. OnInitDialog can call it directly because the field was loaded from
// the record, while the click handler has to fetch the check box first.
void CPropTerminal::EnableAnswerback()
{
    static const int ids[] = {IDC_TRM_ANSWERBACK, IDC_TRM_ANSWERBACK_LABEL};
    EnableControls(ids, 2, m_answerbackOn != 0);
}

void CPropTerminal::OnEnableAnswerback()
{
    UpdateData(TRUE);
    EnableAnswerback();
    SetModified(FALSE);
}

// ---- Keyboard --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropKeyboard, CPropBase)

CPropKeyboard::CPropKeyboard() : CPropBase(IDD) { SetHelpMap(IDS_HELP_FILE_NAME, kKeyboardHelp); }

void CPropKeyboard::ExchangeSettings(KEYBOARD_SETTINGS* keyboard, BOOL toRecord)
{
    if (!keyboard)
        return;
    KEYBOARD_SETTINGS& k = *keyboard;
    PropMove(m_backspace, k[KS_BACKSPACE_DEL], toRecord);
    PropMove(m_marginBell, k[KS_MARGINBELL], toRecord);
    PropMove(m_autoRepeat, k[KS_AUTOREPEAT], toRecord);
    PropMove(m_appKeys, k[KS_APPKEYS], toRecord);
    PropMove(m_lfAfterCr, k[KS_RECEIVE_CRLF], toRecord);
    if (toRecord) {
        // The combo offers CR and CR LF; a CR NUL or LF mode shows no choice and stays unless one is made.
        k[KS_ENTERMODE] = m_enter < 0 ? m_enterRecord : (m_enter == 1 ? 1 : 0);
        // The entry is stored as the inverse of the field: 0 is written as 1 and 1 as 0, and
        // reading turns it round again.
        k[KS_WINDOWSKEYS] = m_keysActAs == 0 ? 1 : 0;
        return;
    }
    // Reduces any nonzero value to 1, since the field is used as the index of a combo with two
    // rows.
    m_backspace = m_backspace ? 1 : 0;
    int enter = k[KS_ENTERMODE];
    // The mode is kept beside the index because the combo cannot show all four. A stored 3 gives
    // m_enterRecord 3 and m_enter -1, and is written back as 3 if no choice is made. A stored 7 is
    // out of range and is taken as 0.
    m_enterRecord = enter >= 0 && enter <= 3 ? enter : 0;
    m_enter = m_enterRecord <= 1 ? m_enterRecord : -1;
    m_keysActAs = k[KS_WINDOWSKEYS] == 0 ? 1 : 0;
}

void CPropKeyboard::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    if (records.engine)
        ExchangeSettings(&records.engine->GetKeyboardSettings(), toRecords);
}

void CPropKeyboard::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_KBD_TERMINAL_KEYS, m_keysActAs);
    DDX_CBIndex(pDX, IDC_KBD_BACKSPACE, m_backspace);
    // An index of -1 clears the selection, and a combo without a selection reads back as -1, so
    // the mark for an unlisted mode survives the trip through the control.
    DDX_CBIndex(pDX, IDC_KBD_ENTER, m_enter);
    DDX_Check(pDX, IDC_KBD_MARGIN_BELL, m_marginBell);
    DDX_Check(pDX, IDC_KBD_AUTOREPEAT, m_autoRepeat);
    DDX_Check(pDX, IDC_KBD_APP_KEYS, m_appKeys);
    DDX_Check(pDX, IDC_KBD_LF_AFTER_CR, m_lfAfterCr);
}

BOOL CPropKeyboard::OnInitDialog()
{
    static const UINT enter[] = {IDS_KBD_ENTER_CR, IDS_KBD_ENTER_CRLF, IDS_KBD_ENTER_CRNUL, IDS_KBD_ENTER_LF};
    static const UINT backspace[] = {IDS_KBD_BACKSPACE_BS, IDS_KBD_BACKSPACE_DEL};
    // The count of 2 offers just the first two strings, in line with the values 0 and 1 of
    // m_enter. Offering more rows would also mean changing how ExchangeSettings reads and writes
    // the mode.
    FillComboFromTable(IDC_KBD_ENTER, enter, 2);
    FillComboFromTable(IDC_KBD_BACKSPACE, backspace, 2);
    return CPropBase::OnInitDialog();
}
