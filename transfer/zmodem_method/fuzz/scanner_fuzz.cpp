// The request watch on arbitrary data: no fault, and the same answer wherever
// the data are cut into two blocks.
#include "scanner.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t cut = data[0] % size;
    const uint8_t* body = data + 1;
    size_t length = size - 1;
    cut = cut < length ? cut : length;
    CZrqinitScanner whole, split;
    bool once = whole.Scan(body, length);
    bool first = split.Scan(body, cut);
    bool twice = split.Scan(body + cut, length - cut) || first;
    if (once != twice)
        abort();
    return 0;
}
