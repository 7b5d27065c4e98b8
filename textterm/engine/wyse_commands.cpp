// Handlers of the Wyse command set: display, cursor, erase, edit, send, print,
// character-set, keyboard, programming and mode commands, and the C0 controls.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "charset.h"
#include "host_ext.h"
#include "screen_ops.h"
#include "text_engine.h"
#include "text_screen.h"
#include "wyse_engine.h"
#include "wyse_handlers.h"

namespace {
// Shorthands for the state a handler works on. The engine, screen operations and matcher are
// reached through the parser state, so a handler keeps nothing of its own between calls.
CTextEngine* Eng(CStreamParserState* ps) { return ps->engine; }
// An unchecked downcast: these handlers may run only for an engine whose screen is a CWyseScreen.
// The translator cast in Xlat has the same precondition.
CWyseScreen* Scr(CStreamParserState* ps) { return static_cast<CWyseScreen*>(ps->engine->Screen()); }
CScreenOps* Ops(CStreamParserState* ps) { return ps->ops; }
CWyseCharsetTranslator* Xlat(CStreamParserState* ps) {
    return static_cast<CWyseCharsetTranslator*>(ps->engine->Translator());
}
// Checked at run time, unlike the two casts above: the result is null when the engine's emulator
// is of another type, so callers test it before they read options or keys.
CWyseEmulator* Emu(CStreamParserState* ps) { return dynamic_cast<CWyseEmulator*>(ps->engine->Emulator()); }
const std::string& Params(CStreamParserState* ps) { return ps->matcher.Params(); }
// A missing parameter reads as 0, the same as a received NUL. The byte is made unsigned so that
// range tests also hold for values from 0x80 up.
uint8_t Param(CStreamParserState* ps, size_t i) {
    const std::string& p = ps->matcher.Params();
    return i < p.size() ? uint8_t(p[i]) : 0;
}
// Byte i of the command's own sequence, for handlers shared by several sequences: for an entry
// "z(" index 1 gives '('. It is 0 without an entry or past the end, so a switch on it falls
// through to no case.
uint8_t Seq(CStreamParserState* ps, size_t i) {
    const CEscCommandEntry* e = ps->matcher.Entry();
    return e && i < e->sequence.size() ? uint8_t(e->sequence[i]) : 0;
}
KEYBOARD_SETTINGS& Keys(CStreamParserState* ps) { return ps->engine->GetKeyboardSettings(); }
TERMINAL_MODES& Modes(CStreamParserState* ps) { return ps->engine->GetTerminalModes(); }

// Address byte b stands for row or column b - 32 (coordinate base 1); negatives are 0.
int Address(uint8_t b) { return std::max(0, int(b) - 32); }
// Counts data rows only: on a 25-row screen this is 23 with a status row and 24 without, which
// keeps cursor addresses off the status row.
int LastRow(CStreamParserState* ps) { return Scr(ps)->DataRows() - 1; }
int LastColumn(CStreamParserState* ps) { return Scr(ps)->Columns() - 1; }

// A space, 0x30-0x3F, or the same sixteen codes with bit 0x40 added (0x70-0x7F). The low four bits
// and bit 0x40 are then read as flags by the attribute handlers.
bool IsAttrCode(uint8_t n) { return n == 0x20 || (n >= 0x30 && n <= 0x3F) || (n >= 0x70 && n <= 0x7F); }

// Sends by length and not up to a terminator, because row separators can contain a NUL.
void Reply(CStreamParserState* ps, const std::string& s) { Eng(ps)->SendBytes(s.data(), int(s.size())); }

// Sending screen text: whether a protected run is open (kept per session).
bool& ProtectedRunOpen(CStreamParserState* ps) { return static_cast<CWyseParserState*>(ps)->sendProtectedOpen; }

// Turns a displayed cell back into the byte a host would send for it. When the translator has no
// such byte (0), the cell's own code is used, which can itself be 0.
uint8_t CellByte(CStreamParserState* ps, const SCREEN_CELL& c) {
    uint8_t b = Xlat(ps)->CellToChar(c);
    return b ? b : c.ch;
}

// Appends the cells from..to of a row, both ends included, to out. Protected runs are bracketed:
// plain AB, protected CD, plain E gives AB ESC ) CD ESC ( E, or AB 0x1C E with unprotectedOnly.
// The open flag outlives the call, so a run crossing a row end is bracketed once; callers reset it
// before the first row.
void SendRowText(CStreamParserState* ps, std::string& out, int row, int from, int to, bool unprotectedOnly, bool final) {
    CWyseScreen* s = Scr(ps);
    bool protect = s->Page().protectMode;
    bool& open = ProtectedRunOpen(ps);
    for (int c = std::max(0, from); c <= to && c < s->AllocColumns(); ++c) {
        const SCREEN_CELL* cell = s->GetCellAt(row, c);
        if (!cell) break;
        // The protect attribute counts only while the page is in protect mode; otherwise such
        // cells go out as ordinary text with no brackets.
        bool prot = protect && (cell->attr & CA_PROTECT);
        if (prot && !open) {
            open = true;
            out += unprotectedOnly ? "\x1c" : "\x1b)";
        } else if (!prot && open) {
            open = false;
            if (!unprotectedOnly) out += "\x1b(";
        }
        // Skipped only after the marker above was written, so the host still sees where a
        // protected run stood.
        if (prot && unprotectedOnly) continue;
        uint8_t b = CellByte(ps, *cell);
        // A cell that yields 0 adds nothing, so the text can be shorter than the column range.
        if (b) out.push_back(char(b));
    }
    // Closes a run that reaches the end of the range. Callers sending several rows pass final as
    // false and close it themselves after the last row.
    if (final && open) {
        open = false;
        if (!unprotectedOnly) out += "\x1b(";
    }
}

// Goes between rows of sent text. The explicit length 3 is needed: built from the literal alone,
// the string would stop before its NUL.
std::string RowSeparator(CStreamParserState* ps) {
    CWyseEmulator* e = Emu(ps);
    return e && e->GetOptions().sendTerminator ? std::string("\r\n\0", 3) : std::string("\x1f");
}
// Ends a whole transmission. It follows the same option as RowSeparator, so the host sees a
// matching pair: CR LF NUL with ETX, or US with CR.
char EndByte(CStreamParserState* ps) {
    CWyseEmulator* e = Emu(ps);
    return e && e->GetOptions().sendTerminator ? '\x03' : '\r';
}

// Sends a run of text in reading order, not a rectangle: at 80 columns, (2,10) to (4,5) sends row
// 2 from column 10 to 79, all of row 3, and row 4 from 0 to 5. Both ends are included.
void SendScreenRange(CStreamParserState* ps, SCREEN_POS from, SCREEN_POS to, bool unprotectedOnly) {
    CWyseScreen* s = Scr(ps);
    std::string out;
    // The flag is session state, so a value left by an earlier send would put a stray closing
    // bracket in front of this text.
    ProtectedRunOpen(ps) = false;
    for (int row = from.row; row <= to.row; ++row) {
        // A locked row contributes neither text nor a separator.
        if (s->IsLineLocked(row)) continue;
        int c0 = row == from.row ? from.column : 0;
        int c1 = row == to.row ? to.column : s->Columns() - 1;
        SendRowText(ps, out, row, c0, c1, unprotectedOnly, false);
        // Written between rows but not after the last, where EndByte takes over.
        if (row != to.row) out += RowSeparator(ps);
    }
    // The rows were sent with final false, so a run still open at the end of the range is closed
    // here, before the end byte.
    if (ProtectedRunOpen(ps) && !unprotectedOnly) out += "\x1b(";
    ProtectedRunOpen(ps) = false;
    out.push_back(EndByte(ps));
    Reply(ps, out);
}

// The erase comes first, so it still sees the old cursor position; the cursor goes home only
// afterwards.
void ClearPageAndHome(CStreamParserState* ps, int endKind, bool unprotectedOnly, bool wp) {
    Ops(ps)->EraseArea(0, endKind, unprotectedOnly, ' ', wp, false);
    Ops(ps)->CursorHome();
}

// Write-protect mode has no flag of its own: it is CA_PROTECT in the current attributes, set by
// WriteProtectModeOn. It marks new cells as protected, while protect mode (IsProtectMode) decides
// whether that mark is respected.
bool WriteProtecting(CStreamParserState* ps) { return (Ops(ps)->GetAttributes().attr & CA_PROTECT) != 0; }

// Builds the cell that fills an area with byte n, passed through the translator's mapping. With wp
// the mapped attributes are replaced, not extended: the fill gets those chosen by AssignWPCharAttr
// plus CA_PROTECT.
SCREEN_CELL FillCell(CStreamParserState* ps, uint8_t n, bool wp) {
    SCREEN_CELL c, m;
    Ops(ps)->MakeCell(&c, n);
    Xlat(ps)->MapChar(c, &m);
    if (wp) {
        const CELL_ATTR& a = Ops(ps)->wpAttr;
        m.attr = uint16_t(a.attr | CA_PROTECT);
    }
    return m;
}

// Run after a character-set bank has changed, when the translator reports that the change took
// effect; cells already on the screen would otherwise keep their old mapping.
void Retranslate(CStreamParserState* ps) { Scr(ps)->RetranslateScreen(); }

// Sub-entries of ESC z (function-key and label programming), by width.
int ProgramKey(CStreamParserState* ps);
// The handlers are declared ahead because the entries below point to them, while
// ParseLittleZSequence further down picks an entry at run time.
int ProgramKeyLabel(CStreamParserState* ps);
int ProgramLabelLine(CStreamParserState* ps);
// A key definition ends at DEL where the labels end at CR, so a key string can itself contain a
// CR.
const CEscCommandEntry kZKey{"z", ESC_PARAMS, 0, 64, 0x7F, ProgramKey, "ProgramKey"};
// The lengths 9 and 7 appear again in ProgramKeyLabel, and 78 and 130 in ProgramLabelLine. Change
// both places together.
const CEscCommandEntry kZLabel80{"z", ESC_PARAMS, 0, 9, '\r', ProgramKeyLabel, "ProgramKeyLabel"};
const CEscCommandEntry kZLabel132{"z", ESC_PARAMS, 0, 7, '\r', ProgramKeyLabel, "ProgramKeyLabel"};
const CEscCommandEntry kZLine80{"z(", ESC_PARAMS, 0, 78, '\r', ProgramLabelLine, "ProgramLabelLine"};
const CEscCommandEntry kZLine132{"z(", ESC_PARAMS, 0, 130, '\r', ProgramLabelLine, "ProgramLabelLine"};
// The text of z) is still collected up to its CR and then dropped; without an entry for it, the
// text would be shown as data.
const CEscCommandEntry kZIgnore80{"z)", ESC_PARAMS, 0, 78, '\r', IgnoreCommand, ""};
const CEscCommandEntry kZIgnore132{"z)", ESC_PARAMS, 0, 130, '\r', IgnoreCommand, ""};

// The first byte selects one of sixteen slots and the rest is the key's string: "Bls" stores "ls"
// in slot 2 (0x42 - 0x40). Codes outside 0x40-0x4F are dropped, and that test also keeps the index
// within the table.
void StoreKey(CStreamParserState* ps, const std::string& params) {
    CWyseEmulator* e = Emu(ps);
    if (!e || params.empty()) return;
    uint8_t k = uint8_t(params[0]);
    if (k < 0x40 || k > 0x4F) return;
    // A code with nothing after it stores an empty string, which clears the key. Longer strings
    // are cut at kMaxString.
    e->KeyEncoder().keys[k - 0x40] = params.substr(1, CKeyEncoder::kMaxString);
}

int ProgramKey(CStreamParserState* ps) {
    StoreKey(ps, Params(ps));
    return 1;
}

// Writes one label. The first byte is its code, and the position of that code in kCodes is the
// field number: ":Save" writes "Save" to field 10. Codes that are not in the list are consumed
// without effect.
int ProgramKeyLabel(CStreamParserState* ps) {
    static const char kCodes[] = "0123456789:;<=>?";
    const std::string& p = Params(ps);
    if (p.empty()) return 1;
    const char* at = std::strchr(kCodes, p[0]);
    // strchr also matches the string's terminator, so a zero code byte would pass as field 16
    // without the second test.
    if (!at || p[0] == 0) return 1;
    size_t width = Modes(ps)[TM_WIDE] ? 7 : 9;
    std::string text = p.substr(1, width);
    Ops(ps)->WriteLabelLine(text.data(), int(text.size()), int(at - kCodes));
    return 1;
}

// Writes the text of the z( command with field number -1 in place of a label's 0 to 15. Empty text
// clears instead of writing, so the host can remove the line with z( and a CR alone.
int ProgramLabelLine(CStreamParserState* ps) {
    std::string text = Params(ps).substr(0, Modes(ps)[TM_WIDE] ? 130 : 78);
    if (text.empty()) Ops(ps)->ClearLabelField(-1);
    else Ops(ps)->WriteLabelLine(text.data(), int(text.size()), -1);
    Scr(ps)->RequestFullRedraw();
    return 1;
}

// ---- C0 controls ----------------------------------------------------------------------

int ControlNUL(CStreamParserState* ps) {
    // NUL is normally padding from the host and is dropped; it becomes a character only when the
    // displayNul option asks for it.
    CWyseEmulator* e = Emu(ps);
    if (e && e->GetOptions().displayNul) Ops(ps)->PutChar(0);
    return 1;
}
int IgnoreControl(CStreamParserState*) { return 1; }
int ControlBEL(CStreamParserState* ps) {
    Eng(ps)->Beep(255);
    return 1;
}
int ControlBS(CStreamParserState* ps) {
    Ops(ps)->CursorLeft();
    return 1;
}
int ControlLF(CStreamParserState* ps) {
    Ops(ps)->IndexLine(false);
    return 1;
}
// VT moves the cursor up here, not down. It passes true where MoveCursorUpScroll passes false, and
// that flag is the whole difference between the two commands.
int ControlVT(CStreamParserState* ps) {
    Ops(ps)->CursorUp(true);
    return 1;
}
// FF is a cursor movement to the right on this terminal and does not clear or eject a page.
int ControlFF(CStreamParserState* ps) {
    Ops(ps)->CursorRight();
    return 1;
}
// With KS_RECEIVE_CRLF on, a CR also advances a line, for hosts that send CR alone.
// CursorModeReceiveCROn and CursorModeReceiveCROff switch it.
int ControlCR(CStreamParserState* ps) {
    Ops(ps)->DoCarriageReturn();
    if (Keys(ps)[KS_RECEIVE_CRLF]) Ops(ps)->IndexLine(false);
    return 1;
}
// A session may have no printer, so the pointer is tested before use; the control is then consumed
// without effect.
int ControlDC2(CStreamParserState* ps) {
    if (Eng(ps)->Printer()) Eng(ps)->Printer()->SetAutoPrintMode(true);
    return 1;
}
int ControlDC4(CStreamParserState* ps) {
    if (Eng(ps)->Printer()) Eng(ps)->Printer()->PrintModesOff();
    return 1;
}
// An ESC starts a new sequence, so the matcher is reset and its own result goes back to the
// parser, not the fixed 1 of a finished control.
int ControlESC(CStreamParserState* ps) { return ps->matcher.Reset(); }
// Acts as a new line: one line down, then to the start of that line.
int ControlUS(CStreamParserState* ps) {
    Ops(ps)->IndexLine(false);
    Ops(ps)->DoCarriageReturn();
    return 1;
}

// Indexed by the control byte, so an entry's position is its meaning: four lines of eight, the
// second starting at 0x08. SO (0x0E) unlocks the keyboard, SI (0x0F) locks it, 0x1A clears the
// page and 0x1E homes the cursor. Bytes without a function need IgnoreControl to hold their place.
const EscHandler kControls[32] = {
    ControlNUL, IgnoreControl, IgnoreControl, IgnoreControl, IgnoreControl, SendAnswerback, IgnoreControl, ControlBEL,
    ControlBS, TabulateCursor, ControlLF, ControlVT, ControlFF, ControlCR, UnlockKeyboard, LockKeyboard,
    IgnoreControl, IgnoreControl, ControlDC2, IgnoreControl, ControlDC4, IgnoreControl, IgnoreControl, IgnoreControl,
    TurnTransparentPrintModeOn, IgnoreControl, ClearUnprotectedPageToSpaces, ControlESC, IgnoreControl, IgnoreControl,
    MoveCursorHome, ControlUS,
};
}  // namespace

