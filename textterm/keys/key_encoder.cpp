/*
 * Turns key presses into the bytes a Wyse terminal sends, along two routes. EncodeKey fills the
 * caller's buffer and leaves sending to the caller; the base version picks a group by key number
 * and calls virtual methods, and the Wyse version adds keys when the base produced nothing.
 * DispatchKey instead looks up a handler by key and modifier column and sends through the engine
 * itself. The two routes number some keys differently: 69 is backspace in EncodeKey but a
 * cursor-style row in the dispatch table. Both read the engine's keyboard settings on each call,
 * so a changed setting affects the next key.
 */
#include "key_encoder.h"

#include <cstring>

#include "text_screen.h"
#include "wyse_engine.h"

namespace {

enum : uint8_t { SOH = 0x01, BS = 0x08, HT = 0x09, LF = 0x0A, VT = 0x0B, FF = 0x0C, CR = 0x0D,
                 ESC = 0x1B, FS = 0x1C, GS = 0x1D, RS = 0x1E, US = 0x1F, DEL = 0x7F };

// H_NONE must stay first: rows that are never set are zero-filled and so get this handler, which
// sends nothing.
enum Handler : uint8_t {
    H_NONE, H_CHAR, H_FUNCTION, H_CODE, H_ENTER, H_BACKSPACE, H_BREAK, H_FUNCT, H_CAPS,
    H_PROPERTIES, H_PAGE, H_PRINTCTL, H_CLEARPAGE
};
struct KeyAction {
    Handler handler;
    int argument;
};
// One key's entries: plain, shift, ctrl, ctrl+shift.
struct KeyRow {
    KeyAction a[4];
};

constexpr KeyAction N{H_NONE, 0};
constexpr KeyAction C(int ch) { return {H_CHAR, ch}; }
// 0x00HHLL00: HH 0 sends LL, ESC sends ESC LL, else SOH HH LL.
constexpr KeyAction F(int hh, int ll) { return {H_FUNCTION, (hh << 16) | (ll << 8)}; }
// 0x00HHNNAA: AA in application key mode, else [HH] NN.
constexpr KeyAction K(int hh, int nn, int aa) { return {H_CODE, (hh << 16) | (nn << 8) | aa}; }
constexpr KeyAction ENTER{H_ENTER, 0};
// The argument is the byte sent while KS_BACKSPACE_DEL is off; DispatchKey replaces it with DEL
// otherwise.
constexpr KeyAction BKSP{H_BACKSPACE, BS};
constexpr KeyAction PAGE(int n) { return {H_PAGE, n}; }

struct KeyTables {
    KeyRow rows[kWyseKeyCount] = {};
    // Replaces the whole row, and columns left out become N. Changes to a single column must
    // therefore come after the Set for that key.
    void Set(int key, KeyAction p, KeyAction s = N, KeyAction c = N, KeyAction cs = N) { rows[key] = {{p, s, c, cs}}; }
    void Same(int key, KeyAction a) { Set(key, a, a, a, a); }
    KeyTables() {
        // Key 1 sends SOH @ CR, with shift SOH ` CR, with ctrl the single byte 0x80 and with both
        // 0x90. Key 16 ends the ranges at O, o, 0x8F and 0x9F.
        for (int k = 1; k <= 16; ++k) Set(k, F('@' + k - 1, CR), F('`' + k - 1, CR), F(0, 0x80 + k - 1), F(0, 0x90 + k - 1));
        Set(17, K(0, RS, 0xD4), {H_PROPERTIES, 0});
        Set(18, {H_BREAK, 0}, N, C(0x06));
        for (int i = 0; i < 26; ++i) Set(19 + i, C('a' + i), C('A' + i), C(1 + i), C(1 + i));
        const char* shifted = "!@#$%^&*()";
        for (int i = 0; i < 10; ++i) {
            // Keys 45 to 53 are the digits 1 to 9 and key 54 is 0, so the last step can't be
            // computed from '1' + i.
            int digit = i == 9 ? '0' : '1' + i;
            Set(45 + i, C(digit), C(shifted[i]), C(digit), C(shifted[i]));
        }
        // Key 46 is the digit 2 and key 50 the digit 6. Their ctrl+shift entries differ from the
        // loop's pattern, so they are patched after it.
        rows[46].a[3] = N;
        rows[50].a[3] = C(RS);
        Same(55, C(ESC));
        Set(56, C(HT), F(ESC, 'I'), C(HT), F(ESC, 'I'));
        Set(58, {H_FUNCT, 0});
        Set(60, {H_CAPS, 0});
        Same(61, C(' '));
        Same(62, BKSP);
        Set(63, N, N, C(US), C(0xFE));
        Set(64, F(ESC, '7'), F(ESC, 'P'), N, {H_PRINTCTL, 0});
        Same(65, ENTER);
        Set(66, F(ESC, 'K'), F(ESC, 'J'), PAGE(5), PAGE(4));
        Set(68, K(0, RS, 0xD4), K(ESC, '{', 0xD9), N, {H_CLEARPAGE, 0});
        Set(69, K(0, VT, 0xD3), K(0, VT, 0xD8));
        Set(70, K(0, LF, 0xD2), K(0, LF, 0xD7));
        // PAGE(5) and PAGE(4) are not page numbers: DispatchKey takes 5 as next page and 4 as
        // previous page.
        Set(71, K(0, BS, 0xD0), K(0, BS, 0xD5), K(0, BS, 0xD0), K(0, BS, 0xD0));
        Set(72, K(0, FF, 0xD1), K(0, FF, 0xD6));
        Set(73, C('-'), C('_'), C('-'), C(US));
        Set(74, C('='), C('+'), C('='), C('+'));
        Set(75, C('['), C('{'), C(ESC), C(ESC));
        Set(76, C(']'), C('}'), C(GS), C(GS));
        Set(77, C('`'), C('~'), N, C(RS));
        Set(78, C(';'), C(':'), C(';'), C(':'));
        Set(79, C('\''), C('"'), C('\''), C('"'));
        Set(80, C(','), C('<'), C(','), C('<'));
        Set(81, C('.'), C('>'), C('.'), C('>'));
        Set(82, C('/'), C('?'), C('/'), C('?'));
        Set(83, C('\\'), C('|'), C(FS), C(FS));
        Set(84, K(ESC, 'Q', 0xDC), K(ESC, 'E', 0xF2), F(ESC, 'Q'), F(ESC, 'E'));
        Set(85, K(ESC, 'W', 0xDD), K(ESC, 'R', 0xF3), F(ESC, 'W'));
        Set(86, K(ESC, 'T', 0xDE), K(ESC, 'Y', 0xF4));
        Set(87, K(ESC, 'r', 0xDF), K(ESC, 'q', 0xF5));
        Set(88, K(0, '-', 0xCD), K(0, '-', 0xCD));
        // The ctrl columns use F instead of K, so they send ESC Q and ESC E even in application
        // key mode.
        Set(89, K(0, ',', 0xCC), K(0, ',', 0xCC));
        Set(90, K(0, CR, 0xBA), K(0, CR, 0xBA), ENTER);
        for (int i = 0; i < 10; ++i) {
            // Keys 91 to 99 are the digits 1 to 9 with application bytes 0xB1 to 0xB9; key 100 is
            // 0 with 0xB0.
            int key = i == 9 ? 100 : 91 + i, digit = i == 9 ? '0' : '1' + i, app = i == 9 ? 0xB0 : 0xB1 + i;
            Set(key, K(0, digit, app), K(0, digit, app), N, C(digit));
        }
        // These patches need the rows from the loop above. Ctrl on keys 91 to 93 and 100 selects
        // pages 1 to 3 and 0, while on 97 to 99 it sends the digits 7 to 9.
        for (int k : {91, 92, 93}) rows[k].a[2] = PAGE(k - 90);
        for (int k : {97, 98, 99}) rows[k].a[2] = C('7' + k - 97);
        rows[91].a[3] = N;
        rows[100].a[2] = PAGE(0);
        Set(101, K(0, '.', 0xCE), K(0, '.', 0xCE));
    }
};
const KeyTables& Tables() {
    // Built once, on the first key dispatched, and read-only afterwards.
    static const KeyTables t;
    return t;
}

// Does not check the buffer size: out must have room for every byte in the list. Callers here pass
// three at most, which is what DispatchKey's local buffer holds.
void Put(char* out, int* length, std::initializer_list<int> bytes) {
    int n = 0;
    for (int b : bytes) out[n++] = char(b);
    *length = n;
}

// The lengths are kept apart from the bytes because a zero is ambiguous: mode 2 really sends CR
// and NUL, while modes 0 and 3 send one byte.
const uint8_t kEnterBytes[4][2] = {{CR, 0}, {CR, LF}, {CR, 0}, {LF, 0}};
const int kEnterLength[4] = {1, 2, 2, 1};

// Writes two bytes even when the length is 1, so out needs room for both. A mode outside 0 to 3
// counts as 0, a plain CR.
void EnterBytes(CTextEngine* engine, char* out, int* length) {
    int mode = engine->GetKeyboardSettings()[KS_ENTERMODE];
    if (mode < 0 || mode > 3) mode = 0;
    out[0] = char(kEnterBytes[mode][0]);
    out[1] = char(kEnterBytes[mode][1]);
    *length = kEnterLength[mode];
}

}  // namespace

