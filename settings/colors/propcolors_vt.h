// The Colors page in a VT420 session works on the library's colour table of
// the session's settings record; its schemes live in "CV420CLR.INI".
#pragma once

#include <afxwin.h>

class CTextColor;

// Copies the named VT420 scheme's table into out; out is untouched when there is none.
void GetVTSchemeColors(LPCSTR name, CTextColor* out);
