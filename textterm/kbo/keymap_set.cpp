/*
 * Turns window key messages into key events, matches them against the loaded keyboard map or the
 * built-in one, and carries out the action found. BuildKeyEvent decodes a message and tracks the
 * modifiers; TranslateKey filters the event, resolves it through MatchOrImplicit and hands the
 * result to RunAction, which sends bytes, asks the window side or calls KeyPressed. ClassifyKey
 * resolves a key the same way without acting on it. TranslateKey carries m_matched and m_skipKeys
 * from one event to the next, so events must arrive in message order.
 */
#include "keymap_set.h"

#include <cstring>

#include "settings_store.h"
#include "text_engine.h"
#include "wyse_engine.h"

namespace {
enum : uint32_t { VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_CAPITAL = 20, VK_NUMLOCK = 144, VK_SCROLL = 145 };
enum : unsigned { KM_KEYDOWN = 256, KM_KEYUP = 257, KM_CHARMSG = 258, KM_SYSKEYDOWN = 260, KM_SYSKEYUP = 261 };
}

bool CKeymapSet::LoadMapFile(const std::string& path, std::string* error) {
    if (path.empty()) {
        FreeMap();
        return true;
    }
    // Read into a local first: the members change only once the whole file is accepted. The lock
    // wishes come last because ApplyLockKeys reads them through ActiveMap, which must already
    // answer the new map.
    CKeyMap map;
    if (!ReadKboFile(path, &map, error)) return false;
    m_loaded = std::move(map);
    m_hasLoaded = true;
    m_path = path;
    if (m_ui) m_ui->OnMapReplaced();
    ApplyLockKeys();
    return true;
}

bool CKeymapSet::StoreSourceText(const std::string& text, std::string* error) {
    if (!m_hasLoaded) {
        if (error) *error = "no keyboard map file is loaded";
        return false;
    }
    m_loaded.source = text;
    return StoreKboSourceText(m_path, text, error);
}

void CKeymapSet::ApplyLockKeys() {
    const CKeyMap* map = ActiveMap();
    if (!m_ui || !map) return;
    const struct { int wish; int vk; } locks[] = {{map->NumLockWish(), VK_NUMLOCK}, {map->CapsLockWish(), VK_CAPITAL}};
    for (const auto& lock : locks) {
        // A wish other than 0 or 1 leaves the key alone. With wish 1 and the key off, false ==
        // true fails and the key is toggled; with wish 0 and the key off, both sides are false and
        // nothing is sent.
        if (lock.wish != 0 && lock.wish != 1) continue;
        if (m_ui->IsLockKeyOn(lock.vk) == (lock.wish == 1)) continue;
        // Each toggle comes back as a key event of its own: not a key for the map.
        ++m_skipKeys;
        m_ui->SimulateLockKey(lock.vk, true);
    }
}

void CKeymapSet::SerializeSettings(ISettingsStore* store) {
    if (!store) return;
    KEYBOARD_SETTINGS& ks = m_engine->GetKeyboardSettings();
    store->SelectSection("Dec");
    store->ExchangeInt("AutoRepeat", ks[KS_AUTOREPEAT]);
    store->ExchangeInt("UseWinStdKeys", ks[KS_WINDOWSKEYS]);
    // The same exchange calls serve loading and saving. Only loaded values are forced to 0 or 1,
    // so a stored 5 becomes 1.
    if (store->IsLoading()) {
        ks[KS_AUTOREPEAT] = ks[KS_AUTOREPEAT] ? 1 : 0;
        ks[KS_WINDOWSKEYS] = ks[KS_WINDOWSKEYS] ? 1 : 0;
    }
}

void CKeymapSet::FreeMap() {
    m_loaded = CKeyMap();
    m_hasLoaded = false;
    m_path.clear();
    if (m_ui) m_ui->OnMapReplaced();
}

