// Resource ids of the test extension module.
#pragma once
#define IDS_EXT_HELLO      30001
#define IDD_EXT_DIALOG     30002
#define IDR_EXT_TOOLBAR    30003
#define IDR_EXT_BADVERSION 30004
#define IDR_EXT_TRUNCATED  30005
#define ID_EXT_FIRST       40001
#define ID_EXT_SECOND      40002
