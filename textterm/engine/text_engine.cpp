/*
 * Builds the parts of a terminal session, passes bytes between the host and the current emulation,
 * and takes the parts down again. Init creates everything with plain text selected;
 * OnDocumentLoaded then gives the screen its geometry and rows and applies the settings. The full
 * emulator and the plain one exist side by side, and m_current points at one of them without
 * owning it. Host data reaches that emulation only while the engine is active, whereas typed data
 * goes to the host or, through SendToHost when offline, back into the emulation.
 */
#include "text_engine.h"

#include <algorithm>
#include <cstring>

#include "charset.h"
#include "settings_store.h"
#include "text_screen.h"

// ---- screen text source -----------------------------------------------------------

void CEngineTextSource::GetCellColors(const uint8_t* attributes, int* foreground, int* background, int row) {
    CTextScreen* screen = m_engine->Screen();
    if (!screen || !attributes) {
        *foreground = *background = -1;
        return;
    }
    // The attributes arrive as raw bytes, so they are copied into a real CELL_ATTR rather than
    // read through a cast pointer, which could break alignment.
    CELL_ATTR a;
    std::memcpy(&a, attributes, sizeof a);
    uint32_t fg = 0, bg = 0;
    screen->GetCellColors(a, screen->Page().top + uint64_t(std::max(row, 0)), false, true, &fg, &bg);
    *foreground = int(fg);
    *background = int(bg);
}
int CEngineTextSource::GetColumns() { return m_engine->Screen() ? m_engine->Screen()->Columns() : 0; }
int CEngineTextSource::GetRows() { return m_engine->Screen() ? m_engine->Screen()->Rows() : 0; }

// ---- key waits ---------------------------------------------------------------------

void CTextEngine::NotifyKeystrokeWait(int character, int code, int flags, int virtualKey) {
    if (m_host) m_host->KeystrokeToWait(character, code, flags, virtualKey);
}

void CTextEngine::NotifyKeyRecordWait(const KEY_RECORD& record) {
    if (m_host) m_host->KeyRecordToWait(record);
}

// ---- plain text emulation ---------------------------------------------------------

int CPlainTextEmulation::ProcessHostData(const char* bytes, int n) {
    if (n <= 0) return 0;
    CTextScreen* s = m_engine->Screen();
    if (!s) return 0;
    // A lone byte equal to the last locally drawn character is taken as the host's echo. It is
    // already on the screen, so it is dropped, and local drawing stays off until Reset.
    if (n == 1 && m_lastEcho && bytes[0] == m_lastEcho) {
        m_echoOff = true;
        m_lastEcho = 0;
        return 0;
    }
    // Other data clears the remembered character, so an echo is recognised only in the very next
    // call.
    m_lastEcho = 0;
    SCREEN_POS pos = s->Cursor();
    const int rows = s->DataRows();
    auto newLine = [&]() {
        pos.column = 0;
        // On the last row the text scrolls instead: with 24 rows, row 23 becomes 24, the region
        // moves by one and the row returns to 23.
        if (++pos.row >= rows) {
            s->ScrollRegion(SCREEN_REGION{0, s->AllocColumns(), rows, 0}, 1);
            pos.row = rows - 1;
        }
    };
    for (int i = 0; i < n; ++i) {
        // Unsigned, so that bytes above 127 pass the printable test below even where char is
        // signed.
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        // A carriage return does the whole line change and a line feed is ignored like other
        // unhandled control bytes, so CR LF advances one row, not two.
        if (b == 13) {
            newLine();
        } else if (b == 8) {
            // At column 0 the position stays put, but the cell there is still blanked.
            if (pos.column > 0) --pos.column;
            s->PutCell(pos, BlankCell(), false);
        } else if (b > 31) {
            SCREEN_CELL cell{b, 0, 1, 0, b};
            s->PutCellAdvance(&pos, cell, false);
            // The wrap happens as soon as the last column is filled, not when the next character
            // arrives.
            if (pos.column >= s->Columns()) newLine();
        }
    }
    // The loop moves only the local position; the screen's cursor is set once, after the whole
    // run.
    s->MoveCursorTo(pos);
    s->InvalidateCells(pos.row, 0, s->Columns());
    return 0;
}

