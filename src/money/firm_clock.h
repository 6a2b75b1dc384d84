#pragma once

#include <QDateTime>

namespace orv {

// The firm's clock: Tashkent, UTC+5 without daylight saving, the zone of meeting times. Every day, month,
// year and time of day the program shows or decides is on it, whatever the machine's zone; this file and
// platform/ are the only places that read the machine's calendar (tests/tree/firm_clock_test.cpp).
//
// How a time travels: what the wire sends is read onto the firm's clock once, by Fmt::parseDate (a value
// with a zone is converted, a date or a time without one is the firm's wall clock as written); "now"
// (Clock) is an instant on the machine's clock, which Fmt::time, Fmt::dateTime and firmDay convert when
// they show it; a value with a zone of its own is shown from its own fields. So nothing converts a second
// time, and nothing calls toLocalTime().
inline constexpr int kFirmOffsetSecs = 5 * 3600;

// The same instant on the firm's wall clock (fixed UTC+5); an invalid value stays invalid.
QDateTime firmClock(const QDateTime &d);

// A value as the firm's wall clock reads it: one on the machine's clock ("now", a value the program built
// on it) converted, one with a zone of its own (read from the wire, UTC, an offset) as it stands.
QDateTime onFirmsClock(const QDateTime &d);

// The firm's calendar day of a value, as the screens show it (onFirmsClock's date). The day the books
// date what happens at that moment.
QDate firmDay(const QDateTime &d);

// Today on the firm's clock (the process clock read on the firm's wall clock): the business day, whatever
// the machine's zone says. Between the firm's midnight and the machine's the two differ by a day.
QDate firmToday();

// The moment `time` of `day` on the firm's wall clock.
QDateTime firmMoment(const QDate &day, const QTime &time);

} // namespace orv
