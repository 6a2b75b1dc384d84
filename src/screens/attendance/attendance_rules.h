#pragma once

#include "l10n/l10n.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace orv {

// The attendance screen's own small text table: the text of the language, else the Uzbek text,
// else the key itself.
QString attendanceText(const char *key, AppLang lang);
QString attendanceText(const char *key);

// Minutes as "h:mm", rounded to the nearest whole minute (125 → "2:05", 600 → "10:00"); a negative
// value keeps its sign.
QString attendanceHm(double minutes);
// A time of day in the machine's local zone, "HH:mm"; "—" without one.
QString attendanceClock(const std::optional<QDateTime> &time);
// The last day the list asks for: the month's last day, or today when that lies after today.
QDate attendanceTo(int year, int month, const QDate &today);

} // namespace orv
