// Extension-module support: include in the one source file of an extension
// DLL that holds its DllMain.
#pragma once
#include "afxwin.h"
#include "afx/ext.h"
