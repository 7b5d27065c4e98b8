// Resource ids of the transfer-protocol and question dialogs (in the
// personality module's resources, through xferdlg.rc2).
#pragma once

#define IDD_XFER_PROTOCOL 285
#define IDD_QUESTION 144

#define IDC_XFER_PROTOCOL_LIST 1100
#define IDC_QUESTION_TEXT 1304
#define IDC_QUESTION_ICON 1307
#define IDC_YES_TO_ALL 3

#define IDS_NO_XFER_PROTOCOLS 3775
#define IDS_XFER_HELP_FILE 5119
