// One VT420 session's engine: host data, the core's reports turned into the
// document's callbacks, keys, hold screen, translation and the mouse selection.
#include "engine.h"

#include <algorithm>

#include <framework/doc/key.h>
#include <textterm/engine/display_callback.h>

using scan420::Key;
using scan420::TextPos;

namespace {

// Registered messages the session view and the emulator bar answer with
// their caret (show/recreate, or move).
UINT CaretVisibleMessage() {
    // The static keeps the id after the first call; Windows returns the same id to every caller
    // that registers this string, so sender and windows agree without a shared constant.
    static const UINT msg = ::RegisterWindowMessageA("VTCaretVisible");
    return msg;
}
UINT CaretMoveMessage() {
    static const UINT msg = ::RegisterWindowMessageA("VTCaretMove");
    return msg;
}

// Held host data beyond this is taken at once (the connection holds the rest).
const size_t kMaxHeldData = 16u << 20;

struct KeyName {
    int code;
    const char* name;
};
// Function keys and keypad digits are left out because GetKeyText builds their names from the
// code's offset.
const KeyName kKeyNames[] = {
    {VK420_UP, "Up"}, {VK420_DOWN, "Down"}, {VK420_RIGHT, "Right"}, {VK420_LEFT, "Left"},
    {VK420_FIND, "Find"}, {VK420_INSERT, "Insert Here"}, {VK420_REMOVE, "Remove"}, {VK420_SELECT, "Select"},
    {VK420_PREV, "Prev Screen"}, {VK420_NEXT, "Next Screen"},
    {VK420_PF1, "PF1"}, {VK420_PF2, "PF2"}, {VK420_PF3, "PF3"}, {VK420_PF4, "PF4"},
    {VK420_KPMINUS, "KP -"}, {VK420_KPCOMMA, "KP ,"}, {VK420_KPPERIOD, "KP ."}, {VK420_KPENTER, "Enter"},
    {VK420_RETURN, "Return"}, {VK420_BACKSPACE, "Delete"}, {VK420_TAB, "Tab"}, {VK420_ESCAPE, "Esc"},
    {VK420_BREAK, "Break"}, {VK420_HOLD, "Hold"}, {VK420_PRINT, "Print Screen"}, {VK420_SETUP, "Setup"},
};

// The core's key of a VT key code, or false for the local keys.
bool CoreKey(int code, Key* out) {
    // Works by offset, so both enumerations must list these keys in the same order without gaps:
    // VK420_UP gives key 0, the next code key 1. Break, Hold, Print and Set-up are left to
    // SendKey's own branches.
    if (code >= VK420_UP && code <= VK420_ESCAPE) {
        *out = static_cast<Key>(code - VK420_UP);
        return true;
    }
    return false;
}

}  // namespace

// Guards the cast in CoreKey by comparing the far end of the two ranges. Two keys swapped inside
// the range would still pass, so change both lists together.
static_assert(VK420_ESCAPE - VK420_UP == static_cast<int>(Key::Escape), "VT key codes follow the core's keys");

// The engine holds its own reference on events, released at the very end of the destructor. The
// core gets this object as its three sinks, so the engine must not be moved or copied while the
// core lives.
CScan420Engine::CScan420Engine(CScan420Callback* callback, HWND view, IEventManager* events)
    : m_callback(callback), m_events(events), m_view(view) {
    if (m_events)
        m_events->AddRef();
    m_core.SetHostSink(this);
    m_core.SetPrinterSink(this);
    m_core.SetDisplaySink(this);

    // The set-up a new session starts with.
    m_keys.fkeyAction[0] = m_keys.fkeyAction[1] = m_keys.fkeyAction[2] = m_keys.fkeyAction[3] = 2;
    // F5 alone starts with its local action, which SendFunctionKey turns into a break; F1 to F4
    // start with 2 and go to the host as function keys.
    m_keys.fkeyAction[4] = 1;
    m_keys.keypadNumeric = 1;
    m_keys.cursorKeysApp = 0;
    m_keys.breakEnabled = TRUE;
    m_keys.autoRepeat = TRUE;
    m_keys.marginBell = FALSE;
    m_keys.composeEnabled = TRUE;
    m_keys.enterSends = 0;
    m_keys.backspaceSendsBS = 1;
    m_keys.localEcho = FALSE;
    m_keys.keysActAs = 0;
    m_display.cursorVisible = TRUE;
    m_display.historyEnabled = TRUE;
    m_display.historySize = 64;
    m_display.autoWrap = TRUE;
    m_terminal.level = 400;
    m_terminal.sevenBit = TRUE;
    m_terminal.daCode = 10;
    m_printer.mode = 1;
    m_printer.extent = 0;
    m_printer.controllerHandling = 1;
    m_printer.formFeedAtEnd = TRUE;

    // Settings are read, changed in one field and written back, so the core's other defaults
    // survive. The value agrees with backspaceSendsBS above.
    scan420::Settings s = m_core.GetSettings();
    s.backspace_bs = true;
    m_core.ApplySettings(s);
    // ScreenSizeChanged compares against this pair, so it must match the core before the first
    // size report that is to be ignored as unchanged.
    m_shownCols = m_core.Columns();
    m_shownRows = m_core.Rows();
    SubscribeEvents();
}

