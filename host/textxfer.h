// The text capture and send module (textxfer.dll): the interface a session's
// capture object drives it through, and the text-transfer settings record.
#pragma once

#include "blockqueue.h"
#include "eventmgr.h"

ORVA_GUID(CLSID_TextTransfer, 0x78E5D7C5, 0xF8B5, 0x11CE, 0x9E, 0x3B, 0x00, 0x00, 0xC0, 0xF4, 0x84, 0x0D);
ORVA_GUID(IID_ITextTransfer,  0x78E5D7C6, 0xF8B5, 0x11CE, 0x9E, 0x3B, 0x00, 0x00, 0xC0, 0xF4, 0x84, 0x0D);

// Line-end handling when sending (TranEOL).
enum { TEXT_SEND_ASIS = 0, TEXT_SEND_CR = 1, TEXT_SEND_CRLF = 2, TEXT_SEND_LF = 3, TEXT_SEND_CRNUL = 5 };
// Line-end handling when capturing (CapEOL).
enum { TEXT_CAP_ASIS = 0, TEXT_CAP_DROPLF = 1, TEXT_CAP_CRLF = 2, TEXT_CAP_DROPCR = 3, TEXT_CAP_BYTYPE = 4 };
// An existing capture file (CapOverWrite).
enum { TEXT_CAP_OVERWRITE = 0, TEXT_CAP_APPEND = 1, TEXT_CAP_ASK = 2 };
// Job states (ITextTransfer::GetState).
enum { TEXT_STATE_IDLE = 0, TEXT_STATE_SENDING = 1, TEXT_STATE_CAPTURING = 2 };

// Fifteen words; the document and the module copy it whole.
struct CTextxferConfig {
    int TranEOL = 0;
    CString TranBlankReplace;      // key notation; empty: none
    CString sendFileList;          // paths, each followed by "|"
    int CapEOL = 0;
    int CapCopyScreen = 0;
    CString CapDefFileName = "Capture";
    CString capturePath;
    int CapFileType = 0;           // 1 every received byte, 0 displayed text
    int CapOverWrite = TEXT_CAP_ASK;
    CString screenText;
    int screenTextLength = 0;
    int reserved = 0;
    int convert = 0;               // 1: "XlateBufferEvent" on every block
    CView* view = nullptr;
    HWND viewWindow = nullptr;     // parent of the file-exists question
};
static_assert(sizeof(CTextxferConfig) == 15 * sizeof(void*) || sizeof(void*) == 8,
              "CTextxferConfig is fifteen words");

// The argument of "CommCaptureToFile".
struct TextCaptureArgs {
    const char* text;
    EVENTWORD length;
};

#define TEXTXFER_EVENT_GETCONFIG "CommGetTextxferConfig"
#define TEXTXFER_EVENT_SETCONFIG "CommSetTextxferConfig"
#define TEXTXFER_EVENT_CAPTURE "CommCaptureToFile"
#define TEXTXFER_SECTION "Xfer-Text"

struct ITextTransfer : public IUnknown {
    virtual long STDMETHODCALLTYPE Initialize(IEventManager* events) = 0;                       // 3: always 1
    // 0 when the job's worker runs, 1 on failure (no job then).
    virtual long STDMETHODCALLTYPE Start(BOOL send, IBlockQueue* queue) = 0;                    // 4
    // text: a malloc block that the object frees, or null to send config->sendFileList.
    virtual long STDMETHODCALLTYPE SetSendRequest(const CTextxferConfig* config, char* text, int length) = 0;  // 5
    virtual long STDMETHODCALLTYPE SetCaptureRequest(const CTextxferConfig* config) = 0;       // 6
    virtual long STDMETHODCALLTYPE Reserved1(long* out) = 0;                                    // 7
    virtual long STDMETHODCALLTYPE Stop() = 0;                                                  // 8
    virtual long STDMETHODCALLTYPE GetState() = 0;                                              // 9
};
