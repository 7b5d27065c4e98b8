// Resource ids of xmodem.dll and ymodem.dll beyond the shared transfer resources.
#pragma once
#define IDD_XMODEM_PROPERTIES 101
#define IDD_YMODEM_PROPERTIES 105
#define IDC_XY_OVERWRITE 201
#define IDC_XY_TOTAL 202
#define IDC_XY_CONSECUTIVE 203
#define IDC_XY_PACKET128 204
#define IDC_XY_PACKET1K 205
#define IDC_XY_CHECKSUM 206
#define IDC_XY_CRC16 207
#define IDC_XY_STREAMING 208
#define IDS_XY_OVERWRITE_QUESTION 2030
