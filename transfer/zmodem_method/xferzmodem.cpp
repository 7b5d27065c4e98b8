// The ZMODEM protocol class over the transfer framework.
#include "xferzmodem.h"
#include "resource.h"


namespace {
// Joins the ZMODEM engine to the transfer framework. A transfer starts from a menu request or from
// OnIdleData spotting a request in the incoming data; OnFilesSelected then clears the abort flag
// before the first step. DoSend and DoReceive create an engine object on their first call, advance
// it one Step per call, and publish its outcome and delete it at the end. The engine gets this
// object as its host for line access, settings and questions. Progress passes through record,
// which UpdateStatus copies to the status window.
const XferModuleInfo kZmodemModule = {"TransferMethod\\ZMODEM", "ZMODEM", 2014};
enum { kStatusCaption = 115, kHostNameWarning = 405, kWarningCaption = 100, kOverwriteQuestion = 228 };
enum { kLineWaitMs = 200 };
}  // namespace

// ---- Settings dialog ----------------------------------------------------------------

namespace {
class CZmodemPropertiesDlg : public CLocalizedDialog {
public:
    CZmodemPropertiesDlg(CWnd* parent, LANGID language, ZmodemSettingsRecord& record)
        : CLocalizedDialog(IDD_ZMODEM_PROPERTIES, kZmodemModule.moduleKey, language, parent), r(record)
    {
        SetHelpMap(kZmodemModule.helpFileId, nullptr);
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        // The controls work on locals, and the record is written only after both range checks: a
        // failed DDV check throws, so entering 64 retries leaves all five fields as they were.
        int autoReceive = r.autoReceive, resume = r.resumeFile, overwrite = r.overwriteExisting;
        int consecutive = r.consecutiveRetries, total = r.totalRetries;
        DDX_Check(pDX, IDC_ZM_AUTO, autoReceive);
        DDX_Text(pDX, IDC_ZM_CONSECUTIVE, consecutive);
        DDV_MinMaxInt(pDX, consecutive, 1, 63);
        DDX_Text(pDX, IDC_ZM_TOTAL, total);
        DDV_MinMaxInt(pDX, total, 0, 63);
        DDX_Check(pDX, IDC_ZM_RESUME, resume);
        DDX_Check(pDX, IDC_ZM_OVERWRITE, overwrite);
        if (pDX->m_bSaveAndValidate) {
            r.autoReceive = autoReceive;
            r.consecutiveRetries = consecutive;
            r.totalRetries = total;
            r.resumeFile = resume;
            r.overwriteExisting = overwrite;
        }
    }
    BOOL OnInitDialog() override
    {
        // The base class must fill the check boxes first, because EnableOverwrite reads the resume
        // box.
        CLocalizedDialog::OnInitDialog();
        EnableOverwrite();
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == IDC_ZM_RESUME)
            EnableOverwrite();
        return CLocalizedDialog::OnCommand(wParam, lParam);
    }
    // Overwriting can be chosen only while resuming is off. A disabled box keeps its check mark,
    // so DoDataExchange still saves its value.
    void EnableOverwrite()
    {
        if (CWnd* box = GetDlgItem(IDC_ZM_OVERWRITE))
            box->EnableWindow(IsDlgButtonChecked(IDC_ZM_RESUME) != BST_CHECKED);
    }

    // A reference to the caller's record, which must outlive the dialog.
    ZmodemSettingsRecord& r;
};
}  // namespace

// ---- CXferZmodem ------------------------------------------------------------------

CXferZmodem::CXferZmodem() : CXferBufferedImp(kZmodemModule) {}

CXferZmodem::~CXferZmodem()
{
    Stop();   // the worker is gone before the engine objects go
    sender.reset();
    receiver.reset();
}

// Only raises the flag and returns without waiting for the transfer to end.
int CXferZmodem::Abort()
{
    record.abortRequested = 1;
    return 0;
}

INT_PTR CXferZmodem::Properties(CWnd* parent)
{
    // The dialog edits a copy, so anything but OK leaves the settings in use untouched.
    ZmodemSettingsRecord copy = settings;
    CZmodemPropertiesDlg dialog(parent, LANGID(language), copy);
    INT_PTR r = dialog.DoModal();
    if (r == IDOK)
        settings = copy;
    return r;
}

