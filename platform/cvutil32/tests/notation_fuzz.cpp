// Any text, any start position and any limits: the engine stays inside the
// buffer and its answers are consistent.
#include "notation.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int limit = data[0];
    const int start = data[1] % 8;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    text = text.c_str();   // up to the first NUL, as a C string
    std::vector<unsigned char> out(limit);
    int pos = start <= int(text.size()) ? start : -1, len = -1;
    int rc = notation::Translate(text.c_str(), out.data(), limit, &pos, &len, true);
    if (len < 0 || len > limit)
        abort();
    if (rc == notation::Ok && pos != -1)
        abort();
    if ((rc == notation::Full || rc == notation::BadSyntax) && (pos < 0 || pos > int(text.size())))
        abort();
    return 0;
}
