/*
 * Turns mouse actions and presses on an on-screen keyboard into selections and key input for a
 * VT420 session. Both sides share one key numbering: VTKeyNumberToLibrary turns a number into a
 * library code, LayoutChar turns it into a character of the session's language, and SendKey takes
 * either. The library is called only after a check that it is active. A cursor move outlives the
 * call that starts it: ActionMoveCursor saves the action and may turn screen updates off, the
 * mover works through GetCursor and SendCursorKeys, and MoveEnded turns updates back on and closes
 * the action.
 */
#include "vtmouse.h"

#include <allemview.h>
#include <host/cvutil32.h>
#include <host/scan420.h>

#include <algorithm>

#include "vt420doc.h"
#include "vtres.h"

extern const ModuleDescriptor g_moduleDescriptor;

// ---- key numbers ---------------------------------------------------------------------------

int VTKeyNumberToLibrary(int n)
{
    // F1, F3 and F5 are the terminal's Hold Screen, Set-Up and Break keys; F2 prints the screen.
    switch (n) {
    case VTKEYNO_HOLD: return VK420_HOLD;
    case 2: return VK420_PRINT;
    case VTKEYNO_SETUP: return VK420_SETUP;
    case VTKEYNO_BREAK: return VK420_BREAK;
    case VTKEYNO_DELETE: return VK420_BACKSPACE;
    case VTKEYNO_TAB: return VK420_TAB;
    case VTKEYNO_RETURN: return VK420_RETURN;
    case VTKEYNO_UP: return VK420_UP;
    case VTKEYNO_LEFT: return VK420_LEFT;
    case VTKEYNO_DOWN: return VK420_DOWN;
    case VTKEYNO_RIGHT: return VK420_RIGHT;
    case VTKEYNO_KPPERIOD: return VK420_KPPERIOD;
    case VTKEYNO_KPMINUS: return VK420_KPMINUS;
    case VTKEYNO_KPCOMMA: return VK420_KPCOMMA;
    case VTKEYNO_ENTER: return VK420_KPENTER;
    default: break;
    }
    // Help (15), Do (16) and Exit (10) have no case of their own because they are F15, F16 and
    // F10: 15 gives VK420_F6 + 9. This relies on the library's codes being consecutive, as do the
    // three ranges below.
    if (n >= 6 && n <= 20)
        return VK420_F6 + (n - 6);
    if (n >= VTKEYNO_FIND && n < VTKEYNO_FIND + 6)
        return VK420_FIND + (n - VTKEYNO_FIND);
    if (n >= VTKEYNO_PF1 && n < VTKEYNO_PF1 + 4)
        return VK420_PF1 + (n - VTKEYNO_PF1);
    if (n >= VTKEYNO_KP0 && n < VTKEYNO_KP0 + 10)
        return VK420_KP0 + (n - VTKEYNO_KP0);
    // Callers read 0 as "no key code" and then send a character or nothing.
    return 0;  // Session, Compose and the character keys
}

