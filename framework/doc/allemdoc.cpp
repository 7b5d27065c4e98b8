/*
 * Keeps a terminal session's document running between the communication side and the UI: it passes
 * received blocks to the view's window and waits for them, answers named events, and owns the
 * keyboard map, the capture object and the transfer client. Construction subscribes to the events,
 * LoadDocument builds the helpers that need a view and settings, and CloseEmulation takes them
 * down again. A received block goes from CommReceive through a posted message to HandleCommReceive
 * and ProcessHostData, whose completion lets the waiting thread go on. Captures, file sends and
 * pastes share one text-transfer object, so a new job starts only while that object is idle.
 */
#include "allemdoc.h"

#include "connection.h"
#include "sessionframe.h"

#include <capture.h>
#include <host/cvutil32.h>
#include <modstart.h>
#include <sessopts.h>

#include "../view/allemview.h"
#include "../view/sesskeymap.h"
#include "../xferclient/xferclient.h"

IMPLEMENT_DYNAMIC(CAllEmDoc, COrvaBaseDoc)

BEGIN_MESSAGE_MAP(CAllEmDoc, COrvaBaseDoc)
END_MESSAGE_MAP()

UINT OrvaMsgCommReceive()
{
    // Registered once, on the first call. Windows gives the same number for the same string
    // throughout a desktop session, but it is known only at run time, so it cannot serve as a case
    // label.
    static const UINT msg = RegisterWindowMessageA("WM_COMMRECEIVE");
    return msg;
}

CAllEmDoc::CAllEmDoc()
{
    EnableAutomation();
    // A virtual call in a constructor stays in this class: a personality's override of AddEvents
    // does not run here.
    AddEvents();
}

CAllEmDoc::~CAllEmDoc()
{
    // The transfer method leaves the queues before the connection goes; no
    // block may be waiting, or arrive, once this part is gone.
    DeleteTransferClient();
    DestroyCommLink();
    // Qualified because the derived part is already destroyed; a personality's own CloseEmulation
    // is not reached from here.
    CAllEmDoc::CloseEmulation();
}

void CAllEmDoc::AddEvents()
{
    CreateTransferClient();
    // The casts matter: with several handler bases, each one sits at its own address inside the
    // document, and the subscription needs the one whose handler it calls.
    m_defMapSub = new CEventSubscription(m_events, "KMEDGetDefMap", static_cast<CKMEDGetDefMapHandler*>(this));
    m_xlateSub = new CEventSubscription(m_events, "XlateBufferEvent", static_cast<CXlateBufferEventHandler*>(this));
    m_xlateTypeSub = new CEventSubscription(m_events, "XlateGetType", static_cast<CXlateGetTypeHandler*>(this));
    m_xferModeSub = new CEventSubscription(m_events, "XferSetXferMode", static_cast<CXferSetXferModeHandler*>(this));
    m_textJobsSub = new CEventSubscription(m_events, SESSION_EVENT_TEXTJOBS, static_cast<CGetTextJobsHandler*>(this));
    m_screenAttrsSub =
        new CEventSubscription(m_events, SESSION_EVENT_SCREENATTRS, static_cast<CGetScreenAttrsHandler*>(this));
}

// Pointers are cleared after their delete, so a second call, such as the destructor's after an
// earlier close, frees nothing twice.
void CAllEmDoc::CloseEmulation()
{
    m_commands.ReleaseButtonsPalette();
    DeleteTransferClient();
    DeleteCaptureSession();
    delete m_keymap;
    m_keymap = nullptr;
    delete m_defMapSub;
    m_defMapSub = nullptr;
    delete m_xlateSub;
    m_xlateSub = nullptr;
    delete m_xlateTypeSub;
    m_xlateTypeSub = nullptr;
    delete m_xferModeSub;
    m_xferModeSub = nullptr;
    delete m_textJobsSub;
    m_textJobsSub = nullptr;
    delete m_screenAttrsSub;
    m_screenAttrsSub = nullptr;
}

void CAllEmDoc::OnCloseDocument()
{
    m_commands.StopReplay();   // a replay ends with the session
    DeleteTransferClient();
    DeleteCaptureSession();
    // Last, because MFC's OnCloseDocument may delete the document; no member may be used after it.
    COrvaBaseDoc::OnCloseDocument();
}

