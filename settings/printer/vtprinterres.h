// Resource ids of the VT420 Printer page (vtemul's .rc includes vtprinter.rc2).
#pragma once

// Has the same value as CPropPrinter::IDD, which the constructor passes as the template id, so
// change both together.
#define IDD_VTPROP_PRINTER           2103
// The page counts up from each FIRST id to fill a combo box, so the order of the strings must
// match the index order that ExchangeSettings expects.
#define IDS_VTPRN_MODE_FIRST         2530  // 2530-2532
#define IDS_VTPRN_EXTENT_FIRST       2533  // 2533-2534
#define IDS_VTPRN_CONTROLLER_FIRST   2535  // 2535-2536
#define IDS_VTPRN_ENTRY_FIRST        2537  // 2537-2538

#define IDC_VTPRN_FORM_FEED_END      2104
#define IDC_VTPRN_MODE               2108
#define IDC_VTPRN_EXTENT             2109
#define IDC_VTPRN_FORM_FEED_BETWEEN  2110
#define IDC_VTPRN_ENTRY              2111
#define IDC_VTPRN_CONTROLLER         2113
#define IDC_VTPRN_SET_FONT           2115
#define IDC_VTPRN_SIZE               2116
#define IDC_VTPRN_STYLE              2118
#define IDC_VTPRN_LA210              2129
#define IDC_VTPRN_USE_DEFAULT        2131
#define IDC_VTPRN_FACE               2176