namespace {

// Named keys of the screen hot keys: kind 1 a key number, kind 0 one byte.
const MouseNamedKey kVTKeys[] = {
    {"F1", 1, 1}, {"F2", 1, 2}, {"F3", 1, 3}, {"F4", 1, 4}, {"F5", 1, 5}, {"F6", 1, 6}, {"F7", 1, 7},
    {"F8", 1, 8}, {"F9", 1, 9}, {"F10", 1, 10}, {"F11", 1, 11}, {"F12", 1, 12}, {"F13", 1, 13},
    {"F14", 1, 14}, {"F15", 1, 15}, {"F16", 1, 16}, {"F17", 1, 17}, {"F18", 1, 18}, {"F19", 1, 19},
    {"F20", 1, 20}, {"HELP", 1, VTKEYNO_HELP}, {"DO", 1, VTKEYNO_DO}, {"RETURN", 1, VTKEYNO_RETURN},
    {"RET", 1, VTKEYNO_RETURN}, {"FIND", 1, 80}, {"INSERT", 1, 81}, {"INS", 1, 81}, {"REMOVE", 1, 82},
    {"SELECT", 1, 83}, {"PREV", 1, 84}, {"NEXT", 1, 85}, {"UP", 1, VTKEYNO_UP}, {"LEFT", 1, VTKEYNO_LEFT},
    {"DOWN", 1, VTKEYNO_DOWN}, {"RIGHT", 1, VTKEYNO_RIGHT}, {"PF1", 1, 90}, {"PF2", 1, 91}, {"PF3", 1, 92},
    {"PF4", 1, 93}, {"GOLD", 1, 90}, {"KP0", 1, 94}, {"KP1", 1, 95}, {"KP2", 1, 96}, {"KP3", 1, 97},
    {"KP4", 1, 98}, {"KP5", 1, 99}, {"KP6", 1, 100}, {"KP7", 1, 101}, {"KP8", 1, 102}, {"KP9", 1, 103},
    {"KP.", 1, VTKEYNO_KPPERIOD}, {"KP-", 1, VTKEYNO_KPMINUS}, {"KP,", 1, VTKEYNO_KPCOMMA},
    {"ENTER", 1, VTKEYNO_ENTER}, {"EXIT", 1, VTKEYNO_EXIT}, {"SPACE", 1, VTKEYNO_SPACE},
    {"DELETE", 1, VTKEYNO_DELETE}, {"COMPOSE", 1, VTKEYNO_COMPOSE}, {"TAB", 1, VTKEYNO_TAB},
    {"HOLD", 1, VTKEYNO_HOLD}, {"SETUP", 1, VTKEYNO_SETUP}, {"SESSION", 1, VTKEYNO_SESSION},
    {"BREAK", 1, VTKEYNO_BREAK}, {"BS", 0, 0x08}, {"LF", 0, 0x0A}, {"CR", 0, 0x0D}};
// Several names may share a number, as GOLD and PF1 do. Adding or removing a name stops the build
// until this count is changed too.
static_assert(sizeof kVTKeys / sizeof kVTKeys[0] == 66, "named keys");

// Indexed by the direction given to SendCursorKeys, so 0 is left and 3 is down; reordering it
// would send the cursor the wrong way.
const int kCursorKeys[4] = {VTKEYNO_LEFT, VTKEYNO_RIGHT, VTKEYNO_UP, VTKEYNO_DOWN};  // CCursorMover's order

}  // namespace

// ---- CVTMouseActions -----------------------------------------------------------------------

CVTMouseActions::CVTMouseActions(CScan420* scan, CVT420Doc* doc)
    : CMouseActionMap(kVTKeys, int(sizeof kVTKeys / sizeof kVTKeys[0])), m_scan(scan), m_doc(doc)
{
}

bool CVTMouseActions::Active() const { return m_scan && m_scan->IsActive(); }

// The library gets the first look at each message while active. What it handles does not reach the
// action map, so one click is not acted on twice.
BOOL CVTMouseActions::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Active() && m_scan->HandleMouseMessage(message, wParam, lParam))
        return TRUE;
    return CMouseActionMap::OnMouseMessage(message, wParam, lParam);
}

// Null when the point lies outside the selection. The handle goes to the caller and is not freed
// here.
HGLOBAL CVTMouseActions::GetSelectionDataAt(POINT* point)
{
    HGLOBAL text = nullptr;
    if (Active() && point && m_scan->IsPointInSelection(point))
        m_scan->GetSelectedText(&text);
    return text;
}

BOOL CVTMouseActions::ExtendSelection(POINT* point, BOOL start)
{
    if (!Active() || !point)
        return FALSE;
    // A new drag closes the earlier selection before tracking starts; later calls of the same drag
    // come with start false and extend it.
    if (start)
        m_scan->EndSelection();
    m_hasSelection = m_scan->TrackSelection(point, m_selectControl != 0);
    return m_hasSelection;
}

BOOL CVTMouseActions::SelectWordAt(POINT* point)
{
    // Without an active session or a point this clears m_hasSelection, whereas ExtendSelection
    // returns early and leaves it as it was.
    m_hasSelection = Active() && point && m_scan->SelectWordAt(point);
    return m_hasSelection;
}

