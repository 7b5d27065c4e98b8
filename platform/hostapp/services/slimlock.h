// A lock of the system's slim kind. Contended, it waits on a futex under
// Wine, with no round trip to the server (this toolchain's std::mutex takes
// one whenever two threads meet, as a queue's producer and consumer do on
// every block).
#pragma once

#include <windows.h>

namespace svc {

class SlimMutex {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    bool try_lock() { return TryAcquireSRWLockExclusive(&lock_) != 0; }
    SRWLOCK* native() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace svc
