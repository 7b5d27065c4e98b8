// Line-end translation of captured and sent text. Plain C++: it runs on
// outside bytes, so it also builds natively for the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace textxfer {

// Translates n captured bytes by mode (0 as is, 1 drop LF, 2 CR before a lone
// LF, 3 drop CR; a caller maps mode 4 first). previous is the byte captured
// just before in[0] (-1: none), so a CR LF split between two blocks stays one
// line end. out holds at least 2 * n bytes. Answers the bytes written, or -1
// for an unknown mode (nothing to write).
int TranslateCapture(int mode, const uint8_t* in, size_t n, uint8_t* out, int previous = -1);

// The capture mode that applies: 4 follows the capture type (2 for displayed
// text, 0 for every received byte).
int EffectiveCaptureMode(int capEOL, int capFileType);

// Translation of sent text, kept across pieces and files of one send. A CR
// whose translation depends on the byte after it waits for that byte (or
// Finish at the end of a source).
class SendTranslator {
public:
    // eol: 0 as is, 1 CR, 2 CR LF, 3 LF, 5 CR NUL; other values send as is.
    // blank: bytes sent in place of an empty line (empty: none).
    SendTranslator(int eol, std::string blank);

    // Appends the output of one input byte.
    void Put(uint8_t byte, std::string& out);
    // The end of a source: a waiting CR is decided with no next byte.
    void Finish(std::string& out);

private:
    void Emit(uint8_t byte, std::string& out);
    void ResolvePending(bool nextIsLF, std::string& out);

    int eol_;
    std::string blank_;
    bool haveLast_ = false;
    uint8_t lastSent_ = 0;
    bool afterLF_ = false;
    bool prevCR_ = false;   // the previous input byte was CR
    bool pendingCR_ = false;
};

// Line ends of sent output, for pacing: an LF, a CR not followed by LF or
// NUL, a NUL in CR NUL mode.
bool EndsLine(const std::string& text, size_t i, int eol);
// The length of the first line of text[from, size), or the rest.
size_t NextLineLength(const std::string& text, size_t from, int eol);

}  // namespace textxfer