uint8_t WysePopupKeyChar(int key, bool shift, bool ctrl) {
    struct Triple { uint8_t normal, shift, ctrl; };
    static const struct Popup {
        Triple t[kWyseKeyCount] = {};
        Popup() {
            for (int i = 0; i < 26; ++i) t[19 + i] = {uint8_t('a' + i), uint8_t('A' + i), uint8_t(1 + i)};
            const char* digits = "1234567890";
            const char* shifted = "!@#$%^&*()";
            // Ctrl values for the digits in the order 1 to 9, 0: ctrl+3 gives ESC and ctrl+8 gives
            // 0xFF. Zero means no character.
            const uint8_t ctrls[10] = {0, 0, ESC, FS, GS, RS, US, 0xFF, 0, 0};
            for (int i = 0; i < 10; ++i) t[45 + i] = {uint8_t(digits[i]), uint8_t(shifted[i]), ctrls[i]};
            t[55] = {ESC, ESC, ESC};
            t[56] = {HT, HT, HT};
            t[61] = {' ', ' ', 0};
            t[65] = {CR, CR, CR};
            // Three bytes per key from 73 to 83: normal, shift, ctrl. The zeros are data, so
            // entries are found by offset and not by string length; key 75 starts at offset 6 with
            // [ { ESC. A digit placed right after \0 would become part of the escape.
            const char* punct = "-_\0=+\0[{\x1b]}\x1d`~\x1e;:\0'\"\0,<\0.>\0/?\x1f\\|\x1c";
            for (int k = 73; k <= 83; ++k) {
                const char* p = punct + 3 * (k - 73);
                t[k] = {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2])};
            }
        }
    } popup;
    if (key < 0 || key >= kWyseKeyCount) return 0;
    const Triple& e = popup.t[key];
    // Ctrl wins over shift, and a zero ctrl entry does not fall back to the other columns.
    return ctrl ? e.ctrl : shift ? e.shift : e.normal;
}