// Takes lParam apart: bits 0-15 repeat count, 16-23 scan code, 24 extended key, 30 key was already
// down, 31 key is going up. For example 0xC11D0001 is the release of the right Control key: scan
// 0x1D, extended, count 1. The modifier tracking is updated even when the answer is false.
bool CKeymapSet::BuildKeyEvent(const KEY_MESSAGE& m, KEY_EVENT* e) {
    const uint32_t lp = uint32_t(m.lParam);
    const bool extended = (lp >> 24) & 1, down = !((lp >> 31) & 1);
    const uint8_t scan = uint8_t(lp >> 16);
    const bool keyMessage = m.kind == KM_KEYDOWN || m.kind == KM_KEYUP || m.kind == KM_SYSKEYDOWN || m.kind == KM_SYSKEYUP;
    static const uint32_t kModKeys[3] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int i = 0; i < 3; ++i) {
        bool (&t)[3] = m_mods[i];
        if (keyMessage && m.wParam == kModKeys[i]) {
            // The right Shift key does not set the extended bit, so Shift is told apart by scan
            // code, 0x2A being the left one. Control and Alt use the extended bit.
            const bool right = i == 0 ? scan != 0x2A : extended;
            t[right ? 1 : 0] = down;
            t[2] = t[0] || t[1];
        }
        // The keyboard state overrules the tracking: a modifier released while another window had
        // the focus would otherwise stay held here.
        if (m.keyState && !(m.keyState[kModKeys[i]] & 0x80)) t[0] = t[1] = t[2] = false;
    }
    *e = KEY_EVENT();
    if (m.kind == KM_CHARMSG) {
        e->flags = KE_CHAR;
        e->ch = uint32_t(m.wParam);
    } else if (keyMessage) {
        e->flags = KE_VKEY | KE_SCAN | (extended ? KE_EXTENDED : 0u);
        e->vk = uint32_t(m.wParam);
        e->scan = scan;
        if (m.kind == KM_KEYUP || m.kind == KM_SYSKEYUP) e->flags |= KE_KEYUP;
    } else {
        return false;
    }
    e->repeat = uint16_t(lp);
    static const uint32_t kBits[3][3] = {{KE_LSHIFT, KE_RSHIFT, KE_SHIFT},
                                         {KE_LCONTROL, KE_RCONTROL, KE_CONTROL},
                                         {KE_LALT, KE_RALT, KE_ALT}};
    for (int i = 0; i < 3; ++i) {
        if (!m.keyState || !(m.keyState[kModKeys[i]] & 0x80)) continue;
        // A modifier held when the window got the focus was not seen going down: it
        // still counts as held.
        e->flags |= kBits[i][2];
        if (m_mods[i][0]) e->flags |= kBits[i][0];
        if (m_mods[i][1]) e->flags |= kBits[i][1];
    }
    // The low bit of a key state is the toggle, the high bit 0x80 tested above is the key being
    // down.
    if (m.keyState && (m.keyState[VK_CAPITAL] & 1)) e->flags |= KE_CAPSLOCK;
    if (m.keyState && (m.keyState[VK_NUMLOCK] & 1)) e->flags |= KE_NUMLOCK;
    if ((lp >> 30) & 1) e->flags |= KE_REPEAT;
    return true;
}

// Answers true only for a map entry. An implicit Shift or Control action is filled in but still
// answers false, and its bytes lie in the caller's 7-byte buffer, which must outlive the action.
bool CKeymapSet::MatchOrImplicit(const KEY_EVENT& e, KEYMAP_ACTION* action, uint8_t* implicit) {
    const CKeyMap* map = ActiveMap();
    if (map && map->Match(e, action)) return true;
    // A Shift or Control key that no entry takes becomes a key of the tables.
    if (!(e.flags & KE_VKEY) || (e.vk != VK_SHIFT && e.vk != VK_CONTROL)) return false;
    const uint16_t code = e.vk == VK_CONTROL ? 57 : (e.flags & KE_RSHIFT) ? 67 : 59;
    implicit[0] = KA_KEYCODE;
    // Flags and code are stored low byte first, the layout RunAction reads back for KA_KEYCODE.
    for (int i = 0; i < 4; ++i) implicit[1 + i] = uint8_t(e.flags >> (8 * i));
    implicit[5] = uint8_t(code);
    implicit[6] = uint8_t(code >> 8);
    action->bytes = implicit;
    action->length = 7;
    return false;
}

