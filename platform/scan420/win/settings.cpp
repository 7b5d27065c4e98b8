// The settings record and its data classes, the colour table, the record
// read from and applied to the engine, the session-file section and the
// "VTPropGetData"/"VTPropSetData" handlers.
#include "engine.h"

#include <host/configstore.h>

#include <algorithm>
#include <cstring>

namespace {

// The position in this table is the number the record carries as nrcSet: GetProperties searches it
// for the core's set and ApplyProperties indexes it. Changing the order would give records and
// session files already written another meaning.
const scan420::Charset kNrcSets[12] = {
    scan420::kCsUK, scan420::kCsDutch, scan420::kCsFinnish, scan420::kCsFrench, scan420::kCsFrenchCanadian,
    scan420::kCsGerman, scan420::kCsItalian, scan420::kCsNorDan, scan420::kCsPortuguese, scan420::kCsSpanish,
    scan420::kCsSwedish, scan420::kCsSwiss,
};

// Pairs the level number used in the record and the session file with the core's own value.
// LevelOf and CodeOf both search this one table, so a level added here works in both directions.
struct LevelCode {
    int code;
    scan420::Level level;
};
const LevelCode kLevels[] = {
    {400, scan420::kVT420}, {300, scan420::kVT320}, {200, scan420::kVT220}, {100, scan420::kVT100}, {52, scan420::kVT52},
};

// A linear search; a code that is not in the table, such as 0 from a default CTerminalData or 250,
// falls back to VT420.
scan420::Level LevelOf(int code) {
    for (const LevelCode& l : kLevels)
        if (l.code == code)
            return l.level;
    return scan420::kVT420;
}

// The reverse of LevelOf, with the matching fallback of 400. ApplyProperties runs a level through
// both, so a stored 250 is kept as 400.
int CodeOf(scan420::Level level) {
    for (const LevelCode& l : kLevels)
        if (l.level == level)
            return l.code;
    return 400;
}

const char kSection[] = "VT420";

}  // namespace

// ---- data classes -------------------------------------------------------------------------------

CTextColor::CTextColor() {
    // The two classes are copied into each other byte by byte. This check compares their sizes
    // only, so the order and types of the fields have to be kept equal by hand.
    static_assert(sizeof(scan420::TextColor) == sizeof(CTextColor), "one colour table layout");
    // The default colours come from the constructor of the core's type, so they are defined in one
    // place. The bytes then replace the whole object.
    const scan420::TextColor defaults;
    std::memcpy(static_cast<void*>(this), &defaults, sizeof *this);
}

CTextColor::CTextColor(const CTextColor& other) { std::memcpy(static_cast<void*>(this), &other, sizeof *this); }

CTextColor& CTextColor::operator=(const CTextColor& other) {
    if (this != &other)
        std::memmove(static_cast<void*>(this), &other, sizeof *this);
    return *this;
}

// Compares raw bytes, so the custom colours and the flags such as m_blinkEnabled count as well as
// the colour pairs.
BOOL CTextColor::operator==(const CTextColor& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }

BOOL CTextColor::GetInversePartner(int entry, int* partner) const {
    return scan420::TextColor::InversePartner(entry, partner) ? TRUE : FALSE;
}

// Makes the inverse partner of an entry its mirror image: if the entry is black on white, the
// partner becomes white on black. FALSE means either that the entry has no partner or that the
// partner already matched, so it is no sign of failure.
BOOL CTextColor::SyncInverse(int entry) {
    int partner;
    if (!GetInversePartner(entry, &partner))
        return FALSE;
    const VTColorPair want = {m_colors[entry].bg, m_colors[entry].fg};
    const BOOL changed = m_colors[partner].fg != want.fg || m_colors[partner].bg != want.bg;
    m_colors[partner] = want;
    return changed;
}

// Clears the object as raw bytes, which holds only while the members are plain values. A member
// with its own constructor, such as a CString, would be overwritten after it was built.
CDisplayData::CDisplayData() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// Zero sizes and an empty face name mean "no choice" to ApplyProperties, which then keeps the
// engine's current cell size and face.
CFontData::CFontData()
    : snapWindow(0), autoSize(0), minWidth(0), minHeight(0), width(0), height(0), pWnd(NULL), columns(0), rows(0) {}
