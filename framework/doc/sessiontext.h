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

// A screen row's attributes, for the same callers: fire
// SESSION_EVENT_SCREENATTRS with word 1 = SessionRowAttributes*; an emulator
// document writes one code per cell of the row (row 0 the top of the page
// the screen text is read from) and sets written, or leaves it -1.
#define SESSION_EVENT_SCREENATTRS "SessionGetScreenAttrs"

struct SessionRowAttributes {
    int row;
    int capacity;   // characters at codes
    char* codes;
    int written;    // -1: the document has no attributes to give
};

// The attribute bits a cell's code is made of, the same for every personality.
enum : unsigned {
    SESSION_ATTR_BOLD = 0x01,
    SESSION_ATTR_UNDERLINE = 0x02,
    SESSION_ATTR_BLINK = 0x04,
    SESSION_ATTR_REVERSE = 0x08,
    SESSION_ATTR_DIM = 0x10,
    SESSION_ATTR_CONCEALED = 0x20,
};

// One printable character per cell: the bits as a digit of base 64, so the
// first four bits read as a hex digit ("0" plain, "1" bold, "9" bold and reverse).
inline char SessionAttributeCode(unsigned bits)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
    return digits[bits & 0x3F];
}
