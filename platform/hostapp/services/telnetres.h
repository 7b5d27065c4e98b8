// Resource ids of the telnet method (also used by the raw TCP method's
// address dialog). Its language modules carry the same ids.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define IDD_TELNET_ADDRESS 130
#define IDD_TELNET_OPTIONS 132

// Address dialog
#define IDC_ADDRESS_HOST 101
#define IDC_ADDRESS_PORT 102
#define IDC_ADDRESS_OPTIONS 103
#define IDC_ADDRESS_ERROR 104
// Options dialog
#define IDC_OPTIONS_TERMTYPE 111
#define IDC_OPTIONS_SESSIONTYPE 112
#define IDC_OPTIONS_ERROR 113

#define IDS_TELNET_CAPTION 1300
#define IDS_TCP_CAPTION 1301
#define IDS_HOST_MISSING 1302
#define IDS_HOST_TOO_LONG 1303
#define IDS_PORT_INVALID 1304
#define IDS_TERMTYPE_INVALID 1305
#define IDS_SESSION_TERMTYPE 1306
#define IDS_NO_TERMTYPE 1307