BOOL CAllEmDoc::UpdateMenu(CWnd* window)
{
    BOOL result = COrvaBaseDoc::UpdateMenu(window);
    if (m_transferClient)
        m_transferClient->UpdateMenu(window);
    return result;
}

void CAllEmDoc::OnNotifyBeginDisconnect(BOOL byHost)
{
    if (m_transferClient && m_transferClient->IsTransferActive())
        m_transferClient->Abort();
    COrvaBaseDoc::OnNotifyBeginDisconnect(byHost);
}

EVENTWORD CAllEmDoc::GetDefaultKeyMap(EVENTWORD mapNameAddress)
{
    // This session offers no default keyboard map.
    if (mapNameAddress)
        *reinterpret_cast<const char**>(mapNameAddress) = nullptr;
    return 1;
}

EVENTWORD CAllEmDoc::OnXlateBuffer(XlateBufferArgs* args)
{
    // The signed cast turns away a length that reads as negative as well as zero; the answer is
    // then 0, which is also what the default XlateBuffer returns.
    if (!args || !args->pData || INT_PTR(args->nLength) <= 0)
        return 0;
    return XlateBuffer(args->pData, int(args->nLength), int(args->nDirection), m_bPCFileFormat, int(args->nReserved));
}

EVENTWORD CAllEmDoc::OnXlateGetType(CString* out)
{
    if (out)
        *out = CharacterSetName(m_bPCFileFormat, g_moduleDescriptor.moduleKey, GetSessionLangID());
    return 1;
}

EVENTWORD CAllEmDoc::SetXferMode(int mode)
{
    m_transferMode = mode;
    return 0;  // the firing code's result word stays 0
}

BOOL CAllEmDoc::LoadDocument(IConfigReadWrite* store)
{
    if (!COrvaBaseDoc::LoadDocument(store))
        return FALSE;
    // A document can be loaded more than once, so the old keymap goes first. The engine is created
    // before the settings are read, and LoadKeymap comes last because it takes the map name the
    // object holds after that.
    delete m_keymap;
    m_keymap = new CSessionKeymap(m_events);
    m_keymap->CreateEngine(this, GetView(), m_keymapFamily);
    m_keymap->ReadConfig(store);
    LoadKeymap(&m_keymap->MapName());
    // Without a store the flags and the transfer mode keep their present values. Only a stored 1
    // turns a flag on; 0, 2 or a missing entry leaves it FALSE.
    if (store) {
        m_bPCFileFormat = store->GetInt("CharacterTranslation", "PCFileFormat", 0, 0) == 1;
        m_bTextTranslate = store->GetInt("CharacterTranslation", "TextTranslateEnable", 0, 0) == 1;
        m_bBinaryTranslate = store->GetInt("CharacterTranslation", "BinaryTranslateEnable", 0, 0) == 1;
        m_transferMode = store->GetInt("Session Settings", "DefaultXferMode", 0, 0);
    }
    DeleteCaptureSession();
    m_capture = new CCaptureSession(m_events);
    m_capture->Create(this, GetView());
    ChooseTransferMethod(store);
    m_commands.CreateButtonsPalette(store);
    if (CAllEmView* view = dynamic_cast<CAllEmView*>(GetView()))
        view->ExchangeViewSettings(store);
    return TRUE;
}

BOOL CAllEmDoc::SaveDocument(IConfigReadWrite* store)
{
    if (!store)
        return COrvaBaseDoc::SaveDocument(store);
    BOOL ok = store->WriteInt("Session Settings", "DefaultXferMode", m_transferMode) == S_OK;
    // The write stands left of "&& ok" so that an earlier failure does not skip it; the base save
    // in the return is placed first for the same reason. One failed write still makes the result
    // FALSE.
    if (m_transferClient)
        ok = store->WriteString("Session Settings", "Xfer Method", m_transferClient->GetName()) == S_OK && ok;
    if (m_keymap)
        m_keymap->WriteConfig(store);
    m_commands.SaveButtonsPalette(store);
    if (CAllEmView* view = dynamic_cast<CAllEmView*>(GetView()))
        view->ExchangeViewSettings(store);
    return COrvaBaseDoc::SaveDocument(store) && ok;
}

int CAllEmDoc::GetDisplayListText(CString& out, int, int, int, int)
{
    out.Empty();
    return 0;
}

