#include "kbo_map.h"

#include <cstdio>
#include <cstring>

#include "key_encoder.h"

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Append16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Append32(std::vector<uint8_t>& v, uint32_t x) {
    Append16(v, uint16_t(x));
    Append16(v, uint16_t(x >> 16));
}

// Modifier conditions: mask bit and the event flag it compares.
const struct { uint16_t mask; uint32_t flag; } kModifierBits[] = {
    {KM_LSHIFT, KE_LSHIFT},     {KM_RSHIFT, KE_RSHIFT},     {KM_SHIFT, KE_SHIFT},
    {KM_LCONTROL, KE_LCONTROL}, {KM_RCONTROL, KE_RCONTROL}, {KM_CONTROL, KE_CONTROL},
    {KM_LALT, KE_LALT},         {KM_RALT, KE_RALT},         {KM_ALT, KE_ALT},
    {KM_EXTENDED, KE_EXTENDED}, {KM_NUMLOCK, KE_NUMLOCK},
};

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// True when a NUL ends the text that starts at from, inside [from, end).
bool Terminated(const uint8_t* from, const uint8_t* end) { return from < end && std::memchr(from, 0, size_t(end - from)); }

}  // namespace

std::string CKeyMap::Name() const {
    size_t n = 0;
    while (n < kMapNameMax && n < compiled.size() && compiled[n]) ++n;
    return std::string(reinterpret_cast<const char*>(compiled.data()), n);
}

bool CKeyMap::Validate(const std::vector<uint8_t>& map, std::string* error) {
    if (map.size() < kMapHeader) return Fail(error, "the compiled map is shorter than its header");
    if (!std::memchr(map.data(), 0, kMapNameMax)) return Fail(error, "the map name is not terminated");
    size_t pos = kMapHeader;
    int index = 0;
    while (pos < map.size()) {
        if (map.size() - pos < 2) return Fail(error, "entry " + std::to_string(index) + " is cut off");
        const size_t len = Get16(&map[pos]);
        if (len == 0) return true;
        if (len < kEntryAction || len > map.size() - pos)
            return Fail(error, "entry " + std::to_string(index) + " has a bad length (" + std::to_string(len) + ")");
        const uint8_t* a = &map[pos + kEntryAction];
        const uint8_t* end = &map[pos] + len;
        const size_t n = size_t(end - a);
        bool ok = true;
        if (n) {
            switch (a[0]) {
            case KA_BYTE: ok = n >= 2; break;
            case KA_KEYCODE: ok = n >= 7; break;
            case KA_CHAR: ok = n >= 3; break;
            case KA_STRING: ok = Terminated(a + 1, end); break;
            case KA_FUNCTION:
            case KA_MACRO: ok = n >= 2 && Terminated(a + 2, end); break;
            default: break;  // other types do nothing
            }
        }
        if (!ok) return Fail(error, "entry " + std::to_string(index) + " has a malformed action");
        pos += len;
        ++index;
    }
    return true;  // the list may end with the map
}

bool CKeyMap::NextEntry(size_t* pos, KEYMAP_ENTRY* entry) const {
    if (*pos < kMapHeader || compiled.size() < *pos + 2) return false;
    const size_t len = Get16(&compiled[*pos]);
    if (len < kEntryAction || len > compiled.size() - *pos) return false;
    const uint8_t* p = &compiled[*pos];
    *pos += len;
    entry->mask = Get16(p + 2);
    entry->ch = Get16(p + 4);
    entry->vk = Get16(p + 6);
    entry->state = Get32(p + 8);
    entry->scan = p[12];
    entry->action.bytes = p + kEntryAction;
    entry->action.length = len - kEntryAction;
    return true;
}

bool CKeyMap::Match(const KEY_EVENT& e, KEYMAP_ACTION* action) const {
    size_t pos = kMapHeader;
    KEYMAP_ENTRY entry;
    while (NextEntry(&pos, &entry)) {
        const uint16_t mask = entry.mask;
        if ((mask & KM_CHAR) && (!(e.flags & KE_CHAR) || e.ch != entry.ch)) continue;
        if ((mask & KM_VKEY) && (!(e.flags & KE_VKEY) || e.vk != entry.vk)) continue;
        if ((mask & KM_SCAN) && (!(e.flags & KE_SCAN) || e.scan != entry.scan)) continue;
        bool held = true;
        for (const auto& m : kModifierBits)
            if ((mask & m.mask) && ((e.flags & m.flag) != 0) != ((entry.state & m.flag) != 0)) held = false;
        if (!held) continue;
        if (action) *action = entry.action;
        return true;
    }
    return false;
}