CFontData::CFontData(const CFontData& o) = default;
CFontData& CFontData::operator=(const CFontData& o) = default;
CFontData::~CFontData() = default;

CTerminalData::CTerminalData()
    : level(0), sevenBit(0), lockUdk(0), lockUserFeatures(0), locator(0), daCode(0), answerbackEnabled(0), nrcSet(0),
      charsetMode(0), supplemental(0) {}
CTerminalData::CTerminalData(const CTerminalData& o) = default;
CTerminalData& CTerminalData::operator=(const CTerminalData& o) = default;
CTerminalData::~CTerminalData() = default;

// LOGFONT has no constructor, so it is cleared here. FontEntry reads lfFaceName as a string and
// relies on its terminating zero.
CPrinterFontInfo::CPrinterFontInfo() : useDefault(1), pointSize(0) { std::memset(&logFont, 0, sizeof logFont); }
CPrinterFontInfo::CPrinterFontInfo(const CPrinterFontInfo& o) = default;
CPrinterFontInfo& CPrinterFontInfo::operator=(const CPrinterFontInfo& o) = default;
CPrinterFontInfo::~CPrinterFontInfo() = default;

CPrinterData::CPrinterData()
    : mode(0), extent(0), controllerHandling(0), emulateLA210(0), formFeedBetweenPages(0), formFeedAtEnd(0),
      hDevMode(NULL), columns(0) {}
CPrinterData::CPrinterData(const CPrinterData& o) = default;
CPrinterData& CPrinterData::operator=(const CPrinterData& o) = default;
CPrinterData::~CPrinterData() = default;

CReGISData::CReGISData() { std::memset(data, 0, sizeof data); }
CTekData::CTekData() { std::memset(data, 0, sizeof data); }

CEmulationPropData::CEmulationPropData() : m_pWnd(NULL) {}
CEmulationPropData::CEmulationPropData(const CEmulationPropData& o) = default;
CEmulationPropData& CEmulationPropData::operator=(const CEmulationPropData& o) = default;
CEmulationPropData::~CEmulationPropData() = default;

// ---- record from and to the engine ----------------------------------------------------------------

void CScan420Engine::GetProperties(CEmulationPropData* data) {
    // With no record there is nothing to fill; CVTPropHandler reports this case as 0 in its
    // answer.
    if (!data)
        return;
    // The record is put together from two sources: the engine's stored copies, and this snapshot
    // of the core for the fields that the core holds itself.
    const scan420::Settings s = m_core.GetSettings();

    CDisplayData& d = data->m_display;
    // The whole stored copy goes in first and the core's values are laid over it. Fields not set
    // below, such as historySize or the couplings, therefore keep what was last applied. The
    // terminal, keyboard and printer parts follow the same order.
    d = m_display;
    d.lines = s.rows;
    d.columns = s.columns;
    d.controlChars = s.display_controls ? 1 : 0;
    d.cursorStyle = m_cursorUnderline ? 1 : 0;
    d.pageCoupling = s.page_coupling;
    d.autoWrap = s.autowrap;
    d.reverseScreen = s.reverse_video;
    d.copyScreenBeforeClear = s.history_on_clear;
    d.statusLineType = m_display.statusLineType;

    // This hands out the engine's own table, not a copy, so a caller that writes through the
    // pointer changes the engine's colours at once. ExchangeConfig swaps in a local copy for that
    // reason.
    data->m_color.pColors = &m_colors;

    CFontData& f = data->m_font;
    f.snapWindow = m_snapWindow;
    f.autoSize = m_autoSize;
    f.minWidth = m_minW;
    f.minHeight = m_minH;
    f.width = m_cellW;
    f.height = m_cellH;
    f.faceName = m_face;
    f.pWnd = m_viewWnd;
    f.columns = s.columns;
    f.rows = s.rows;

    CTerminalData& t = data->m_terminal;
    t = m_terminal;
    t.level = CodeOf(s.level);
    // The record states the opposite of the core's flag; ApplyProperties inverts it back.
    t.sevenBit = s.eight_bit ? FALSE : TRUE;
    t.lockUdk = s.udk_locked;
    // A set that is not in kNrcSets is reported as position 0.
    t.nrcSet = 0;
    for (int i = 0; i < 12; ++i)
        if (kNrcSets[i] == s.nrc)
            t.nrcSet = i;
    t.charsetMode = s.national ? 1 : 0;
    // The core has just a flag here, and ApplyProperties turns both 1 and 2 into true. A stored 2
    // could not be told from 1 afterwards, so it is left as it is.
    if (t.supplemental != 2)
        t.supplemental = s.latin1_supplemental ? 1 : 0;

    // The core's list may be shorter than the array; columns past its end get 0. The size test has
    // to come first, as it guards the index. Each call rewrites m_tabs, and the record then points
    // to that same array.
    for (int c = 0; c < VT_TAB_COLUMNS; ++c)
        m_tabs[c] = c < int(s.tabs.size()) && s.tabs[size_t(c)] ? 1 : 0;
    data->m_tabs.pTabs = m_tabs;

    CKeyboardData& k = data->m_keyboard;
    k = m_keys;
    k.keypadNumeric = s.app_keypad ? 0 : 1;
    k.cursorKeysApp = s.app_cursor ? 1 : 0;
    k.autoRepeat = s.autorepeat;
    k.backspaceSendsBS = s.backspace_bs ? 1 : 0;
    k.localEcho = s.local_echo;

    data->m_printer = m_printer;
    data->m_printer.extent = s.print_full ? 1 : 0;
    data->m_printer.formFeedBetweenPages = s.print_ff;
    data->m_printer.columns = s.columns;
    data->m_regis = m_regis;
    data->m_tek = m_tek;
}

