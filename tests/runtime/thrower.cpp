/*
 * Throws and allocates inside the DLL; the define precedes the include so that RT_API exports.
 */
#define RT_THROWER_BUILD
#include "thrower.h"
#include <stdexcept>

void rt_throw(const std::string& what) { throw std::runtime_error(what); }

std::vector<std::string> rt_make(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(std::string(100, char('a' + i % 26)));
  return v;
}
