// The New Session dialog: the communication methods of the host's inventory
// under their names in the session's language; "&Next >" makes the chosen
// one the session's method record.
#pragma once

#include <host/cvutil32.h>
#include <host/inventory.h>

struct CCommMethod;

// A list box whose items carry a CString of the dialog's making each,
// deleted with the window.
class COwnedStringListBox : public CListBox {
protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class CNewSessionDlg : public CLocalizedDialog {
public:
    CNewSessionDlg(IInventoryManager2* inventory, LANGID language, CWnd* parent = nullptr);
    ~CNewSessionDlg() override;

    // Made by a successful Next; the caller takes it over (DetachResult).
    CCommMethod* DetachResult();
    const CString& GetChosenName() const { return m_chosenName; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnNext() { OnOK(); }
    DECLARE_MESSAGE_MAP()

private:
    CString DisplayName(HANDLE categoryKey, const CString& item);

    COwnedStringListBox m_list;
    CCommMethod* m_result = nullptr;
    IInventoryManager2* m_inventory;   // not owned
    CString m_chosenName;
    LANGID m_language;
};

// Asks for the new session's method: the dialog's answer (IDC_NEWSESSION_NEXT,
// IDOK or IDCANCEL); with Next or OK, *out receives the result (null when the
// chosen method could not be found).
int PromptForNewSessionMethod(IInventoryManager2* inventory, LANGID language, CCommMethod** out);
