// Resource ids of the printing setup (the personality module carries printer.rc2).
#pragma once

// CPropPrinter::IDD repeats this number instead of using the name, so the two must change
// together.
#define IDD_PROP_PRINTER            2103
// The three mode names are not consecutive (2530, then 33253 and 33254), so kModeNames in the page
// lists them by mode instead of adding the mode to a first id.
#define IDS_PRINTER_MODE_NORMAL     2530
#define IDS_PRINTER_MODE_CONTROLLER 33253
#define IDS_PRINTER_MODE_AUTOPRINT  33254
#define IDS_PRINTER_NONE            33255
#define IDS_PRINTER_CANNOT_OPEN     33256

// Controls of the Printer page.
#define IDC_PRN_NORMAL_STYLE        1054
#define IDC_PRN_NORMAL_SIZE         1055
#define IDC_PRN_NORMAL_FACE         1056
#define IDC_PRN_COMPRESSED_FACE     1057
#define IDC_PRN_FORM_FEED           1058
#define IDC_PRN_MODE                1061
#define IDC_PRN_MODE_LABEL          1063
#define IDC_PRN_COMPRESSED_FONT_LBL 2107
#define IDC_PRN_NORMAL_FONT_LBL     2108
#define IDC_PRN_COMPRESSED_SIZE_LBL 2114
#define IDC_PRN_SET_COMPRESSED      2115
#define IDC_PRN_COMPRESSED_STYLE_LBL 2117
#define IDC_PRN_COMPRESSED_STYLE    2118
#define IDC_PRN_NORMAL_SIZE_LBL     2119
#define IDC_PRN_NORMAL_STYLE_LBL    2120
#define IDC_PRN_SET_NORMAL          2121
#define IDC_PRN_COMPRESSED_DEFAULT  2131
#define IDC_PRN_NORMAL_DEFAULT      2132
#define IDC_PRN_COMPRESSED_SIZE     2176
