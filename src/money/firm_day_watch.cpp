/*
 * Announces a change of the firm's day through one shared watch, made on first use. Its
 * single-shot timer runs check(), which compares today with the stored day, emits on a difference
 * and arms the timer again.
 */
#include "money/firm_day_watch.h"

#include "money/firm_clock.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace orv {

namespace {

std::chrono::milliseconds g_pollInterval{60'000};

QPointer<FirmDayWatch> &theWatch()
{
    static QPointer<FirmDayWatch> watch;
    return watch;
}

} // namespace

FirmDayWatch::FirmDayWatch(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_day(firmToday())
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &FirmDayWatch::check);
    arm();
}

FirmDayWatch &FirmDayWatch::instance()
{
    QPointer<FirmDayWatch> &watch = theWatch();
    // The application owns the watch. Once it is deleted the QPointer reads null, and the next
    // call makes a new one.
    if (!watch)
        watch = new FirmDayWatch(QCoreApplication::instance());
    return *watch;
}

QMetaObject::Connection FirmDayWatch::follow(QObject *context, std::function<void(const QDate &)> then)
{
    return connect(&instance(), &FirmDayWatch::dayChanged, context, std::move(then));
}

void FirmDayWatch::setPollInterval(std::chrono::milliseconds interval)
{
    // Kept at 1 ms or more because the clamp in arm() needs an upper bound no lower than 1.
    g_pollInterval = std::max(interval, std::chrono::milliseconds(1));
    if (QPointer<FirmDayWatch> &watch = theWatch())
        watch->arm();
}

void FirmDayWatch::check()
{
    const QDate today = firmToday();
    if (today != m_day) {
        m_day = today;
        Q_EMIT dayChanged(today);
    }
    arm();
}

void FirmDayWatch::arm()
{
    // A second past the firm's next midnight by the process clock, or sooner by the poll interval.
    const QDateTime now = Clock::current().now();
    // With the default interval the wait at noon is 60 s, and ten seconds before midnight it is 11
    // s.
    const qint64 untilMidnight = now.msecsTo(firmMoment(firmClock(now).date().addDays(1), QTime(0, 0))) + 1000;
    const qint64 wait = std::clamp<qint64>(untilMidnight, 1, g_pollInterval.count());
    m_timer->start(std::chrono::milliseconds(wait));
}

} // namespace orv
