// The kit's link, monitor and engine runner over the transfer framework.
#include "xferlinkimp.h"

namespace {
// How long one refused block write waits before the kit's link tries again.
const DWORD kWriteWaitMs = 200;
}  // namespace

// ---- CXferComLink -----------------------------------------------------------------

int CXferQueueLine::Read(unsigned char* buf, int size, int timeoutMs)
{
    if (!owner->Running())
        return -1;
    int n = owner->ReadHostBlock(buf, size, DWORD(timeoutMs < 0 ? 0 : timeoutMs));
    return n < 0 ? -1 : n;
}

int CXferQueueLine::Write(const unsigned char* data, int n)
{
    if (!owner->Running())
        return -1;
    // 0 (the queue stayed full) makes the kit's link retry the rest.
    return owner->WriteHostBlocks(data, n, kWriteWaitMs);
}

CXferComLink::CXferComLink(CXferBufferedImp* owner, BOOL immediate, int transmitSize)
    : CXferQueueLine(owner), GFComLink(static_cast<CXferQueueLine*>(this), immediate != FALSE, transmitSize)
{
}

CXferComLink::~CXferComLink()
{
    Close();
}

int CXferComLink::Close()
{
    // Everything the engine wrote has been flushed to the line: only our own
    // buffer is dropped here. Telling the line to drop its transmit side would
    // lose the transfer's last blocks and answers still on their way.
    GFComLink::ClearLink(1, 0);
    ClearLink(0, 0);
    return 0;
}

int CXferComLink::ClearLink(int transmit, int n)
{
    int r = GFComLink::ClearLink(transmit, n);
    if (owner->events)
        FireNamedEvent(owner->events, COMM_EVENT_FLUSH, transmit == 1 ? 0 : 1);
    return r;
}

// ---- CXferMonitor -----------------------------------------------------------------

CXferMonitor::CXferMonitor(CXferStatus* status, UINT sendCaption, UINT receiveCaption, int fileCount,
                           LONGLONG totalSize)
    : status(status), sendCaption(sendCaption), receiveCaption(receiveCaption)
{
    if (status)
        status->Reset(fileCount, totalSize);
}

CXferMonitor::~CXferMonitor()
{
    if (status)
        status->Close(TRUE);
}

void CXferMonitor::Start(bool isSending)
{
    GFMonitor::Start(isSending);
    if (status)
        status->Start(isSending, isSending ? sendCaption : receiveCaption, FALSE);
}

int CXferMonitor::Report(int code)
{
    GFMonitor::Report(code);
    if (code == 0)
        UpdateStatus();
    return code;
}

void CXferMonitor::UpdateStatus()
{
    if (!status)
        return;
    if (!fileName.empty() && bytes == 0 && status->IsNewFile(fileName.c_str()))
        status->SetFile(fileName.c_str(), fileSize < 0 ? 0 : fileSize, fileNumber);
    status->Update(bytes, totalErrors, consecutiveErrors);
}

bool CXferMonitor::ConfirmOverwrite(const char* path)
{
    if (questionText.IsEmpty() || !status)
        return false;
    CString text;
    text.Format(questionText, path);
    // Asked on the UI thread; "No" is the default, which is also the answer
    // of a headless host: nothing is replaced unasked.
    return status->Ask(text, questionCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, stop) == IDYES;
}

// ---- CXferLinkImp -----------------------------------------------------------------

CXferLinkImp::CXferLinkImp(const XferModuleInfo& module) : CXferBufferedImp(module)
{
    translateHook.owner = this;
}

CXferLinkImp::~CXferLinkImp()
{
    Stop();
    RestoreLine();
}

int CXferLinkImp::Abort()
{
    std::lock_guard<std::mutex> hold(monitorLock);
    if (monitor)
        monitor->Abort(GF_USER_ABORT);
    return 0;
}

