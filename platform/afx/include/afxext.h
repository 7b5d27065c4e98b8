// Control bars and the other extended window classes.
#pragma once
#include "afxwin.h"
#include "afx/bar.h"