bool CKeymapSet::TranslateKey(const KEY_EVENT& e) {
    if (e.flags & KE_KEYUP) return false;
    if ((e.flags & KE_REPEAT) && !m_engine->GetKeyboardSettings()[KS_AUTOREPEAT]) return false;
    // Comes before the key wait and the matching, so a skipped event reaches neither and leaves
    // m_matched as it was. Key releases have returned above and do not use up the count.
    if ((e.flags & KE_VKEY) && m_skipKeys) {
        --m_skipKeys;
        return false;
    }
    // The script's key wait sees the key before the map does.
    const int waitFlags = ((e.flags & KE_CHAR) ? KEYWAIT_CHAR : 0) | ((e.flags & KE_VKEY) ? KEYWAIT_CODE | KEYWAIT_VK : 0);
    if (waitFlags)
        m_engine->NotifyKeystrokeWait(int(e.ch), (e.flags & KE_VKEY) ? e.scan | ((e.flags & KE_EXTENDED) ? 0x100 : 0) : 0,
                                      waitFlags, (e.flags & KE_VKEY) ? int(e.vk) : 0);
    // Taken before the match below overwrites it: a character needs to know whether the event
    // before it was matched.
    const bool previous = m_matched;
    KEYMAP_ACTION action;
    uint8_t implicit[7];
    m_matched = MatchOrImplicit(e, &action, implicit);
    // Declared out here, like implicit, because action may point at it until RunAction returns.
    uint8_t typed[3];
    if (!action.length && (e.flags & KE_CHAR) && !previous) {
        // The key-down of a mapped key suppresses the character Windows sends after it.
        typed[0] = KA_CHAR;
        typed[1] = uint8_t(e.ch);
        typed[2] = uint8_t(e.ch >> 8);
        action.bytes = typed;
        action.length = 3;
    }
    // An entry of type KA_NONE still counts as matched, and so swallows the key and its character,
    // but asks for no lock toggle.
    if (action.length && action.Type() != KA_NONE && (e.flags & KE_VKEY)) {
        if (e.vk == VK_CAPITAL) {
            if (!m_skipKeys) m_skipKeys = 1;
            if (m_ui) m_ui->SimulateLockKey(VK_CAPITAL, false);
        } else if (e.vk == VK_SCROLL) {
            // The NumLock function is left out of the next case because RunAction requests that
            // toggle itself; otherwise it would be requested twice.
            if (m_ui) m_ui->SimulateLockKey(VK_SCROLL, false);
        } else if (e.vk == VK_NUMLOCK && !(action.Type() == KA_FUNCTION && action.length > 1 && action.bytes[1] == 1)) {
            if (m_ui) m_ui->SimulateLockKey(VK_NUMLOCK, false);
        }
    }
    RunAction(action);
    return m_matched;
}

int CKeymapSet::DescribeKey(std::string* out, const KEY_RECORD& r) const {
    out->clear();
    const bool hasChar = (r.flags & KR_CHAR) != 0;
    if (!hasChar && r.key == 0) return -1;
    const uint32_t kIgnored = 0x0413;
    // The loaded map is searched before the built-in one, and the first entry that produces the
    // record decides the answer, even when that is -2.
    for (const CKeyMap* map : {m_hasLoaded ? &m_loaded : nullptr, m_builtin}) {
        if (!map) continue;
        size_t pos = kMapHeader;
        KEYMAP_ENTRY entry;
        while (map->NextEntry(&pos, &entry)) {
            const KEYMAP_ACTION& a = entry.action;
            bool produces = false;
            if (hasChar) {
                produces = a.Type() == KA_CHAR && a.length >= 3 && (a.bytes[1] | (a.bytes[2] << 8)) == r.ch;
            } else if (a.Type() == KA_KEYCODE && a.length >= 7) {
                const uint32_t flags = uint32_t(a.bytes[1]) | (uint32_t(a.bytes[2]) << 8) |
                                       (uint32_t(a.bytes[3]) << 16) | (uint32_t(a.bytes[4]) << 24);
                // The kIgnored bits are cleared on both sides, so a difference in them alone does
                // not prevent a match.
                produces = (a.bytes[5] | (a.bytes[6] << 8)) == r.key &&
                           (flags & ~kIgnored) == (uint32_t(r.flags) & ~kIgnored);
            }
            if (!produces) continue;
            KEY_EVENT e;
            e.flags = EntryEventFlags(entry);
            e.ch = entry.ch;
            e.vk = entry.vk;
            e.scan = entry.scan;
            KEYMAP_ACTION chosen;
            // Plays the entry's own key back through the map. Comparing the byte pointers, not the
            // contents, tells whether this very entry wins or an earlier choice hides it.
            if (!map->Match(e, &chosen) || chosen.bytes != a.bytes) return -2;
            // An entry matched by scan code answers 0 with an empty name.
            if (!(entry.mask & KM_SCAN)) {
                KeyNameText text;
                if (m_ui) text = [this](unsigned id, const char*) { return m_ui->KeyName(id); };
                *out = DescribePcKey(e.flags, e.vk, e.ch, (entry.mask & KM_CHAR) != 0, text);
            }
            return 0;
        }
    }
    return -1;
}

