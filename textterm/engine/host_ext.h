// Hook for the host-to-PC extension commands (ESC | ...). They are off unless the
// user turns them on; this base answers nothing. A later implementation derives
// from it and is created by the screen operations.
#pragma once
#include <string>

class CTextEngine;

class CHostExtCommands {
public:
    explicit CHostExtCommands(CTextEngine* engine) : m_engine(engine) {}
    virtual ~CHostExtCommands() = default;
    virtual bool IsEnabled() { return false; }
    // code: the byte after ESC |; params: the collected parameter bytes.
    virtual void Command(char code, const std::string& params) { (void)code; (void)params; }

protected:
    CTextEngine* m_engine;
};
