// Resource ids of the Keyboard Maps dialog (in the personality module's
// resources, through kbmapdlg.rc2).
#pragma once

#include "../../framework/view/viewres.h"   // IDS_DEFAULT_KEYMAP, the built-in map's entry

#define IDD_KEYBOARD_MAPS 132

#define IDC_KBMAP_EDIT 1015
#define IDC_KBMAP_NEW 1016
#define IDC_KBMAP_DELETE 1017
#define IDC_KBMAP_LIST 1019
#define IDC_KBMAP_LOCATIONS 1021
#define IDC_KBMAP_LIST_LABEL 1022
#define IDC_KBMAP_SHOW_LABEL 1025
#define IDC_KBMAP_SHOW 1026

#define IDS_KBMAP_UNABLE_TO_INIT 256
#define IDS_KBMAP_DELETE_QUESTION 257
#define IDS_KBMAP_SHOW_ALL 32809
#define IDS_KBMAP_SHOW_WORKGROUP 32810
#define IDS_KBMAP_SHOW_USER 32811
#define IDS_KBMAP_HELP_FILE 5123
