/*
 * Turns the session's named recording events into calls on a macro recorder. Attach comes first:
 * it fixes the owner thread, creates a message-only window and subscribes the handlers, and
 * StartRecording then creates the recorder on demand. Data and file notices fired on other threads
 * go through Queue and a posted wake-up to WindowProc, then Drain and Deliver. Owner-thread
 * handlers drain that queue before their own recorder call, so earlier notices go first. m_state
 * caches the recorder's state for other threads and decides whether outgoing data are passed on.
 */
#include "recordsink.h"

#include "macrores.h"

#include <afxwin.h>
#include <host/cvutil32.h>
#include <modstart.h>

namespace {

enum { RECORD_OUT, RECORD_IN, RECORD_FILESEND, RECORD_FILERECEIVE };

// Notices waiting for the owner thread beyond this many are dropped.
const size_t kMaxQueued = 1024;
const char kWindowClass[] = "OrvaMacroRecordSink";
const UINT kWakeMessage = WM_APP + 1;

// Index i here belongs to handlers[i] in Attach, so the two lists must keep the same order and
// length.
const char* const kEventNames[CMacroRecordSink::EVENT_COUNT] = {
    "RecordOutgoingDataEvent",   "RecordIncomingDataEvent",      "RecordFileSendEvent",
    "RecordFileReceiveEvent",    "RecordSynchKeyEvent",          "RecordNewScreenEvent",
    "RecordCommandModeEvent",    "RecordRawCommandEvent",        "RecordSynchOutgoingDataEvent",
    "RecordStartRecordingEvent", "RecordStopRecordingEvent",     "RecordPauseRecordingEvent",
    "RecordGetRecordingStateEvent",
};

// Finds the module that contains this function by its address, so the window class belongs to the
// right module even when the code sits in a DLL. The reference count is left unchanged, so there
// is nothing to free.
HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

}  // namespace

CMacroRecordSink::CMacroRecordSink() : m_ownerThread(::GetCurrentThreadId()) {}

CMacroRecordSink::~CMacroRecordSink()
{
    // An unfinished recording is aborted while the recorder and the event manager are both still
    // held, because StopRecording uses both.
    if (m_events && OnOwnerThread())
        StopRecording(1);
    // Each unsubscription waits for a handler running on another thread.
    for (auto& sub : m_subs)
        sub.reset();
    // Goes only after the subscriptions, since a handler still running in Queue may post to this
    // window.
    if (m_window)
        ::DestroyWindow(m_window);
    m_queue.clear();
    m_hasRecorder = false;
    // The recorder was given the event manager in Init, so it is released before the manager.
    if (m_recorder)
        m_recorder->Release();
    if (m_events)
        m_events->Release();
}

int CMacroRecordSink::Attach(IEventManager* events)
{
    // A second Attach changes nothing and still answers 0; the first manager stays.
    if (!events || m_events)
        return 0;
    // Replaces the constructor's value, as the sink may have been constructed on another thread
    // than the one that attaches it.
    m_ownerThread = ::GetCurrentThreadId();
    m_events = events;
    m_events->AddRef();
    HINSTANCE module = ThisModule();
    WNDCLASSA wc = {};
    // The class is registered once per module; a second session's sink finds it here and skips the
    // registration.
    if (!::GetClassInfoA(module, kWindowClass, &wc)) {
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = module;
        wc.lpszClassName = kWindowClass;
        ::RegisterClassA(&wc);
    }
    m_window = ::CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    // WindowProc finds its sink through this pointer. If the window could not be made, Queue
    // refuses notices from other threads, while owner-thread notices still work.
    if (m_window)
        ::SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Same order as kEventNames: index 9, for example, pairs "RecordStartRecordingEvent" with the
    // base whose handler is StartRecording.
    CEventHandlerBase* handlers[EVENT_COUNT] = {
        static_cast<CRecordOutgoingDataHandler*>(this),      static_cast<CRecordIncomingDataHandler*>(this),
        static_cast<CRecordFileSendHandler*>(this),          static_cast<CRecordFileReceiveHandler*>(this),
        static_cast<CRecordSynchKeyHandler*>(this),          static_cast<CRecordNewScreenHandler*>(this),
        static_cast<CRecordCommandModeHandler*>(this),       static_cast<CRecordRawCommandHandler*>(this),
        static_cast<CRecordSynchOutgoingDataHandler*>(this), static_cast<CRecordStartRecordingHandler*>(this),
        static_cast<CRecordStopRecordingHandler*>(this),     static_cast<CRecordPauseRecordingHandler*>(this),
        static_cast<CRecordGetRecordingStateHandler*>(this),
    };
    for (int i = 0; i < EVENT_COUNT; ++i)
        m_subs[i].reset(new CEventSubscription(m_events, kEventNames[i], handlers[i], 0));
    return 0;
}

// ---- Data and notices ---------------------------------------------------------------------

