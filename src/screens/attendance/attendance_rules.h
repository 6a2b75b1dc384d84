#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace orv {

// Minutes as "h:mm", rounded to the nearest whole minute (125 → "2:05", 600 → "10:00"); a negative
// value keeps its sign.
QString attendanceHm(double minutes);
// A time of day in the machine's local zone, "HH:mm"; "—" without one.
QString attendanceClock(const std::optional<QDateTime> &time);
// The last day the list asks for: the month's last day, or today when that lies after today.
QDate attendanceTo(int year, int month, const QDate &today);

} // namespace orv