// Order matters here: event subscriptions go before the reference on m_events is released, and the
// display sink is detached before the print job and fonts are torn down, so the core can no longer
// report display changes to an engine that is half gone.
CScan420Engine::~CScan420Engine() {
    UnsubscribeEvents();
    // The view may have been destroyed before the engine, so its handle is tested before the
    // timers are stopped.
    if (m_view && ::IsWindow(m_view)) {
        ::KillTimer(m_view, SCAN420_TIMER_BLINK);
        ::KillTimer(m_view, SCAN420_TIMER_PRINT);
    }
    m_core.SetDisplaySink(nullptr);
    EndPrintJob();
    FreeFonts();
    if (m_events)
        m_events->Release();
}

// Both handles are stored first because the calls below act on them. The bar's visibility comes
// from the core's present status line type, as no change report need follow the attaching.
void CScan420Engine::AttachWindows(HWND view, HWND bar, const CString& keymap) {
    m_view = view;
    m_bar = bar;
    LoadKeymap(keymap);
    if (m_callback)
        m_callback->ShowEmulatorBar(m_core.StatusLineType() != 0);
    UpdateScrollBars();
    InvalidateAll();
}

// ---- host data ---------------------------------------------------------------------

void CScan420Engine::ProcessHostData(const char* data, int length) {
    if (!data || length <= 0)
        return;
    // Bytes queued here are not counted or shown yet; SetHold(false) passes the queue back through
    // this method, which counts them then.
    if (m_held && m_heldData.size() + size_t(length) <= kMaxHeldData) {
        m_heldData.append(data, size_t(length));
        return;
    }
    // Counts raw bytes from 0x20 to 0x7E and from 0xA0 up, leaving out control codes and DEL. It
    // does not parse sequences: ESC [ 1 m A CR LF is seven bytes and counts as 4, for the [, 1, m
    // and A.
    int printable = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if ((c >= 0x20 && c < 0x7F) || c >= 0xA0)
            ++printable;
    }
    m_core.Receive(data, size_t(length));
    m_core.Flush();
    FlushPrintData();
    if (m_callback)
        m_callback->SetPrintableCount(printable);
}

// Setting the state it already has does nothing, so callers need not check. The flag changes
// before the queue is replayed, since ProcessHostData would otherwise just queue the same bytes
// again.
void CScan420Engine::SetHold(bool held) {
    if (held == m_held)
        return;
    m_held = held;
    if (m_callback)
        m_callback->OnHoldState(held);
    if (!held && !m_heldData.empty()) {
        // The queue is swapped into a local string, which leaves m_heldData empty. If hold is
        // switched on again during the replay, new data can be appended to the member without
        // disturbing the buffer being read.
        std::string data;
        data.swap(m_heldData);
        ProcessHostData(data.data(), int(data.size()));
    }
    InvalidateRow(-1, 0, m_core.Columns() - 1);
}

// ---- the core's reports --------------------------------------------------------------

void CScan420Engine::SendToHost(const char* data, size_t len) {
    if (m_callback && len)
        m_callback->SendToHost(data, int(len));
}

// Each break sent from this file comes through here, whether from F5, the Cancel key or SendKey,
// so breakEnabled is tested in one place. With it off the request is dropped silently.
void CScan420Engine::SendBreak() {
    if (m_callback && m_keys.breakEnabled)
        m_callback->SendBreak();
}

