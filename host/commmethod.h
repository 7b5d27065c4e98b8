// Communication methods: COM components that move bytes to and from a host.
#pragma once

#include "blockqueue.h"
#include "eventmgr.h"

ORVA_GUID(IID_ICommMethod, 0xE7D76430, 0x6BC5, 0x11CF, 0xBF, 0x24, 0x00, 0x00, 0xC0, 0x23, 0x62, 0x0B);

// The methods of the host's services module (inventory category "CommMethod").
ORVA_GUID(CLSID_TelnetCommMethod,   0x9AAB7B5A, 0x2E8F, 0x4837, 0xAB, 0xD7, 0x86, 0xAB, 0xB2, 0x9D, 0x51, 0xB9);
ORVA_GUID(CLSID_RawTcpCommMethod,   0xC4D5E7D4, 0x7D70, 0x48D3, 0x8E, 0x4D, 0x2C, 0x0E, 0xDF, 0x74, 0x4C, 0x98);
ORVA_GUID(CLSID_LoopbackCommMethod, 0xB548C240, 0xEEEC, 0x493B, 0x87, 0x7F, 0x3C, 0x42, 0xD7, 0x0C, 0xD8, 0x33);
ORVA_GUID(IID_ILoopbackControl,     0x98B19379, 0xC397, 0x4A64, 0xB4, 0x1B, 0xF2, 0xF3, 0xD2, 0x0E, 0xB2, 0xEA);

// The method keeps host and port in the session file, section
// COMM_SECTION_TELNET ("Telnet") or COMM_SECTION_TCP ("TCP"), keys "Host" and
// "Port", through "ConfigUsingFile".
#define COMM_SECTION_TELNET "Telnet"
#define COMM_SECTION_TCP "TCP"
// The loopback method's section: key "Auto Reconnect" (1: reconnect after the
// host's disconnect).
#define COMM_SECTION_LOOPBACK "Loopback"

struct ICommMethod : public IUnknown {
    // Keeps the manager (one reference), subscribes its events, remembers the
    // view that receives the connection messages. 0 on success.
    virtual int STDMETHODCALLTYPE Initialize(IEventManager* events, LANGID language, CView* view,
                                             COMM_TERMTYPE termType, CCommCallback* callback) = 0;       // 3
    // Its producer end of the receive queue and consumer end of the send
    // queue, each with a reference for the caller. 0 on success.
    virtual int STDMETHODCALLTYPE GetEndpoints(IBlockWriter** receiveSource, IBlockReader** sendSink) = 0;  // 4
    virtual int STDMETHODCALLTYPE SettingsDialog(CView* view) = 0;        // 5: 1 accepted
    virtual int STDMETHODCALLTYPE UpdateMenu(CWnd* frame) = 0;            // 6: 0 done
    virtual BOOL STDMETHODCALLTYPE IsConnectOnOpen() = 0;                 // 7: nonzero: connect at once
    virtual BOOL STDMETHODCALLTYPE IsConnected() = 0;                     // 8
    virtual BOOL STDMETHODCALLTYPE IsConnectedForOLEAutomation() = 0;     // 9
    virtual STATE_COMM STDMETHODCALLTYPE GetCommState() = 0;              // 10
    virtual LPCSTR STDMETHODCALLTYPE GetHostName() = 0;                   // 11: "" without a host
    // Host and port to connect to (overrides the session file).
    virtual int STDMETHODCALLTYPE SetAddress(LPCSTR host, UINT port) = 0;  // 12: 0 on success
    // 13, 14: 0 when started (the outcome arrives as connection messages),
    // else an ERROR_COMM value.
    virtual int STDMETHODCALLTYPE Connect() = 0;                          // 13
    virtual int STDMETHODCALLTYPE Disconnect() = 0;                       // 14
    virtual void STDMETHODCALLTYPE SetHold(BOOL hold) = 0;                // 15
    virtual BOOL STDMETHODCALLTYPE IsAutoReconnect() = 0;                 // 16
    virtual ERROR_COMM STDMETHODCALLTYPE GetLastError() = 0;              // 17: the error of the last connect or drop
};

// Extra interface of the loopback method: a host that scripts make up.
// Reachable through QueryInterface, or from a session's event manager by
// firing LOOPBACK_EVENT_GETCONTROL with word 1 = ILoopbackControl** (the
// method fills it with a reference).
#define LOOPBACK_EVENT_GETCONTROL "LoopbackGetControl"

struct ILoopbackControl : public IUnknown {
    // Queues bytes as received host data; the method's thread delivers them
    // in blocks of at most 1,024 bytes, in order, while connected.
    virtual HRESULT STDMETHODCALLTYPE Feed(const BYTE* data, DWORD length) = 0;
    virtual HRESULT STDMETHODCALLTYPE FeedFile(LPCSTR path) = 0;
    // Waits until everything fed was put into the receive queue and taken from it.
    virtual HRESULT STDMETHODCALLTYPE WaitDelivered(DWORD ms) = 0;
    // Everything the session sent, in order: copies up to size bytes, *total
    // is the whole count.
    virtual HRESULT STDMETHODCALLTYPE GetSent(BYTE* buffer, DWORD size, DWORD* total) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearSent() = 0;
    // Waits until at least count bytes were sent in all.
    virtual HRESULT STDMETHODCALLTYPE WaitSent(DWORD count, DWORD ms) = 0;
    // Ends the connection as a host would (the view is told ERROR_COMM 11).
    virtual HRESULT STDMETHODCALLTYPE HostDisconnect() = 0;
};
