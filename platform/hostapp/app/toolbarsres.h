// Resource ids of the host's toolbar manager; its language modules carry the same ids.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define TOOLBAR_RESOURCE_KEY "Main\\ToolbarManager"

#define IDR_TOOLBAR_STANDARD 135
#define IDR_TOOLBAR_WINDOWS 136
#define IDD_TOOLBARS 137
#define IDC_TOOLBARS_STANDARD 1371
#define IDC_TOOLBARS_WINDOWS 1372

#define ID_VIEW_TOOLBARS 32804

#define IDS_TOOLBAR_STANDARD 1350
#define IDS_TOOLBAR_WINDOWS 1351
