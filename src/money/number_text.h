#pragma once

#include <QString>

namespace orv {

// How every screen writes counts with a noun and fractional numbers (next to Fmt, in format.cpp).

// The form of a text with plural forms split at "|" that fits n: three forms follow the Russian rule
// (one, few, many), two are one and other, a single form is the text whole. The sign of n does not
// count: -1 takes the form of 1.
QString pluralOf(qint64 n, const QString &forms);

// A fraction as every screen writes it: rounded half away from zero to `places` digits after a decimal
// comma, the whole part grouped like amounts, a true minus sign; "—" when not finite.
QString decimalText(double value, int places = 1);

// decimalText() followed by "%".
QString percentText(double value, int places = 1);

} // namespace orv
