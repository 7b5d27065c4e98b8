// The recording sink: the table of its thirteen events against the host's
// recorder, events raised on the communication thread and on a worker,
// typed data kept from the recorder while it does not record, the recorder
// missing or failing to start, and a session closed while recording.
#include "macro_fixture.h"

#include <afx/testhook.h>

#include <mutex>
#include <thread>

namespace {

EVENTWORD Fire(COrvaBaseDoc* doc, const char* name, EVENTWORD param)
{
    return FireNamedEvent(doc->GetEventManager(), name, param);
}

// The record and the bytes belong to the caller's stack and are valid only during the call;
// whatever is handled later on another thread needs its own copy.
EVENTWORD FireData(COrvaBaseDoc* doc, const char* name, const std::string& bytes)
{
    RecordDataArgs args = {reinterpret_cast<const BYTE*>(bytes.data()), int(bytes.size())};
    return Fire(doc, name, reinterpret_cast<EVENTWORD>(&args));
}

// Gives the answer word of the event: the tests expect 0 when recording runs afterwards and 1 when
// it could not be started.
EVENTWORD Start(COrvaBaseDoc* doc, const char* name)
{
    RecordStartArgs args = {reinterpret_cast<EVENTWORD>(doc->GetSessionScript()), reinterpret_cast<EVENTWORD>(name),
                            reinterpret_cast<EVENTWORD>("recorded by the test")};
    return Fire(doc, "RecordStartRecordingEvent", reinterpret_cast<EVENTWORD>(&args));
}

// state begins at -1, so an event nobody answers cannot pass for one of the expected values: 0
// idle, 1 recording, 2 paused. word0 receives the event's own answer when asked for.
int State(COrvaBaseDoc* doc, EVENTWORD* word0 = nullptr)
{
    int state = -1;
    EVENTWORD w = Fire(doc, "RecordGetRecordingStateEvent", reinterpret_cast<EVENTWORD>(&state));
    if (word0)
        *word0 = w;
    return state;
}

// Counts the tool bar requests of the sink.
struct ToolbarLog : CToggleSRToolbarEventHandler {
    // Subscribes as the last step of construction. Because shown is declared before sub, the
    // vector exists before an event can arrive and is destroyed only after the subscription ends.
    explicit ToolbarLog(COrvaBaseDoc* doc) : sub(doc->GetEventManager(), "RecordToggleSRToolbarEvent", this) {}
    EVENTWORD ToggleSRToolbar(int show) override { return shown.push_back(show), 0; }
    std::vector<int> shown;
    CEventSubscription sub;
};

// Every test has a connected session whose user macro file is rec.cvm, holding one macro from the
// start; what a recording leaves behind is looked for there.
class RecordSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written before the session opens, because the session file names it.
        file = WriteFile(UserDir() + "rec.cvm", "Sub Existing()\r\nEnd Sub\r\n");
        session.reset(new MacroSession("[Macro]\r\nUserFileName=rec.cvm\r\n"));
        ASSERT_TRUE(session->Opened());
        doc = session->doc;
    }
    void TearDown() override
    {
        session.reset();
        RemoveFile(file);
    }
    // Gives an empty string when there is no user script or the macro has no text, which is how
    // the tests see that a recording was discarded.
    std::string Recorded(const char* macro)
    {
        CString text;
        IVBAScript* user = doc->GetUserScript();
        if (user)
            user->GetMacroText(macro, text);
        return (LPCSTR)text;
    }
    std::string file;
    std::unique_ptr<MacroSession> session;
    CMacroDoc* doc = nullptr;
};

}  // namespace

