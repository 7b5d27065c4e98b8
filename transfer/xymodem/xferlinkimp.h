// The framework level of the methods that run a communications-kit engine:
// the kit's link over the method's queue ends (CXferComLink), the kit's
// monitor feeding the status window (CXferMonitor), and CXferLinkImp, which
// runs one engine per transfer on the worker thread with the line switched
// for the transfer.
#pragma once

#include <host/commtypes.h>
#include <xferimp.h>

#include <commkit/gfcomlink.h>
#include <commkit/gfengines.h>
#include <commkit/gfmonitor.h>

#include <mutex>

#ifdef ORVA_XFERLINK_EXPORTS
#define ORVA_XFERLINK_API __declspec(dllexport)
#else
#define ORVA_XFERLINK_API
#endif

// The kit's byte line over the queue ends of a CXferBufferedImp. A separate
// base so that it exists before GFComLink is given it.
class CXferQueueLine : public GFByteLink {
public:
    explicit CXferQueueLine(CXferBufferedImp* owner) : owner(owner) {}
    int Read(unsigned char* buf, int size, int timeoutMs) override;
    int Write(const unsigned char* data, int n) override;
    bool Cancelled() override { return !owner->Running(); }

    CXferBufferedImp* owner;
};

class ORVA_XFERLINK_API CXferComLink : private CXferQueueLine, public GFComLink {
public:
    CXferComLink(CXferBufferedImp* owner, BOOL immediate, int transmitSize);
    ~CXferComLink() override;

    int Close() override;
    // Drops buffered output (transmit 1) or input (0) and tells the line with "CommFlush".
    int ClearLink(int transmit, int n) override;

    CXferBufferedImp* Owner() const { return owner; }
};

class CXferMonitor : public GFMonitor {
public:
    CXferMonitor(CXferStatus* status, UINT sendCaption, UINT receiveCaption, int fileCount, LONGLONG totalSize);
    ~CXferMonitor() override;

    void Start(bool isSending) override;
    int Report(int code) override;
    bool ConfirmOverwrite(const char* path) override;
    void UpdateStatus();

    CXferStatus* status;
    UINT sendCaption, receiveCaption;
    HANDLE stop = nullptr;                   // ends a wait for the user's answer
    CString questionText, questionCaption;   // "%s" stands for the path
};

class CXferLinkImp : public CXferBufferedImp {
public:
    explicit CXferLinkImp(const XferModuleInfo& module);
    ~CXferLinkImp() override;

    int Abort() override;
    int DoSend() override;
    int DoReceive() override;
    void StatusClosed() override;

    virtual UINT GetSendStatusCaptionId() { return GetSendCaptionId(); }
    virtual UINT GetReceiveStatusCaptionId() { return GetReceiveCaptionId(); }
    virtual int ProtocolSend(GFSerial& serial, CXferMonitor& monitor) = 0;
    virtual int ProtocolReceive(GFSerial& serial, CXferMonitor& monitor) = 0;
    virtual BOOL FlushEveryByte() { return TRUE; }
    // The question asked before a received file replaces one that exists.
    virtual UINT GetOverwriteQuestionId() = 0;

    // Called by the engine with every data block; direction is the kit's.
    void XlateBuffer(unsigned char* data, int length, int direction);
    // Saves the line settings and switches the line for a transfer.
    void SaveAndSetLineConfig();

    struct TranslateHook : GFTranslateHook {
        CXferLinkImp* owner = nullptr;
        void XlateBuffer(unsigned char* data, int length, int direction) override
        {
            owner->XlateBuffer(data, length, direction);
        }
    } translateHook;

    XferLineConfig savedLine = {1, 8, 0, 0, 0, 0, 0};
    BOOL lineSaved = FALSE;

protected:
    int RunTransfer(BOOL sending);
    void RestoreLine();
    BOOL FireLine(LPCSTR name, XferLineConfig* config);

    std::mutex monitorLock;   // Abort (UI thread) against the worker's monitor
    CXferMonitor* monitor = nullptr;
    std::mutex lineLock;
};
