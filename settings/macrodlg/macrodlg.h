// The macro dialogs of a session: Macros (choose a source and a macro, run,
// create, edit, record; translate an older script and run it), New Macro
// (name and description of a macro to create or record), Existing Macros
// (the macro editor picks a macro to copy or call) and the open dialog of
// macro files. All macro work is done by the host's script engine.
#pragma once

#include <afxdisp.h>
#include <afxdlgs.h>
#include <host/cvutil32.h>
#include <host/script.h>

#include <basedoc.h>

#include <vector>

// The source list, the file name, the name list and the description that the
// Macros and Existing Macros dialogs share.
class CMacroSourceDlg : public CLocalizedDialog {
public:
    CMacroSourceDlg(UINT templateId, COrvaBaseDoc* document, CWnd* parent);

protected:
    // The script of a source: user, workgroup, other file, the session's.
    IVBAScript* SourceScript(int source);
    BOOL SourceHasFile(int source) const;
    // The file of a source ("" for the session's macros).
    CString SourceFile(int source) const;
    // The source's file as shown: name without folder and extension, or "<no file selected>".
    CString ShownFileName(int source) const;
    void FillSources(int count);
    // Hides the file controls for the session's macros, else shows the source's file.
    void ShowFileControls();
    // The list of the source's macros; text stays in the edit field.
    void FillNames(const CString& text);
    // Shows the name box, or the information text infoId for a source without a file.
    void ShowNameArea(UINT infoId);
    // The engine's description of name, with the texts of the predefined macros.
    CString Description(const CString& name);
    // A runnable macro: it exists and the engine can run it by name.
    BOOL IsRunnable(const CString& name);
    BOOL Exists(const CString& name);
    CString NameText() const;
    CString LoadText(UINT id) const;
    // Chooses a macro file and makes it the other file script; FALSE on Cancel.
    BOOL BrowseOtherFile(CString& folder);
    void DoDataExchange(CDataExchange* pDX) override;

    COrvaBaseDoc* m_document;
    CString m_userFile, m_workgroupFile, m_otherFile, m_compatibleScript;
    IVBAScript* m_script = nullptr;
    int m_source = MACROTYPE_USER;
    CComboBox m_sources, m_names;
    CStatic m_fileLabel, m_fileName, m_nameLabel, m_info, m_description;
    CButton m_browse;
    UINT m_infoId;
};

// The Macros dialog (template 148).
class CMacrosDlg : public CMacroSourceDlg {
public:
    CMacrosDlg(CView* view, const CString& userFile, const CString& workgroupFile, COrvaBaseDoc* document);

    // Refreshes the dialog with name; ignoreRunning shows it as if no macro ran.
    void Refresh(const CString& name, BOOL ignoreRunning);

    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(DialogLink, IMacroDialogLink)
        STDMETHOD_(void, Refresh)() override;
    END_INTERFACE_PART(DialogLink)

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnFinalRelease() override {}   // the dialog lives on its caller's stack
    afx_msg void OnDestroy();
    afx_msg void OnNameSelChange();
    afx_msg void OnNameEditChange();
    afx_msg void OnNameDblClk();
    afx_msg void OnSourceSelChange();
    afx_msg void OnSourceCloseUp();
    afx_msg void OnRun();
    afx_msg void OnBrowse();
    afx_msg void OnCreate();
    afx_msg void OnEdit();
    afx_msg void OnRecord();
    afx_msg void OnClose();
    afx_msg void OnDebugMode();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateButtons(const CString& name, BOOL ignoreRunning);
    void ShowDescription(const CString& name);
    BOOL SessionRunning();
    BOOL CompatibleScriptExists() const;
    void StoreChoice();
    void StoreAndClose();
    void Reselect(const CString& name);
    void SetDefault(CButton& button);
    // Runs name in the current script with the dialog disabled; TRUE when the engine took over.
    BOOL RunInScript(const CString& name);
    void RunCompatibleScript();
    BOOL RecordingState();
    // The New Macro dialog; FALSE on Cancel.
    BOOL AskNewMacro(BOOL recording, CString& name, CString& description);
    // A macro file named but not there yet starts empty.
    void MakeMissingFile();
    // Adds the macro to the current script's file (in place of one of that name).
    BOOL AddNewMacro(const CString& name, const CString& description);
    void AfterEdit(BOOL done, int flag, const CString& name);
    // Tells script of this dialog for the end of a run or an edit.
    void SinkTo(IVBAScript* script);

    CButton m_run, m_close, m_create, m_edit, m_record, m_debug;
    BOOL m_recording = FALSE;
    CView* m_view;
    DWORD m_cookie = 0;
    std::vector<IVBAScript*> m_sinks;   // scripts told of the dialog, a reference each
};

// The New Macro dialog (template 149): name and description of a macro.
class CNewMacroDlg : public CLocalizedDialog {
public:
    CNewMacroDlg(CWnd* parent, BOOL recording, IVBAScript* script, const CString& name, const CString& description,
                 BOOL fixedName, COrvaBaseDoc* document);

    CString m_name;
    CLocalizedString m_description;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnNameChange();
    DECLARE_MESSAGE_MAP()

private:
    CButton m_ok;
    CEdit m_nameEdit, m_descriptionEdit;
    BOOL m_fixedName;
    IVBAScript* m_script;
    BOOL m_recording;
    COrvaBaseDoc* m_document;
};

// The Existing Macros dialog (template 150): a macro's text to insert, or its
// name to insert a call. The document's macro choice and file names are put
// back on every exit.
class CExistingMacrosDlg : public CMacroSourceDlg {
public:
    CExistingMacrosDlg(COrvaBaseDoc* document, CView* view, const CString& userFile, const CString& workgroupFile,
                       CWnd* parent);

    CString m_resultName;   // Insert Call to
    CString m_resultText;   // Insert Copy of

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnSourceSelChange();
    afx_msg void OnSourceCloseUp();
    afx_msg void OnNameSelChange();
    afx_msg void OnNameEditChange();
    afx_msg void OnBrowse();
    afx_msg void OnInsertCopy();
    afx_msg void OnInsertCall();
    DECLARE_MESSAGE_MAP()

private:
    void Refresh();
    // The description and the insert buttons for name ("" for none).
    void UpdateDescription(const CString& name);
    // text when it is an entry of the list, else "".
    CString ListedName(const CString& text) const;
    void PutStateBack();

    CButton m_copy, m_call;
    CView* m_view;
    CString m_savedUser, m_savedWorkgroup, m_savedMacro, m_savedOther, m_savedCompatible;
    MacroType m_savedType = MACROTYPE_USER;
    CString m_browseFolder;
    CString m_selected;
    BOOL m_otherChanged = FALSE;
};

// The open dialog of macro files.
class COpenMacroFileDlg : public CFileDialog {
    DECLARE_DYNAMIC(COpenMacroFileDlg)
public:
    COpenMacroFileDlg(BOOL open, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent)
        : CFileDialog(open, defExt, fileName, flags, filter, parent)
    {
    }
};