// Repaints the run and then hands a copy of it to the outside sink. The columns are inclusive and
// must exist in the line: first 3 and last 5 give three cells starting at column 3. A negative row
// is not a line of the page, so it is repainted but not reported.
void CScan420Engine::RowChanged(int row, int first, int last) {
    InvalidateRow(row, first, last);
    if (m_sink && row >= 0) {
        const scan420::Line& line = m_core.LineAt(row);
        std::vector<SCREEN_CELL> cells;
        for (int c = first; c <= last; ++c) {
            const scan420::Cell& cell = line.cells[size_t(c)];
            SCREEN_CELL sc = {};
            // A cell that was never written holds 0 and is reported as a space.
            sc.ch = static_cast<uint8_t>(scan420::Vt420Core::ToCp1252(cell.ch ? cell.ch : U' '));
            // The core's attribute bits and the CA_ bits are separate sets, so each is translated
            // by itself; a new core attribute is lost here until it gets a line of its own.
            sc.attr = uint16_t(((cell.attr & scan420::kAttrBold) ? CA_BOLD : 0) |
                               ((cell.attr & scan420::kAttrUnderline) ? CA_UNDERLINE : 0) |
                               ((cell.attr & scan420::kAttrBlink) ? CA_BLINK : 0) |
                               ((cell.attr & scan420::kAttrInverse) ? CA_REVERSE : 0) |
                               ((cell.attr & scan420::kAttrInvisible) ? CA_CONCEAL : 0) |
                               ((cell.attr & scan420::kAttrProtected) ? CA_PROTECT : 0));
            sc.set = 1;
            cells.push_back(sc);
        }
        SCREEN_POS pos = {row, first, m_core.DisplayedPage()};
        SCREEN_REGION region = {0, m_core.Columns(), m_core.Rows(), 0};
        if (!cells.empty())
            m_sink->CellRunChanged(&pos, int(cells.size()), cells.data(), &region, 0, 0);
    }
}

void CScan420Engine::LineSizeChanged(int row, int size) {
    InvalidateRow(row, 0, m_core.Columns() - 1);
    if (m_sink) {
        SCREEN_ROW rec = {};
        rec.lineSize = uint8_t(size);
        rec.cellCount = m_core.Columns();
        m_sink->LineSizeChanged(row, &rec);
    }
}

// A negative row has no page position, so the position display and the scrolling are skipped,
// while the caret and the sink are still told. Scrolling comes before the caret notice so that the
// view places its caret against the final scroll position.
void CScan420Engine::CursorMoved(int row, int col) {
    if (m_callback && row >= 0)
        m_callback->SetCursorStatus(row, col);
    if (row >= 0)
        ScrollToCursor();
    NotifyCaret(false);
    if (m_sink) {
        SCREEN_POS pos = {row, col, m_core.DisplayedPage()};
        m_sink->CursorMoved(&pos);
    }
}

// The blink check runs once per finished update rather than for every changed row.
void CScan420Engine::EndUpdate() {
    if (HasBlink())
        SetBlinkTimer();
    if (m_sink)
        m_sink->EndUpdate();
}

void CScan420Engine::Bell() {
    ::MessageBeep(MB_OK);
    if (m_sink)
        m_sink->Bell(0);
}

// The new size is stored before anyone is notified, so a nested report of the same size stops at
// the first test. The scroll offsets return to zero because they may lie outside the new page.
void CScan420Engine::ScreenSizeChanged(int cols, int rows) {
    if (cols == m_shownCols && rows == m_shownRows)
        return;
    m_shownCols = cols;
    m_shownRows = rows;
    m_top = 0;
    m_left = 0;
    if (m_sink) {
        SCREEN_CELL blank = {' ', 0, 1, 0, 0};
        m_sink->ScreenSizeChanged(cols, rows, &blank, 0, 0, 0);
    }
    // With automatic sizing the last known client area is run through OnSize again, so the layout
    // follows the new page before the scroll bars are updated and the frame is asked to resize.
    if (m_autoSize)
        OnSize(m_clientW, m_clientH);
    UpdateScrollBars();
    InvalidateAll();
    if (m_callback)
        m_callback->ResizeFrame();
}

void CScan420Engine::StatusLineChanged(int type) {
    if (m_callback)
        m_callback->ShowEmulatorBar(type != 0);
    if (m_bar && ::IsWindow(m_bar))
        ::InvalidateRect(m_bar, NULL, FALSE);
}

void CScan420Engine::PrintModeChanged(int mode) {
    // Controller mode wins when both bits are set: controller with auto gives 3, auto alone gives
    // 2, anything else 0.
    if (m_callback)
        m_callback->SetPrintMode((mode & scan420::kPrintController) ? 3 : (mode & scan420::kPrintAuto) ? 2 : 0);
    // Only a mode of zero closes the job; a switch between two printing modes leaves it open.
    if (!mode)
        EndPrintJob();
    m_jobFailed = false;
}

// Turns the core's level into the connection's numbering, which follows no order that could be
// calculated. Any level not listed is reported as 3.
COMM_TERMTYPE CScan420Engine::TermType() const {
    switch (m_core.GetLevel()) {
    case scan420::kVT320: return COMM_TERMTYPE(6);
    case scan420::kVT220: return COMM_TERMTYPE(2);
    case scan420::kVT100: return COMM_TERMTYPE(1);
    case scan420::kVT52: return COMM_TERMTYPE(4);
    case scan420::kANSI: return COMM_TERMTYPE(5);
    default: return COMM_TERMTYPE(3);
    }
}