TEST_F(RecordSink, EveryEventReachesTheRecorderInOrderFromEveryThread)
{
    ToolbarLog toolbar(doc);
    ASSERT_EQ(Start(doc, "Table"), 0);
    EXPECT_EQ(State(doc), 1);
    CString path = "C:\\data\\file.txt";
    EVENTWORD three[3] = {1, 2, 3};
    // word0 is the answer expected from the sink: 0 for an event taken, 1 for one refused. The
    // rows depend on their order, since the typed data is refused only between the pause and the
    // resume rows. The last row passes a null record.
    const struct {
        const char* event;
        std::function<EVENTWORD()> fire;
        EVENTWORD word0;
    } table[] = {
        {"outgoing", [&] { return FireData(doc, "RecordOutgoingDataEvent", "ab\r"); }, 0},
        {"incoming", [&] { return FireData(doc, "RecordIncomingDataEvent", "in"); }, 0},
        {"file send", [&] { return Fire(doc, "RecordFileSendEvent", reinterpret_cast<EVENTWORD>(&path)); }, 0},
        {"file receive", [&] { return Fire(doc, "RecordFileReceiveEvent", reinterpret_cast<EVENTWORD>(&path)); }, 0},
        {"synch key", [&] { return Fire(doc, "RecordSynchKeyEvent", 7); }, 0},
        {"new screen", [&] { return Fire(doc, "RecordNewScreenEvent", 0); }, 0},
        {"command mode", [&] { return Fire(doc, "RecordCommandModeEvent", 1); }, 0},
        {"raw command", [&] { return Fire(doc, "RecordRawCommandEvent", 2); }, 0},
        {"synch outgoing", [&] { return Fire(doc, "RecordSynchOutgoingDataEvent", reinterpret_cast<EVENTWORD>(three)); }, 0},
        {"pause", [&] { return Fire(doc, "RecordPauseRecordingEvent", 1); }, 0},
        {"typed while paused", [&] { return FireData(doc, "RecordOutgoingDataEvent", "secret"); }, 1},
        {"resume", [&] { return Fire(doc, "RecordPauseRecordingEvent", 0); }, 0},
        {"bad data", [&] { return Fire(doc, "RecordOutgoingDataEvent", 0); }, 1},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.fire(), row.word0) << row.event;

    // Host data on the communication thread, a transfer worker's notices on its own.
    ILoopbackControl* loop = session->Loopback();
    ASSERT_TRUE(loop);
    loop->Feed(reinterpret_cast<const BYTE*>("host data"), 9);
    // Waiting here puts the host data ahead of the worker's notices, which fixes its place in the
    // recorded text.
    ASSERT_TRUE(PumpUntil([&] { return doc->received == "host data"; }, 5000));
    EVENTWORD workerWords[3] = {};
    std::thread worker([&] {
        CString name = "C:\\data\\worker.bin";
        workerWords[0] = Fire(doc, "RecordFileSendEvent", reinterpret_cast<EVENTWORD>(&name));
        workerWords[1] = FireData(doc, "RecordIncomingDataEvent", "from worker");
        workerWords[2] = Fire(doc, "RecordSynchKeyEvent", 7);   // words of unknown form stay on the UI thread
    });
    // join dispatches no messages, so the worker's events must return without waiting for the UI
    // thread. Its CString is also gone by the time the queued notices are dispatched below, so the
    // sink must have kept a copy.
    worker.join();
    EXPECT_EQ(workerWords[0], 0);
    EXPECT_EQ(workerWords[1], 0);
    EXPECT_EQ(workerWords[2], 1);
    // Leaves time for the queued notices to be dispatched before the stop.
    PumpFor(50);
    EXPECT_EQ(Fire(doc, "RecordStopRecordingEvent", 0), 0);
    // One request to show and one to hide: pausing and resuming send none.
    EXPECT_EQ(toolbar.shown, (std::vector<int>{1, 0}));
    // The carriage return of the first row appears as <0D>. Neither the text typed while paused
    // nor the worker's key may appear, so there is one key line and no trace of the word secret.
    EXPECT_EQ(Recorded("Table"),
              "\t' sent: ab<0D>\r\n\t' received: in\r\n\t' file sent\r\n\t' file received\r\n\t' key\r\n"
              "\t' new screen\r\n\t' command mode\r\n\t' raw command\r\n\t' synchronised data\r\n"
              "\t' received: host data\r\n\t' file sent\r\n\t' received: from worker\r\n");
}

