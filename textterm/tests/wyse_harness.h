// A Wyse engine on a recording session: what the engine sends, prints and rings is
// kept for the tests to read; the screen is read back as text.
#pragma once
#include <string>
#include <vector>

#include "charset.h"
#include "screen_ops.h"
#include "text_screen.h"
#include "wyse_engine.h"

class CRecordingHost : public ITextHost {
public:
    bool online = true;
    std::string sent, printed, captured, screenPrints;
    int beeps = 0;
    bool IsOnline() override { return online; }
    void SetOnline(bool on) override { online = on; }
    void SendData(const char* b, size_t n) override { sent.append(b, n); }
    void CaptureText(const char* b, size_t n) override { captured.append(b, n); }
    void MessageBeep() override { ++beeps; }
    // The Print Direct job at once: collected text to printed, a page's rows
    // (printer form: a set byte before each character) as plain text to screenPrints.
    void PostPrintCommand() override {
        ++printJobs;
        std::string text;
        bool rows = false;
        if (!engine || !engine->Printer()->TakeDirectText(&text, &rows)) return;
        if (!rows) {
            printed += text;
            return;
        }
        for (size_t i = 1; i + 1 < text.size(); i += 2) {
            screenPrints.push_back(text[i + 1]);
            if (text[i + 1] == '\r') screenPrints.push_back(text[++i + 1]);
        }
    }
    void UpdatePrintPane(int state) override { panes.push_back(state); }
    CTextEngine* engine = nullptr;
    int printJobs = 0;
    std::vector<int> panes;
};

// Unicode text of a set-6 line-drawing glyph (the PC line set, code + 0x80), else 0.
inline const char* LineGlyphText(uint8_t ch) {
    switch (ch + 0x80) {
    case 0xC4: return "\u2500";
    case 0xB3: return "\u2502";
    case 0xDA: return "\u250C";
    case 0xBF: return "\u2510";
    case 0xC0: return "\u2514";
    case 0xD9: return "\u2518";
    case 0xC3: return "\u251C";
    case 0xB4: return "\u2524";
    case 0xC2: return "\u252C";
    case 0xC1: return "\u2534";
    case 0xC5: return "\u253C";
    default: return nullptr;
    }
}

class WyseTerminal {
public:
    explicit WyseTerminal(int model = '1') {
        host.engine = &engine;
        engine.Init(&host);
        engine.Wyse()->SetTerminalModel(model);
        engine.OnDocumentLoaded();
        engine.SetActive(true);
    }
    void Feed(const std::string& bytes) { engine.HostDataReceived(bytes.data(), int(bytes.size())); }
    CWyseScreen& Screen() { return *static_cast<CWyseScreen*>(engine.Screen()); }
    CScreenOps& Ops() { return *engine.Wyse()->Stream().Ops(); }
    CTermOptions& Options() { return engine.Wyse()->GetOptions(); }
    SCREEN_POS Cursor() { return Screen().Cursor(); }
    const SCREEN_CELL& Cell(int row, int column) {
        static const SCREEN_CELL none = BlankCell();
        const SCREEN_CELL* c = Screen().GetCellAt(row, column);
        return c ? *c : none;
    }
    uint16_t Attr(int row, int column) { return Cell(row, column).attr; }
    // The row as UTF-8 text, line-drawing cells as box characters, no trailing blanks.
    std::string Text(int row) {
        std::string s;
        for (int c = 0; c < Screen().Columns(); ++c) {
            const SCREEN_CELL& cell = Cell(row, c);
            const char* g = cell.set == 6 ? LineGlyphText(cell.ch) : nullptr;
            if (g) s += g;
            else if (cell.attr & CA_BLANK) s += ' ';
            else s += char(cell.ch >= 32 && cell.ch < 127 ? cell.ch : '?');
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> v;
        for (int r = 0; r < Screen().DataRows(); ++r) v.push_back(Text(r));
        return v;
    }
    std::string TakeSent() {
        std::string s;
        s.swap(host.sent);
        return s;
    }
    CRecordingHost host;
    CWyseEngine engine;
};

// ESC = row column, as a host program addresses the cursor.
inline std::string At(int row, int column) {
    return std::string("\x1b=") + char(32 + row) + char(32 + column);
}
