// Resources of textxfer.dll.
#pragma once

// Ids of the existing-file dialog, its controls and the message strings.
#define IDD_CAPTURE_EXISTS 101
#define IDC_EXISTS_APPEND 1001
#define IDC_EXISTS_OVERWRITE 1002
#define IDC_EXISTS_TEXT 1004

#define IDS_DISK_FULL 2
#define IDS_WRITE_ERROR 3
#define IDS_FILE_EXISTS 4