BOOL CScan420Engine::ApplyProperties(const CEmulationPropData* data) {
    // TRUE is the answer for "no refit needed", which fits when nothing was applied.
    if (!data)
        return TRUE;
    // Starting from the core's current settings lets values that the record does not carry, or
    // carries out of range, survive the ApplySettings call below.
    scan420::Settings s = m_core.GetSettings();
    // The old geometry has to be noted before the cell size and the core change; the end of this
    // method compares against it to choose its answer.
    const int oldCols = s.columns, oldRows = s.rows, oldStatus = m_core.StatusLineType();
    const int oldW = m_cellW, oldH = m_cellH;

    const CDisplayData& d = data->m_display;
    const CDisplayData before = m_display;
    m_display = d;
    // Only these line counts are taken. A record asking for 30 lines leaves the current number of
    // rows in place.
    static const int kLines[] = {24, 25, 36, 48, 72, 144};
    if (std::find(std::begin(kLines), std::end(kLines), d.lines) != std::end(kLines))
        s.rows = d.lines;
    // A width of 135 is treated as 132, and another value, such as 100, keeps the current width.
    // The width must be settled before the history length and the tab stops, which are both worked
    // out from it.
    if (d.columns == 80)
        s.columns = 80;
    else if (d.columns == 132 || d.columns == 135)
        s.columns = 132;
    // Stores what was really chosen instead of what was asked for, so that the kept record agrees
    // with the core.
    m_display.lines = s.rows;
    m_display.columns = s.columns;
    if (d.statusLineType < 0 || d.statusLineType > 2)
        m_display.statusLineType = before.statusLineType;
    // The limits also keep the product below within an int, as 1024 * 1024 fits. One byte is
    // counted for each column: 4 kilobytes at 80 columns give 4096 / 80 = 51 lines, and 1024 at
    // 132 columns give 7943. When history is switched off the core gets 0 lines, but the size
    // stays in m_display.
    m_display.historySize = std::clamp(d.historySize, 4, 1024);
    s.status_type = m_display.statusLineType;
    s.display_controls = d.controlChars == 1;
    m_cursorUnderline = d.cursorStyle == 1;
    s.page_coupling = d.pageCoupling != 0;
    s.autowrap = d.autoWrap != 0;
    s.reverse_video = d.reverseScreen != 0;
    s.history_on_clear = d.copyScreenBeforeClear != 0;
    // History: its size in kilobytes, as lines of the screen's width.
    s.history_lines = d.historyEnabled ? std::max(1, m_display.historySize * 1024 / std::max(1, s.columns)) : 0;

    // A record filled by GetProperties points to m_colors itself, so there is nothing to copy. A
    // null pointer leaves the colours alone.
    if (data->m_color.pColors && data->m_color.pColors != &m_colors)
        m_colors = *data->m_color.pColors;

    const CFontData& f = data->m_font;
    m_snapWindow = f.snapWindow;
    m_autoSize = f.autoSize;
    // Cell sizes a screen can use; anything else keeps the current size.
    auto cellSize = [](int v, int lo, int hi, int keep) { return v >= lo && v <= hi ? v : keep; };
    // Each value is judged alone: a width of 0 or 65 keeps the old width even if the height beside
    // it is accepted.
    m_minW = cellSize(f.minWidth, 1, 64, m_minW);
    m_minH = cellSize(f.minHeight, 1, 128, m_minH);
    m_cellW = cellSize(f.width, 1, 64, m_cellW);
    m_cellH = cellSize(f.height, 1, 128, m_cellH);
    // An empty name would leave no face to use, so it counts as "unchanged".
    if (!f.faceName.IsEmpty())
        m_face = f.faceName;

    const CTerminalData& t = data->m_terminal;
    m_terminal = t;
    s.level = LevelOf(t.level);
    // Writes back the code of the level in use, in case LevelOf fell back.
    m_terminal.level = CodeOf(s.level);
    s.eight_bit = !t.sevenBit;
    s.udk_locked = t.lockUdk != 0;
    // Switching the answerback off sends the core an empty string, while m_terminal keeps the
    // text, so it is still there when it is switched on again.
    s.answerback = t.answerbackEnabled ? std::string(static_cast<LPCSTR>(t.answerback)) : std::string();
    // The clamp keeps the index inside the table: -1 picks the first set and 40 the last.
    s.nrc = kNrcSets[std::clamp(t.nrcSet, 0, 11)];
    s.national = t.charsetMode == 1;
    s.latin1_supplemental = t.supplemental != 0;
    s.da_code = t.daCode;
    s.da_user = static_cast<LPCSTR>(t.userDA);
    // The core gets eight zeros for an empty entry, but m_terminal stays empty, so the record goes
    // on showing that nothing was entered.
    s.unit_id = t.tertiaryDA.IsEmpty() ? std::string("00000000") : std::string(static_cast<LPCSTR>(t.tertiaryDA));

    // The list is rebuilt at the new width. Columns from VT_TAB_COLUMNS on have no place in the
    // record and get no stop. Without a pointer the core's present stops are kept.
    if (data->m_tabs.pTabs) {
        s.tabs.assign(size_t(s.columns), false);
        for (int c = 0; c < s.columns && c < VT_TAB_COLUMNS; ++c)
            s.tabs[size_t(c)] = data->m_tabs.pTabs[c] != 0;
    }

    const CKeyboardData& k = data->m_keyboard;
    m_keys = k;
    s.app_keypad = k.keypadNumeric == 0;
    s.app_cursor = k.cursorKeysApp == 1;
    s.autorepeat = k.autoRepeat != 0;
    s.backspace_bs = k.backspaceSendsBS == 1;
    s.local_echo = k.localEcho != 0;

    m_printer = data->m_printer;
    s.print_full = data->m_printer.extent == 1;
    s.print_ff = data->m_printer.formFeedBetweenPages != 0;
    m_regis = data->m_regis;
    m_tek = data->m_tek;

    // The core gets all settings in one call, so s must be complete here. The geometry is read
    // back from the core further down, not taken from s, so the answer rests on the size the core
    // really has.
    m_core.ApplySettings(s);
    m_core.Flush();
    FreeFonts();
    Relayout();
    if (m_callback)
        m_callback->SetConnectTimeActive(m_display.showConnectTime);
    InvalidateAll();
    // A new geometry needs the frame refitted; anything else only a redraw.
    const bool refit = m_core.Columns() != oldCols || m_core.Rows() != oldRows ||
                       (m_core.StatusLineType() != 0) != (oldStatus != 0) || m_cellW != oldW || m_cellH != oldH;
    // FALSE asks the caller to refit the frame, so it is not an error. The status line counts only
    // when it appears or goes: type 0 to 1 needs a refit, 1 to 2 does not.
    return refit ? FALSE : TRUE;
}

