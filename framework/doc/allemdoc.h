// The emulator document base every terminal personality's document derives
// from: the hand-over of received blocks to the UI thread, the emulator
// interface, and the session helpers every emulator owns.
#pragma once

#include "basedoc.h"
#include "emcommands.h"
#include "sessiontext.h"

#include <vector>

class CDisplayCallback;
class CSessionKeymap;
class CTransferClient;
class CCaptureSession;
struct WAIT_KEYSTROKE;
struct WAIT_KEYRECORD;

// "WM_COMMRECEIVE" (wParam length, lParam buffer), posted to the first view.
UINT OrvaMsgCommReceive();

// The handler bases of the emulator document's named events (CKMEDGetDefMapHandler,
// CXlateBufferEventHandler, CXlateGetTypeHandler, CXferSetXferModeHandler) and the "XlateBufferEvent"
// record XlateBufferArgs are the shared ones of the event library (events.h).

ORVA_EVENT_HANDLER(CGetTextJobsHandler, GetTextJobs, ISessionTextJobs**, EVENTWORD);
ORVA_EVENT_HANDLER(CGetScreenAttrsHandler, GetScreenAttributes, SessionRowAttributes*, EVENTWORD);

class CAllEmDoc : public COrvaBaseDoc,
                  public CKMEDGetDefMapHandler,
                  public CXlateBufferEventHandler,
                  public CXlateGetTypeHandler,
                  public CXferSetXferModeHandler,
                  public CGetTextJobsHandler,
                  public CGetScreenAttrsHandler,
                  public ISessionTextJobs {
    DECLARE_DYNAMIC(CAllEmDoc)
public:
    CAllEmDoc();
    ~CAllEmDoc() override;

    // Inherited operations this class changes
    BOOL LoadDocument(IConfigReadWrite* store) override;
    BOOL SaveDocument(IConfigReadWrite* store) override;
    IDispatch* GetTransfer() override;
    void OnCloseDocument() override;
    BOOL UpdateMenu(CWnd* window) override;
    void OnNotifyBeginDisconnect(BOOL byHost) override;
    int GetDisplayListText(CString& out, int, int, int, int) override;
    int GetCoordinateBase() override { return 1; }
    int GetTotalRows() override;
    int GetTotalColumns() override;
    int GetTotalPages() override;
    void vSetMenuHotKeys(CString) override {}
    // The hand-over (communication side's thread, or the replay thread).
    void CommReceive(void* data, DWORD length) override;

    // The emulator interface (each personality overrides what it needs)
    virtual int XlateBuffer(BYTE* buffer, int length, int direction, int pcFileFormat, int reserved) { return 0; }
    virtual UINT GetCopyToFileFilterID() { return 32805; }
    virtual void AddEvents();
    virtual void CloseEmulation();
    virtual int GetPageRows() { return GetTotalRows(); }
    virtual BOOL LoadKeymap(CString* name) { return FALSE; }
    // The SESSION_ATTR_* bits of a row's cells, of the page the screen text
    // is read from; FALSE for a row the screen does not have.
    virtual BOOL GetRowAttributes(int row, std::vector<unsigned>& bits) { return FALSE; }
    virtual CDisplayCallback* GetDisplayCallback() { return nullptr; }
    virtual void GetAuxiliaryMapName(CString&) {}
    virtual int TranslateKeyMessage(MSG*) { return 0; }
    // Sends text (length below 1: up to its end) through the capture object.
    virtual void PasteText(const char* text, int length);
    // Pastes a text block, cut at its terminator or the end of the block.
    virtual void PasteGlobalMemory(HGLOBAL memory);
    virtual void SendString(const char* notationText);
    virtual BSTR TranslateLiteral(BSTR literal) { return literal; }
    // UI-thread half of the hand-over: the personality runs its emulator
    // over the bytes, then calls this default, which ends the processing of
    // the block (only a block handed over through WM_COMMRECEIVE is ended;
    // bytes injected another way release nothing).
    virtual void ProcessHostData(void* buffer, int length);
    virtual void SetReplayMode(BOOL) {}
    virtual void GetCursorPosition(int* row, int* column, int* page) {}
    virtual void SetCursorPosition(int row, int column, int page) {}
    virtual void GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage);
    virtual BSTR GetEmulationName() = 0;
    virtual BSTR GetTerminalModelName() = 0;
    virtual void GetMousePosition(int* row, int* column);
    virtual int GetFontHeight() { return 0; }
    virtual int GetFontWidth() { return 0; }
    virtual BOOL GetFontAutoSize() { return 1; }
    virtual void SetFontSize(int width, int height, BOOL autoSize) {}
    virtual BOOL CopySelectionToFile(const char*) { return TRUE; }
    virtual int GetTransferProtocols() { return 31; }
    virtual BOOL ScreenToFile(const char*) { return FALSE; }
    // Hands a typed key or a key record to the session's key wait; 1.
    int KeystrokeToWait(const WAIT_KEYSTROKE* key, const WAIT_KEYRECORD* record);
    virtual void UpdatePasteCommand(CCmdUI* ui);
    // A File or Edit item's text from the module's string of its Ctrl shortcut, or the
    // string 7 ids on (its Ctrl+Shift form) while the terminal takes the Windows keys.
    BOOL SetShortcutItemText(CCmdUI* ui, UINT ctrlFormId);

    // The view's WM_COMMRECEIVE handler calls this: a stale message (its
    // block given up because the session closed) is dropped without touching
    // the buffer; a live one runs ProcessHostData and ends the block's
    // processing even when an override forgot the default. Answers whether
    // the block was processed.
    BOOL HandleCommReceive(WPARAM wParam, LPARAM lParam);

    void SetHoldState(BOOL hold);
    BOOL GetHoldState() const { return m_bHold; }
    // Written by the emulator while it processes a block.
    void SetPrintableCount(int count) { m_printableCount = count; }
    int GetPrintableCount() const { return m_printableCount; }
    int GetTransferMode() const { return m_transferMode; }
    BOOL GetPCFileFormat() const { return m_bPCFileFormat; }
    BOOL GetTextTranslate() const { return m_bTextTranslate; }
    BOOL GetBinaryTranslate() const { return m_bBinaryTranslate; }
    void SetTranslateFlags(BOOL text, BOOL binary, BOOL pcFileFormat)
    {
        m_bTextTranslate = text;
        m_bBinaryTranslate = binary;
        m_bPCFileFormat = pcFileFormat;
    }
    CSessionKeymap* GetSessionKeymap() const { return m_keymap; }

    // The capture object (settings/capture), made by LoadDocument: capture to
    // a file and send of files or text through its text-transfer object.
    CCaptureSession* GetCaptureSession() const { return m_capture; }
    // Stops a running job first.
    void DeleteCaptureSession();
    BOOL StartCapture(LPCSTR path) override;
    BOOL StartSendFiles(LPCSTR list) override;
    int GetTextTransferState() override;
    void StopTextTransfer() override;

    // The session's transfer client (framework/xferclient), null when the
    // inventory has no transfer methods.
    CTransferClient* GetTransferClient() const { return m_transferClient; }
    void CreateTransferClient();
    // Shuts the method down first when one is chosen.
    void DeleteTransferClient();
    // The method named by the session file, or the first that works for a new session.
    void ChooseTransferMethod(IConfigReadWrite* store);
    // 0 success, 1 failure.
    int TryTransferMethod(LPCSTR name, REFCLSID clsid);

    // The menu commands of every emulator document (emcommands.h) come first.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    CEmDocCommands& Commands() { return m_commands; }

    // Handlers of the named events (result in word 0)
    EVENTWORD GetDefaultKeyMap(EVENTWORD mapNameAddress) override;
    EVENTWORD OnXlateBuffer(XlateBufferArgs* args) override;
    // The name of the PC character set of the session's PC-file-format flag.
    EVENTWORD OnXlateGetType(CString* out) override;
    EVENTWORD SetXferMode(int mode) override;
    EVENTWORD GetTextJobs(ISessionTextJobs** out) override;
    EVENTWORD GetScreenAttributes(SessionRowAttributes* row) override;
    // Pause after each processed block (the receive flow control).
    enum { HANDOVER_PAUSE_MS = 25, FLASH_PRINTABLE_MIN = 10 };

protected:
    CSessionKeymap* m_keymap = nullptr;
    CString m_replayDir;
    CTransferClient* m_transferClient = nullptr;
    CCaptureSession* m_capture = nullptr;
    volatile LONG m_printableCount = 0;
    int m_transferMode = 0;
    BOOL m_bHold = FALSE;
    IButtonPalette* m_buttons = nullptr;
    int m_keymapFamily = 0;   // terminal family of the keyboard maps, set by the personality
    CEventSubscription* m_defMapSub = nullptr;
    CEventSubscription* m_xlateSub = nullptr;
    CEventSubscription* m_xlateTypeSub = nullptr;
    CEventSubscription* m_xferModeSub = nullptr;
    CEmDocCommands m_commands{this};
    friend class CEmDocCommands;
    CEventSubscription* m_textJobsSub = nullptr;
    CEventSubscription* m_screenAttrsSub = nullptr;

    DECLARE_DISPATCH_MAP()
    friend struct CEmAutomationMembers;
    DECLARE_MESSAGE_MAP()
};
