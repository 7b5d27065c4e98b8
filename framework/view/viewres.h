// String and resource ids the views, frames and status panes load from the
// personality module's tables (with its module key and the session language).
#pragma once

#define IDS_PANE_COL            261
#define IDS_PANE_ROW            262
#define IDS_PANE_HR             263
#define IDS_PANE_MIN            264
#define IDS_PANE_CONNECT_TIME   265
#define IDS_PANE_CONNECTED_TO   266
#define IDS_PANE_DISCONNECTED   267
#define IDS_PANE_CONNECTING_TO  268
#define IDS_PANE_MACRO          269
#define IDS_PANE_WAIT           270
#define IDS_PANE_RECORD         271
#define IDS_PANE_PRINT          272
#define IDS_PANE_AUTO_PRINT     273
#define IDS_PANE_CONTROLLER     274
#define IDS_PANE_CAPTURE        275
#define IDS_PANE_TRACE          276
#define IDS_PANE_HOLD           277
#define IDS_PANE_PAUSED         278
#define IDS_PANE_LOCAL_MODE     279
#define IDS_PANE_RESET_TIME     280
#define IDS_PANE_UNKNOWN        281
#define IDS_SESSION_OPTIONS     400
#define IDS_HELP_FILE           5119
#define IDS_HELP_FILE_NAME      5122
#define IDS_DEFAULT_KEYMAP      32812
#define IDR_RECORDER_TOOLBAR    338

// Commands of the session menus handled here.
#define ID_SESSION_OPTIONS_APP  32794
#define ID_SESSION_OPTIONS      32796
#define ID_RECORD_STOP          3906
#define ID_RECORD_PAUSE         3907
#define ID_RECORD_ABORT         3908
#define ID_HELP_TOPICS          24714
#define ID_CAPTURE_TOGGLE       13512
#define ID_TRACE_TOGGLE         3778