// ---- the session file --------------------------------------------------------------------------------

namespace {

// Works in both directions, since the store decides whether it reads or writes. The present value
// goes in first, so it remains if the store leaves v untouched. Negative numbers survive the trip
// through DWORD: -1 becomes 0xFFFFFFFF and then -1 again.
void Int(IConfigReadWrite* store, LPCSTR key, int* value) {
    DWORD v = DWORD(*value);
    store->ExchangeIntByName(key, &v);
    *value = int(v);
}

void Str(IConfigReadWrite* store, LPCSTR key, CString* value) { store->ExchangeStringByName(key, value); }

// Exchanges one printer font under keys built from the prefix, so "Print80" gives
// "Print80Default", "Print80FontFace" and so on. The LOGFONT fields go through local variables,
// because Int and Str need an int or a CString to point to.
void FontEntry(IConfigReadWrite* store, LPCSTR prefix, CPrinterFontInfo* f) {
    CString k;
    k.Format("%sDefault", prefix);
    Int(store, k, &f->useDefault);
    k.Format("%sStyle", prefix);
    Str(store, k, &f->style);
    k.Format("%sFace", prefix);
    Str(store, k, &f->faceName);
    k.Format("%sSize", prefix);
    Int(store, k, &f->pointSize);
    CString face = f->logFont.lfFaceName;
    k.Format("%sFontFace", prefix);
    Str(store, k, &face);
    // Cuts a longer name to LF_FACESIZE - 1 characters and always ends it with a zero, so a stored
    // name cannot overrun the fixed array.
    lstrcpynA(f->logFont.lfFaceName, face, LF_FACESIZE);
    int height = f->logFont.lfHeight, weight = f->logFont.lfWeight, italic = f->logFont.lfItalic,
        charset = f->logFont.lfCharSet, pitch = f->logFont.lfPitchAndFamily;
    k.Format("%sFontHeight", prefix);
    Int(store, k, &height);
    k.Format("%sFontWeight", prefix);
    Int(store, k, &weight);
    k.Format("%sFontItalic", prefix);
    Int(store, k, &italic);
    k.Format("%sFontCharSet", prefix);
    Int(store, k, &charset);
    k.Format("%sFontPitch", prefix);
    Int(store, k, &pitch);
    f->logFont.lfHeight = height;
    f->logFont.lfWeight = weight;
    // The three byte-sized fields keep just the low eight bits of the stored number; 256 would
    // become 0.
    f->logFont.lfItalic = BYTE(italic);
    f->logFont.lfCharSet = BYTE(charset);
    f->logFont.lfPitchAndFamily = BYTE(pitch);
}

}  // namespace