// The argument is ignored and the level is read back from the core, so the core must have stored
// the new level before it reports the change.
void CScan420Engine::LevelChanged(int) {
    if (m_callback)
        m_callback->SetTermType(TermType());
}

// ---- keys ------------------------------------------------------------------------------

void CScan420Engine::SetKeyModifiers(BOOL shift, BOOL control, BOOL alt) {
    m_mods = (shift ? scan420::kModShift : 0) | (control ? scan420::kModCtrl : 0) | (alt ? scan420::kModAlt : 0);
    m_modsSet = true;
}

// The index must be 0 to 4, for F1 to F5, as it selects both the stored action and the case below.
// Action 0 swallows the key, 2 sends it to the host, and any other value runs the local action.
void CScan420Engine::SendFunctionKey(int index, bool shift) {
    // F1-F5: their local action, the function key, or nothing.
    const int action = m_keys.fkeyAction[index];
    if (action == 0)
        return;
    if (action == 2) {
        m_core.KeyPress(static_cast<Key>(int(Key::F1) + index), shift ? scan420::kModShift : 0);
        return;
    }
    switch (index) {
    case 0: SetHold(!m_held); break;
    case 1: if (m_callback) m_callback->PrintDirect(); break;
    case 2: if (m_callback) m_callback->ShowEmulationProperties(); break;
    case 3: if (m_callback) m_callback->NextSession(); break;
    case 4: SendBreak(); break;
    }
}

// A key-down of a key that is not a plain character; false when it is not ours.
bool CScan420Engine::KeyDown(UINT vk, bool shift, bool ctrl, bool alt) {
    // Alt is left out of the modifiers because the keys that reach the end of this method are
    // refused when Alt is down. The cases that return inside the switch deal with Alt themselves.
    const unsigned mods = (shift ? scan420::kModShift : 0) | (ctrl ? scan420::kModCtrl : 0);
    Key k;
    switch (vk) {
    case VK_UP: k = Key::Up; break;
    case VK_DOWN: k = Key::Down; break;
    case VK_RIGHT: k = Key::Right; break;
    case VK_LEFT: k = Key::Left; break;
    case VK_HOME: k = Key::Find; break;
    case VK_INSERT: k = Key::Insert; break;
    case VK_DELETE: k = Key::Remove; break;
    case VK_END: k = Key::Select; break;
    case VK_PRIOR: k = Key::PrevScreen; break;
    case VK_NEXT: k = Key::NextScreen; break;
    case VK_NUMLOCK: k = Key::PF1; break;
    case VK_DIVIDE: k = Key::PF2; break;
    case VK_MULTIPLY: k = Key::PF3; break;
    case VK_SUBTRACT: k = Key::PF4; break;
    // One PC key stands in for two terminal keys: plain + sends the keypad comma, and Shift with +
    // sends the keypad minus.
    case VK_ADD: k = shift ? Key::KPMinus : Key::KPComma; break;
    case VK_DECIMAL: k = Key::KPPeriod; break;
    case VK_SCROLL: SetHold(!m_held); return true;
    case VK_CANCEL: SendBreak(); return true;
    case VK_BACK: k = Key::Backspace; break;
    case VK_TAB: if (ctrl || alt) return false; k = Key::Tab; break;
    case VK_ESCAPE: k = Key::Escape; break;
    case VK_RETURN: {
        // The setting is forced into 0 to 3: 0 sends Return through the core, 1 sends CR LF, 2
        // sends CR NUL and 3 sends LF. The explicit length of 2 keeps the NUL, which would
        // otherwise end the string after the CR.
        const int e = std::clamp(m_keys.enterSends, 0, 3);
        const std::string s = e == 0 ? "\r" : e == 1 ? "\r\n" : e == 2 ? std::string("\r\0", 2) : "\n";
        if (e == 0)
            m_core.KeyPress(Key::Return, mods);  // CR, or CR LF in new-line mode
        else
            m_core.TypeText(s);
        return true;
    }
    case VK_SPACE:
    case '2':
        // Ctrl with Space or 2 sends NUL. Without Ctrl the key is left to arrive as WM_CHAR, and
        // so is Ctrl+Alt, which is how Windows reports AltGr.
        if (!ctrl || alt) return false;
        m_core.TypeChar(0);
        return true;
    default:
        if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
            // Both digit ranges run without gaps, so the offset carries over: VK_NUMPAD7 becomes
            // KP0 + 7.
            k = static_cast<Key>(int(Key::KP0) + int(vk - VK_NUMPAD0));
            break;
        }
        if (vk >= VK_F1 && vk <= VK_F5 && !shift) {
            if (alt) return false;
            SendFunctionKey(int(vk - VK_F1), false);
            return true;
        }
        if (vk >= VK_F6 && vk <= VK_F20 && !shift) {
            if (alt) return false;
            k = static_cast<Key>(int(Key::F6) + int(vk - VK_F6));
            break;
        }
        // Shift with F1-F10 gives F11-F20 (their user-defined strings with Ctrl).
        if (vk >= VK_F1 && vk <= VK_F10 && shift) {
            if (alt) return false;
            // Shift has already been used to choose the key, so Ctrl is passed on as the shifted
            // form: Shift+F3 sends F13, and Ctrl+Shift+F3 sends F13 with the shift modifier. Shift
            // with F11 and above falls through and is not taken.
            m_core.KeyPress(static_cast<Key>(int(Key::F11) + int(vk - VK_F1)), ctrl ? scan420::kModShift : 0);
            return true;
        }
        return false;
    }
    if (alt)
        return false;
    m_core.KeyPress(k, mods);
    return true;
}

