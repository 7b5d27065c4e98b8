// Helpers shared by the session document's source files.
#pragma once

#include <afxwin.h>

// Message boxes go through the host application when there is one.
int DocMessageBox(LPCSTR text, UINT flags, UINT helpId);
int DocMessageBoxWnd(CWnd* owner, LPCSTR text, LPCSTR caption, UINT flags);
int DocMessageBoxHwnd(HWND owner, LPCSTR text, LPCSTR caption, UINT flags);
LPCSTR DocAppName();
CString DocHostProgramFile();

template <class T>
void ReleaseAndNull(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}
