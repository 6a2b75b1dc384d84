#include "money/decimal_number.h"

#include "l10n/text_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace orv {

namespace {

BigInt tenToThe(int n)
{
    BigInt p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

DecimalNumber::DecimalNumber(BigInt digits, int scale)
    : m_digits(std::move(digits))
    , m_scale(scale)
{
    // A negative scale is turned into real zeros: 15 with scale -2 becomes 1500 with scale 0.
    if (m_scale < 0) {
        m_digits *= tenToThe(-m_scale);
        m_scale = 0;
    }
}

DecimalNumber::DecimalNumber(qint64 whole)
    : m_digits(whole)
{}

DecimalNumber DecimalNumber::of(double x)
{
    if (!std::isfinite(x))
        return {};
    // The shortest digits that read back as x, in the form d.ddde±n.
    char buffer[64];
    // 1500 is written "1.5e+03", which gives digits 15, fraction 1 and exponent 3, so scale -2,
    // and the constructor makes that 1500.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    if (error != std::errc())
        return {};
    const std::string_view text(buffer, std::size_t(end - buffer));
    const std::size_t e = text.find('e');
    BigInt digits = 0;
    int fraction = 0;
    bool afterPoint = false;
    for (const char c : text.substr(0, e)) {
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            digits = digits * 10 + (c - '0');
            fraction += afterPoint ? 1 : 0;
        }
    }
    int exponent = 0;
    // For integers from_chars reads a minus but not a plus, so the plus is stepped over.
    if (e != std::string_view::npos)
        std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                        exponent);
    // The digit loop passes over the minus sign, so it is put back here.
    if (x < 0)
        digits = -digits;
    return DecimalNumber(std::move(digits), fraction - exponent);
}

DecimalNumber DecimalNumber::of(const Money &m)
{
    return DecimalNumber(m.minor(), 2);
}

std::optional<DecimalNumber> DecimalNumber::parse(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    BigInt digits = 0;
    int scale = 0, count = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A second point fails the digit test below and ends the parse. "5." and ".5" pass, while
        // "." and an empty text stop at the count check.
        if (c == u'.' && !point) {
            point = true;
        } else if (isAsciiDigit(c)) {
            digits = digits * 10 + int(c - u'0');
            scale += point ? 1 : 0;
            ++count;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0)
        return std::nullopt;
    return DecimalNumber(negative ? BigInt(-digits) : digits, scale);
}

BigInt DecimalNumber::digitsAt(int scale) const
{
    // A smaller scale does not round: the digits come back still over m_scale. A caller that needs
    // exactly that scale must round first, as toMoney() does.
    return scale <= m_scale ? m_digits : BigInt(m_digits * tenToThe(scale - m_scale));
}

double DecimalNumber::toDouble() const
{
    // The nearest real to the exact value: the decimal text read by the library.
    const std::string text = m_digits.str() + "e-" + std::to_string(m_scale);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // More digits than decimals means a magnitude of at least 1, so the value was too large;
    // otherwise it was too small. The minus sign in str() is no digit and is not counted.
    if (error == std::errc::result_out_of_range) {
        // Beyond every real, or below the smallest one.
        const bool large = qsizetype(m_digits.str().size()) - (m_digits < 0 ? 1 : 0) > m_scale;
        const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
        return m_digits < 0 ? -magnitude : magnitude;
    }
    return value;
}

Money DecimalNumber::toMoney() const
{
    // 12.5 passes roundedTo unchanged with scale 1, and digitsAt widens 125 to 1250. 1.005 is
    // rounded to 101.
    return Money::fromMinor(roundedTo(2).digitsAt(2));
}

DecimalNumber DecimalNumber::roundedTo(int places) const
{
    if (m_scale <= places)
        return *this;
    // 12.25 to one place has divisor 10: (1225 * 2 + 10) / 20 = 123, so 12.3. Negative places work
    // too: 1250 to -2 keeps 13, which the constructor turns into 1300.
    const BigInt divisor = tenToThe(m_scale - places);
    const bool negative = m_digits < 0;
    const BigInt magnitude = negative ? BigInt(-m_digits) : m_digits;
    // Half away from zero: add half the divisor to the magnitude, then cut.
    const BigInt kept = (magnitude * 2 + divisor) / (divisor * 2);
    return DecimalNumber(negative ? BigInt(-kept) : kept, places);
}

QString DecimalNumber::toString() const
{
    BigInt digits = m_digits;
    int scale = m_scale;
    // Zero loses all its decimals here and prints as "0".
    while (scale > 0 && digits % 10 == 0) {
        digits /= 10;
        --scale;
    }
    const bool negative = digits < 0;
    std::string text = (negative ? BigInt(-digits) : digits).str();
    if (scale > 0) {
        // -5 with scale 2 is padded from "5" to "005", so the point has a digit before it:
        // "-0.05".
        if (qsizetype(text.size()) <= scale)
            text.insert(0, std::size_t(scale + 1) - text.size(), '0');
        text.insert(text.size() - std::size_t(scale), 1, '.');
    }
    return QString::fromStdString((negative ? "-" : "") + text);
}

DecimalNumber DecimalNumber::operator+(const DecimalNumber &o) const
{
    // The coarser number is widened first: 1.5 + 0.25 adds 150 and 25 at scale 2.
    const int s = std::max(m_scale, o.m_scale);
    return DecimalNumber(digitsAt(s) + o.digitsAt(s), s);
}

DecimalNumber DecimalNumber::operator-(const DecimalNumber &o) const
{
    const int s = std::max(m_scale, o.m_scale);
    return DecimalNumber(digitsAt(s) - o.digitsAt(s), s);
}

DecimalNumber DecimalNumber::operator*(const DecimalNumber &o) const
{
    // No alignment is needed: 1.5 * 0.25 is 15 * 25 = 375 at scale 3, or 0.375.
    return DecimalNumber(m_digits * o.m_digits, m_scale + o.m_scale);
}

} // namespace orv
