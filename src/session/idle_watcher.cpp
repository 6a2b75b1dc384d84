/*
 * Turns the application's input events into a last-activity time and compares it with a limit on a
 * repeating timer. start() arms the timer and the application-wide event filter; input seen by the
 * filter and a true keepAlive both go through touch(), and check() calls onIdle once the gap
 * reaches the limit. m_running gates both paths, while m_filtering tracks the filter apart from
 * it, because the filter stays installed after the watcher has fired.
 */
#include "session/idle_watcher.h"

#include "api/models/capabilities.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace orv {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

IdleWatcher::IdleWatcher(std::function<bool()> keepAlive, std::function<void()> onActivity,
                         std::function<void()> onIdle, std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent), m_keepAlive(std::move(keepAlive)), m_onActivity(std::move(onActivity)),
      m_onIdle(std::move(onIdle)), m_limit(limit), m_lastActivity(Clock::current().now()),
      m_timer(new QTimer(this))
{
    m_timer->setInterval(kCheckInterval);
    connect(m_timer, &QTimer::timeout, this, &IdleWatcher::check);
}

IdleWatcher::~IdleWatcher()
{
    stop();
}

std::chrono::milliseconds IdleWatcher::limitFor(const Capabilities &caps)
{
    const qint64 seconds = caps.policy.idleLockSeconds;
    if (seconds <= 0)
        return kDefaultLimit;
    return std::chrono::seconds(seconds);
}

void IdleWatcher::setCheckInterval(std::chrono::milliseconds interval)
{
    m_timer->setInterval(interval);
}

std::chrono::milliseconds IdleWatcher::checkInterval() const
{
    return m_timer->intervalAsDuration();
}

void IdleWatcher::start()
{
    m_running = true;
    // Without this reset, a restart after firing would still see the old gap and fire at the first
    // check.
    m_lastActivity = Clock::current().now();
    m_timer->start();
    if (!m_filtering && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filtering = true;
    }
}

void IdleWatcher::stop()
{
    m_running = false;
    m_timer->stop();
    // The application object may already be gone when the destructor gets here.
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_filtering = false;
}

void IdleWatcher::touch()
{
    m_lastActivity = Clock::current().now();
    if (m_onActivity)
        m_onActivity();
}

void IdleWatcher::check()
{
    if (!m_running)
        return;
    if (m_keepAlive && m_keepAlive()) {
        touch();
        return;
    }
    // Measured only on a tick, so firing can come up to about one interval late: with a 300 s
    // limit and 5 s checks, input 2 s after a tick is 298 s old sixty ticks on, and fires at 303
    // s.
    if (m_lastActivity.msecsTo(Clock::current().now()) >= m_limit.count()) {
        // Disarmed before the call, so that a start() made inside onIdle is not undone here.
        m_running = false;
        m_timer->stop();
        if (m_onIdle)
            m_onIdle();
    }
}

bool IdleWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (m_running && isInput(event->type()))
        touch();
    return QObject::eventFilter(watched, event);
}

} // namespace orv
