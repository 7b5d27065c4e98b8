/*
 * Rewrites line ends in both directions: TranslateCapture converts whole received blocks, while
 * SendTranslator takes outgoing bytes one at a time and appends what they become. Neither sees a
 * whole text at once, so state bridges the gaps: the capture caller passes in the last byte of the
 * block before, and the translator keeps its own flags. Finish has to follow the last Put of a
 * source, or a CR still waiting there is left undecided.
 */
#include "textxfer_engine.h"

#include <utility>

namespace textxfer {

namespace {
const uint8_t CR = 13, LF = 10, NUL = 0;
}

int EffectiveCaptureMode(int capEOL, int capFileType)
{
    if (capEOL == 4)
        return capFileType == 0 ? 2 : 0;
    return capEOL;
}

int TranslateCapture(int mode, const uint8_t* in, size_t n, uint8_t* out, int previous)
{
    if (mode < 0 || mode > 3)
        return -1;
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = in[i];
        if ((mode == 1 && c == LF) || (mode == 3 && c == CR))
            continue;
        int before = i == 0 ? previous : in[i - 1];
        // With previous = CR a block holding just LF comes out unchanged; with previous = -1 the
        // same block becomes CR LF.
        if (mode == 2 && c == LF && before != CR)
            out[o++] = CR;
        out[o++] = c;
    }
    return int(o);
}

SendTranslator::SendTranslator(int eol, std::string blank) : eol_(eol), blank_(std::move(blank))
{
    if (eol_ != 1 && eol_ != 2 && eol_ != 3 && eol_ != 5)
        eol_ = 0;
}

void SendTranslator::Emit(uint8_t byte, std::string& out)
{
    out.push_back(char(byte));
    lastSent_ = byte;
    haveLast_ = true;
}

void SendTranslator::ResolvePending(bool nextIsLF, std::string& out)
{
    if (!pendingCR_)
        return;
    pendingCR_ = false;
    if (!nextIsLF)
        Emit(LF, out);   // mode 2: CR was sent, its LF follows; mode 3: a lone CR becomes LF
}

void SendTranslator::Put(uint8_t c, std::string& out)
{
    // Settled before c is handled, so the delayed LF lands ahead of c. In mode 3, CR then A gives
    // LF A, while CR LF gives one LF, emitted by the LF case.
    ResolvePending(c == LF, out);
    bool afterCR = prevCR_;
    prevCR_ = c == CR;
    bool lineEnd = c == CR || c == LF || (eol_ == 5 && c == NUL);
    if (!lineEnd) {
        Emit(c, out);
        afterLF_ = false;
        return;
    }
    // Tested before the flag is updated: in CR LF CR LF the second CR adds the blank text and
    // clears the flag, so the LF after it adds no second copy.
    if (afterLF_ && !blank_.empty())
        out += blank_;   // does not count as the last character sent
    afterLF_ = c == LF;
    bool lastCR = haveLast_ && lastSent_ == CR;
    switch (eol_) {
    case 1:
        // The LF of a CR LF pair adds nothing; every other line end is a CR
        // (so empty lines of LF-only text stay).
        if (c == CR || !afterCR)
            Emit(CR, out);
        break;
    case 2:
        if (c == CR) {
            Emit(CR, out);
            pendingCR_ = true;
        } else {
            if (!lastCR)
                Emit(CR, out);
            Emit(LF, out);
        }
        break;
    case 3:
        if (c == CR)
            pendingCR_ = true;
        else
            Emit(LF, out);
        break;
    case 5:
        if (c == CR) {
            if (lastCR)
                Emit(NUL, out);
            Emit(CR, out);
        } else {
            if (!lastCR)
                Emit(CR, out);
            Emit(NUL, out);
        }
        break;
    default:
        Emit(c, out);
        break;
    }
}

void SendTranslator::Finish(std::string& out)
{
    ResolvePending(false, out);
}

bool EndsLine(const std::string& text, size_t i, int eol)
{
    char c = text[i];
    if (c == char(LF) || (eol == 5 && c == char(NUL)))
        return true;
    return c == char(CR) && !(i + 1 < text.size() && (text[i + 1] == char(LF) || text[i + 1] == char(NUL)));
}

size_t NextLineLength(const std::string& text, size_t from, int eol)
{
    for (size_t i = from; i < text.size(); ++i)
        if (EndsLine(text, i, eol))
            return i + 1 - from;
    return text.size() - from;
}

}  // namespace textxfer
