// The emulation property sheet of a session: the Display, Terminal,
// Keyboard, Tabs, Fonts, Colors and Printer tabs, copied from the session's
// settings records before it is shown and back after OK (never on Cancel).
//
// The sheet's pages are listed by run-time class in tab order, one list per
// personality: propsheet.cpp (kWysePages) and vtpropsheet.cpp
// (kVTPages). A page built in another folder joins a sheet with its line
// there (its class is a CPropBase, DECLARE_DYNCREATE) and its library in the
// sheet library's link list.
#pragma once

#include "propbase.h"

#include <memory>
#include <vector>

class CDialogProperties : public CLocalizedPropertySheet {
    DECLARE_DYNAMIC(CDialogProperties)
public:
    enum { IDS_CAPTION = 2451, ID_APPLY = 12321 };
    // The sheet of the module's personality, the session view its parent.
    // Defined by the personality's sheet library (settings_propsheet for
    // Wyse sessions, settings_propsheet_vt for VT420 sessions).
    explicit CDialogProperties(CWnd* view);
    ~CDialogProperties() override;

    // Runs every page's exchange in tab order: FALSE records to pages, TRUE back.
    void ExchangeSettings(CTextEngine* engine, BOOL toEngine);
    void ExchangeSettings(CPropRecords& records, BOOL toRecords);
    // A VT420 session's record: direction 0 into the pages, 1 back.
    void ExchangeSettings(CEmulationPropData* data, int direction);
    // Makes the first page of this class (or derived from it) the one shown
    // first; FALSE (the first tab stays) when no page is one.
    BOOL SetStartPage(CRuntimeClass* pageClass);
    // The same by class name, for pages whose class this module does not link.
    BOOL SetStartPage(LPCSTR pageClassName);
    // The page of a class, or null.
    CPropBase* FindPage(CRuntimeClass* pageClass) const;

protected:
    // The pages of the given classes, in that order. Apply sends
    // applyMessage (wParam 0, lParam the sheet) to the active view of the
    // main window's active MDI child; 0 sends nothing.
    CDialogProperties(CWnd* view, CRuntimeClass* const* pages, int count, UINT applyMessage);
    afx_msg void OnApplyNow();
    DECLARE_MESSAGE_MAP()

    std::vector<std::unique_ptr<CPropBase>> m_pages;
    UINT m_applyMessage;
};

// The sheet of a Wyse session view: built on the stack, the engine's records
// copied in, shown, and on OK copied back and applied by the engine.
// startPage: the class name of the page to open (null: the first). Answers
// the sheet's result (IDOK, IDCANCEL).
INT_PTR RunWysePropertiesSheet(CWnd* view, CTextEngine* engine, LPCSTR startPage);