int CXferZmodem::UpdateMenu(long)
{
    CMenu* menu = MainMenu();
    if (!menu)
        return 1;
    SetMenuText(menu, propertiesMenuText, XFER_CMD_PROPERTIES, 2005);
    SetMenuText(menu, sendMenuText, XFER_CMD_SEND, 2010);
    SetMenuText(menu, receiveMenuText, XFER_CMD_RECEIVE, 2011);
    RemoveMenuItem(menu, 11101);
    RemoveMenuItem(menu, 11102);
    return 0;
}

void CXferZmodem::OnFilesSelected()
{
    // A transfer is about to be requested: an abort from now on counts, even
    // one that comes before the worker's first step.
    record.abortRequested = 0;
    // The caller must have set both totals by now; OnIdleData sets them to 0, since the sender has
    // not yet named any file.
    if (status)
        status->Reset(fileCount, totalSize);
}

int CXferZmodem::StartReceive(BOOL convertChars)
{
    // The base class runs first because the test below relies on the state it sets.
    int r = CXferImp::StartReceive(convertChars);
    // The warning is shown here on the UI thread, never from the worker.
    if (r == 0 && state == XFER_STATE_RECEIVE && !fileList.GetName(1).IsEmpty())
        ShowMessage(CLocalizedString(LoadText(kHostNameWarning)), CLocalizedString(LoadText(kWarningCaption)),
                    MB_ICONINFORMATION);
    return r;
}

BOOL CXferZmodem::DoConfig(IConfigReadWrite* store)
{
    if (!store || FAILED(store->SelectSection("Xfer-ZMODEM")))
        return FALSE;
    // These strings are the stored keys. Changing a spelling, even the space in "Resume File",
    // would miss values saved earlier.
    store->ExchangeIntByName("AutoDownLoad", &settings.autoReceive);
    store->ExchangeIntByName("TotalRetries", &settings.totalRetries);
    store->ExchangeIntByName("ConsecutiveRetries", &settings.consecutiveRetries);
    store->ExchangeIntByName("Resume File", &settings.resumeFile);
    store->ExchangeIntByName("OverWriteExistingFile", &settings.overwriteExisting);
    return TRUE;
}

zm::ZmodemSettings CXferZmodem::Settings()
{
    zm::ZmodemSettings s;
    s.totalRetries = int(settings.totalRetries);
    // A stored value does not pass through the dialog's limits, so 0 or -3 becomes 1 here. Total
    // retries may be 0 and are passed on unchanged.
    s.consecutiveRetries = int(settings.consecutiveRetries) > 0 ? int(settings.consecutiveRetries) : 1;
    s.resumeFile = settings.resumeFile != 0;
    s.overwriteExisting = settings.overwriteExisting != 0;
    return s;
}

std::vector<zm::ZmodemSendEntry> CXferZmodem::FilesToSend()
{
    std::vector<zm::ZmodemSendEntry> files;
    // The file list counts from 1.
    for (int n = 1; n <= fileList.Count(); ++n) {
        zm::ZmodemSendEntry e;
        e.path = (LPCSTR)fileList.GetFullPath(n);
        // The substitute name applies to the first file alone; the others leave e.name empty.
        if (n == 1 && !asName.IsEmpty())
            e.name = (LPCSTR)asName;
        files.push_back(e);
    }
    return files;
}

std::string CXferZmodem::ReceiveDirectory()
{
    return receiveDir;
}

void CXferZmodem::Translate(uint8_t* data, int length, int toHost)
{
    if (!record.convert)
        return;
    // Nothing is read back from args, so the converted text has to stay in the same buffer at the
    // same length.
    XlateBufferArgs args{data, length, toHost ? 1 : 0, 0};
    FireNamedEvent(events, "XlateBufferEvent", reinterpret_cast<EVENTWORD>(&args));
}