// The table has 32 entries, so the caller may index it only with bytes below 0x20.
EscHandler const* WyseControlTable() { return kControls; }

// For sequences that must be recognised and consumed but change nothing. As in the other handlers,
// 1 means the command is finished, while 0 means it still collects bytes.
int IgnoreCommand(CStreamParserState*) { return 1; }

// ---- attributes and protection -----------------------------------------------------------

int DisplayNormal(CStreamParserState* ps) {
    // Reverse video is a mode of the whole display and changes no cells, so nothing would be
    // repainted without the full redraw request.
    Modes(ps)[TM_REVERSEVIDEO] = 0;
    Scr(ps)->RequestFullRedraw();
    return 1;
}
int DisplayReverse(CStreamParserState* ps) {
    Modes(ps)[TM_REVERSEVIDEO] = 1;
    Scr(ps)->RequestFullRedraw();
    return 1;
}
// The second sequence byte picks the case. Choosing a style (3 or 5) also makes the cursor
// visible, so a host need not send '1' after it. Other bytes leave the modes as they are.
int DisplayCursor(CStreamParserState* ps) {
    TERMINAL_MODES& m = Modes(ps);
    switch (Seq(ps, 1)) {
    case '0': m[TM_CURSORVISIBLE] = 0; break;
    case '1': m[TM_CURSORVISIBLE] = 1; break;
    case '3': m[TM_CURSORSTYLE] = 1; m[TM_CURSORVISIBLE] = 1; break;
    case '5': m[TM_CURSORSTYLE] = 0; m[TM_CURSORVISIBLE] = 1; break;
    }
    Scr(ps)->RequestFullRedraw();
    return 1;
}

