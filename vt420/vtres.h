// Resource ids of the VT420 module.
#pragma once

#define IDR_VT420_SESSION           1599   // menu, template string, accelerators (Windows keys)
#define IDR_VT420_SESSION_TERMKEYS  1600   // accelerators while keys act as terminal keys

// Terminal model names.
#define IDS_VT_MODEL_ANSI           282
#define IDS_VT_MODEL_VT52           878
#define IDS_VT_MODEL_VT100          879
#define IDS_VT_MODEL_VT220          880
#define IDS_VT_MODEL_VT320          882
#define IDS_VT_MODEL_VT420          883
#define IDS_VT_EMULATION            886
#define IDS_VT_SESSION_NAME         889
#define IDS_VT_MODEL_OTHER          890

// National replacement character set names, in the order of the settings record.
#define IDS_VT_NRC_FIRST            2475
#define IDS_VT_NRC_COUNT            12

// File, Edit and Print item texts: Windows keys, then 7 on terminal keys (Ctrl+Shift).
#define IDS_VT_MENU_NEW             33000
#define IDS_VT_MENU_OPEN            33001
#define IDS_VT_MENU_SAVE            33002
#define IDS_VT_MENU_PRINT           33003
#define IDS_VT_MENU_COPY            33004
#define IDS_VT_MENU_PASTE           33005
#define IDS_VT_MENU_SELECT_SCREEN   33006

// Commands of the VT view.
#define ID_VT_PROPERTIES_EMULATION  32764
#define ID_VT_NOTHING               32793
#define ID_VT_COPY_TABLE            13787
#define ID_VT_SELECT_ALL_HISTORY    57642
#define ID_VT_SELECT_SCREEN         32780
#define ID_VT_CLEAR_HISTORY         32762
#define ID_VT_CLEAR_SCREEN          32761
#define ID_VT_COPY_TO_HISTORY       32760
#define ID_VT_COPY_TO_FILE          32802
#define ID_VT_TERMINAL_KEYBOARD     3785
#define ID_VT_KEYBOARD_SIZE         32902
#define ID_VT_HARD_RESET            3511
#define ID_VT_SOFT_RESET            3510
#define ID_VT_COLORS_PAGE           32907
#define ID_VT_FONTS_PAGE            32906
#define ID_VT_WIDE_DISPLAY          32905
#define ID_VT_STATUS_LINE           32903
#define ID_VT_MOUSE_ACTIONS         13793
#define ID_VT_PRINT_DIRECT          57608

// The view's pop-up menu and the texts of its send item.
#define IDR_VT_POPUP_MENU           133
