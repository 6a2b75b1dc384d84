/*
 * Formats attendance minutes and times for display and bounds the end of a month's date range,
 * replacing unusable input with a fallback.
 */
#include "screens/attendance/attendance_rules.h"

#include "money/firm_clock.h"
#include "money/format.h"

#include <algorithm>
#include <cmath>

namespace orv {

QString attendanceHm(double minutes)
{
    if (!std::isfinite(minutes))
        minutes = 0;
    // Bounded so that a wild server value cannot overflow the integer maths.
    const double clamped = std::clamp(minutes, -1e9, 1e9);
    const long long m = std::llround(clamped);
    // The sign is split off first, so -125 gives a = 125 and reads "-2:05".
    const long long a = m < 0 ? -m : m;
    return QStringLiteral("%1%2:%3")
        .arg(m < 0 ? QStringLiteral("-") : QString())
        .arg(a / 60)
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

QString attendanceClock(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return QStringLiteral("—");
    return Fmt::time(firmClock(*time));
}

QDate attendanceTo(int year, int month, const QDate &today)
{
    // Month 13, for one, makes an invalid date and yields today.
    const QDate first(year, month, 1);
    if (!first.isValid())
        return today;
    const QDate last(year, month, first.daysInMonth());
    return last > today ? today : last;
}

} // namespace orv
