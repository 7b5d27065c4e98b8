// Recognising the hex ZRQINIT header in a stream cut into blocks.
#include "scanner.h"

#include <zmodem_crc.h>
#include <zmodem_session.h>

namespace {
// Matches one byte at a time against the fixed start and then 14 hex digits, keeping the partial
// match in the object so a header may span calls to Scan.
const char kHeaderStart[4] = {'*', '*', 0x18, 'B'};
enum { kHeaderLength = 18 };
}  // namespace

int CZrqinitScanner::HexPairValue(char high, char low)
{
    auto nibble = [](char c) {
        // Drops the parity bit: 0xB0 reads as '0'.
        c &= 0x7F;
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    int h = nibble(high), l = nibble(low);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

bool CZrqinitScanner::CheckZrqinitHeader(const char* text)
{
    uint8_t bytes[7];
    for (int i = 0; i < 7; ++i) {
        int v = HexPairValue(text[2 * i], text[2 * i + 1]);
        if (v < 0)
            return false;
        bytes[i] = uint8_t(v);
    }
    zm::BuildCrcTables();
    // A CRC run over data followed by its own CRC ends at 0.
    return bytes[0] == zm::ZRQINIT && zm::Crc16Block(bytes, 7) == 0;
}

bool CZrqinitScanner::Scan(const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        char c = char(data[i]);
        // The fixed '0' makes the pair test judge c alone.
        bool fits = matched < 4 ? c == kHeaderStart[matched] : HexPairValue(c, '0') >= 0;
        if (!fits) {
            // "***" still starts a header with its last two stars.
            matched = c == '*' ? (matched == 2 ? 2 : 1) : 0;
            if (matched)
                collected[0] = collected[1] = '*';
            continue;
        }
        collected[matched++] = c;
        if (matched == kHeaderLength) {
            // Cleared before the check, so a failed CRC also restarts the search at the next byte.
            matched = 0;
            if (CheckZrqinitHeader(collected + 4))
                return true;
        }
    }
    return false;
}

