/*
 * Formats a printf-style message and sends it to the debugger on Windows or to stderr elsewhere,
 * using the heap only when the stack buffer is too small.
 */
#include "afx/afxdefs.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void AFX_CDECL AfxTrace(const char* fmt, ...)
{
    if (!fmt)
        return;
    char small[512];
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The first pass uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    const char* text = small;
    std::vector<char> big;
    // n excludes the terminator: 512 characters already need 513 bytes.
    if (n >= int(sizeof small)) {
        big.resize(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, again);
        text = big.data();
    }
    va_end(again);
    if (n < 0)
        return;
#ifdef _WIN32
    OutputDebugStringA(text);
#else
    std::fputs(text, stderr);
#endif
}
