#pragma once

#include "money/money.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace orv {

// An exact decimal number: digits × 10^−scale, for the figures that are no amount but take part in
// one (a unit price finer than a tiyin, a quantity, a percentage). A real enters through the shortest
// text that reads back as it, which is the number as written: 1.005 is 1005 × 10^−3, not the binary
// 1.00499… Money computed from one is rounded once, by toMoney().
class DecimalNumber
{
public:
    DecimalNumber() = default;
    DecimalNumber(BigInt digits, int scale);
    DecimalNumber(qint64 whole); // NOLINT(google-explicit-constructor): 12 is the number 12
    // Not finite → zero.
    static DecimalNumber of(double x);
    static DecimalNumber of(const Money &m);
    // [+-]? (digits [. digits*] | . digits), nothing else; none for any other text.
    static std::optional<DecimalNumber> parse(QStringView text);

    const BigInt &digits() const { return m_digits; }
    int scale() const { return m_scale; }
    // The digits over a scale at least scale(): the same number, more decimals.
    BigInt digitsAt(int scale) const;
    int sign() const { return m_digits.sign(); }
    bool isPositive() const { return sign() > 0; }
    bool isNegative() const { return sign() < 0; }
    // For drawing and the like only; every figure shown or sent is computed from the exact value.
    double toDouble() const;
    // The value in whole tiyin (a number of soʻm), halves away from zero: 1.005 gives 1.01.
    Money toMoney() const;
    // The value to `places` decimals, halves away from zero (12.25 to one place is 12.3).
    DecimalNumber roundedTo(int places) const;
    // Plain digits with a point and no trailing zeros after it: "12.5", "-0.05", "4000000". The wire
    // and text form.
    QString toString() const;

    DecimalNumber operator+(const DecimalNumber &o) const;
    DecimalNumber operator-(const DecimalNumber &o) const;
    DecimalNumber operator*(const DecimalNumber &o) const;
    friend bool operator==(const DecimalNumber &a, const DecimalNumber &b) { return (a - b).sign() == 0; }
    friend std::strong_ordering operator<=>(const DecimalNumber &a, const DecimalNumber &b)
    {
        const int s = (a - b).sign();
        return s < 0   ? std::strong_ordering::less
               : s > 0 ? std::strong_ordering::greater
                       : std::strong_ordering::equal;
    }

private:
    BigInt m_digits;
    int m_scale = 0;
};

} // namespace orv
