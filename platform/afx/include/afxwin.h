// Windows, documents, views, frames, GDI, menus and the application object.
#pragma once
#include "afx.h"
#include "afxres.h"
#include "afx/cmdtarget.h"
#include "afx/wnd.h"
#include "afx/gdi.h"
#include "afx/menu.h"
#include "afx/app.h"
#include "afx/doc.h"
#include "afx/view.h"
#include "afx/frame.h"
#include "afx/ext.h"
#if __has_include("afx/dlg.h")
#  include "afx/dlg.h"
#endif
#if __has_include("afx/ctrl.h")
#  include "afx/ctrl.h"
#endif
