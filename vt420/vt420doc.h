// The VT420 session document: the emulator document of the framework over
// the VT420 library, which keeps the screen; the document hands it host data,
// keys, the session file and the event manager, and answers its callbacks.
#pragma once

#include "vtapi.h"

#include <allemdoc.h>
#include <display_callback.h>
#include <host/scan420.h>

class CDisplaySinkAdapter;
class CVT420FrameWnd;
class CVT420View;
class CVTPopupKeyboard;

// The screen size for the outside display target's adapter.
class CVTScreenTextSource : public CScreenTextSource {
public:
    explicit CVTScreenTextSource(CScan420* scan) : m_scan(scan) {}
    int GetColumns() override { return m_scan->GetColumns(); }
    int GetRows() override { return m_scan->GetRows(); }

private:
    CScan420* m_scan;
};

class VTEMUL_API CVT420Doc : public CAllEmDoc, public CScan420Callback {
    DECLARE_DYNCREATE(CVT420Doc)
public:
    CVT420Doc();
    ~CVT420Doc() override;

    // Document operations
    void OnCloseDocument() override;
    BOOL LoadDocument(IConfigReadWrite* store) override;
    BOOL SaveDocument(IConfigReadWrite* store) override;
    int GetDisplayListText(CString& text, int row, int column, int page, int length) override;
    BOOL GetRowAttributes(int row, std::vector<unsigned>& bits) override;
    BOOL IsSelectionEmpty() override;
    BOOL GetDefaultWorkgroupScriptFileName(CString& name) override;
    BOOL GetDefaultUserScriptFileName(CString& name) override;
    BOOL fOverrideWinKey() override;
    void SetOnline(BOOL online) override;
    void OnHoldState(BOOL held) override;
    void KeyboardReceive(CKey* key) override;
    void vSetMenuHotKeys(CString letters) override;
    void NotifyTermType(COMM_TERMTYPE type) override;
    void OnTraceCap(TRACEACT_TYPE state) override;
    void OnNotifyBeginConnect(LPCSTR host) override;
    void OnNotifyConnected() override;
    void OnNotifyDisconnected(BOOL byHost) override;
    void OnNotifyHostNameChanged(LPCSTR host) override;
    int LangChangeCommand(DWORD language) override;
    EVENTWORD GetDefaultKeyMap(EVENTWORD mapNameAddress) override;

    // The emulator interface
    int XlateBuffer(BYTE* buffer, int length, int direction, int pcFileFormat, int reserved) override;
    UINT GetCopyToFileFilterID() override;
    void CloseEmulation() override;
    BOOL LoadKeymap(CString* name) override;
    CDisplayCallback* GetDisplayCallback() override;
    void GetAuxiliaryMapName(CString& name) override;
    int TranslateKeyMessage(MSG* msg) override;
    BSTR TranslateLiteral(BSTR text) override;
    void ProcessHostData(void* buffer, int length) override;
    void GetCursorPosition(int* row, int* column, int* page) override;
    void SetCursorPosition(int row, int column, int page) override;
    void GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage) override;
    BSTR GetEmulationName() override;
    BSTR GetTerminalModelName() override;
    void GetMousePosition(int* row, int* column) override;
    int GetFontHeight() override;
    int GetFontWidth() override;
    BOOL GetFontAutoSize() override;
    void SetFontSize(int width, int height, BOOL autoSize) override;
    BOOL CopySelectionToFile(const char* path) override;
    void UpdatePasteCommand(CCmdUI* ui) override;
    // Writes every row of every page as text lines; FALSE when the file fails.
    BOOL ScreenToFile(const char* path);
    virtual void SetSessionScript(IVBAScript* script);

    // What the library asks of the session
    int SendToHost(const char* bytes, int length) override;
    BOOL IsTextCaptureActive() override;
    void PrintDirect() override;
    void ShowEmulationProperties() override;
    void NextSession() override;
    void SendBreak() override;
    IVBAScript* GetSessionScript() override { return COrvaBaseDoc::GetSessionScript(); }
    void CloseApplication(INT_PTR) override;
    void ResizeFrame() override;
    void ShowEmulatorBar(BOOL show) override;
    void SetCursorStatus(int row, int column) override;
    // OnHoldState: the document's own, above.
    BOOL IsConnectionOnHold() override;
    void SetConnectTimeActive(BOOL active) override;
    void SetPrintMode(int mode) override;
    int RunScript(char* text, unsigned kind) override;
    int NotifyKeystrokeWait(int character, int code, int flags, int reserved, int virtualKey) override;
    int NotifyKeyRecordWait(int value, int keyId, int flags, int repeat, int) override;
    void SetTermType(COMM_TERMTYPE type) override;
    void SetPrintableCount(int count) override { CAllEmDoc::SetPrintableCount(count); }
    // The colours of a scheme of the VT420 scheme file, by name.
    void GetSchemeColors(CString* name, CTextColor* out) override;

    CScan420& Scan() { return m_scan; }
    CEmulationPropData& PropData() { return m_propData; }
    CVT420FrameWnd* GetFrame() const { return m_pFrame; }
    // The frame goes (or the document closes): neither keeps the other.
    void ForgetFrame();
    CVT420View* GetFirstView() const;
    CVTPopupKeyboard* GetPopupKeyboard() const { return m_pPopupKeyboard; }
    // A text transfer or a file transfer is running.
    BOOL IsTransferBusy();
    // Whether the session shows its own window (no outside display target).
    BOOL ShowsOwnWindow() const;
    // Text of a terminal model pane code or library level, in the session language.
    static UINT ModelStringId(int termType);
    static UINT LevelStringId(int level);

