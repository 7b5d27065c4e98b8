// The key translator of a text session: matches key events against the loaded
// keyboard map (or the built-in one) and carries out the actions.
#pragma once
#include <cstdint>
#include <string>

#include "kbo_map.h"
#include "key_encoder.h"

class CTextEngine;
class ISettingsStore;

// A key message of the session window: its kind (WM_KEYDOWN .. WM_SYSKEYUP), wParam,
// lParam and the keyboard state of GetKeyboardState (256 bytes).
struct KEY_MESSAGE {
    unsigned kind;
    uintptr_t wParam;
    intptr_t lParam;
    const uint8_t* keyState;
};

// What the actions ask of the window side; absent, they do nothing.
class IKeymapUi {
public:
    virtual ~IKeymapUi() = default;
    // WM_SIMULATE...LOCK to the view; force: toggle also when no toggle time is set.
    virtual void SimulateLockKey(int vk, bool force) { (void)vk; (void)force; }
    // Whether the lock key (VK_NUMLOCK, VK_CAPITAL) is toggled on.
    virtual bool IsLockKeyOn(int vk) { (void)vk; return false; }
    virtual void SendStringEvent(const std::string& text) { (void)text; }  // key notation to the connection
    virtual void RunMacro(const std::string& name) { (void)name; }
    // Key name `id` in the session's language; empty: the English name.
    virtual std::string KeyName(unsigned id) { (void)id; return std::string(); }
    // The loaded map was replaced or freed: what was compiled from it goes.
    virtual void OnMapReplaced() {}
};

class CKeymapSet {
public:
    explicit CKeymapSet(CTextEngine* engine) : m_engine(engine) {}
    virtual ~CKeymapSet() = default;

    // Null selects no built-in map (nothing matches until a file is loaded).
    void SetBuiltinMap(const CKeyMap* map) { m_builtin = map; }
    // Loads a .kbo file; a file that cannot be read or is malformed leaves the map in
    // force and answers false with the reason. An empty path returns to the built-in map.
    // A map loaded applies its lock-key wishes.
    bool LoadMapFile(const std::string& path, std::string* error);
    void FreeMap();
    // Toggles NumLock and CapsLock through the window side to the map's wishes (1 on, 0 off).
    void ApplyLockKeys();
    const CKeyMap* ActiveMap() const { return m_hasLoaded ? &m_loaded : m_builtin; }
    const std::string& MapPath() const { return m_path; }
    // The loaded map's source text; empty without a loaded map.
    std::string SourceText() const { return m_hasLoaded ? m_loaded.source : std::string(); }
    // An edited source text becomes the loaded map's and goes into its file; false with the
    // reason when the file cannot be written (the text then lives only in memory).
    bool StoreSourceText(const std::string& text, std::string* error);
    void SetUi(IKeymapUi* ui) { m_ui = ui; }
    // "AutoRepeat" and "UseWinStdKeys" of the engine's keyboard settings, section "Dec".
    void SerializeSettings(ISettingsStore* store);

    // The key event of a key message, with the tracked left and right modifier keys;
    // false for a message that carries no key (a dead character).
    bool BuildKeyEvent(const KEY_MESSAGE& message, KEY_EVENT* event);
    // A key typed in the session: answers true when a map entry took it.
    bool TranslateKey(const KEY_EVENT& event);
    // 1 a character, 3 a key with an action, 0 not the map's.
    virtual int ClassifyKey(const KEY_EVENT& event);
    void RunAction(const KEYMAP_ACTION& action);
    // The name of the PC key whose entry produces the key record (popup keyboard):
    // 0 named, -1 nothing to look for or no entry, -2 the entry is shadowed by another.
    int DescribeKey(std::string* out, const KEY_RECORD& key) const;
    // The target of key-code and character actions (the emulator's key tables).
    virtual void KeyPressed(const KEY_RECORD& key) { (void)key; }

protected:
    bool MatchOrImplicit(const KEY_EVENT& event, KEYMAP_ACTION* action, uint8_t* implicit);

    CTextEngine* m_engine;
    const CKeyMap* m_builtin = nullptr;
    CKeyMap m_loaded;
    bool m_hasLoaded = false;
    std::string m_path;
    bool m_matched = false;
    // Virtual-key events still to come from the window toggling a lock key: ignored.
    int m_skipKeys = 0;
    IKeymapUi* m_ui = nullptr;
    // Tracked modifier keys: left, right, either; for Shift, Control and Alt.
    bool m_mods[3][3] = {};
};

// The Wyse translator: key codes go to the Wyse key tables; unmapped Ctrl or Alt
// letters go to the terminal as control characters when it takes the Windows keys.
class CWyseKeymapSet : public CKeymapSet {
public:
    explicit CWyseKeymapSet(CTextEngine* engine);
    int ClassifyKey(const KEY_EVENT& event) override;
    void KeyPressed(const KEY_RECORD& key) override;
};