uint32_t EntryEventFlags(const KEYMAP_ENTRY& entry) {
    uint32_t flags = 0;
    for (const auto& m : kModifierBits)
        if (entry.mask & m.mask) flags |= entry.state & m.flag;
    if (entry.mask & KM_CHAR) flags |= KE_CHAR;
    if (entry.mask & (KM_VKEY | KM_SCAN)) flags |= KE_VKEY | KE_SCAN;
    return flags;
}

// ---- key names ----

std::string DescribePcKey(uint32_t flags, uint32_t vk, uint32_t ch, bool hasChar) {
    std::string out;
    const struct { uint32_t flag, unless; const char* name; } kMods[] = {
        {KE_LSHIFT, 0, "LeftShift"},       {KE_RSHIFT, 0, "RightShift"},    {KE_SHIFT, KE_LSHIFT | KE_RSHIFT, "Shift"},
        {KE_LCONTROL, 0, "LeftControl"},   {KE_RCONTROL, 0, "RightControl"}, {KE_CONTROL, KE_LCONTROL | KE_RCONTROL, "Control"},
        {KE_LALT, 0, "LeftAlt"},           {KE_RALT, 0, "RightAlt"},        {KE_ALT, KE_LALT | KE_RALT, "Alt"},
    };
    for (const auto& m : kMods)
        if ((flags & m.flag) && !(flags & m.unless)) out += std::string(m.name) + " ";
    if (hasChar) {
        if (ch < 32) out += "Control " + std::string(1, char(ch + 64)) + " ";
        else out += std::string(1, char(ch)) + " ";
        return out;
    }
    const bool extended = (flags & KE_EXTENDED) != 0;
    if (vk == 17 && extended) return "RightControl ";
    static const struct { uint32_t vk; const char* name; } kNames[] = {
        {8, "Backspace"}, {9, "Tab"}, {12, "Keypad Center"}, {13, "Enter"}, {17, "Control"}, {19, "Pause"},
        {20, "Caps Lock"}, {27, "Escape"}, {32, "Space"}, {33, "PageUp"}, {34, "PageDown"}, {35, "End"},
        {36, "Home"}, {37, "Left"}, {38, "Up"}, {39, "Right"}, {40, "Down"}, {44, "PrintScreen"},
        {45, "Insert"}, {46, "Delete"}, {106, "Keypad *"}, {107, "Keypad +"}, {108, "Separator"},
        {109, "Keypad -"}, {110, "Keypad ."}, {111, "Keypad /"}, {144, "NumLock"}, {145, "ScrollLock"},
        {186, ";"}, {187, "+"}, {188, ","}, {189, "-"}, {190, "."}, {191, "/"}, {192, "`"}, {219, "["},
        {220, "\\"}, {221, "]"}, {222, "'"},
    };
    std::string name;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) name = std::string(1, char(vk));
    else if (vk >= 96 && vk <= 105) name = "Keypad " + std::to_string(vk - 96);
    else if (vk >= 112 && vk <= 127) name = "F" + std::to_string(vk - 111);
    for (const auto& n : kNames)
        if (n.vk == vk) name = n.name;
    if (name.empty()) return out;
    if ((vk >= 33 && vk <= 40) || vk == 45 || vk == 46) name = (extended ? "Auxiliary Keypad " : "Keypad ") + name;
    else if (vk == 13 && extended) name = "Keypad " + name;
    return out + name + " ";
}

// ---- building ----

CKeyMapBuilder::CKeyMapBuilder(const char* name, int family) : m_map(kMapHeader, 0) {
    std::strncpy(reinterpret_cast<char*>(m_map.data()), name, kMapNameMax - 1);
    m_map[55] = 3;
    m_map[56] = 1;
    m_map[kMapNumLockWish] = 2;
    m_map[kMapCapsLockWish] = 2;
    m_map[kMapFamily] = uint8_t(family);
}

