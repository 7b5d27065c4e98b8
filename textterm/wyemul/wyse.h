// The Wyse personality: document, view and frame over the text terminal.
#pragma once

#include "keymapui.h"
#include "textdoc.h"
#include "textview.h"

#include <popupkbd.h>

// The Wyse keys of the on-screen keyboard: its keys go to the Wyse key tables,
// their names come from the keyboard map.
class CWysePopupKeyboard : public CPopupKeyboard {
public:
    enum { kKeyboardId = 7 };
    CWysePopupKeyboard(IEventManager* events, CTextDispDoc* doc) : CPopupKeyboard(events), m_doc(doc) {}
    int OnVKPressed(EVENTWORD keyCode, EVENTWORD word0) override;
    int GetKeyChar(int keyCode, int shift, int ctrlBits, int altBits) override;
    CString& GetKeyText(CString& out, const POPUP_KEY_RECORD* key) override;

protected:
    LPCSTR ModuleKey() const override;

private:
    CTextDispDoc* m_doc;
};

class CWyseDoc : public CTextDispDoc {
    DECLARE_DYNCREATE(CWyseDoc)
public:
    CWyseDoc();
    CTextEngine* CreateTextEngine() override;
    CMouseActionMap* CreateMouseActions() override;
    // The key translator; the Wyse keys' window-side actions go to this document.
    CKeymapSet* CreateKeymapSet() override;
    CPopupKeyboard* CreatePopupKeyboard(int* keyboardId) override;
    void OnNotifyConnected() override;
    BOOL GetDefaultUserScriptFileName(CString& name) override;
    BOOL GetDefaultWorkgroupScriptFileName(CString& name) override;
    BSTR GetEmulationName() override;
    BSTR GetTerminalModelName() override;
    void GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage) override;
    void UpdateModelPane(int model) override { UpdatePane(5, model, nullptr); }
    // The terminal takes the keys Windows would use (the keyboard setting "UseWinStdKeys").
    BOOL fOverrideWinKey() override;
    // Compiles the loaded keyboard map with the host's keymap script engine; FALSE (the
    // built-in map then serves) without an engine or when it refuses the map's text.
    WYEMUL_API BOOL CompileKeyMap(int script, int argument);
    IVBAScript* GetKeymapScript() const { return m_keymapUi.Engine(); }
    // Table 1800 (only the Ctrl+Shift forms) while the terminal takes the Windows keys, else 1799.
    int ReloadAccelerators() override;
    // The method's WY-50 and WY-60 types are the models '0' and '1'.
    int ModelOfTermType(COMM_TERMTYPE type) override;
    COMM_TERMTYPE TermTypeOfModel(int model) override;
    // The Paste item's text follows the keyboard setting.
    void UpdatePasteCommand(CCmdUI* ui) override;

private:
    // The Setup key opens the emulation property sheet through the view's command, after the key.
    struct CKeyboardUi : IKeyboardUi {
        explicit CKeyboardUi(CWyseDoc* doc) : m_doc(doc) {}
        void OpenProperties() override;
        CWyseDoc* m_doc;
    } m_keyboardUi{this};
    // The keyboard map's lock keys, strings and macros.
    CTextKeymapUi m_keymapUi;
};

// The text panes with the Wyse model in pane 5.
class CWyseStatBarChild : public CTextStatBarChild {
public:
    int UpdatePane(int index, int code, LPCSTR data) override;
};

class CWyseView : public CTextDispView {
    DECLARE_DYNCREATE(CWyseView)
public:
    // The emulation property sheet, opened at the page of that class name
    // (null: the first); on OK the settings go to the engine, which applies
    // them, and the session is marked modified. TRUE after OK.
    WYEMUL_API BOOL DoPropertiesDialog(LPCSTR startPage);

protected:
    afx_msg void OnPropertiesEmulation() { DoPropertiesDialog(nullptr); }
    afx_msg void OnPropertiesFonts() { DoPropertiesDialog("CPropFonts"); }
    afx_msg void OnPropertiesColors() { DoPropertiesDialog("CPropColors"); }
    afx_msg void OnUpdatePropertiesEmulation(CCmdUI* ui);
    afx_msg void OnUpdateFileItem(CCmdUI* ui);
    afx_msg void OnUpdateCopy(CCmdUI* ui);
    afx_msg void OnUpdateSelectScreenItem(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()
};

class CWyseFrameWnd : public CTextDispFrameWnd {
    DECLARE_DYNCREATE(CWyseFrameWnd)
public:
    CTextStatBarChild* AllocStatBarChild() override { return new CWyseStatBarChild; }
};
