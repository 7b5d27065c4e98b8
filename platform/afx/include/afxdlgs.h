// Dialogs, property sheets and common dialogs.
#pragma once
#if __has_include("afxwin.h")
#  include "afxwin.h"
#endif
#include "afx/dlg.h"
#include "afx/ctrl.h"
