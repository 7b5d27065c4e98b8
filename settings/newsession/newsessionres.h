// Resource ids of the New Session dialog (in the personality module's
// resources, through newsession.rc2).
#pragma once

#define IDD_NEW_SESSION 288

#define IDC_NEWSESSION_BACK 2
#define IDC_NEWSESSION_NEXT 1006
#define IDC_NEWSESSION_LIST 1007

#define IDS_NEWSESSION_HELP_FILE 5119
