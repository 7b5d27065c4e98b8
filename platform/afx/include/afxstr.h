// CString on its own.
#pragma once
#include "afx/afxdefs.h"
#include "afx/string.h"
