/*
 * Runs one text job at a time between a session and its block queue: Start attaches a writer and
 * reader pair and starts a worker thread, which either copies passing blocks into a capture file
 * or turns text and files into output blocks. Initialize comes first, because it creates the pair,
 * the event subscriptions and the message window through which the worker reaches the user.
 * Requests store settings under the lock and raise a pending flag that the worker polls, so they
 * may arrive after Start. Stopping clears running and sets stopEvent, which ends the worker's
 * waits; detaching the pair happens once, whichever thread gets there first.
 */
#include "textxferobj.h"
#include "resource.h"
#include "textxfer_engine.h"

#include <host/hostapp.h>
#include <modstart.h>

#include <cstdlib>
#include <vector>

namespace {

// Holds the critical section until the end of the scope, so early returns and exceptions release
// it too.
class CLockGuard {
public:
    explicit CLockGuard(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CLockGuard() { m_cs.Unlock(); }

private:
    CCriticalSection& m_cs;
};

// Messages of the object's window on the thread that initialized it.
enum { WM_TEXTXFER_ASK = WM_APP + 0x210, WM_TEXTXFER_MESSAGE = WM_APP + 0x211 };
const char kWindowClass[] = "OrvaTextxferQuestions";

// The file-exists question, shared by the worker (which may stop waiting)
// and the window that shows it; the last of the two frees it.
struct TextQuestionData {
    // One reference for the worker and one for the window; a question that can't be posted needs
    // both dropped by the worker.
    std::atomic<int> refs{2};
    HANDLE answered = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int answer = -1;
    CString path;
    HWND parent = nullptr;

