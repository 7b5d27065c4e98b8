// The interface a session drives a transfer-method object through.
#pragma once

#include <host/blockqueue.h>
#include <host/configstore.h>
#include <host/eventmgr.h>

ORVA_GUID(IID_ITransferMethod, 0x15EBC7D0, 0x15C1, 0x11CE, 0x87, 0x74, 0x00, 0x00, 0xC0, 0xA7, 0x24, 0x8B);

// Transfer states of GetState.
enum { XFER_STATE_IDLE = 0, XFER_STATE_SEND = 1, XFER_STATE_RECEIVE = 2, XFER_STATE_OTHER = 3 };
// Last results ("XferLastError").
enum { XFER_RESULT_SUCCESS = 1, XFER_RESULT_FAILED = 3, XFER_RESULT_ABORTED = 4 };

struct ITransferMethod : public IUnknown {
    virtual long STDMETHODCALLTYPE Initialize(IEventManager* events, IBlockQueue* sendQueue, IBlockQueue* receiveQueue,
                                              HWND sessionView, LANGID language) = 0;   // 3: 0 ready
    virtual long STDMETHODCALLTYPE GetInitOnCreate(long* out) = 0;                  // 4
    virtual long STDMETHODCALLTYPE Reserved1(long* out) = 0;                        // 5
    virtual long STDMETHODCALLTYPE Send(BOOL convert) = 0;                          // 6: 1 while busy
    virtual long STDMETHODCALLTYPE Receive(BOOL convert) = 0;                       // 7: 1 while busy
    virtual long STDMETHODCALLTYPE GetState(long* out) = 0;                         // 8
    virtual long STDMETHODCALLTYPE Abort() = 0;                                     // 9
    virtual long STDMETHODCALLTYPE LoadConfig(IConfigReadWrite* store) = 0;         // 10: 0 done
    virtual long STDMETHODCALLTYPE Properties(CWnd* parent) = 0;                    // 11: dialog result
    virtual long STDMETHODCALLTYPE UpdateMenu(long reserved) = 0;                   // 12
    virtual long STDMETHODCALLTYPE CommandMode(CWnd* parent) = 0;                   // 13
    virtual long STDMETHODCALLTYPE Reserved2(long a, long b, long c) = 0;           // 14
    virtual BOOL STDMETHODCALLTYPE IsCommandSupported(UINT command) = 0;            // 15
};

// Commands of the session menu a method serves.
enum { XFER_CMD_SEND = 1101, XFER_CMD_PROPERTIES = 1104, XFER_CMD_RECEIVE = 1106 };
// Messages to the session view: progress percent, and the progress window closed.
enum { XFER_MSG_PROGRESS = 0x815E, XFER_MSG_CLOSED = 0x815F };
