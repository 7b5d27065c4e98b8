// The transfer's status window, progress dialog, file list and file dialog.
#include "xferimp.h"

#include <host/hostapp.h>

#include <algorithm>

// Shows the progress of a transfer and carries its questions from the worker thread to the UI
// thread. SetFile and Update store figures under a lock and post a registered message; the hidden
// CXferStatus window receives it in WindowProc, redraws the progress dialog and posts the
// percentage to the session window. Reset must come before Start, because the dialog template is
// chosen by the file count, and Close ends the sequence. Ask takes the same route but blocks its
// caller until an answer or a stop. The file list and the file dialog serve the choice of files
// and share none of this state.
UINT CXferStatus::WM_CREATEDIALOG = RegisterWindowMessageA("WM_CREATEDIALOG");
UINT CXferStatus::WM_KRM_UPDATE = RegisterWindowMessageA("WM_KRM_UPDATE");
UINT CXferStatus::WM_DESTROY_DLG = RegisterWindowMessageA("WM_DESTROY_DLG");
UINT CXferStatus::WM_XFER_ASK = RegisterWindowMessageA("WM_XFER_ASK");

// Without a host application object the answer is FALSE, so the dialog is shown.
BOOL XferHostIsQuiet()
{
    CHostApp* host = OrvaGetHostApp();
    return host && host->IsQuietMode();
}

