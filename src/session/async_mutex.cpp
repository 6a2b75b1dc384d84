/*
 * Passes one lock between coroutines: a free mutex is taken without suspending, a taken one queues
 * the caller, and releasing the guard wakes the oldest waiter.
 */
#include "session/async_mutex.h"

#include <QTimer>

namespace orv {

AsyncMutex::Guard &AsyncMutex::Guard::operator=(Guard &&other) noexcept
{
    if (this != &other) {
        // The lock held so far must go first, or overwriting the pointer would leave that mutex
        // locked for good.
        release();
        m_mutex = other.m_mutex;
        other.m_mutex = nullptr;
    }
    return *this;
}

void AsyncMutex::Guard::release()
{
    if (m_mutex) {
        AsyncMutex *mutex = m_mutex;
        // Cleared before unlocking, so a second release, such as the destructor's, does nothing.
        m_mutex = nullptr;
        mutex->unlock();
    }
}

bool AsyncMutex::Awaiter::await_ready() noexcept
{
    if (m_mutex.m_locked)
        return false;
    m_mutex.m_locked = true;
    return true;
}

void AsyncMutex::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    m_mutex.m_waiters.push_back(waiter);
}

void AsyncMutex::unlock()
{
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // Handed straight to the next waiter: it stays locked, so no newcomer can overtake the queue.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}

} // namespace orv
