// The Session Options sheet: how Capture stores received data, how Paste
// paces text, which character set converts international characters, and
// the session's user and workgroup macro files.
#pragma once

#include <host/commtypes.h>
#include <host/cvutil32.h>
#include <host/textxfer.h>

class COrvaBaseView;

// Runs the sheet for the view's session; first page 0 Capture, 1 Paste,
// 2 Character Conversion, 3 Macros. TRUE when it ended with OK.
BOOL RunSessionOptionsSheet(COrvaBaseView* view, CWnd* parent, int firstPage);

// The name of the PC character set: the Windows set, or with the PC file
// format the keyboard code page's set.
CString CharacterSetName(BOOL pcFileFormat, LPCSTR moduleKey, LANGID language);

class CCapturePropertiesPage : public CLocalizedPropertyPage {
public:
    CCapturePropertiesPage(LPCSTR moduleKey, LANGID language);
    void ExchangeSettings(CTextxferConfig& config, BOOL toPage);

    CComboBox m_eolCombo;
    CLocalizedString m_defaultFile;
    int m_captureType = 0;
    int m_eolIndex = 0;
    int m_existing = TEXT_CAP_ASK;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()
};

class CPastePropertiesPage : public CLocalizedPropertyPage {
public:
    CPastePropertiesPage(LPCSTR moduleKey, LANGID language);
    void ExchangeSettings(CommPaceConfig& pace, CTextxferConfig& config, BOOL toPage);

    CSpinButtonCtrl m_linePauseSpin, m_lineEchoSpin, m_charPauseSpin, m_charEchoSpin;
    CComboBox m_eolCombo;
    CLocalizedString m_blankLine;
    int m_charPauseMs = 0, m_charEchoMs = 0, m_charPause = 0, m_charEcho = 0;
    int m_eolIndex = 0;
    int m_linePauseMs = 0, m_lineEchoMs = 0, m_linePause = 0, m_lineEcho = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

class CCharacterConversionPage : public CLocalizedPropertyPage {
public:
    CCharacterConversionPage(LPCSTR moduleKey, LANGID language);
    // which 0: the Windows set; 1: the keyboard code page's set.
    void GetConversionName(CString& out, int which);
    // The name of a code page's set, "Current Codepage" for one without its own.
    static CString CodePageName(UINT codePage, LPCSTR moduleKey, LANGID language);

    int m_pastesAndCaptures = 0;
    int m_fileTransfers = 0;
    int m_setIndex = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

class CMacroPropertiesPage : public CLocalizedPropertyPage {
public:
    CMacroPropertiesPage(LPCSTR moduleKey, LANGID language);

    CComboBox m_workgroupCombo, m_userCombo;
    CString m_userName, m_workgroupName;
    CString m_defaultWorkgroup, m_defaultUser;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Accepts only with both names given.
    BOOL OnApply() override;

private:
    void FillList(CComboBox& list, int folderKind, const CString& defaultName, const CString& current);
    // A macro name typed into nIDC: present and without a path.
    void ValidateName(CDataExchange* pDX, int nIDC, const CString& name);
};

// The files of a folder that match a wildcard pattern, one at a time.
class CFileFinder {
public:
    CFileFinder(LPCSTR pattern, DWORD attributeMask);
    ~CFileFinder();
    CFileFinder(const CFileFinder&) = delete;
    CFileFinder& operator=(const CFileFinder&) = delete;
    // 0 with the next file in *found; ERROR_NO_MORE_FILES (18) at the end.
    DWORD FindNext(WIN32_FIND_DATAA* found);
    const CString& Folder() const { return m_folder; }
    int Count() const { return m_count; }

private:
    CString m_pattern;
    CString m_folder;   // full path ending in "\"
    DWORD m_mask;
    BOOL m_first = TRUE;
    HANDLE m_find = INVALID_HANDLE_VALUE;
    int m_count = 0;
};

// An open-file dialog whose OK button reads "&OK".
class CFileOpenBrowseDialog : public CLocalizedFileDialog {
public:
    CFileOpenBrowseDialog(LPCSTR fileName, LPCSTR filter, LPCSTR moduleKey, LANGID language);

protected:
    void OnInitDone() override;
};
