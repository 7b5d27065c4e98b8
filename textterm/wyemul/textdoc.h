// The session document of a text terminal: the session framework's emulator
// document with a text engine that the personality's document creates.
#pragma once

#include <allemdoc.h>

class CMouseActionMap;

// The console input record constant of the system headers shares the keyboard
// maps' key event name.
#undef KEY_EVENT
#include "keymap_set.h"
#include "hostpc_doc.h"
#include "settings_store.h"
#include "text_engine.h"
#include "textxfer.h"

class CPopupKeyboard;

// The engine's settings records over the session file's store; the store's
// direction decides between loading and saving.
class CConfigSettingsStore : public ISettingsStore {
public:
    explicit CConfigSettingsStore(IConfigReadWrite* store) : m_store(store) {}
    bool IsLoading() const override { return !m_store->IsWriting(); }
    void SelectSection(const char* section) override { m_store->SelectSection(section); }
    void ExchangeInt(const char* key, int& value) override;
    void ExchangeString(const char* key, std::string& value) override;

private:
    IConfigReadWrite* m_store;
};

class CTextDispDoc : public CAllEmDoc {
    DECLARE_DYNAMIC(CTextDispDoc)
public:
    CTextDispDoc();
    ~CTextDispDoc() override;

    BOOL LoadDocument(IConfigReadWrite* store) override;
    BOOL SaveDocument(IConfigReadWrite* store) override;
    void ProcessHostData(void* buffer, int length) override;
    int GetDisplayListText(CString& out, int row, int column, int page, int length) override;
    BOOL GetRowAttributes(int row, std::vector<unsigned>& bits) override;
    BOOL ScreenToFile(const char* path) override;
    int GetTotalRows() override;
    int GetTotalColumns() override;
    int GetTotalPages() override;
    void GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage) override;
    void GetCursorPosition(int* row, int* column, int* page) override;
    // Refused (nothing moves) when a value is beyond the screen limits.
    void SetCursorPosition(int row, int column, int page) override;
    CDisplayCallback* GetDisplayCallback() override { return m_engine ? m_engine->Callback() : nullptr; }
    void OnNotifyBeginConnect(LPCSTR host) override;
    void OnNotifyConnected() override;
    void OnNotifyDisconnected(BOOL byHost) override;
    // Keys of the view go through the keyboard map to the emulator's key tables.
    void KeyboardReceive(CKey* key) override;
    // The session's keyboard map file; empty for the built-in map.
    BOOL LoadKeymap(CString* name) override;
    void GetAuxiliaryMapName(CString& name) override { name = m_keymapName; }
    // The view's pre-translation while the terminal takes the Windows keys: the
    // key translator's class of the key (0 leaves it to the accelerators).
    int TranslateKeyMessage(MSG* msg) override;
    // The frame's accelerators for the keyboard setting (the personality loads them); 1.
    virtual int ReloadAccelerators() { return 1; }
    // Accelerators and status panes follow the session's language.
    int LangChangeCommand(DWORD language) override;
    // Transfers with character conversion: the bytes in place through the
    // character-set translator (direction 1 to the host); 0 when done.
    int XlateBuffer(BYTE* buffer, int length, int direction, int pcFileFormat, int reserved) override;
    // Pane 3: trace and capture; pane 4: "Hold", then the session's hold.
    void OnTraceCap(TRACEACT_TYPE state) override { UpdatePane(3, state, nullptr); }
    void OnHoldState(BOOL held) override;
    // A terminal type the communication method announces: the model pane and the engine.
    void NotifyTermType(COMM_TERMTYPE type) override;
    // The engine's model of a method's terminal type (0: none it emulates) and back.
    virtual int ModelOfTermType(COMM_TERMTYPE type) { return int(type); }
    virtual COMM_TERMTYPE TermTypeOfModel(int model) { return COMM_TERMTYPE(model); }
    // Automation: the cell under the mouse, the cell size and a new preferred size.
    void GetMousePosition(int* row, int* column) override;
    int GetFontHeight() override;
    int GetFontWidth() override;
    BOOL GetFontAutoSize() override;
    void SetFontSize(int width, int height, BOOL autoSize) override;

    // Factory: the personality's document makes its engine.
    virtual CTextEngine* CreateTextEngine() { return nullptr; }
    // Factory: the mouse actions of the session view (textterm/mouse).
    virtual CMouseActionMap* CreateMouseActions();
    void LoadMouseActions(IConfigReadWrite* store);
    // Copy to File: the view's selection as lines.
    BOOL CopySelectionToFile(const char* path) override;
    // Factory: the key translator over the engine (none: typed characters go out as they are).
    virtual CKeymapSet* CreateKeymapSet() { return nullptr; }
    // Factory: the popup keyboard with its keyboard id (none: the session has no popup keyboard).
    virtual CPopupKeyboard* CreatePopupKeyboard(int* keyboardId) { (void)keyboardId; return nullptr; }

    CTextEngine* GetEngine() const { return m_engine; }
    CKeymapSet* GetKeymapSet() const { return m_keymaps; }
    CPopupKeyboard* GetPopupKeyboard() const { return m_popup; }

    // Status panes of the session frame's group (nothing without one):
    // 0 connection, 5 terminal model, 6 connect time, 7 row and column.
    int UpdatePane(int pane, int state, LPCSTR text);
    void UpdateRowColPane(int row, int column);
    virtual void UpdateModelPane(int) {}