int CMacroRecordSink::OnRecordOutgoingData(RecordDataArgs* args)
{
    // A null pointer is accepted only with length 0; a negative length would turn into a huge
    // size_t in Queue.
    if (!args || args->nLength < 0 || (args->nLength && !args->pBytes))
        return 1;
    // What the user types (passwords too) is kept only while recording.
    if (m_state != RECSTATE_RECORDING)
        return 1;
    if (!OnOwnerThread())
        return Queue(RECORD_OUT, args->pBytes, size_t(args->nLength));
    Drain();
    return m_recorder ? Forward(m_recorder->RecordOutgoingData(args->pBytes, args->nLength)) : 1;
}

// Unlike outgoing data, incoming data are not tested against m_state: once a recorder exists it
// gets them in every state.
int CMacroRecordSink::OnRecordIncomingData(RecordDataArgs* args)
{
    if (!args || args->nLength < 0 || (args->nLength && !args->pBytes))
        return 1;
    if (!OnOwnerThread())
        return Queue(RECORD_IN, args->pBytes, size_t(args->nLength));
    Drain();
    return m_recorder ? Forward(m_recorder->RecordIncomingData(args->pBytes, args->nLength)) : 1;
}

int CMacroRecordSink::OnRecordFileSend(EVENTWORD word)
{
    return FileNotice(RECORD_FILESEND, word);
}

int CMacroRecordSink::OnRecordFileReceive(EVENTWORD word)
{
    return FileNotice(RECORD_FILERECEIVE, word);
}

int CMacroRecordSink::FileNotice(int kind, EVENTWORD word)
{
    if (!OnOwnerThread()) {
        // The transfer worker's word is its file names (a CString*), valid only during the firing.
        const CString* names = reinterpret_cast<const CString*>(word);
        return names ? Queue(kind, (LPCSTR)*names, size_t(names->GetLength())) : 1;
    }
    Drain();
    if (!m_recorder)
        return 1;
    // On the owner thread the word goes on as it came, since the firing is still in progress and
    // the names are still valid.
    return Forward(kind == RECORD_FILESEND ? m_recorder->RecordFileSend(word) : m_recorder->RecordFileReceive(word));
}

// Events 5 to 9 come from outside components with words of their own form:
// they are passed on unread, and only on the owner thread, where the words
// are still valid while the recorder takes them.
int CMacroRecordSink::OnRecordSynchKey(EVENTWORD word)
{
    if (!OnOwnerThread() || !m_recorder)
        return 1;
    Drain();
    return Forward(m_recorder->RecordSynchKey(word));
}

int CMacroRecordSink::OnRecordNewScreen(EVENTWORD)
{
    if (!OnOwnerThread() || !m_recorder)
        return 1;
    Drain();
    return Forward(m_recorder->RecordNewScreen());
}

int CMacroRecordSink::OnRecordCommandMode(EVENTWORD word)
{
    if (!OnOwnerThread() || !m_recorder)
        return 1;
    Drain();
    return Forward(m_recorder->RecordCommandMode(word));
}

int CMacroRecordSink::OnRecordRawCommand(EVENTWORD word)
{
    if (!OnOwnerThread() || !m_recorder)
        return 1;
    Drain();
    return Forward(m_recorder->RecordRawCommand(word));
}

int CMacroRecordSink::OnRecordSynchOutgoingData(EVENTWORD* words)
{
    // The event's word is an array of at least three words, handed on as separate arguments.
    if (!words || !OnOwnerThread() || !m_recorder || m_state != RECSTATE_RECORDING)
        return 1;
    Drain();
    return Forward(m_recorder->RecordSynchOutgoingData(words[0], words[1], words[2]));
}

// ---- Control events --------------------------------------------------------------------------

int CMacroRecordSink::StartRecording(RecordStartArgs* args)
{
    if (!args || !OnOwnerThread())
        return 1;
    // The recorder is kept for later recordings. It is stored only after Init succeeds, so a
    // failed start leaves none behind and the next start tries again.
    if (!m_recorder) {
        IMacroRecorder* recorder = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_MacroRecorder, nullptr, CLSCTX_INPROC_SERVER, IID_IMacroRecorder,
                                      reinterpret_cast<void**>(&recorder))) ||
            !recorder) {
            ShowMessage(IDS_RECORDER_NOT_FOUND);
            return 1;
        }
        if (recorder->Init(m_events) != S_OK) {
            recorder->Release();
            ShowMessage(IDS_RECORDER_NO_INIT);
            return 1;
        }
        m_recorder = recorder;
        // From here on Queue accepts notices from other threads, which test this atomic flag and
        // leave m_recorder to the owner thread.
        m_hasRecorder = true;
    }
    int state = RECSTATE_IDLE;
    GetRecordingState(&state);
    // Already recording counts as success, with no second Record call and no toolbar event. A
    // paused recorder does go on to Record.
    if (state == RECSTATE_RECORDING)
        return 0;
    // Notices queued before the start are delivered now, ahead of Record, and not after it.
    Drain();
    if (m_recorder->Record(args->script, args->name, args->description) != S_OK) {
        RefreshState();
        return 1;
    }
    // m_state must change before more typed data arrive, because OnRecordOutgoingData refuses them
    // until it reads RECSTATE_RECORDING.
    RefreshState();
    FireNamedEvent(m_events, "RecordToggleSRToolbarEvent", 1);
    return 0;
}

