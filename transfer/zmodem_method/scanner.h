// The watch for a ZMODEM transfer request in data passing to the terminal.
#pragma once

#include <cstddef>
#include <cstdint>

// Recognises the hex ZRQINIT header ("**", ZDLE, "B00" and 14 hex digits)
// in a stream cut into blocks. Portable: no window or COM in it.
class CZrqinitScanner {
public:
    // Bytes of one block; true when the header ended in it.
    bool Scan(const uint8_t* data, size_t length);
    void Reset() { matched = 0; }
    // Seven hex pairs whose CRC-16 is 0, type ZRQINIT.
    static bool CheckZrqinitHeader(const char* text);
    static int HexPairValue(char high, char low);

private:
    char collected[20] = {0};
    int matched = 0;
};
