// The transfer-method framework: events, settings exchange, file selection,
// automation transfers, and the worker that owns the queue ends.
#include "xferimp.h"

#include <host/hostapp.h>


namespace {
// Serves as the default when no translated text exists, and is still recognised in the dialog's
// answer when one does.
const char* const kHostFileName = "-Use host file name-";

// The buffer starts zeroed, so a failed call yields an empty string. The path has no trailing
// backslash except for a drive root such as "C:\".
CString HostDirectory()
{
    char dir[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, dir);
    return dir;
}
}  // namespace

// ---- CXferImp ----------------------------------------------------------------------

CXferImp::CXferImp(const XferModuleInfo& info) : module(info) {}

CXferImp::~CXferImp()
{
    ReleaseSubscriptions();
}

// Returns 0 when ready and 1 on failure, after releasing whatever was already set up. The two
// queues are not used at this level; CXferBufferedImp attaches them.
int CXferImp::Initialize(HWND window, IEventManager* manager, IBlockQueue*, IBlockQueue*, LANGID lang)
{
    language = lang ? lang : GetCurrentLangID();
    events = manager;
    sessionWindow = window;
    status = new CXferStatus(CWnd::FromHandle(window), this, module.moduleKey, LANGID(language), module.helpFileId);
    if (!status->GetSafeHwnd()) {
        ReleaseSubscriptions();
        return 1;
    }
    static const char* const names[6] = {CONFIG_EVENT_USINGFILE, "XferShutdown",     "LangChangeEvent",
                                         "XferLastError",        "XferSetLastError", "XferMinMaxNotify"};
    // Paired by index with the names above, so an event added or moved in one array must be added
    // or moved in the other.
    CEventHandlerBase* handlers[6] = {static_cast<CConfigUsingFileHandler*>(this),
                                      static_cast<CXferShutdownHandler*>(this),
                                      static_cast<CLangChangeEventHandler*>(this),
                                      static_cast<CXferLastErrorHandler*>(this),
                                      static_cast<CXferSetLastErrorHandler*>(this),
                                      static_cast<CXferMinMaxNotifyHandler*>(this)};
    for (int i = 0; i < 6; ++i) {
        subscriptions[i] = new CEventSubscription(manager, names[i], handlers[i]);
        // A zero cookie means the subscription was not made. One failure undoes them all, so the
        // object never runs with part of its events.
        if (!subscriptions[i]->GetCookie()) {
            ReleaseSubscriptions();
            return 1;
        }
    }
    LangChangeCommand(0);
    return 0;
}

// The subscriptions go before the status object, so no event arrives after it is gone. Clearing
// each pointer allows repeated calls, as happens when a failed Initialize is followed by the
// destructor.
void CXferImp::ReleaseSubscriptions()
{
    for (auto*& s : subscriptions) {
        delete s;
        s = nullptr;
    }
    delete status;
    status = nullptr;
}

int CXferImp::LangChangeCommand(DWORD langID)
{
    language = langID ? langID : GetCurrentLangID();
    // US English (0x409) counts as available without a language module. The language is already
    // stored even when 1 is returned.
    return IsLanguageModuleAvailable(module.moduleKey, LANGID(language)) || language == 0x409 ? 0 : 1;
}

// The result is stored before Abort runs, so a transfer that ends during the call already reads as
// aborted.
void CXferImp::AbortTransfer()
{
    result = XFER_RESULT_ABORTED;
    Abort();
}

// Returns 1 only when a transfer is already under way; a cancelled dialog also gives 0. The state
// changes last because it is what the worker acts on, and the file names must be complete by then.
int CXferImp::StartSend(BOOL convertChars)
{
    if (state != XFER_STATE_IDLE)
        return 1;
    convert = convertChars;
    if (SelectFiles(TRUE)) {
        state = XFER_STATE_SEND;
        WakeWorker();
    }
    return 0;
}

int CXferImp::StartReceive(BOOL convertChars)
{
    if (state != XFER_STATE_IDLE)
        return 1;
    convert = convertChars;
    if (SelectFiles(FALSE)) {
        state = XFER_STATE_RECEIVE;
        WakeWorker();
    }
    return 0;
}