void CVTMouseActions::EndSelection()
{
    // The selection stays shown; the next press starts a new one. The library
    // holds no screen for a selection, so a hold of the user's stays.
    if (Active())
        m_scan->EndSelection();
}

void CVTMouseActions::StopTracking()
{
    // The button went up: the drag ends, its selection stays.
    if (Active())
        m_scan->EndSelection();
}

// Asks the library rather than m_hasSelection, which is set only by the two methods above.
BOOL CVTMouseActions::HasSelection() { return Active() && m_scan->GetSelectionKind() != 0; }

void CVTMouseActions::FixupEvent(int event)
{
    // The base class goes first, so the entry tested below is the one it leaves behind. The range
    // test guards the index into the entries.
    CMouseActionMap::FixupEvent(event);
    // A word as a key and the Enter key are actions of other personalities.
    if (event >= 0 && event < MOUSE_EVENT_COUNT &&
        (Entry(event).action == MA_TYPE_WORD_AS_KEY || Entry(event).action == MA_TYPE_ENTER))
        Entry(event).action = MA_NONE;
}

bool CVTMouseActions::GetWordAt(POINT* point, std::string* word)
{
    CString text;
    // An empty word counts as no word, and on failure the caller's string keeps its old value.
    if (!Active() || !point || !m_scan->GetWordAt(point, &text) || text.IsEmpty())
        return false;
    *word = static_cast<LPCSTR>(text);
    return true;
}

bool CVTMouseActions::GetCharAt(POINT* point, char* c)
{
    // A zero character counts as none, so the caller has nothing to type.
    return Active() && point && m_scan->GetCharAt(point, c) && *c;
}

std::string CVTMouseActions::GetMarkedText()
{
    HGLOBAL memory = nullptr;
    if (Active())
        m_scan->GetSelectedText(&memory);
    std::string text;
    if (const char* p = memory ? static_cast<const char*>(::GlobalLock(memory)) : nullptr) {
        // The length is bounded by the block's size, so text without a terminator cannot run past
        // it. A 16-byte block holding "ls" and a zero gives two characters.
        text.assign(p, strnlen(p, ::GlobalSize(memory)));
        ::GlobalUnlock(memory);
    }
    // This method owns the handle and frees it even when the lock failed.
    if (memory)
        ::GlobalFree(memory);
    return text;
}

BOOL CVTMouseActions::TypeBytes(const char* bytes, int length)
{
    if (!m_doc || !bytes || length < 1)
        return FALSE;
    // Typed text takes the document's paste road, not SendKey; TRUE means only that the bytes were
    // handed over.
    m_doc->PasteText(bytes, length);
    return TRUE;
}

void CVTMouseActions::SendKeyNumber(int keyNumber)
{
    if (!Active())
        return;
    // Space has no library code and goes as a character. Other numbers without a code, such as
    // Compose, are dropped silently.
    if (int code = VTKeyNumberToLibrary(keyNumber))
        m_scan->SendKey(0, code, VTKEY_CODE, 0, 1);
    else if (keyNumber == VTKEYNO_SPACE)
        m_scan->SendKey(' ', 0, VTKEY_CHAR, 0, 1);
}

bool CVTMouseActions::ClickedCellAt(POINT* point, int* row, int* column)
{
    return Active() && point && m_view && m_scan->PointToCell(point, row, column, m_view);
}

int CVTMouseActions::ActionPopupMenu(MouseActionEntry*, POINT* point)
{
    return ShowPopupMenu(IDR_VT_POPUP_MENU, point);
}

// ---- moving the cursor ---------------------------------------------------------------------

int CVTMouseActions::ActionMoveCursor(MouseActionEntry* entry, POINT* point)
{
    if (!Active() || !point || !m_view)
        return 1;
    int row = -1, column = -1, page = 0;
    m_scan->PointToCellPage(point, &row, &column, &page, m_view);
    if (row < 0)
        return 1;  // above the screen: in the history
    // The move goes on from OnTimer after this method returns, so MoveEnded needs its own copy of
    // the action. The macro name is cut at its last byte to keep it terminated.
    m_eventCopy = *entry;
    m_eventCopy.macroName[sizeof m_eventCopy.macroName - 1] = 0;
    const bool slow = m_mouseMoveSlow != FALSE;
    // A slow move stays visible. The flag records that updates are off, so a second fast move does
    // not turn them off again and MoveEnded knows to restore them.
    if (!slow && !m_displayOff) {
        m_scan->EnableDisplayUpdate(FALSE);
        m_displayOff = true;
    }
    m_clickedRow = row;
    // A column left of the screen counts as the first one: column -1 becomes 0.
    m_clickedColumn = std::max(0, column);
    return m_mover.Start(m_view, row, std::max(0, column), slow);
}

