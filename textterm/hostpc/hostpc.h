// The host-to-PC extension commands (ESC | and a command character): drive and
// directory listings, free space, directory creation, environment variables,
// the last transfer's result, the session's buttons palette and mouse actions,
// and session macros. Every command is off unless the user allowed host
// commands; UNC paths and device names are refused; every reply is framed
// (RS o @ CODE SP data |) and bounded, a '|' in the data sent as "~`".
#pragma once
#include <windows.h>

#include <string>

#include "host_ext.h"

// What the commands reach outside the engine. The session document
// implements it (CDocHostPCSession); a test may give its own.
class CHostExtCommandsImpl;
class IHostPCSession {
public:
    virtual ~IHostPCSession() = default;
    // Called once by the command object that owns this session link.
    virtual void Attach(CHostExtCommandsImpl* commands) {}
    virtual bool AreHostCommandsEnabled() = 0;
    // The result the transfer side gives when none was stored ("XferLastError").
    virtual int QueryLastTransferError() { return 0; }
    virtual void SetEventAction(int button, int modifiers, int action, BOOL eol, BOOL buttons, BOOL screen) {}
    virtual BOOL LoadButtons(LPCSTR name) { return FALSE; }
    virtual BOOL UnloadButtons() { return FALSE; }
    virtual void RunMacro(const std::string& name, const std::string& arguments) {}
    virtual void RunMacroBuffer(const std::string& text) {}
};

class CHostExtCommandsImpl : public CHostExtCommands {
public:
    enum { REPLY_MAX = 256 };
    // Takes session (may be null: then every command is off).
    CHostExtCommandsImpl(CTextEngine* engine, IHostPCSession* session);
    ~CHostExtCommandsImpl() override;

    bool IsEnabled() override;
    void Command(char code, const std::string& params) override;

    // "XferSetLastError": the result of the transfer that just ended.
    int OnSetLastError(int result);
    virtual void DriveStatus(const std::string& path);
    virtual void FirstDirEntry(const std::string& pattern, bool longForm, bool hidden);
    virtual void NextDirEntry();
    virtual void MakeDir(const std::string& path);
    virtual void LastTransferStatus();
    virtual void DriveList();
    virtual void EnvAll(bool restart);
    virtual void EnvName(const std::string& name);
    virtual void LocactTerm(int op, int modifiers, int action, int b3, int b4, int b5);
    virtual void ButtonPalette(const std::string& name, int mode);
    virtual void RunVBAMacro(const std::string& text);
    virtual void RunVBABuffer(const std::string& text);
    // Frames and sends code and data, cut to the reply buffer (never in an escape).
    void SendReply(const char* code, const std::string& data);
    std::string FormatDirEntry(const WIN32_FIND_DATAA* found, int status);

    // A path the commands may touch: not UNC, no device namespace, no device name.
    static bool IsSafePath(const std::string& path);
    // The environment escape: control bytes, '~' and 0x80-0x9F as '~' pairs.
    static std::string EscapeEnv(const std::string& entry);

private:
    void CloseSearch();
    bool NextVisible(WIN32_FIND_DATAA* found);

    IHostPCSession* m_session;  // owned
    HANDLE m_search = INVALID_HANDLE_VALUE;
    bool m_searchHidden = false;
    bool m_long = false;
    std::string m_searchCode;   // "RWDS" or "RWDX"
    std::string m_prefix;       // directory part of the search pattern
    int m_envIndex = 0;
    int m_lastTransfer = 0;
};
