#pragma once

#include <QDateTime>

namespace orv {

// The firm's clock: Tashkent, UTC+5 without daylight saving, the zone of meeting times. Every time of
// day a screen shows is on it, whatever the machine's zone (Fmt::time and Fmt::dateTime convert a
// value on the machine's clock; a value with a zone of its own is shown from its own fields).
inline constexpr int kFirmOffsetSecs = 5 * 3600;

// The same instant on the firm's wall clock (fixed UTC+5); an invalid value stays invalid.
QDateTime firmClock(const QDateTime &d);

// The firm's calendar day of a value, as the screens show it: a value on the machine's clock (the process
// clock, a time read from the wire) is read on the firm's clock, a value with a zone of its own (the
// firm's wall clock, UTC, an offset) by its own fields. The day the books date what happens at that moment.
QDate firmDay(const QDateTime &d);

// Today on the firm's clock (the process clock read on the firm's wall clock): the business day, whatever
// the machine's zone says. Between the firm's midnight and the machine's the two differ by a day.
QDate firmToday();

// The moment `time` of `day` on the firm's wall clock.
QDateTime firmMoment(const QDate &day, const QTime &time);

} // namespace orv