protected:
    BOOL CreateEmulation();
    // The first view's mouse-action map and the on-screen keyboard, with their settings.
    void StartMouseAndKeyboard(IConfigReadWrite* store);
    void EndMouseAndKeyboard();
    // The group's pane, or null without a group or when the session has no window.
    CPaneCtrl* Pane(int index) const;
    void ShowConnectionPane();
    BSTR SessionString(UINT id) const;

    // Automation
    BOOL GetAutoWrap() { return m_scan.GetAutoWrap(); }
    void SetAutoWrap(BOOL on) { m_scan.SetAutoWrap(on); }
    BOOL GetInterpretControls() { return m_scan.GetInterpretControls(); }
    void SetInterpretControls(BOOL on) { m_scan.SetInterpretControls(on); }
    BOOL GetBold() { return m_scan.ModifyAttrib(1, 3) != 0; }
    void SetBold(BOOL on) { m_scan.SetAttrib(1, on); }
    BOOL GetBlink() { return m_scan.ModifyAttrib(4, 3) != 0; }
    void SetBlink(BOOL on) { m_scan.SetAttrib(4, on); }
    BOOL GetUnderline() { return m_scan.ModifyAttrib(2, 3) != 0; }
    void SetUnderline(BOOL on) { m_scan.SetAttrib(2, on); }
    BOOL GetInverse() { return m_scan.ModifyAttrib(8, 3) != 0; }
    void SetInverse(BOOL on) { m_scan.SetAttrib(8, on); }
    BOOL GetConcealed() { return m_scan.ModifyAttrib(16, 3) != 0; }
    void SetConcealed(BOOL on) { m_scan.SetAttrib(16, on); }
    BOOL GetNormal() { return m_scan.ModifyAttrib(0, 4) == 0; }
    void SetNormal(BOOL on);
    BSTR GetTerminalType() { return GetTerminalModelName(); }
    BSTR GetTerminalFamily() { return GetEmulationName(); }
    void ClearScreenMethod();
    DECLARE_DISPATCH_MAP()

    CEmulationPropData m_propData;
    CScan420 m_scan;
    CVTPopupKeyboard* m_pPopupKeyboard = nullptr;
    CVTScreenTextSource* m_pScreenSource = nullptr;
    CDisplaySinkAdapter* m_pDisplaySink = nullptr;
    CVT420FrameWnd* m_pFrame = nullptr;
    bool m_holdChanging = false;         // within SetHoldState
    int m_traceState = -1;               // the trace/capture state the pane shows
    CString m_hostText;                  // as the connect began
};
