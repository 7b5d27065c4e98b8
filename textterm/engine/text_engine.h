// The text terminal engine: builds and owns the emulation, screen, printer,
// character-set translator and display callback, and connects them to the
// session (ITextHost) that feeds host data and carries the bytes sent back.
#pragma once
#include <cstddef>
#include <string>
#include "display_callback.h"
#include "key_encoder.h"
#include "screen_types.h"
#include "text_printer.h"

class CTextScreen;
class CCharsetTranslator;
class ISettingsStore;
class CTextEngine;
class CHostExtCommands;

// The session side of the engine (the document on Windows, a test harness here).
class ITextHost {
public:
    virtual ~ITextHost() = default;
    virtual bool IsOnline() = 0;
    virtual void SetOnline(bool online) { (void)online; }
    virtual void SendData(const char* bytes, size_t length) = 0;  // to the host computer
    virtual void SendBreak() {}
    virtual void CaptureText(const char* bytes, size_t length) { (void)bytes; (void)length; }   // "CommCaptureToFile"
    virtual void RecordOutgoing(const char* bytes, size_t length) { (void)bytes; (void)length; }  // "RecordOutgoingDataEvent"
    virtual void MessageBeep() {}
    virtual void SetPrintableCount(int n) { (void)n; }
    virtual void TermTypeChanged(int model) { (void)model; }  // "CommSetTermType"
    virtual void SetCapsLock(bool on) { (void)on; }
    // Printing: the session's printer (null: one that keeps the modes only), the
    // Print Direct job asked for, and the print modes shown (CTextPrinter::PANE_...).
    virtual CTextPrinter* CreatePrinter(CTextEngine* engine) { (void)engine; return nullptr; }
    virtual void PostPrintCommand() {}
    virtual void UpdatePrintPane(int state) { (void)state; }
    virtual int OutsideDisplayTarget() { return -1; }  // target id, -1 = own window
    // Creates the callback for an outside target (only asked when the id is not -1).
    virtual CDisplayCallback* CreateDisplayAdapter(CScreenTextSource* source, int targetId) {
        (void)targetId;
        return new CDisplayCallback(source);
    }
    // The host-to-PC extension commands of the session; null: they answer nothing.
    virtual CHostExtCommands* CreateHostExtCommands(CTextEngine* engine) { (void)engine; return nullptr; }
    // The script's key wait: a typed key (flags KEYWAIT_*), or a key record.
    virtual void KeystrokeToWait(int character, int code, int flags, int virtualKey) {
        (void)character; (void)code; (void)flags; (void)virtualKey;
    }
    virtual void KeyRecordToWait(const KEY_RECORD& record) { (void)record; }
};
// Which fields of a typed key for the key wait hold a value.
enum { KEYWAIT_CHAR = 1, KEYWAIT_CODE = 2, KEYWAIT_VK = 4 };

// The key translator's settings block.
enum {
    KS_AUTOREPEAT = 0,
    KS_WINDOWSKEYS,
    KS_BACKSPACE_DEL,
    KS_ENTERMODE,
    KS_RECEIVE_CRLF,
    KS_APPKEYS,
    KS_MARGINBELL,
    KS_LOCKED,
    KS_COUNT
};
struct KEYBOARD_SETTINGS {
    int v[KS_COUNT] = {1, 0, 0, 0, 0, 0, 0, 0};
    int& operator[](int i) { return v[i]; }
};

class CTextEmulator {
public:
    virtual ~CTextEmulator() = default;
    virtual void Initialize() {}
    virtual void Reset() {}
    virtual void OnSevenBitModeChanged() {}
    virtual int ProcessHostData(const char* bytes, int length) = 0;
    virtual void SerializeOptions(ISettingsStore* store) { (void)store; }
    virtual int GetTerminalModel() { return 0; }
    virtual void SetTerminalModel(int model) { (void)model; }
    virtual void HardReset() {}
    virtual void SoftReset() {}
    virtual void ClearDisplay() {}
    virtual void OnOffline() {}
    virtual void SetPause(bool on) { (void)on; }
    virtual void OnScreenResized() {}
};

