// The FTP utility that sessions start through CHostApp::StartUtility("FTP").
// The stand-in in orvacomp.dll reads the hand-over key that the session
// writes before the start and keeps what it found for the caller to check.
#pragma once

#include <host/eventmgr.h>

ORVA_GUID(CLSID_FtpUtility, 0x5D0E4A61, 0x8B32, 0x4C7E, 0x9F, 0x1A, 0x6E, 0x2B, 0x71, 0x04, 0xC3, 0x58);
ORVA_GUID(IID_IFtpUtility,  0x5D0E4A62, 0x8B32, 0x4C7E, 0x9F, 0x1A, 0x6E, 0x2B, 0x71, 0x04, 0xC3, 0x58);

// The volatile key a session fills for the FTP utility while it starts (HKLM).
#define FTP_HANDOVER_KEY "Software\\Orvanel\\Corvalin Office\\7.0\\DLLs\\FTP.DLL\\Settings"
// Where the stand-in keeps what it read at its last start (HKCU): values
// DefaultHost, DefaultMode, DefaultXferMode, Language, Started (1).
#define FTP_STANDIN_STATE_KEY "Software\\Orvanel\\FtpStandIn"

struct IFtpUtility : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Start(IEventManager* events, LANGID language, int reserved) = 0;  // 3
};
