/*
 * Turns a keypad module's label records and template tokens into a list of placed keys, and gives
 * short texts for their labels. LoadKeypadLayout asks the module's exports for the key count and
 * template number, finds both resources and hands their bytes to ParseKeypadLayout, which walks
 * the tokens with a running x, y position. Key tokens take label records in order until the
 * records run out, so the two must agree in order. KeyAt then looks up points in the same units.
 */
#include "components/keypadlayout.h"

#include <algorithm>
#include <cstring>

// Edges are half open: a key at x 3 with width 3 covers 3, 4 and 5, and 6 belongs to its
// neighbour. Where keys overlap, the one earlier in the template wins.
const KeypadKey* KeypadLayout::KeyAt(int x, int y) const
{
    for (const KeypadKey& k : keys)
        if (x >= k.x && x < k.x + k.width && y >= k.y && y < k.y + k.height)
            return &k;
    return nullptr;
}

bool ParseKeypadLayout(const void* labels, size_t labelBytes, int keyCount, const void* tokens, size_t tokenBytes,
                       KeypadLayout& out, std::string& error)
{
    // After a failure out may hold the keys placed so far, so it is to be used only when the
    // answer is true.
    out.keys.clear();
    out.width = out.height = out.keyTokens = 0;
    // Dividing the byte count avoids a product of key count and record size, which could overflow.
    if (keyCount < 0 || labelBytes / sizeof(KeyLabelRecord) < size_t(keyCount))
        return error = "the key labels are shorter than the key count", false;
    if (tokenBytes % 2)
        return error = "the template is not a whole number of words", false;
    const auto* labelBytesAt = static_cast<const unsigned char*>(labels);
    const auto* tokenAt = static_cast<const unsigned char*>(tokens);
    const size_t words = tokenBytes / 2;
    // Builds each word from two bytes, low byte first, so the data needs no alignment: bytes 34 12
    // (hex) read as 0x1234.
    auto word = [&](size_t i) { return uint16_t(tokenAt[2 * i] | (tokenAt[2 * i + 1] << 8)); };
    int x = 0, y = 0;
    for (size_t i = 0;; ) {
        if (i >= words)
            return error = "the template has no end token", false;
        const uint16_t token = word(i++);
        if (token == KEYPAD_END)
            break;
        if (token == KEYPAD_ROW) {
            x = 0, y += KEYPAD_ROW_UNITS;
            continue;
        }
        if (token > KEYPAD_END)
            return error = "unknown template token " + std::to_string(token), false;
        if (i >= words)
            return error = "the template ends inside a token", false;
        const uint16_t operand = word(i++);
        if (operand > KEYPAD_TALL_KEY)
            return error = "template operand " + std::to_string(operand) + " out of range", false;
        if (token == KEYPAD_HGAP) {
            x += operand;
            continue;
        }
        if (token == KEYPAD_VGAP) {
            y += operand;
            continue;
        }
        if (operand == 0 || (operand > KEYPAD_MAX_WIDTH && operand != KEYPAD_TALL_KEY))
            return error = "key width " + std::to_string(operand) + " out of range", false;
        // A tall key is 3 wide and 6 high. x moves on by 3 as usual, but the next row's keys are
        // not moved aside, so the template must leave a gap below it.
        const bool tall = operand == KEYPAD_TALL_KEY;
        KeypadKey key{};
        key.x = x, key.y = y;
        key.width = tall ? KEYPAD_NORMAL_KEY : operand;
        key.height = tall ? 2 * KEYPAD_ROW_UNITS : KEYPAD_ROW_UNITS;
        x += key.width;
        // x has already moved on: with 2 labels and 3 key tokens, the third leaves a blank of its
        // own width, keyTokens ends at 3 and keys holds 2.
        if (out.keyTokens++ >= keyCount)
            continue;   // a place without a label stays empty
        std::memcpy(&key.record, labelBytesAt + out.keys.size() * sizeof(KeyLabelRecord), sizeof key.record);
        for (const char* label : key.record.labels)
            if (!std::memchr(label, 0, sizeof key.record.labels[0]))
                return error = "label of key " + std::to_string(out.keys.size() + 1) + " is not terminated", false;
        out.width = std::max(out.width, key.x + key.width);
        out.height = std::max(out.height, key.y + key.height);
        out.keys.push_back(key);
    }
    return true;
}

#ifdef _WIN32
namespace {

bool Resource(HMODULE module, const char* name, const void** data, size_t* size)
{
    HRSRC found = FindResourceA(module, name, RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    *data = loaded ? LockResource(loaded) : nullptr;
    *size = *data ? SizeofResource(module, found) : 0;
    return *data != nullptr;
}

}  // namespace

bool LoadKeypadLayout(HMODULE module, int n, KeypadLayout& out, std::string& error)
{
    auto info = reinterpret_cast<PFN_nGetVKResInfo>(GetProcAddress(module, "nGetVKResInfo"));
    auto name = reinterpret_cast<PFN_fGetVKIdString>(GetProcAddress(module, "fGetVKIdString"));
    if (!info || !name)
        return error = "not a keypad module", false;
    int keyCount = 0, templateNo = 0;
    if (info(n, &keyCount, &templateNo) != 0)
        return error = "no layout " + std::to_string(n), false;
    const void *labels = nullptr, *tokens = nullptr;
    size_t labelBytes = 0, tokenBytes = 0;
    char resource[32];
    wsprintfA(resource, "KEYLABELS%d", n);
    // A layout without keys may lack its label resource; labels then stays null and is not read.
    if (!Resource(module, resource, &labels, &labelBytes) && keyCount)
        return error = std::string("no ") + resource, false;
    wsprintfA(resource, "VKTEMPLATE%d", templateNo);
    if (!Resource(module, resource, &tokens, &tokenBytes))
        return error = std::string("no ") + resource, false;
    if (!ParseKeypadLayout(labels, labelBytes, keyCount, tokens, tokenBytes, out, error))
        return error = "layout " + std::to_string(n) + ": " + error, false;
    out.number = n, out.templateNo = templateNo;
    char text[256] = "";
    out.name = name(UINT(n), text, sizeof text) ? text : "";
    return true;
}
#endif

std::string KeypadLabelText(const KeyLabelRecord& record, int which)
{
    if (which < 0 || which > 2)
        return std::string();
    const char* label = record.labels[which];
    std::string text(label, strnlen(label, sizeof record.labels[0]));
    if (record.font || text.size() != 1)
        return text;
    switch (uint8_t(text[0])) {
    case KEYPAD_GLYPH_UP: return "Up";
    case KEYPAD_GLYPH_DOWN: return "Dn";
    case KEYPAD_GLYPH_RIGHT: return "->";
    case KEYPAD_GLYPH_LEFT: return "<-";
    case KEYPAD_GLYPH_BACKSPACE: return "BS";
    case KEYPAD_GLYPH_RETURN: return "Ret";
    case KEYPAD_GLYPH_TAB: return "Tab";
    case KEYPAD_GLYPH_SHIFT: return "Shift";
    case KEYPAD_GLYPH_DELETE: return "<X]";
    case KEYPAD_GLYPH_TOLEFT: return "|<-";
    default: return text;
    }
}