// Serves two groups of codes. Attribute codes are flag sums and replace the current attributes:
// '4' (0x34) gives reverse, 'x' (0x78) gives dim and underline, and '0' or a space clears the
// flags. '@' to 'E' set the line size of the cursor's row.
int AssignAttr(CStreamParserState* ps) {
    uint8_t n = Param(ps, 0);
    if (IsAttrCode(n)) {
        if (CELL_ATTR* a = Ops(ps)->GetCharAttributes()) {
            // Write-protect mode and host colours are not attributes of the code.
            uint16_t w = uint16_t(a->attr & (CA_PROTECT | CA_HOSTCOLOURS));
            if (n & 0x40) w |= CA_DIM;
            if (n & 0x04) w |= CA_REVERSE;
            if (n & 0x08) w |= CA_UNDERLINE;
            if (n & 0x02) w |= CA_BLINK;
            if (n & 0x01) w |= CA_BLANK;
            a->attr = w;
        }
        return 1;
    }
    // These codes lie outside IsAttrCode's ranges, so the groups cannot collide. 'B' at the
    // cursor's row selects line size 2.
    if (n >= '@' && n <= 'E') Ops(ps)->SetLineSize(Ops(ps)->GetCursorPosition().row, n - '@');
    Scr(ps)->RequestFullRedraw();
    return 1;
}

// The first byte names the field, the second is a code as in AssignAttr. Field '0' takes only
// reverse or normal, field '1' the full set of flags, one call for each. Fields '2' and '3' are
// accepted and do nothing.
int AssignAttrToMsgField(CStreamParserState* ps) {
    uint8_t f = Param(ps, 0), n = Param(ps, 1);
    if (!IsAttrCode(n) || f < '0' || f > '3') return 1;
    if (f == '0') {
        if (n & 0x04) Ops(ps)->SetFieldAttribute(0, CA_REVERSE);
        else if (n == 0x30) Ops(ps)->SetFieldAttribute(0, 0);
    } else if (f == '1') {
        if (n & 0x40) Ops(ps)->SetFieldAttribute(1, CA_DIM);
        if (n & 0x04) Ops(ps)->SetFieldAttribute(1, CA_REVERSE);
        if (n & 0x08) Ops(ps)->SetFieldAttribute(1, CA_UNDERLINE);
        if (n & 0x02) Ops(ps)->SetFieldAttribute(1, CA_BLINK);
        if (n & 0x01) Ops(ps)->SetFieldAttribute(1, CA_CONCEAL);
        if (n == 0x30) Ops(ps)->SetFieldAttribute(1, 0);
    }
    return 1;
}

// The digit is mapped through a table because the last two modes are numbered the other way round:
// '2' selects mode 3 and '3' selects mode 2. The mask keeps the index inside the four entries for
// whatever byte arrives.
int DefineAttrMode(CStreamParserState* ps) {
    static const int kModes[4] = {0, 1, 3, 2};
    Ops(ps)->SetAttributeMode(kModes[(Seq(ps, 1) - '0') & 3]);
    return 1;
}

