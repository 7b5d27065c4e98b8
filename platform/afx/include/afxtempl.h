// Collection templates CArray, CList and CMap.
#pragma once
#include "afx.h"
#include "afx/templ.h"