// ---- CKeyEncoder ----

bool CKeyEncoder::IsAppKeyMode() const { return m_engine->GetKeyboardSettings()[KS_APPKEYS] != 0; }

// Replaces each byte from 0x80 to 0x9F with its two-byte ESC form, so 0x9B becomes ESC [. The text
// can grow, so the caller's buffer needs room for twice the length, up to kMaxOut.
int CKeyEncoder::TranslateOutgoing(char* bytes, int length) {
    if (length > kMaxOut) length = kMaxOut;
    char tmp[kMaxOut];
    int n = 0;
    for (int i = 0; i < length && n < kMaxOut; ++i) {
        uint8_t b = uint8_t(bytes[i]);
        if (b >= 0x80 && b <= 0x9F) {
            // Stops before a pair that would not fit, so the result never ends in a lone ESC from
            // a split pair.
            if (n + 2 > kMaxOut) break;
            tmp[n++] = char(ESC);
            tmp[n++] = char(b - 0x40);
        } else {
            tmp[n++] = char(b);
        }
    }
    std::memcpy(bytes, tmp, size_t(n));
    return n;
}

void CKeyEncoder::EncodeReturn(const KEY_RECORD& key, char* out, int* length) {
    *length = 0;
    // Leaves the length at 0, which lets the Wyse EncodeKey send LF for key 109 instead.
    if ((key.flags & (KR_CTRL | KR_ALT)) || IsShifted(key.flags)) return;
    EnterBytes(m_engine, out, length);
}

bool CKeyEncoder::EncodeKey(const KEY_RECORD& key, char* out, int* length) {
    *length = 0;
    if (m_engine->GetKeyboardSettings()[KS_LOCKED]) return false;
    const int k = key.key;
    const bool ctrl = (key.flags & KR_CTRL) != 0, alt = (key.flags & KR_ALT) != 0, shifted = IsShifted(key.flags);
    if ((k >= 1 && k <= 19)) {
        EncodeFunctionKey(key, out, length);
    } else if (k >= 21 && k <= 68) {
        uint8_t ch = alt ? 0 : WysePopupKeyChar(k, shifted, ctrl);
        // Zero is the table's mark for no character, so the length stays 0 and a derived encoder
        // can still handle the key.
        if (ch) Put(out, length, {ch});
    } else if (k == 69) {
        bool del = m_engine->GetKeyboardSettings()[KS_BACKSPACE_DEL] != 0;
        Put(out, length, {ctrl != del ? DEL : BS});  // Ctrl swaps the two
    } else if (k == 70) {
        if (!(key.flags & (KR_CTRL | KR_ALT | KR_SHIFT))) Put(out, length, {HT});
    } else if (k == 71 || k == 109) {
        EncodeReturn(key, out, length);
    } else if ((k >= 86 && k <= 89) || k == 117) {
        EncodeCursorKey(key, out, length);
    } else if (k >= 94 && k <= 107) {
        EncodeKeypadKey(key, out, length);
    }
    return true;
}

