// The window side of a text session's keyboard map: lock-key toggles through the
// session view, strings to the connection and macros of the session's scripts.
#pragma once

#include "textdoc.h"

struct IVBAScript;
class CKeymapScriptStorage;

class CTextKeymapUi : public IKeymapUi {
public:
    // moduleKey: the personality module whose string table has the busy-macro text.
    CTextKeymapUi(CTextDispDoc* doc, LPCSTR moduleKey) : m_doc(doc), m_moduleKey(moduleKey) {}
    void SimulateLockKey(int vk, bool force) override;
    bool IsLockKeyOn(int vk) override;
    void SendStringEvent(const std::string& text) override;
    // With the map's script engine, or else the session's scripts; refused with a message
    // while another macro runs.
    void RunMacro(const std::string& name) override;
    std::string KeyName(unsigned id) override;
    void OnMapReplaced() override { ReleaseEngine(); }

    // The host's keymap script engine over the loaded map's source text, kept until the map
    // goes; without an engine, or when it refuses the text, the map is freed (the built-in
    // map serves) and the answer is false.
    bool CompileMap(CKeymapSet* keymaps, int script, int argument);
    IVBAScript* Engine() const { return m_engine; }
    ~CTextKeymapUi() override { ReleaseEngine(); }

private:
    void ReleaseEngine();

    CTextDispDoc* m_doc;
    LPCSTR m_moduleKey;
    IVBAScript* m_engine = nullptr;
    CKeymapScriptStorage* m_storage = nullptr;
};