BOOL CXferLinkImp::FireLine(LPCSTR name, XferLineConfig* config)
{
    if (!events)
        return FALSE;
    CEventRegistration source(events);
    if (FAILED(source.RegisterEvent(name)))
        return FALSE;
    EVENTWORD block[2] = {0, reinterpret_cast<EVENTWORD>(config)};
    return source.FireBlock(block) == S_OK;
}

void CXferLinkImp::SaveAndSetLineConfig()
{
    XferLineConfig line = {1, 8, 0, 0, 0, 0, 0};
    FireLine(COMM_EVENT_GETXFER, &line);
    {
        std::lock_guard<std::mutex> hold(lineLock);
        if (!lineSaved)   // a transfer right after another keeps the first saved state
            savedLine = line;
        lineSaved = TRUE;
    }
    line.setting4 = 1;
    line.dataBits = 8;
    if (FlushEveryByte() && line.lineSwitch == 1)
        line.lineSwitch = 0;
    FireLine(COMM_EVENT_SETXFER, &line);
}

void CXferLinkImp::RestoreLine()
{
    XferLineConfig line;
    {
        std::lock_guard<std::mutex> hold(lineLock);
        if (!lineSaved)
            return;
        line = savedLine;
        lineSaved = FALSE;
    }
    FireLine(COMM_EVENT_SETXFER, &line);
}

void CXferLinkImp::StatusClosed()
{
    RestoreLine();
}

void CXferLinkImp::XlateBuffer(unsigned char* data, int length, int direction)
{
    if (!convert || !events)
        return;
    XlateBufferArgs args{data, EVENTWORD(length), EVENTWORD(direction == GFTranslateHook::kSending ? 1 : 0), 0};
    FireNamedEvent(events, "XlateBufferEvent", reinterpret_cast<EVENTWORD>(&args));
}

int CXferLinkImp::RunTransfer(BOOL sending)
{
    SaveAndSetLineConfig();
    int kitStatus;
    {
        CXferComLink link(this, FlushEveryByte(), 1024);
        GFSerial serial(link);
        CXferMonitor mon(status, GetSendStatusCaptionId(), GetReceiveStatusCaptionId(), sending ? fileCount : 1,
                         sending ? totalSize : 0);
        mon.questionText = LoadText(GetOverwriteQuestionId());
        mon.questionCaption = LoadText(sending ? GetSendCaptionId() : GetReceiveCaptionId());
        mon.stop = StopEvent();
        {
            std::lock_guard<std::mutex> hold(monitorLock);
            monitor = &mon;
        }
        try {
            kitStatus = sending ? ProtocolSend(serial, mon) : ProtocolReceive(serial, mon);
        } catch (...) {
            kitStatus = GF_FILE_WRITE;
        }
        std::lock_guard<std::mutex> hold(monitorLock);
        monitor = nullptr;
    }
    // Without a progress window nothing calls StatusClosed: the line returns now.
    if (!status || !status->GetSafeHwnd())
        RestoreLine();
    // A user abort stays an abort; otherwise the kit's outcome.
    if (result != XFER_RESULT_ABORTED)
        result = kitStatus == GF_OK ? XFER_RESULT_SUCCESS : XFER_RESULT_FAILED;
    return 1;
}

int CXferLinkImp::DoSend()
{
    return RunTransfer(TRUE);
}

int CXferLinkImp::DoReceive()
{
    // A target directory becomes the current one, and the sender's names are used there.
    char previous[MAX_PATH + 1] = {0};
    BOOL changed = FALSE;
    if (!names.IsEmpty() && names[names.GetLength() - 1] == '\\') {
        DWORD n = GetCurrentDirectoryA(MAX_PATH, previous);
        CString dir = names.Left(names.GetLength() - 1);
        if (dir.GetLength() == 2 && dir[1] == ':')
            dir += '\\';
        changed = n > 0 && n < MAX_PATH && SetCurrentDirectoryA(dir);
        names.Empty();
    }
    int r = RunTransfer(FALSE);
    if (changed)
        SetCurrentDirectoryA(previous);
    return r;
}
