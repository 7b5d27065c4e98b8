// Keys into the bytes a Wyse terminal sends: the key record of the key translator,
// the key encoder family and the Wyse modifier tables.
#pragma once
#include <cstdint>
#include <string>

class CTextEngine;

// Key record flags.
enum : int {
    KR_CHAR = 0x0001,      // the record carries a typed character
    KR_SHIFT_L = 0x0004,
    KR_SHIFT_R = 0x0008,
    KR_SHIFT = 0x000C,
    KR_CAPSLOCK = 0x0010,
    KR_CTRL = 0x0020,
    KR_ALT_L = 0x0040,
    KR_ALT_R = 0x0080,
    KR_ALT = 0x00C0,
    KR_EXTENDED = 0x0800,
};

struct KEY_RECORD {
    uint8_t ch = 0;
    int key = 0;
    int flags = 0;
    int count = 1;
};

// Shift without Caps Lock or Caps Lock without Shift.
inline bool IsShifted(int flags) { return ((flags & KR_SHIFT) != 0) != ((flags & KR_CAPSLOCK) != 0); }

// What the keys ask of the window side; absent, those keys do nothing.
class IKeyboardUi {
public:
    virtual ~IKeyboardUi() = default;
    virtual void SimulateCapsLock() {}  // WM_SIMULATECAPSLOCK to the view
    virtual void OpenProperties() {}    // the session's property sheet
    virtual void ToggleHold() {}        // the document's hold state
};

// Programmable function-key strings (F1-F16) and the encoding of the keyboard-map
// key numbers.
class CKeyEncoder {
public:
    static constexpr int kKeys = 16;
    static constexpr size_t kMaxString = 64;
    static constexpr int kMaxOut = 128;

    explicit CKeyEncoder(CTextEngine* engine) : m_engine(engine) {}
    virtual ~CKeyEncoder() = default;
    // Rewrites the bytes in place for a 7-bit line; answers the new length (at most kMaxOut).
    virtual int TranslateOutgoing(char* bytes, int length);
    // out holds at least kMaxOut bytes; *length 0 = nothing to send. False: keyboard locked.
    virtual bool EncodeKey(const KEY_RECORD& key, char* out, int* length);
    virtual void EncodeFunctionKey(const KEY_RECORD& key, char* out, int* length);
    virtual void EncodeCursorKey(const KEY_RECORD& key, char* out, int* length);
    virtual void EncodeKeypadKey(const KEY_RECORD& key, char* out, int* length);
    void EncodeReturn(const KEY_RECORD& key, char* out, int* length);
    bool IsAppKeyMode() const;
    void SetUi(IKeyboardUi* ui) { m_ui = ui; }

    std::string keys[kKeys];

protected:
    CTextEngine* m_engine;
    IKeyboardUi* m_ui = nullptr;
    int m_state[5] = {};
};

class CWyseKeyEncoder : public CKeyEncoder {
public:
    using CKeyEncoder::CKeyEncoder;
    int TranslateOutgoing(char* bytes, int length) override;
    bool EncodeKey(const KEY_RECORD& key, char* out, int* length) override;
    void EncodeFunctionKey(const KEY_RECORD& key, char* out, int* length) override;
    void EncodeCursorKey(const KEY_RECORD& key, char* out, int* length) override;
    void EncodeKeypadKey(const KEY_RECORD& key, char* out, int* length) override;
    // A key of the Wyse key tables (keyboard maps, popup keyboard, mouse cursor moves).
    void DispatchKey(const KEY_RECORD& key);
};

// Wyse key numbers of the modifier tables (1-101).
constexpr int kWyseKeyCount = 102;

// The popup keyboard's character for a key: ctrl value when ctrl, else shift value
// when shift, else the normal one; 0 when the key has none.
uint8_t WysePopupKeyChar(int key, bool shift, bool ctrl);
