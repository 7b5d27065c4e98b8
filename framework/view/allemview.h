// The emulator view every terminal personality's view derives from: the
// UI-thread end of the received-data hand-over, injected keys, wheel
// scrolling, lock-key toggles, the transfer progress caption, and the view
// half of the emulator interface.
#pragma once

#include "orvaview.h"
#include "../doc/allemdoc.h"
#include "../../settings/printer/printerdev.h"

struct IViewRegistry;
struct IConfigReadWrite;
class CMouseActionMap;
class CHotspotTable;

// Registered messages of the emulator views (numbers of this process).
UINT OrvaMsgSimulateNumLock();     // "WM_SIMULATENUMLOCK"
UINT OrvaMsgSimulateScrollLock();  // "WM_SIMULATESCROLLLOCK"
UINT OrvaMsgSimulateCapsLock();    // "WM_SIMULATECAPSLOCK"
UINT OrvaMsgUpdateHighlight();     // "WM_UPDATE_HIGHLIGHT"
UINT OrvaMsgWGKeyChar();           // "WM_WGKEYCHAR"
UINT OrvaMsgWGKeyVirt();           // "WM_WGKEYVIRT"
UINT OrvaMsgWGGetFont();           // "WM_WGGETFONT"
UINT OrvaMsgMSWheel();             // "MSWHEEL_ROLLMSG"
UINT OrvaMsgWGButtonPress();       // "WM_WGBUTTONPRESS"

// Fixed messages of the transfer methods.
#define WM_XFER_PROGRESS 0x815E
#define WM_XFER_DONE 0x815F

enum EMPRINT_TYPE { EMPRINT_SELECTION = 0, EMPRINT_SCREEN = 1, EMPRINT_HISTORY = 2, EMPRINT_DIRECT = 3 };
enum LINKCMD_TYPE { LINKCMD_NONE = 0, LINKCMD_WEB = 1, LINKCMD_MAIL = 2, LINKCMD_REDRAW = 3 };

class CAllEmView : public COrvaBaseView {
    DECLARE_DYNCREATE(CAllEmView)
public:
    CAllEmView();
    ~CAllEmView() override;

    // The view half of the emulator interface.
    virtual LRESULT OnWGGetFont(UINT, LONG) { return 0; }
    virtual void DoEmulPrint(EMPRINT_TYPE, CDC*) {}
    virtual void vResize() {}
    virtual HGLOBAL GetSelectedText(int& length) { length = 0; return nullptr; }
    virtual HGLOBAL GetScreenText(int& length) { length = 0; return nullptr; }
    virtual BOOL CanPrintHistory() { return TRUE; }
    virtual BOOL GetTranslateType(CString&) { return FALSE; }
    virtual BOOL TranslateDialog(CWnd* parent, CString& name);
    virtual BOOL IsPrintSelectOk() { return TRUE; }
    virtual int HighlightLinkCmd(LINKCMD_TYPE, int, int, int) { return 0; }
    virtual LINKCMD_TYPE OnInternetLink(int& row, int& column) { return LINKCMD_NONE; }
    virtual void MapWGKey(BYTE* keyState, WORD flags) {}
    virtual void ReservedHook() {}
    virtual void OnPrinterDeviceLoaded(CString& deviceName) {}
    virtual BOOL UseHotlinkTimer() { return TRUE; }
    virtual void MouseWheelScroll(UINT code, UINT lines) {}

    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    // The session's printer: the print dialog and Print Direct print on it.
    CPrinterDevice& GetPrinterDevice() { return m_printerDevice; }
    // What OnPrint asks the personality to print for the print information.
    static EMPRINT_TYPE PrintKind(const CPrintInfo* info);
    BOOL PreTranslateMessage(MSG* msg) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDraw(CDC* dc) override { COrvaBaseView::OnDraw(dc); }

    CAllEmDoc* GetDocument() const;
    void NoteHostDataTime();
    int ExchangeViewSettings(IConfigReadWrite* store);
    void PasteGlobalMemory(HGLOBAL memory);
    static int GetWheelScrollLines();
    // Mails the selection (or the screen) with the mail client, or opens an
    // empty message to recipient; message 258 when no mail client is set up.
    void SendMail(LPCSTR recipient);
    // win.ini [MAIL] MAPI is set and MAPI32.DLL is on the search path.
    static BOOL IsMailAvailable();

    // Injected keys: the key-down record (and the character record) built
    // for WM_WGKEYVIRT and WM_WGKEYCHAR; keyState is left zeroed.
    static void BuildInjectedKeyDown(LPARAM lParam, CKey* key);
    static void BuildInjectedChar(WPARAM character, CKey* key);
    // Lines a wheel delta scrolls: lines per notch (-1 a page) times whole notches.
    static int WheelScrollCount(int delta, int linesPerNotch, int pageRows);