int CMacroRecordSink::StopRecording(int abort)
{
    if (!m_recorder || !OnOwnerThread())
        return 0;
    int state = RECSTATE_IDLE;
    GetRecordingState(&state);
    if (state == RECSTATE_IDLE)
        return 0;
    // Must precede Stop: Deliver drops queued outgoing data once m_state is no longer
    // RECSTATE_RECORDING, so the end of the macro would be lost.
    Drain();
    HRESULT hr = m_recorder->Stop(abort);
    RefreshState();
    if (hr != S_OK)
        return 1;
    FireNamedEvent(m_events, "RecordToggleSRToolbarEvent", 0);
    return 0;
}

int CMacroRecordSink::OnRecordPause(int pause)
{
    if (!OnOwnerThread() || !m_recorder)
        return 1;
    // Drained before the state changes, for the same reason as in StopRecording: outgoing data
    // queued while recording would be dropped once the state is paused.
    Drain();
    HRESULT hr = m_recorder->Pause(pause);
    RefreshState();
    return Forward(hr);
}

int CMacroRecordSink::GetRecordingState(int* state)
{
    if (!OnOwnerThread()) {
        // Another thread sees the state as last seen here.
        if (state)
            *state = m_state;
        return 0;
    }
    if (m_recorder) {
        HRESULT hr = m_recorder->GetRecordingState(state);
        if (hr == S_OK && state)
            m_state = *state;
        return hr != S_OK ? 1 : 0;
    }
    if (state)
        *state = RECSTATE_IDLE;
    return 0;
}

// Unlike GetRecordingState, this turns a failed query into RECSTATE_IDLE, so typed data are held
// back when the state is unknown.
int CMacroRecordSink::RefreshState()
{
    int state = RECSTATE_IDLE;
    if (!m_recorder || m_recorder->GetRecordingState(&state) != S_OK)
        state = RECSTATE_IDLE;
    m_state = state;
    return state;
}

// ---- The queue of notices from other threads -----------------------------------------------

int CMacroRecordSink::Queue(int kind, const void* bytes, size_t length)
{
    // Without a recorder nothing is stored, so no old data wait for a later recording.
    if (!m_hasRecorder || !m_window)
        return 1;
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        // With 1024 notices waiting, the next is refused and the queued ones stay.
        if (m_queue.size() >= kMaxQueued)
            return 1;
        m_queue.push_back({kind, std::string(static_cast<const char*>(bytes), length)});
        // Only one wake-up is outstanding at a time: of five notices queued in a row, the first
        // posts the message and a single Drain takes all five.
        wake = !m_wakePosted;
        m_wakePosted = true;
    }
    if (wake && !::PostMessageA(m_window, kWakeMessage, 0, 0)) {
        // The notice stays queued. Clearing the flag lets the next Queue call post again, and any
        // Drain on the owner thread picks the notice up too.
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_wakePosted = false;
    }
    return 0;
}

void CMacroRecordSink::Drain()
{
    for (;;) {
        Pending p;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            if (m_queue.empty()) {
                // Cleared under the same lock that found the queue empty, so a notice added just
                // afterwards posts a new wake-up.
                m_wakePosted = false;
                return;
            }
            p = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Called without the lock, so other threads can queue meanwhile and a notice fired from
        // inside the recorder can enter Drain again without deadlock.
        Deliver(p);
    }
}

int CMacroRecordSink::Deliver(const Pending& p)
{
    if (!m_recorder)
        return 1;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(p.bytes.data());
    switch (p.kind) {
    case RECORD_OUT:
        // Tested again because recording may have stopped or paused since the data were queued.
        return m_state == RECSTATE_RECORDING ? Forward(m_recorder->RecordOutgoingData(bytes, int(p.bytes.size())))
                                             : 1;
    case RECORD_IN:
        return Forward(m_recorder->RecordIncomingData(bytes, int(p.bytes.size())));
    case RECORD_FILESEND: {
        // The recorder expects a CString pointer as the word, so the copied text is wrapped in a
        // local one that lives just for this call.
        CString name(p.bytes.c_str());
        return Forward(m_recorder->RecordFileSend(reinterpret_cast<EVENTWORD>(&name)));
    }
    case RECORD_FILERECEIVE: {
        CString names(p.bytes.c_str());
        return Forward(m_recorder->RecordFileReceive(reinterpret_cast<EVENTWORD>(&names)));
    }
    default:
        return 1;
    }
}

LRESULT CALLBACK CMacroRecordSink::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWakeMessage) {
        // Null until Attach has stored the pointer.
        auto* sink = reinterpret_cast<CMacroRecordSink*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (sink) {
            try {
                sink->Drain();
            } catch (...) {
                // Nothing may leave a window procedure; the notice is lost.
            }
        }
        return 0;
    }
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

void CMacroRecordSink::ShowMessage(UINT id)
{
    LocalizedMessageBox(id, g_moduleDescriptor.moduleKey, GetCurrentLangID(), MB_OK, -1);
}
