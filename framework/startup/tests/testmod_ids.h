// Resource ids of the test module and its German language module.
#pragma once
#define TESTMOD_KEY "Test\\StartupModule"
#define IDS_GREETING 100       // "Hello" / "Hallo"
#define IDS_ONLY_ENGLISH 101   // only in the module
#define IDS_WITH_INSERT 102    // "Connected to %1" / "Verbunden mit %1"
#define IDS_SHEET 103          // sheet caption
#define IDS_PAGE 104           // page caption
#define IDM_MAIN 200
#define ID_FILE_OPEN_CMD 201
#define ID_FILE_EXIT_CMD 202
#define IDD_TEST 300
#define IDC_LABEL 301
#define IDD_FILECHILD 310      // child template of the file dialog
#define IDC_CONVERT 311
