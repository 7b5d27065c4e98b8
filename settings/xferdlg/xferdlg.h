// The dialog that chooses the session's file-transfer method among the
// methods installed in the host's inventory, and the yes / no / yes-to-all
// question dialog. Both come from the personality module's resources.
#pragma once

#include <host/cvutil32.h>
#include <host/inventory.h>

class COrvaBaseDoc;

class CTransferProtocolDlg : public CLocalizedDialog {
public:
    // The chosen name starts as the name of the session's current method.
    CTransferProtocolDlg(IInventoryManager2* inventory, COrvaBaseDoc* document, CWnd* parent = nullptr);

    CString m_chosenName;      // the list's text
    ITEMInfo m_chosenInfo;     // the chosen method's inventory record, filled on OK
    BOOL m_bFound = FALSE;     // the chosen method is in the inventory

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnDblclkList();
    DECLARE_MESSAGE_MAP()

private:
    IInventoryManager2* m_inventory;   // not owned
    COrvaBaseDoc* m_document;          // not owned
};

// DoModal answers IDYES, IDNO or IDC_YES_TO_ALL (3).
class CQuestionDlg : public CLocalizedDialog {
public:
    CQuestionDlg(LPCSTR question, CWnd* parent = nullptr);

    CString m_question;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The system question icon over a framed, shadowed square.
    class CIconButton : public CButton {
    protected:
        void DrawItem(LPDRAWITEMSTRUCT item) override;
        afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
        DECLARE_MESSAGE_MAP()
    };
    CIconButton m_icon;
};