    void Release()
    {
        if (--refs == 0) {
            ::CloseHandle(answered);
            delete this;
        }
    }
};

class CCaptureExistsDlg : public CLocalizedDialog {
public:
    CCaptureExistsDlg(const CString& path, CWnd* parent)
        : CLocalizedDialog(IDD_CAPTURE_EXISTS, TEXTXFER_MODULE_KEY, 0, parent), m_path(path)
    {
    }

protected:
    BOOL OnInitDialog() override
    {
        CLocalizedDialog::OnInitDialog();
        // "C:\logs\a.txt" is shown as "a.txt"; a path without a backslash is shown whole.
        int slash = m_path.ReverseFind('\\');
        CString name = slash < 0 ? m_path : m_path.Mid(slash + 1);
        CLocalizedString format(IDS_FILE_EXISTS, TEXTXFER_MODULE_KEY, 0);
        CString text;
        text.Format(format, (LPCSTR)name);
        SetDlgItemText(IDC_EXISTS_TEXT, text);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The dialog results are not the usual ones: IDOK means append, IDCANCEL means overwrite,
        // and 0 means abandon. Pressing Escape sends the command IDCANCEL, which ends with 0 and
        // so never overwrites the file.
        switch (LOWORD(wParam)) {
        case IDC_EXISTS_APPEND:
            EndDialog(IDOK);
            return TRUE;
        case IDC_EXISTS_OVERWRITE:
            EndDialog(IDCANCEL);
            return TRUE;
        case IDCANCEL:
            EndDialog(0);
            return TRUE;
        }
        return CLocalizedDialog::OnCommand(wParam, lParam);
    }

private:
    CString m_path;
};

void AnswerQuestion(TextQuestionData* q)
{
    // Stays -1 when the dialog is cancelled or can't be shown, which the worker takes as
    // "abandon". The answer is complete before the caller sets the event, so the worker may read
    // it without a lock.
    q->answer = -1;
    CCaptureExistsDlg dlg(q->path, q->parent ? CWnd::FromHandle(q->parent) : nullptr);
    INT_PTR result = dlg.DoModal();
    if (result == IDOK)
        q->answer = TEXT_CAP_APPEND;
    else if (result == IDCANCEL)
        q->answer = TEXT_CAP_OVERWRITE;
}

void ShowCaptureError(UINT stringID)
{
    CLocalizedString text(stringID, TEXTXFER_MODULE_KEY, 0);
    if (CHostApp* host = OrvaGetHostApp()) {
        CWnd* main = AfxGetMainWnd();
        host->MessageBoxHwnd(main ? main->GetSafeHwnd() : nullptr, text, host->m_pszAppName, 0);
    } else {
        AfxMessageBox(text, MB_OK);
    }
}

LRESULT CALLBACK QuestionWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Nothing may unwind into the system's frames.
    try {
        if (msg == WM_TEXTXFER_ASK) {
            auto* q = reinterpret_cast<TextQuestionData*>(lParam);
            AnswerQuestion(q);
            ::SetEvent(q->answered);
            // Drops the window's reference; the worker may already have stopped waiting and
            // dropped its own, in which case the question is freed here.
            q->Release();
            return 0;
        }
        if (msg == WM_TEXTXFER_MESSAGE) {
            ShowCaptureError(UINT(wParam));
            return 0;
        }
        if (msg == WM_NCDESTROY) {
            // Questions still queued are answered "abandon".
            MSG left;
            while (::PeekMessageA(&left, hwnd, WM_TEXTXFER_ASK, WM_TEXTXFER_ASK, PM_REMOVE))
                reinterpret_cast<TextQuestionData*>(left.lParam)->Release();
        }
    } catch (...) {
        TRACE("textxfer: a question or message failed\n");
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND CreateQuestionWindow()
{
    HINSTANCE module = OrvaModuleHandle();
    WNDCLASSA wc{};
    // The class belongs to the module, so a second object finds it registered and just creates
    // another window.
    if (!::GetClassInfoA(module, kWindowClass, &wc)) {
        wc.lpfnWndProc = QuestionWndProc;
        wc.hInstance = module;
        wc.lpszClassName = kWindowClass;
        ::RegisterClassA(&wc);
    }
    // A message-only window is never visible; it exists so that posted questions and errors are
    // handled on the thread that created it.
    return ::CreateWindowA(kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
}

}  // namespace

// Both events are manual-reset: once stopEvent is set it ends each later wait of the job as well,
// until StartWorker resets it.
CTextXfer::CTextXfer(TEXTXFER_RELEASE callback)
    : echoEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      releaseCallback(callback),
      stopEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
}

CTextXfer::~CTextXfer()
{
    // The worker has to be gone first, since it uses the file, the text, the window and both
    // events freed below.
    ReleaseAll();
    CloseCaptureFile();
    free(sendText);
    // Windows lets only the creating thread destroy a window, so the last Release belongs on the
    // thread that called Initialize.
    if (uiWindow)
        ::DestroyWindow(uiWindow);
    if (stopEvent)
        ::CloseHandle(stopEvent);
    if (echoEvent)
        ::CloseHandle(echoEvent);
}

// ---- IUnknown -------------------------------------------------------------

HRESULT CTextXfer::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITextTransfer) {
        *out = static_cast<ITextTransfer*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CTextXfer::AddRef()
{
    return ULONG(++refCount);
}

ULONG CTextXfer::Release()
{
    // The count is kept in a local because the object no longer exists when the value is returned.
    LONG count = --refCount;
    if (count == 0) {
        if (releaseCallback)
            releaseCallback();
        delete this;
    }
    return ULONG(count);
}

// ---- Set-up ---------------------------------------------------------------

long CTextXfer::Initialize(IEventManager* manager)
{
    // Either pointer marks a finished set-up; without a manager, writer alone does. A failed
    // set-up leaves both null, so Initialize can be called again, and it then reuses the window.
    if (writer || eventManager)
        return 1;   // initialized once
    if (!uiWindow)
        uiWindow = CreateQuestionWindow();
    if (manager) {
        subscriptions[0] = new CEventSubscription(manager, TEXTXFER_EVENT_GETCONFIG,
                                                  static_cast<CGetTextxferConfigHandler*>(this));
        subscriptions[1] = new CEventSubscription(manager, TEXTXFER_EVENT_SETCONFIG,
                                                  static_cast<CSetTextxferConfigHandler*>(this));
        subscriptions[2] = new CEventSubscription(manager, TEXTXFER_EVENT_CAPTURE,
                                                  static_cast<CCaptureToFileHandler*>(this));
        subscriptions[3] = new CEventSubscription(manager, CONFIG_EVENT_USINGFILE,
                                                  static_cast<CConfigUsingFileHandler*>(this));
        subscriptions[4] = new CEventSubscription(manager, "LangChangeEvent",
                                                  static_cast<CLangChangeEventHandler*>(this));
        subscriptions[5] = new CEventSubscription(manager, DOC_EVENT_RECORDIN,
                                                  static_cast<CReceivedDataHandler*>(this));
    }
    IClassFactory* factory = nullptr;
    if (SUCCEEDED(::CoGetClassObject(CLSID_BlockQueue, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)))) {
        factory->CreateInstance(nullptr, IID_IBlockWriter, reinterpret_cast<void**>(&writer));
        factory->CreateInstance(nullptr, IID_IBlockReader, reinterpret_cast<void**>(&reader));
        factory->Release();
    }
    if (!writer || !reader || FAILED(writer->Init()) || FAILED(reader->Init(10))) {
        TRACE("textxfer: the block-queue server gave no queue ends; the object is unusable\n");
        ReleaseAll();
        return 1;
    }
    // Stored and referenced only after the queue ends work, so ReleaseAll on the failure path
    // above has no manager reference to give back.
    if (manager) {
        eventManager = manager;
        eventManager->AddRef();
    }
    return 1;
}

void CTextXfer::ReleaseAll()
{
    // The worker is stopped while reader and writer still exist. Pointers are cleared as they are
    // released, so a second call, such as the destructor's after a failed set-up, does nothing
    // more.
    StopWorker();
    for (CEventSubscription*& s : subscriptions) {
        delete s;
        s = nullptr;
    }
    if (writer)
        writer->Release();
    if (reader)
        reader->Release();
    writer = nullptr;
    reader = nullptr;
    if (eventManager)
        eventManager->Release();
    eventManager = nullptr;
}

// ---- Jobs -------------------------------------------------------------------

long CTextXfer::Start(BOOL send, IBlockQueue* queue)
{
    // Answers 1 when no job was started and 0 when the worker runs. A second Start during a job is
    // refused and leaves that job alone.
    if (!writer || !reader || !queue || running)
        return 1;
    // This also detaches the pair from the earlier queue, so it has to run before sessionQueue is
    // replaced.
    StopWorker();   // the thread of an earlier job that ended by itself
    sessionQueue = queue;
    mode = send ? 1 : 0;
    state = send ? TEXT_STATE_SENDING : TEXT_STATE_CAPTURING;
    if (FAILED(queue->Attach(writer, reader))) {
        EndJob();
        sessionQueue = nullptr;
        // After a refused attach the object gives up its queue ends and subscriptions; Start then
        // answers 1 until Initialize has run again.
        ReleaseAll();
        return 1;
    }
    // Set only once the attach has succeeded, so DetachPair never detaches a pair that the queue
    // did not accept.
    attached = 1;
    if (!StartWorker()) {
        DetachPair();
        EndJob();
        return 1;
    }
    return 0;
}

BOOL CTextXfer::StartWorker()
{
    delete worker;
    worker = nullptr;
    ::ResetEvent(stopEvent);
    // Set before the thread exists, because RunWorker leaves its loop at once when it finds
    // running at 0.
    running = 1;
    worker = AfxBeginThread(TextXferThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!worker) {
        running = 0;
        return FALSE;
    }
    // An MFC thread object deletes itself by default when its thread ends. That is switched off
    // while the thread is still suspended, so that StopWorker can wait on the handle and delete
    // the object itself.
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
    return TRUE;
}

void CTextXfer::StopWorker()
{
    // The worker's questions and messages are posted, but a block it passes
    // on may be handed over to this (the UI) thread by the session: the wait
    // dispatches messages, so it ends once the worker sees the stop.
    if (worker) {
        // Cleared before the event is set, so a wait that the event ends finds the job already
        // stopped.
        running = 0;
        ::SetEvent(stopEvent);
        bool quit = false;
        for (;;) {
            DWORD w = WaitWithMessageLoop(1, &worker->m_hThread, FALSE, INFINITE);
            if (w == CVU_WAIT_QUIT)
                quit = true;   // kept for the caller's own loop
            else if (w == WAIT_OBJECT_0 || w == WAIT_FAILED)
                break;
        }
        if (quit)
            ::PostQuitMessage(0);
        delete worker;
        worker = nullptr;
    }
    // Done even with no worker left, for a job that ended without detaching; a pair already
    // detached is not touched again.
    DetachPair();
    state = TEXT_STATE_IDLE;
}

void CTextXfer::DetachPair()
{
    // The worker and the stopping thread can both arrive here; the exchange lets just one of them
    // see 1 and detach.
    if (sessionQueue && attached.exchange(0))
        sessionQueue->Detach(writer, reader);
}

void CTextXfer::EndJob()
{
    state = TEXT_STATE_IDLE;
    mode = 0;
}

// Takes ownership of text, which must come from malloc since it is released with free, also when
// the request is refused. A null text means that the files of sendFileList are sent instead.
long CTextXfer::SetSendRequest(const CTextxferConfig* config, char* text, int length)
{
    if (sendPending || !config) {
        free(text);   // a send is being served; its settings stay as they are
        return 1;
    }
    {
        CLockGuard guard(lock);
        settings = *config;
    }
    free(sendText);
    sendText = text;
    sendLength = text && length > 0 ? length : 0;
    // Reset first, so the pauses of an earlier send do not carry over when no manager is there to
    // fill in new ones.
    pace = CommPaceConfig{};
    if (eventManager)
        FireNamedEvent(eventManager, COMM_EVENT_GETPACE, reinterpret_cast<EVENTWORD>(&pace));
    // Raised last: the worker may start sending as soon as it sees the flag, and text, length and
    // pace must be complete by then.
    sendPending = 1;
    return 0;
}

long CTextXfer::SetCaptureRequest(const CTextxferConfig* config)
{
    if (!config)
        return 1;
    {
        CLockGuard guard(lock);
        settings = *config;
    }
    capturePending = 1;
    return 0;
}

long CTextXfer::Reserved1(long* out)
{
    if (out)
        *out = 0;
    return 0;
}

long CTextXfer::Stop()
{
    StopWorker();
    return 0;
}

long CTextXfer::GetState()
{
    return state;
}

// ---- The worker -------------------------------------------------------------

UINT CTextXfer::TextXferThread(LPVOID param)
{
    // An exception that left the thread function would end the whole process.
    try {
        static_cast<CTextXfer*>(param)->RunWorker();
    } catch (...) {
        TRACE("textxfer: the worker stopped on an exception\n");
    }
    return 0;
}

void CTextXfer::RunWorker()
{
    HANDLE event = nullptr;
    reader->GetEvent(&event);
    // The capture request may come after the job started: the file opens
    // before any block is taken once it is asked for, so none escapes it.
    auto openRequestedCapture = [this] {
        // True means "carry on", also when there is nothing to open. False means a requested file
        // could not be opened or the user abandoned it; the job is then already detached and
        // marked idle, because the clean-up after the loop covers captures only when their file is
        // open.
        if (mode != 0 || fileOpen || !capturePending)
            return true;
        if (OpenCaptureFile())
            return true;
        capturePending = 0;
        DetachPair();
        state = TEXT_STATE_IDLE;
        running = 0;
        return false;
    };
    while (running) {
        if (!openRequestedCapture())
            break;
        // Until a send request arrives, a send job passes received blocks on like a capture does,
        // just without writing them.
        if (mode == 1 && sendPending) {
            SendTextFiles();
            // Cleared only after the sending, so SetSendRequest refuses new text and settings
            // while the old ones are in use.
            sendPending = 0;
            running = 0;
            break;
        }
        // The 100 ms limit keeps the loop turning without traffic, so a late request or a stop is
        // noticed.
        if (!event || ::WaitForSingleObject(event, 100) != WAIT_OBJECT_0)
            continue;
        // Checked again because a request may have come during the wait, and the blocks about to
        // be taken belong in its file.
        if (!openRequestedCapture())
            break;
        int count = 0;
        reader->GetCount(&count);
        bool passing = true;
        for (int i = 0; i < count && passing; ++i) {
            CommDataBlock* block = nullptr;
            if (reader->GetBlock(&block) != S_OK)
                break;
            // Type 1 captures raw blocks here; type 0 gets its text through CaptureToFile, so
            // nothing is written twice.
            if (settings.CapFileType == 1 && mode == 0)
                WriteCapture(block->data, int(block->length));
            // The block goes on unchanged; when the job stops first it goes
            // back to the head of the reader, which the detach hands on, and
            // no further block is taken (it would be captured twice).
            for (;;) {
                HRESULT hr = writer->PutBlockWait(block, 100, stopEvent);
                if (hr == S_OK)
                    break;
                if (hr == HRESULT_FROM_WIN32(WAIT_TIMEOUT) && running)
                    continue;
                // After a timeout or an abort the block still belongs to the worker, which has to
                // hand it back; after other failures the queue has disposed of it.
                if (hr == HRESULT_FROM_WIN32(WAIT_TIMEOUT) || hr == E_ABORT)
                    reader->PutBack(block);
                passing = false;
                break;
            }
        }
    }
    // Reached by a stop and by a write error alike, since both clear running. The file is closed
    // before the state turns idle.
    if (fileOpen) {
        CloseCaptureFile();
        capturePending = 0;
        DetachPair();
        state = TEXT_STATE_IDLE;
    }
    if (mode == 1) {
        DetachPair();
        EndJob();
    }
}

// ---- Capture ----------------------------------------------------------------

int CTextXfer::AskFileExists(const CString& path, HWND parent)
{
    if (!uiWindow)
        return -1;
    auto* q = new TextQuestionData;
    q->path = path;
    q->parent = parent;
    // If the post fails, the window will never release its share, so both references are dropped
    // here.
    if (!q->answered || !::PostMessageA(uiWindow, WM_TEXTXFER_ASK, 0, reinterpret_cast<LPARAM>(q))) {
        q->Release();
        q->Release();
        return -1;
    }
    // Waiting on stopEvent too lets a stop end the job while the dialog is still open; the
    // window's reference keeps the question alive for it. If both events are set, the lower index
    // wins and the answer counts.
    HANDLE waits[2] = {q->answered, stopEvent};
    DWORD r = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    int answer = r == WAIT_OBJECT_0 ? q->answer : -1;
    q->Release();
    return answer;
}

BOOL CTextXfer::OpenCaptureFile()
{
    CString path;
    int overwrite;
    HWND parent;
    {
        // The lock covers only the copying and is free during the question. Held any longer, it
        // would block the configuration handlers on the thread that has to show the dialog.
        CLockGuard guard(lock);
        if (fileOpen)
            return FALSE;
        path = settings.capturePath;
        overwrite = settings.CapOverWrite;
        parent = settings.viewWindow;
    }
    if (path.IsEmpty())
        return FALSE;
    BOOL exists = ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    // The stored choice applies unless it is "ask" and the file exists; a new file is created
    // without a question.
    promptAnswer = overwrite;
    if (overwrite == TEXT_CAP_ASK && exists) {
        promptAnswer = AskFileExists(path, parent);
        if (promptAnswer == -1)
            return FALSE;   // abandoned: the file stays as it is
    }
    CLockGuard guard(lock);
    // modeCreate empties an existing file unless modeNoTruncate is added. Appending therefore
    // needs that flag as well as the seek to the end below.
    UINT flags = CFile::modeWrite | CFile::shareDenyWrite | CFile::modeCreate;
    if (exists && promptAnswer == TEXT_CAP_APPEND)
        flags |= CFile::modeNoTruncate;
    if (!file.Open(path, flags))
        return FALSE;
    try {
        if (flags & CFile::modeNoTruncate)
            file.SeekToEnd();
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
        return FALSE;
    }
    writeFailed = false;
    // No byte precedes the first one of a new file, so an LF at its start counts as a lone LF.
    lastCaptured = -1;
    fileOpen = 1;
    // Written under the same lock that opened the file, so the screen text comes ahead of anything
    // captured later. A length outside the text, say 500 for 80 characters, is replaced by the
    // real length of 80.
    if (settings.CapCopyScreen == 1) {
        int length = settings.screenTextLength;
        if (length < 0 || length > settings.screenText.GetLength())
            length = settings.screenText.GetLength();
        WriteCaptureLocked(reinterpret_cast<const BYTE*>((LPCSTR)settings.screenText), length);
    }
    return TRUE;
}

void CTextXfer::CloseCaptureFile()
{
    CLockGuard guard(lock);
    if (!fileOpen)
        return;
    // Cleared first, so text events that arrive later are dropped and a second call returns early,
    // even if closing fails.
    fileOpen = 0;
    try {
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        // Close can throw when the last data can't be written; Abort releases the handle without
        // throwing.
        file.Abort();
    }
}

void CTextXfer::WriteCapture(const BYTE* data, int count)
{
    CLockGuard guard(lock);
    WriteCaptureLocked(data, count);
}

// The caller must hold the lock, which guards the settings, the file and lastCaptured. Bytes pass
// through line-end translation first and character conversion second.
void CTextXfer::WriteCaptureLocked(const BYTE* data, int count)
{
    if (!fileOpen || writeFailed || !data || count <= 0)
        return;
    int captureMode = textxfer::EffectiveCaptureMode(settings.CapEOL, settings.CapFileType);
    // Mode 2 can double the data: two lone LFs become CR LF CR LF, four bytes from two.
    std::vector<BYTE> out(size_t(count) * 2);
    int length = textxfer::TranslateCapture(captureMode, data, size_t(count), out.data(), lastCaptured);
    // Taken from the input, not the output, and before the early return: a block of one LF in mode
    // 1 writes nothing but is still the predecessor of the next block.
    lastCaptured = data[count - 1];
    if (length <= 0)
        return;
    if (settings.convert == 1)
        Translate(out.data(), size_t(length), 0);
    int cause = CFileException::none;
    try {
        file.Write(out.data(), UINT(length));
        return;
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    // Blocks still arriving before the file is closed are skipped, so one failure gives one
    // message.
    writeFailed = true;
    running = 0;   // the worker closes the file
    if (cause == CFileException::diskFull)
        PostErrorMessage(IDS_DISK_FULL);
    else if (cause != CFileException::none)
        PostErrorMessage(IDS_WRITE_ERROR);
}

void CTextXfer::PostErrorMessage(UINT stringID)
{
    // Posted, not sent: the caller holds the lock, and waiting for a message box there would block
    // whoever needs it.
    if (uiWindow)
        ::PostMessageA(uiWindow, WM_TEXTXFER_MESSAGE, stringID, 0);
}

// Converts the buffer in place and keeps its length. Direction 0 is used for captured bytes and 1
// for sent ones; without an event manager the bytes stay as they are.
void CTextXfer::Translate(BYTE* data, size_t length, int direction)
{
    if (!eventManager)
        return;
    XlateBufferArgs args{data, EVENTWORD(length), direction, 0};
    FireNamedEvent(eventManager, "XlateBufferEvent", reinterpret_cast<EVENTWORD>(&args));
}

// ---- Send -------------------------------------------------------------------

BOOL CTextXfer::Pause(LONG ms)
{
    // A zero or negative time skips the wait and just reports whether the job still runs.
    if (ms > 0 && ::WaitForSingleObject(stopEvent, DWORD(ms)) == WAIT_OBJECT_0)
        return FALSE;
    return running != 0;
}

void CTextXfer::ArmEcho(int want)
{
    ::ResetEvent(echoEvent);
    // Set after the reset; in the opposite order an echo arriving between the two steps would be
    // wiped out.
    echoWant = want;
}

BOOL CTextXfer::WaitEcho(LONG ms)
{
    HANDLE waits[2] = {echoEvent, stopEvent};
    DWORD w = ::WaitForMultipleObjects(2, waits, FALSE, DWORD(ms));
    echoWant = ECHO_NONE;
    return w != WAIT_OBJECT_0 + 1 && running != 0;   // an echo that never came is given up silently
}

void CTextXfer::OnReceivedData(ReceivedDataArgs* args)
{
    // Read once, so the whole block is compared with one value even if WaitEcho disarms meanwhile.
    const int want = echoWant;
    if (want == ECHO_NONE || !args || !args->data)
        return;
    for (DWORD i = 0; i < args->length; ++i) {
        const BYTE b = args->data[i];
        if (want == ECHO_LINE_END ? (b == '\r' || b == '\n') : b == want) {
            ::SetEvent(echoEvent);
            break;
        }
    }
}

int CTextXfer::PutOutputBlock(const char* data, size_t length)
{
    CommDataBlock* block = AllocCommDataBlock();
    if (!block)
        return 1;
    // A stopped job gets no new block; until the queue accepts it, the block is this method's to
    // free.
    if (!running) {
        FreeCommDataBlock(block);
        return 1;
    }
    // The length must not exceed COMM_BLOCK_PAYLOAD; SendOutput cuts its pieces to that size.
    memcpy(block->data, data, length);
    block->length = DWORD(length);
    block->lastBlock = 0;
    block->session = 1;
    if (settings.convert == 1)
        Translate(block->data, length, 1);
    // The method may be slower than the file: wait for room while the job runs.
    for (;;) {
        HRESULT hr = writer->PutBlockWait(block, 100, stopEvent);
        if (hr == S_OK)
            return 0;
        if (hr == HRESULT_FROM_WIN32(WAIT_TIMEOUT) && running)
            continue;
        if (hr == HRESULT_FROM_WIN32(WAIT_TIMEOUT) || hr == E_ABORT)
            FreeCommDataBlock(block);
        return 1;   // any other answer: the queue freed it
    }
}

int CTextXfer::SendOutput(std::string& output, int eol)
{
    // Each time is followed by its switch, and a time whose switch is off counts as 0, meaning no
    // pause or echo wait.
    const LONG charPause = pace.words[1] ? pace.words[0] : 0;
    const LONG charEcho = pace.words[3] ? pace.words[2] : 0;
    const LONG linePause = pace.words[6] ? pace.words[5] : 0;
    const LONG lineEcho = pace.words[8] ? pace.words[7] : 0;
    size_t from = 0;
    while (from < output.size()) {
        size_t n = output.size() - from;
        // Character pacing sends single bytes and overrides line pacing, which sends one line per
        // block. With a line pause, "ab", CR, LF, "cd" goes out as four bytes, a pause, then "cd"
        // without one.
        if (charPause > 0 || charEcho > 0)
            n = 1;
        else if (linePause > 0 || lineEcho > 0)
            n = textxfer::NextLineLength(output, from, eol);
        bool lineEnd = textxfer::EndsLine(output, from + n - 1, eol);
        // A line longer than a block is cut, and only its last piece ends the line, so the line
        // pause and echo wait are not repeated for each piece.
        if (n > COMM_BLOCK_PAYLOAD) {
            n = COMM_BLOCK_PAYLOAD;
            lineEnd = false;
        }
        // Armed before the block goes out, so an echo that beats the wait still counts.
        LONG echoWait = 0;
        if (charEcho > 0) {
            // The cast keeps bytes above 127 positive, as OnReceivedData compares unsigned bytes.
            ArmEcho(BYTE(output[from]));
            echoWait = charEcho;
        } else if (lineEnd && lineEcho > 0) {
            ArmEcho(ECHO_LINE_END);
            echoWait = lineEcho;
        }
        if (PutOutputBlock(output.data() + from, n))
            return 1;
        from += n;
        if (echoWait > 0 && !WaitEcho(echoWait))
            return 1;
        if (charPause > 0 && !Pause(charPause))
            return 1;
        if (lineEnd && linePause > 0 && !Pause(linePause))
            return 1;
    }
    output.clear();
    return 0;
}

int CTextXfer::SendTextFiles()
{
    CTextxferConfig job;
    {
        CLockGuard guard(lock);
        // The copy keeps line-end and blank-line choices fixed for the whole send, even if the
        // configuration changes meanwhile.
        job = settings;
    }
    std::string blank;
    if (!job.TranBlankReplace.IsEmpty()) {
        int textLength = job.TranBlankReplace.GetLength();
        // The extra zero byte guarantees an end for the assignment below, which stops at a NUL. If
        // the notation is invalid, blank stays empty and empty lines get no replacement.
        std::vector<BYTE> buffer(size_t(textLength) + 1, 0);
        int position = 0, length = 0;
        if (TranslateNotationToBytes(job.TranBlankReplace, buffer.data(), textLength, &position, &length, 300, 0, 1) ==
                NOTATION_OK &&
            length <= textLength)
            blank.assign(reinterpret_cast<const char*>(buffer.data()));   // up to its first NUL
    }
    // One translator serves all files, so line-end state carries over from one file to the next.
    textxfer::SendTranslator translator(job.TranEOL, blank);
    std::string output;
    std::vector<char> piece(1000);
    for (bool last = false; !last;) {
        CFile source;
        const char* text = nullptr;
        if (sendText) {
            text = sendText;
            last = true;
        } else {
            CString name;
            {
                CLockGuard guard(lock);
                // Each name must end with a bar: "a.txt|b.txt|" gives a.txt and leaves "b.txt|",
                // then gives b.txt and leaves nothing, which makes it the last. A name without a
                // bar comes out empty and ends the send.
                int bar = settings.sendFileList.Find('|');
                name = bar < 0 ? CString() : settings.sendFileList.Left(bar);
                settings.sendFileList = bar < 0 ? CString() : settings.sendFileList.Mid(bar + 1);
                last = settings.sendFileList.IsEmpty();
            }
            if (name.IsEmpty() || !source.Open(name, CFile::modeRead | CFile::shareDenyWrite))
                return 1;
        }
        for (bool more = true; more && running;) {
            const char* data;
            UINT count;
            if (text) {
                data = text;
                count = UINT(sendLength);
                more = false;
            } else {
                try {
                    count = source.Read(piece.data(), UINT(piece.size()));
                } catch (CFileException* e) {
                    e->Delete();
                    return 1;
                }
                data = piece.data();
            }
            if (count == 0)
                break;
            for (UINT i = 0; i < count && running; ++i) {
                translator.Put(BYTE(data[i]), output);
                // Flushing from 1000 bytes on keeps the output small however long the source is.
                if (output.size() >= 1000 && SendOutput(output, job.TranEOL))
                    return 1;
            }
            if (!output.empty() && SendOutput(output, job.TranEOL))
                return 1;
        }
        if (!running)
            return 1;
        // Only at the end of a source is it certain that no LF follows a waiting CR; in mode 3 a
        // final CR becomes LF here.
        translator.Finish(output);
        if (!output.empty() && SendOutput(output, job.TranEOL))
            return 1;
        if (text) {
            free(sendText);
            sendText = nullptr;
        }
    }
    running = 0;
    return 0;
}

// ---- Named events -----------------------------------------------------------

EVENTWORD CTextXfer::GetTextxferConfig(CTextxferConfig* config)
{
    if (config) {
        CLockGuard guard(lock);
        *config = settings;
    }
    return 0;
}

EVENTWORD CTextXfer::SetTextxferConfig(CTextxferConfig* config)
{
    if (config) {
        CLockGuard guard(lock);
        settings = *config;
    }
    return 0;
}

EVENTWORD CTextXfer::CaptureToFile(TextCaptureArgs* args)
{
    if (args && args->text) {
        CLockGuard guard(lock);   // waits for an open in progress
        // Takes displayed text for type 0 only, the counterpart of the raw blocks that the worker
        // writes for type 1.
        if (settings.CapFileType == 0)
            WriteCaptureLocked(reinterpret_cast<const BYTE*>(args->text), int(args->length));
    }
    return 0;
}

BOOL CTextXfer::DoConfig(IConfigReadWrite* store)
{
    if (store)
        ExchangeTextConfig(store);
    return 1;
}

void CTextXfer::ExchangeTextConfig(IConfigReadWrite* store)
{
    CLockGuard guard(lock);
    store->SelectSection(TEXTXFER_SECTION);
    // The names are keys in the store, so a renamed one no longer finds its saved value. The casts
    // need fields as wide as a DWORD or BOOL.
    store->ExchangeIntByName("TranEOL", reinterpret_cast<DWORD*>(&settings.TranEOL));
    store->ExchangeStringByName("TranBlankReplace", &settings.TranBlankReplace);
    store->ExchangeBoolByName("CapCopyScreen", reinterpret_cast<BOOL*>(&settings.CapCopyScreen));
    store->ExchangeStringByName("CapDefFileName", &settings.CapDefFileName);
    store->ExchangeIntByName("CapFileType", reinterpret_cast<DWORD*>(&settings.CapFileType));
    store->ExchangeIntByName("CapOverWrite", reinterpret_cast<DWORD*>(&settings.CapOverWrite));
    store->ExchangeIntByName("CapEOL", reinterpret_cast<DWORD*>(&settings.CapEOL));
}

int CTextXfer::LangChangeCommand(DWORD langID)
{
    LANGID language = langID ? LANGID(langID) : GetCurrentLangID();
    CHostApp* host = OrvaGetHostApp();
    BOOL present = host ? host->CheckLanguageModule(TEXTXFER_MODULE_KEY, language)
                        : IsLanguageModuleAvailable(TEXTXFER_MODULE_KEY, language);
    // 0 means the language module is present and 1 that it is missing, the reverse of the BOOL
    // above.
    return present ? 0 : 1;
}
