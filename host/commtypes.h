// Records and enumerations of the road between a session and its
// communication method.
#pragma once

#include "hostcom.h"

// A data block (allocated with AllocCommDataBlock, freed with
// FreeCommDataBlock of the utility library). Its byte layout is fixed.
// Blocks live on the process heap (GetProcessHeap) with the word
// COMM_BLOCK_LIVE in front, so any module of the process may free a block
// that another one allocated.
enum { COMM_BLOCK_PAYLOAD = 1024 };
#define COMM_BLOCK_LIVE 0xC0DA7A01u

struct CommDataBlock {
    DWORD reserved;                    // the utility library's word
    BYTE data[COMM_BLOCK_PAYLOAD];     // payload
    DWORD length;                      // bytes of payload in use, 0 to 1,024
    DWORD lastBlock;                   // 1 on the block that ends a send that asked for it
    DWORD session;                     // 1 in every block the session sends
};
static_assert(sizeof(CommDataBlock) == 1040, "CommDataBlock layout");
static_assert(offsetof(CommDataBlock, length) == 1028, "CommDataBlock layout");

// Terminal type told to the communication method. The telnet method answers
// TERMINAL-TYPE with the name of CommTermTypeName (host/README.md).
enum COMM_TERMTYPE {
    COMM_TERM_NONE = 0,
    COMM_TERM_VT100 = 1,
    COMM_TERM_VT220 = 2,
    COMM_TERM_VT420 = 3,
    COMM_TERM_VT52 = 4,
    COMM_TERM_ANSI = 5,
    COMM_TERM_VT320 = 6,
    COMM_TERM_WY50 = 7,
    COMM_TERM_WY60 = 8,
    COMM_TERM_WY160 = 9,
};

inline const char* CommTermTypeName(int type)
{
    static const char* const names[] = {"unknown", "vt100", "vt220", "vt420", "vt52",
                                        "ansi",    "vt320", "wy50",  "wy60",  "wy160"};
    return type >= 0 && type < int(sizeof names / sizeof names[0]) ? names[type] : "unknown";
}

enum STATE_COMM {
    STATE_COMM_CONNECTING = 0,
    STATE_COMM_CONNECTED = 1,
    STATE_COMM_DISCONNECTING = 2,
    STATE_COMM_NOTCONNECTED = 3,
};

enum ERROR_COMM {
    ERROR_COMM_NONE = 0,
    ERROR_COMM_COMM = 1,
    ERROR_COMM_MEMORY = 2,
    ERROR_COMM_NOWINSOCK = 3,
    ERROR_COMM_WINSOCKVERSION = 4,
    ERROR_COMM_CONNECT = 5,
    ERROR_COMM_HOSTNOTFOUND = 6,
    ERROR_COMM_HOSTUNAVAILABLE = 7,
    ERROR_COMM_HOSTUNREACHABLE = 8,
    ERROR_COMM_TIMEOUT = 9,
    ERROR_COMM_REFUSED = 10,
    ERROR_COMM_HOSTDISCONNECT = 11,
    ERROR_COMM_NETWORK = 12,
    ERROR_COMM_INVALID = 13,
    ERROR_COMM_RESERVED14 = 14,
    ERROR_COMM_RESERVED15 = 15,
};

// The English text of an ERROR_COMM value (the modules load theirs from
// their string tables; this one serves programs without resources).
inline const char* CommErrorText(int error)
{
    static const char* const texts[] = {
        "No Error.", "Communication error.", "Out of memory.", "WINSOCK.DLL not found.",
        "Incorrect WINSOCK.DLL version.", "Unable to connect.", "Host not found.",
        "Host is unavailable.", "Host is unreachable.", "Connection timed-out.",
        "Connection refused.", "Disconnected by host.", "Network error.",
        "Connection is no longer valid.", " ", " "};
    return error >= 0 && error < 16 ? texts[error] : " ";
}

enum CALLBACK_IDS {
    COMM_CALLBACK_STATE = 0,    // UINT 1: the new STATE_COMM
    COMM_CALLBACK_ERROR = 1,    // UINT 1: STATE_COMM, UINT 2: ERROR_COMM
};

// The method's callback into the session, called on the method's thread
// (besides the connection messages posted to the view).
class CCommCallback {
public:
    virtual int CommMethodCallback(CALLBACK_IDS id, UINT a, UINT b) = 0;
};

// The session's receive entry, called by the receive pump on the
// communication side's thread.
class CDataCallback {
public:
    virtual int ProtectedCommReceive(void* data, int length) = 0;   // bytes not consumed
    virtual BOOL IsConnectionLocked() = 0;
};

// Line record of "CommGetXferConfig" and "CommSetXferConfig".
struct XferLineConfig {
    LONG lineSwitch;   // 0: 1 or 0
    LONG dataBits;     // 1
    LONG setting2;     // 2
    LONG setting3;     // 3
    LONG setting4;     // 4: telnet and raw TCP: nonzero asks for BINARY both ways, 0 ends it
    LONG lineRate;     // 5: bits per second
    LONG setting6;     // 6
};
static_assert(sizeof(XferLineConfig) == 28, "XferLineConfig layout");

// Pacing record of "CommGetPaceConfig" and "CommSetPaceConfig": nine words
// that belong to the method.
struct CommPaceConfig {
    LONG words[9];
};
static_assert(sizeof(CommPaceConfig) == 36, "CommPaceConfig layout");

// Events the communication methods handle or fire.
#define COMM_EVENT_SETTERMTYPE "CommSetTermType"
#define COMM_EVENT_NOTIFYTERMTYPE "CommNotifyTermType"
#define COMM_EVENT_SENDBREAK "CommSendBreak"
#define COMM_EVENT_CLEARPORT "CommClearPort"
#define COMM_EVENT_GETPACE "CommGetPaceConfig"
#define COMM_EVENT_SETPACE "CommSetPaceConfig"
#define COMM_EVENT_GETXFER "CommGetXferConfig"
#define COMM_EVENT_SETXFER "CommSetXferConfig"
#define COMM_EVENT_FLUSH "CommFlush"
#define CONFIG_EVENT_USINGFILE "ConfigUsingFile"

// Connection messages, registered by name, that a method posts to the view.
#define COMM_MSG_BEGINCONNECT "WM_NOTIFY_BEGINCONNECT"       // lParam: host name text (the method's)
#define COMM_MSG_CONNECTED "WM_NOTIFY_CONNECTED"
#define COMM_MSG_BEGINDISCONNECT "WM_NOTIFY_BEGINDISCONNECT" // lParam: ERROR_COMM
#define COMM_MSG_DISCONNECTED "WM_NOTIFY_DISCONNECTED"       // lParam: ERROR_COMM
#define COMM_MSG_COMMERROR "WM_NOTIFY_COMMERROR"             // wParam STATE_COMM, lParam ERROR_COMM
#define COMM_MSG_HOSTNAMECHANGED "WM_HOSTNAMECHANGED"        // lParam: host name text (the method's)