    // The host's outside display target and its id; the id is negative while
    // the session shows its own window.
    IViewRegistry* GetDisplayTarget() const { return m_registry; }
    int GetDisplayTargetId() const { return m_registryCookie; }
    // The mouse-action map (framework/mouse) gets every mouse message of the
    // view; the view owns it from here on (its creator attaches it).
    void SetMouseActions(CMouseActionMap* map);
    CMouseActionMap* GetMouseActions() const { return m_mouseActions; }
    // Hotlinks (framework/hotlinks): the once-a-second rescan of the screen
    // text, the pointer over a link and the click that opens it.
    void OnHotlinkTimer();
    void RescanHotlinks(const char* text, int length, BOOL urls, BOOL mail);
    int HotlinkHitTest(POINT point);
    const CHotspotTable& Hotspots() const { return *m_hotspots; }

    DWORD LastHostDataTime() const { return m_lastHostData; }
    BOOL IsRescanPending() const { return m_rescanPending; }
    int PendingToggles(int which) const { return m_pendingToggles[which]; }
    void SetToggleTime(int ms) { m_toggleTime = ms; }
    const CString& KeptCaption() const { return m_keptCaption; }

    enum { TIMER_HOTLINK = 32771, TIMER_NUMLOCK = 30326, TIMER_SCROLLLOCK = 30327, TIMER_CAPSLOCK = 30328 };

protected:
    void InjectKey(WPARAM wParam, LPARAM lParam, BOOL withChar);
    void ScheduleToggle(int which, WPARAM wParam);
    void Wheel(int delta);

    afx_msg void OnDestroy();
    afx_msg LRESULT OnMouseMsg(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnMoveCursorHere();
    afx_msg void OnSendWordToHost();
    afx_msg void OnSendToHost();
    afx_msg void OnMouseActionsDialog();
    afx_msg void OnUpdateMouseActionsDialog(CCmdUI* ui) { ui->Enable(m_mouseActions != nullptr); }
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnCommReceive(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnXferProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnXferDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSimulateNumLock(WPARAM wParam, LPARAM) { ScheduleToggle(0, wParam); return 0; }
    afx_msg LRESULT OnSimulateScrollLock(WPARAM wParam, LPARAM) { ScheduleToggle(1, wParam); return 0; }
    afx_msg LRESULT OnSimulateCapsLock(WPARAM wParam, LPARAM) { ScheduleToggle(2, wParam); return 0; }
    afx_msg LRESULT OnUpdateHighlight(WPARAM, LPARAM) { m_rescanPending = TRUE; return 0; }
    afx_msg LRESULT OnWGKeyChar(WPARAM wParam, LPARAM lParam) { InjectKey(wParam, lParam, TRUE); return 0; }
    afx_msg LRESULT OnWGKeyVirt(WPARAM wParam, LPARAM lParam) { InjectKey(wParam, lParam, FALSE); return 0; }
    afx_msg LRESULT OnWGGetFontMsg(WPARAM wParam, LPARAM lParam) { return OnWGGetFont((UINT)wParam, (LONG)lParam); }
    afx_msg LRESULT OnWGButtonPress(WPARAM, LPARAM) { return 0; }
    afx_msg LRESULT OnMouseWheelMsg(WPARAM wParam, LPARAM) { Wheel((short)HIWORD(wParam)); return 0; }
    afx_msg LRESULT OnMSWheel(WPARAM wParam, LPARAM) { Wheel((int)wParam); return 0; }
    afx_msg LRESULT OnWinIniChange(WPARAM wParam, LPARAM);
    afx_msg LRESULT OnSendNotationText(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnMainStatusText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnResizeRequest(WPARAM, LPARAM) { vResize(); return 1; }
    afx_msg void OnUpdateSendCurrentWord(CCmdUI* ui) { ui->Enable(FALSE); }
    afx_msg void OnFilePrintCmd();
    afx_msg void OnSendMail() { SendMail(nullptr); }
    afx_msg void OnUpdateSendMail(CCmdUI* ui);
    void ShowMailError();

    IViewRegistry* m_registry = nullptr;  // the host's, no reference
    int m_registryCookie = -1;
    BOOL m_oldWindows = FALSE;
    CString m_keptCaption;
    DWORD m_lastHostData = 0;
    BOOL m_rescanPending = FALSE;
    BOOL m_lastHotlinkSetting = TRUE;
    UINT_PTR m_hotlinkTimer = 0;
    int m_wheelLines = 3;
    int m_pendingToggles[3] = {};  // Num Lock, Scroll Lock, Caps Lock
    int m_toggleTime = 0;
    DWORD m_storedToggleTime = 0;
    CMouseActionMap* m_mouseActions = nullptr;
    CPrinterDevice m_printerDevice;
    CHotspotTable* m_hotspots;
    int m_hoverKind = 0, m_hoverRow = 0, m_hoverColumn = 0;

    DECLARE_MESSAGE_MAP()
};
