// Controls, standard and common.
#pragma once
#if __has_include("afxwin.h")
#  include "afxwin.h"
#endif
#include "afx/ctrl.h"
