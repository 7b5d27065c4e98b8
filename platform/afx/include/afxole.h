// OLE: automation plus initialisation, class factories, clipboard and drag and drop.
#pragma once
#include "afx/disp.h"
#include "afx/ole.h"