// Sets the look of write-protected fills made by FillCell. '6', '7' and 'A' replace the value, the
// letters from 'B' on add to it: 'G' then 'F' leaves dim and reverse, but '7' then '6' leaves only
// reverse.
int AssignWPCharAttr(CStreamParserState* ps) {
    uint16_t& w = Ops(ps)->wpAttr.attr;
    switch (Seq(ps, 1)) {
    case '6': w = CA_REVERSE; break;
    case '7': w = CA_DIM; break;
    case 'A': w = 0; break;
    case 'B': w |= CA_BLINK; break;
    case 'C': w |= CA_CONCEAL; break;
    case 'E': w |= CA_UNDERLINE; break;
    case 'F': w |= CA_REVERSE; break;
    case 'G': w |= CA_DIM; break;
    }
    return 1;
}

// Marks characters written from now on; cells already on the page keep their attributes.
// AssignAttr carries this bit over, so an attribute change does not end the mode.
int WriteProtectModeOn(CStreamParserState* ps) {
    Ops(ps)->GetAttributes().attr |= CA_PROTECT;
    return 1;
}
int WriteProtectModeOff(CStreamParserState* ps) {
    Ops(ps)->GetAttributes().attr &= uint16_t(~CA_PROTECT);
    return 1;
}
int WriteProtectColumn(CStreamParserState* ps) {
    Ops(ps)->EraseArea(1, 7, false, ' ', true, false);
    return 1;
}
int ProtectModeOn(CStreamParserState* ps) {
    Ops(ps)->SetProtectMode(true);
    return 1;
}
int ProtectModeOff(CStreamParserState* ps) {
    Ops(ps)->SetProtectMode(false);
    return 1;
}
// Parameter bytes 2 and 3 switch graphics on and off for the text that follows, while 0x30-0x3F
// draw a single line character and leave that state alone.
int DisplayGraphicsMode(CStreamParserState* ps) {
    uint8_t n = Param(ps, 0);
    if (n == 2) Scr(ps)->graphics = true;
    else if (n == 3) Scr(ps)->graphics = false;
    else if (n >= 0x30 && n <= 0x3F) Ops(ps)->PutLineDrawingChar(n);
    return 1;
}

// ---- cursor ------------------------------------------------------------------------------------

int SetCursorPosition(CStreamParserState* ps) {
    // Four address forms meet here and are reduced to zero-based page, row and column. ESC = with
    // bytes 0x25 and 0x2A gives row 5, column 10, and ESC a with 6R11C gives the same. A form
    // without a page byte stays on the current page.
    CWyseScreen* s = Scr(ps);
    int page = s->CurrentPage(), row = 0, column = 0;
    switch (Seq(ps, 0)) {
    case '-':
    case 'w':
        page = int(Param(ps, 0)) - '0';
        row = Address(Param(ps, 1));
        column = Address(Param(ps, 2));
        break;
    case '=':
        row = Address(Param(ps, 0));
        column = Address(Param(ps, 1));
        break;
    case 'a': {
        int r = 0, c = 0;
        // Both numbers must be read, or the command ends with the cursor where it was. They count
        // from 1, hence the subtraction, and a 0 is taken as the first row or column.
        if (std::sscanf(Params(ps).c_str(), "%dR%dC", &r, &c) != 2) return 1;
        row = std::max(0, r - 1);
        column = std::max(0, c - 1);
        break;
    }
    default:
        return 1;
    }
    // Addresses past the edge are pulled back to the last data row or column instead of being
    // refused, and page numbers are held within the existing pages.
    row = std::min(row, LastRow(ps));
    column = std::min(column, LastColumn(ps));
    page = std::max(0, std::min(page, s->PageCount() - 1));
    // The page is selected before the position is built, because the position carries the current
    // page number and the lock search must look at the new page.
    if (page != s->CurrentPage()) s->SelectPage(page);
    SCREEN_POS pos{row, column, s->CurrentPage()};
    // A target on a locked line is moved forward to an unlocked one before the cursor goes there.
    s->NextUnlockedLine(&pos, &Ops(ps)->GetRegion(), true);
    s->MoveCursorTo(pos);
    // A wrap still due from a character written in the last column belongs to the old position;
    // left set, it would move the next character away from the address just given.
    Ops(ps)->pendingWrap = false;
    return 1;
}

// Answers in the form SetCursorPosition accepts, so a host can store the reply and send it back.
// Row 5, column 10 is sent as 0x25 0x2A and CR, with a page digit in front for '/' and 'w', or as
// 006R011C without a CR.
int ReadCursorPosition(CStreamParserState* ps) {
    SCREEN_POS c = Ops(ps)->GetCursorPosition();
    char buf[32];
    switch (Seq(ps, 0)) {
    case '/':
    case 'w':
        std::snprintf(buf, sizeof buf, "%c%c%c\r", char(Scr(ps)->CurrentPage() + '0'), char(c.row + 32),
                      char(c.column + 32));
        break;
    case '?':
        std::snprintf(buf, sizeof buf, "%c%c\r", char(c.row + 32), char(c.column + 32));
        break;
    default:
        std::snprintf(buf, sizeof buf, "%03dR%03dC", c.row + 1, c.column + 1);
        break;
    }
    Reply(ps, buf);
    return 1;
}

int MoveCursorUpScroll(CStreamParserState* ps) {
    Ops(ps)->CursorUp(false);
    return 1;
}
int MoveCursorHome(CStreamParserState* ps) {
    Ops(ps)->CursorHome();
    return 1;
}
int CursorModeLineWrapOff(CStreamParserState* ps) {
    Modes(ps)[TM_LINEWRAP] = 0;
    return 1;
}
int CursorModeLineWrapOn(CStreamParserState* ps) {
    Modes(ps)[TM_LINEWRAP] = 1;
    return 1;
}
int CursorModeReceiveCROff(CStreamParserState* ps) {
    Keys(ps)[KS_RECEIVE_CRLF] = 0;
    return 1;
}
int CursorModeReceiveCROn(CStreamParserState* ps) {
    Keys(ps)[KS_RECEIVE_CRLF] = 1;
    return 1;
}
// The setting is held both in the terminal modes and in the screen operations, so this handler and
// the next change both to keep them in step.
int CursorModeAutoscrollOff(CStreamParserState* ps) {
    Modes(ps)[TM_AUTOSCROLL] = 0;
    Ops(ps)->SetAutoscroll(false);
    return 1;
}
int CursorModeAutoscrollOn(CStreamParserState* ps) {
    Modes(ps)[TM_AUTOSCROLL] = 1;
    Ops(ps)->SetAutoscroll(true);
    return 1;
}
int LineLockModeOn(CStreamParserState* ps) {
    Ops(ps)->SetLineLock(true);
    return 1;
}
int LineLockModeOff(CStreamParserState* ps) {
    Ops(ps)->SetLineLock(false);
    return 1;
}
int ClearAllTabStops(CStreamParserState* ps) {
    Scr(ps)->ClearAllTabStops();
    return 1;
}
// Column 0 is never a settable stop, and the upper bound keeps the index within the screen's tab
// table. ClearTabStop applies the same range.
int SetTabStop(CStreamParserState* ps) {
    int c = Ops(ps)->GetCursorPosition().column;
    if (c >= 1 && c <= kMaxScreenColumns - 1) Scr(ps)->SetTabStop(c, true);
    return 1;
}
int ClearTabStop(CStreamParserState* ps) {
    int c = Ops(ps)->GetCursorPosition().column;
    if (c >= 1 && c <= kMaxScreenColumns - 1) Scr(ps)->SetTabStop(c, false);
    return 1;
}
int Backtab(CStreamParserState* ps) {
    Ops(ps)->TabBackward();
    return 1;
}
int TabulateCursor(CStreamParserState* ps) {
    Ops(ps)->TabForward();
    return 1;
}