// Runs the file dialog and fills the fields the worker reads. Cancelling returns FALSE before
// names, directory or result are touched, though the old file list has been cleared.
BOOL CXferImp::SelectFiles(BOOL send)
{
    CString hostName = LoadText(59181);
    if (hostName.IsEmpty())
        hostName = kHostFileName;
    CString filter = LoadText(59150);
    if (filter.IsEmpty())
        filter = "All Files|*.*||";
    fileList.Clear();
    CXferFileDialog dialog(this, send, filter, CWnd::FromHandle(sessionWindow));
    dialog.title = LoadText(send ? GetSendCaptionId() : GetReceiveCaptionId());
    dialog.prompt = LoadText(send ? GetSendPromptId() : GetReceivePromptId());
    dialog.convert = convert;
    CString host = HostDirectory();
    if (hostDirectory.IsEmpty())
        hostDirectory = host;
    // The last transfer directory is offered only while the current directory still equals the
    // remembered one. With hostDirectory "C:\Work" and lastDirectory "D:\Out", the dialog opens in
    // "D:\Out" as long as "C:\Work" is current, but in "E:\New" once that has become current.
    CString initial = !lastDirectory.IsEmpty() && host == hostDirectory ? lastDirectory : host;
    // The dialog structure keeps a bare pointer into this string, so it has to live until DoModal
    // returns.
    dialog.m_ofn.lpstrInitialDir = initial;
    if (!send && SenderSuppliesName())
        lstrcpynA(dialog.m_ofn.lpstrFile, hostName, dialog.m_ofn.nMaxFile);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileList.FillFromDialog(dialog);
    // The placeholder, its untranslated form and "-" all mean that the sender names the file,
    // which is recorded as an empty name.
    if (!send && (fileList.GetName(1) == hostName || fileList.GetName(1) == "-" || fileList.GetName(1) == kHostFileName))
        fileList.SetName(1, "");
    convert = dialog.convert;
    if (send) {
        fileList.JoinPaths(names, &totalSize);
        fileCount = fileList.Count();
    } else {
        // An empty name leaves just the directory with a trailing backslash, for example "C:\In\",
        // so SetTransferDirectory still finds the folder in it.
        names = fileList.GetName(1).IsEmpty() ? fileList.GetDirectory() + "\\" : fileList.GetFullPath(1);
        fileCount = 0;
        totalSize = 0;
    }
    asName.Empty();
    SetTransferDirectory();
    OnFilesSelected();
    result = XFER_RESULT_SUCCESS;
    lastDirectory = fileList.GetDirectory();
    return TRUE;
}

// Leaves names as the text the methods work from and fileList as full paths. It returns TRUE even
// for a null or empty list.
BOOL CXferImp::SetFileNames(LPCSTR list, LPCSTR as)
{
    fileList.Clear();
    // Automation passes one name or "a|b|c", each file with its own path; a
    // bare name is in the transfer directory. The multi-select form
    // "dir|a|b" (a directory, then names in it) is taken too.
    CString text = list ? list : "";
    CStringArray parts;
    // The end of the text acts as a last separator, hence the <= in the condition. For "a||b" the
    // parts are "a", an empty one that is dropped, and "b"; then start is 5, past the length of 4.
    for (int start = 0; start <= text.GetLength();) {
        int bar = text.Find('|', start);
        if (bar < 0)
            bar = text.GetLength();
        CString part = text.Mid(start, bar - start);
        part.Trim();
        if (!part.IsEmpty())
            parts.Add(part);
        start = bar + 1;
    }
    CString folder;
    if (parts.GetSize() > 1) {
        // The first part is taken as a folder only if other parts follow and it exists as a
        // directory. A single directory name therefore stays an ordinary entry.
        DWORD attributes = GetFileAttributesA(parts[0]);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            folder = parts[0];
            // A drive root loses its backslash here as well, and gets it back when "\" and the
            // file name are appended.
            folder.TrimRight('\\');
            parts.RemoveAt(0);
        }
    }
    names = text;
    if (!folder.IsEmpty()) {
        // The methods take the files' full paths.
        names.Empty();
        // Parts that carry their own path are kept: "C:\Out|a.txt|D:\b.txt" becomes
        // "C:\Out\a.txt|D:\b.txt".
        for (int i = 0; i < parts.GetSize(); ++i)
            names += (i ? "|" : "") + (parts[i].Find('\\') >= 0 ? parts[i] : folder + "\\" + parts[i]);
    }
    asName = as ? as : "";
    // Has to come before HostDirectory is read, because bare names are resolved against the
    // directory set here.
    SetTransferDirectory();
    CString here = HostDirectory();
    here.TrimRight('\\');
    for (int i = 0; i < parts.GetSize(); ++i)
        fileList.AddPath(parts[i].Find('\\') >= 0 ? parts[i] : (folder.IsEmpty() ? here : folder) + "\\" + parts[i]);
    fileCount = fileList.Count();
    CString paths;
    // Only the total size is wanted; the joined text is discarded so that names keeps its form.
    fileList.JoinPaths(paths, &totalSize);
    OnFilesSelected();
    return TRUE;
}

