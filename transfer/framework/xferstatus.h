// The transfer's user interface: the file list, the hidden status window that
// the worker thread feeds, the modeless progress dialog it shows, and the
// file-selection dialog.
#pragma once

#include <host/cvutil32.h>
#include <afxcmn.h>

#include <atomic>

// Told by the status window and the progress dialog.
class CXferStatusOwner {
public:
    virtual void AbortTransfer() = 0;   // the Abort button
    virtual void StatusClosed() = 0;    // 800 ms after the progress window closed
    // A question the worker asked (CXferStatus::Ask), on the UI thread; a
    // MessageBox answer. The status window may be gone when it returns.
    virtual int AnswerQuestion(const CString&, const CString&, UINT) { return 0; }
};

// True when the host runs without a user (headless): nothing is shown and no
// question waits for an answer.
BOOL XferHostIsQuiet();

class CXferFileList {
public:
    void Clear() { m_names.RemoveAll(); m_directory.Empty(); }
    void Add(const CString& name) { m_names.Add(name); }
    // A full path: the first one gives the list's directory; a file of
    // another directory keeps its whole path as its name.
    void AddPath(const CString& path);
    void SetDirectory(const CString& dir) { m_directory = dir; }
    const CString& GetDirectory() const { return m_directory; }
    CString GetName(int n) const { return n >= 1 && n <= Count() ? m_names[n - 1] : CString(); }
    void SetName(int n, const CString& text) { if (n >= 1 && n <= Count()) m_names[n - 1] = text; }
    CString GetFullPath(int n) const;
    int Count() const { return int(m_names.GetSize()); }
    void FillFromDialog(CFileDialog& dialog);
    // NUL-ended strings closed by an empty one: one full path, or a directory and names.
    void FillFromNames(LPCSTR text);
    // Full paths joined by "|"; with total, files that cannot be opened are left out.
    void JoinPaths(CString& out, LONGLONG* total) const;

private:
    CStringArray m_names;
    CString m_directory;
};

class CXferProgressDlg;

// Lives on the UI thread. The worker calls Reset/Start/SetFile/Update/Close,
// which only store figures and post messages: it never waits for the UI.
class CXferStatus : public CWnd {
public:
    CXferStatus(CWnd* sessionView, CXferStatusOwner* owner, LPCSTR moduleKey, LANGID language, UINT helpFileId);
    ~CXferStatus() override;

    void Reset(int fileCount, LONGLONG batchTotal);
    void Start(BOOL sending, UINT captionId, BOOL synchronous);
    void HideDialog(BOOL hide);
    BOOL IsNewFile(LPCSTR name);
    void SetFile(LPCSTR name, LONGLONG size, int number);
    void Update(LONGLONG bytes, int totalErrors, int consecutiveErrors);
    void Close(BOOL startTimer);
    // Worker thread: asks the owner's question on the UI thread and waits for
    // the answer; 0 when the stop event came first or no window can take it.
    int Ask(const CString& text, const CString& caption, UINT style, HANDLE stop);

    CXferProgressDlg* GetDialog() const { return dialog; }
    // Percent of the batch (or the file) reached, 0..100; -1 without a size.
    int Percent() const;
    // The texts the dialog shows, formatted from the current figures.
    void FormatTexts(CString texts[9]);

    static UINT WM_CREATEDIALOG, WM_KRM_UPDATE, WM_DESTROY_DLG, WM_XFER_ASK;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCreateDialog();
    void OnRefresh();
    void OnDestroyDialog(BOOL startTimer);
    CString Text(UINT id) const { return CLocalizedString(id, moduleKey, language); }
    static CString TimeLeft(const CString& minutes, const CString& seconds, LONGLONG left);

    CRITICAL_SECTION lock;
    int fileCount = 0;
    LONGLONG batchTotal = 0;
    BOOL batchMode = FALSE;
    LONGLONG completedBytes = 0;
    CString fileName;
    int fileNumber = 0;
    LONGLONG fileSize = 0;
    LONGLONG currentBytes = -1;
    BOOL sizeKnown = FALSE;
    int totalErrors = 0, consecutiveErrors = 0;
    DWORD startTime = 0, lastRateTime = 0;
    LONGLONG rate = 0;
    UINT_PTR timerId = 0;
    CXferProgressDlg* dialog = nullptr;
    CXferStatusOwner* owner;
    BOOL sending = FALSE;
    UINT captionId = 0;
    CWnd* sessionView;
    HWND sessionHwnd;
    CString statusText;
    BOOL created = FALSE;
    std::atomic<int> refreshPosted{0};
    DWORD lastPostTime = 0;   // worker side
    CString moduleKey;
    LANGID language;
    UINT helpFileId;
    CString fileLeftText, batchLeftText, rateText;
};

// Control ids of the progress dialog.
enum {
    IDC_XFER_FILEBAR = 2106, IDC_XFER_BATCHBAR = 22251,
    IDC_XFER_FILETEXT = 2107, IDC_XFER_BATCHTEXT = 2108, IDC_XFER_STATE = 22252, IDC_XFER_RETRIES = 22253,
    IDC_XFER_FILELEFT = 22255, IDC_XFER_FILEGROUP = 22256, IDC_XFER_BATCHLEFT = 22259,
    IDC_XFER_FILENUMBER = 22260, IDC_XFER_RATE = 22261,
};
enum { IDD_XFER_ONEFILE = 2253, IDD_XFER_BATCH = 2132 };

class CXferProgressDlg : public CLocalizedDialog {
public:
    CXferProgressDlg(CWnd* parent, CXferStatusOwner* owner, UINT templateId, LPCSTR moduleKey, LANGID language,
                     UINT captionId);
    void Refresh(const CString texts[9], int filePercent, int batchPercent);
    BOOL Aborting() const { return aborting; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void PostNcDestroy() override { delete this; }

    CXferStatusOwner* owner;
    BOOL aborting = FALSE;
    UINT captionId;
};

class CXferImp;

class CXferFileDialog : public CLocalizedFileDialog {
public:
    CXferFileDialog(CXferImp* owner, BOOL sending, LPCSTR filter, CWnd* parent);
    CString title, prompt;
    BOOL convert = FALSE;

protected:
    void OnInitDone() override;
    BOOL OnFileNameOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ShowConversionText();

    CXferImp* owner;
    BOOL sending;
    BOOL senderNames;
    char nameBuffer[4096] = {0};
};
