// Shared inside the utility library.
#pragma once
#include <host/cvutil32.h>
#include <vector>

namespace cvu {
// One lock for the library's tables.
CRITICAL_SECTION& Lock();
struct AutoLock {
    AutoLock() { EnterCriticalSection(&Lock()); }
    ~AutoLock() { LeaveCriticalSection(&Lock()); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;
};
// Text of string nID of the module hInst in langID (any language when none
// in langID); FALSE when absent.
// langID, or the current language for 0.
LANGID Effective(LANGID langID);
// The modules where a resource of (key, LANGID) is looked for, best first:
// the language module, the module itself, any module of the key.
std::vector<HINSTANCE> Candidates(LPCSTR lpszModuleKey, LANGID langID);
BOOL LoadStringFrom(HINSTANCE hInst, UINT nID, LANGID langID, CString& out);
}  // namespace cvu