TEST_F(RecordSink, StateStartAndStopFollowTheRecorder)
{
    ToolbarLog toolbar(doc);
    // Starts at a value the event does not return, so the 0 checked below must come from the call.
    EVENTWORD word0 = 9;
    EXPECT_EQ(State(doc, &word0), 0);
    EXPECT_EQ(word0, 0);
    // Nothing reaches a recorder before the first start, and none is made.
    EXPECT_EQ(FireData(doc, "RecordOutgoingDataEvent", "early"), 1);
    EXPECT_EQ(FireData(doc, "RecordIncomingDataEvent", "early"), 1);
    EXPECT_EQ(Fire(doc, "RecordNewScreenEvent", 0), 1);
    // Stopping with nothing recorded succeeds, yet neither makes a recorder nor touches the tool
    // bar.
    EXPECT_EQ(Fire(doc, "RecordStopRecordingEvent", 0), 0);
    EXPECT_FALSE(doc->GetRecordSink()->HasRecorder());
    EXPECT_TRUE(toolbar.shown.empty());

    ASSERT_EQ(Start(doc, "First"), 0);
    EXPECT_EQ(Start(doc, "Second"), 0);             // already recording: nothing changes
    // The second start answers 0 like the first, but must not ask for the tool bar again.
    EXPECT_EQ(toolbar.shown, std::vector<int>{1});
    EXPECT_EQ(Fire(doc, "RecordPauseRecordingEvent", 1), 0);
    EXPECT_EQ(State(doc), 2);
    EXPECT_EQ(Start(doc, "Third"), 1);              // paused: the recorder is asked again and refuses
    EXPECT_EQ(Fire(doc, "RecordStopRecordingEvent", 1), 0);   // abort discards
    EXPECT_EQ(State(doc), 0);
    EXPECT_EQ(Fire(doc, "RecordStopRecordingEvent", 0), 0);   // not recording: no tool bar request
    EXPECT_EQ(toolbar.shown, (std::vector<int>{1, 0}));
    // The parameter 1 at the stop threw the recording away, so no macro of that name has text.
    EXPECT_EQ(Recorded("First"), "");
    EXPECT_TRUE(doc->GetRecordSink()->HasRecorder());   // kept for the next recording
}

TEST_F(RecordSink, ClosingTheSessionWhileRecordingDiscardsTheMacro)
{
    IEventManager* events = doc->GetEventManager();
    // This reference keeps the event manager alive through Close, while the tool bar log is still
    // subscribed and has to hear the hide request.
    events->AddRef();
    ToolbarLog toolbar(doc);
    ASSERT_EQ(Start(doc, "Unfinished"), 0);
    FireData(doc, "RecordOutgoingDataEvent", "half");
    session->Close();
    // No stop event was fired by the test; the closing session itself must end the recording and
    // hide the tool bar.
    EXPECT_EQ(toolbar.shown, (std::vector<int>{1, 0}));
    EXPECT_EQ(ReadFile(file).find("Unfinished"), std::string::npos);
    events->Release();
}

TEST_F(RecordSink, AMissingRecorderIsReportedAndTriedAgainAtTheNextStart)
{
    // Clears what earlier tests left in the hook, so that the boxes counted below are this test's
    // own.
    AfxTestHook::Reset();
    // Answered without a window: an unanswered box would wait for the
    // hook's time-out, which a loaded machine can stretch.
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    {
        // Only the first start runs while the class is refused. After the block the registered
        // component is reachable again, and the next start in the same session must succeed.
        AbsentClass absent(CLSID_MacroRecorder);
        EXPECT_EQ(Start(doc, "Never"), 1);
    }
    std::vector<std::string> boxes;
    for (auto& r : AfxTestHook::Records())
        if (r.kind == AfxTestKind::MessageBox)
            boxes.push_back(r.text);
    // Exactly one box, with this text, must have been shown for the failed start.
    EXPECT_EQ(boxes, std::vector<std::string>{"Macro recording component (RECORD.DLL) not found.  Unable to start recording."});
    EXPECT_FALSE(doc->GetRecordSink()->HasRecorder());
    EXPECT_EQ(Start(doc, "Now"), 0);
    EXPECT_EQ(State(doc), 1);
    AfxTestHook::Reset();
}