// Has no side effects: m_matched, m_skipKeys and the key wait stay untouched. An unmapped Shift or
// Control answers 3 through its implicit action.
int CKeymapSet::ClassifyKey(const KEY_EVENT& e) {
    if (e.flags & KE_CHAR) return 1;
    KEY_EVENT one = e;
    one.repeat = 1;
    KEYMAP_ACTION action;
    uint8_t implicit[7];
    MatchOrImplicit(one, &action, implicit);
    return action.length && action.Type() != KA_NONE ? 3 : 0;
}

void CKeymapSet::RunAction(const KEYMAP_ACTION& a) {
    if (!a.length) return;
    const uint8_t* p = a.bytes;
    const size_t n = a.length;
    // Text must end in a zero byte within the action; without one it counts as empty, so reading
    // never passes the action's end.
    auto text = [&](size_t from) {
        const void* nul = from < n ? std::memchr(p + from, 0, n - from) : nullptr;
        return nul ? std::string(reinterpret_cast<const char*>(p + from), static_cast<const uint8_t*>(nul) - (p + from))
                   : std::string();
    };
    switch (p[0]) {
    case KA_BYTE:
        if (n >= 2) {
            char out[2] = {char(p[1]), 0};
            int len = 1;
            // In seven-bit mode a C1 control goes out as ESC and the byte less 0x40: 0x9B becomes
            // ESC and 0x5B, "[".
            if (p[1] >= 0x80 && p[1] <= 0x9F && m_engine->IsSevenBitMode()) {
                out[0] = 0x1B;
                out[1] = char(p[1] - 0x40);
                len = 2;
            }
            m_engine->SendToHost(out, len);
        }
        break;
    case KA_KEYCODE:
        if (n >= 7) {
            KEY_RECORD r;
            r.flags = int(uint32_t(p[1]) | (uint32_t(p[2]) << 8) | (uint32_t(p[3]) << 16) | (uint32_t(p[4]) << 24));
            r.key = p[5] | (p[6] << 8);
            KeyPressed(r);
        }
        break;
    case KA_CHAR:
        if (n >= 3) {
            KEY_RECORD r;
            r.ch = p[1];
            r.flags = KR_CHAR;
            KeyPressed(r);
        }
        break;
    case KA_STRING:
        if (m_ui) m_ui->SendStringEvent(text(1));
        break;
    case KA_FUNCTION:
        if (n >= 2 && p[1] == 1) {
            // Asked for by the map itself: the toggle happens also without a toggle time.
            ++m_skipKeys;
            if (m_ui) m_ui->SimulateLockKey(VK_NUMLOCK, true);
        } else if (n >= 2 && p[1] == 4) {
            // text(2) copies the path before the load replaces the map that a.bytes may point
            // into, so the action must not be read after this call.
            LoadMapFile(text(2), nullptr);
        }
        break;
    case KA_MACRO:
        if (m_ui) m_ui->RunMacro(text(2));
        break;
    default:
        break;
    }
}

// Only the address of the built-in map is kept, so that map must outlive this object.
CWyseKeymapSet::CWyseKeymapSet(CTextEngine* engine) : CKeymapSet(engine) { SetBuiltinMap(&BuiltinDefwyseMap()); }

int CWyseKeymapSet::ClassifyKey(const KEY_EVENT& e) {
    const int base = CKeymapSet::ClassifyKey(e);
    if (base != 0 || !m_engine->GetKeyboardSettings()[KS_WINDOWSKEYS]) return base;
    const uint32_t f = e.flags;
    const bool ctrl = (f & (KE_LCONTROL | KE_RCONTROL | KE_CONTROL)) != 0;
    // Shift and CapsLock cancel out: true with neither or both. Ctrl with key 0x43 then answers 2,
    // but with CapsLock alone on it stays 0.
    const bool unshifted = ((f & (KE_LSHIFT | KE_RSHIFT | KE_SHIFT)) != 0) == ((f & KE_CAPSLOCK) != 0);
    const bool noAlt = (f & (KE_LALT | KE_RALT | KE_ALT)) == 0;
    return ctrl && unshifted && noAlt && e.vk >= 0x40 && e.vk <= 0x7E ? 2 : base;
}

void CWyseKeymapSet::KeyPressed(const KEY_RECORD& key) { m_engine->VirtualKeyPressed(key); }