// Changes the current directory of the whole process, which HostDirectory later reads back. Only
// the first entry of names counts, and without a path in it the default directory or the current
// one is used.
void CXferImp::SetTransferDirectory()
{
    CString first = names;
    int bar = first.Find('|');
    if (bar >= 0)
        first = first.Left(bar);
    CString dir;
    int slash = first.ReverseFind('\\');
    if (slash >= 0) {
        dir = first.Left(slash + 1);
        // A root keeps its backslash, since "C:" alone would mean the current directory on that
        // drive. "C:\a.txt" gives "C:\", three characters long, while "C:\In\a.txt" gives "C:\In".
        if (dir.GetLength() > 3)
            dir = dir.Left(dir.GetLength() - 1);
    } else {
        dir = defaultDirectory.IsEmpty() ? HostDirectory() : defaultDirectory;
    }
    SetCurrentDirectoryA(dir);
    // The default directory serves for one transfer and is cleared even if the name had its own
    // path.
    defaultDirectory.Empty();
}

// Blocks until the transfer is over, while messages keep being dispatched. FALSE means busy, or
// ended with a result other than success.
BOOL CXferImp::AutoSend(LPCSTR list, LPCSTR as)
{
    if (state != XFER_STATE_IDLE || !SetFileNames(list, as))
        return FALSE;
    // Set before the state, because the worker also wakes by time-out and may start as soon as the
    // state changes. Success is assumed up front, so a transfer that fails has to store another
    // result.
    result = XFER_RESULT_SUCCESS;
    state = XFER_STATE_SEND;
    WakeWorker();
    return RunModal();
}

BOOL CXferImp::AutoReceive(LPCSTR list, LPCSTR as)
{
    if (state != XFER_STATE_IDLE || !SetFileNames(list, as))
        return FALSE;
    result = XFER_RESULT_SUCCESS;
    state = XFER_STATE_RECEIVE;
    WakeWorker();
    return RunModal();
}

BOOL CXferImp::RunModal()
{
    // Messages are dispatched while the worker runs; between them the thread
    // sleeps in the wait (no polling loop).
    while (state != XFER_STATE_IDLE) {
        // No handle is passed that would signal the end of the transfer, so the 50 ms limit brings
        // the loop back to look at the state.
        DWORD r = WaitWithMessageLoop(0, nullptr, FALSE, 50);
        if (r == CVU_WAIT_QUIT) {
            state = XFER_STATE_IDLE;
            break;
        }
    }
    return result == XFER_RESULT_SUCCESS;
}

int CXferImp::ShowMessage(const CLocalizedString& text, const CLocalizedString& caption, UINT style)
{
    // The transfer (and this object) may end while the box is up: only
    // locals are used after it.
    const HWND session = sessionWindow;
    // The progress dialog is preferred as owner so that the box appears in front of it; the
    // session window is used when there is none.
    HWND owner = status && status->GetDialog() && status->GetDialog()->GetSafeHwnd()
                     ? status->GetDialog()->GetSafeHwnd()
                     : session;
    if (XferHostIsQuiet())
        return OrvaGetHostApp()->MessageBoxHwnd(owner, text, caption, style);
    CWnd* ownerWnd = CWnd::FromHandle(owner);
    int answer = ownerWnd ? ownerWnd->MessageBox(text, caption, style) : AfxMessageBox(text, style);
    // Focus is handed back only if the progress dialog was the owner. Posting by handle works
    // without touching the object, which may be gone by now.
    if (owner != session)
        ::PostMessage(owner, WM_SETFOCUS, 0, 0);
    return answer;
}

CMenu* CXferImp::MainMenu()
{
    CWinThread* thread = AfxGetThread();
    CWnd* main = thread ? thread->GetMainWnd() : nullptr;
    return main ? main->GetMenu() : nullptr;
}

BOOL CXferImp::SetMenuText(CMenu* menu, CString& kept, UINT command, UINT stringId)
{
    // Loaded before the menu is tested, so the caller's string holds the text even when FALSE is
    // returned.
    kept = LoadText(stringId);
    return menu && static_cast<CMenuMulti*>(menu)->SetCommandText(command, kept);
}