void CKeyMapBuilder::SetLockWishes(int numLock, int capsLock) {
    m_map[kMapNumLockWish] = uint8_t(numLock);
    m_map[kMapCapsLockWish] = uint8_t(capsLock);
}

void CKeyMapBuilder::AddEntry(uint16_t mask, uint16_t ch, uint16_t vk, uint32_t state, uint8_t scan,
                              const std::vector<uint8_t>& action) {
    Append16(m_map, uint16_t(kEntryAction + action.size()));
    Append16(m_map, mask);
    Append16(m_map, ch);
    Append16(m_map, vk);
    Append32(m_map, state);
    m_map.push_back(scan);
    m_map.insert(m_map.end(), action.begin(), action.end());
    ++m_entries;
}

void CKeyMapBuilder::AddKeyCode(uint16_t mask, uint16_t vk, uint32_t state, uint32_t keyFlags, uint16_t code) {
    std::vector<uint8_t> a{KA_KEYCODE};
    Append32(a, keyFlags);
    Append16(a, code);
    a.push_back(0);  // entries of key codes are 21 bytes
    AddEntry(uint16_t(mask | KM_VKEY), 0, vk, state | KE_VKEY, 0, a);
}

CKeyMap CKeyMapBuilder::Finish(const std::string& source) {
    CKeyMap m;
    m.compiled = m_map;
    Put16(&m.compiled[kMapEntryCount], m_entries);
    Put16(&m.compiled[kMapSourceLength], uint16_t(source.size()));
    m.compiled.push_back(0);
    m.compiled.push_back(0);
    m.source = source;
    return m;
}

// ---- .kbo files ----

bool ParseKbo(const uint8_t* data, size_t size, CKeyMap* map, std::string* error) {
    if (!data || size < kKboHeader) return Fail(error, "the file is shorter than the 256-byte header");
    if (size > kKboMaxFile) return Fail(error, "the file is larger than a keyboard map can be");
    const size_t textLength = Get16(data + kKboPrefix + kMapSourceLength);
    if (textLength > size - kKboHeader) return Fail(error, "the source text length runs past the end of the file");
    CKeyMap m;
    m.prefix.assign(data, data + kKboPrefix);
    m.compiled.assign(data + kKboPrefix, data + size - textLength);
    m.source.assign(reinterpret_cast<const char*>(data) + size - textLength, textLength);
    std::string why;
    if (!CKeyMap::Validate(m.compiled, &why)) return Fail(error, why);
    *map = std::move(m);
    return true;
}

bool WriteKbo(const CKeyMap& map, std::vector<uint8_t>* out, std::string* error) {
    std::string why;
    if (!CKeyMap::Validate(map.compiled, &why)) return Fail(error, why);
    if (map.source.size() > 0xFFFF) return Fail(error, "the source text is longer than 65535 bytes");
    if (kKboPrefix + map.compiled.size() + map.source.size() > kKboMaxFile)
        return Fail(error, "the map is larger than a keyboard map can be");
    if (map.prefix.size() != kKboPrefix) return Fail(error, "the file prefix is not 128 bytes");
    out->assign(map.prefix.begin(), map.prefix.end());
    out->insert(out->end(), map.compiled.begin(), map.compiled.end());
    Put16(&(*out)[kKboPrefix + kMapSourceLength], uint16_t(map.source.size()));
    out->insert(out->end(), map.source.begin(), map.source.end());
    return true;
}

bool ReadKboFile(const std::string& path, CKeyMap* map, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Fail(error, "cannot open " + path);
    std::vector<uint8_t> data;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        data.insert(data.end(), chunk, chunk + n);
        if (data.size() > kKboMaxFile) break;
    }
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) return Fail(error, "cannot read " + path);
    return ParseKbo(data.data(), data.size(), map, error);
}

bool WriteKboFile(const std::string& path, const CKeyMap& map, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!WriteKbo(map, &bytes, error)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Fail(error, "cannot create " + path);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    return ok || Fail(error, "cannot write " + path);
}

bool StoreKboSourceText(const std::string& path, const std::string& text, std::string* error) {
    CKeyMap map;
    if (!ReadKboFile(path, &map, error)) return false;
    map.source = text;
    return WriteKboFile(path, map, error);
}

// ---- the built-in Wyse map ----

