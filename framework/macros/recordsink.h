// The session's link to the macro recorder: thirteen named events of the
// session forwarded to the recorder, which is made on the first start.
#pragma once

#include <events.h>
#include <host/components.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// Word 1 of "RecordOutgoingDataEvent" and "RecordIncomingDataEvent".
struct RecordDataArgs {
    const BYTE* pBytes;
    int nLength;
};
// Word 1 of "RecordStartRecordingEvent".
struct RecordStartArgs {
    EVENTWORD script;        // IVBAScript* the macro goes into
    EVENTWORD name;          // LPCSTR
    EVENTWORD description;   // LPCSTR
};

// Recording states as the recorder reports them.
enum { RECSTATE_IDLE = 0, RECSTATE_RECORDING = 1, RECSTATE_PAUSED = 2 };

ORVA_EVENT_HANDLER(CRecordOutgoingDataHandler, OnRecordOutgoingData, RecordDataArgs*, int);
ORVA_EVENT_HANDLER(CRecordIncomingDataHandler, OnRecordIncomingData, RecordDataArgs*, int);
ORVA_EVENT_HANDLER(CRecordFileSendHandler, OnRecordFileSend, EVENTWORD, int);
ORVA_EVENT_HANDLER(CRecordFileReceiveHandler, OnRecordFileReceive, EVENTWORD, int);
ORVA_EVENT_HANDLER(CRecordSynchKeyHandler, OnRecordSynchKey, EVENTWORD, int);
ORVA_EVENT_HANDLER(CRecordNewScreenHandler, OnRecordNewScreen, EVENTWORD, int);
ORVA_EVENT_HANDLER(CRecordCommandModeHandler, OnRecordCommandMode, EVENTWORD, int);
ORVA_EVENT_HANDLER(CRecordRawCommandHandler, OnRecordRawCommand, EVENTWORD, int);
ORVA_EVENT_HANDLER(CRecordSynchOutgoingDataHandler, OnRecordSynchOutgoingData, EVENTWORD*, int);
ORVA_EVENT_HANDLER(CRecordStartRecordingHandler, StartRecording, RecordStartArgs*, int);
ORVA_EVENT_HANDLER(CRecordStopRecordingHandler, StopRecording, int, int);
ORVA_EVENT_HANDLER(CRecordPauseRecordingHandler, OnRecordPause, int, int);
ORVA_EVENT_HANDLER(CRecordGetRecordingStateHandler, GetRecordingState, int*, int);

// Threads: the recorder is made, called and released on the thread that
// attached the sink (the UI thread). Data and transfer notices fired on
// another thread (the receive pump, a transfer worker) are copied into a
// queue and handed to the recorder from that thread's message queue, so
// their order with the UI thread's own notices is kept. Typed data reach the
// recorder only while it records (not while idle or paused).
class CMacroRecordSink : public CRecordOutgoingDataHandler,
                         public CRecordIncomingDataHandler,
                         public CRecordFileSendHandler,
                         public CRecordFileReceiveHandler,
                         public CRecordSynchKeyHandler,
                         public CRecordNewScreenHandler,
                         public CRecordCommandModeHandler,
                         public CRecordRawCommandHandler,
                         public CRecordSynchOutgoingDataHandler,
                         public CRecordStartRecordingHandler,
                         public CRecordStopRecordingHandler,
                         public CRecordPauseRecordingHandler,
                         public CRecordGetRecordingStateHandler {
public:
    enum { EVENT_COUNT = 13 };

    CMacroRecordSink();
    virtual ~CMacroRecordSink();
    CMacroRecordSink(const CMacroRecordSink&) = delete;
    CMacroRecordSink& operator=(const CMacroRecordSink&) = delete;

    // Keeps the manager and subscribes the thirteen events; answers 0.
    int Attach(IEventManager* events);
    BOOL HasRecorder() const { return m_recorder != nullptr; }

    // Handlers (word 1 in, word 0 out).
    int OnRecordOutgoingData(RecordDataArgs* args) override;
    int OnRecordIncomingData(RecordDataArgs* args) override;
    int OnRecordFileSend(EVENTWORD word) override;
    int OnRecordFileReceive(EVENTWORD word) override;
    int OnRecordSynchKey(EVENTWORD word) override;
    int OnRecordNewScreen(EVENTWORD) override;
    int OnRecordCommandMode(EVENTWORD word) override;
    int OnRecordRawCommand(EVENTWORD word) override;
    int OnRecordSynchOutgoingData(EVENTWORD* words) override;
    int StartRecording(RecordStartArgs* args) override;
    int StopRecording(int abort) override;
    int OnRecordPause(int pause) override;
    int GetRecordingState(int* state) override;

private:
    // A notice fired off the owning thread, waiting for it.
    struct Pending {
        int kind;              // RECORD_OUT, RECORD_IN, RECORD_FILESEND, RECORD_FILERECEIVE
        std::string bytes;     // data, or the file name text
    };
    IMacroRecorder* m_recorder = nullptr;
    IEventManager* m_events = nullptr;
    std::unique_ptr<CEventSubscription> m_subs[EVENT_COUNT];
    DWORD m_ownerThread;
    HWND m_window = nullptr;                 // receives the queue's wake-up
    std::mutex m_queueLock;
    std::deque<Pending> m_queue;
    bool m_wakePosted = false;
    std::atomic<int> m_state{RECSTATE_IDLE}; // the recorder's state as last seen here
    std::atomic<bool> m_hasRecorder{false};

    bool OnOwnerThread() const { return ::GetCurrentThreadId() == m_ownerThread; }
    int Forward(HRESULT hr) const { return hr != S_OK ? 1 : 0; }
    // Copies a notice from another thread and wakes the owner; 1 when dropped.
    int Queue(int kind, const void* bytes, size_t length);
    // Hands every queued notice to the recorder (owner thread).
    void Drain();
    int Deliver(const Pending& p);
    // A transfer's file notice: from another thread its names are copied.
    int FileNotice(int kind, EVENTWORD word);
    int RefreshState();
    void ShowMessage(UINT id);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};
