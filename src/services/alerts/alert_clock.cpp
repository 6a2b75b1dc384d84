/*
 * Runs callbacks on single-shot Qt timers held in a map by id, where an entry lasts until its
 * callback fires or is cancelled.
 */
#include "services/alerts/alert_clock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <map>

namespace orv {

namespace {

class QtAlertClock final : public AlertClock
{
public:
    QtAlertClock() { m_started.start(); }

    qint64 nowMs() const override { return m_started.elapsed(); }

    Id after(qint64 ms, std::function<void()> fn) override
    {
        // Counts from 1, so callers can use 0 for "no timer".
        const Id id = ++m_next;
        auto *timer = new QTimer(&m_owner);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &m_owner, [this, id, fn = std::move(fn)] {
            const auto it = m_timers.find(id);
            if (it == m_timers.end())
                return;
            // Deletion is deferred because this runs inside the timer's own signal. The entry goes
            // before fn runs, so fn may cancel its own id without effect or book a new callback.
            it->second->deleteLater();
            m_timers.erase(it);
            fn();
        });
        m_timers.emplace(id, timer);
        // QTimer takes an int: -5 becomes 0, and longer delays stop at 2147483647 ms.
        timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
        return id;
    }

    void cancel(Id id) override
    {
        const auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->stop();
        it->second->deleteLater();
        m_timers.erase(it);
    }

private:
    QElapsedTimer m_started;
    QObject m_owner;
    std::map<Id, QTimer *> m_timers;
    Id m_next = 0;
};

} // namespace

AlertClock &AlertClock::system()
{
    static QtAlertClock clock;
    return clock;
}

} // namespace orv