// With auto-repeat off, the repeats of a held key send nothing.
bool CScan420Engine::IsRepeatDropped(LPARAM lParam) const {
    // Bit 30 of lParam is the previous key state; Windows sets it when the key was already down,
    // which marks a repeat.
    return !m_keys.autoRepeat && (lParam & (1 << 30));
}

// First of two stages for a key-down. It sends the key to the core and remembers the message, so
// that ProcessKey can recognise the same message and not send it again. A result of 0 leaves the
// key to normal handling.
int CScan420Engine::TranslateKeyMessage(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return 0;
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // Windows sends a plain F10 as WM_SYSKEYDOWN as well, so it counts as Alt here and is not
    // taken; ProcessKey reads the Alt key's own state and sends F10 at that stage.
    const bool alt = msg->message == WM_SYSKEYDOWN || (::GetKeyState(VK_MENU) & 0x8000) != 0;
    // Ctrl+Alt is excluded because AltGr arrives that way and is used to type characters, not to
    // open menus.
    if (alt && !ctrl) {
        // Alt letters that open menus stay with the window.
        const char letter = char(::toupper(int(msg->wParam & 0xFF)));
        if (letter && m_menuKeys.Find(letter) >= 0)
            return 0;
    }
    const UINT vk = UINT(msg->wParam);
    // A dropped repeat is reported as taken but not remembered; ProcessKey applies the same test
    // and drops it again.
    if (IsRepeatDropped(msg->lParam))
        return 1;
    int taken = 0;
    // Bit 24 marks an extended key and is what separates the keypad's Enter from the main one, as
    // both carry VK_RETURN. The keypad's Enter has its own terminal key and ignores enterSends.
    if (vk == VK_RETURN && (msg->lParam & (1 << 24))) {  // the keypad's Enter
        m_core.KeyPress(Key::KPEnter);
        taken = 1;
    } else {
        taken = KeyDown(vk, shift, ctrl, alt) ? 1 : 0;
    }
    // The view dispatches a taken key-down all the same, to ProcessKey.
    if (taken)
        m_translated = *msg;
    return taken;
}

