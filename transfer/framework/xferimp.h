// The transfer-method framework: CXferImp (events, settings, file selection,
// automation transfers, menu texts, result) and CXferBufferedImp (the
// method's queue ends in both data directions and the worker thread that
// owns them). Protocol classes derive from CXferBufferedImp.
#pragma once

#include <events.h>
#include <host/blockqueue.h>
#include <host/cvutil32.h>

#include "itransfer.h"
#include "xferstatus.h"

#include <atomic>

ORVA_EVENT_HANDLER(CXferShutdownHandler, OnXferShutdown, EVENTWORD, int);
ORVA_EVENT_HANDLER(CXferLastErrorHandler, GetLastResult, EVENTWORD, int);
ORVA_EVENT_HANDLER(CXferSetLastErrorHandler, SetLastResult, EVENTWORD, int);
ORVA_EVENT_HANDLER(CXferSetXferDirHandler, SetDefaultDirectory, LPCSTR, int);

// "XferMinMaxNotify" leaves the result word as it is.
class CXferMinMaxNotifyHandler : public CEventHandlerBase {
public:
    int Invoke(void** args) override
    {
        EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : nullptr;
        if (block)
            OnXferMinMaxNotify(BOOL(block[1]));
        return block ? 1 : 0;
    }
    virtual void OnXferMinMaxNotify(BOOL hide) = 0;
};

// Automation property slots (the dispatch table names them).
enum XferProperty {
    XP_KermitDuplicateFileWarning, XP_KermitCheckSumType, XP_KermitPacketSize,
    XP_XMODEMPacketSize, XP_XMODEMCheckSumType, XP_XMODEMStreaming,
    XP_YMODEMPacketSize, XP_YMODEMCheckSumType, XP_YMODEMStreaming,
    XP_IndFilePacketSize, XP_IndFileHostEnvironment, XP_IndFileRecordFormat, XP_IndFileLogicalRecordLength,
    XP_IndFileLocalFileFormat, XP_IndFileEnableCRLFHandling, XP_IndFilePromptBeforeOverwrite,
    XP_IndFileStartupTimeout, XP_IndFileResponseTimeout, XP_IndFileAdditionalCommands, XP_IndFileTSOBlockSize,
    XP_IndFileTSOAllocationUnits, XP_IndFileTSOAUPrimary, XP_IndFileTSOAUSecondary, XP_IndFileTSOAverageBlockSize,
};

// What a module tells the framework about itself.
struct XferModuleInfo {
    LPCSTR moduleKey;      // "TransferMethod\\ZMODEM"
    LPCSTR protocolName;   // "ZMODEM"
    UINT helpFileId;       // string id of the help file
};

class CXferImp : public CXferShutdownHandler,
                 public CLangChangeEventHandler,
                 public CConfigUsingFileHandler,
                 public CXferStatusOwner,
                 public CXferLastErrorHandler,
                 public CXferSetLastErrorHandler,
                 public CXferMinMaxNotifyHandler,
                 public CXferSetXferDirHandler {
public:
    explicit CXferImp(const XferModuleInfo& module);
    ~CXferImp() override;

    int OnXferShutdown(EVENTWORD) override { return Stop(); }
    virtual int Initialize(HWND sessionWindow, IEventManager* events, IBlockQueue* sendQueue,
                           IBlockQueue* receiveQueue, LANGID language);
    virtual int StartSend(BOOL convert);
    virtual int StartReceive(BOOL convert);
    virtual int Stop() { return 0; }
    virtual int Abort() { return 0; }
    virtual int GetState(long* out) { *out = state; return 0; }
    virtual int OpenCommandMode(CWnd*) { return 1; }
    virtual int ExecuteCommand(LPCSTR) { return 0; }
    virtual INT_PTR Properties(CWnd*) { return 0; }
    virtual BOOL AutoSend(LPCSTR names, LPCSTR asName);
    virtual BOOL AutoReceive(LPCSTR names, LPCSTR asName);
    // Automation protocol properties: getters answer 0 or "", setters do nothing.
    virtual long GetProperty(XferProperty, CString* text) { if (text) text->Empty(); return 0; }
    virtual void SetProperty(XferProperty, long, LPCSTR) {}
    virtual void SetupOption(LPCSTR, LPCSTR) {}
    virtual int UpdateMenu(long) = 0;
    virtual UINT GetSendCaptionId() = 0;
    virtual UINT GetReceiveCaptionId() = 0;
    virtual UINT GetReceivePromptId() { return 59153; }
    virtual UINT GetSendPromptId() { return 59154; }
    virtual BOOL AllowsMultipleFiles() { return TRUE; }
    virtual BOOL OverwriteWithoutPrompt() { return FALSE; }
    virtual BOOL SenderSuppliesName() { return TRUE; }
    virtual void OnFilesSelected() {}
    // On the UI thread; a headless host answers with the default button.
    virtual int ShowMessage(const CLocalizedString& text, const CLocalizedString& caption, UINT style);
    virtual UINT GetFileDialogTemplate() { return 1015; }
    virtual BOOL IsCommandSupported(UINT id) { return id == XFER_CMD_SEND || id == XFER_CMD_PROPERTIES || id == XFER_CMD_RECEIVE; }
    virtual int DoSend() = 0;
    virtual int DoReceive() = 0;
    virtual int DoOtherRequest() { return 1; }
    virtual int OnIdleData(BYTE**, BYTE**) { return 0; }

    // Handlers.
    int LangChangeCommand(DWORD langID) override;
    BOOL WriteConfigToFile(IConfigReadWrite*) override { return FALSE; }
    BOOL ReadConfigFromFile(IConfigReadWrite*) override { return FALSE; }
    void AbortTransfer() override;
    void StatusClosed() override {}
    int AnswerQuestion(const CString& text, const CString& caption, UINT style) override
    {
        return ShowMessage(CLocalizedString(text), CLocalizedString(caption), style);
    }
    int GetLastResult(EVENTWORD) override { return result; }
    int SetLastResult(EVENTWORD code) override { result = int(code); return result; }
    void OnXferMinMaxNotify(BOOL hide) override { if (status) status->HideDialog(hide); }
    int SetDefaultDirectory(LPCSTR dir) override { defaultDirectory = dir ? dir : ""; return 0; }

    BOOL SetFileNames(LPCSTR names, LPCSTR asName);
    void SetTransferDirectory();
    BOOL SetMenuText(CMenu* menu, CString& kept, UINT command, UINT stringId);
    BOOL RemoveMenuItem(CMenu* menu, UINT command);
    // The menu of the main window, or null.
    static CMenu* MainMenu();
    CString LoadText(UINT id) const { return CLocalizedString(id, module.moduleKey, LANGID(language)); }

    const XferModuleInfo& module;
    IEventManager* events = nullptr;
    HWND sessionWindow = nullptr;
    DWORD language = 0x409;
    CXferStatus* status = nullptr;
    std::atomic<int> state{XFER_STATE_IDLE};
    std::atomic<int> result{XFER_RESULT_ABORTED};
    CString names, asName;
    int fileCount = 0;
    LONGLONG totalSize = 0;
    BOOL convert = FALSE;
    CString lastDirectory, hostDirectory;
    CXferFileList fileList;
    CString sendMenuText, receiveMenuText, propertiesMenuText;
    CString defaultDirectory;

protected:
    BOOL SelectFiles(BOOL send);
    // A transfer was asked for: the worker, if any, starts on it now.
    virtual void WakeWorker() {}
    void ReleaseSubscriptions();
    BOOL RunModal();   // the automation loop: until the transfer ends

    CEventSubscription* subscriptions[6] = {};
};

