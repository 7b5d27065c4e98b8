// The Wyse escape command table: every sequence after ESC that the emulation
// recognises, its parameters and its handler. Built once, sorted, read-only.
#include <algorithm>
#include <vector>

#include "stream_engine.h"
#include "wyse_handlers.h"

namespace {
// One command as plain literals, which the Table constructor copies into a CEscCommandEntry. The
// macros below and that copy both fill fields by position, so adding or moving a field means
// changing every macro and the copy together.
struct Def {
    // The bytes that follow ESC, without the ESC itself. The string ends at its first NUL, so a
    // sequence cannot contain a zero byte.
    const char* seq;
    // fixed is the number of parameters that must come, varMax how many more may follow them, and
    // term the byte that closes the variable part. Rows without a variable part hold 0 in both
    // varMax and term.
    int kind, fixed, varMax, term;
    EscHandler handler;
    const char* name;
};
// For a sequence without parameters, which is complete as soon as its own bytes have matched. The
// label is the handler's identifier turned into text by #h, so renaming a handler changes its
// label as well.
#define RUN(s, h) {s, ESC_RUN, 0, 0, 0, h, #h}
// Same as RUN but with a label of its own. "J", "K" and "w0" all lead to DisplayPage, and with RUN
// they would all carry the label "DisplayPage".
#define RUNN(s, h, n) {s, ESC_RUN, 0, 0, 0, h, n}
// Takes exactly n parameters: FIX("=", 2, SetCursorPosition) gives {"=", ESC_PARAMS, 2, 0, 0,
// SetCursorPosition, "SetCursorPosition"}.
#define FIX(s, n, h) {s, ESC_PARAMS, n, 0, 0, h, #h}
// Takes n required parameters and then up to max more. VAR("|3", 2, 1, 0, ExtCommand) therefore
// accepts two or three. Some rows pass 0 for t, the same value FIX stores, so a nonzero varMax is
// what marks a variable part, not term.
#define VAR(s, n, max, t, h) {s, ESC_PARAMS, n, max, t, h, #h}
// A recognised sequence with no effect. It gets IgnoreCommand rather than a null handler, so every
// row has a function that can be called.
#define IGN(s) {s, ESC_RUN, 0, 0, 0, IgnoreCommand, ""}
// An ignored command still needs its correct parameter count, because those bytes belong to the
// sequence: "c0" owns the four that follow it.
#define IGNF(s, n) {s, ESC_PARAMS, n, 0, 0, IgnoreCommand, ""}
#define IGNV(s, n, max, t) {s, ESC_PARAMS, n, max, t, IgnoreCommand, ""}

// Rows may stand in any order here, since Table sorts its copy. Several rows can share a handler,
// as "-", "=", "a" and "w@" do with SetCursorPosition, though their parameter counts differ.
// Literals such as "C\x1b" "DF" are split on purpose: a \x escape takes in every hex digit after
// it, so in one piece the D and F would become part of the escape.
const Def kDefs[] = {
    RUN(" ", SendTerminalID), RUN("\"", UnlockKeyboard), RUN("#", LockKeyboard), RUN("&", ProtectModeOn),
    RUN("'", ProtectModeOff), RUN("(", WriteProtectModeOff), RUN(")", WriteProtectModeOn),
    RUN("*", ClearPageToNulls), RUN("+", ClearPageToSpaces), RUN(",", ClearPageToWriteProtectedSpaces),
    FIX("-", 3, SetCursorPosition), FIX(".", 1, ClearPageToChar), RUN("/", ReadCursorPosition),
    RUN("0", ClearAllTabStops), RUN("1", SetTabStop), RUN("2", ClearTabStop), RUN("4", SendUnprotectedCursorLine),
    RUN("5", SendUnprotectedPage), RUN("6", SendCursorLine), RUN("7", SendPage), RUN("8", MarkBlockBegin),
    RUN("9", MarkBlockEnd), RUN(":", ClearUnprotectedPageToNulls), RUN(";", ClearUnprotectedPageToSpaces),
    FIX("=", 2, SetCursorPosition), RUN("?", ReadCursorPosition), RUN("@", PrintFormattedUnprotectedPage),
    FIX("A", 2, AssignAttrToMsgField), IGN("B"), IGN("C\x1b" "DF"), IGN("C\x1b" "DH"), IGN("DH\x01" "bB"),
    RUN("E", InsertLine), IGNV("F", 0, 1, '\r'), FIX("G", 1, AssignAttr), FIX("H", 1, DisplayGraphicsMode),
    RUN("I", Backtab), RUNN("J", DisplayPage, "DisplayPreviousPage"), RUNN("K", DisplayPage, "DisplayNextPage"),
    RUN("L", PrintUnformattedPage), RUN("M", SendCursorChar), RUN("N", CursorModeAutoscrollOff),
    RUN("O", CursorModeAutoscrollOn), RUN("P", PrintFormattedPage), RUN("Q", InsertSpace),
    RUN("R", DeleteCursorLine), RUN("S", SendUnprotectedBlock), RUN("T", ClearUnprotectedLineToSpacesFromCursor),
    RUN("U", MonitorModeOn), RUN("V", WriteProtectColumn), RUN("W", DeleteCursorChar), RUN("X", MonitorModeOff),
    RUN("Y", ClearUnprotectedPageToSpacesFromCursor), VAR("Z0", 0, 64, 0x7F, ProgramKeyDir),
    VAR("Z1", 0, 64, 0x7F, ProgramKeyDir), VAR("Z2", 0, 64, 0x7F, ProgramKeyDir), FIX("Z~", 1, ReadKey),
    IGN("["), IGN("\\"), IGN("]"), RUN("^0", DisplayNormal), RUN("^1", DisplayReverse), IGN("_"),
    RUN("`0", DisplayCursor), RUN("`1", DisplayCursor), IGN("`2"), RUN("`3", DisplayCursor), IGN("`4"),
    RUN("`5", DisplayCursor), RUN("`6", AssignWPCharAttr), RUN("`7", AssignWPCharAttr), IGN("`8"), IGN("`9"),
    RUNN("`:", Select80Columns, "80-column"), RUNN("`;", Select132Columns, "132 column"), IGN("`<"), IGN("`="),
    IGN("`>"), IGN("`?"), IGN("`@"), RUN("`A", AssignWPCharAttr), RUN("`B", AssignWPCharAttr),
    RUN("`C", AssignWPCharAttr), RUN("`E", AssignWPCharAttr), RUN("`F", AssignWPCharAttr),
    RUN("`G", AssignWPCharAttr), RUN("`H", LineLockModeOn), RUN("`I", LineLockModeOff),
    RUN("`J", SetMarginBellPosition), IGN("`a"), IGN("`b"), IGN("`c"), VAR("a", 0, 8, 'C', SetCursorPosition),
    RUN("b", ReadCursorPosition), IGNF("c0", 4), IGNF("c1", 4), IGNF("c2", 1), IGNF("c3", 1), IGNF("c4", 1),
    IGNF("c5", 1), IGNF("c6", 1), IGNF("c7", 1), IGNF("c8", 4), VAR("c;", 0, 20, 0x19, SetAnswerbackString),
    RUN("c<", SendAnswerback), IGN("c="), FIX("c?", 1, ClearFontBank), FIX("c@", 2, LoadFontBank),
    IGNV("cA", 1, 32, 0x19), FIX("cB", 1, DefinePrimaryCharacterSet), FIX("cC", 1, DefineSecondaryCharacterSet),
    RUN("cD", SelectPrimaryCharacterSet), RUN("cE", SelectSecondaryCharacterSet), FIX("cF", 3, ClearRectangle),
    FIX("cG", 2, BoxRectangle), FIX("cH", 3, ClearRectangle), FIX("cI", 1, ClearUnprotectedColumnToChar),
    RUN("cJ", DeleteCursorColumn), RUN("cK", ClearUnprotectedColumnToNulls), RUN("cL", ClearUnprotectedToEOLwNulls),
    RUN("cM", InsertColumnOfNulls), FIX("cN", 2, BoxRectangleDim), RUN("cO", ClearUnprotectedToEOLwSpaces),
    RUN("cP", ClearUnprotectedPageForegroundToSpaces), RUN("cQ", ClearUnprotectedPageForegroundToNulls),
    RUN("cR", ClearUnprotectedLineForegroundToSpaces), RUN("cS", ClearUnprotectedLineForegroundToNulls),
    RUN("cU", ClearAllKeys), IGN("d "), IGN("d!"), RUN("d#", TurnTransparentPrintModeOn), IGN("d$"), IGN("d%"),
    RUN("d&", SetPrintAtTopOfPage), RUN("d'", SetPrintAtTopOfScreen), IGN("d*"), IGN("d+"),
    RUN("d.", CursorModeLineWrapOff), RUN("d/", CursorModeLineWrapOn), RUN("e ", AnswerbackOff),
    RUN("e!", AnswerbackOn), IGN("e\""), IGN("e#"), IGN("e$"), IGN("e%"), RUN("e&", CapsLockOn),
    RUN("e'", CapsLockOff), RUN("e(", ChangeNumberLines), RUN("e)", ChangeNumberLines), RUN("e*", ChangeNumberLines),
    RUN("e+", ChangeNumberLines), RUN("e,", KeyRepeatOff), RUN("e-", KeyRepeatOn), RUN("e.", WidthChangeModeOff),
    RUN("e/", WidthChangeModeOn), RUN("e0", DefineAttrMode), RUN("e1", DefineAttrMode), RUN("e2", DefineAttrMode),
    RUN("e3", DefineAttrMode), RUN("e4", CursorModeReceiveCROff), RUN("e5", CursorModeReceiveCROn),
    RUN("e6", AckOff), RUN("e7", AckOn), IGN("e8"), IGN("e9"), IGN("e:"), IGN("e;"), IGN("eF"), IGN("eG"),
    IGN("eJ"), IGN("eK"), RUN("eL", MarginBellOff), RUN("eM", MarginBellOn), IGN("eN"), IGN("eO"), IGN("eP"),
    IGN("eQ"), IGN("eT"), IGN("eU"), RUN("i", TabulateCursor), RUN("j", MoveCursorUpScroll),
    RUN("k", LocalEditModeOn), RUN("l", DuplexEditModeOn), RUN("p", PrintUnformattedPage), RUN("q", InsertModeOn),
    RUN("r", ReplaceModeOn), RUN("s", SendEntireBlock), RUN("t", ClearUnprotectedLineToNullsFromCursor),
    RUN("u", MonitorModeOff), RUNN("w0", DisplayPage, "DisplayPage0"), RUNN("w1", DisplayPage, "DisplayPage1"),
    RUNN("w2", DisplayPage, "DisplayPage2"), RUNN("w3", DisplayPage, "DisplayPage3"),
    RUNN("w4", DisplayPage, "DisplayPage4"), RUNN("w5", DisplayPage, "DisplayPage5"),
    RUNN("w6", DisplayPage, "DisplayPage6"), FIX("w@", 3, SetCursorPosition),
    RUNN("wB", DisplayPage, "DisplayPreviousPage"), RUNN("wC", DisplayPage, "DisplayNextPage"), IGN("wE"), IGN("wF"),
    IGN("wG"), IGN("wH"), IGN("wI"), IGN("wJ"), RUN("w`", ReadCursorPosition), IGN("x0"), IGNF("x1", 1),
    IGNF("x3", 1), IGN("x@"), IGNF("xA", 1), IGNF("xC", 1), IGN("xP"), IGN("xR"),
    RUN("y", ClearUnprotectedPageToNullsFromCursor), FIX("z", 1, ParseLittleZSequence), IGNF("zP", 1), IGN("z\x7f"),
    RUN("{", MoveCursorHome), VAR("|0", 0, 1, 0, ExtCommand), RUN("|1", ExtCommand), RUN("|2", ExtCommand),
    VAR("|3", 2, 1, 0, ExtCommand), RUN("|4", ExtCommand), FIX("|5", 1, ExtCommand), VAR("|6", 0, 1, 0, ExtCommand),
    VAR("|7", 0, 1, 0, ExtCommand), VAR("|8", 1, 1, 0, ExtCommand), FIX("|9", 6, ExtCommand),
    VAR("|A", 0, 1, 0, ExtCommand), VAR("|B", 0, 1, 0, ExtCommand), IGN("}"), IGN("~ "), IGN("~!"),
    RUN("~\"", SelectWY50), IGN("~#"), IGN("~$"), IGN("~%"), IGN("~&"), IGN("~'"), IGN("~("), IGN("~)"), IGN("~*"),
    IGN("~+"), IGN("~,"), IGN("~-"), IGN("~."), IGN("~/"), RUN("~2", AppKeyModeOff), RUN("~3", AppKeyModeOn),
    RUN("~4", SelectWY60), IGN("~5"), IGN("~6"), IGN("~7"), IGN("~8"), IGN("~9"), IGN("~:"), IGN("~;"), IGN("\x7f"),
};

// Sorted copy of kDefs plus an end marker. Nothing is added after construction, so pointers into
// entries stay valid.
struct Table {
    std::vector<CEscCommandEntry> entries;
    Table() {
        for (const Def& d : kDefs)
            entries.push_back(CEscCommandEntry{d.seq, d.kind, d.fixed, d.varMax, d.term, d.handler, d.name});
        // Orders rows byte by byte, with a shorter sequence ahead of longer ones that begin with
        // it: "z" comes directly before "zP", and "z\x7f" follows. std::sort is not stable, so two
        // rows with the same sequence would end up in unspecified order.
        std::sort(entries.begin(), entries.end(), [](const CEscCommandEntry& a, const CEscCommandEntry& b) {
            // Compares as unsigned because plain char may be signed, in which case a byte of 0x80
            // or above would sort before the ASCII ones. Code that relies on this order has to
            // compare the same way.
            return std::lexicographical_compare(a.sequence.begin(), a.sequence.end(), b.sequence.begin(), b.sequence.end(),
                                                [](char x, char y) { return uint8_t(x) < uint8_t(y); });
        });
        // The end marker must be added after the sort: its empty sequence compares less than any
        // other and would otherwise move to the front.
        entries.push_back(CEscCommandEntry{"", ESC_END, 0, 0, 0, IgnoreCommand, ""});
    }
};
const Table& TheTable() {
    // Built on the first call and kept until the program ends. The language guarantees that
    // concurrent first calls construct it just once.
    static const Table t;
    return t;
}
}  // namespace

// Points to the first row of an array owned by the static table, so callers must not free it. A
// walk can stop at the ESC_END row.
const CEscCommandEntry* WyseEscapeTable() { return TheTable().entries.data(); }
// The count includes the ESC_END row, so the last real command is at index size - 2.
int WyseEscapeTableSize() { return int(TheTable().entries.size()); }