// ---- edit ----------------------------------------------------------------------------------------

int InsertModeOn(CStreamParserState* ps) {
    Scr(ps)->insertMode = true;
    return 1;
}
int ReplaceModeOn(CStreamParserState* ps) {
    Scr(ps)->insertMode = false;
    return 1;
}
int InsertSpace(CStreamParserState* ps) {
    Ops(ps)->InsertChars(1);
    return 1;
}
int DeleteCursorChar(CStreamParserState* ps) {
    Ops(ps)->DeleteChars(1);
    return 1;
}
// Lines do not move while protect mode is on, since that would shift protected fields; the command
// is then ignored, as in DeleteCursorLine.
int InsertLine(CStreamParserState* ps) {
    if (!Ops(ps)->IsProtectMode()) Ops(ps)->InsertLines(1, true);
    return 1;
}
int DeleteCursorLine(CStreamParserState* ps) {
    if (!Ops(ps)->IsProtectMode()) {
        // After the deletion the cursor also returns to the line start, a step InsertLine does not
        // take.
        Ops(ps)->DeleteLines(1, true);
        Ops(ps)->CarriageReturn();
    }
    return 1;
}
int InsertColumnOfNulls(CStreamParserState* ps) {
    // With a line lock set, the command does nothing.
    if (Scr(ps)->LockCount() == 0) Ops(ps)->InsertColumn(1);
    return 1;
}
int DeleteCursorColumn(CStreamParserState* ps) {
    Ops(ps)->DeleteColumn(1);
    return 1;
}

// ---- erase ---------------------------------------------------------------------------------------

int ClearPageToNulls(CStreamParserState* ps) {
    Ops(ps)->SetProtectMode(false);
    WriteProtectModeOff(ps);
    Scr(ps)->insertMode = false;
    ClearPageAndHome(ps, 4, false, false);
    return 1;
}
int ClearPageToSpaces(CStreamParserState* ps) { return ClearPageToNulls(ps); }
// Differs from ClearPageToNulls only in the last argument, which asks for write-protected blanks.
// Both protection modes are off afterwards, so text can be placed before the host turns protect
// mode on.
int ClearPageToWriteProtectedSpaces(CStreamParserState* ps) {
    Ops(ps)->SetProtectMode(false);
    WriteProtectModeOff(ps);
    Scr(ps)->insertMode = false;
    ClearPageAndHome(ps, 4, false, true);
    return 1;
}
// Protected cells are spared only while protect mode is on; otherwise the whole page goes. The
// blanks take protection when write-protect mode is on. Control byte 0x1A also leads here.
int ClearUnprotectedPageToSpaces(CStreamParserState* ps) {
    ClearPageAndHome(ps, 4, Ops(ps)->IsProtectMode(), WriteProtecting(ps));
    return 1;
}
// Asks for unprotected cells whatever the protect mode, unlike ClearUnprotectedPageToSpaces.
int ClearUnprotectedPageToNulls(CStreamParserState* ps) {
    ClearPageAndHome(ps, 4, true, WriteProtecting(ps));
    return 1;
}
// Follows the rules of the other page clears but fills with a byte from the host, so the fill cell
// has to be translated first.
int ClearPageToChar(CStreamParserState* ps) {
    SCREEN_CELL fill = FillCell(ps, Param(ps, 0), WriteProtecting(ps));
    Ops(ps)->EraseAreaCell(0, 4, Ops(ps)->IsProtectMode(), fill, false);
    Ops(ps)->CursorHome();
    return 1;
}
// Common body of the eight commands below. They differ only in the end kind: 4 for the page
// commands and 6 for the line commands. Null, space and foreground variants all fill with spaces,
// and the cursor is not moved.
static int EraseFromCursor(CStreamParserState* ps, int endKind) {
    Ops(ps)->EraseArea(1, endKind, true, ' ', WriteProtecting(ps), false);
    return 1;
}
int ClearUnprotectedPageToSpacesFromCursor(CStreamParserState* ps) { return EraseFromCursor(ps, 4); }
int ClearUnprotectedPageToNullsFromCursor(CStreamParserState* ps) { return EraseFromCursor(ps, 4); }
int ClearUnprotectedLineToSpacesFromCursor(CStreamParserState* ps) { return EraseFromCursor(ps, 6); }
int ClearUnprotectedLineToNullsFromCursor(CStreamParserState* ps) { return EraseFromCursor(ps, 6); }
int ClearUnprotectedPageForegroundToSpaces(CStreamParserState* ps) { return EraseFromCursor(ps, 4); }
int ClearUnprotectedPageForegroundToNulls(CStreamParserState* ps) { return EraseFromCursor(ps, 4); }
int ClearUnprotectedLineForegroundToSpaces(CStreamParserState* ps) { return EraseFromCursor(ps, 6); }
int ClearUnprotectedLineForegroundToNulls(CStreamParserState* ps) { return EraseFromCursor(ps, 6); }
// Unlike the EraseFromCursor group, this spares protected cells only in protect mode and leaves
// plain blanks even while write-protect mode is on.
int ClearUnprotectedToEOLwNulls(CStreamParserState* ps) {
    Ops(ps)->EraseArea(1, 6, Ops(ps)->IsProtectMode(), ' ', false, false);
    return 1;
}
int ClearUnprotectedToEOLwSpaces(CStreamParserState* ps) { return ClearUnprotectedToEOLwNulls(ps); }
int ClearUnprotectedColumnToNulls(CStreamParserState* ps) {
    Ops(ps)->EraseArea(3, 7, true, ' ', false, false);
    return 1;
}
int ClearUnprotectedColumnToChar(CStreamParserState* ps) {
    SCREEN_CELL fill = FillCell(ps, Param(ps, 0), false);
    Ops(ps)->EraseAreaCell(3, 7, Ops(ps)->IsProtectMode(), fill, true);
    return 1;
}

// ---- boxes and rectangles ----------------------------------------------------------------------

// ESC cG and ESC cF/cH: a column byte '~' takes one more byte, the column + 80.
static bool ExtendedColumn(CStreamParserState* ps, size_t index, size_t count, int* column) {
    // The first call with '~' finds no extra byte yet, asks the matcher for one and returns false;
    // the handler then returns 0 and runs again with the longer parameters. For ESC cG an extra
    // byte '*' gives 42 + 80 - 32, column 90.
    const std::string& p = Params(ps);
    if (Param(ps, index) != '~') {
        *column = Address(Param(ps, index));
        return true;
    }
    if (p.size() == count) {
        // Reached only while the extra byte is absent; on the second run the parameters are longer
        // than count, so no further byte is requested.
        ps->matcher.AddFixed(1);
        return false;
    }
    *column = Address(uint8_t(std::min(255, int(Param(ps, count)) + 80)));
    return true;
}