void CPlainTextEmulation::ProcessChar(char ch) {
    if (!m_echoOff) {
        ProcessHostData(&ch, 1);
        // Set after the drawing call, because ProcessHostData clears it.
        m_lastEcho = ch;
    }
    // SendBytes is used because it drops the bytes when offline; SendToHost would feed them back
    // and draw them a second time.
    if (ch == '\r') m_engine->SendBytes("\n\r", 2);
    else m_engine->SendBytes(&ch, 1);
}

void CPlainTextEmulation::Reset() {
    m_lastEcho = 0;
    m_echoOff = false;
    if (m_engine->Screen()) m_engine->Screen()->ClearPage();
}

void CPlainTextEmulation::ClearDisplay() {
    if (m_engine->Screen()) m_engine->Screen()->ClearPage();
}

// ---- engine -------------------------------------------------------------------------

CTextEngine::~CTextEngine() { Term(); }

CTextScreen* CTextEngine::CreateScreen() { return new CTextScreen(this); }
CCharsetTranslator* CTextEngine::CreateCharsetTranslator() { return new CCharsetTranslator; }

CTextPrinter* CTextEngine::CreatePrinter() {
    // The engine owns whichever printer results and deletes it in Term.
    CTextPrinter* printer = m_host ? m_host->CreatePrinter(this) : nullptr;
    return printer ? printer : new CTextPrinter(this);
}

bool CTextEngine::Init(ITextHost* host) {
    m_translator = CreateCharsetTranslator();
    m_host = host;
    // The source must exist before the display callback, which is built on it.
    m_source = new CEngineTextSource(this);
    int target = host ? host->OutsideDisplayTarget() : -1;
    // A null host also yields -1, so host is not dereferenced here without being set.
    m_callback = target == -1 ? new CDisplayCallback(m_source) : host->CreateDisplayAdapter(m_source, target);
    m_screen = CreateScreen();
    m_emulator = CreateEmulator();
    m_plain = new CPlainTextEmulation(this);
    // Plain text serves until SetTermType accepts a type.
    SelectEmulation(true);
    m_printer = CreatePrinter();
    if (!m_current || !m_screen || !m_printer) {
        Term();
        return false;
    }
    return true;
}

// The destructor calls this too, and by then overrides in derived classes no longer run.
void CTextEngine::Term() {
    // Makes a repeated call do nothing, as when the destructor follows an explicit Term.
    if (!m_screen) return;
    delete m_emulator;
    m_emulator = nullptr;
    delete m_plain;
    m_plain = nullptr;
    m_current = nullptr;
    delete m_screen;
    m_screen = nullptr;
    delete m_printer;
    m_printer = nullptr;
    // The callback goes before the source it was given.
    delete m_callback;
    m_callback = nullptr;
    delete m_source;
    m_source = nullptr;
    delete m_translator;
    m_translator = nullptr;
    m_host = nullptr;
    m_active = false;
}

void CTextEngine::OnDocumentLoaded() {
    if (!m_screen || !m_emulator) return;
    // Recording the model first keeps ApplySettings from setting the same geometry again.
    m_model = m_emulator->GetTerminalModel();
    m_screen->SetGeometry(FindTermGeometry(m_model));
    m_emulator->Initialize();
    m_screen->AllocateRows();
    ApplySettings();
}

void CTextEngine::ApplySettings() {
    if (!m_screen || !m_emulator) return;
    m_translator->UpdateTables();
    // Geometry is set again only on a real model change; other settings leave it alone.
    if (m_emulator->GetTerminalModel() != m_model) {
        m_model = m_emulator->GetTerminalModel();
        m_screen->SetGeometry(FindTermGeometry(m_model));
    }
    m_emulator->OnSevenBitModeChanged();
    m_screen->ApplyTerminalModes();
    if (m_printer) m_printer->UpdatePrintMode();
    if (m_host) {
        if (m_host->IsOnline()) m_screen->RequestFullRedraw();
        else m_host->TermTypeChanged(m_model);
    }
}

