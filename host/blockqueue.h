// Block queues between a session and its communication method.
//
// A queue joins a producer end (IBlockWriter) to a consumer end
// (IBlockReader). Attach splices a pair in: the queue's producer then feeds
// the attached reader and the attached writer feeds the queue's consumer;
// Detach restores the join and moves blocks still held by the attached
// reader to the consumer, so none is lost. Every object comes from the one
// class factory CLSID_BlockQueue (ask it for the interface you want).
#pragma once

#include "commtypes.h"

ORVA_GUID(CLSID_BlockQueue, 0xDE3C3580, 0xF4BC, 0x11CD, 0x87, 0x74, 0x00, 0x00, 0xC0, 0xA7, 0x24, 0x8B);
ORVA_GUID(IID_IBlockQueue,  0xDE3C3581, 0xF4BC, 0x11CD, 0x87, 0x74, 0x00, 0x00, 0xC0, 0xA7, 0x24, 0x8B);
ORVA_GUID(IID_IBlockWriter, 0xA9B89800, 0xF7C5, 0x11CD, 0x87, 0x74, 0x00, 0x00, 0xC0, 0xA7, 0x24, 0x8B);
ORVA_GUID(IID_IBlockReader, 0x0A4E0070, 0xF7C3, 0x11CD, 0x87, 0x74, 0x00, 0x00, 0xC0, 0xA7, 0x24, 0x8B);

struct IBlockWriter;
struct IBlockReader;

// Receives the reader's data-available calls: after every PutBlock on the
// producer's thread, and after Notify on a thread of the queue. Calls for one
// reader never overlap.
class CBlockReaderCallback {
public:
    virtual ~CBlockReaderCallback() {}
    virtual void OnDataAvailable(BOOL skip) = 0;
};

enum { BLOCK_QUEUE_DEFAULT_CAPACITY = 128 };

// Error answers of the queue objects.
#define BLOCKQ_E_FULL MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x201)          // the reader holds capacity blocks
#define BLOCKQ_E_NOTCONNECTED MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x202)  // the writer feeds no reader
#define BLOCKQ_E_EMPTY MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x203)         // no block to take

struct IBlockQueue : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Init(int capacity) = 0;                                  // 3
    virtual HRESULT STDMETHODCALLTYPE Connect(IBlockWriter* producer, IBlockReader* consumer) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;                                        // 5
    virtual HRESULT STDMETHODCALLTYPE Attach(IBlockWriter* writer, IBlockReader* reader) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE Detach(IBlockWriter* writer, IBlockReader* reader) = 0;  // 7
};

struct IBlockWriter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Init() = 0;                                              // 3
    // S_OK: queued, the block belongs to the queue. Any other answer: the
    // block is refused and freed by the queue (the sender must not use it).
    virtual HRESULT STDMETHODCALLTYPE PutBlock(CommDataBlock* block) = 0;                      // 4
    // Like PutBlock, but waits up to ms for room while the reader is full.
    // On a time-out, or when abortEvent (may be 0) is set, answers
    // HRESULT_FROM_WIN32(WAIT_TIMEOUT) or E_ABORT and the block stays the caller's.
    virtual HRESULT STDMETHODCALLTYPE PutBlockWait(CommDataBlock* block, DWORD ms, HANDLE abortEvent) = 0;  // 5
    // Blocks held by the reader this writer feeds (0 when it feeds none).
    virtual HRESULT STDMETHODCALLTYPE GetPending(int* count) = 0;                              // 6
};

struct IBlockReader : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Init(int depth) = 0;                                     // 3
    // S_OK and the oldest block (now the caller's); BLOCKQ_E_EMPTY when none.
    virtual HRESULT STDMETHODCALLTYPE GetBlock(CommDataBlock** out) = 0;                       // 4
    // GetBlock that waits up to ms (or until abortEvent, may be 0) for a block.
    virtual HRESULT STDMETHODCALLTYPE WaitBlock(CommDataBlock** out, DWORD ms, HANDLE abortEvent) = 0;  // 5
    // Frees every block held.
    virtual HRESULT STDMETHODCALLTYPE Flush() = 0;                                             // 6
    virtual HRESULT STDMETHODCALLTYPE SetNotify(CBlockReaderCallback* callback) = 0;           // 7
    virtual HRESULT STDMETHODCALLTYPE GetCount(int* out) = 0;                                  // 8
    virtual HRESULT STDMETHODCALLTYPE GetCapacity(int* out) = 0;                               // 9
    // Manual-reset event, owned by the reader: set when a block arrives at an
    // empty reader, reset by the next look that finds it empty (GetBlock,
    // WaitBlock, or GetCount answering 0). A waiter takes blocks until the
    // reader is empty before it waits again.
    virtual HRESULT STDMETHODCALLTYPE GetEvent(HANDLE* out) = 0;                               // 10
    // Returns a block to the head; it belongs to the queue again. Accepted
    // even when the reader is full, so a taker can always give back.
    virtual HRESULT STDMETHODCALLTYPE PutBack(CommDataBlock* block) = 0;                       // 11
    // Asks for a new data-available call (made on a thread of the queue).
    virtual HRESULT STDMETHODCALLTYPE Notify() = 0;                                            // 12
};
