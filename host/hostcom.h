// Common ground of the host interfaces: the named-event word, the COM
// includes and the forward declarations the interfaces name.
#pragma once

#include <afxstr.h>   // brings winsock2.h and windows.h in their order
#include <objbase.h>

class CView;
class CWnd;
class CStringArray;
class COrvaBaseDoc;
class CAllEmDoc;

// One word of a named-event argument block: pointer-sized, because a word
// carries a value or a pointer. Word 0 is the result, word 1 the parameter.
typedef INT_PTR EVENTWORD;

struct EVENTBLOCK {
    EVENTWORD result;
    EVENTWORD param;
};

// A GUID constant shared by every module without a separate definition file.
#define ORVA_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