// ---- A recorder that notes every call, for what the sink hands over ---------------------------

namespace {

// calls and threads grow together, so the same index in both belongs to one call. The lock lets
// Note be called from any thread, which a wrong call from a worker would need in order to be
// recorded properly.
struct SpyLog {
    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<DWORD> threads;
    bool failInit = false;
    // Number of SpyRecorder objects in existence, kept by their constructor and destructor; it
    // shows whether the sink let go of a recorder.
    int live = 0;
    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back(call);
        threads.push_back(GetCurrentThreadId());
    }
};
SpyLog g_spy;

// Keeps just enough state to answer as a recorder: Record sets 1, Pause sets 2 or back to 1, Stop
// sets 0. Only some methods write to the log, so the expected lists leave out pausing.
class SpyRecorder : public IMacroRecorder {
public:
    SpyRecorder() { ++g_spy.live; }
    virtual ~SpyRecorder() { --g_spy.live; }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IMacroRecorder ? this : nullptr;
        return *out ? (AddRef(), S_OK) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --refs;
        if (!n)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetVersion(int*) override { return S_OK; }
    // The call is noted before the result is chosen, so a refused start is logged as well.
    HRESULT STDMETHODCALLTYPE Init(IEventManager*) override { return g_spy.Note("init"), g_spy.failInit ? E_FAIL : S_OK; }
    HRESULT STDMETHODCALLTYPE Record(EVENTWORD, EVENTWORD, EVENTWORD) override { return state = 1, g_spy.Note("record"), S_OK; }
    HRESULT STDMETHODCALLTYPE Stop(int) override { return state = 0, g_spy.Note("stop"), S_OK; }
    HRESULT STDMETHODCALLTYPE RecordOutgoingData(const BYTE* d, int n) override { return Data("out ", d, n); }
    HRESULT STDMETHODCALLTYPE RecordIncomingData(const BYTE* d, int n) override { return Data("in ", d, n); }
    HRESULT STDMETHODCALLTYPE RecordFileSend(EVENTWORD w) override
    {
        // The word is the address of a CString, read during the call; a dangling pointer from the
        // worker would show up here.
        return g_spy.Note("file " + std::string(*reinterpret_cast<CString*>(w))), S_OK;
    }
    HRESULT STDMETHODCALLTYPE RecordFileReceive(EVENTWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RecordSynchKey(EVENTWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RecordNewScreen() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RecordCommandMode(EVENTWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RecordRawCommand(EVENTWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RecordSynchOutgoingData(EVENTWORD, EVENTWORD, EVENTWORD) override
    {
        return g_spy.Note("synch out"), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pause(int pause) override { return state = pause ? 2 : 1, S_OK; }
    HRESULT STDMETHODCALLTYPE GetRecordingState(int* out) override { return out ? (*out = state, S_OK) : E_POINTER; }

private:
    // Starts at 1, the reference of whoever creates the object; the factory gives it up after its
    // QueryInterface.
    ULONG refs = 1;
    int state = 0;
    // Builds the text from the length given, since the data need not end in a zero.
    HRESULT Data(const char* what, const BYTE* d, int n)
    {
        return g_spy.Note(what + std::string(reinterpret_cast<const char*>(d), size_t(n))), S_OK;
    }
};

class SpyFactory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        SpyRecorder* spy = new SpyRecorder;
        HRESULT hr = spy->QueryInterface(iid, out);
        // Drops the creator's reference. After a successful QueryInterface the caller's remains;
        // after a failed one this deletes the object.
        spy->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// The spy stands in for the recorder class while it lives.
struct SpyRegistration {
    // Empties the log so that each test compares only its own calls. It also resets failInit, so a
    // test has to set that flag after creating the registration.
    SpyRegistration()
    {
        g_spy.calls.clear();
        g_spy.threads.clear();
        g_spy.failInit = false;
        CoRegisterClassObject(CLSID_MacroRecorder, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    }
    // Runs before the factory member is destroyed, so COM no longer holds the class object when it
    // goes.
    ~SpyRegistration() { CoRevokeClassObject(cookie); }
    SpyFactory factory;
    DWORD cookie = 0;
};

}  // namespace

TEST_F(RecordSink, TheRecorderIsCalledOnlyOnTheUIThreadAndNeverWithTypedDataWhilePaused)
{
    SpyRegistration spy;
    ASSERT_EQ(Start(doc, "Spied"), 0);
    // Stops the test if another recorder was created, since the checks on the log would then prove
    // nothing.
    ASSERT_EQ(g_spy.calls, (std::vector<std::string>{"init", "record"})) << "the spy recorder was not used";
    EVENTWORD words[3] = {};
    FireData(doc, "RecordOutgoingDataEvent", "user\r");
    Fire(doc, "RecordPauseRecordingEvent", 1);
    // The answer 1 tells the caller the text was not taken; that it never reached the recorder is
    // shown by the list at the end.
    EXPECT_EQ(FireData(doc, "RecordOutgoingDataEvent", "password\r"), 1);
    EXPECT_EQ(Fire(doc, "RecordSynchOutgoingDataEvent", reinterpret_cast<EVENTWORD>(words)), 1);
    // Incoming data is still handed over while paused: in prompt stands in the expected list,
    // unlike the password.
    session->Loopback()->Feed(reinterpret_cast<const BYTE*>("prompt"), 6);
    ASSERT_TRUE(PumpUntil([&] { return doc->received == "prompt"; }, 5000));
    Fire(doc, "RecordPauseRecordingEvent", 0);
    std::thread worker([&] {
        FireData(doc, "RecordOutgoingDataEvent", "w1");
        CString name = "sent.bin";
        Fire(doc, "RecordFileSendEvent", reinterpret_cast<EVENTWORD>(&name));
        FireData(doc, "RecordIncomingDataEvent", "w2");
    });
    worker.join();
    FireData(doc, "RecordOutgoingDataEvent", "after");   // handed over after what the worker queued
    Fire(doc, "RecordStopRecordingEvent", 0);
    // The worker's three events keep their order and come before the text sent after the join.
    // Neither the password nor synch out, both fired during the pause, may appear.
    EXPECT_EQ(g_spy.calls, (std::vector<std::string>{"init", "record", "out user\r", "in prompt", "out w1",
                                                     "file sent.bin", "in w2", "out after", "stop"}));
    // The test body runs on the UI thread, so each noted call must carry this thread's id.
    for (DWORD thread : g_spy.threads)
        EXPECT_EQ(thread, GetCurrentThreadId());
}

TEST_F(RecordSink, ARecorderThatCannotStartIsReleasedAndTriedAgain)
{
    SpyRegistration spy;
    AfxTestHook::Reset();
    // Makes Init return E_FAIL, which means the recorder object exists and has to be released by
    // the sink.
    g_spy.failInit = true;
    EXPECT_EQ(Start(doc, "Fails"), 1);
    // The object was created and then destroyed, so no reference to it was kept after the failure.
    EXPECT_EQ(g_spy.live, 0);
    EXPECT_FALSE(doc->GetRecordSink()->HasRecorder());
    std::vector<std::string> boxes;
    for (auto& r : AfxTestHook::Records())
        if (r.kind == AfxTestKind::MessageBox)
            boxes.push_back(r.text);
    EXPECT_EQ(boxes, std::vector<std::string>{"Unable to initialize macro recording."});
    g_spy.failInit = false;
    EXPECT_EQ(Start(doc, "Works"), 0);
    // A second recorder was created for this start, and the session still holds it. It is a heap
    // object with its own count, so it outlasts the registration, which ends with the test body,
    // before TearDown closes the session.
    EXPECT_EQ(g_spy.live, 1);
    AfxTestHook::Reset();
}
