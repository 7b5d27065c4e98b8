// CTextXfer: the text capture and send object of textxfer.dll.
#pragma once

#include <host/textxfer.h>
#include <host/cvutil32.h>
#include <events.h>
#include <afxmt.h>

#include <atomic>
#include <string>

ORVA_EVENT_HANDLER(CGetTextxferConfigHandler, GetTextxferConfig, CTextxferConfig*, EVENTWORD);
ORVA_EVENT_HANDLER(CSetTextxferConfigHandler, SetTextxferConfig, CTextxferConfig*, EVENTWORD);
ORVA_EVENT_HANDLER(CCaptureToFileHandler, CaptureToFile, TextCaptureArgs*, EVENTWORD);

// "RecordIncomingDataEvent": {bytes, length} of each block the session
// received, fired on the communication side's thread before the hand-over.
struct ReceivedDataArgs {
    const BYTE* data;
    DWORD length;
};
// It only watches: the block's result word stays what other handlers made it.
class CReceivedDataHandler : public CEventHandlerBase {
public:
    int Invoke(void** args) override
    {
        EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : nullptr;
        if (block)
            OnReceivedData(reinterpret_cast<ReceivedDataArgs*>(block[1]));
        return 1;
    }
    virtual void OnReceivedData(ReceivedDataArgs* args) = 0;
};

#define TEXTXFER_MODULE_KEY "Textxfer"

typedef void (*TEXTXFER_RELEASE)();

class CTextXfer : public ITextTransfer,
                  public CGetTextxferConfigHandler,
                  public CSetTextxferConfigHandler,
                  public CCaptureToFileHandler,
                  public CConfigUsingFileHandler,
                  public CLangChangeEventHandler,
                  public CReceivedDataHandler {
public:
    explicit CTextXfer(TEXTXFER_RELEASE releaseCallback);
    ~CTextXfer() override;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ITextTransfer
    long STDMETHODCALLTYPE Initialize(IEventManager* events) override;
    long STDMETHODCALLTYPE Start(BOOL send, IBlockQueue* queue) override;
    long STDMETHODCALLTYPE SetSendRequest(const CTextxferConfig* config, char* text, int length) override;
    long STDMETHODCALLTYPE SetCaptureRequest(const CTextxferConfig* config) override;
    long STDMETHODCALLTYPE Reserved1(long* out) override;
    long STDMETHODCALLTYPE Stop() override;
    long STDMETHODCALLTYPE GetState() override;

    // Named events
    EVENTWORD GetTextxferConfig(CTextxferConfig* config) override;
    EVENTWORD SetTextxferConfig(CTextxferConfig* config) override;
    EVENTWORD CaptureToFile(TextCaptureArgs* args) override;
    BOOL DoConfig(IConfigReadWrite* store) override;
    BOOL WriteConfigToFile(IConfigReadWrite*) override { return 0; }
    BOOL ReadConfigFromFile(IConfigReadWrite*) override { return 0; }
    int LangChangeCommand(DWORD langID) override;
    void OnReceivedData(ReceivedDataArgs* args) override;

    void ExchangeTextConfig(IConfigReadWrite* store);

private:
    static UINT TextXferThread(LPVOID param);
    void RunWorker();
    void StopWorker();
    BOOL StartWorker();
    void ReleaseAll();
    void DetachPair();
    void EndJob();
    BOOL OpenCaptureFile();
    void CloseCaptureFile();
    int AskFileExists(const CString& path, HWND parent);
    void WriteCapture(const BYTE* data, int count);
    void WriteCaptureLocked(const BYTE* data, int count);
    int SendTextFiles();
    int SendOutput(std::string& output, int eol);
    int PutOutputBlock(const char* data, size_t length);
    BOOL Pause(LONG ms);
    // The echo waits of the pacing record: arm for a byte (or ECHO_LINE_END
    // for a CR or LF) before the block goes out, then wait for it.
    enum { ECHO_NONE = -1, ECHO_LINE_END = 256 };
    void ArmEcho(int want);
    BOOL WaitEcho(LONG ms);
    void Translate(BYTE* data, size_t length, int direction);
    void PostErrorMessage(UINT stringID);

    CWinThread* worker = nullptr;
    IBlockWriter* writer = nullptr;
    IBlockReader* reader = nullptr;
    IBlockQueue* sessionQueue = nullptr;
    std::atomic<int> running{0};
    CCriticalSection lock;                  // the capture file: open, write, close
    CFile file;
    char* sendText = nullptr;
    int sendLength = 0;
    std::atomic<int> sendPending{0}, capturePending{0}, fileOpen{0}, attached{0};
    std::atomic<int> state{TEXT_STATE_IDLE};
    int promptAnswer = 0;
    CTextxferConfig settings;
    CommPaceConfig pace{};                  // fetched with each send request
    CEventSubscription* subscriptions[6] = {};
    std::atomic<int> echoWant{ECHO_NONE};   // what the received data must hold
    HANDLE echoEvent;                       // set when it arrived
    int mode = 0;
    std::atomic<LONG> refCount{1};
    TEXTXFER_RELEASE releaseCallback;
    IEventManager* eventManager = nullptr;
    HANDLE stopEvent;                       // set while a job is being stopped
    HWND uiWindow = nullptr;                // receives the worker's questions and messages
    bool writeFailed = false;
    int lastCaptured = -1;                  // under lock: the byte before the next write               // under lock: the capture is ending after an error
};