// Second stage, for key-downs and characters. A key-down is sent here unless TranslateKeyMessage
// already did so, and m_dropChar carries over to the following WM_CHAR so that one key press is
// not sent as both key and character.
BOOL CScan420Engine::ProcessKey(CKey* key) {
    if (!key)
        return FALSE;
    const bool shift = (key->keyState[VK_SHIFT] & 0x80) != 0;
    const bool ctrl = (key->keyState[VK_CONTROL] & 0x80) != 0;
    const bool alt = (key->keyState[VK_MENU] & 0x80) != 0;
    // The low word of lParam is the repeat count; zero is raised to 1 and large counts stop at
    // 256.
    const int repeat = std::clamp(int(key->lParam & 0xFFFF), 1, 256);
    BOOL handled = FALSE;
    switch (key->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        UINT vk = UINT(key->wParam);
        if (IsRepeatDropped(key->lParam)) {
            handled = TRUE;
            break;
        }
        // The script's key wait sees the key first: {character, code, flags, 0, virtual key}.
        const int code = int((key->lParam >> 16) & 0x1FF);
        if (m_callback)
            m_callback->NotifyKeystrokeWait(0, code, VTWAIT_CODE | VTWAIT_VK, 0, int(vk));
        // A key-down the pre-translation sent already is dispatched to the view after it.
        const bool translated = m_translated.message == key->message && m_translated.wParam == key->wParam &&
                                m_translated.lParam == key->lParam;
        // Cleared on every key-down that gets this far, so that a remembered message can match
        // just once. A later identical key-down would otherwise be swallowed.
        m_translated = MSG{};
        handled = translated;
        // Keys with a character of their own send it here; their WM_CHAR is dropped.
        for (int i = 0; i < repeat && !translated; ++i) {
            if (vk == VK_RETURN && (key->lParam & (1 << 24))) {
                m_core.KeyPress(Key::KPEnter);
                handled = TRUE;
            } else if (KeyDown(vk, shift, ctrl, alt)) {
                handled = TRUE;
            }
        }
        if (handled && m_callback)   // a key the terminal took, as a key record {0, key, 0, repeat}
            m_callback->NotifyKeyRecordWait(0, int(vk), 0, repeat, 0);
        // Windows also produces a WM_CHAR for these keys. Without the flag a Backspace would reach
        // the host twice, once from the key and once from its character. The last range takes in
        // the keypad digits and operators.
        if (handled && (vk == VK_BACK || vk == VK_RETURN || vk == VK_TAB || vk == VK_ESCAPE || vk == VK_SPACE ||
                        (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)))
            m_dropChar = true;
        break;
    }
    case WM_CHAR:
        if (IsRepeatDropped(key->lParam)) {
            // The flag is cleared here too, or it would remain set and swallow the next ordinary
            // character.
            m_dropChar = false;
            handled = TRUE;
            break;
        }
        // The keystroke wait hears of every character that gets this far, even one about to be
        // dropped; the key record wait below hears just of those sent from here, since the
        // key-down has reported the others.
        if (m_callback)
            m_callback->NotifyKeystrokeWait(int(BYTE(key->wParam)), 0, VTWAIT_CHAR, 0, 0);
        if (m_dropChar) {   // its key sent it already
            m_dropChar = false;
            handled = TRUE;
            break;
        }
        if (m_callback)
            m_callback->NotifyKeyRecordWait(int(BYTE(key->wParam)), 0, VTWAIT_CHAR, repeat, 0);
        for (int i = 0; i < repeat; ++i)
            m_core.TypeChar(static_cast<unsigned char>(key->wParam));
        handled = TRUE;
        break;
    default:
        break;
    }
    // Runs once after the switch, so it also covers a key that TranslateKeyMessage sent, as that
    // method does not flush.
    m_core.Flush();
    key->handled = handled;
    return handled;
}

// Sends a key on behalf of a caller rather than the keyboard. The character flag wins if both
// flags are set, and neither flag gives FALSE. The repeat count is held to 1 to 256.
BOOL CScan420Engine::SendKey(int character, int vtKey, int flags, int repeat) {
    repeat = std::clamp(repeat, 1, 256);
    const unsigned mods = m_modsSet ? m_mods : 0;
    if (flags & VTKEY_CHAR) {
        for (int i = 0; i < repeat; ++i)
            m_core.TypeChar(static_cast<unsigned char>(character), mods & scan420::kModCtrl);
    } else if (flags & VTKEY_CODE) {
        Key k;
        for (int i = 0; i < repeat; ++i) {
            if (CoreKey(vtKey, &k))
                m_core.KeyPress(k, mods);
            else if (vtKey == VK420_BREAK)
                SendBreak();
            else if (vtKey == VK420_HOLD)
                SetHold(!m_held);
            else if (vtKey == VK420_PRINT && m_callback)
                m_callback->PrintDirect();
            else if (vtKey == VK420_SETUP && m_callback)
                m_callback->ShowEmulationProperties();
            else
                return FALSE;
        }
    } else {
        return FALSE;
    }
    m_core.Flush();
    return TRUE;
}

// The text is emptied first, so an unknown code or a control character gives an empty string.
// Function and keypad keys are named by offset: VK420_F1 + 6 gives "F7". The remaining codes are
// looked up in the table.
void CScan420Engine::GetKeyText(CString* text, int keyCode, int flags, int character) {
    if (!text)
        return;
    text->Empty();
    if (flags & VTKEY_CHAR) {
        if (character > 0x20 && character < 0x100)
            *text = CString(char(character), 1);
        else if (character == 0x20)
            *text = "Space";
        return;
    }
    if (keyCode >= VK420_F1 && keyCode <= VK420_F20) {
        text->Format("F%d", keyCode - VK420_F1 + 1);
        return;
    }
    if (keyCode >= VK420_KP0 && keyCode <= VK420_KP9) {
        text->Format("KP %d", keyCode - VK420_KP0);
        return;
    }
    for (const KeyName& k : kKeyNames)
        if (k.code == keyCode) {
            *text = k.name;
            return;
        }
}

// A null name counts as empty and succeeds. Any other name is stored, yet the result is FALSE.
BOOL CScan420Engine::LoadKeymap(LPCSTR name) {
    // The library's own VT420 layout is the only map; a named map of another
    // kind is refused and the layout stays.
    m_keymap = name ? name : "";
    return m_keymap.IsEmpty();
}

// ---- character translation ---------------------------------------------------------