void CVTMouseActions::GetCursor(int* row, int* column)
{
    // Both stay -1 when there is no active session to ask.
    int page = 0;
    *row = *column = -1;
    if (Active())
        m_scan->GetCursorPos(row, column, &page, m_view);
}

void CVTMouseActions::SendCursorKeys(int direction, int count)
{
    // The direction indexes kCursorKeys, so anything outside 0 to 3 is refused. Direction 2 with
    // count 3 sends the Up key three times.
    if (direction < 0 || direction > 3 || !Active())
        return;
    const int code = VTKeyNumberToLibrary(kCursorKeys[direction]);
    for (int i = 0; i < count; ++i)
        m_scan->SendKey(0, code, VTKEY_CODE, 0, 1);
}

void CVTMouseActions::MoveEnded(bool finished)
{
    if (m_displayOff && Active())
        m_scan->EnableDisplayUpdate(TRUE);
    // Cleared even if the session has gone inactive, so the next fast move starts from a fresh
    // state.
    m_displayOff = false;
    EndCursorMove(finished, m_eventCopy);
}

// ---- CVTPopupKeyboard ----------------------------------------------------------------------

namespace {

// A layout: the characters of the letter keys (21-46), the digit keys (47-56)
// and the punctuation keys (57-67), plain and shifted; 0x01 is no character.
struct Layout {
    // Each string is indexed by key number less the first number of its group, so it must hold
    // exactly 26, 10 or 11 characters.
    WORD language;
    const char* letters;
    const char* shiftedLetters;
    const char* digits;
    const char* shiftedDigits;
    const char* punct;
    const char* shiftedPunct;
};

// A key number stands for a position, not a letter: key 45 is y in the first row and z in the
// German one. The first row is also the fallback and the source of control characters for digits
// and punctuation.
const Layout kLayouts[] = {
    {LANG_NEUTRAL, "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "1234567890", "!@#$%^&*()",
     "-=[];',./\\`", "_+{}:\"<>?|~"},
    {LANG_GERMAN, "abcdefghijklmnopqrstuvwxzy", "ABCDEFGHIJKLMNOPQRSTUVWXZY", "1234567890", "!\"\xa7$%&/()=",
     "\xdf\xb4\xfc+\xf6\xe4,.-#^", "?`\xdc*\xd6\xc4;:_'\xb0"},
    {LANG_FRENCH, "qbcdefghijkl,noparstuvzxyw", "QBCDEFGHIJKL?NOPARSTUVZXYW", "&\xe9\"'(-\xe8_\xe7\xe0",
     "1234567890", ")=^$m\xf9;:!*\xb2", "\xb0+\xa8\xa3M%./\xa7\xb5\x01"},
    {LANG_SPANISH, "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "1234567890", "!\"\xb7$%&/()=",
     "'\xa1`+\xf1\xb4,.-\xe7\xba", "?\xbf^*\xd1\xa8;:_\xc7\xaa"},
};

enum { FIRST_LETTER = 21, FIRST_DIGIT = 47, FIRST_PUNCT = 57, PUNCT_COUNT = 11 };

// The control character of a plain character, as the VT420 keyboard makes it.
int ControlChar(unsigned char c)
{
    // Keeping the low five bits turns c (0x63) into 0x03 and [ (0x5B) into 0x1B.
    if ((c >= 'a' && c <= 'z') || (c >= '@' && c <= '_'))
        return c & 0x1F;
    switch (c) {
    case '2': case ' ': return 0;
    case '3': return 0x1B;
    case '4': return 0x1C;
    case '5': return 0x1D;
    case '6': case '`': return 0x1E;
    case '7': case '/': return 0x1F;
    case '8': return 0x7F;
    default: return 0;
    }
}

}  // namespace

