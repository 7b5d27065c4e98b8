/*
 * Turns text in a small key notation into raw bytes. Translate walks the text from a position that
 * can be resumed and asks Decode for one unit at a time; Decode uses HexValue for hex escapes and
 * SameName with kNames for names in angle brackets. The helpers keep no state, so the position and
 * count handed back through the pointers are what a caller needs to carry on after a full buffer.
 */
#include "notation.h"

#include <cstring>

namespace notation {
namespace {

struct Named {
    const char* name;
    unsigned char byte;
};
const Named kNames[] = {
    {"NUL", 0x00}, {"BEL", 0x07}, {"BS", 0x08},  {"TAB", 0x09}, {"LF", 0x0A},  {"FF", 0x0C},
    {"CR", 0x0D},  {"ESC", 0x1B}, {"SP", 0x20},  {"DEL", 0x7F},
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The name in the text is not terminated at len, so the lengths are compared first. Only the text
// side is folded to upper case, so the entries of kNames must stay upper case.
bool SameName(const char* text, size_t len, const char* name)
{
    if (std::strlen(name) != len)
        return false;
    for (size_t i = 0; i < len; i++) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != name[i])
            return false;
    }
    return true;
}

// One unit of the notation at text[i]: its byte and its length in characters.
// Answers false for a malformed escape.
bool Decode(const char* text, size_t i, unsigned char* byte, size_t* used)
{
    const char c = text[i];
    if (c == '\\') {
        // A backslash before any other character stands for itself: \q gives the backslash, then q
        // as the next unit. At the end of the text this reads the terminator and does the same.
        const char n = text[i + 1];
        if (n == '\\' || n == '^' || n == '<') {
            *byte = (unsigned char)n;
            *used = 2;
            return true;
        }
        if (n == 'x' || n == 'X') {
            const int hi = HexValue(text[i + 2]);
            // The low digit is read only after a valid high one, so a text ending in \x is not
            // read past its terminator.
            const int lo = hi < 0 ? -1 : HexValue(text[i + 3]);
            if (lo < 0)
                return false;
            *byte = (unsigned char)(hi * 16 + lo);
            *used = 4;
            return true;
        }
    } else if (c == '^') {
        char n = text[i + 1];
        if (n >= 'a' && n <= 'z')
            n = char(n - 'a' + 'A');
        // '@' to '_' are 0x40 to 0x5F and the mask keeps the low five bits: ^M is 0x4D and gives
        // 0x0D.
        if (n >= '@' && n <= '_') {
            *byte = (unsigned char)(n & 0x1F);
            *used = 2;
            return true;
        }
        if (n == '?') {
            *byte = 0x7F;
            *used = 2;
            return true;
        }
    } else if (c == '<') {
        const char* close = std::strchr(text + i + 1, '>');
        if (close && close - (text + i + 1) <= 3) {
            const size_t len = size_t(close - (text + i + 1));
            for (const Named& n : kNames) {
                if (SameName(text + i + 1, len, n.name)) {
                    *byte = n.byte;
                    *used = len + 2;
                    return true;
                }
            }
        }
    }
    // Anything else, a '<' or '^' that starts no name included, is itself.
    *byte = (unsigned char)c;
    *used = 1;
    return true;
}

}  // namespace

int Translate(const char* text, unsigned char* out, int size, int* position, int* length, bool translate)
{
    if (length)
        *length = 0;
    if (!text || !out || !position || !length || size < 0)
        return BadArgs;
    const size_t textLen = std::strlen(text);
    size_t i = *position < 0 ? 0 : size_t(*position);
    if (i > textLen)
        return BadArgs;
    int n = 0;
    while (i < textLen) {
        unsigned char byte = 0;
        size_t used = 1;
        if (!translate)
            byte = (unsigned char)text[i];
        else if (!Decode(text, i, &byte, &used)) {
            *position = int(i);
            *length = n;
            return BadSyntax;
        }
        // Tested after decoding and before storing, so the unit that did not fit is not consumed
        // and a call with the returned position starts with it.
        if (n >= size) {
            *position = int(i);
            *length = n;
            return Full;
        }
        out[n++] = byte;
        i += used;
    }
    *position = -1;
    *length = n;
    return Ok;
}

}  // namespace notation
