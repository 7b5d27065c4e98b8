// The window side of a text session's keyboard map: lock-key toggles through the
// session view, strings to the connection and macros of the session's scripts.
#pragma once

#include "textdoc.h"

class CTextKeymapUi : public IKeymapUi {
public:
    // moduleKey: the personality module whose string table has the busy-macro text.
    CTextKeymapUi(CTextDispDoc* doc, LPCSTR moduleKey) : m_doc(doc), m_moduleKey(moduleKey) {}
    void SimulateLockKey(int vk, bool force) override;
    bool IsLockKeyOn(int vk) override;
    void SendStringEvent(const std::string& text) override;
    // Refused with a message while another macro of the session runs.
    void RunMacro(const std::string& name) override;

private:
    CTextDispDoc* m_doc;
    LPCSTR m_moduleKey;
};
