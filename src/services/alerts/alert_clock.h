#pragma once

#include <QtGlobal>

#include <functional>

namespace orv {

// The time the alert calls run on: a monotonic "now" and one-shot callbacks. The program uses Qt's
// timers; tests drive a fake that moves time by hand, so ringing for 45 s takes no wall time.
class AlertClock
{
public:
    using Id = quint64;

    virtual ~AlertClock() = default;
    // Milliseconds on a clock that never goes back.
    virtual qint64 nowMs() const = 0;
    // Runs `fn` once, `ms` from now, unless cancelled first; never 0.
    virtual Id after(qint64 ms, std::function<void()> fn) = 0;
    // Cancels a callback not yet run; an unknown or spent id is ignored.
    virtual void cancel(Id id) = 0;

    // Qt's timers on the UI thread's event loop.
    static AlertClock &system();
};

} // namespace orv
