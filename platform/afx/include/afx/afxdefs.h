// Basic definitions shared by every header of the class library.
// On Windows this pulls in <windows.h>; natively (the portable engines' build)
// it supplies the few Win32 scalar types the plain classes use.
#pragma once

#ifdef _WIN32
#  include <winsock2.h>
#  include <windows.h>
#  include <tchar.h>
#else
#  include <cstdint>
#  include <cstddef>
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef char TCHAR;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef intptr_t LPARAM;
typedef uintptr_t WPARAM;
typedef intptr_t LRESULT;
typedef void* HANDLE;
#  ifndef TRUE
#    define TRUE 1
#    define FALSE 0
#  endif
#  ifndef _T
#    define _T(x) x
#  endif
struct tagPOINT { LONG x; LONG y; };
struct tagSIZE { LONG cx; LONG cy; };
struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; };
typedef tagPOINT POINT; typedef tagSIZE SIZE; typedef tagRECT RECT;
typedef POINT* LPPOINT; typedef SIZE* LPSIZE; typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
#endif

#include <cassert>

// AFX_API marks what the shared class library exports; AFX_STATIC builds it
// into a program directly (the native build always does).
#if defined(_WIN32) && !defined(AFX_STATIC)
#  ifdef AFX_BUILDING
#    define AFX_API __declspec(dllexport)
#  else
#    define AFX_API __declspec(dllimport)
#  endif
#else
#  define AFX_API
#endif

// Class export marker for the modules' own exported classes: each module
// defines AFX_EXT_CLASS before including its headers if it wants other than this.
#ifndef AFX_EXT_CLASS
#  ifdef _WIN32
#    ifdef _AFXEXT
#      define AFX_EXT_CLASS __declspec(dllexport)
#    else
#      define AFX_EXT_CLASS __declspec(dllimport)
#    endif
#  else
#    define AFX_EXT_CLASS
#  endif
#endif

#define AFX_CDECL
#define AFXAPI
#define AFX_STATIC_DATA static
#define afx_msg

#ifndef ASSERT
#  ifdef NDEBUG
#    define ASSERT(f) ((void)0)
#  else
#    define ASSERT(f) assert(f)
#  endif
#endif
#ifndef VERIFY
#  ifdef NDEBUG
#    define VERIFY(f) ((void)(f))
#  else
#    define VERIFY(f) assert(f)
#  endif
#endif
#define ASSERT_VALID(p) ((void)0)
#define ASSERT_KINDOF(cls, p) ASSERT((p)->IsKindOf(RUNTIME_CLASS(cls)))
#define UNUSED_ALWAYS(x) ((void)(x))

// Diagnostic output: to the debugger on Windows (OutputDebugString), stderr natively.
AFX_API void AFX_CDECL AfxTrace(const char* fmt, ...);
#ifdef NDEBUG
#  define TRACE(...) ((void)0)
#else
#  define TRACE(...) AfxTrace(__VA_ARGS__)
#endif
#define TRACE0(s) TRACE("%s", s)
#define TRACE1(s, a) TRACE(s, a)
#define TRACE2(s, a, b) TRACE(s, a, b)
