/*
 * Joins a session to its communication method through two block queues. Received blocks pass from
 * the method's writer through the receive queue to the pump, which hands them to the sink;
 * outgoing bytes are cut into blocks by SendBlocks and pass through the send queue to the method's
 * reader. Create builds this chain and Destroy takes it down in a fixed order, also after a Create
 * that failed halfway. The discard and hold flags on the pump decide whether received blocks are
 * dropped, kept or delivered.
 */
#include <afxwin.h>

#include "connection.h"
#include <events.h>

#include <host/cvutil32.h>

#include <cstring>
#include <vector>

template <class T>
static void ReleaseAndNull(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// ---- Receive pump ---------------------------------------------------------------

void CReceivePump::OnDataAvailable(BOOL skip)
{
    // Returning here leaves the blocks in the queue. They wait for the next notification, which
    // Kick can ask for.
    if (skip || !m_reader || !m_sink || m_sink->IsConnectionLocked() || m_bHold)
        return;
    int count = 0;
    m_reader->GetCount(&count);
    // A lock taken while blocks are being delivered holds the next ones.
    while (count > 0 && !m_bHold && !m_sink->IsConnectionLocked()) {
        CommDataBlock* block = nullptr;
        if (m_reader->GetBlock(&block) == S_OK && block) {
            // During a disconnect the queue is still emptied, but the blocks are freed without
            // reaching the sink.
            if (m_bDiscard) {
                FreeCommDataBlock(block);
            } else {
                // The length in the block is limited to the payload size, so the sink is not told
                // of more bytes than a block can hold.
                int length = block->length > COMM_BLOCK_PAYLOAD ? COMM_BLOCK_PAYLOAD : int(block->length);
                int rest = m_sink->ProtectedCommReceive(block->data, length);
                if (rest > 0) {
                    if (rest > length)
                        rest = length;
                    // Moves the untaken tail to the front: with a length of 100 and a rest of 30,
                    // bytes 70 to 99 go to 0 to 29 and the length becomes 30. The ranges can
                    // overlap, hence memmove.
                    memmove(block->data, block->data + (length - rest), size_t(rest));
                    block->length = DWORD(rest);
                    // The block goes back to the reader and must not be freed here. Stopping at
                    // once keeps the order, since a later block would otherwise overtake this
                    // tail.
                    m_reader->PutBack(block);
                    return;
                }
                FreeCommDataBlock(block);
            }
        }
        // Counted again because blocks may arrive during delivery; set to 0 first so that a
        // failing GetCount ends the loop.
        count = 0;
        m_reader->GetCount(&count);
    }
}

void CReceivePump::Kick()
{
    if (m_reader)
        m_reader->Notify();
}

// ---- Connection -----------------------------------------------------------------

CConnection::CConnection(IEventManager* events) : m_events(events)
{
    if (m_events)
        m_events->AddRef();
}

CConnection::~CConnection()
{
    // Comes before the release below because the send-string subscription was made with the event
    // manager.
    Destroy();
    ReleaseAndNull(m_events);
}

// Each step runs only if those before it succeeded, and one failure undoes everything through
// Destroy. An existing link is destroyed first, so calling this again replaces the method.
BOOL CConnection::Create(const CLSID* clsid, CDataCallback* sink, LANGID language, CView* view,
                         COMM_TERMTYPE termType, CCommCallback* callback)
{
    if (m_method)
        Destroy();
    m_view = view;
    m_sink = sink;
    bool ok = clsid && CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ICommMethod,
                                        reinterpret_cast<void**>(&m_method)) == S_OK;
    IClassFactory* factory = nullptr;
    ok = ok && CoGetClassObject(CLSID_BlockQueue, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory)) == S_OK;
    if (ok) {
        ok = factory->CreateInstance(nullptr, IID_IBlockQueue, reinterpret_cast<void**>(&m_receiveQueue)) == S_OK &&
             factory->CreateInstance(nullptr, IID_IBlockQueue, reinterpret_cast<void**>(&m_sendQueue)) == S_OK &&
             factory->CreateInstance(nullptr, IID_IBlockWriter, reinterpret_cast<void**>(&m_sendWriter)) == S_OK &&
             factory->CreateInstance(nullptr, IID_IBlockReader, reinterpret_cast<void**>(&m_receiveReader)) == S_OK;
        factory->Release();
    }
    if (ok) {
        // Subscribed before the method is initialized; Destroy removes it again if a later step
        // fails.
        m_sendString = new CEventSubscription(m_events, DOC_EVENT_SENDSTRING, this);
        ok = m_method->Initialize(m_events, language, view, termType, callback) == 0;
    }
    ok = ok && m_receiveQueue->Init(BLOCK_QUEUE_DEFAULT_CAPACITY) == S_OK &&
         m_sendQueue->Init(BLOCK_QUEUE_DEFAULT_CAPACITY) == S_OK && m_sendWriter->Init() == S_OK &&
         m_receiveReader->Init(0) == S_OK;
    if (ok) {
        // The pump is attached before the queues are connected, so it is already in place when the
        // first block arrives.
        m_pump = new CReceivePump(m_receiveReader, sink);
        ok = m_receiveReader->SetNotify(m_pump) == S_OK;
    }
    IBlockWriter* receiveSource = nullptr;
    IBlockReader* sendSink = nullptr;
    ok = ok && m_method->GetEndpoints(&receiveSource, &sendSink) == 0;
    if (ok) {
        // The two flags record which queues were joined, so Destroy disconnects just those.
        m_bReceiveConnected = m_receiveQueue->Connect(receiveSource, m_receiveReader) == S_OK;
        m_bSendConnected = m_bReceiveConnected && m_sendQueue->Connect(m_sendWriter, sendSink) == S_OK;
        ok = m_bSendConnected;
    }
    // These references belong to this call and are given up on success and failure alike.
    ReleaseAndNull(receiveSource);
    ReleaseAndNull(sendSink);
    if (!ok)
        Destroy();
    return ok;
}