protected:
    // Automation: the current attributes of the text the host writes next.
    BOOL GetAttributeBit(uint16_t bit);
    void SetAttributeBit(uint16_t bit, BOOL on);
    BOOL GetBold() { return GetAttributeBit(CA_BOLD); }
    void SetBold(BOOL on) { SetAttributeBit(CA_BOLD, on); }
    BOOL GetBlink() { return GetAttributeBit(CA_BLINK); }
    void SetBlink(BOOL on) { SetAttributeBit(CA_BLINK, on); }
    BOOL GetUnderline() { return GetAttributeBit(CA_UNDERLINE); }
    void SetUnderline(BOOL on) { SetAttributeBit(CA_UNDERLINE, on); }
    BOOL GetInverse() { return GetAttributeBit(CA_REVERSE); }
    void SetInverse(BOOL on) { SetAttributeBit(CA_REVERSE, on); }
    BOOL GetConcealed() { return GetAttributeBit(CA_CONCEAL); }
    void SetConcealed(BOOL on) { SetAttributeBit(CA_CONCEAL, on); }
    BOOL GetNormal();
    void SetNormal(BOOL on);
    void ClearScreenMethod();
    DECLARE_DISPATCH_MAP()

    // The engine's view of the session: bytes to the host go out through the
    // document's connection.
    class CEngineHost : public ITextHost {
    public:
        explicit CEngineHost(CTextDispDoc& doc) : m_doc(doc) {}
        bool IsOnline() override { return m_doc.IsOnline() != FALSE; }
        void SetOnline(bool online) override { m_doc.SetOnline(online); }
        void SendData(const char* bytes, size_t length) override;
        // Typed and sent bytes, for the macro recorder.
        void RecordOutgoing(const char* bytes, size_t length) override
        {
            struct { const char* data; int length; } record = {bytes, int(length)};
            FireNamedEvent(m_doc.GetEventManager(), "RecordOutgoingDataEvent", EVENTWORD(&record));
        }
        // Displayed text, for a capture of the text the terminal shows.
        void CaptureText(const char* bytes, size_t length) override
        {
            TextCaptureArgs args = {bytes, EVENTWORD(length)};
            FireNamedEvent(m_doc.GetEventManager(), TEXTXFER_EVENT_CAPTURE, EVENTWORD(&args));
        }
        void MessageBeep() override { ::MessageBeep(MB_OK); }
        void SetPrintableCount(int n) override { m_doc.SetPrintableCount(n); }
        // Printing: the session's printer, its jobs run by the view's Print Direct command.
        CTextPrinter* CreatePrinter(CTextEngine* engine) override;
        void PostPrintCommand() override;
        void UpdatePrintPane(int state) override { m_doc.UpdatePane(2, state, nullptr); }
        CHostExtCommands* CreateHostExtCommands(CTextEngine* engine) override
        {
            return CreateDocHostExtCommands(&m_doc, engine);
        }
        void KeystrokeToWait(int character, int code, int flags, int virtualKey) override;
        void KeyRecordToWait(const KEY_RECORD& record) override;
        // Offline, a new model goes to the communication method.
        void TermTypeChanged(int model) override { m_doc.SetTermType(m_doc.TermTypeOfModel(model)); }
        void SetCapsLock(bool on) override;
        // A host's outside display target takes the screen instead of the view.
        int OutsideDisplayTarget() override;
        CDisplayCallback* CreateDisplayAdapter(CScreenTextSource* source, int targetId) override;

    private:
        CTextDispDoc& m_doc;
    };

    void ApplyKeymap();
    void StartPopupKeyboard(IConfigReadWrite* store);

    CTextEngine* m_engine = nullptr;
    CKeymapSet* m_keymaps = nullptr;
    CPopupKeyboard* m_popup = nullptr;
    CString m_keymapName;
    CEngineHost m_engineHost;
    CString m_hostText;   // as the connect began
};