// Draws to the corner named by row, then column. Both are limited to the screen, so an oversized
// box ends at its edge.
int BoxRectangle(CStreamParserState* ps) {
    int column;
    // Returning 0 keeps the command open for the extra column byte. Nothing has been drawn yet, so
    // running the handler again is harmless.
    if (!ExtendedColumn(ps, 1, 2, &column)) return 0;
    Ops(ps)->DrawBox(std::min(Address(Param(ps, 0)), LastRow(ps)), std::min(column, LastColumn(ps)));
    return 1;
}
// The byte order is the reverse of BoxRectangle: the first byte counts columns and the second
// rows, so each is limited by its own dimension.
int BoxRectangleDim(CStreamParserState* ps) {
    Ops(ps)->DrawBoxRelative(std::min(Address(Param(ps, 0)), LastColumn(ps)), std::min(Address(Param(ps, 1)), LastRow(ps)));
    return 1;
}
int ClearRectangle(CStreamParserState* ps) {
    int column;
    if (!ExtendedColumn(ps, 0, 3, &column)) return 0;
    size_t shift = Param(ps, 0) == '~' ? 1 : 0;
    int row = std::min(Address(Param(ps, 1 + shift)), LastRow(ps));
    SCREEN_CELL fill = FillCell(ps, Param(ps, 2 + shift), false);
    // Only the 'F' form respects protected cells, and only in protect mode; the 'H' form fills
    // over them.
    bool unprotected = Seq(ps, 1) == 'F' && Ops(ps)->IsProtectMode();
    Ops(ps)->FillRectangle(row, std::min(column, LastColumn(ps)), fill, unprotected, true);
    return 1;
}

// ---- pages and screen size ------------------------------------------------------------------------

int DisplayPage(CStreamParserState* ps) {
    // J and K step one page back or forward. The other sequences name their target in the second
    // byte: positions 0 to 6 of kPages are page numbers, 7 ('B') steps back and 8 ('C') steps
    // forward.
    CWyseScreen* s = Scr(ps);
    if (Seq(ps, 0) == 'J') s->PreviousPage();
    else if (Seq(ps, 0) == 'K') s->NextPage();
    else {
        static const char kPages[] = "0123456BC";
        // The zero test comes first because strchr would find the terminator for a missing byte
        // and treat it as 'C'.
        const char* at = Seq(ps, 1) ? std::strchr(kPages, Seq(ps, 1)) : nullptr;
        if (!at) return 1;
        int i = int(at - kPages);
        if (i < 7) s->SelectPage(i);
        else if (i == 7) s->PreviousPage();
        else s->NextPage();
    }
    return 1;
}
int Select80Columns(CStreamParserState* ps) {
    // The mode flag alone changes nothing on the screen; ApplyTerminalModes puts it into effect,
    // so it must come after the flag.
    Modes(ps)[TM_WIDE] = 0;
    Scr(ps)->ApplyTerminalModes();
    return 1;
}
int Select132Columns(CStreamParserState* ps) {
    Modes(ps)[TM_WIDE] = 1;
    Scr(ps)->ApplyTerminalModes();
    return 1;
}
int WidthChangeModeOn(CStreamParserState* ps) {
    Modes(ps)[TM_WIDTHCLEARS] = 1;
    return 1;
}
int WidthChangeModeOff(CStreamParserState* ps) {
    Modes(ps)[TM_WIDTHCLEARS] = 0;
    return 1;
}
int ChangeNumberLines(CStreamParserState* ps) {
    // Protect mode and line locks end before the size changes. Locks are stored by screen row and
    // would otherwise carry over to the new layout.
    Ops(ps)->SetProtectMode(false);
    Scr(ps)->ClearLineLocks();
    TERMINAL_MODES& m = Modes(ps);
    // The row total is the same with and without a status row, so turning the status row on takes
    // one row from the data area.
    switch (Seq(ps, 1)) {
    case '(': m[TM_ROWS] = 25; m[TM_STATUSROW] = 1; break;
    case ')': m[TM_ROWS] = 25; m[TM_STATUSROW] = 0; break;
    case '*': m[TM_ROWS] = 43; m[TM_STATUSROW] = 1; break;
    case '+': m[TM_ROWS] = 43; m[TM_STATUSROW] = 0; break;
    }
    Scr(ps)->ApplyTerminalModes();
    return 1;
}

// ---- send to host -------------------------------------------------------------------------------------

int SendCursorChar(CStreamParserState* ps) {
    // Sends one byte with no end byte. Bit 0x80 reports the protect attribute whether or not
    // protect mode is on: a protected 'A' goes out as 0xC1.
    SCREEN_POS c = Ops(ps)->GetCursorPosition();
    const SCREEN_CELL* cell = Scr(ps)->GetCellAt(c.row, c.column);
    if (!cell) return 1;
    char b = char(CellByte(ps, *cell) | ((cell->attr & CA_PROTECT) ? 0x80 : 0));
    Reply(ps, std::string(1, b));
    return 1;
}
// Sends from column 0 up to and including the cursor's cell, not the full row. The cursor then
// moves to the next line unless protect mode is on, so repeated commands walk down the page.
static int SendLine(CStreamParserState* ps, bool unprotectedOnly) {
    SCREEN_POS c = Ops(ps)->GetCursorPosition();
    std::string out;
    ProtectedRunOpen(ps) = false;
    SendRowText(ps, out, c.row, 0, c.column, unprotectedOnly, true);
    out.push_back(EndByte(ps));
    Reply(ps, out);
    if (!Ops(ps)->IsProtectMode()) Ops(ps)->NextLine();
    return 1;
}
int SendCursorLine(CStreamParserState* ps) { return SendLine(ps, false); }
int SendUnprotectedCursorLine(CStreamParserState* ps) { return SendLine(ps, true); }
// The range runs from the top left of the page to the cursor, so the host positions the cursor at
// the end of the text it wants before asking.
static int SendPageTo(CStreamParserState* ps, bool unprotectedOnly) {
    SCREEN_POS c = Ops(ps)->GetCursorPosition();
    SendScreenRange(ps, SCREEN_POS{0, 0, c.page}, c, unprotectedOnly);
    if (!Ops(ps)->IsProtectMode()) Ops(ps)->NextLine();
    return 1;
}
int SendPage(CStreamParserState* ps) { return SendPageTo(ps, false); }
int SendUnprotectedPage(CStreamParserState* ps) { return SendPageTo(ps, true); }
// The mark is an ordinary cell written at the cursor, so it takes up a column. SendBlock later
// searches the page for it and for the end mark, character 3.
int MarkBlockBegin(CStreamParserState* ps) {
    Ops(ps)->PutChar(2);
    return 1;
}
int MarkBlockEnd(CStreamParserState* ps) {
    Ops(ps)->PutChar(3);
    return 1;
}

