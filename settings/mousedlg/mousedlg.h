// The mouse-action dialog: binds each mouse event of a session to an action
// through a two-column list with an in-place combo box, with the action's
// options below. It edits a copy of the map's entries; the caller stores
// them back after OK (StoreActions).
#pragma once

#include <host/cvutil32.h>
#include <mouseactions.h>

class CMouseActionDlg;

// A column header that never takes the click.
class CMouseHeaderButton : public CButton {
protected:
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

class CMouseActionCombo : public CComboBox {
public:
    int m_rowHeight = 0;

protected:
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnDropDown();
    afx_msg void OnCloseUp();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()
};

class CMouseActionList : public CListBox {
public:
    ~CMouseActionList() override;
    void Init(CMouseActionDlg* dialog);
    void FillCombo(int event);
    void ShowCombo(int row);
    void SelectRow();
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    afx_msg void OnComboSelchange();

    CMouseActionCombo* m_combo = nullptr;
    int m_firstColumn = 0;
    int m_editedRow = -1;
    CFont m_font;

protected:
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()

private:
    CMouseActionDlg* m_dialog = nullptr;
    int m_lastAction = -1;   // the action shown when a row was last selected
};

class CMouseActionDlg : public CLocalizedDialog {
public:
    enum { MAX_OFFERED = 12 };
    // The views offer {0, 1, 2, 3, 4, 5, 7, 8, 9} with options shown.
    CMouseActionDlg(CMouseActionMap* map, const int* actions, int count, BOOL showOptions, CWnd* parent);

    // Copies the edited entries back into the map.
    void StoreActions();
    void SaveChecks();
    void LoadChecks();
    void ShowMacroText();
    // The rows' entry of event, null outside 0 to 17.
    MouseActionEntry* EntryOf(int event);
    CString EventName(int event) const;
    CString ActionName(int action) const;

    CMouseHeaderButton m_eventHeader, m_actionHeader;
    CMouseActionList m_list;
    BOOL m_screenHotkeys = FALSE;
    BOOL m_buttonsHotkeys = FALSE;
    BOOL m_typeEndOfLine = FALSE;
    int m_actions[MAX_OFFERED] = {};
    int m_actionCount = 0;
    BOOL m_showOptions;
    CMouseActionMap* m_map;
    MouseActionEntry m_entries[MOUSE_EVENT_COUNT];

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnSelchangeList();
    afx_msg void OnEditDebugMacro();
    DECLARE_MESSAGE_MAP()

private:
    // The script's sink while the editor has a macro open.
    struct Sink : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
    } m_sink;
};

// The Clickwise command of a session view: runs the dialog on the view's map
// and, after OK, stores the entries and marks the document modified.
BOOL RunMouseActionDialog(CWnd* view, CMouseActionMap* map);
