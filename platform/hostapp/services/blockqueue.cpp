// Block queues: writers feed readers; a queue joins a producer to a consumer
// and splices attached pairs in between.
#include "services.h"
#include "slimlock.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace svc {

CommDataBlock* AllocBlock()
{
    auto* b = static_cast<CommDataBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CommDataBlock)));
    if (b)
        b->reserved = COMM_BLOCK_LIVE;
    return b;
}

void FreeBlock(CommDataBlock* block)
{
    // Only live blocks of the process heap: a stray or twice-freed pointer is left alone.
    if (!block || HeapSize(GetProcessHeap(), 0, block) != sizeof(CommDataBlock) || block->reserved != COMM_BLOCK_LIVE)
        return;
    block->reserved = 0;
    HeapFree(GetProcessHeap(), 0, block);
}

namespace {

// Guards every writer's target and every queue's splice list, so a block is
// never put into a reader while a Detach moves that reader's blocks.
SlimMutex g_topology;

class Reader;

class Writer : public ComObject<IBlockWriter> {
public:
    ~Writer() override;
    HRESULT STDMETHODCALLTYPE Init() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PutBlock(CommDataBlock* block) override;
    HRESULT STDMETHODCALLTYPE PutBlockWait(CommDataBlock* block, DWORD ms, HANDLE abortEvent) override;
    HRESULT STDMETHODCALLTYPE GetPending(int* count) override;