// The default stands for a personality without a screen: -1 for the limits asked for. Null
// pointers are skipped.
void CAllEmDoc::GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage)
{
    if (lastRow)
        *lastRow = -1;
    if (lastColumn)
        *lastColumn = -1;
    if (lastPage)
        *lastPage = -1;
}

void CAllEmDoc::GetMousePosition(int* row, int* column)
{
    if (row)
        *row = -1;
    if (column)
        *column = -1;
}

int CAllEmDoc::GetTotalRows()
{
    int r = -1, c = -1, p = -1;
    GetScreenLimits(&r, &c, &p);
    // The limit is the last row's number, not a count. Counting from 0, a last row of 23 means 24
    // rows; counting from 1, as this class does by default, 24 is already the count. An unknown
    // limit of -1 gives -1 with base 1 and 0 with base 0.
    return r + (GetCoordinateBase() == 0 ? 1 : 0);
}

int CAllEmDoc::GetTotalColumns()
{
    int r = -1, c = -1, p = -1;
    GetScreenLimits(&r, &c, &p);
    return c + (GetCoordinateBase() == 0 ? 1 : 0);
}

int CAllEmDoc::GetTotalPages()
{
    int r = -1, c = -1, p = -1;
    GetScreenLimits(&r, &c, &p);
    return p + (GetCoordinateBase() == 0 ? 1 : 0);
}

void CAllEmDoc::SendString(const char* notationText)
{
    if (m_events && notationText)
        FireNamedEvent(m_events, DOC_EVENT_SENDSTRING, EVENTWORD(notationText));
}

void CAllEmDoc::SetHoldState(BOOL hold)
{
    m_bHold = hold;
    if (m_connection)
        m_connection->SetHold(hold);
    OnHoldState(hold);
}

// ---- The hand-over -----------------------------------------------------------------------

void CAllEmDoc::CommReceive(void* data, DWORD length)
{
    if (!data || !length)
        return;
    // A local record: handlers of the event must not keep its address.
    struct { void* data; DWORD length; } record = {data, length};
    FireNamedEvent(m_events, DOC_EVENT_RECORDIN, EVENTWORD(&record));
    CView* view = GetView();
    HWND target = view ? view->GetSafeHwnd() : nullptr;
    // Any other outcome means the block was not processed, so neither the pause nor the frame
    // notice follows.
    if (m_handover.Deliver(target, OrvaMsgCommReceive(), data, int(length)) != CBlockHandover::Processed)
        return;
    // Holding the receiving thread for 25 ms after a block limits it to about 40 blocks a second.
    // If the session closes meanwhile, the method leaves without going on to the frame.
    if (!m_handover.PauseUnlessClosed(HANDOVER_PAUSE_MS))
        return;
    // The emulator set this count while processing the block, so it is read only now. 9 printable
    // characters do not notify the frame, 10 do.
    if (m_printableCount >= FLASH_PRINTABLE_MIN)
        if (CSessionFrameLink* frame = GetSessionFrame())
            frame->HostDataArrived();
}

BOOL CAllEmDoc::HandleCommReceive(WPARAM wParam, LPARAM lParam)
{
    void* buffer = reinterpret_cast<void*>(lParam);
    // The claim must come before any use of the buffer: a stale message may carry the address of a
    // block its sender has already given up.
    if (!m_handover.Claim(buffer, int(wParam)))
        return FALSE;
    try {
        ProcessHostData(buffer, int(wParam));
    } catch (...) {
        // The waiter is released below all the same.
    }
    m_handover.Complete(buffer);
    return TRUE;
}

void CAllEmDoc::ProcessHostData(void* buffer, int length)
{
    // Claimed by HandleCommReceive, or by a view that calls this directly.
    if (!m_handover.IsClaimed(buffer) && !m_handover.Claim(buffer, length))
        return;
    m_handover.Complete(buffer);
}

// ---- Text capture and send ------------------------------------------------------------

void CAllEmDoc::DeleteCaptureSession()
{
    // A running job is stopped before the delete, since it works through the transfer object the
    // capture session holds.
    if (m_capture && m_capture->m_transfer && m_capture->m_transfer->GetState() != TEXT_STATE_IDLE)
        m_capture->m_transfer->Stop();
    delete m_capture;
    m_capture = nullptr;
}

int CAllEmDoc::GetTextTransferState()
{
    return m_capture && m_capture->m_transfer ? int(m_capture->m_transfer->GetState()) : TEXT_STATE_IDLE;
}