BOOL CXferImp::RemoveMenuItem(CMenu* menu, UINT command)
{
    return menu && static_cast<CMenuMulti*>(menu)->RemoveCommand(command);
}

// ---- CXferBufferedImp --------------------------------------------------------------

CXferBufferedImp::CXferBufferedImp(const XferModuleInfo& info) : CXferImp(info)
{
    // Manual reset: once set, the event stays set and ends each later wait too, until StartWorker
    // resets it.
    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

CXferBufferedImp::~CXferBufferedImp()
{
    // The worker uses the queue ends and the stop event, so it must have finished before either is
    // released.
    Stop();
    delete dirSubscription;
    dirSubscription = nullptr;
    ReleaseEnds();
    if (stopEvent)
        CloseHandle(stopEvent);
}

// Clearing each pointer makes a second call harmless, which matters because a failed Initialize
// and the destructor both come here. After a normal Stop the pending block has already gone back
// to the session.
void CXferBufferedImp::ReleaseEnds()
{
    if (pending)
        FreeCommDataBlock(pending);
    pending = nullptr;
    for (IUnknown** p : {reinterpret_cast<IUnknown**>(&toHost), reinterpret_cast<IUnknown**>(&fromSession),
                         reinterpret_cast<IUnknown**>(&toSession), reinterpret_cast<IUnknown**>(&fromHost)}) {
        if (*p)
            (*p)->Release();
        *p = nullptr;
    }
}

BOOL CXferBufferedImp::CreateHostQueues()
{
    IClassFactory* factory = nullptr;
    if (FAILED(CoGetClassObject(CLSID_BlockQueue, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory))))
        return FALSE;
    // The single results are not examined; the four pointers decide at the end. Ends that were
    // created before a failure remain for ReleaseEnds.
    factory->CreateInstance(nullptr, IID_IBlockWriter, reinterpret_cast<void**>(&toHost));
    factory->CreateInstance(nullptr, IID_IBlockReader, reinterpret_cast<void**>(&fromSession));
    factory->CreateInstance(nullptr, IID_IBlockWriter, reinterpret_cast<void**>(&toSession));
    factory->CreateInstance(nullptr, IID_IBlockReader, reinterpret_cast<void**>(&fromHost));
    factory->Release();
    return toHost && fromSession && toSession && fromHost;
}

int CXferBufferedImp::Initialize(HWND window, IEventManager* manager, IBlockQueue* sq, IBlockQueue* rq, LANGID lang)
{
    int r = CXferImp::Initialize(window, manager, sq, rq, lang);
    if (r)
        return r;
    bool ok = sq && rq && CreateHostQueues() && toHost->Init() == S_OK && fromSession->Init(10) == S_OK &&
              toSession->Init() == S_OK && fromHost->Init(10) == S_OK;
    if (ok) {
        sendQueue = sq;
        receiveQueue = rq;
        // The send queue carries session data to the host and the receive queue carries host data
        // to the session. This object takes both ends of each, so all traffic passes through its
        // worker. The flags record what Stop has to detach.
        ok = sendQueue->Attach(toHost, fromSession) == S_OK;
        sendQueueAttached = ok;
        ok = ok && receiveQueue->Attach(toSession, fromHost) == S_OK;
        receiveQueueAttached = ok;
    }
    if (ok) {
        fromHost->SetNotify(&wakeOnData);
        fromSession->SetNotify(&wakeOnData);
    }
    ok = ok && StartWorker();
    if (ok) {
        dirSubscription = new CEventSubscription(manager, "XferSetXferDir", static_cast<CXferSetXferDirHandler*>(this));
        ok = dirSubscription->GetCookie() != 0;
    }
    if (ok)
        return 0;
    // Works from any stage of the failure, because running and the attached flags tell Stop what
    // was really done. The ends are released and the queue pointers cleared only afterwards, since
    // Stop still needs them to detach.
    Stop();
    delete dirSubscription;
    dirSubscription = nullptr;
    ReleaseSubscriptions();
    ReleaseEnds();
    sendQueue = receiveQueue = nullptr;
    return 1;
}

BOOL CXferBufferedImp::StartWorker()
{
    delete worker;
    worker = nullptr;
    ResetEvent(stopEvent);
    // Set before the thread exists, because the worker loop ends as soon as it reads FALSE.
    running = TRUE;
    worker = AfxBeginThread(TransferWorkerThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!worker) {
        running = FALSE;
        return FALSE;
    }
    // Done while the thread is still suspended. With auto-delete on, the thread object would
    // delete itself at exit and Stop would wait on and delete a dangling pointer.
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
    return TRUE;
}

