// The named collection classes: arrays, lists and maps of strings, pointers,
// objects and integers, built on the templates of templ.h.
#pragma once

#include "templ.h"

// Each macro below stamps out a named class that derives from one instantiation of CArray, CList
// or CMap and adds DECLARE_DYNAMIC, so storage and operations come wholly from the templates. The
// list and map classes also get an explicit constructor that hands nBlockSize, 10 by default, to
// the base, while the arrays declare no constructor of their own. The macros are undefined at the
// end so that they do not reach files that include this one.
#define AFX_DECLARE_ARRAY_(class_name, TYPE, ARG_TYPE) \
    class AFX_API class_name : public CArray<TYPE, ARG_TYPE> { \
        DECLARE_DYNAMIC(class_name) \
    };

// The last argument is the type in which elements are passed: strings go by const reference to
// spare a copy, pointers and integers by value.
AFX_DECLARE_ARRAY_(CStringArray, CString, const CString&)
AFX_DECLARE_ARRAY_(CPtrArray, void*, void*)
AFX_DECLARE_ARRAY_(CObArray, CObject*, CObject*)
AFX_DECLARE_ARRAY_(CDWordArray, DWORD, DWORD)
AFX_DECLARE_ARRAY_(CWordArray, WORD, WORD)
AFX_DECLARE_ARRAY_(CByteArray, BYTE, BYTE)
AFX_DECLARE_ARRAY_(CUIntArray, UINT, UINT)

#define AFX_DECLARE_LIST_(class_name, TYPE, ARG_TYPE) \
    class AFX_API class_name : public CList<TYPE, ARG_TYPE> { \
        DECLARE_DYNAMIC(class_name) \
    public: \
        explicit class_name(INT_PTR nBlockSize = 10) : CList<TYPE, ARG_TYPE>(nBlockSize) {} \
    };

AFX_DECLARE_LIST_(CPtrList, void*, void*)
AFX_DECLARE_LIST_(CObList, CObject*, CObject*)
AFX_DECLARE_LIST_(CStringList, CString, const CString&)

#define AFX_DECLARE_MAP_(class_name, KEY, ARG_KEY, VALUE, ARG_VALUE) \
    class AFX_API class_name : public CMap<KEY, ARG_KEY, VALUE, ARG_VALUE> { \
        DECLARE_DYNAMIC(class_name) \
    public: \
        explicit class_name(INT_PTR nBlockSize = 10) : CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>(nBlockSize) {} \
    };

AFX_DECLARE_MAP_(CMapStringToPtr, CString, LPCSTR, void*, void*)
AFX_DECLARE_MAP_(CMapStringToOb, CString, LPCSTR, CObject*, CObject*)
AFX_DECLARE_MAP_(CMapStringToString, CString, LPCSTR, CString, LPCSTR)
AFX_DECLARE_MAP_(CMapPtrToPtr, void*, void*, void*, void*)
AFX_DECLARE_MAP_(CMapPtrToWord, void*, void*, WORD, WORD)
AFX_DECLARE_MAP_(CMapWordToPtr, WORD, WORD, void*, void*)
AFX_DECLARE_MAP_(CMapWordToOb, WORD, WORD, CObject*, CObject*)

#undef AFX_DECLARE_ARRAY_
#undef AFX_DECLARE_LIST_
#undef AFX_DECLARE_MAP_
