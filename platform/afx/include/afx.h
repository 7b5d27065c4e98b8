// The class library's foundation: object model, strings, collections and
// geometry (and, on Windows, files and exceptions of the file system).
#pragma once

#include "afx/afxdefs.h"
#include "afx/object.h"
#include "afx/except.h"
#include "afx/string.h"
#include "afx/templ.h"
#include "afx/coll.h"
#include "afx/geometry.h"
#ifdef _WIN32
#  include "afx/file.h"
#endif