    // Target reader, under g_topology; holds a reference.
    void SetTarget(Reader* r);
    Reader* target = nullptr;

protected:
    void* QueryOther(REFIID iid) override;

private:
    HRESULT Put(CommDataBlock* block, bool freeOnRefusal);
};

class Reader : public ComObject<IBlockReader> {
public:
    Reader() { event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~Reader() override
    {
        for (auto* b : fifo_)
            FreeBlock(b);
        CloseHandle(event_);
    }

    HRESULT STDMETHODCALLTYPE Init(int depth) override
    {
        depth_ = depth;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBlock(CommDataBlock** out) override
    {
        if (!out)
            return E_POINTER;
        std::lock_guard<SlimMutex> lock(mutex_);
        return TakeLocked(out);
    }
    HRESULT STDMETHODCALLTYPE WaitBlock(CommDataBlock** out, DWORD ms, HANDLE abortEvent) override
    {
        if (!out)
            return E_POINTER;
        DWORD start = GetTickCount();
        // A producer that is only a moment behind is waited for without
        // sleeping at all.
        if (ms != 0)
            SpinWhile([this] { return count_ == 0; });
        std::unique_lock<SlimMutex> lock(mutex_);
        for (;;) {
            if (TakeLocked(out) == S_OK)
                return S_OK;
            DWORD elapsed = GetTickCount() - start;
            if (ms != INFINITE && elapsed >= ms)
                return HRESULT_FROM_WIN32(WAIT_TIMEOUT);
            // The wait is on the lock's condition (a futex, no server call);
            // the abort event is looked at between slices.
            DWORD slice = ms == INFINITE ? INFINITE : ms - elapsed;
            if (abortEvent)
                slice = std::min<DWORD>(slice, kAbortPollMs);
            ++dataWaiters_;
            BOOL woken = SleepConditionVariableSRW(&data_, mutex_.native(), slice, 0);
            --dataWaiters_;
            if (!woken && abortEvent && fifo_.empty() && WaitForSingleObject(abortEvent, 0) == WAIT_OBJECT_0)
                return E_ABORT;
        }
    }
    HRESULT STDMETHODCALLTYPE Flush() override
    {
        std::deque<CommDataBlock*> old;
        {
            std::lock_guard<SlimMutex> lock(mutex_);
            old.swap(fifo_);
            Removed();
        }
        for (auto* b : old)
            FreeBlock(b);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetNotify(CBlockReaderCallback* callback) override
    {
        std::unique_lock<SlimMutex> lock(mutex_);
        callback_ = callback;
        WaitNoDeliveryLocked(lock);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCount(int* out) override
    {
        if (!out)
            return E_POINTER;
        std::lock_guard<SlimMutex> lock(mutex_);
        *out = int(fifo_.size());
        if (!*out)
            FoundEmpty();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCapacity(int* out) override
    {
        if (!out)
            return E_POINTER;
        *out = capacity_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEvent(HANDLE* out) override
    {
        if (!out)
            return E_POINTER;
        std::lock_guard<SlimMutex> lock(mutex_);
        if (!eventShared_) {
            eventShared_ = true;
            if (!fifo_.empty()) {
                SetEvent(event_);
                dataSignalled_ = true;
            }
        }
        *out = event_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutBack(CommDataBlock* block) override
    {
        if (!block)
            return E_POINTER;
        std::lock_guard<SlimMutex> lock(mutex_);
        fifo_.push_front(block);
        Added();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Notify() override
    {
        AddRef();
        if (!QueueUserWorkItem(&Reader::NotifyWork, this, WT_EXECUTEDEFAULT)) {
            Release();
            return HRESULT_FROM_WIN32(::GetLastError());
        }
        return S_OK;
    }

    static DWORD WINAPI NotifyWork(void* p)
    {
        auto* r = static_cast<Reader*>(p);
        r->Deliver();
        r->Release();
        return 0;
    }

    // Called with g_topology held.
    HRESULT Push(CommDataBlock* block)
    {
        std::lock_guard<SlimMutex> lock(mutex_);
        if (int(fifo_.size()) >= capacity_)
            return BLOCKQ_E_FULL;
        fifo_.push_back(block);
        Added();
        return S_OK;
    }
    // Moves every block of this reader to the tail of another (g_topology held).
    void MoveAllTo(Reader* to)
    {
        std::deque<CommDataBlock*> moved;
        {
            std::lock_guard<SlimMutex> lock(mutex_);
            moved.swap(fifo_);
            Removed();
        }
        std::lock_guard<SlimMutex> lock(to->mutex_);
        for (auto* b : moved)
            to->fifo_.push_back(b);   // may pass the capacity once: nothing is dropped
        to->Added();
    }
    int Count()
    {
        std::lock_guard<SlimMutex> lock(mutex_);
        return int(fifo_.size());
    }
    bool HasRoom()
    {
        std::lock_guard<SlimMutex> lock(mutex_);
        return int(fifo_.size()) < capacity_;
    }
    void SetCapacity(int capacity) { capacity_ = capacity; }
    bool HasCallback() const { return callback_.load() != nullptr; }

    // Waits up to ms (or until abortEvent) for room; false on a time-out or
    // the abort (abort set then), true when there may be room. The wait is on
    // the lock's condition, the abort event looked at between slices.
    bool WaitRoom(DWORD ms, HANDLE abortEvent, bool& aborted)
    {
        aborted = false;
        if (ms == 0)
            return false;
        if (SpinWhile([this] { return count_ >= capacity_; }))
            return true;
        DWORD start = GetTickCount();
        std::unique_lock<SlimMutex> lock(mutex_);
        while (int(fifo_.size()) >= capacity_) {
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= ms)
                return false;
            DWORD slice = ms - elapsed;
            if (abortEvent)
                slice = std::min<DWORD>(slice, kAbortPollMs);
            ++roomWaiters_;
            BOOL woken = SleepConditionVariableSRW(&room_, mutex_.native(), slice, 0);
            --roomWaiters_;
            if (!woken && abortEvent && WaitForSingleObject(abortEvent, 0) == WAIT_OBJECT_0) {
                aborted = true;
                return false;
            }
        }
        return true;
    }

    // One data-available call at a time; a request that arrives while another
    // thread delivers is taken over by that thread's loop.
    void Deliver()
    {
        for (;;) {
            pending_ = true;
            bool expected = false;
            if (!busy_.compare_exchange_strong(expected, true))
                return;
            {
                std::lock_guard<SlimMutex> lock(mutex_);
                deliverer_ = GetCurrentThreadId();
            }
            while (pending_.exchange(false)) {
                CBlockReaderCallback* cb = callback_.load();
                if (!cb)
                    continue;
                try {
                    cb->OnDataAvailable(FALSE);
                } catch (...) {
                }
            }
            {
                std::lock_guard<SlimMutex> lock(mutex_);
                deliverer_ = 0;
                busy_ = false;
                WakeAllConditionVariable(&idle_);
            }
            if (!pending_)
                return;
        }
    }

    // Waits (bounded) until no other thread is inside the callback.
    void WaitNoDelivery()
    {
        std::unique_lock<SlimMutex> lock(mutex_);
        WaitNoDeliveryLocked(lock);
    }

protected:
    void* QueryOther(REFIID iid) override
    {
        if (iid == IID_IBlockReader)
            return static_cast<IBlockReader*>(this);
        return iid == IID_Reader ? this : nullptr;
    }

public:
    static const GUID IID_Reader;

private:
    HRESULT TakeLocked(CommDataBlock** out)
    {
        *out = nullptr;
        if (fifo_.empty()) {
            FoundEmpty();
            return BLOCKQ_E_EMPTY;
        }
        *out = fifo_.front();
        fifo_.pop_front();
        Removed();
        return S_OK;
    }
    // Each event call is a round trip to the server (tens of microseconds
    // under Wine, more than a block's work), so takers and writers wait on
    // the lock's conditions, and the data event, once someone has asked for
    // it, is set by the block that ends an empty spell and reset by the next
    // look that finds the reader empty. Under mutex_.
    void Added()
    {
        count_ = int(fifo_.size());
        if (dataWaiters_)
            WakeAllConditionVariable(&data_);
        if (eventShared_ && !dataSignalled_) {
            SetEvent(event_);
            dataSignalled_ = true;
        }
    }
    void Removed()
    {
        count_ = int(fifo_.size());
        // A waiting writer is woken once half the room is free: it then puts
        // many blocks per wake rather than one.
        if (roomWaiters_ && count_ <= capacity_ / 2)
            WakeAllConditionVariable(&room_);
    }
    void FoundEmpty()
    {
        if (dataSignalled_) {
            ResetEvent(event_);
            dataSignalled_ = false;
        }
    }
    // Spins for a short while as long as waiting holds; true when it stopped
    // holding. A producer and consumer in step never touch the events.
    template <class Pred>
    static bool SpinWhile(Pred waiting)
    {
        LARGE_INTEGER frequency, start, now;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        const LONGLONG limit = frequency.QuadPart / 1000000 * kSpinMicroseconds;
        for (int i = 0; waiting(); ++i) {
            if ((i & 63) == 63) {
                QueryPerformanceCounter(&now);
                if (now.QuadPart - start.QuadPart > limit)
                    return false;
                SwitchToThread();
            }
            YieldProcessor();
        }
        return true;
    }
    static const int kSpinMicroseconds = 50;
    static constexpr DWORD kAbortPollMs = 20;
    void WaitNoDeliveryLocked(std::unique_lock<SlimMutex>& lock)
    {
        const DWORD self = GetCurrentThreadId();
        // The bound keeps a stuck callback from hanging the caller for good.
        const DWORD start = GetTickCount(), bound = 10000;
        while (deliverer_ != 0 && deliverer_ != self) {
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= bound)
                break;
            SleepConditionVariableSRW(&idle_, mutex_.native(), bound - elapsed, 0);
        }
    }

    SlimMutex mutex_;
    CONDITION_VARIABLE idle_ = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE data_ = CONDITION_VARIABLE_INIT;   // a block arrived, for WaitBlock
    int dataWaiters_ = 0;
    bool eventShared_ = false;   // GetEvent was asked: event_ follows the blocks
    std::deque<CommDataBlock*> fifo_;
    int capacity_ = BLOCK_QUEUE_DEFAULT_CAPACITY;
    int depth_ = 0;
    HANDLE event_;
    CONDITION_VARIABLE room_ = CONDITION_VARIABLE_INIT;   // room for a waiting writer
    bool dataSignalled_ = false;  // event_ is created unset
    int roomWaiters_ = 0;
    std::atomic<int> count_{0};   // fifo_'s size, read without the lock by spinners
    std::atomic<CBlockReaderCallback*> callback_{nullptr};
    std::atomic<bool> pending_{false};
    std::atomic<bool> busy_{false};
    DWORD deliverer_ = 0;
};

// {0A0DC0C4-D49A-44A1-88E6-771DAAB629DC}: finds our own objects behind an interface.
const GUID Reader::IID_Reader = {0x0A0DC0C4, 0xD49A, 0x44A1, {0x88, 0xE6, 0x77, 0x1D, 0xAA, 0xB6, 0x29, 0xDC}};
// {E98DBE7C-5683-4A40-8B6E-566809F02121}
const GUID IID_Writer = {0xE98DBE7C, 0x5683, 0x4A40, {0x8B, 0x6E, 0x56, 0x68, 0x09, 0xF0, 0x21, 0x21}};

Writer::~Writer()
{
    std::lock_guard<SlimMutex> lock(g_topology);
    SetTarget(nullptr);
}

void Writer::SetTarget(Reader* r)
{
    if (r)
        r->AddRef();
    if (target)
        target->Release();
    target = r;
}

void* Writer::QueryOther(REFIID iid)
{
    if (iid == IID_IBlockWriter)
        return static_cast<IBlockWriter*>(this);
    return iid == IID_Writer ? this : nullptr;
}

HRESULT Writer::Put(CommDataBlock* block, bool freeOnRefusal)
{
    ComPtr<Reader> r;
    HRESULT hr;
    {
        std::lock_guard<SlimMutex> lock(g_topology);
        if (!target) {
            hr = BLOCKQ_E_NOTCONNECTED;
        } else {
            r = ComPtr<Reader>(target);
            hr = target->Push(block);
        }
    }
    if (hr == S_OK) {
        if (r->HasCallback())
            r->Deliver();   // on the producer's thread
    } else if (freeOnRefusal) {
        FreeBlock(block);
    }
    return hr;
}

HRESULT Writer::PutBlock(CommDataBlock* block)
{
    if (!block)
        return E_POINTER;
    return Put(block, true);
}

HRESULT Writer::PutBlockWait(CommDataBlock* block, DWORD ms, HANDLE abortEvent)
{
    if (!block)
        return E_POINTER;
    DWORD start = GetTickCount();
    for (;;) {
        HRESULT hr = Put(block, false);
        if (hr != BLOCKQ_E_FULL)
            return hr;
        ComPtr<Reader> r;
        {
            std::lock_guard<SlimMutex> lock(g_topology);
            r = ComPtr<Reader>(target);
        }
        DWORD elapsed = GetTickCount() - start;
        if (!r || (ms != INFINITE && elapsed >= ms))
            return HRESULT_FROM_WIN32(WAIT_TIMEOUT);
        // Wake now and then: the target may change under a splice.
        DWORD slice = ms == INFINITE ? 50 : std::min<DWORD>(50, ms - elapsed);
        bool aborted = false;
        r->WaitRoom(slice, abortEvent, aborted);
        if (aborted)
            return E_ABORT;
    }
}

HRESULT Writer::GetPending(int* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard<SlimMutex> lock(g_topology);
    *count = target ? target->Count() : 0;
    return S_OK;
}

template <class T>
T* Own(IUnknown* p, const GUID& iid)
{
    void* out = nullptr;
    if (!p || FAILED(p->QueryInterface(iid, &out)))
        return nullptr;
    static_cast<IUnknown*>(out)->Release();   // the caller keeps its own reference
    return static_cast<T*>(out);
}

// Our own objects behind two interfaces; false when either is not one of ours.
bool Ends(IBlockWriter* writer, IBlockReader* reader, Writer*& w, Reader*& r)
{
    w = Own<Writer>(writer, IID_Writer);
    r = Own<Reader>(reader, Reader::IID_Reader);
    return w && r;
}

class Queue : public ComObject<IBlockQueue> {
    struct Stage {
        ComPtr<Writer> writer;
        ComPtr<Reader> reader;
    };

public:
    ~Queue() override { Disconnect(); }

    HRESULT STDMETHODCALLTYPE Init(int capacity) override
    {
        if (capacity < 1 || capacity > 65536)
            return E_INVALIDARG;
        capacity_ = capacity;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Connect(IBlockWriter* producer, IBlockReader* consumer) override
    {
        Writer* w;
        Reader* r;
        if (!Ends(producer, consumer, w, r))
            return E_INVALIDARG;
        std::lock_guard<SlimMutex> lock(g_topology);
        if (producer_ || w->target)
            return E_UNEXPECTED;   // already joined
        producer_ = ComPtr<Writer>(w);
        consumer_ = ComPtr<Reader>(r);
        r->SetCapacity(capacity_);
        w->SetTarget(r);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Disconnect() override
    {
        // References are dropped after the lock: a last release of a writer takes it.
        ComPtr<Reader> consumer;
        ComPtr<Writer> producer;
        std::vector<Stage> undone;
        {
            std::lock_guard<SlimMutex> lock(g_topology);
            if (!producer_)
                return S_FALSE;
            // Undo the splices, newest first, so held blocks reach the consumer.
            while (!stages_.empty())
                undone.push_back(DetachLocked(stages_.size() - 1));
            producer_->SetTarget(nullptr);
            producer = producer_;
            producer_.Reset();
            consumer = consumer_;
            consumer_.Reset();
        }
        // A delivery in progress ends before the consumer's owner goes on.
        consumer->WaitNoDelivery();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Attach(IBlockWriter* writer, IBlockReader* reader) override
    {
        Writer* w;
        Reader* r;
        if (!Ends(writer, reader, w, r))
            return E_INVALIDARG;
        std::lock_guard<SlimMutex> lock(g_topology);
        if (!producer_)
            return BLOCKQ_E_NOTCONNECTED;
        if (w->target || w == producer_.Get() || r == consumer_.Get())
            return E_UNEXPECTED;
        for (auto& s : stages_)
            if (s.writer.Get() == w || s.reader.Get() == r)
                return E_UNEXPECTED;
        // producer -> r ; w -> what the producer fed before.
        r->SetCapacity(capacity_);
        w->SetTarget(producer_->target);
        producer_->SetTarget(r);
        stages_.push_back(Stage{ComPtr<Writer>(w), ComPtr<Reader>(r)});
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Detach(IBlockWriter* writer, IBlockReader* reader) override
    {
        Writer* w;
        Reader* r;
        Ends(writer, reader, w, r);
        Stage undone;
        std::lock_guard<SlimMutex> lock(g_topology);
        for (size_t i = 0; i < stages_.size(); ++i)
            if (stages_[i].writer.Get() == w && stages_[i].reader.Get() == r) {
                undone = DetachLocked(i);   // released after the lock, declared before it
                return S_OK;
            }
        return E_INVALIDARG;
    }

protected:
    void* QueryOther(REFIID iid) override
    {
        return iid == IID_IBlockQueue ? static_cast<IBlockQueue*>(this) : nullptr;
    }

private:
    // Answers the stage taken out, to be released after the lock.
    Stage DetachLocked(size_t i)
    {
        Writer* w = stages_[i].writer.Get();
        Reader* r = stages_[i].reader.Get();
        // Whoever feeds r now feeds what w fed; r's blocks follow those already there.
        Writer* feeder = producer_->target == r ? producer_.Get() : nullptr;
        for (auto& s : stages_)
            if (s.writer->target == r)
                feeder = s.writer.Get();
        Reader* next = w->target;
        if (feeder)
            feeder->SetTarget(next);
        if (next)
            r->MoveAllTo(next);
        w->SetTarget(nullptr);
        Stage taken = stages_[i];
        stages_.erase(stages_.begin() + i);
        return taken;
    }

    int capacity_ = BLOCK_QUEUE_DEFAULT_CAPACITY;
    ComPtr<Writer> producer_;
    ComPtr<Reader> consumer_;
    std::vector<Stage> stages_;
};

}  // namespace

IUnknown* CreateQueueObject(REFIID iid)
{
    if (iid == IID_IBlockWriter)
        return static_cast<IBlockWriter*>(new Writer);
    if (iid == IID_IBlockReader)
        return static_cast<IBlockReader*>(new Reader);
    return static_cast<IBlockQueue*>(new Queue);
}

}  // namespace svc
