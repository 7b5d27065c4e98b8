#pragma once
#include <string>
#include <vector>
#ifdef RT_THROWER_BUILD
#  define RT_API __declspec(dllexport)
#else
#  define RT_API __declspec(dllimport)
#endif
// Throws std::runtime_error carrying `what` from inside the DLL.
RT_API void rt_throw(const std::string& what);
// Returns a vector allocated in the DLL for the caller to free.
RT_API std::vector<std::string> rt_make(int n);