// Ends the worker, then gives the queues back. Both detaches are attempted, and 1 is returned if
// either fails. A further call finds running and the flags cleared and does nothing more.
int CXferBufferedImp::Stop()
{
    int r = 0;
    if (running) {
        if (state != XFER_STATE_IDLE) {
            result = XFER_RESULT_ABORTED;
            Abort();
        }
        // The flag is cleared before the event and the wake-up, so that a worker released by
        // either one sees that it should leave.
        running = FALSE;
        SetEvent(stopEvent);
        WakeWorker();
        // The worker's waits all end on the stop event; messages keep flowing
        // meanwhile, so nothing the worker posted or sent can hold it.
        HANDLE thread = worker->m_hThread;
        // A quit message must not cut the wait for the thread short. The rest of the wait runs
        // without dispatching, and the quit is then posted again with its exit code for the outer
        // message loop.
        while (WaitWithMessageLoop(1, &thread, FALSE, INFINITE) == CVU_WAIT_QUIT) {
            MSG msg;
            PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);   // taken again after the wait
            WaitForSingleObject(thread, INFINITE);
            PostQuitMessage(int(msg.wParam));
            break;
        }
        delete worker;
        worker = nullptr;
        // The worker has gone, so a transfer still marked as running is closed on this thread.
        if (state != XFER_STATE_IDLE) {
            EndInterrupted();
            state = XFER_STATE_IDLE;
        }
    }
    // No producer calls in once the ends go back.
    if (fromHost)
        fromHost->SetNotify(nullptr);
    if (fromSession)
        fromSession->SetNotify(nullptr);
    if (sendQueueAttached) {
        if (sendQueue->Detach(toHost, fromSession) != S_OK)
            r = 1;
        sendQueueAttached = FALSE;
    }
    if (receiveQueueAttached) {
        if (pending) {   // a block taken but not consumed goes back to the session
            fromHost->PutBack(pending);
            pending = nullptr;
        }
        if (receiveQueue->Detach(toSession, fromHost) != S_OK)
            r = 1;
        receiveQueueAttached = FALSE;
    }
    return r;
}

UINT CXferBufferedImp::TransferWorkerThread(LPVOID param)
{
    auto* self = static_cast<CXferBufferedImp*>(param);
    while (self->running) {
        try {
            // While a transfer runs the protocol's own reads wait for data
            // (bounded); waiting here too would stall every step.
            if (self->state == XFER_STATE_IDLE)
                self->WaitWork(100);
            self->RunRequest();
        } catch (...) {
            // The result is stored before the state, because RunModal reads it as soon as the
            // state is idle. Catching everything here keeps the worker available for the next
            // transfer.
            self->result = XFER_RESULT_FAILED;
            self->state = XFER_STATE_IDLE;
        }
    }
    return 0;
}

void CXferBufferedImp::WakeWorker()
{
    // The flag is set under the lock so that a wake-up arriving before the worker sleeps is not
    // lost. Several calls before the next wait count as one.
    AcquireSRWLockExclusive(&workLock);
    workPending = TRUE;
    ReleaseSRWLockExclusive(&workLock);
    WakeConditionVariable(&workWaiting);
}

void CXferBufferedImp::WaitWork(DWORD ms)
{
    AcquireSRWLockExclusive(&workLock);
    // One sleep without a loop is enough: after a time-out or a spurious wake-up RunRequest just
    // looks at the state again. Testing running keeps the worker from sleeping once Stop has
    // cleared it.
    if (!workPending && running)
        SleepConditionVariableSRW(&workWaiting, &workLock, ms, 0);
    workPending = FALSE;
    ReleaseSRWLockExclusive(&workLock);
}

// Performs one step for the current state. A method that returns false leaves the state alone and
// is called again on the worker's next pass, without a wait in between.
void CXferBufferedImp::RunRequest()
{
    switch (state) {
    case XFER_STATE_IDLE:
        DrainIdleData();
        break;
    case XFER_STATE_SEND:
        if (DoSend()) {
            CString path = fileList.GetFullPath(1);
            // The event carries the address of a local string, valid only during the call. The
            // state goes idle afterwards, so a waiting RunModal returns only once the event has
            // been fired.
            FireNamedEvent(events, "RecordFileSendEvent", reinterpret_cast<EVENTWORD>(&path));
            state = XFER_STATE_IDLE;
        }
        break;
    case XFER_STATE_RECEIVE:
        if (DoReceive()) {
            CString target = names;
            FireNamedEvent(events, "RecordFileReceiveEvent", reinterpret_cast<EVENTWORD>(&target));
            state = XFER_STATE_IDLE;
        }
        break;
    default:
        if (DoOtherRequest())
            state = XFER_STATE_IDLE;
        break;
    }
}

