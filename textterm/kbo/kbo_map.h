// Keyboard maps: the compiled map (a header and a list of key patterns with their
// actions), the .kbo file that carries it with its source text, matching a key event
// against it, and the built-in Wyse map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A key event of the session window (built from the key messages).
enum : uint32_t {
    KE_CHAR = 0x0001,
    KE_VKEY = 0x0002,
    KE_SCAN = 0x0004,
    KE_LSHIFT = 0x0008,
    KE_RSHIFT = 0x0010,
    KE_SHIFT = 0x0020,
    KE_CAPSLOCK = 0x0040,
    KE_LCONTROL = 0x0080,
    KE_RCONTROL = 0x0100,
    KE_CONTROL = 0x0200,
    KE_LALT = 0x0400,
    KE_RALT = 0x0800,
    KE_ALT = 0x1000,
    KE_KEYUP = 0x2000,
    KE_REPEAT = 0x4000,
    KE_EXTENDED = 0x10000,
    KE_NUMLOCK = 0x40000,
};
struct KEY_EVENT {
    uint32_t ch = 0;
    uint32_t vk = 0;
    uint32_t flags = 0;
    uint16_t repeat = 1;
    uint8_t scan = 0;
};

// Match-mask bits of an entry.
enum : uint16_t {
    KM_CHAR = 0x0001,
    KM_VKEY = 0x0002,
    KM_SCAN = 0x0004,
    KM_LSHIFT = 0x0008,
    KM_RSHIFT = 0x0010,
    KM_SHIFT = 0x0020,
    KM_LCONTROL = 0x0040,
    KM_RCONTROL = 0x0080,
    KM_CONTROL = 0x0100,
    KM_LALT = 0x0200,
    KM_RALT = 0x0400,
    KM_ALT = 0x0800,
    KM_EXTENDED = 0x1000,
    KM_NUMLOCK = 0x2000,
};

// Action types.
enum : uint8_t {
    KA_NONE = 0,
    KA_BYTE = 1,      // type, byte
    KA_KEYCODE = 2,   // type, 32-bit key-record flags, 16-bit key code
    KA_CHAR = 3,      // type, 16-bit character
    KA_STRING = 4,    // type, NUL-terminated key-notation text
    KA_FUNCTION = 5,  // type, function number, NUL-terminated text
    KA_MACRO = 9,     // type, one byte, NUL-terminated macro name
    KA_NOTHING = 10,
};

// Layout of the compiled map's header.
constexpr size_t kMapHeader = 128;
constexpr size_t kMapNameMax = 55;
constexpr size_t kMapNumLockWish = 57;
constexpr size_t kMapCapsLockWish = 58;
constexpr size_t kMapEntryCount = 59;
constexpr size_t kMapFamily = 61;
constexpr size_t kMapSourceLength = 64;
constexpr size_t kEntryAction = 13;
// .kbo file: 128 bytes of the compiler, then the compiled map, then the source text.
constexpr size_t kKboPrefix = 128;
constexpr size_t kKboHeader = kKboPrefix + kMapHeader;
constexpr size_t kKboMaxFile = 1 << 20;

enum : int { KBO_FAMILY_WYSE = 6 };

struct KEYMAP_ACTION {
    const uint8_t* bytes = nullptr;  // inside the map's entry
    size_t length = 0;
    uint8_t Type() const { return length ? bytes[0] : uint8_t(KA_NONE); }
};

struct KEYMAP_ENTRY {
    uint16_t mask = 0, ch = 0, vk = 0;
    uint32_t state = 0;
    uint8_t scan = 0;
    KEYMAP_ACTION action;
};

class CKeyMap {
public:
    // The compiled map (header and entries, ending with a zero length) and its text.
    std::vector<uint8_t> compiled;
    std::string source;
    // The file's first 128 bytes (the compiler's; kept as read, zeros for a new map).
    std::vector<uint8_t> prefix = std::vector<uint8_t>(128, 0);

    std::string Name() const;
    int Family() const { return compiled.size() > kMapFamily ? compiled[kMapFamily] : 0; }
    int NumLockWish() const { return compiled.size() > kMapNumLockWish ? compiled[kMapNumLockWish] : 2; }
    int CapsLockWish() const { return compiled.size() > kMapCapsLockWish ? compiled[kMapCapsLockWish] : 2; }
    bool operator==(const CKeyMap& o) const { return compiled == o.compiled && source == o.source && prefix == o.prefix; }

    // The entry at *pos (start with kMapHeader), moving *pos to the next; false at the end.
    bool NextEntry(size_t* pos, KEYMAP_ENTRY* entry) const;
    // The action of the first entry that matches; false when none does.
    bool Match(const KEY_EVENT& event, KEYMAP_ACTION* action) const;
    // Checks the header and every entry against the map's size; the error names the fault.
    static bool Validate(const std::vector<uint8_t>& compiled, std::string* error);
};

// Building a compiled map.
class CKeyMapBuilder {
public:
    CKeyMapBuilder(const char* name, int family);
    void SetLockWishes(int numLock, int capsLock);
    void AddEntry(uint16_t mask, uint16_t ch, uint16_t vk, uint32_t state, uint8_t scan,
                  const std::vector<uint8_t>& action);
    void AddKeyCode(uint16_t mask, uint16_t vk, uint32_t state, uint32_t keyFlags, uint16_t code);
    CKeyMap Finish(const std::string& source = std::string());

private:
    std::vector<uint8_t> m_map;
    uint16_t m_entries = 0;
};

// The event flags of the key an entry stands for (its tested modifier bits).
uint32_t EntryEventFlags(const KEYMAP_ENTRY& entry);

// The text of key name `id` (the string ids of keynames.rc2); english when there is none.
using KeyNameText = std::function<std::string(unsigned id, const char* english)>;

// The name of a PC key: modifier names, then the key's, each followed by a blank.
// hasChar: name the character ch, else the virtual key vk (with the flags' extended bit).
// Without text the names are English.
std::string DescribePcKey(uint32_t flags, uint32_t vk, uint32_t ch, bool hasChar, const KeyNameText& text = {});

// .kbo reading and writing. A malformed file is refused with the reason in error.
bool ParseKbo(const uint8_t* data, size_t size, CKeyMap* map, std::string* error);
bool ReadKboFile(const std::string& path, CKeyMap* map, std::string* error);
bool WriteKbo(const CKeyMap& map, std::vector<uint8_t>* out, std::string* error);
bool WriteKboFile(const std::string& path, const CKeyMap& map, std::string* error);
// Replaces the source text of a .kbo file; its header and compiled map stay as they are.
bool StoreKboSourceText(const std::string& path, const std::string& text, std::string* error);

// The built-in map of Wyse sessions, "defwyse.kbo".
const CKeyMap& BuiltinDefwyseMap();