BOOL CScan420Engine::ExchangeConfig(IConfigReadWrite* store) {
    if (!store)
        return TRUE;  // a new session keeps the defaults
    CEmulationPropData rec;
    // Loading and saving share the code below. For saving, this supplies the values to write; for
    // loading, it supplies the value that stays where the store changes nothing.
    GetProperties(&rec);
    // Loading works on a copy, so the engine's table stays as it is until the record is applied.
    // The pointer must be replaced after GetProperties, which sets it to m_colors, or
    // ApplyProperties would see its own table and skip the copy.
    CTextColor colors = m_colors;
    rec.m_color.pColors = &colors;
    if (FAILED(store->SelectSection(kSection)))
        return FALSE;

    // The key names from here on are the format of the session file: after a renaming, values
    // saved under the old name are no longer found.
    CDisplayData& d = rec.m_display;
    Int(store, "StatusLine", &d.statusLineType);
    Int(store, "Lines", &d.lines);
    Int(store, "ControlCharacters", &d.controlChars);
    Int(store, "Columns", &d.columns);
    Int(store, "CursorStyle", &d.cursorStyle);
    Int(store, "CursorVisible", &d.cursorVisible);
    Int(store, "HorizontalCoupling", &d.horzCoupling);
    Int(store, "VerticalCoupling", &d.vertCoupling);
    Int(store, "PageCoupling", &d.pageCoupling);
    Int(store, "HistorySize", &d.historySize);
    Int(store, "HistoryEnabled", &d.historyEnabled);
    Int(store, "CopyScreenBeforeClear", &d.copyScreenBeforeClear);
    Int(store, "AutoWrap", &d.autoWrap);
    Int(store, "ReverseScreen", &d.reverseScreen);
    Int(store, "ShowConnectTime", &d.showConnectTime);
    Int(store, "Border3D", &d.border3D);

    // One flat table holds everything: entry i has its foreground at 2 * i and its background at 2
    // * i + 1, so entry 1 uses 2 and 3. The custom foregrounds start at 40 and the custom
    // backgrounds at 44.
    CONFIG_COLOR_TABLE table = {};
    table.count = VTCOLOR_ENTRIES * 2 + 8;
    for (int i = 0; i < VTCOLOR_ENTRIES; ++i) {
        table.colors[2 * i] = colors.m_colors[i].fg;
        table.colors[2 * i + 1] = colors.m_colors[i].bg;
    }
    for (int i = 0; i < 4; ++i) {
        table.colors[40 + i] = colors.m_customFg[i];
        table.colors[44 + i] = colors.m_customBg[i];
    }
    store->ExchangeColorTable("Colors", &table);
    // A table that comes back with another count has a different layout, so none of it is taken
    // and the present colours stay.
    if (table.count == VTCOLOR_ENTRIES * 2 + 8) {
        for (int i = 0; i < VTCOLOR_ENTRIES; ++i)
            colors.m_colors[i] = {table.colors[2 * i], table.colors[2 * i + 1]};
        for (int i = 0; i < 4; ++i) {
            colors.m_customFg[i] = table.colors[40 + i];
            colors.m_customBg[i] = table.colors[44 + i];
        }
    }
    Int(store, "Blinking", &colors.m_blinkEnabled);
    Int(store, "Bolding", &colors.m_boldEnabled);
    Int(store, "Underlining", &colors.m_underlineEnabled);
    Int(store, "DefaultColors", &colors.m_defaultColors);
    Int(store, "SyncInverse", &colors.m_syncInverse);

    CFontData& f = rec.m_font;
    Int(store, "SnapWindow", &f.snapWindow);
    Int(store, "AutoSizeFont", &f.autoSize);
    Int(store, "MinFontWidth", &f.minWidth);
    Int(store, "MinFontHeight", &f.minHeight);
    Int(store, "FontWidth", &f.width);
    Int(store, "FontHeight", &f.height);
    Str(store, "FontFace", &f.faceName);

    CTerminalData& t = rec.m_terminal;
    Int(store, "TerminalLevel", &t.level);
    Int(store, "SevenBitControls", &t.sevenBit);
    Int(store, "LockUDK", &t.lockUdk);
    Int(store, "LockUserFeatures", &t.lockUserFeatures);
    Int(store, "Locator", &t.locator);
    Int(store, "DeviceAttributes", &t.daCode);
    Str(store, "UserDeviceAttributes", &t.userDA);
    Str(store, "TertiaryDeviceAttributes", &t.tertiaryDA);
    Int(store, "AnswerbackEnabled", &t.answerbackEnabled);
    Str(store, "Answerback", &t.answerback);
    Int(store, "NRCSet", &t.nrcSet);
    Int(store, "CharacterSetMode", &t.charsetMode);
    Int(store, "SupplementalSet", &t.supplemental);

    // The stops are stored as one character for each column: with stops at columns 8 and 16,
    // counted from 0, the text begins "........T.......T".
    CString tabs;
    for (int c = 0; c < VT_TAB_COLUMNS; ++c)
        tabs += m_tabs[c] ? 'T' : '.';
    Str(store, "TabStops", &tabs);
    // Columns past the end of a short text lose their stop. The result goes straight into m_tabs,
    // to which the record has pointed since GetProperties, so ApplyProperties picks it up from
    // there.
    for (int c = 0; c < VT_TAB_COLUMNS; ++c)
        m_tabs[c] = c < tabs.GetLength() && tabs[c] == 'T';

    CKeyboardData& k = rec.m_keyboard;
    CString key;
    // The keys count from 1 and the array from 0, so "F1Action" belongs to fkeyAction[0].
    for (int i = 0; i < 5; ++i) {
        key.Format("F%dAction", i + 1);
        Int(store, key, &k.fkeyAction[i]);
    }
    Int(store, "NumericKeypad", &k.keypadNumeric);
    Int(store, "ApplicationCursorKeys", &k.cursorKeysApp);
    Int(store, "BreakEnabled", &k.breakEnabled);
    Int(store, "AutoRepeat", &k.autoRepeat);
    Int(store, "MarginBell", &k.marginBell);
    Int(store, "ComposeEnabled", &k.composeEnabled);
    Int(store, "EnterSends", &k.enterSends);
    Int(store, "BackspaceSendsBS", &k.backspaceSendsBS);
    Int(store, "LocalEcho", &k.localEcho);
    Int(store, "KeysActAs", &k.keysActAs);

    CPrinterData& p = rec.m_printer;
    FontEntry(store, "Print80", &p.font80);
    FontEntry(store, "Print132", &p.font132);
    Int(store, "PrinterMode", &p.mode);
    Int(store, "PrinterExtent", &p.extent);
    Int(store, "ControllerHandling", &p.controllerHandling);
    Int(store, "EmulateLA210", &p.emulateLA210);
    Int(store, "FormFeedBetweenPages", &p.formFeedBetweenPages);
    Int(store, "FormFeedAtEnd", &p.formFeedAtEnd);
    Str(store, "PrinterDriver", &p.driverName);
    Str(store, "PrinterDevice", &p.deviceName);
    Str(store, "PrinterPort", &p.outputPort);

    // A save ends here, with the record and the colour copy simply dropped; only a load goes on to
    // change the engine.
    if (!store->IsWriting()) {
        // A colour scheme the session file names replaces the colours read.
        CString scheme;
        // This leaves the section chosen at the start, so every value of that section has to be
        // exchanged before this point. If the section cannot be selected, the name stays empty and
        // the colours read above are used.
        if (SUCCEEDED(store->SelectSection("Terminal Color Scheme")))
            Str(store, "Scheme", &scheme);
        if (!scheme.IsEmpty() && m_callback)
            m_callback->GetSchemeColors(&scheme, &colors);
        ApplyProperties(&rec);
        m_colors = colors;
        InvalidateAll();
    }
    return TRUE;
}

