// Ids of the mouse-action map's texts (mousestrings.rc2).
#pragma once
#define IDS_MOUSE_CONVERT_OSL        260
#define IDS_MOUSE_SEND_SELECTION     3904
#define IDS_MOUSE_SEND_CURRENT_WORD  3905
#define IDS_MOUSE_MACRO_BUSY         3925
#define IDS_MOUSE_QUERY_POPUP        32814