bool CTextEngine::SetTermType(int type) {
    // An unsupported type keeps the emulator and its model as they are, so a later supported
    // request can return to them. Asking for the model already in use only switches back from
    // plain text.
    bool supported = IsTermTypeSupported(type);
    if (supported) {
        SelectEmulation(false);
        if (type != m_model && m_emulator) {
            m_emulator->SetTerminalModel(type);
            ApplySettings();
        }
    } else {
        SelectEmulation(true);
    }
    return supported;
}

void CTextEngine::SelectEmulation(bool plain) {
    CTextEmulator* next = plain ? static_cast<CTextEmulator*>(m_plain) : m_emulator;
    // Reselecting the current emulation costs no redraw.
    if (next != m_current && m_screen) m_screen->RequestFullRedraw();
    m_current = next;
    m_plainSelected = plain;
}

void CTextEngine::SetConnected(bool on) {
    if (m_host) m_host->SetOnline(on);
    if (!on && m_current) m_current->OnOffline();
    if (on && m_screen) m_screen->RequestFullRedraw();
    // Also after a disconnect, so HostDataReceived goes on accepting bytes.
    SetActive(true);
}

bool CTextEngine::SerializeSettings(ISettingsStore* store) {
    if (!m_screen || !store) return true;
    m_screen->SerializeModes(store);
    m_screen->Colors().Serialize(store);
    if (m_emulator) m_emulator->SerializeOptions(store);
    if (m_printer) m_printer->SerializeSettings(store);
    return true;
}

void CTextEngine::SendToHost(const char* bytes, int length) {
    if (!m_host || length <= 0) return;
    // Outgoing bytes are recorded whether or not the session is online. Offline, they are
    // processed as if the host had sent them.
    m_host->RecordOutgoing(bytes, size_t(length));
    if (m_host->IsOnline()) m_host->SendData(bytes, size_t(length));
    else if (m_current) m_current->ProcessHostData(bytes, length);
}

bool CTextEngine::SendBytes(const char* bytes, int length) {
    // Unlike SendToHost, this neither records the bytes nor loops them back; false tells the
    // caller that nothing went out.
    if (!m_host || length <= 0 || !m_host->IsOnline()) return false;
    m_host->SendData(bytes, size_t(length));
    return true;
}

void CTextEngine::SendBreak() {
    if (m_host) m_host->SendBreak();
}

bool CTextEngine::HostDataReceived(const char* bytes, int length) {
    // A length of zero is accepted and still reaches the emulation.
    if (!m_screen || !m_active || !m_current || length < 0) return false;
    m_current->ProcessHostData(bytes, length);
    return true;
}

void CTextEngine::ClearScreen() {
    if (m_screen) m_screen->ClearPage();
}

void CTextEngine::SetSevenBitMode(bool on) {
    if (on == m_forced7Bit) return;
    m_forced7Bit = on;
    if (m_emulator) m_emulator->OnSevenBitModeChanged();
}

// Valid only between a successful Init and Term: the screen is used without a null test, and the
// reference dies with it.
TERMINAL_MODES& CTextEngine::GetTerminalModes() { return m_screen->Modes(); }

void CTextEngine::SoftReset() {
    if (m_screen && m_active && m_current) m_current->SoftReset();
}

void CTextEngine::HardReset() {
    if (m_screen && m_active && m_current) m_current->HardReset();
}

void CTextEngine::RequestReveal() {
    if (m_screen) m_screen->revealOnOutput = true;
}

void CTextEngine::SetPrintableCount(int n) {
    if (m_host) m_host->SetPrintableCount(n);
}

void CTextEngine::Beep(int kind) {
    // Only one of the two sounds: with an outside target the host's own beep is skipped.
    if (HasExternalDisplay()) {
        m_callback->Bell(kind);
        m_callback->EndUpdate();
    } else if (m_host) {
        m_host->MessageBeep();
    }
}
