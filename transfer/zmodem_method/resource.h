// Resource ids of zmodem.dll beyond the shared transfer resources.
#pragma once
#define IDD_ZMODEM_PROPERTIES 1
#define IDC_ZM_CONSECUTIVE 101
#define IDC_ZM_TOTAL 102
#define IDC_ZM_AUTO 104
#define IDC_ZM_RESUME 111
#define IDC_ZM_OVERWRITE 112