void CXferZmodem::UpdateStatus(int filesDone)
{
    // The size is split into halves so that sizes above 4 GB compare correctly: 5368709120 gives
    // 1073741824 and 1.
    int now[7] = {record.abortRequested, int(record.fileSize), int(record.fileSize >> 32), int(record.position),
                  record.newFile, record.totalErrors, record.consecutiveErrors};
    if (memcmp(now, shown, sizeof now) == 0 || !status)
        return;
    if (record.newFile) {
        record.newFile = 0;
        // Keeps the saved picture equal to the cleared flag; otherwise the next call would see a
        // change where there is none.
        now[4] = 0;
        // filesDone counts finished files, so with two done the window shows file 3.
        status->SetFile(record.fileName.c_str(), record.fileSize, filesDone + 1);
        status->Update(0, 0, 0);
    } else {
        status->Update(record.position, record.totalErrors, record.consecutiveErrors);
    }
    memcpy(shown, now, sizeof shown);
}

// Blocks the calling worker until there is an answer. Without a status window the result is 0,
// which AskOverwrite treats as a refusal.
int CXferZmodem::AskOnUiThread(const CString& text, UINT style)
{
    // The wait ends when the session stops the transfer; no answer is then 0.
    return status ? status->Ask(text, LoadText(kWarningCaption), style, StopEvent()) : 0;
}