// Sends the text between the nearest start mark at or before the cursor and the first end mark
// after it, without the marks. A missing start mark means the top of the page, a missing end mark
// its last cell.
static int SendBlock(CStreamParserState* ps, bool unprotectedOnly) {
    CWyseScreen* s = Scr(ps);
    SCREEN_CELL stx, etx;
    Ops(ps)->MakeCell(&stx, 2);
    Ops(ps)->MakeCell(&etx, 3);
    const int lastCol = s->Columns() - 1, lastRow = s->DataRows() - 1;
    // Attributes are left out of the comparison, so a mark written in dim or reverse is still
    // found.
    auto isMark = [&](int r, int c, const SCREEN_CELL& m) {
        const SCREEN_CELL* cell = s->GetCellAt(r, c);
        return cell && cell->ch == m.ch && cell->set == m.set && cell->xlat == m.xlat;
    };
    SCREEN_POS cur = Ops(ps)->GetCursorPosition();
    SCREEN_POS start{0, 0, cur.page};
    bool found = false;
    // Searches backwards from the cursor's own cell, so the closest mark wins. The row limit
    // covers a cursor standing below the data rows.
    for (int r = std::min(cur.row, lastRow); r >= 0 && !found; --r)
        for (int c = r == cur.row ? std::min(cur.column, lastCol) : lastCol; c >= 0; --c)
            if (isMark(r, c, stx)) {
                // The text starts one cell after the mark. A mark in the last column moves the
                // start to the next row, and one in the last cell of the page wraps to the top.
                start = c < lastCol ? SCREEN_POS{r, c + 1, cur.page} : SCREEN_POS{r < lastRow ? r + 1 : 0, 0, cur.page};
                found = true;
                break;
            }
    SCREEN_POS end{lastRow, lastCol, cur.page};
    found = false;
    for (int r = start.row; r <= lastRow && !found; ++r)
        for (int c = r == start.row ? start.column : 0; c <= lastCol; ++c)
            if (isMark(r, c, etx)) {
                // The text stops one cell before the mark; for a mark in column 0, that is the
                // last column of the row above.
                if (c > 0) end = SCREEN_POS{r, c - 1, cur.page};
                else end = SCREEN_POS{std::max(0, r - 1), lastCol, cur.page};
                found = true;
                break;
            }
    // With the marks side by side the end falls before the start: marks at (3,5) and (3,6) give
    // start (3,6) and end (3,5). Moving the end to the start keeps the range in order, with one
    // cell.
    if (end.row < start.row || (end.row == start.row && end.column < start.column)) end = start;
    SendScreenRange(ps, start, end, unprotectedOnly);
    // The cursor is left one cell past the sent text, which is on the end mark if there was one;
    // after the page's last cell it wraps to the top.
    SCREEN_POS next = end.column < lastCol ? SCREEN_POS{end.row, end.column + 1, cur.page}
                                           : SCREEN_POS{end.row < lastRow ? end.row + 1 : 0, 0, cur.page};
    Ops(ps)->MoveCursor(next, true);
    return 1;
}
int SendEntireBlock(CStreamParserState* ps) { return SendBlock(ps, false); }
int SendUnprotectedBlock(CStreamParserState* ps) { return SendBlock(ps, true); }

// ---- print ----------------------------------------------------------------------------------------

static int Print(CStreamParserState* ps, bool protectedAsBlank) {
    // The acknowledgement step below runs even when the session has no printer, so a host that
    // waits after a print command is not left waiting for a missing device.
    if (CTextPrinter* p = Eng(ps)->Printer()) p->PrintRows(0, protectedAsBlank);
    Ops(ps)->SendAck();
    return 1;
}
int PrintFormattedPage(CStreamParserState* ps) { return Print(ps, false); }
// Protected cells print as blanks only while protect mode is on, so outside it this prints the
// same as PrintFormattedPage.
int PrintFormattedUnprotectedPage(CStreamParserState* ps) { return Print(ps, Ops(ps)->IsProtectMode()); }
int PrintUnformattedPage(CStreamParserState* ps) { return Print(ps, false); }
int TurnTransparentPrintModeOn(CStreamParserState* ps) {
    if (Eng(ps)->Printer()) Eng(ps)->Printer()->SetControllerMode(true);
    return 1;
}
int SetPrintAtTopOfPage(CStreamParserState*) { return 1; }
int SetPrintAtTopOfScreen(CStreamParserState*) { return 1; }

// ---- character sets -----------------------------------------------------------------------------

int SelectPrimaryCharacterSet(CStreamParserState* ps) {
    Xlat(ps)->SetActiveSelection(0);
    return 1;
}
int SelectSecondaryCharacterSet(CStreamParserState* ps) {
    Xlat(ps)->SetActiveSelection(1);
    return 1;
}
// which is 0 for the primary and 1 for the secondary set, the same numbers SetActiveSelection
// takes. The screen is mapped again only if the translator accepts the new bank.
static int DefineSet(CStreamParserState* ps, int which) {
    uint8_t n = Param(ps, 0);
    if (n >= '0' && n <= '3' && Xlat(ps)->DefineBank(which, n - '0')) Retranslate(ps);
    return 1;
}
int DefinePrimaryCharacterSet(CStreamParserState* ps) { return DefineSet(ps, 0); }
int DefineSecondaryCharacterSet(CStreamParserState* ps) { return DefineSet(ps, 1); }
int LoadFontBank(CStreamParserState* ps) {
    uint8_t b = Param(ps, 0), s = Param(ps, 1);
    // The letters are not continuous: 'C' has no set and falls to -1 with other bytes, which skips
    // the load. The acknowledgement is still sent, since the host may wait for it before going on.
    int set = s == '@' ? 0 : s == 'A' ? 1 : s == 'B' ? 2 : s == 'D' ? 4 : -1;
    if (b >= '0' && b <= '3' && set >= 0 && Xlat(ps)->LoadBank(b - '0', set)) Retranslate(ps);
    Ops(ps)->SendAck();
    return 1;
}
// Only acknowledges; the contents of the banks are left as they are.
int ClearFontBank(CStreamParserState* ps) {
    Ops(ps)->SendAck();
    return 1;
}

// ---- ESC z routing ----------------------------------------------------------------------------------

int ParseLittleZSequence(CStreamParserState* ps) {
    // The byte after z decides what kind of command follows. Sequences in the command table are
    // tried first, then the byte's range selects one of the local entries, whose text length
    // depends on the 80 or 132 column mode.
    uint8_t ch = Param(ps, 0);
    char text[3] = {'z', char(ch), 0};
    CSequenceMatcher& m = ps->matcher;
    // With a zero byte the text would be just "z", the sequence already being handled, so it is
    // not looked up again.
    if (ch != 0 && m.Start(text)) {
        // zP collects its byte; z DEL has run and ends here, so the next byte stays data.
        return m.Entry() && m.Entry()->kind != ESC_RUN ? 0 : 1;
    }
    bool wide = Modes(ps)[TM_WIDE] != 0;
    const CEscCommandEntry* sub = nullptr;
    // Tells whether the byte just read is data. For keys and labels it is the code their handlers
    // expect first; for z( and z) it is part of the command and must not appear in the text.
    bool keep = false;
    if (ch == ')') sub = wide ? &kZIgnore132 : &kZIgnore80;
    else if (ch == '(') sub = wide ? &kZLine132 : &kZLine80;
    else if ((ch >= 0x30 && ch <= 0x3F) || ch == 0x2F || (ch >= 0x50 && ch <= 0x5F && ch != 0x5C)) {
        // Example: z, '5', "Go" and CR reach ProgramKeyLabel as "5Go", while z( with "Go" reaches
        // ProgramLabelLine as "Go".
        sub = wide ? &kZLabel132 : &kZLabel80;
        keep = true;
    } else if ((ch >= 0x40 && ch <= 0x4F) || (ch >= 0x60 && ch <= 0x6F) || (ch >= 0x20 && ch <= 0x26) ||
               (ch >= 0x2A && ch <= 0x2E) || (ch >= 0x70 && ch <= 0x7A) || ch == 0x7C || ch == 0x7D) {
        // These ranges are wider than the sixteen slots of StoreKey. A definition for another code
        // is still collected up to DEL and then dropped, so its text does not appear on the
        // screen.
        sub = &kZKey;
        keep = true;
    }
    // A byte in none of the ranges ends the command here, and what follows is treated as normal
    // input.
    if (!sub) return 1;
    if (!keep) m.MutableParams().clear();
    m.SetEntry(sub);
    m.Dispatch(false);
    // The entry now set still has to collect its text. Returning 1 would end the command, and the
    // text would be shown as data.
    return 0;
}