// ---- named events -------------------------------------------------------------------------------------

int CVTPropHandler::Invoke(void** args) {
    // The argument points to a pointer to the event's block of words. Word 1 carries the address
    // of the record, and word 0 is overwritten with the answer.
    EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : NULL;
    if (!block)
        return 1;
    CEmulationPropData* rec = reinterpret_cast<CEmulationPropData*>(block[1]);
    if (m_apply) {
        // The sender receives the result of ApplyProperties: 1 if a redraw was enough, 0 if the
        // frame must be refitted. A null record gives 1 here, but 0 in the branch below.
        block[0] = m_engine->ApplyProperties(rec);
    } else {
        m_engine->GetProperties(rec);
        block[0] = rec ? 1 : 0;
    }
    return 1;
}

// The manager is given plain pointers, so m_getHandler and m_setHandler must live as long as the
// subscriptions. A cookie of 0 marks a subscription that failed; the other one is still made and
// used.
void CScan420Engine::SubscribeEvents() {
    if (!m_events)
        return;
    m_getHandler.reset(new CVTPropHandler(this, false));
    m_setHandler.reset(new CVTPropHandler(this, true));
    if (FAILED(m_events->Advise(&m_getCookie, CString("VTPropGetData"), 0, m_getHandler.get())))
        m_getCookie = 0;
    if (FAILED(m_events->Advise(&m_setCookie, CString("VTPropSetData"), 0, m_setHandler.get())))
        m_setCookie = 0;
}

// Unadvise needs both the cookie and the handler, so this has to run while the handlers still
// exist. Subscriptions that failed are skipped, and clearing the cookies makes a second call do
// nothing.
void CScan420Engine::UnsubscribeEvents() {
    if (!m_events)
        return;
    if (m_getCookie)
        m_events->Unadvise(m_getCookie, m_getHandler.get());
    if (m_setCookie)
        m_events->Unadvise(m_setCookie, m_setHandler.get());
    m_getCookie = m_setCookie = 0;
}