bool CXferZmodem::AskOverwrite(const std::string&)
{
    // "No" is the default, and the answer of a headless host: the file is
    // skipped, never replaced unasked; with nobody to ask, the run fails.
    if (AskOnUiThread(LoadText(kOverwriteQuestion), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        return true;
    if (XferHostIsQuiet())
        skippedUnasked = true;
    return false;
}

void CXferZmodem::ShowError(int code, const std::string&)
{
    // Codes of either sign select the same text: -12 and 12 both load string 12. A code without a
    // text shows nothing.
    CString text = LoadText(UINT(code < 0 ? -code : code));
    if (!text.IsEmpty())
        AskOnUiThread(text, MB_OK | MB_ICONEXCLAMATION);
}

// Leaves abortRequested alone: OnFilesSelected has cleared it, and clearing it again would lose an
// abort made since then.
void CXferZmodem::ResetRecord()
{
    record.position = 0;
    record.fileSize = 0;
    record.totalErrors = record.consecutiveErrors = 0;
    record.newFile = 0;
    // Fixed for the whole run, so a later change of convert does not switch Translate halfway
    // through a file.
    record.convert = convert != 0;
    skippedUnasked = false;
    // Sets every slot to -1. The error counts start at 0, so the first UpdateStatus always sees a
    // difference.
    memset(shown, 0xFF, sizeof shown);
}

void CXferZmodem::EndTransfer(zm::CZmodemSession* session)
{
    // A user abort stays an abort; otherwise the engine's outcome.
    int outcome = session->Outcome();
    // Files skipped because nobody could be asked turn a success into a failure, so an unattended
    // run does not report them as transferred.
    if (outcome == zm::kResultSuccess && skippedUnasked)
        outcome = zm::kResultFailed;
    if (result != XFER_RESULT_ABORTED || outcome == zm::kResultAborted)
        result = outcome;
    if (status)
        status->Close(TRUE);
}

int CXferZmodem::DoSend()
{
    if (!sender) {
        sender.reset(new zm::CZmodemSender(this));
        ResetRecord();
        if (status)
            status->Start(TRUE, kStatusCaption, FALSE);
        if (!sender->Init()) {
            // The first step performs the error end.
        }
    }
    int r = sender->Step();
    // Both 0 and 1 from Step are endings; any other value means more work. This method's own
    // result differs: 0 asks for another call, 1 says finished.
    if (r != 0 && r != 1)
        return 0;
    // Must precede the reset, since the outcome is read from the engine object.
    EndTransfer(sender.get());
    sender.reset();   // restores the line settings
    return 1;
}

int CXferZmodem::DoReceive()
{
    if (!receiver) {
        // The target: a directory ("...\"), or the directory of a named file,
        // or the current directory; the sender's names are used inside it.
        CString target = names;
        int slash = target.ReverseFind('\\');
        // "C:\in\" and "C:\in\a.bin" both give "C:\in"; "a.bin" has no backslash and falls through
        // to the current directory.
        receiveDir = slash >= 0 ? (LPCSTR)target.Left(slash) : "";
        if (receiveDir.empty()) {
            char dir[MAX_PATH] = {0};
            GetCurrentDirectoryA(MAX_PATH, dir);
            receiveDir = dir;
        }
        receiver.reset(new zm::CZmodemReceiver(this));
        ResetRecord();
        if (status)
            status->Start(FALSE, kStatusCaption, FALSE);
        receiver->Init();
    }
    int r = receiver->Step();
    if (r != 0 && r != 1)
        return 0;
    EndTransfer(receiver.get());
    receiver.reset();
    return 1;
}

void CXferZmodem::EndInterrupted()
{
    // Deleting the engine restores the line settings; the result stays aborted.
    sender.reset();
    receiver.reset();
    if (status)
        status->Close(FALSE);
}

int CXferZmodem::OnIdleData(BYTE** cursor, BYTE** end)
{
    if (!settings.autoReceive)
        return 0;
    // The scanner keeps its place between calls, so a request split over two blocks is still
    // found. Blocks before the completing one have already gone to the terminal.
    if (!scanner.Scan(*cursor, size_t(*end - *cursor)))
        return 0;
    // The block that completes the request is the engine's, not the terminal's.
    *cursor = *end;
    scanner.Reset();
    // Drops what an earlier transfer selected. With names empty, DoReceive falls back to the
    // current directory.
    fileList.Clear();
    names.Empty();
    asName.Empty();
    fileCount = 0;
    totalSize = 0;
    result = XFER_RESULT_SUCCESS;
    OnFilesSelected();
    if (!defaultDirectory.IsEmpty()) {
        // This is how the default directory reaches DoReceive. It is emptied after one use, but
        // the process's current directory stays changed for later receives.
        SetCurrentDirectoryA(defaultDirectory);
        defaultDirectory.Empty();
    }
    return 1;
}

int CXferZmodem::Receive(uint8_t* buffer, int max, int timeoutMs)
{
    if (!running)
        return -1;
    // A negative timeout becomes 0: cast directly, -1 would turn into 4294967295, which Windows
    // takes as an endless wait. A result of 0 is passed on, and any negative one becomes -1.
    int n = ReadHostBlock(buffer, max, DWORD(timeoutMs < 0 ? 0 : timeoutMs));
    return n < 0 ? -1 : n;
}

int CXferZmodem::Send(const uint8_t* data, int length)
{
    if (!running)
        return -1;
    return WriteHostBlocks(data, length, kLineWaitMs);
}

void CXferZmodem::Flush(bool receiveSide, bool)
{
    // Only input is discarded; a request for the sending side does nothing.
    if (receiveSide)
        FlushHostInput();
}

bool CXferZmodem::FireLine(LPCSTR name, zm::XferLineConfig& config)
{
    if (!events)
        return false;
    CEventRegistration source(events);
    if (FAILED(source.RegisterEvent(name)))
        return false;
    // The address of config travels as an integer, so a handler writes straight into the caller's
    // structure; GetLineConfig gets its answer this way.
    EVENTWORD block[2] = {0, reinterpret_cast<EVENTWORD>(&config)};
    // Stricter than SUCCEEDED: S_FALSE also counts as failure.
    return source.FireBlock(block) == S_OK;
}

bool CXferZmodem::GetLineConfig(zm::XferLineConfig& config)
{
    return FireLine(COMM_EVENT_GETXFER, config);
}

bool CXferZmodem::SetLineConfig(const zm::XferLineConfig& config)
{
    // FireLine needs a writable structure; the copy keeps a handler's changes away from the
    // caller's const one.
    zm::XferLineConfig copy = config;
    return FireLine(COMM_EVENT_SETXFER, copy);
}

CXferImp* CreateXferImp()
{
    // The caller takes ownership; nothing here keeps the pointer.
    return new CXferZmodem;
}
// Without extern, a const at namespace scope would be private to this file and could not be linked
// from elsewhere.
extern const XferModuleInfo g_xferModuleInfo = kZmodemModule;
