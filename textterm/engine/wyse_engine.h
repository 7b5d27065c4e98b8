// The Wyse personality of the text engine: the emulator object with its terminal
// options and stream engine, and the engine that fills the factory slots.
#pragma once
#include <string>
#include "key_encoder.h"
#include "stream_engine.h"
#include "text_engine.h"

class ISettingsStore;

struct CTermOptions {
    int model = '1';          // '0' WY-50, '1' WY-60
    int eightBit = 0;         // "Term8Bit"
    int displayNul = 0;       // "DisplayNulChar"
    int ackMode = 1;
    int unused4 = 1;
    int sendTerminator = 0;   // rows end with CR LF NUL and a send with ETX when set
    std::string answerback;   // at most 20 characters
    int answerbackOn = 0;
    void Serialize(ISettingsStore* store);
};

class CWyseEmulator : public CTextEmulator {
public:
    explicit CWyseEmulator(CTextEngine* engine);
    void Initialize() override { m_stream.CreateParts(); }
    int ProcessHostData(const char* data, int length) override {
        m_stream.ProcessData(data, length);
        return 0;
    }
    void SerializeOptions(ISettingsStore* store) override {
        if (store) m_options.Serialize(store);
    }
    int GetTerminalModel() override { return m_options.model; }
    void SetTerminalModel(int model) override { m_options.model = model; }
    void HardReset() override;
    void SoftReset() override;
    void SetPause(bool on) override { m_stream.SetPause(on); }
    void OnScreenResized() override;

    CTermOptions& GetOptions() { return m_options; }
    CWyseKeyEncoder& KeyEncoder() { return m_keys; }
    void ProcessKeyRecord(const KEY_RECORD& key) { m_keys.DispatchKey(key); }
    CWyseStreamEngine& Stream() { return m_stream; }

private:
    CTermOptions m_options;
    CWyseKeyEncoder m_keys;
    CWyseStreamEngine m_stream;
};

class CWyseEngine : public CTextEngine {
public:
    CWyseEngine() { m_unread = 7; }
    ~CWyseEngine() override { Term(); }
    bool IsSevenBitMode() override;
    bool Init(ITextHost* host) override;
    CTextEmulator* CreateEmulator() override { return new CWyseEmulator(this); }
    void VirtualKeyPressed(const KEY_RECORD& record) override;
    CTextScreen* CreateScreen() override;
    CCharsetTranslator* CreateCharsetTranslator() override;
    void SetConnected(bool on) override;

    CWyseEmulator* Wyse() const { return static_cast<CWyseEmulator*>(m_emulator); }
    bool functionPrefix = false;
};