namespace {

// The glyph of a host byte in the session's sets.
char32_t HostGlyph(unsigned char b, const scan420::Settings& s) {
    // Bytes below 0x7F go through the national set when one is active, and the upper half is
    // looked up with 0x80 taken off, so 0xE9 becomes position 0x69. Control codes and DEL stand
    // for themselves.
    if (b >= 0x20 && b < 0x7F)
        return s.national ? scan420::CharsetGlyph(s.nrc, b) : char32_t(b);
    if (b >= 0xA0)
        return scan420::CharsetGlyph(s.latin1_supplemental ? scan420::kCsLatin1 : scan420::kCsDecSupplemental,
                                     static_cast<uint8_t>(b - 0x80));
    return b;
}

}  // namespace

// Converts in place and byte for byte, so the length never changes. Both tables are rebuilt from
// the current settings on each call, which keeps them right after a character set change. A null
// or empty buffer returns 0.
int CScan420Engine::XlateBuffer(char* buffer, int length, int toHost, int oemFile) {
    if (!buffer || length <= 0)
        return 0;
    const scan420::Settings s = m_core.GetSettings();
    // The host table starts as identity, so a PC character that no host byte shows is passed
    // through unchanged.
    unsigned char fromHost[256], toHostTable[256];
    for (int b = 0; b < 256; ++b)
        toHostTable[b] = static_cast<unsigned char>(b);
    for (int b = 255; b >= 0; --b) {
        const char32_t g = HostGlyph(static_cast<unsigned char>(b), s);
        const char pc = scan420::Vt420Core::ToCp1252(g);
        // A question mark for a glyph that is not one means code page 1252 has no such character;
        // the host byte is then kept as it is.
        fromHost[b] = (pc == '?' && g != U'?') ? static_cast<unsigned char>(b) : static_cast<unsigned char>(pc);
    }
    // PC to host: the host byte whose glyph is that PC character; ASCII first.
    bool mapped[256] = {};
    for (int b = 0; b < 256; ++b) {
        const unsigned char pc = fromHost[b];
        // The lowest host byte claims a PC character and later ones are skipped. If £ is shown at
        // both 0x23 and 0xA3, PC 0xA3 is sent as 0x23. Positions without a glyph claim nothing.
        if (!mapped[pc] && HostGlyph(static_cast<unsigned char>(b), s) != U'\xFFFD') {
            toHostTable[pc] = static_cast<unsigned char>(b);
            mapped[pc] = true;
        }
    }
    if (toHost) {
        // The tables work on the Windows code page, so OEM text is converted before the lookup on
        // the way to the host and after it on the way back.
        if (oemFile)
            ::OemToCharBuffA(buffer, buffer, DWORD(length));
        for (int i = 0; i < length; ++i)
            buffer[i] = char(toHostTable[static_cast<unsigned char>(buffer[i])]);
    } else {
        for (int i = 0; i < length; ++i)
            buffer[i] = char(fromHost[static_cast<unsigned char>(buffer[i])]);
        if (oemFile)
            ::CharToOemBuffA(buffer, buffer, DWORD(length));
    }
    return 1;
}

// Converts in three steps: wide text to bytes, bytes to the host's character set, then C1 controls
// to their 7-bit form. The output gets no terminating zero, so callers must use count.
BOOL CScan420Engine::TranslateLiteral(BSTR text, int byteLength, char* out, int outSize, int* count) {
    if (count)
        *count = 0;
    if (!out || outSize <= 0)
        return FALSE;
    // The length is in bytes and is limited to what the string really holds: 10 bytes claimed for
    // a three-character string give 3 characters, and an odd byte is dropped. Null text gives an
    // empty result that still succeeds.
    const int wchars = text ? std::clamp(byteLength / 2, 0, int(::SysStringLen(text))) : 0;
    // Latin-1 and the C1 controls by value, anything else through code page 1252.
    std::string bytes;
    for (int i = 0; i < wchars; ++i) {
        const WCHAR wc = text[i];
        char b = '?';
        if (wc < 0x100)
            b = char(wc);
        else
            ::WideCharToMultiByte(1252, 0, &wc, 1, &b, 1, NULL, NULL);
        bytes.push_back(b);
    }
    if (!bytes.empty())
        XlateBuffer(&bytes[0], int(bytes.size()), 1, 0);
    // C1 controls travel as ESC Fe unless the session uses 8-bit controls.
    const bool eight = m_core.GetSettings().eight_bit && m_core.GetLevel() <= scan420::kVT220;
    std::string result;
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0 && !eight) {
            result.push_back('\x1b');
            // Taking off 0x40 gives the final byte of the 7-bit form: 0x9B becomes ESC and 0x5B,
            // the [ character.
            result.push_back(char(b - 0x40));
        } else {
            result.push_back(c);
        }
    }
    // Checked after the expansion, since each C1 control can grow to two bytes. On failure nothing
    // is written and count stays 0; an exact fit is accepted.
    if (int(result.size()) > outSize)
        return FALSE;
    std::copy(result.begin(), result.end(), out);
    if (count)
        *count = int(result.size());
    return TRUE;
}