void CKeyEncoder::EncodeFunctionKey(const KEY_RECORD&, char*, int* length) { *length = 0; }

void CKeyEncoder::EncodeCursorKey(const KEY_RECORD& key, char* out, int* length) {
    int b;
    switch (key.key) {
    case 86: b = 0x17; break;
    case 87: b = 0x19; break;
    case 88: b = 0x1A; break;
    case 89: b = 0x18; break;
    case 117: b = BS; break;
    default: *length = 0; return;
    }
    if (IsShifted(key.flags)) Put(out, length, {RS, b});
    else Put(out, length, {b});
}

void CKeyEncoder::EncodeKeypadKey(const KEY_RECORD& key, char* out, int* length) {
    static const char kKeypad[] = "0123456789.-,";
    int i = key.key - 94;
    // Key 94 gives '0' and key 106 the comma. The limit of 13 keeps key 107 from picking up the
    // string's terminator.
    if (i >= 0 && i < 13) Put(out, length, {kKeypad[i]});
    else *length = 0;
}

// ---- CWyseKeyEncoder ----

int CWyseKeyEncoder::TranslateOutgoing(char* bytes, int length) {
    if (length > kMaxOut) length = kMaxOut;
    if (length > 0) bytes[0] = char(uint8_t(bytes[0]) & 0x7F);
    return length;
}

bool CWyseKeyEncoder::EncodeKey(const KEY_RECORD& key, char* out, int* length) {
    if (!CKeyEncoder::EncodeKey(key, out, length)) return false;
    // Bytes from the base class take priority; the cases below serve only keys it left empty.
    if (*length) return true;
    const bool shifted = IsShifted(key.flags), extended = (key.flags & KR_EXTENDED) != 0;
    switch (key.key) {
    case 20: if (m_ui) m_ui->ToggleHold(); break;
    case 109: case 118: Put(out, length, {LF}); break;
    case 110: Put(out, length, {FF}); break;
    case 111: if (extended) Put(out, length, {RS, shifted ? 0x01 : 0x11}); break;
    case 112: Put(out, length, {VT}); break;
    case 113: case 114: case 115: case 116: {
        static const uint8_t kLast[4] = {'\\', ']', '^', '_'};
        Put(out, length, {RS, kLast[key.key - 113] - (shifted ? 4 : 0)});
        break;
    }
    case 117: EncodeCursorKey(key, out, length); break;
    case 121:
        if (extended) Put(out, length, {RS});
        else if (shifted) m_engine->SendBreak();
        else Put(out, length, {ESC});
        break;
    case 122: m_engine->SendBreak(); break;
    case 123: Put(out, length, {CR}); break;
    default: break;
    }
    return true;
}

void CWyseKeyEncoder::EncodeFunctionKey(const KEY_RECORD& key, char* out, int* length) {
    *length = 0;
    const int k = key.key;
    if (k < 1 || k > 16 || (key.flags & KR_ALT)) return;
    // Column number as in the key tables: 0 plain, 1 shift, 2 ctrl, 3 both.
    const int p = ((key.flags & KR_CTRL) ? 2 : 0) + (IsShifted(key.flags) ? 1 : 0);
    if (p >= 2 && IsAppKeyMode()) {
        Put(out, length, {(p == 2 ? 0x80 : 0x90) + k - 1});
        return;
    }
    // A programmed string replaces only the unmodified key and is cut at kMaxOut bytes.
    if (p == 0 && !keys[k - 1].empty()) {
        const std::string& s = keys[k - 1];
        *length = int(s.size() < size_t(kMaxOut) ? s.size() : size_t(kMaxOut));
        std::memcpy(out, s.data(), size_t(*length));
        return;
    }
    static const uint8_t kBase[4] = {'@', '`', '0', ' '};
    // Key 1 sends RS A, RS a, RS 1 or RS ! by column. Key 16 wraps to offset 0, so plain it sends
    // RS @.
    Put(out, length, {RS, kBase[p] + (k == 16 ? 0 : k)});
}

