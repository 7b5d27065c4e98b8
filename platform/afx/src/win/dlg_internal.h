// Helpers shared by the dialog sources (not exported).
#pragma once
#include "afx/dlg.h"

// The module that holds dialog template lpszName (null: the resource module).
HINSTANCE AfxTemplateInstance(LPCTSTR lpszName);
LPCDLGTEMPLATE AfxLoadDialogTemplate(HINSTANCE hInst, LPCTSTR lpszName);
// The owner of a modal window: pParentWnd's top-level window, else this
// thread's active window, else the main window.
HWND AfxModalOwner(CWnd* pParentWnd);
// Attaches pWnd to a dialog window (subclassing it onto AfxWndProc).
BOOL AfxAttachDialog(CWnd* pWnd, HWND hWnd);
// Drops the HWND of an object whose window is already gone.
void AfxDetachDestroyed(CWnd* pWnd);
// Inside a catch block: traces the exception being handled (and frees a CException*).
void AfxReportUnexpected(const char* where);
// Registers the common control classes (once).
void AfxInitCommonControls();