void CXferBufferedImp::DrainIdleData()
{
    // Both directions on every wake: a busy one must not starve the other.
    CommDataBlock* block = nullptr;
    // The state is tested before each block. When OnIdleData recognises the start of a transfer
    // and returns 1, the remaining blocks stay queued for the protocol.
    while (state == XFER_STATE_IDLE && fromHost->GetBlock(&block) == S_OK) {
        BYTE* cursor = block->data;
        // The length is limited to the payload size so that a wrong length in the block cannot
        // lead past its data.
        BYTE* end = block->data + (block->length <= COMM_BLOCK_PAYLOAD ? block->length : COMM_BLOCK_PAYLOAD);
        if (OnIdleData(&cursor, &end) == 1)
            state = XFER_STATE_RECEIVE;
        // A cursor at the end means the data was consumed, so the block is freed here; an empty
        // block ends the same way. Otherwise it passes to the session, which owns it once the put
        // succeeds.
        if (cursor >= end) {
            FreeCommDataBlock(block);
        } else if (toSession->PutBlockWait(block, INFINITE, stopEvent) != S_OK) {
            fromHost->PutBack(block);   // stopping: the session gets it back at detach
            break;
        }
    }
    while (fromSession->GetBlock(&block) == S_OK) {
        if (toHost->PutBlockWait(block, INFINITE, stopEvent) != S_OK) {
            fromSession->PutBack(block);
            break;
        }
    }
}

// Returns the number of bytes copied, 0 when nothing came in time or the worker is stopping, and
// -1 on other queue errors. One call never joins two blocks: a 10-byte block read with size 4
// gives 4, 4 and 2 bytes, with pendingOffset at 4, 8 and 10, after which the block is freed.
int CXferBufferedImp::ReadHostBlock(BYTE* buffer, int size, DWORD waitMs)
{
    if (!pending) {
        HRESULT hr = fromHost->WaitBlock(&pending, waitMs, stopEvent);
        if (hr != S_OK) {
            pending = nullptr;
            return hr == BLOCKQ_E_EMPTY || hr == HRESULT_FROM_WIN32(WAIT_TIMEOUT) || hr == E_ABORT ? 0 : -1;
        }
        pendingOffset = 0;
    }
    DWORD length = pending->length <= COMM_BLOCK_PAYLOAD ? pending->length : COMM_BLOCK_PAYLOAD;
    int n = int(length - pendingOffset) < size ? int(length - pendingOffset) : size;
    memcpy(buffer, pending->data + pendingOffset, n);
    pendingOffset += n;
    if (pendingOffset >= length) {
        FreeCommDataBlock(pending);
        pending = nullptr;
    }
    return n;
}

// Discards the partly read block as well as the queue; otherwise the next read would still return
// its old bytes.
void CXferBufferedImp::FlushHostInput()
{
    if (pending)
        FreeCommDataBlock(pending);
    pending = nullptr;
    if (fromHost)
        fromHost->Flush();
}

// Returns how many bytes were queued, which is less than length if a put fails or times out. It
// gives -1 only if not even the first block could be allocated. The wait applies to each block, so
// a long write can take several times waitMs.
int CXferBufferedImp::WriteHostBlocks(const BYTE* data, int length, DWORD waitMs)
{
    if (!toHost)
        return 0;
    int done = 0;
    while (done < length) {
        CommDataBlock* block = AllocCommDataBlock();
        if (!block)
            return done ? done : -1;
        // Data is split at the payload size: two full payloads plus 5 bytes take three blocks, the
        // last holding 5.
        int n = length - done < COMM_BLOCK_PAYLOAD ? length - done : COMM_BLOCK_PAYLOAD;
        block->session = 1;
        memcpy(block->data, data + done, n);
        block->length = DWORD(n);
        block->lastBlock = 0;
        block->session = 0;
        // A full queue is waited on; on a time-out the block is still ours.
        if (toHost->PutBlockWait(block, waitMs, stopEvent) != S_OK) {
            FreeCommDataBlock(block);
            break;
        }
        // Counted only after the queue has accepted the block, so a caller can resume at data +
        // done.
        done += n;
    }
    return done;
}
