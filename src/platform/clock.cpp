/*
 * Hands out the process-wide clock through an atomic pointer, falling back to one shared system
 * clock while none is installed.
 */
#include "platform/clock.h"

#include <atomic>

namespace orv {

namespace {
// Not owned: an installed clock must outlive its use through current().
std::atomic<const Clock *> g_currentClock{nullptr};
}

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

const Clock &Clock::system()
{
    static const Clock clock;
    return clock;
}

const Clock &Clock::current()
{
    const Clock *c = g_currentClock.load(std::memory_order_acquire);
    return c ? *c : system();
}

void Clock::setCurrent(const Clock *clock)
{
    // Release pairs with the acquire in current(), so a reader sees the clock fully built.
    g_currentClock.store(clock, std::memory_order_release);
}

} // namespace orv