void CConnection::Destroy()
{
    if (m_bReceiveConnected && m_receiveQueue)
        m_receiveQueue->Disconnect();
    if (m_bSendConnected && m_sendQueue)
        m_sendQueue->Disconnect();
    m_bReceiveConnected = m_bSendConnected = FALSE;
    // Detaches the pump so that the reader stops calling it. It is deleted only at the end,
    // because the method's thread may still be inside it until the method is released.
    if (m_receiveReader)
        m_receiveReader->SetNotify(nullptr);
    // The method goes first: its thread, which runs the pump, ends with it.
    ReleaseAndNull(m_method);
    ReleaseAndNull(m_sendQueue);
    ReleaseAndNull(m_sendWriter);
    ReleaseAndNull(m_receiveQueue);
    ReleaseAndNull(m_receiveReader);
    delete m_sendString;
    m_sendString = nullptr;
    delete m_pump;
    m_pump = nullptr;
}

int CConnection::Connect()
{
    // Without a method there is no attempt, only the error code; Disconnect does the same.
    return m_method ? m_method->Connect() : ERROR_COMM_INVALID;
}

int CConnection::Disconnect()
{
    return m_method ? m_method->Disconnect() : ERROR_COMM_INVALID;
}

BOOL CConnection::Send(const BYTE* data, int length, BOOL last)
{
    return SendBlocks(data, length, nullptr, 0, last);
}

// Cuts data into blocks, with the prefix at the front of the first one only. If a block held 100
// bytes, a prefix of 10 and 150 bytes of data would give blocks of 10 + 90 and 60. FALSE means
// only that no writer exists.
BOOL CConnection::SendBlocks(const BYTE* data, int length, const BYTE* prefix, int prefixLength, BOOL last)
{
    if (!m_sendWriter)
        return FALSE;
    if (length < 0 || (length > 0 && !data))
        length = 0;
    if (!prefix || prefixLength < 0)
        prefixLength = 0;
    // The prefix has to fit in one block. If it fills that block, the data starts in the next one.
    if (prefixLength > COMM_BLOCK_PAYLOAD)
        prefixLength = COMM_BLOCK_PAYLOAD;
    int sent = 0;
    int held = prefixLength;
    // The body runs at least once, so a call with no data still sends one block, which can carry
    // the last-block mark alone.
    do {
        CommDataBlock* block = AllocCommDataBlock();
        if (!block)
            return TRUE;   // nothing more can be sent
        if (held)
            memcpy(block->data, prefix, size_t(held));
        int chunk = length - sent;
        if (chunk > COMM_BLOCK_PAYLOAD - held)
            chunk = COMM_BLOCK_PAYLOAD - held;
        if (chunk)
            memcpy(block->data + held, data + sent, size_t(chunk));
        sent += chunk;
        block->length = DWORD(held + chunk);
        // Set on the final block only, and only if the caller asked for it.
        block->lastBlock = last && sent == length ? 1 : 0;
        block->session = 1;
        if (m_sendWriter->PutBlock(block) != S_OK)
            return TRUE;   // the queue freed the block; the rest is dropped
        held = 0;
    } while (sent < length);
    return TRUE;
}