namespace {
enum { kStatusTimer = 2, kStatusTimerMs = 800, kRefreshMs = 100 };

// Cuts the result at 511 characters. Variadic arguments are not converted, so callers must pass
// the exact types the pattern expects: LPCSTR for a CString, long long for a size.
CString Format(const CString& pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    char buffer[512];
    vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// Gives 0 to 100, rounded down: 999 of 1000 is 99, so 100 appears only once part reaches whole. An
// unknown size (0 or less) gives 0.
int PercentOf(LONGLONG part, LONGLONG whole)
{
    if (whole <= 0)
        return 0;
    if (part >= whole)
        return 100;
    // Division first on sizes where part * 100 could overflow.
    return int(whole > LLONG_MAX / 100 ? part / (whole / 100) : part * 100 / whole);
}

CString BaseName(const CString& path)
{
    int slash = path.ReverseFind('\\');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

// A question between the worker and the UI thread: each side holds a
// reference, so either may give up first.
class CXferQuestion {
public:
    // The event is manual-reset and starts unsignalled. The two initial references belong to the
    // asking thread and to the posted message.
    CXferQuestion(const CString& t, const CString& c, UINT s)
        : text(t), caption(c), style(s), answered(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    void Release()
    {
        if (InterlockedDecrement(&refs) == 0) {
            if (answered)
                CloseHandle(answered);
            delete this;
        }
    }
    // The value is stored before the event is set, because the waiting thread reads it as soon as
    // it wakes. Release comes last since it may delete the question.
    void Answer(int value)
    {
        answer = value;
        SetEvent(answered);
        Release();
    }

    const CString text, caption;
    const UINT style;
    const HANDLE answered;
    volatile LONG answer = 0;
    volatile LONG withdrawn = 0;   // the worker stopped waiting: nobody is asked
    volatile LONG refs = 2;
};

// Holds the section for one scope, so an early return such as the one in Update leaves it too.
class CStatusLock {
public:
    explicit CStatusLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~CStatusLock() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION& m_cs;
};
}  // namespace

// ---- CXferFileList ---------------------------------------------------------------

CString CXferFileList::GetFullPath(int n) const
{
    // Files are numbered from 1. A name that contains a backslash is already a full path and does
    // not get the directory.
    CString name = GetName(n);
    return m_directory.IsEmpty() || name.Find('\\') >= 0 ? name : m_directory + "\\" + name;
}

void CXferFileList::AddPath(const CString& path)
{
    int slash = path.ReverseFind('\\');
    if (slash < 0) {
        Add(path);
        return;
    }
    CString dir = path.Left(slash);
    // The directory is adopted only while the list is empty; a later change would move the bare
    // names already stored to another place.
    if (m_directory.IsEmpty() && m_names.GetSize() == 0)
        m_directory = dir;
    Add(dir.CompareNoCase(m_directory) == 0 ? path.Mid(slash + 1) : path);
}

void CXferFileList::FillFromDialog(CFileDialog& dialog)
{
    POSITION pos = dialog.GetStartPosition();
    while (pos) {
        CString path = dialog.GetNextPathName(pos);
        if (!path.IsEmpty())
            AddPath(path);
    }
}

// Reads a list of null-terminated strings that an empty string ends, so the caller's text needs
// that extra null. One string is a complete path; with more, the first is the directory and the
// others are names in it. Null text adds nothing.
void CXferFileList::FillFromNames(LPCSTR text)
{
    CStringArray parts;
    for (LPCSTR p = text; p && *p; p += strlen(p) + 1)
        parts.Add(p);
    if (parts.GetSize() == 1) {
        int slash = parts[0].ReverseFind('\\');
        if (slash >= 0) {
            m_directory = parts[0].Left(slash);
            Add(parts[0].Mid(slash + 1));
        } else {
            Add(parts[0]);
        }
        return;
    }
    for (int i = 0; i < parts.GetSize(); ++i) {
        if (i == 0)
            m_directory = parts[0];
        else
            Add(parts[i]);
    }
}

// Joins the full paths with "|". When a total is asked for, files that cannot be opened for
// reading are left out of both the text and the sum; without it the paths go in unchecked.
void CXferFileList::JoinPaths(CString& out, LONGLONG* total) const
{
    out.Empty();
    if (total)
        *total = 0;
    for (int n = 1; n <= Count(); ++n) {
        CString path = GetFullPath(n);
        if (total) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   0, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                continue;
            CloseHandle(h);
            // The high half is widened to 64 bits before the shift, as a 32-bit value cannot be
            // shifted by 32. High 1 and low 0 give 4294967296 bytes.
            if (GetFileAttributesExA(path, GetFileExInfoStandard, &data))
                *total += (LONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
        if (!out.IsEmpty())
            out += "|";
        out += path;
    }
}

// ---- CXferStatus -------------------------------------------------------------------

CXferStatus::CXferStatus(CWnd* view, CXferStatusOwner* statusOwner, LPCSTR key, LANGID lang, UINT helpFile)
    : owner(statusOwner), sessionView(view), sessionHwnd(view ? view->GetSafeHwnd() : nullptr), moduleKey(key),
      language(lang), helpFileId(helpFile)
{
    InitializeCriticalSection(&lock);
    // The window has no size and is not visible: it exists to receive messages. They are handled
    // on the thread that constructs this object, so that must be the UI thread.
    static LPCTSTR className = AfxRegisterWndClass(0);
    CreateEx(0, className, "CXferStatus", WS_POPUP, 0, 0, 0, 0, sessionHwnd, nullptr);
}

CXferStatus::~CXferStatus()
{
    if (timerId && GetSafeHwnd())
        KillTimer(timerId);
    // Questions not taken yet stay unanswered; their worker has given up or will.
    MSG left;
    // A posted message carries one of the question's two references. Answer gives it back and
    // wakes a caller that is still waiting.
    while (GetSafeHwnd() && ::PeekMessageA(&left, m_hWnd, WM_XFER_ASK, WM_XFER_ASK, PM_REMOVE))
        reinterpret_cast<CXferQuestion*>(left.lParam)->Answer(0);
    if (dialog && dialog->GetSafeHwnd())
        dialog->DestroyWindow();
    dialog = nullptr;
    if (GetSafeHwnd())
        DestroyWindow();
    // Last, because the message handlers of the window take this lock.
    DeleteCriticalSection(&lock);
}

void CXferStatus::Reset(int count, LONGLONG total)
{
    CStatusLock guard(lock);
    fileCount = count;
    batchTotal = total;
    // A total of 0 means the batch size is not known beforehand; SetFile then adds it up file by
    // file.
    batchMode = total != 0;
    completedBytes = 0;
    // -1 stands for no figure yet, so that a first Update with 0 bytes still counts as a change.
    // Readers raise it to 0.
    currentBytes = -1;
    fileName.Empty();
    fileNumber = 0;
    fileSize = 0;
    sizeKnown = FALSE;
    totalErrors = consecutiveErrors = 0;
    rate = 0;
    fileLeftText.Empty();
    batchLeftText.Empty();
    rateText.Empty();
}

void CXferStatus::Start(BOOL isSending, UINT caption, BOOL synchronous)
{
    {
        CStatusLock guard(lock);
        sending = isSending;
        captionId = caption;
    }
    // Sending returns once the dialog has been created, posting returns at once. The lock is
    // released before this: from another thread, SendMessage would otherwise wait for
    // OnCreateDialog while that waits for the lock.
    if (synchronous)
        SendMessage(WM_CREATEDIALOG);
    else
        PostMessage(WM_CREATEDIALOG);
}

void CXferStatus::HideDialog(BOOL hide)
{
    // Hiding is still carried out on a quiet host; only showing is refused there.
    if (!dialog || !dialog->GetSafeHwnd() || (!hide && XferHostIsQuiet()))
        return;
    if (hide)
        dialog->ShowWindow(SW_HIDE);
    else if (!dialog->IsWindowVisible())
        dialog->ShowWindow(SW_SHOWNORMAL);
}

BOOL CXferStatus::IsNewFile(LPCSTR name)
{
    CString lower = name;
    lower.MakeLower();
    CStatusLock guard(lock);
    return lower != fileName && lower != "<none>";
}

void CXferStatus::SetFile(LPCSTR name, LONGLONG size, int number)
{
    {
        CStatusLock guard(lock);
        fileName = name;
        fileName.MakeLower();
        fileNumber = number;
        sizeKnown = size > 0;
        fileSize = size;
        if (!batchMode) {
            batchTotal += size;
            fileCount = number;
        }
        // The previous file's bytes move to the finished part before the counter restarts: with
        // 1000 completed and 500 current, completedBytes becomes 1500.
        if (currentBytes > 0)
            completedBytes += currentBytes;
        currentBytes = 0;
    }
    // The flag allows one refresh message in the queue at a time; WindowProc clears it when the
    // message arrives.
    if (!refreshPosted.exchange(1))
        PostMessage(WM_KRM_UPDATE);
}

void CXferStatus::Update(LONGLONG bytes, int total, int consecutive)
{
    {
        CStatusLock guard(lock);
        if (bytes == currentBytes && total == totalErrors && consecutive == consecutiveErrors)
            return;
        currentBytes = bytes;
        totalErrors = total;
        consecutiveErrors = consecutive;
    }
    // At most one refresh every 100 ms, one waiting at a time: a fast
    // transfer does not keep the UI thread repainting.
    DWORD now = GetTickCount();
    // The unsigned subtraction stays right when the tick count wraps. Figures held back here are
    // already stored, so the next refresh shows them.
    if (now - lastPostTime < kRefreshMs)
        return;
    lastPostTime = now;
    if (!refreshPosted.exchange(1))
        PostMessage(WM_KRM_UPDATE);
}

void CXferStatus::Close(BOOL startTimer)
{
    if (!refreshPosted.exchange(1))
        PostMessage(WM_KRM_UPDATE);   // the last figures
    // Posted after the refresh, and messages posted to one window arrive in order, so the final
    // figures are drawn before the dialog goes.
    PostMessage(WM_DESTROY_DLG, startTimer);
}

// Returns the owner's answer, or 0 if the question could not be posted or stop was set first. It
// waits without handling messages, so it must not run on the UI thread, which has to answer.
int CXferStatus::Ask(const CString& text, const CString& caption, UINT style, HANDLE stop)
{
    auto* question = new CXferQuestion(text, caption, style);
    if (!question->answered || !GetSafeHwnd() || !PostMessage(WM_XFER_ASK, 0, reinterpret_cast<LPARAM>(question))) {
        // No message is under way, so both references are given back here.
        question->Release();
        question->Release();
        return 0;
    }
    HANDLE waits[2] = {question->answered, stop};
    // With no stop handle only the first entry is waited on. If both are set at once the lower
    // index wins, so an answer already given is used.
    DWORD r = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, INFINITE);
    int answer = r == WAIT_OBJECT_0 ? int(question->answer) : 0;
    // Keeps the UI thread from showing a question it has not reached yet. One already on screen
    // stays there, and its answer goes unread.
    if (r != WAIT_OBJECT_0)
        InterlockedExchange(&question->withdrawn, 1);
    question->Release();
    return answer;
}

// Returns -1 when neither a batch total nor a file size is known. In batch mode, 300 completed and
// 200 current bytes of 1000 give 50.
int CXferStatus::Percent() const
{
    CStatusLock guard(const_cast<CRITICAL_SECTION&>(lock));
    if (fileSize == 0 && !batchMode)
        return -1;
    LONGLONG bytes = std::max<LONGLONG>(currentBytes, 0);
    return batchMode ? PercentOf(completedBytes + bytes, batchTotal) : PercentOf(bytes, fileSize);
}

// Whole minutes from 60 seconds up, rounded down: 59 uses the seconds pattern, 119 gives 1 minute.
CString CXferStatus::TimeLeft(const CString& minutes, const CString& seconds, LONGLONG left)
{
    if (left < 0)
        left = 0;
    return left < 60 ? Format(seconds, int(left)) : Format(minutes, int(left / 60));
}

// The order of the nine texts must match the ids array in CXferProgressDlg::Refresh.
void CXferStatus::FormatTexts(CString texts[9])
{
    CStatusLock guard(lock);
    LONGLONG bytes = std::max<LONGLONG>(currentBytes, 0);
    LONGLONG all = completedBytes + bytes;
    CString done = Text(sending ? 59158 : 59160);
    texts[0] = sizeKnown ? Format(Text(30001), (long long)bytes, (long long)fileSize, (LPCSTR)done)
                         : Format(Text(30006), (long long)bytes);
    texts[1] = batchMode ? Format(Text(30001), (long long)all, (long long)batchTotal, (LPCSTR)done)
                         : Format(Text(30006), (long long)all);
    texts[2] = fileNumber > 0 || currentBytes > 0 ? statusText : Text(59144);
    texts[3] = Format(Text(30002), totalErrors, consecutiveErrors);
    DWORD now = GetTickCount();
    // Rate and remaining times are renewed at most about once a second; in between the stored
    // texts are shown again. The rate is the average since the start: 50000 bytes after 10 seconds
    // give 5000.
    if (now - lastRateTime > 1000) {
        DWORD seconds = (now - startTime) / 1000;
        rate = seconds ? all / seconds : 0;
        // A rate of 0 would be a division by zero below, so the earlier texts stay.
        if (rate) {
            CString minutes = Text(30003), secs = Text(30004);
            if (sizeKnown)
                fileLeftText = TimeLeft(minutes, secs, (fileSize - bytes) / rate);
            if (batchMode)
                batchLeftText = TimeLeft(minutes, secs, (batchTotal - all) / rate);
            rateText = Format(Text(30005), (long long)rate);
        }
        lastRateTime = now;
    }
    texts[4] = fileLeftText;
    texts[5] = Text(59157) + BaseName(fileName);
    texts[6] = batchLeftText;
    texts[7] = Format(Text(30000), (LPCSTR)Text(sending ? 59170 : 59171), fileNumber ? fileNumber : 1, fileCount);
    texts[8] = rateText;
}

LRESULT CXferStatus::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Nothing may leave this frame: user32 called it.
    try {
        if (message == WM_CREATEDIALOG) {
            OnCreateDialog();
            return 0;
        }
        if (message == WM_KRM_UPDATE) {
            // Cleared before the figures are read: a change during the refresh can then post a new
            // message instead of being lost.
            refreshPosted = 0;
            OnRefresh();
            return 0;
        }
        if (message == WM_XFER_ASK) {
            // The owner may end the transfer and this window while it asks:
            // nothing of this object is used after the question.
            auto* question = reinterpret_cast<CXferQuestion*>(lParam);
            int answer = 0;
            try {
                if (owner && !question->withdrawn)
                    answer = owner->AnswerQuestion(question->text, question->caption, question->style);
            } catch (...) {
                answer = 0;
            }
            // Reached after an exception as well, so the asking thread is always woken.
            question->Answer(answer);
            return 0;
        }
        if (message == WM_DESTROY_DLG) {
            OnDestroyDialog(BOOL(wParam));
            return 0;
        }
        if (message == WM_TIMER && wParam == kStatusTimer) {
            // A window timer repeats until killed; this makes it fire once.
            KillTimer(kStatusTimer);
            timerId = 0;
            if (owner)
                owner->StatusClosed();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

void CXferStatus::OnCreateDialog()
{
    if (dialog && dialog->GetSafeHwnd())
        dialog->DestroyWindow();
    dialog = nullptr;
    UINT templateId;
    {
        CStatusLock guard(lock);
        // The one-file template is for sending a single file only; receiving uses the batch
        // template whatever the count.
        templateId = sending && fileCount == 1 ? IDD_XFER_ONEFILE : IDD_XFER_BATCH;
        statusText = Text(sending ? 59145 : 59146);
        startTime = lastRateTime = GetTickCount();
    }
    created = TRUE;
    auto* dlg = new CXferProgressDlg(sessionView, owner, templateId, moduleKey, GetCurrentLangID(), captionId);
    dlg->SetHelpMap(helpFileId, nullptr);
    // A created dialog deletes itself along with its window; one that was not created has to be
    // deleted here.
    if (!dlg->Create(sessionView)) {
        delete dlg;
        return;
    }
    dialog = dlg;
    dialog->SetDlgItemText(IDC_XFER_STATE, Text(59144));
    // A headless host shows nothing: the dialog still keeps the figures.
    if (!XferHostIsQuiet())
        dialog->ShowWindow(SW_SHOWNORMAL);
}

void CXferStatus::OnRefresh()
{
    int percent = Percent();
    // Once the user has cancelled, the dialog is left alone so that the text set by OnCancel stays
    // visible.
    if (dialog && dialog->GetSafeHwnd() && !dialog->Aborting()) {
        CString texts[9];
        FormatTexts(texts);
        int filePercent, batchPercent;
        {
            CStatusLock guard(lock);
            LONGLONG bytes = std::max<LONGLONG>(currentBytes, 0);
            filePercent = PercentOf(bytes, fileSize);
            batchPercent = PercentOf(completedBytes + bytes, batchTotal);
        }
        // Called with the lock released, so the worker is not held up while the controls repaint.
        dialog->Refresh(texts, filePercent, batchPercent);
    }
    // Sent even without a dialog, but not while the percentage is unknown.
    if (percent >= 0 && sessionHwnd && ::IsWindow(sessionHwnd))
        ::PostMessage(sessionHwnd, XFER_MSG_PROGRESS, percent, 0);
}

void CXferStatus::OnDestroyDialog(BOOL startTimer)
{
    if (dialog) {
        if (sessionHwnd && ::IsWindow(sessionHwnd))
            ::PostMessage(sessionHwnd, XFER_MSG_CLOSED, 0, 0);
        if (dialog->GetSafeHwnd())
            dialog->DestroyWindow();   // deletes itself
        dialog = nullptr;
    }
    // With the timer, StatusClosed follows 800 ms later from WindowProc; otherwise the owner is
    // told at once.
    if (startTimer)
        timerId = SetTimer(kStatusTimer, kStatusTimerMs, nullptr);
    else if (owner)
        owner->StatusClosed();
}

// ---- CXferProgressDlg ------------------------------------------------------------

CXferProgressDlg::CXferProgressDlg(CWnd* parent, CXferStatusOwner* statusOwner, UINT templateId, LPCSTR key,
                                   LANGID lang, UINT caption)
    : CLocalizedDialog(templateId, key, lang, parent), owner(statusOwner), captionId(caption)
{
}

BOOL CXferProgressDlg::OnInitDialog()
{
    CLocalizedDialog::OnInitDialog();
    // A caption id of 0 keeps the title of the template.
    if (captionId)
        SetWindowText(CLocalizedString(captionId, GetModuleKey(), GetLangID()));
    for (int id : {IDC_XFER_FILEBAR, IDC_XFER_BATCHBAR})
        if (CWnd* bar = GetDlgItem(id))
            bar->SendMessage(PBM_SETRANGE32, 0, 100);
    return TRUE;
}

void CXferProgressDlg::Refresh(const CString texts[9], int filePercent, int batchPercent)
{
    static const int ids[9] = {IDC_XFER_FILETEXT, IDC_XFER_BATCHTEXT, IDC_XFER_STATE,     IDC_XFER_RETRIES,
                               IDC_XFER_FILELEFT, IDC_XFER_FILEGROUP, IDC_XFER_BATCHLEFT, IDC_XFER_FILENUMBER,
                               IDC_XFER_RATE};
    // The two templates need not hold the same controls, so each one is looked up before it is
    // set.
    for (int i = 0; i < 9; ++i)
        if (GetDlgItem(ids[i]))
            SetDlgItemText(ids[i], texts[i]);
    if (CWnd* bar = GetDlgItem(IDC_XFER_FILEBAR))
        bar->SendMessage(PBM_SETPOS, filePercent);
    if (CWnd* bar = GetDlgItem(IDC_XFER_BATCHBAR))
        bar->SendMessage(PBM_SETPOS, batchPercent);
}

// Only asks the owner to abort and leaves the window open; WM_DESTROY_DLG closes it later. The
// flag lets a single request through and stops OnRefresh from writing over the text below.
void CXferProgressDlg::OnCancel()
{
    if (aborting)
        return;
    aborting = TRUE;
    if (CWnd* button = GetDlgItem(IDCANCEL))
        button->EnableWindow(FALSE);
    SetDlgItemText(IDC_XFER_FILETEXT, CLocalizedString(30007, GetModuleKey(), GetLangID()));
    if (CWnd* text = GetDlgItem(IDC_XFER_FILETEXT))
        text->ShowWindow(SW_SHOW);
    if (owner)
        owner->AbortTransfer();
}

// ---- CXferFileDialog ---------------------------------------------------------------

namespace {
// The whole old-style templates; the explorer-style dialog takes the child template.
enum { IDD_XFER_SEND_FILES = 236, IDD_XFER_RECEIVE_FILES = 237 };
enum { IDC_XFER_PROMPT = 1014, IDC_XFER_CONVERT = 1009, IDC_XFER_CONVTEXT = 1011, IDC_XFER_MODIFY = 1010,
       IDC_XFER_PROPERTIES = 1012, IDC_XFER_NAMEBOX = 1152 };
}

CXferFileDialog::CXferFileDialog(CXferImp* imp, BOOL isSending, LPCSTR filter, CWnd* parent)
    : CLocalizedFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, filter, parent,
                           imp->module.moduleKey, LANGID(imp->language),
                           isSending ? IDD_XFER_SEND_FILES : IDD_XFER_RECEIVE_FILES),
      owner(imp), sending(isSending), senderNames(!isSending && imp->SenderSuppliesName())
{
    SetChildTemplate(imp->GetFileDialogTemplate());
    // The name typed for a receive need not be a valid local file name, so the dialog's own check
    // is switched off.
    if (!sending)
        m_ofn.Flags |= OFN_NOVALIDATE;
    if (sending && imp->AllowsMultipleFiles())
        m_ofn.Flags |= OFN_ALLOWMULTISELECT;
    else
        m_ofn.Flags &= ~OFN_ALLOWMULTISELECT;
    // When the sender names the files, the entry does not have to be an existing file.
    if (senderNames)
        m_ofn.Flags &= ~OFN_FILEMUSTEXIST;
    // Replaces the buffer that MFC set up, so nameBuffer has to live as long as the dialog.
    m_ofn.lpstrFile = nameBuffer;
    m_ofn.nMaxFile = sizeof nameBuffer;
}

void CXferFileDialog::OnInitDone()
{
    CLocalizedFileDialog::OnInitDone();
    SetControlText(IDOK, owner->LoadText(sending ? 59148 : 59149));
    if (CWnd* dlg = CWnd::FromHandle(DialogHwnd()))
        dlg->SetWindowText(title);
    SetDlgItemText(IDC_XFER_PROMPT, prompt);
    CheckDlgButton(IDC_XFER_CONVERT, convert ? BST_CHECKED : BST_UNCHECKED);
    ShowConversionText();
}

void CXferFileDialog::ShowConversionText()
{
    CString text;
    if (convert) {
        CString set;
        // The handler gets the address of a local string, so it must be finished with it when the
        // call returns. If nobody fills it in, the text shows an empty name.
        FireNamedEvent(owner->events, "XlateGetType", reinterpret_cast<EVENTWORD>(&set));
        text = Format(owner->LoadText(12201), (LPCSTR)set);
    } else {
        text = owner->LoadText(12202);
    }
    SetDlgItemText(IDC_XFER_CONVTEXT, text);
}

BOOL CXferFileDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_XFER_CONVERT:
        convert = IsDlgButtonChecked(IDC_XFER_CONVERT) == BST_CHECKED;
        ShowConversionText();
        return TRUE;
    case IDC_XFER_MODIFY: {
        XlateDialogArgs args{this, nullptr};
        FireNamedEvent(owner->events, "XlateDialogEvent", reinterpret_cast<EVENTWORD>(&args));
        // The translation dialog may have changed the set in use, so the text is fetched again.
        ShowConversionText();
        if (CWnd* button = GetDlgItem(IDC_XFER_MODIFY))
            button->SetFocus();
        return TRUE;
    }
    case IDC_XFER_PROPERTIES:
        if (owner->Properties(this) == IDOK)
            FireNamedEvent(owner->events, "XferSetModifiedFlag", 1);
        return TRUE;
    }
    return CLocalizedFileDialog::OnCommand(wParam, lParam);
}

// TRUE keeps the dialog open, FALSE accepts the choice. The question is put only when one named
// local file is to be received and already exists.
BOOL CXferFileDialog::OnFileNameOK()
{
    if (sending || (m_ofn.Flags & OFN_ALLOWMULTISELECT))
        return FALSE;
    if (senderNames)
        return FALSE;
    CString path = GetPathName();
    if (!owner->OverwriteWithoutPrompt() && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        CLocalizedString text(path + "\n" + owner->LoadText(59182));
        CLocalizedString caption(owner->LoadText(59183));
        // Only No returns to the dialog. Yes is the default button of this style, so a headless
        // host goes on with the file.
        if (owner->ShowMessage(text, caption, MB_YESNO | MB_ICONQUESTION) == IDNO)
            return TRUE;
    }
    return FALSE;
}
