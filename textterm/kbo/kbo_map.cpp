/*
 * Loads, checks, searches, builds and saves compiled keyboard maps, which are a 128-byte header
 * followed by length-prefixed entries up to a zero length. Bytes from disk pass through ParseKbo,
 * which accepts a map only after Validate has walked its entries; WriteKbo runs the same check
 * before producing output. Match goes through the entries with NextEntry and takes the first that
 * fits, so the order in which a CKeyMapBuilder receives entries is their priority. The built-in
 * Wyse map is made with that builder and relies on this order in several places.
 */
#include "kbo_map.h"

#include <cstdio>
#include <cstring>

#include "key_encoder.h"

namespace {

// Numbers are stored low byte first and put together byte by byte, so neither the host's byte
// order nor the alignment of p matters. The bytes 21, 0 read as 21.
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
// The low half goes first, which is the order Get32 reads.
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

// Returns false so that a caller can set the reason and leave in one statement; error may be null.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// True when a NUL ends the text that starts at from, inside [from, end).
bool Terminated(const uint8_t* from, const uint8_t* end) { return from < end && std::memchr(from, 0, size_t(end - from)); }

}  // namespace

// Stops at a NUL, at 55 bytes or at the end of the data, so it can also be called on a map that
// has not been through Validate.
std::string CKeyMap::Name() const {
    size_t n = 0;
    while (n < kMapNameMax && n < compiled.size() && compiled[n]) ++n;
    return std::string(reinterpret_cast<const char*>(compiled.data()), n);
}