int CVTPopupKeyboard::LayoutChar(LANGID language, int key, bool shift, bool control)
{
    switch (key) {
    case VTKEYNO_TAB: return '\t';
    case VTKEYNO_RETURN: return '\r';
    case VTKEYNO_SPACE: return control ? 0 : ' ';
    case VTKEYNO_LESS: return control ? 0 : shift ? '>' : '<';   // the same on every national keyboard
    default: break;
    }
    // Only the primary language is compared, so Austrian German finds the German row. A language
    // without a row keeps the first one.
    const Layout* layout = &kLayouts[0];
    for (const Layout& l : kLayouts)
        if (l.language == PRIMARYLANGID(language))
            layout = &l;
    const char *plain = nullptr, *shifted = nullptr;
    int index = 0;
    if (key >= FIRST_LETTER && key < FIRST_DIGIT) {
        plain = layout->letters, shifted = layout->shiftedLetters, index = key - FIRST_LETTER;
    } else if (key >= FIRST_DIGIT && key < FIRST_PUNCT) {
        plain = layout->digits, shifted = layout->shiftedDigits, index = key - FIRST_DIGIT;
    } else if (key >= FIRST_PUNCT && key < FIRST_PUNCT + PUNCT_COUNT) {
        plain = layout->punct, shifted = layout->shiftedPunct, index = key - FIRST_PUNCT;
    } else {
        return 0;  // a function, editing, cursor or keypad key: sent by its key code
    }
    // Control takes the US key's control character, as the terminal's keyboard does.
    const Layout& us = kLayouts[0];
    // Letter keys keep their national letter; only digits and punctuation switch to the US row.
    // French key 49 is a double quote when plain, but with Control it counts as 3 and gives 0x1B.
    // Control also wins over Shift.
    if (control)
        return ControlChar(static_cast<unsigned char>(
            (plain == layout->letters ? layout->letters : plain == layout->digits ? us.digits : us.punct)[index]));
    // The unsigned type keeps national characters positive: 0xE9 is returned as 233, not as a
    // negative number.
    const unsigned char c = static_cast<unsigned char>((shift ? shifted : plain)[index]);
    return c == 0x01 ? 0 : c;
}

LPCSTR CVTPopupKeyboard::ModuleKey() const { return g_moduleDescriptor.moduleKey; }

int CVTPopupKeyboard::GetKeyChar(int keyCode, int shift, int ctrlBits, int)
{
    // The session's language decides the layout; without a document the current one is used.
    const LANGID language = m_doc ? m_doc->GetSessionLangID() : GetCurrentLangID();
    return LayoutChar(language, keyCode & 0xFFFF, shift != 0, ctrlBits != 0);
}

int CVTPopupKeyboard::OnVKPressed(EVENTWORD keyCode, EVENTWORD word0)
{
    // Keys of another keyboard, or pressed without an active session, are ignored.
    if (!Mine(word0) || !m_doc || !m_doc->Scan().IsActive())
        return 0;
    POPUP_KEY_RECORD record;
    MakeKeyEvent(&record, int(keyCode & 0xFFFF), int((word0 >> 16) & 0xFFFF));
    const int code = VTKeyNumberToLibrary(record.keyCode);
    // A key with neither a character nor a code is dropped. Otherwise the document hears of it
    // before the library sends it, with the same character, code, flags and repeat count.
    if (record.character || code) {
        m_doc->NotifyKeyRecordWait(record.character, code, record.flags, record.repeat, 0);   // the script's key wait
        m_doc->Scan().SendKey(record.character, code, record.flags, 0, record.repeat);
    }
    return 0;
}

CString& CVTPopupKeyboard::GetKeyText(CString& out, const POPUP_KEY_RECORD* key)
{
    // Emptied first, so the caller gets an empty text, not an old one, when there is no key or
    // active session.
    out.Empty();
    if (key && m_doc && m_doc->Scan().IsActive())
        m_doc->Scan().GetKeyText(&out, VTKeyNumberToLibrary(key->keyCode), key->flags, key->character);
    return out;
}