class CXferBufferedImp : public CXferImp {
public:
    explicit CXferBufferedImp(const XferModuleInfo& module);
    ~CXferBufferedImp() override;

    int Initialize(HWND sessionWindow, IEventManager* events, IBlockQueue* sendQueue, IBlockQueue* receiveQueue,
                   LANGID language) override;
    int Stop() override;

    // Worker thread: one block of host data (0 none, -1 failed), copied and freed.
    int ReadHostBlock(BYTE* buffer, int size, DWORD waitMs);
    // Worker thread: data to the host in blocks of at most 1,024 bytes; a
    // full queue is waited on (never dropped). Bytes handed over, -1 when no
    // block could be allocated.
    int WriteHostBlocks(const BYTE* data, int length, DWORD waitMs);
    // Set when the worker must give up every wait.
    HANDLE StopEvent() const { return stopEvent; }
    BOOL Running() const { return running; }
    void FlushHostInput();
    // After Stop ended the worker in the middle of a transfer: the protocol
    // class ends what it had running (the state is then set idle).
    virtual void EndInterrupted() {}

    IBlockWriter* toSession = nullptr;
    IBlockReader* fromHost = nullptr;
    IBlockWriter* toHost = nullptr;
    IBlockReader* fromSession = nullptr;

protected:
    BOOL CreateHostQueues();
    BOOL StartWorker();
    void RunRequest();
    void DrainIdleData();
    void ReleaseEnds();
    static UINT TransferWorkerThread(LPVOID param);
    void WakeWorker() override;
    // The idle worker's wait for blocks in either direction, a request or the
    // stop (bounded by ms): on a condition of a slim lock, which costs no
    // round trip to the server as an event does under Wine.
    void WaitWork(DWORD ms);
    class CWakeOnData : public CBlockReaderCallback {
    public:
        explicit CWakeOnData(CXferBufferedImp* imp) : owner(imp) {}
        void OnDataAvailable(BOOL) override { owner->WakeWorker(); }

    private:
        CXferBufferedImp* owner;
    };
    CWakeOnData wakeOnData{this};
    SRWLOCK workLock = SRWLOCK_INIT;
    CONDITION_VARIABLE workWaiting = CONDITION_VARIABLE_INIT;
    BOOL workPending = FALSE;   // under workLock

    CEventSubscription* dirSubscription = nullptr;
    IBlockQueue* sendQueue = nullptr;
    IBlockQueue* receiveQueue = nullptr;
    CWinThread* worker = nullptr;
    std::atomic<BOOL> running{FALSE};
    BOOL sendQueueAttached = FALSE, receiveQueueAttached = FALSE;
    HANDLE stopEvent = nullptr;
    CommDataBlock* pending = nullptr;   // a host block partly read
    DWORD pendingOffset = 0;
};
