/*
 * Ties the Wyse emulator to the generic text engine and loads or stores part of its options.
 * Engine start-up runs the base Init first and selects an emulation only if that succeeds, while
 * the factory methods supply the Wyse screen and charset translator. Resets and resizes pass
 * through the stream engine to its screen operations, and do nothing while that pointer is null.
 */
#include "wyse_engine.h"

#include "charset.h"
#include "screen_ops.h"
#include "settings_store.h"
#include "text_screen.h"

void CTermOptions::Serialize(ISettingsStore* store) {
    if (!store) return;
    store->SelectSection("WYSE");
    store->ExchangeInt("OperLevel", model);
    store->ExchangeInt("DisplayNulChar", displayNul);
    store->ExchangeInt("Term8Bit", eightBit);
    if (store->IsLoading()) {
        // Only loaded values are normalised: a model other than '0' or '1' becomes '1', and a flag
        // of 5 becomes 1.
        if (model != '0' && model != '1') model = '1';
        displayNul = displayNul ? 1 : 0;
        eightBit = eightBit ? 1 : 0;
    }
}

CWyseEmulator::CWyseEmulator(CTextEngine* engine) : m_keys(engine), m_stream(engine) {}

void CWyseEmulator::HardReset() {
    if (m_stream.Ops()) m_stream.Ops()->Reset(true);
}

void CWyseEmulator::SoftReset() {
    if (m_stream.Ops()) m_stream.Ops()->Reset(false);
}

void CWyseEmulator::OnScreenResized() {
    if (m_stream.Ops()) m_stream.Ops()->ResetRegion();
}

void CWyseEngine::VirtualKeyPressed(const KEY_RECORD& record) {
    CTextEngine::VirtualKeyPressed(record);
    if (CWyseEmulator* wyse = Wyse()) wyse->ProcessKeyRecord(record);
}

bool CWyseEngine::IsSevenBitMode() {
    CWyseEmulator* e = Wyse();
    // Eight-bit mode needs all three: no forced override, an existing emulator and its eightBit
    // option set.
    return m_forced7Bit || !e || !e->GetOptions().eightBit;
}

bool CWyseEngine::Init(ITextHost* host) {
    if (!CTextEngine::Init(host)) return false;
    SelectEmulation(false);
    return true;
}

CTextScreen* CWyseEngine::CreateScreen() { return new CWyseScreen(this); }
CCharsetTranslator* CWyseEngine::CreateCharsetTranslator() { return new CWyseCharsetTranslator; }

void CWyseEngine::SetConnected(bool on) {
    CTextEngine::SetConnected(on);
    if (on && m_screen) m_screen->RequestFullRedraw();
}
