/*
 * Moves times onto the firm's fixed UTC+5 clock and takes calendar days from it.
 */
#include "money/firm_clock.h"

#include "money/format.h"
#include "platform/clock.h"

#include <QTimeZone>

namespace orv {

QDateTime firmClock(const QDateTime &d)
{
    return d.isValid() ? d.toOffsetFromUtc(kFirmOffsetSecs) : d;
}

QDateTime onFirmsClock(const QDateTime &d)
{
    // A value that names the machine's zone explicitly counts as machine time too, just like plain
    // local time.
    const bool machineClock =
        d.timeSpec() == Qt::LocalTime || (d.timeSpec() == Qt::TimeZone && d.timeZone() == Fmt::localZone());
    return machineClock && d.isValid() ? firmClock(d) : d;
}

QDate firmDay(const QDateTime &d)
{
    return onFirmsClock(d).date();
}

QDate firmToday()
{
    // "Now" is an instant whatever clock it was read on.
    return firmClock(Clock::current().now()).date();
}

QDateTime firmMoment(const QDate &day, const QTime &time)
{
    // Midnight here is 19:00 UTC of the day before.
    return QDateTime(day, time, Qt::OffsetFromUTC, kFirmOffsetSecs);
}

} // namespace orv
