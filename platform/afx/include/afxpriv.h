// The library's private messages and layout helpers, for modules that take
// part in the frame's layout or command-UI protocol.
#pragma once
#include "afxwin.h"
#include "afx/bar.h"
