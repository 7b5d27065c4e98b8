// Text in global memory blocks, for the data-transfer tests.
#pragma once

#include <windows.h>
#include <cstring>
#include <string>

inline HGLOBAL TextGlobal(const char* text) {
  // Counts the terminating zero, so "first" takes 6 bytes.
  size_t n = strlen(text) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(h), text, n);
  GlobalUnlock(h);
  return h;
}

inline std::string GlobalText(HGLOBAL h) {
  if (!h) return "<none>";
  const char* p = static_cast<const char*>(GlobalLock(h));
  // GlobalSize bounds the scan, so a block without a terminator is not read past its end.
  std::string s(p, strnlen(p, GlobalSize(h)));
  GlobalUnlock(h);
  return s;
}

