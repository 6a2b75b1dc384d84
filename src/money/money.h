#pragma once

#include <QString>

#include <boost/multiprecision/cpp_int.hpp>

#include <optional>
#include <stdexcept>

namespace orv {

using BigInt = boost::multiprecision::cpp_int;

// Money.parse's failure: text that is no amount.
class MoneyFormatError : public std::runtime_error
{
public:
    explicit MoneyFormatError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// An exact, immutable amount of tiyin (1 soʻm = 100 tiyin). Arithmetic never rounds or overflows.
class Money
{
public:
    Money() = default; // zero
    static Money fromMinor(BigInt minor);
    static Money som(qint64 n);
    static const Money &zero();

    // Soʻm as a real, rounded to tiyin from the real's exact binary value (an exact tie away from
    // zero); nothing for a value that is not finite or from 1e21 on (those print in exponent form and
    // are no amount).
    static std::optional<Money> fromReal(double som);
    static std::optional<Money> tryParse(QStringView text);
    // Throws MoneyFormatError with the localized "invalid amount" text.
    static Money parse(QStringView text);

    template<class Range>
    static Money sum(const Range &amounts)
    {
        Money total;
        for (const Money &m : amounts)
            total = total + m;
        return total;
    }

    const BigInt &minor() const { return m_minor; }

    Money operator+(const Money &o) const { return fromMinor(m_minor + o.m_minor); }
    Money operator-(const Money &o) const { return fromMinor(m_minor - o.m_minor); }
    Money operator-() const { return fromMinor(-m_minor); }
    Money &operator+=(const Money &o)
    {
        m_minor += o.m_minor;
        return *this;
    }
    Money &operator-=(const Money &o)
    {
        m_minor -= o.m_minor;
        return *this;
    }
    Money abs() const { return fromMinor(m_minor < 0 ? BigInt(-m_minor) : m_minor); }

    friend bool operator==(const Money &a, const Money &b) { return a.m_minor == b.m_minor; }
    friend std::strong_ordering operator<=>(const Money &a, const Money &b)
    {
        return a.m_minor < b.m_minor ? std::strong_ordering::less
               : b.m_minor < a.m_minor ? std::strong_ordering::greater
                                       : std::strong_ordering::equal;
    }
    int compareTo(const Money &o) const { return m_minor < o.m_minor ? -1 : (o.m_minor < m_minor ? 1 : 0); }

    bool isPositive() const { return m_minor > 0; }
    bool isNegative() const { return m_minor < 0; }
    bool isZero() const { return m_minor.is_zero(); }

    // Soʻm as a real number, for charts and percentages only.
    double toDouble() const;
    // other == 0 → 0; else this/other clamped into 0..1 (progress bars).
    double ratioOf(const Money &other) const;

    // "-1234.50": plain digits, a point, exactly two decimals. The wire and text form.
    QString toDecimalString() const;
    std::string toStdString() const;
    QString toString() const { return toDecimalString(); }

    // Whole soʻm of the absolute amount and the tiyin remainder (0..99), for formatting.
    BigInt wholeSomAbs() const;
    int tiyinAbs() const;
    // Whole soʻm of the absolute amount with the tiyin rounded, 50 and up away from zero: how a
    // figure shown without tiyin reads.
    BigInt roundedSomAbs() const;

private:
    BigInt m_minor;
};

std::size_t qHash(const Money &m, std::size_t seed = 0) noexcept;

} // namespace orv

template<>
struct std::hash<orv::Money>
{
    std::size_t operator()(const orv::Money &m) const noexcept { return orv::qHash(m); }
};
