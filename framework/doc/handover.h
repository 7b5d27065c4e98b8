// Hand-over of received blocks from a sending thread to the UI thread.
//
// Every block gets its own completion token. The sender posts the block's
// message and waits on that token or on the closing event; only the
// processing of that very block (claimed by its message) completes the
// token, so a byte run that reaches the emulator another way (echo,
// offline injection, replay of another block) never releases a waiter.
// A post that fails skips the wait. After Close every waiter returns and
// new deliveries fail at once; a block whose processing has already begun
// is waited for, so its buffer is never freed while in use.
#pragma once

#include <windows.h>

#include <mutex>
#include <vector>

class CBlockHandover {
public:
    CBlockHandover();
    ~CBlockHandover();
    CBlockHandover(const CBlockHandover&) = delete;
    CBlockHandover& operator=(const CBlockHandover&) = delete;

    enum Result { Processed, PostFailed, Closed };

    // Sending thread: posts message (wParam length, lParam buffer) to target
    // and waits until the UI thread has processed this block.
    Result Deliver(HWND target, UINT message, void* buffer, int length);

    // UI thread, on the message: TRUE when (buffer, length) is a block still
    // waiting for its processing, which now begins. FALSE for a stale or
    // foreign message: the buffer must not be touched.
    BOOL Claim(void* buffer, int length);
    // UI thread: the processing of the claimed block at buffer has ended.
    // FALSE (and nothing released) when no claimed block has that buffer.
    BOOL Complete(void* buffer);
    // TRUE when a claimed, not yet completed block has that buffer.
    BOOL IsClaimed(void* buffer);

    // Wakes every waiter; later deliveries answer Closed.
    void Close();
    BOOL IsClosed() const;
    // Waits up to ms on the closing event (the pause between blocks).
    BOOL PauseUnlessClosed(DWORD ms) const;

    // Blocks posted and not yet completed or abandoned.
    int PendingCount();

private:
    struct Token {
        void* buffer;
        int length;
        HANDLE done;
        bool claimed;
    };
    Token* FindLocked(void* buffer, bool claimed);
    void EraseLocked(Token* token);

    std::mutex m_lock;
    std::vector<Token*> m_pending;
    HANDLE m_closing;
};