void CWyseKeyEncoder::EncodeCursorKey(const KEY_RECORD& key, char* out, int* length) {
    static const struct { int key; uint8_t plain, app, appShifted; } kCursor[] = {
        {86, VT, 0xD3, 0xD8}, {87, BS, 0xD0, 0xD5}, {88, LF, 0xD2, 0xD7}, {89, FF, 0xD1, 0xD6}, {117, RS, 0xD4, 0xD9}};
    *length = 0;
    for (const auto& c : kCursor)
        if (c.key == key.key) {
            if (!IsAppKeyMode()) Put(out, length, {c.plain});
            else Put(out, length, {IsShifted(key.flags) ? c.appShifted : c.app});
        }
}

void CWyseKeyEncoder::EncodeKeypadKey(const KEY_RECORD& key, char* out, int* length) {
    // Maps keys 94 to 107 onto 0xB0 to 0xBD.
    if (IsAppKeyMode() && key.key >= 94 && key.key <= 107) Put(out, length, {key.key + 82});
    else CKeyEncoder::EncodeKeypadKey(key, out, length);
}

void CWyseKeyEncoder::DispatchKey(const KEY_RECORD& key) {
    if (key.flags & KR_CHAR) {
        char ch = char(key.ch);
        for (int i = 0; i < key.count; ++i) m_engine->SendToHost(&ch, 1);
        m_engine->RequestReveal();
        return;
    }
    if (key.key < 0 || key.key >= kWyseKeyCount || (key.flags & KR_ALT)) return;
    const int table = ((key.flags & KR_CTRL) ? 2 : 0) + (IsShifted(key.flags) ? 1 : 0);
    const KeyAction& a = Tables().rows[key.key].a[table];
    // An unchecked cast: this encoder must be constructed with a CWyseEngine.
    CWyseEngine* wyse = static_cast<CWyseEngine*>(m_engine);
    KEYBOARD_SETTINGS& ks = m_engine->GetKeyboardSettings();
    char out[3];
    int n = 0;
    auto sendChar = [&](int ch) {
        // With Shift and Caps Lock both on, IsShifted picks the plain column; this turns its 'a'
        // into 'A'.
        if ((key.flags & KR_CAPSLOCK) && ch >= 'a' && ch <= 'z') ch -= 32;
        // The prefix works once: the next key that comes through here goes out as SOH, character,
        // CR. Keys with other handlers leave it pending.
        if (wyse->functionPrefix) {
            wyse->functionPrefix = false;
            Put(out, &n, {SOH, ch, CR});
        } else {
            Put(out, &n, {ch});
        }
    };
    switch (a.handler) {
    case H_NONE: return;
    case H_CHAR: sendChar(a.argument); break;
    case H_FUNCTION: {
        int hh = (a.argument >> 16) & 0xFF, ll = (a.argument >> 8) & 0xFF;
        if (hh == 0) Put(out, &n, {ll});
        else if (hh == ESC) Put(out, &n, {ESC, ll});
        else Put(out, &n, {SOH, hh, ll});
        break;
    }
    case H_CODE: {
        int hh = (a.argument >> 16) & 0xFF, nn = (a.argument >> 8) & 0xFF, aa = a.argument & 0xFF;
        if (ks[KS_APPKEYS]) Put(out, &n, {aa});
        else if (hh) Put(out, &n, {hh, nn});
        else Put(out, &n, {nn});
        break;
    }
    case H_ENTER: EnterBytes(m_engine, out, &n); break;
    case H_BACKSPACE: sendChar(ks[KS_BACKSPACE_DEL] ? DEL : a.argument); break;
    case H_BREAK: m_engine->SendBreak(); return;
    case H_FUNCT: wyse->functionPrefix = true; return;
    case H_CAPS: if (m_ui) m_ui->SimulateCapsLock(); return;
    case H_PROPERTIES: if (m_ui) m_ui->OpenProperties(); return;
    case H_PAGE:
        if (CTextScreen* s = m_engine->Screen()) {
            if (a.argument == 4) s->PreviousPage();
            else if (a.argument == 5) s->NextPage();
            else s->SelectPage(a.argument);
        }
        return;
    case H_PRINTCTL:
        if (CTextPrinter* p = m_engine->Printer()) p->SetControllerMode(!p->IsControllerMode());
        return;
    case H_CLEARPAGE:
        if (m_engine->Screen()) m_engine->Screen()->ClearPage();
        return;
    }
    // Reached only by handlers that filled out; those that act on the engine, screen, printer or
    // window return earlier.
    m_engine->SendToHost(out, n);
}
