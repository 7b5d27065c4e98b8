// The Keyboard Maps dialog: the compiled maps (*.KBO) of the user's and the
// workgroup's keyboard-map directories that fit the session's terminal
// family, and the built-in map; Edit and New run the keymap engine's editor,
// Delete removes a map file.
#pragma once

#include <host/components.h>
#include <host/cvutil32.h>

class CAllEmDoc;
class CSessionKeymap;

// TRUE when a map of this header (its first bytes, size of them) fits the
// terminal family.
BOOL KeymapFitsFamily(const BYTE* header, size_t size, int terminalFamily);

class CKeyboardMapsDlg : public CLocalizedDialog {
public:
    CKeyboardMapsDlg(IKeymapEngine* engine, int terminalFamily, CView* view, CAllEmDoc* document);

    // FALSE: the holder's map path and display name into the dialog; TRUE: back.
    void ExchangeSettings(CSessionKeymap* holder, BOOL toHolder);

    CLocalizedString m_displayName;   // the chosen list entry
    CLocalizedString m_mapPath;       // its file; empty for the built-in map
    int m_showIndex = 0;
    BOOL m_bAccepted = FALSE;         // ended with OK, Edit, New or a double-click

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDelete();
    afx_msg void OnEdit();
    afx_msg void OnLocations();
    afx_msg void OnNew();
    afx_msg void OnSelchangeShow();
    afx_msg void OnSelchangeList();
    afx_msg void OnDblclkList();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    enum { DELETE_TIMER = 30292 };
    void Rescan();
    void FillList();
    void ScanDirectory(const CString& directory, LPCSTR pattern);
    void ShowMaps();
    int ShowFilter();
    void EnableDelete() { m_delete.EnableWindow(!m_mapPath.IsEmpty()); }
    void EndAccepted();

    CButton m_delete;
    CListBox m_list;
    CComboBox m_show;
    IKeymapEngine* m_engine;
    CView* m_view;
    CAllEmDoc* m_document;
    int m_family;
    BOOL m_bScanned = FALSE;
    CMapStringToString m_maps;   // display name -> full path
    int m_showFilter = 0;        // 0 all maps, 1 user maps, 2 workgroup maps
};
