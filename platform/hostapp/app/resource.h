// Resource ids of the host program.
#pragma once
// Ids of one resource kind must stay distinct. The toolbar manager's header already uses 135 to
// 137 and 32804, so new ids must avoid those.
#define IDR_MAINFRAME            128
#define IDD_OPTIONS_LOCATIONS    129
#define IDD_LANGUAGE             130
#define IDC_USER_MACROS          1001
#define IDC_WORKGROUP_MACROS     1002
#define IDC_KEYMAPS              1003
#define IDC_KEYMAPS_ALT          1004
#define IDC_LANGUAGE_LIST        1005
#define ID_FILE_NEW_SESSION      32801
#define ID_TOOLS_OPTIONS         32802
#define ID_TOOLS_LANGUAGE        32803
#define IDS_NO_PERSONALITY       32810
