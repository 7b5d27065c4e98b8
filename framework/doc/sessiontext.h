// A session's text capture and send, for callers that know only the host's
// abstract document (the headless mode): fire SESSION_EVENT_TEXTJOBS on the
// document's event manager with word 1 = ISessionTextJobs**; an emulator
// document fills it (no reference counting: valid while the document lives).
#pragma once

#include <windows.h>

#define SESSION_EVENT_TEXTJOBS "SessionGetTextJobs"

struct ISessionTextJobs {
    // Captures received data into path by the session's "Xfer-Text" settings
    // (which data, line ends, an existing file); FALSE when it cannot start.
    virtual BOOL StartCapture(LPCSTR path) = 0;
    // Sends the files of list (each path followed by "|") with the session's
    // line-end translation and pacing; FALSE when it cannot start.
    virtual BOOL StartSendFiles(LPCSTR list) = 0;
    // 0 idle, 1 sending, 2 capturing.
    virtual int GetTextTransferState() = 0;
    // Ends a running capture or send.
    virtual void StopTextTransfer() = 0;
};