// ---- keyboard and programming --------------------------------------------------------------------------

int LocalEditModeOn(CStreamParserState* ps) {
    if (ITextHost* h = Eng(ps)->Host()) h->SetOnline(false);
    return 1;
}
int DuplexEditModeOn(CStreamParserState* ps) {
    if (ITextHost* h = Eng(ps)->Host()) h->SetOnline(true);
    return 1;
}
int AppKeyModeOn(CStreamParserState* ps) {
    Keys(ps)[KS_APPKEYS] = 1;
    return 1;
}
int AppKeyModeOff(CStreamParserState* ps) {
    Keys(ps)[KS_APPKEYS] = 0;
    return 1;
}
int SetMarginBellPosition(CStreamParserState* ps) {
    Ops(ps)->SetMarginBellColumn();
    return 1;
}
int MarginBellOn(CStreamParserState* ps) {
    Keys(ps)[KS_MARGINBELL] = 1;
    return 1;
}
int MarginBellOff(CStreamParserState* ps) {
    Keys(ps)[KS_MARGINBELL] = 0;
    return 1;
}
int LockKeyboard(CStreamParserState* ps) {
    Keys(ps)[KS_LOCKED] = 1;
    return 1;
}
int UnlockKeyboard(CStreamParserState* ps) {
    Keys(ps)[KS_LOCKED] = 0;
    return 1;
}
int CapsLockOn(CStreamParserState* ps) {
    Ops(ps)->SetCapsLock(true);
    return 1;
}
int CapsLockOff(CStreamParserState* ps) {
    Ops(ps)->SetCapsLock(false);
    return 1;
}
int KeyRepeatOn(CStreamParserState* ps) {
    Keys(ps)[KS_AUTOREPEAT] = 1;
    return 1;
}
int KeyRepeatOff(CStreamParserState* ps) {
    Keys(ps)[KS_AUTOREPEAT] = 0;
    return 1;
}
// Stores through the same function as the ESC z form, so both write the same slots and the later
// definition wins.
int ProgramKeyDir(CStreamParserState* ps) {
    StoreKey(ps, Params(ps));
    return 1;
}
// Reports a stored string framed as "0 ", the key code, a space, the string and a space: slot 2
// holding "ls" gives "0 B ls ". An empty key still gets the frame; codes outside the sixteen slots
// get no reply.
int ReadKey(CStreamParserState* ps) {
    CWyseEmulator* e = Emu(ps);
    uint8_t k = Param(ps, 0);
    if (!e || k < 0x40 || k > 0x4F) return 1;
    Reply(ps, std::string("0 ") + char(k) + " " + e->KeyEncoder().keys[k - 0x40] + " ");
    return 1;
}
int ClearAllKeys(CStreamParserState* ps) {
    // Empties the strings but keeps the slots, so ReadKey still answers for a cleared key, with
    // nothing in the frame.
    if (CWyseEmulator* e = Emu(ps))
        for (std::string& k : e->KeyEncoder().keys) k.clear();
    return 1;
}
// The model is set before ApplySettings, which must find the new value. It is passed as a
// character, '0' or '1', not as a number.
static int SelectModel(CStreamParserState* ps, int model) {
    if (CTextEmulator* cur = Eng(ps)->CurrentEmulation()) cur->SetTerminalModel(model);
    Eng(ps)->ApplySettings();
    return 1;
}
int SelectWY50(CStreamParserState* ps) { return SelectModel(ps, '0'); }
int SelectWY60(CStreamParserState* ps) { return SelectModel(ps, '1'); }
int MonitorModeOn(CStreamParserState* ps) {
    Modes(ps)[TM_MONITOR] = 1;
    Scr(ps)->ApplyTerminalModes();
    return 1;
}
int MonitorModeOff(CStreamParserState* ps) {
    Modes(ps)[TM_MONITOR] = 0;
    Scr(ps)->ApplyTerminalModes();
    return 1;
}
int AckOn(CStreamParserState* ps) {
    if (CWyseEmulator* e = Emu(ps)) e->GetOptions().ackMode = 1;
    return 1;
}
int AckOff(CStreamParserState* ps) {
    if (CWyseEmulator* e = Emu(ps)) e->GetOptions().ackMode = 0;
    return 1;
}
// The reply is fixed and does not follow the model chosen by SelectWY50 or SelectWY60.
int SendTerminalID(CStreamParserState* ps) {
    Reply(ps, "60\r");
    return 1;
}
// Longer strings are cut to 20 bytes. The string is stored even while the answerback is off, so
// the host can set it first and switch it on later.
int SetAnswerbackString(CStreamParserState* ps) {
    if (CWyseEmulator* e = Emu(ps)) e->GetOptions().answerback = Params(ps).substr(0, 20);
    return 1;
}
// Also the handler for ENQ (0x05). An ACK byte always ends the reply: with the text "AB1" switched
// on the host gets AB1 and 0x06, with it off just 0x06, so an inquiry never goes unanswered.
int SendAnswerback(CStreamParserState* ps) {
    CWyseEmulator* e = Emu(ps);
    std::string out;
    if (e && e->GetOptions().answerbackOn) out = e->GetOptions().answerback;
    out.push_back('\x06');
    Reply(ps, out);
    return 1;
}
int AnswerbackOn(CStreamParserState* ps) {
    if (CWyseEmulator* e = Emu(ps)) e->GetOptions().answerbackOn = 1;
    return 1;
}
int AnswerbackOff(CStreamParserState* ps) {
    if (CWyseEmulator* e = Emu(ps)) e->GetOptions().answerbackOn = 0;
    return 1;
}

// ---- host-PC extension hook ------------------------------------------------------------------------------

int ExtCommand(CStreamParserState* ps) {
    // The second sequence byte is the command letter and the parameters are passed on unchanged.
    // With no extension object, or with it disabled, the sequence is consumed silently.
    CHostExtCommands* ext = Ops(ps)->HostExt();
    if (ext && ext->IsEnabled()) ext->Command(char(Seq(ps, 1)), Params(ps));
    return 1;
}