// The walk is steered by the entry lengths alone; the entry count in the header is not consulted.
bool CKeyMap::Validate(const std::vector<uint8_t>& map, std::string* error) {
    if (map.size() < kMapHeader) return Fail(error, "the compiled map is shorter than its header");
    // The NUL must lie within the first 55 bytes, which leaves at most 54 for the name itself.
    if (!std::memchr(map.data(), 0, kMapNameMax)) return Fail(error, "the map name is not terminated");
    size_t pos = kMapHeader;
    int index = 0;
    while (pos < map.size()) {
        if (map.size() - pos < 2) return Fail(error, "entry " + std::to_string(index) + " is cut off");
        const size_t len = Get16(&map[pos]);
        // A zero length ends the list, and bytes after it are not examined.
        if (len == 0) return true;
        // The length counts its own two bytes and the 13-byte fixed part, so a smaller value is
        // refused. This also guarantees that pos moves forward. The subtraction cannot wrap
        // because pos is below the map size here.
        if (len < kEntryAction || len > map.size() - pos)
            return Fail(error, "entry " + std::to_string(index) + " has a bad length (" + std::to_string(len) + ")");
        const uint8_t* a = &map[pos + kEntryAction];
        const uint8_t* end = &map[pos] + len;
        const size_t n = size_t(end - a);
        bool ok = true;
        // An entry with no action bytes is accepted; KEYMAP_ACTION::Type reports it as KA_NONE.
        if (n) {
            switch (a[0]) {
            case KA_BYTE: ok = n >= 2; break;
            // One type byte, four of flags and two of key code make 7; a longer action passes,
            // such as the 8 bytes AddKeyCode writes.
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

// The action handed out points into compiled, so it is valid only while that vector is neither
// changed nor destroyed.
bool CKeyMap::NextEntry(size_t* pos, KEYMAP_ENTRY* entry) const {
    if (*pos < kMapHeader || compiled.size() < *pos + 2) return false;
    const size_t len = Get16(&compiled[*pos]);
    // The closing zero length is below 13, so the normal end of the list leaves here just as a bad
    // length does, with *pos unchanged.
    if (len < kEntryAction || len > compiled.size() - *pos) return false;
    const uint8_t* p = &compiled[*pos];
    *pos += len;
    // Entry layout: length at 0, mask at 2, character at 4, virtual key at 6, state at 8, scan
    // code at 12, action from 13.
    entry->mask = Get16(p + 2);
    entry->ch = Get16(p + 4);
    entry->vk = Get16(p + 6);
    entry->state = Get32(p + 8);
    entry->scan = p[12];
    entry->action.bytes = p + kEntryAction;
    entry->action.length = len - kEntryAction;
    return true;
}

// Only what the mask names is compared, so an entry with mask 0 fits any event and hides the
// entries after it.
bool CKeyMap::Match(const KEY_EVENT& e, KEYMAP_ACTION* action) const {
    size_t pos = kMapHeader;
    KEYMAP_ENTRY entry;
    while (NextEntry(&pos, &entry)) {
        const uint16_t mask = entry.mask;
        if ((mask & KM_CHAR) && (!(e.flags & KE_CHAR) || e.ch != entry.ch)) continue;
        if ((mask & KM_VKEY) && (!(e.flags & KE_VKEY) || e.vk != entry.vk)) continue;
        if ((mask & KM_SCAN) && (!(e.flags & KE_SCAN) || e.scan != entry.scan)) continue;
        bool held = true;
        // A tested modifier must equal the entry's state, so a clear state bit demands that the
        // key is up. With KM_SHIFT in the mask and KE_SHIFT missing from the state, a shifted
        // event is rejected; without KM_SHIFT either would do.
        for (const auto& m : kModifierBits)
            if ((mask & m.mask) && ((e.flags & m.flag) != 0) != ((entry.state & m.flag) != 0)) held = false;
        if (!held) continue;
        // A null action lets a caller ask just whether some entry matches.
        if (action) *action = entry.action;
        return true;
    }
    return false;
}

// Gives only modifiers that are both tested and required down; one that must be up leaves no
// trace. Mask KM_SHIFT | KM_CONTROL | KM_VKEY with state KE_SHIFT gives KE_SHIFT | KE_VKEY |
// KE_SCAN.
uint32_t EntryEventFlags(const KEYMAP_ENTRY& entry) {
    uint32_t flags = 0;
    for (const auto& m : kModifierBits)
        if (entry.mask & m.mask) flags |= entry.state & m.flag;
    if (entry.mask & KM_CHAR) flags |= KE_CHAR;
    if (entry.mask & (KM_VKEY | KM_SCAN)) flags |= KE_VKEY | KE_SCAN;
    return flags;
}

// ---- key names ----

namespace {
// Key names by string id; the ids of a run of keys count up from the first.
const unsigned kNameControl = 638, kNameRightControl = 637, kNameAuxiliaryKeypad = 642, kNameKeypad = 643;
// Id 0, as for virtual key 222, means there is no string to look up and the English name is used.
const struct { uint32_t vk; unsigned id; const char* name; } kKeyNames[] = {
    {8, 644, "Backspace"}, {9, 645, "Tab"}, {12, 646, "Keypad Center"}, {13, 647, "Enter"}, {17, 648, "Control"},
    {19, 649, "Pause"}, {20, 650, "Caps Lock"}, {27, 651, "Escape"}, {32, 652, "Space"}, {33, 653, "PageUp"},
    {34, 654, "PageDown"}, {35, 655, "End"}, {36, 656, "Home"}, {37, 657, "Left"}, {38, 658, "Up"},
    {39, 659, "Right"}, {40, 660, "Down"}, {44, 661, "PrintScreen"}, {45, 662, "Insert"}, {46, 663, "Delete"},
    {48, 664, "0"}, {49, 665, "1"}, {50, 666, "2"}, {51, 667, "3"}, {52, 668, "4"}, {53, 669, "5"},
    {54, 670, "6"}, {55, 671, "7"}, {56, 672, "8"}, {57, 673, "9"},
    {65, 674, "A"}, {66, 675, "B"}, {67, 676, "C"}, {68, 677, "D"}, {69, 678, "E"}, {70, 679, "F"},
    {71, 680, "G"}, {72, 681, "H"}, {73, 682, "I"}, {74, 683, "J"}, {75, 684, "K"}, {76, 685, "L"},
    {77, 686, "M"}, {78, 687, "N"}, {79, 688, "O"}, {80, 689, "P"}, {81, 690, "Q"}, {82, 691, "R"},
    {83, 692, "S"}, {84, 693, "T"}, {85, 694, "U"}, {86, 695, "V"}, {87, 696, "W"}, {88, 697, "X"},
    {89, 698, "Y"}, {90, 699, "Z"},
    {96, 6100, "Keypad 0"}, {97, 6101, "Keypad 1"}, {98, 6102, "Keypad 2"}, {99, 6103, "Keypad 3"},
    {100, 6104, "Keypad 4"}, {101, 6105, "Keypad 5"}, {102, 6106, "Keypad 6"}, {103, 6107, "Keypad 7"},
    {104, 6108, "Keypad 8"}, {105, 6109, "Keypad 9"}, {106, 6110, "Keypad *"}, {107, 6111, "Keypad +"},
    {108, 6112, "Separator"}, {109, 6113, "Keypad -"}, {110, 6114, "Keypad ."}, {111, 6115, "Keypad /"},
    {112, 6116, "F1"}, {113, 6117, "F2"}, {114, 6118, "F3"}, {115, 6119, "F4"}, {116, 6120, "F5"},
    {117, 6121, "F6"}, {118, 6122, "F7"}, {119, 6123, "F8"}, {120, 6124, "F9"}, {121, 6125, "F10"},
    {122, 6126, "F11"}, {123, 6127, "F12"}, {124, 6128, "F13"}, {125, 6129, "F14"}, {126, 6130, "F15"},
    {127, 6131, "F16"}, {144, 6132, "NumLock"}, {145, 6133, "ScrollLock"}, {186, 6134, ";"}, {187, 6135, "+"},
    {188, 6136, ","}, {189, 6137, "-"}, {190, 6138, "."}, {191, 6139, "/"}, {192, 6140, "`"}, {219, 6141, "["},
    {220, 6142, "\\"}, {221, 6312, "]"}, {222, 0, "'"},
};
}  // namespace

std::string DescribePcKey(uint32_t flags, uint32_t vk, uint32_t ch, bool hasChar, const KeyNameText& text) {
    // Falls back to English when there is no text function, the id is 0 or the lookup comes back
    // empty.
    auto name = [&](unsigned id, const char* english) {
        std::string s = text && id ? text(id, english) : std::string();
        return s.empty() ? std::string(english) : s;
    };
    std::string out;
    // The unless bits drop the general name once a side is known: KE_SHIFT | KE_LSHIFT gives
    // "LeftShift " alone, KE_SHIFT by itself gives "Shift ".
    const struct { uint32_t flag, unless; unsigned id; const char* name; } kMods[] = {
        {KE_LSHIFT, 0, 633, "LeftShift"},
        {KE_RSHIFT, 0, 634, "RightShift"},
        {KE_SHIFT, KE_LSHIFT | KE_RSHIFT, 635, "Shift"},
        {KE_LCONTROL, 0, 636, "LeftControl"},
        {KE_RCONTROL, 0, kNameRightControl, "RightControl"},
        {KE_CONTROL, KE_LCONTROL | KE_RCONTROL, kNameControl, "Control"},
        {KE_LALT, 0, 639, "LeftAlt"},
        {KE_RALT, 0, 640, "RightAlt"},
        {KE_ALT, KE_LALT | KE_RALT, 641, "Alt"},
    };
    for (const auto& m : kMods)
        if ((flags & m.flag) && !(flags & m.unless)) out += name(m.id, m.name) + " ";
    if (hasChar) {
        // Control characters are shown by the letter 64 above them: 3 becomes "Control C ".
        if (ch < 32) out += name(kNameControl, "Control") + " " + std::string(1, char(ch + 64)) + " ";
        else out += std::string(1, char(ch)) + " ";
        return out;
    }
    const bool extended = (flags & KE_EXTENDED) != 0;
    // An extended Control is the right one. Returning the bare name leaves out the modifiers
    // gathered so far, which could otherwise name the same key again.
    if (vk == 17 && extended) return name(kNameRightControl, "RightControl") + " ";
    std::string key;
    for (const auto& n : kKeyNames)
        if (n.vk == vk) key = name(n.id, n.name);
    // A virtual key without a name yields just its modifiers, possibly an empty string.
    if (key.empty()) return out;
    // These navigation keys exist twice on a PC keyboard under one virtual key, and the extended
    // bit tells them apart: 36 is "Auxiliary Keypad Home" with it and "Keypad Home" without. For
    // Enter it is the extended key that belongs to the keypad.
    if ((vk >= 33 && vk <= 40) || vk == 45 || vk == 46)
        key = (extended ? name(kNameAuxiliaryKeypad, "Auxiliary Keypad") : name(kNameKeypad, "Keypad")) + " " + key;
    else if (vk == 13 && extended)
        key = name(kNameKeypad, "Keypad") + " " + key;
    return out + key + " ";
}

// ---- building ----

CKeyMapBuilder::CKeyMapBuilder(const char* name, int family) : m_map(kMapHeader, 0) {
    // At most 54 bytes are copied into a zeroed header, so a longer name is cut and still ends in
    // the NUL that Validate asks for.
    std::strncpy(reinterpret_cast<char*>(m_map.data()), name, kMapNameMax - 1);
    m_map[55] = 3;
    m_map[56] = 1;
    // 2 is also what NumLockWish and CapsLockWish return for a map too short to hold these bytes.
    m_map[kMapNumLockWish] = 2;
    m_map[kMapCapsLockWish] = 2;
    m_map[kMapFamily] = uint8_t(family);
}

// Writes into the header in place, so it may be called before or after entries are added, as long
// as Finish comes later.
void CKeyMapBuilder::SetLockWishes(int numLock, int capsLock) {
    m_map[kMapNumLockWish] = uint8_t(numLock);
    m_map[kMapCapsLockWish] = uint8_t(capsLock);
}

// Entries are appended in call order, and Match takes the first that fits, so a special case has
// to be added before a general one.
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
    // KM_VKEY makes Match compare vk. KE_VKEY in the state has no effect there, as only modifier
    // bits of the state are tested.
    AddEntry(uint16_t(mask | KM_VKEY), 0, vk, state | KE_VKEY, 0, a);
}

// Fills in a copy, so the builder keeps its entries and can go on being used. The two zero bytes
// pushed at the end are the zero length that closes the list.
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
    // The text is located from the end of the file: with 1000 bytes and a text length of 200, the
    // compiled map is bytes 128 to 799 and the text is the last 200.
    const size_t textLength = Get16(data + kKboPrefix + kMapSourceLength);
    // The size check above keeps this subtraction from wrapping.
    if (textLength > size - kKboHeader) return Fail(error, "the source text length runs past the end of the file");
    // Everything is gathered in a local map and moved out only after validation, so a refused file
    // leaves the caller's map untouched.
    CKeyMap m;
    m.prefix.assign(data, data + kKboPrefix);
    m.compiled.assign(data + kKboPrefix, data + size - textLength);
    m.source.assign(reinterpret_cast<const char*>(data) + size - textLength, textLength);
    std::string why;
    if (!CKeyMap::Validate(m.compiled, &why)) return Fail(error, why);
    *map = std::move(m);
    return true;
}

// The checks come before the first write to out, which therefore keeps its old content on failure.
bool WriteKbo(const CKeyMap& map, std::vector<uint8_t>* out, std::string* error) {
    std::string why;
    if (!CKeyMap::Validate(map.compiled, &why)) return Fail(error, why);
    // The header holds the text length in 16 bits.
    if (map.source.size() > 0xFFFF) return Fail(error, "the source text is longer than 65535 bytes");
    if (kKboPrefix + map.compiled.size() + map.source.size() > kKboMaxFile)
        return Fail(error, "the map is larger than a keyboard map can be");
    if (map.prefix.size() != kKboPrefix) return Fail(error, "the file prefix is not 128 bytes");
    out->assign(map.prefix.begin(), map.prefix.end());
    out->insert(out->end(), map.compiled.begin(), map.compiled.end());
    // The length is set in the output from the actual text, so a caller can replace map.source
    // without touching the compiled bytes.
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
        // Reading stops once the limit is passed; the data is then over the limit, and ParseKbo
        // refuses it with its own message.
        if (data.size() > kKboMaxFile) break;
    }
    // The error state has to be fetched before fclose, after which f may not be used.
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) return Fail(error, "cannot read " + path);
    return ParseKbo(data.data(), data.size(), map, error);
}