int CConnection::OnSendString(LPCSTR text)
{
    if (!text)
        return 1;
    int size = lstrlenA(text);
    // The extra byte keeps the buffer from being empty for an empty text, so data() is a usable
    // pointer.
    std::vector<BYTE> bytes(size_t(size) + 1);
    int position = -1, length = 0;
    TranslateNotationToBytes(text, bytes.data(), size, &position, &length, 300, 0, TRUE);
    // A length outside the buffer counts as nothing decoded; Send then puts out an empty last
    // block.
    if (length < 0 || length > size)
        length = 0;
    BOOL ok = Send(bytes.data(), length, TRUE);
    // The record points into the local buffer, so handlers of the event must copy the bytes they
    // keep. It is fired even when Send failed.
    struct { BYTE* data; int length; } record = {bytes.data(), length};
    FireNamedEvent(m_events, DOC_EVENT_RECORDOUT, EVENTWORD(&record));
    // Here 0 means success, the reverse of Send's result.
    return ok ? 0 : 1;
}

int CConnection::Invoke(void** args)
{
    EVENTBLOCK* b = args ? static_cast<EVENTBLOCK*>(*args) : nullptr;
    if (!b)
        return 0;
    // The outcome of the sending goes back in the event block; the return value tells only whether
    // there was a block to handle.
    b->result = OnSendString(reinterpret_cast<LPCSTR>(b->param));
    return 1;
}

BOOL CConnection::Configure(CView* view, BOOL markModified)
{
    // Only an answer of 1 from the dialog counts as a change, so any other answer leaves the
    // document's modified flag alone.
    if (!m_method || m_method->SettingsDialog(view) != 1)
        return FALSE;
    if (view && markModified && view->GetDocument())
        view->GetDocument()->SetModifiedFlag(TRUE);
    return TRUE;
}

LPCSTR CConnection::GetHostName()
{
    return m_method ? m_method->GetHostName() : nullptr;
}

BOOL CConnection::UpdateMenu(CWnd* window)
{
    // Having no method counts as success, as there is then no menu to adapt; the method itself
    // reports success with 0.
    return !m_method || m_method->UpdateMenu(window) == 0;
}

BOOL CConnection::IsConnected()
{
    return m_method && m_method->IsConnected();
}

BOOL CConnection::IsConnectedForOLEAutomation()
{
    return m_method && m_method->IsConnectedForOLEAutomation();
}

STATE_COMM CConnection::GetCommState()
{
    return m_method ? m_method->GetCommState() : STATE_COMM_NOTCONNECTED;
}

BOOL CConnection::IsConnectOnOpen()
{
    return m_method && m_method->IsConnectOnOpen();
}

BOOL CConnection::IsAutoReconnect()
{
    return m_method && m_method->IsAutoReconnect();
}

void CConnection::OnBeginConnect()
{
    if (m_pump)
        m_pump->m_bDiscard = FALSE;
}

void CConnection::OnBeginDisconnect()
{
    // From here on received blocks are thrown away, until OnBeginConnect clears the flag or Create
    // makes a new pump.
    if (m_pump)
        m_pump->m_bDiscard = TRUE;
}

void CConnection::SetHold(BOOL hold)
{
    if (m_method)
        m_method->SetHold(hold);
    if (m_pump) {
        // The flag must change before the kick: when a hold ends, the notification would otherwise
        // still find it set and leave the waiting blocks in the queue.
        m_pump->m_bHold = hold;
        m_pump->Kick();
    }
}

BOOL CConnection::IsOnHold() const
{
    // Answers from the pump's flag, not from the method, so it is FALSE while no link exists.
    return m_pump && m_pump->m_bHold;
}

void CConnection::Kick()
{
    // Also needed after the sink's connection lock ends, since the pump stops for that lock but
    // does not watch for its release.
    if (m_pump)
        m_pump->Kick();
}
