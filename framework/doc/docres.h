// String and command ids of the session document. The texts are in
// docstrings.rc2, which every personality's resource script includes.
#pragma once

// Connection errors: title and one text per ERROR_COMM value.
#define IDS_CONNECT_ERROR_TITLE 236
#define IDS_COMMERR_TIMEOUT 240
#define IDS_COMMERR_REFUSED 241
#define IDS_COMMERR_INVALID 242
#define IDS_COMMERR_NONE 243
#define IDS_COMMERR_MEMORY 244
#define IDS_COMMERR_COMM 245
#define IDS_COMMERR_NOWINSOCK 246
#define IDS_COMMERR_WINSOCKVERSION 247
#define IDS_COMMERR_CONNECT 248
#define IDS_COMMERR_HOSTNOTFOUND 249
#define IDS_COMMERR_HOSTUNAVAILABLE 250
#define IDS_COMMERR_HOSTUNREACHABLE 251
#define IDS_COMMERR_HOSTDISCONNECT 252
#define IDS_COMMERR_NETWORK 253
#define IDS_COMMERR_BLANK 254

#define IDS_SAVE_CHANGES 285        // "The settings in %s have changed. ..."
#define IDS_MENU_CONNECT 317        // "&Connect..."
#define IDS_MENU_DISCONNECT 318     // "&Disconnect"
#define IDS_STILL_CONNECTED 319     // "%s is still connected. ..."
#define IDS_START_TRACE 3506
#define IDS_STOP_TRACE 3507
#define IDS_UNABLE_TO_SAVE 33345    // "Unable to save session settings."
#define IDS_CANNOT_OPEN 33348       // "Cannot open session settings file."

// Commands of the session document.
#define ID_CONNECTION_CONNECT 3501
#define ID_CONNECTION_SENDBREAK 3503
#define ID_CONNECTION_CLEARPORT 3504
#define ID_CONNECTION_ONLINE 3505
#define ID_CONNECTION_LOCALECHO 3506
#define ID_CONNECTION_PROPERTIES 3771
#define ID_CONNECTION_TRACE 3778
#define ID_PROPERTIES_LANGUAGE 32795
#define ID_TOOLS_MACROS 32783
#define ID_SESSION_FILE_CLOSE 57602
#define ID_SESSION_FILE_SAVE 57603
#define ID_SESSION_FILE_SAVE_AS 57604

// The New Session dialog's Next button (an answer of PromptForCommMethod).
#define IDC_NEWSESSION_NEXT 1006