bool WriteKboFile(const std::string& path, const CKeyMap& map, std::string* error) {
    std::vector<uint8_t> bytes;
    // The bytes are made before the file is opened, because "wb" empties an existing file; a map
    // that fails the checks leaves that file alone.
    if (!WriteKbo(map, &bytes, error)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Fail(error, "cannot create " + path);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write; buffered data may only reach
    // the disk here, so its result counts too.
    ok = std::fclose(f) == 0 && ok;
    return ok || Fail(error, "cannot write " + path);
}

// Rewrites the whole file. The text length in the header is brought up to date by WriteKbo, which
// also refuses an oversized text before the old file is opened for writing.
bool StoreKboSourceText(const std::string& path, const std::string& text, std::string* error) {
    CKeyMap map;
    if (!ReadKboFile(path, &map, error)) return false;
    map.source = text;
    return WriteKboFile(path, map, error);
}

// ---- the built-in Wyse map ----

const CKeyMap& BuiltinDefwyseMap() {
    // Built once, on the first call; later calls return the same object.
    static const CKeyMap map = [] {
        // These are the Windows virtual-key codes. Including windows.h above would turn the names
        // into macros and break this enum.
        enum : uint16_t { VK_CANCEL = 3, VK_BACK = 8, VK_TAB = 9, VK_CLEAR = 12, VK_RETURN = 13, VK_PAUSE = 19,
                          VK_CAPITAL = 20, VK_ESCAPE = 27, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                          VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_SNAPSHOT = 44, VK_INSERT = 45,
                          VK_DELETE = 46, VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109,
                          VK_DECIMAL = 110, VK_DIVIDE = 111, VK_F1 = 112, VK_NUMLOCK = 144, VK_SCROLL = 145,
                          VK_OEM_5 = 220 };
        // Entries with kMods ignore the extended bit; those with kExt require it to be as given.
        const uint16_t kMods = KM_SHIFT | KM_CONTROL | KM_ALT;
        const uint16_t kExt = kMods | KM_EXTENDED;
        CKeyMapBuilder b("defwyse.kbo", KBO_FAMILY_WYSE);
        // A key with its plain, shifted and control forms.
        auto key = [&](uint16_t vk, bool extended, uint16_t code) {
            // The three entries test Shift, Control and Alt together, so Alt with the key, or
            // Control and Shift at once, matches none of them.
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
        // Same virtual key as the line above; the extended bit makes it the keypad's Enter, with
        // code 90 instead of 65.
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
            // Digit -1 marks the decimal key. Digit 7 gives virtual key 103 with code 97, the same
            // code as its navigation form VK_HOME.
            key(p.digit < 0 ? uint16_t(VK_DECIMAL) : uint16_t(VK_NUMPAD0 + p.digit), false, p.code);
            // Must come before key(p.nav), whose shifted entry does not test NumLock and would
            // otherwise match first and add KR_SHIFT_L.
            b.AddKeyCode(kExt | KM_NUMLOCK, p.nav, KE_SHIFT | KE_NUMLOCK, 0, p.code);
            key(p.nav, false, p.code);
        }
        // These two must precede the key calls for VK_ADD and VK_SUBTRACT, so that Control gives
        // 88 and 58 rather than 89 and 87.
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
        // The extended navigation keys get codes of their own: Home is 17 here but 97 on the
        // keypad.
        key(VK_INSERT, true, 16);
        key(VK_HOME, true, 17);
        key(VK_PRIOR, true, 18);
        key(VK_DELETE, true, 63);
        key(VK_END, true, 66);
        key(VK_NEXT, true, 68);
        // Windows reports Control with Pause or ScrollLock as VK_CANCEL. The extended bit
        // separates them, and the codes repeat those of VK_SCROLL (14) and VK_PAUSE (15).
        b.AddKeyCode(kExt, VK_CANCEL, KE_CONTROL, KR_CTRL, 14);
        b.AddKeyCode(kExt, VK_CANCEL, KE_CONTROL | KE_EXTENDED, KR_CTRL, 15);
        // Only the Alt forms are mapped; without Alt this key matches no entry and Match returns
        // false.
        b.AddKeyCode(kMods, VK_OEM_5, KE_ALT, 0, 64);
        b.AddKeyCode(kMods, VK_OEM_5, KE_ALT | KE_SHIFT, KR_SHIFT_L, 64);
        return b.Finish();
    }();
    return map;
}
