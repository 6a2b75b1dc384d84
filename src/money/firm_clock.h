#pragma once

#include <QDateTime>

namespace orv {

// The firm's clock: Tashkent, UTC+5 without daylight saving, the zone of meeting times. Every time of
// day a screen shows is on it, whatever the machine's zone (Fmt::time and Fmt::dateTime convert a
// value on the machine's clock; a value with a zone of its own is shown from its own fields).
inline constexpr int kFirmOffsetSecs = 5 * 3600;

// The same instant on the firm's wall clock (fixed UTC+5); an invalid value stays invalid.
QDateTime firmClock(const QDateTime &d);

} // namespace orv
