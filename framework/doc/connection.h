// A session's link to its communication method: the method, the two block
// queues between them, the receive pump and the packing of outgoing bytes.
#pragma once

#include <host/blockqueue.h>
#include <host/commmethod.h>
#include <host/eventmgr.h>

class CEventSubscription;

// Takes received blocks from the receive reader on the communication side's
// thread and hands their bytes to the session's data sink.
class CReceivePump : public CBlockReaderCallback {
public:
    CReceivePump(IBlockReader* reader, CDataCallback* sink) : m_reader(reader), m_sink(sink) {}
    void OnDataAvailable(BOOL skip) override;
    // Asks the reader for a new data-available call.
    void Kick();

    IBlockReader* m_reader;
    CDataCallback* m_sink;
    volatile BOOL m_bDiscard = FALSE;   // a disconnect has begun: blocks are dropped
    volatile BOOL m_bHold = FALSE;      // the session is on hold: blocks stay queued
};

class CConnection : public CEventHandlerBase {
public:
    explicit CConnection(IEventManager* events);
    ~CConnection() override;

    BOOL Create(const CLSID* clsid, CDataCallback* sink, LANGID language, CView* view,
                COMM_TERMTYPE termType, CCommCallback* callback);
    void Destroy();
    BOOL HasMethod() const { return m_method != nullptr; }

    int Connect();      // the method's answer; 13 without a method
    int Disconnect();
    BOOL Send(const BYTE* data, int length, BOOL last);
    BOOL SendBlocks(const BYTE* data, int length, const BYTE* prefix, int prefixLength, BOOL last);
    // "SendStringEvent": the text in key notation goes to the host.
    int OnSendString(LPCSTR text);
    int Invoke(void** args) override;   // the "SendStringEvent" handler

    BOOL Configure(CView* view, BOOL markModified);
    LPCSTR GetHostName();
    BOOL UpdateMenu(CWnd* window);
    BOOL IsConnected();
    BOOL IsConnectedForOLEAutomation();
    STATE_COMM GetCommState();
    BOOL IsConnectOnOpen();
    BOOL IsAutoReconnect();

    void OnBeginConnect();
    void OnBeginDisconnect();
    void SetHold(BOOL hold);
    BOOL IsOnHold() const;
    void Kick();

    ICommMethod* GetMethod() const { return m_method; }
    IBlockQueue* GetReceiveQueue() const { return m_receiveQueue; }
    IBlockQueue* GetSendQueue() const { return m_sendQueue; }
    IBlockWriter* GetSendWriter() const { return m_sendWriter; }
    IBlockReader* GetReceiveReader() const { return m_receiveReader; }
    IEventManager* GetEventManager() const { return m_events; }
    CReceivePump* GetPump() const { return m_pump; }

private:
    BOOL m_bReceiveConnected = FALSE;
    BOOL m_bSendConnected = FALSE;
    CEventSubscription* m_sendString = nullptr;
    ICommMethod* m_method = nullptr;
    IBlockQueue* m_receiveQueue = nullptr;
    IBlockQueue* m_sendQueue = nullptr;
    IBlockWriter* m_sendWriter = nullptr;
    IBlockReader* m_receiveReader = nullptr;
    IEventManager* m_events = nullptr;
    CReceivePump* m_pump = nullptr;
    CDataCallback* m_sink = nullptr;
    CView* m_view = nullptr;
};
