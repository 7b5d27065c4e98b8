// The VT420 session view: painting, sizing, scrolling, focus, timers,
// printing, clipboard and the Edit and Reset commands go to the library; the
// view runs the settings road of the session's VT events and shows the caret.
#pragma once

#include "vtapi.h"

#include <glyphbits.h>
#include <allemview.h>
#include <events.h>

#include <cstddef>

#include "emulatorbar.h"

class CVT420Doc;
class CEmulationPropData;
class CDialogProperties;
class CScan420;
class CVTPopupKeyboard;

// An outside client's request for the session's font (WM_WGGETFONT, lParam).
using VTFontRequest = WGFontRequest;

// "VTPropDlgStart": the view's own subscriber runs the settings sheet.
ORVA_EVENT_HANDLER(CVTPropDlgStartHandler, OnVTPropDlgStart, EVENTWORD, EVENTWORD);

class VTEMUL_API CVT420View : public CAllEmView, public CVTPropDlgStartHandler {
    DECLARE_DYNCREATE(CVT420View)
public:
    CVT420View();
    ~CVT420View() override;

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    LRESULT OnWGGetFont(UINT, LONG request) override;
    void DoEmulPrint(EMPRINT_TYPE type, CDC* dc) override;
    void vResize() override;
    HGLOBAL GetSelectedText(int& length) override;
    HGLOBAL GetScreenText(int& length) override;
    BOOL GetTranslateType(CString& name) override;
    BOOL IsPrintSelectOk() override;
    int HighlightLinkCmd(LINKCMD_TYPE command, int a, int b, int c) override;
    LINKCMD_TYPE OnInternetLink(int& row, int& column) override;
    void MapWGKey(BYTE* keyState, WORD flags) override;
    void MouseWheelScroll(UINT code, UINT lines) override;

    CVT420Doc* GetVTDoc() const;
    int DoDialog() { return DoDialogPage(nullptr); }
    // Runs the settings sheet over the document's record (at a page when given).
    int DoDialogPage(CRuntimeClass* page) { return RunPropertiesSheet(page, nullptr); }
    // The same at the page of this class name (the first tab when no page has it).
    int DoDialogPageNamed(LPCSTR pageClassName) { return RunPropertiesSheet(nullptr, pageClassName); }
    // The sheet's pages (when there is a sheet) into the record, and the
    // record's values to the library (or the "VTPropSetData" subscribers).
    void NewVTProperties(CDialogProperties* sheet, CEmulationPropData& record);
    void OnUpdateEditPasteHandler(CCmdUI* ui);
    CVTDisplaySurface& Surface() { return m_surface; }

    enum { TIMER_CLOCK = 5, TIMER_MOVE_CURSOR = 6, TIMER_LIBRARY_1 = 1, TIMER_LIBRARY_2 = 2 };

protected:
    EVENTWORD OnVTPropDlgStart(EVENTWORD) override;
    BOOL LibraryActive() const;
    // The document's library handle, null without a document.
    CScan420* Library() const;
    // Menu texts follow the keys: Ctrl+Shift accelerators while keys act as terminal keys.
    void SetItemText(CCmdUI* ui, UINT windowsKeysId);
    void LoadAccelerators();

    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg LRESULT OnCaretVisible(WPARAM show, LPARAM recreate);
    afx_msg LRESULT OnCaretMove(WPARAM, LPARAM);
    afx_msg LRESULT OnApplyProperties(WPARAM, LPARAM);
    afx_msg LRESULT OnSizeFrame(WPARAM dx, LPARAM dy);
    afx_msg LRESULT OnForceSize(WPARAM, LPARAM);
    afx_msg LRESULT OnClientCommand(WPARAM command, LPARAM);
    afx_msg LRESULT OnInterpretText(WPARAM length, LPARAM text);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSettingsEmulation();
    afx_msg void OnFontsPage() { DoDialogPageNamed("CPropFonts"); }
    afx_msg void OnColorsPage() { DoDialogPageNamed("CPropColors"); }
    int RunPropertiesSheet(CRuntimeClass* page, LPCSTR pageClassName);
    afx_msg void OnPopupKeyboard();
    afx_msg void OnPopupKeyboardSize();
    afx_msg void OnUpdatePopupKeyboard(CCmdUI* ui);
    CVTPopupKeyboard* PopupKeyboard() const;
    afx_msg void OnNothing() {}
    afx_msg void OnUpdateNothing(CCmdUI*) {}
    afx_msg void OnEditCopy();
    afx_msg void OnCopyTable();
    afx_msg void OnSelectAllHistory();
    afx_msg void OnSelectScreen();
    afx_msg void OnClearHistory();
    afx_msg void OnClearScreen();
    afx_msg void OnCopyScreenToHistory();
    afx_msg void OnHardReset();
    afx_msg void OnSoftReset();
    afx_msg void OnToggleWideDisplay();
    afx_msg void OnToggleStatusLine();
    afx_msg void OnFilePrint();
    afx_msg void OnUpdateFileItem(CCmdUI* ui);
    afx_msg void OnUpdateEditCopy(CCmdUI* ui);
    afx_msg void OnUpdateSelectScreen(CCmdUI* ui);
    afx_msg void OnUpdateHasSelection(CCmdUI* ui);
    afx_msg void OnUpdateSelectAllHistory(CCmdUI* ui);
    afx_msg void OnUpdateClearHistory(CCmdUI* ui);
    afx_msg void OnUpdateAlways(CCmdUI* ui) { ui->Enable(TRUE); }
    afx_msg void OnUpdateReset(CCmdUI* ui);

    CVTDisplaySurface m_surface;
    CEventSubscription* m_dlgStart = nullptr;
    CEventSubscription* m_dlgDone = nullptr;
    CEventSubscription* m_setData = nullptr;
    CEventSubscription* m_getData = nullptr;

    DECLARE_MESSAGE_MAP()
};