const CKeyMap& BuiltinDefwyseMap() {
    static const CKeyMap map = [] {
        enum : uint16_t { VK_CANCEL = 3, VK_BACK = 8, VK_TAB = 9, VK_CLEAR = 12, VK_RETURN = 13, VK_PAUSE = 19,
                          VK_CAPITAL = 20, VK_ESCAPE = 27, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                          VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_SNAPSHOT = 44, VK_INSERT = 45,
                          VK_DELETE = 46, VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109,
                          VK_DECIMAL = 110, VK_DIVIDE = 111, VK_F1 = 112, VK_NUMLOCK = 144, VK_SCROLL = 145,
                          VK_OEM_5 = 220 };
        const uint16_t kMods = KM_SHIFT | KM_CONTROL | KM_ALT;
        const uint16_t kExt = kMods | KM_EXTENDED;
        CKeyMapBuilder b("defwyse.kbo", KBO_FAMILY_WYSE);
        // A key with its plain, shifted and control forms.
        auto key = [&](uint16_t vk, bool extended, uint16_t code) {
            const uint32_t ext = extended ? uint32_t(KE_EXTENDED) : 0u;
            b.AddKeyCode(kExt, vk, ext, 0, code);
            b.AddKeyCode(kExt, vk, ext | KE_SHIFT, KR_SHIFT_L, code);
            b.AddKeyCode(kExt, vk, ext | KE_CONTROL, KR_CTRL, code);
        };
        key(VK_ESCAPE, false, 55);
        key(VK_BACK, false, 62);
        key(VK_TAB, false, 56);
        key(VK_CAPITAL, false, 60);
        key(VK_RETURN, false, 65);
        key(VK_RETURN, true, 90);
        for (int f = 0; f < 12; ++f) key(uint16_t(VK_F1 + f), false, uint16_t(1 + f));
        key(VK_UP, true, 69);
        key(VK_LEFT, true, 71);
        key(VK_DOWN, true, 70);
        key(VK_RIGHT, true, 72);
        // The keypad with NumLock off (navigation keys, not extended); shifted with
        // NumLock on they give their codes without the shift flag.
        const struct { uint16_t nav; int digit; uint16_t code; } pad[] = {
            {VK_END, 1, 91},  {VK_DOWN, 2, 92},  {VK_NEXT, 3, 93},  {VK_LEFT, 4, 94},  {VK_CLEAR, 5, 95},
            {VK_RIGHT, 6, 96}, {VK_HOME, 7, 97}, {VK_UP, 8, 98},    {VK_PRIOR, 9, 99}, {VK_INSERT, 0, 100},
            {VK_DELETE, -1, 101}};
        for (const auto& p : pad) {
            key(p.digit < 0 ? uint16_t(VK_DECIMAL) : uint16_t(VK_NUMPAD0 + p.digit), false, p.code);
            b.AddKeyCode(kExt | KM_NUMLOCK, p.nav, KE_SHIFT | KE_NUMLOCK, 0, p.code);
            key(p.nav, false, p.code);
        }
        b.AddKeyCode(kMods, VK_ADD, KE_CONTROL, KR_CTRL, 88);
        b.AddKeyCode(kMods, VK_SUBTRACT, KE_CONTROL, KR_CTRL, 58);
        key(VK_SUBTRACT, false, 87);
        key(VK_MULTIPLY, false, 86);
        key(VK_ADD, false, 89);
        key(VK_DIVIDE, true, 85);
        key(VK_NUMLOCK, true, 84);
        key(VK_SNAPSHOT, false, 13);
        key(VK_SCROLL, false, 14);
        key(VK_PAUSE, false, 15);
        key(VK_INSERT, true, 16);
        key(VK_HOME, true, 17);
        key(VK_PRIOR, true, 18);
        key(VK_DELETE, true, 63);
        key(VK_END, true, 66);
        key(VK_NEXT, true, 68);
        b.AddKeyCode(kExt, VK_CANCEL, KE_CONTROL, KR_CTRL, 14);
        b.AddKeyCode(kExt, VK_CANCEL, KE_CONTROL | KE_EXTENDED, KR_CTRL, 15);
        b.AddKeyCode(kMods, VK_OEM_5, KE_ALT, 0, 64);
        b.AddKeyCode(kMods, VK_OEM_5, KE_ALT | KE_SHIFT, KR_SHIFT_L, 64);
        return b.Finish();
    }();
    return map;
}
