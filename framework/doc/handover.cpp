/*
 * Passes a data block from a worker thread to a window's thread and keeps the sender waiting until
 * the block is done with or the session closes. Deliver lists a token and posts the message; the
 * receiver calls Claim before using the buffer and Complete afterwards. The lock guards the token
 * list and the claimed flags, while a manual-reset event announces closing to every waiter and
 * stays set.
 */
#include "handover.h"

#include <algorithm>

// A block whose processing began before the session closed is waited for at
// most this long; the UI thread finishes it unless it is itself stuck.
static const DWORD kClaimedGraceMs = 10000;

CBlockHandover::CBlockHandover() : m_closing(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CBlockHandover::~CBlockHandover()
{
    Close();
    CloseHandle(m_closing);
}

CBlockHandover::Token* CBlockHandover::FindLocked(void* buffer, bool claimed)
{
    for (Token* t : m_pending)
        if (t->buffer == buffer && t->claimed == claimed)
            return t;
    return nullptr;
}

void CBlockHandover::EraseLocked(Token* token)
{
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), token), m_pending.end());
}

CBlockHandover::Result CBlockHandover::Deliver(HWND target, UINT message, void* buffer, int length)
{
    if (IsClosed())
        return Closed;
    // The token lives on the sender's stack, so it must be off the list before Deliver returns.
    Token token = {buffer, length, CreateEventA(nullptr, TRUE, FALSE, nullptr), false};
    if (!token.done)
        return PostFailed;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_pending.push_back(&token);
    }
    Result result = Processed;
    if (!target || !PostMessageA(target, message, WPARAM(length), LPARAM(buffer))) {
        std::lock_guard<std::mutex> g(m_lock);
        EraseLocked(&token);
        result = PostFailed;
    } else {
        HANDLE waits[2] = {token.done, m_closing};
        DWORD w = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        // If both events are set, the wait reports the lower index, so a finished block counts as
        // processed even during closing.
        if (w != WAIT_OBJECT_0) {
            bool inUse;
            {
                std::lock_guard<std::mutex> g(m_lock);
                // Claim takes the same lock, so a block found unclaimed here and erased can no
                // longer be claimed.
                inUse = WaitForSingleObject(token.done, 0) != WAIT_OBJECT_0 && token.claimed;
                if (!inUse)
                    EraseLocked(&token);   // the message, when it comes, finds nothing
            }
            if (inUse && WaitForSingleObject(token.done, kClaimedGraceMs) != WAIT_OBJECT_0) {
                std::lock_guard<std::mutex> g(m_lock);
                EraseLocked(&token);
            }
            // Checked again because Complete may have run just before the token was erased.
            result = WaitForSingleObject(token.done, 0) == WAIT_OBJECT_0 ? Processed : Closed;
        }
    }
    CloseHandle(token.done);
    return result;
}

BOOL CBlockHandover::Claim(void* buffer, int length)
{
    std::lock_guard<std::mutex> g(m_lock);
    Token* t = FindLocked(buffer, false);
    // A stale message whose length does not match the listed block is refused.
    if (!t || t->length != length)
        return FALSE;
    t->claimed = true;
    return TRUE;
}

BOOL CBlockHandover::Complete(void* buffer)
{
    std::lock_guard<std::mutex> g(m_lock);
    Token* t = FindLocked(buffer, true);
    if (!t)
        return FALSE;
    EraseLocked(t);
    SetEvent(t->done);   // last touch: the sender may free the token now
    return TRUE;
}

BOOL CBlockHandover::IsClaimed(void* buffer)
{
    std::lock_guard<std::mutex> g(m_lock);
    return FindLocked(buffer, true) != nullptr;
}

void CBlockHandover::Close()
{
    SetEvent(m_closing);
}

BOOL CBlockHandover::IsClosed() const
{
    return WaitForSingleObject(m_closing, 0) == WAIT_OBJECT_0;
}

BOOL CBlockHandover::PauseUnlessClosed(DWORD ms) const
{
    // TRUE means the full time passed; closing ends the pause early with FALSE.
    return WaitForSingleObject(m_closing, ms) == WAIT_TIMEOUT;
}

int CBlockHandover::PendingCount()
{
    std::lock_guard<std::mutex> g(m_lock);
    return int(m_pending.size());
}