void CAllEmDoc::StopTextTransfer()
{
    // A state other than idle proves that m_capture and its transfer object exist, so no null
    // check is needed here.
    if (GetTextTransferState() != TEXT_STATE_IDLE)
        m_capture->m_transfer->Stop();
    if (m_capture)
        m_capture->m_mode = CCaptureSession::MODE_NONE;
}

// Starts a job of the capture object's text-transfer object on one of the
// connection's queues, with the session's current settings; FALSE (and no
// job) when there is none to start.
static BOOL StartTextJob(CCaptureSession* capture, CConnection* connection, BOOL send)
{
    if (!capture || !capture->m_transfer || !connection || capture->m_transfer->GetState() != TEXT_STATE_IDLE)
        return FALSE;
    IBlockQueue* queue = send ? connection->GetSendQueue() : connection->GetReceiveQueue();
    if (!queue)
        return FALSE;
    // Fired before the start so that the job begins with current settings. Callers set their own
    // fields only after this function returns, or the handlers could overwrite them.
    FireNamedEvent(capture->m_events, TEXTXFER_EVENT_GETCONFIG, reinterpret_cast<EVENTWORD>(&capture->m_settings));
    // The mode is set ahead of Start and put back to MODE_NONE if Start answers anything but 0.
    capture->m_mode = send ? CCaptureSession::MODE_PASTE : CCaptureSession::MODE_CAPTURE;
    if (capture->m_transfer->Start(send, queue) != 0) {
        capture->m_mode = CCaptureSession::MODE_NONE;
        return FALSE;
    }
    capture->m_settings.view = capture->m_view;
    capture->m_settings.viewWindow = capture->m_view ? capture->m_view->GetSafeHwnd() : nullptr;
    return TRUE;
}

BOOL CAllEmDoc::StartCapture(LPCSTR path)
{
    if (!path || !*path || !StartTextJob(m_capture, m_connection, FALSE))
        return FALSE;
    CTextxferConfig& settings = m_capture->m_settings;
    settings.capturePath = path;
    settings.CapCopyScreen = 0;
    settings.convert = m_bTextTranslate ? 1 : 0;
    m_capture->m_transfer->SetCaptureRequest(&settings);
    return TRUE;
}

BOOL CAllEmDoc::StartSendFiles(LPCSTR list)
{
    if (!list || !*list || !StartTextJob(m_capture, m_connection, TRUE))
        return FALSE;
    CTextxferConfig& settings = m_capture->m_settings;
    settings.sendFileList = list;
    settings.convert = m_bTextTranslate ? 1 : 0;
    return m_capture->m_transfer->SetSendRequest(&settings, nullptr, 0) == 0;
}

void CAllEmDoc::PasteText(const char* text, int length)
{
    if (!text)
        return;
    // A length below 1 means text up to its terminator; an empty string then still has length 0
    // and starts no job.
    if (length < 1)
        length = int(strlen(text));
    if (length < 1 || !StartTextJob(m_capture, m_connection, TRUE))
        return;
    char* copy = static_cast<char*>(malloc(size_t(length)));
    if (!copy) {
        // The job is already running at this point, so it has to be stopped or it would stay busy
        // with nothing to send and block the next one.
        StopTextTransfer();
        return;
    }
    memcpy(copy, text, size_t(length));
    m_capture->m_transfer->SetSendRequest(&m_capture->m_settings, copy, length);   // owns the copy now
}

EVENTWORD CAllEmDoc::GetTextJobs(ISessionTextJobs** out)
{
    if (!out)
        return 1;
    *out = this;
    return 0;
}

EVENTWORD CAllEmDoc::GetScreenAttributes(SessionRowAttributes* row)
{
    std::vector<unsigned> bits;
    // On failure the result is 1 and "written" is left untouched.
    if (!row || !row->codes || row->capacity < 0 || !GetRowAttributes(row->row, bits))
        return 1;
    // The smaller of the two sizes: a row of 132 cells with room for 80 codes writes 80, and a
    // capacity of 0 succeeds with none written.
    const int n = int(bits.size()) < row->capacity ? int(bits.size()) : row->capacity;
    for (int i = 0; i < n; ++i)
        row->codes[i] = SessionAttributeCode(bits[size_t(i)]);
    row->written = n;
    return 0;
}