// ---- selection by mouse and the clipboard -----------------------------------------------

BOOL CScan420Engine::TrackSelection(const POINT& pt, BOOL block) {
    TextPos pos;
    PointToPos(pt, &pos);
    if (!m_dragging) {
        m_dragging = true;
        m_anchor = pos;
        m_core.SelectionStart(pos);
    } else {
        // Dragging beyond the window scrolls through the history.
        if (pt.y < 0 && m_top > -m_core.HistoryCount()) {
            --m_top;
            UpdateScrollBars();
        } else if (pt.y >= m_clientH && m_top < 0) {
            ++m_top;
            UpdateScrollBars();
        }
        // A press that stays on the anchor selects nothing. Once a selection exists, moving back
        // to the anchor must still extend, or the selection could not shrink.
        if (!(pos == m_anchor) || m_core.HasSelection())
            m_core.SelectionExtend(pos, block != 0);
    }
    InvalidateAll();
    return m_core.HasSelection();
}

BOOL CScan420Engine::SelectWordAt(const POINT& pt) {
    TextPos pos;
    PointToPos(pt, &pos);
    const bool ok = m_core.SelectWordAt(pos);
    InvalidateAll();
    return ok;
}

// Clearing the drag flag makes the next TrackSelection call start at a new anchor.
void CScan420Engine::CancelSelection() {
    m_dragging = false;
    m_core.ClearSelection();
    InvalidateAll();
}

BOOL CScan420Engine::HandleMouseMessage(UINT, WPARAM, LPARAM) {
    // Buttons go to the session's mouse actions, the wheel to OnVScroll.
    return FALSE;
}

// The clipboard requires movable memory, and CF_TEXT ends at a zero, hence the extra byte. The
// caller owns the block returned.
HGLOBAL CScan420Engine::TextToGlobal(const std::string& text) {
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!mem)
        return NULL;
    char* p = static_cast<char*>(::GlobalLock(mem));
    if (!p) {
        ::GlobalFree(mem);
        return NULL;
    }
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    ::GlobalUnlock(mem);
    return mem;
}

BOOL CScan420Engine::CopyToClipboard(BOOL table) {
    if (!m_core.HasSelection())
        return FALSE;
    // The text is prepared before the clipboard is opened, so a failed allocation leaves its
    // present contents alone.
    HGLOBAL mem = TextToGlobal(m_core.SelectedText(table != 0));
    if (!mem)
        return FALSE;
    if (!::OpenClipboard(m_view)) {
        ::GlobalFree(mem);
        return FALSE;
    }
    ::EmptyClipboard();
    // On success the system owns the block and it must not be freed; on failure it is still ours
    // and is released below.
    const BOOL ok = ::SetClipboardData(CF_TEXT, mem) != NULL;
    ::CloseClipboard();
    if (!ok)
        ::GlobalFree(mem);
    return ok;
}

BOOL CScan420Engine::CopySelectionToFile(LPCSTR path) {
    if (!path || !*path || !m_core.HasSelection())
        return FALSE;
    // The selection's last line gets a line end so that the file closes with a complete line.
    const std::string text = m_core.SelectedText(false) + "\r\n";
    HANDLE f = ::CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    // A short write counts as failure, though the file remains on disk, and CREATE_ALWAYS has by
    // then replaced any earlier contents.
    const BOOL ok = ::WriteFile(f, text.data(), DWORD(text.size()), &written, NULL) && written == text.size();
    ::CloseHandle(f);
    return ok;
}

// ---- caret notices ------------------------------------------------------------------------

void CScan420Engine::NotifyCaret(bool recreate) {
    if (!m_focus)
        return;
    // The caret lives in the view or, while the host writes the status line, in the bar.
    const bool onStatus = m_core.OnStatusLine();
    if (onStatus != m_caretOnStatus) {
        m_caretOnStatus = onStatus;
        recreate = true;
    }
    HWND target = onStatus ? m_bar : m_view;
    // The old caret goes before the new window is asked to make its own. SendMessage waits for the
    // answer, so the caret is in place on return.
    if (recreate)
        ::DestroyCaret();
    if (target && ::IsWindow(target)) {
        if (recreate)
            ::SendMessageA(target, CaretVisibleMessage(), 1, 1);
        else
            ::SendMessageA(target, CaretMoveMessage(), 0, 0);
    }
}