// Serves while the host asks for a terminal type the personality does not support.
class CPlainTextEmulation : public CTextEmulator {
public:
    explicit CPlainTextEmulation(CTextEngine* engine) : m_engine(engine) {}
    int ProcessHostData(const char* bytes, int length) override;
    void Reset() override;
    void ClearDisplay() override;
    void ProcessChar(char ch);

private:
    CTextEngine* m_engine;
    char m_lastEcho = 0;
    bool m_echoOff = false;
};

class CEngineTextSource : public CScreenTextSource {
public:
    explicit CEngineTextSource(CTextEngine* engine) : m_engine(engine) {}
    void GetCellColors(const uint8_t* attributes, int* foreground, int* background, int row) override;
    int GetColumns() override;
    int GetRows() override;

private:
    CTextEngine* m_engine;
};

class CTextEngine {
public:
    CTextEngine() = default;
    virtual ~CTextEngine();
    CTextEngine(const CTextEngine&) = delete;
    CTextEngine& operator=(const CTextEngine&) = delete;

    virtual void SendToHost(const char* bytes, int length);
    virtual bool IsSevenBitMode() { return m_forced7Bit; }
    virtual bool HostDataReceived(const char* bytes, int length);
    virtual void ClearScreen();
    virtual void SetSevenBitMode(bool on);
    virtual bool SetTermType(int type);
    virtual bool Init(ITextHost* host);
    virtual void Term();
    virtual void OnDocumentLoaded();
    virtual void SetActive(bool on) { m_active = on; }
    virtual void SelectEmulation(bool plain);
    virtual void SetConnected(bool on);
    virtual bool SerializeSettings(ISettingsStore* store);
    virtual void ApplySettings();
    virtual bool IsTermTypeSupported(int type) { (void)type; return true; }
    virtual bool HasExternalDisplay() { return m_callback && m_callback->HasTarget(); }
    virtual CTextEmulator* CreateEmulator() = 0;
    virtual CTextScreen* CreateScreen();
    virtual CCharsetTranslator* CreateCharsetTranslator();
    virtual CTextPrinter* CreatePrinter();
    // Keys for the session's key wait: a typed key before the keyboard map takes it,
    // a key record before the emulator's key tables.
    virtual void NotifyKeystrokeWait(int character, int code, int flags, int virtualKey);
    virtual void NotifyKeyRecordWait(const KEY_RECORD& record);
    // A key record from the keyboard map or the popup keyboard: the key wait sees
    // it, then the emulator (the Wyse engine's key tables).
    virtual void VirtualKeyPressed(const KEY_RECORD& record) { NotifyKeyRecordWait(record); }

    bool SendBytes(const char* bytes, int length);
    void SendBreak();
    TERMINAL_MODES& GetTerminalModes();
    KEYBOARD_SETTINGS& GetKeyboardSettings() { return m_keyboard; }
    const TERM_GEOMETRY* GetModelGeometry() { return FindTermGeometry(m_model); }
    void SoftReset();
    void HardReset();
    void RequestReveal();
    void SetPrintableCount(int n);
    void Beep(int kind);  // the bell: through an outside target, else the host's beep

    CTextScreen* Screen() const { return m_screen; }
    CTextEmulator* Emulator() const { return m_emulator; }
    CTextEmulator* CurrentEmulation() const { return m_current; }
    CTextPrinter* Printer() const { return m_printer; }
    CCharsetTranslator* Translator() const { return m_translator; }
    CDisplayCallback* Callback() const { return m_callback; }
    ITextHost* Host() const { return m_host; }
    bool IsActive() const { return m_active; }
    bool IsPlainSelected() const { return m_plainSelected; }

protected:
    CTextEmulator* m_current = nullptr;
    CTextEmulator* m_emulator = nullptr;
    CPlainTextEmulation* m_plain = nullptr;
    CTextScreen* m_screen = nullptr;
    CTextPrinter* m_printer = nullptr;
    CCharsetTranslator* m_translator = nullptr;
    CDisplayCallback* m_callback = nullptr;
    CScreenTextSource* m_source = nullptr;
    int m_unread = 0;
    int m_model = 0;
    ITextHost* m_host = nullptr;
    bool m_active = false;
    bool m_plainSelected = false;
    bool m_forced7Bit = false;
    KEYBOARD_SETTINGS m_keyboard;
};
