/*
 * Converts amounts between text, doubles and one exact big integer counting tiyin. tryParse cleans
 * the text, decides which mark is the decimal one and builds the count digit by digit; parse wraps
 * it and throws where it returns nothing. fromReal skips text and works on the bits of the double.
 * On the way out, the absolute count is split into whole soʻm and a remainder below 100, with the
 * sign handled apart.
 */
#include "money/money.h"

#include "l10n/text_rules.h"
#include "l10n/tr.h"

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>

namespace orv {

namespace {

bool equalsFold(QChar a, char16_t lower)
{
    return a.toLower().unicode() == lower;
}

// Removes one currency word at the very end (case-insensitive): so[ʻ'‘`]m, UZS or сум.
QStringView stripCurrency(QStringView t)
{
    const qsizetype n = t.size();
    if (n >= 3) {
        QStringView tail = t.right(3);
        if ((equalsFold(tail[0], u'u') && equalsFold(tail[1], u'z') && equalsFold(tail[2], u's'))
            || (equalsFold(tail[0], u'с') && equalsFold(tail[1], u'у') && equalsFold(tail[2], u'м')))
            return t.left(n - 3);
    }
    if (n >= 3 && equalsFold(t[n - 1], u'm')) {
        qsizetype o = n - 2;
        const char16_t mark = t[o].unicode();
        if (mark == 0x02BB || mark == u'\'' || mark == 0x2018 || mark == u'`')
            --o;
        // The apostrophe is optional, so plain "som" matches too. Skipping it can bring o down to
        // 0, hence the bound before t[o - 1] is read. For "12so'm" o goes from 4 to 3 and left(2)
        // keeps "12".
        if (o >= 1 && equalsFold(t[o], u'o') && equalsFold(t[o - 1], u's'))
            return t.left(o - 1);
    }
    return t;
}

BigInt digitsToBig(QStringView digits)
{
    // Eighteen digits stay below 10^18 and so fit qint64; longer runs take the slower big-integer
    // loop. Both loops expect ASCII digits only, which the scan in tryParse ensures.
    if (digits.size() <= 18) {
        qint64 v = 0;
        for (QChar c : digits)
            v = v * 10 + (c.unicode() - u'0');
        return BigInt(v);
    }
    BigInt v = 0;
    for (QChar c : digits)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

// The real's exact binary value times 100, rounded to a whole number, an exact tie away from zero.
BigInt realToTiyin(double x)
{
    int exp = 0;
    const double frac = std::frexp(x, &exp); // x = frac * 2^exp, 0.5 <= |frac| < 1
    // 53 significant bits as an integer: x = mant * 2^(exp - 53).
    const auto mant = static_cast<qint64>(std::ldexp(frac, 53));
    const int shift = exp - 53;
    BigInt num = BigInt(mant) * 100;
    if (shift >= 0)
        return num << shift;
    // Division truncates toward zero and leaves a negative remainder for a negative number, so the
    // tie test below would not fire. The sign is taken off first and put back at the end.
    const bool negative = num < 0;
    if (negative)
        num = -num;
    const BigInt den = BigInt(1) << (-shift);
    BigInt q = num / den;
    const BigInt r = num % den;
    // 0.125 is exact in binary: 12.5 tiyin leaves a remainder of half den and becomes 13. 1.005 is
    // stored slightly below its written value, so it gives 100 tiyin, not 101.
    if (r * 2 >= den)
        q += 1;
    return negative ? BigInt(-q) : q;
}

} // namespace

MoneyFormatError::MoneyFormatError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

Money Money::fromMinor(BigInt minor)
{
    Money m;
    m.m_minor = std::move(minor);
    return m;
}

Money Money::som(qint64 n)
{
    return fromMinor(BigInt(n) * 100);
}

const Money &Money::zero()
{
    static const Money z;
    return z;
}

std::optional<Money> Money::fromReal(double som)
{
    // This test has to precede realToTiyin: NaN or infinity has no mantissa that could be cast to
    // qint64.
    if (!std::isfinite(som) || std::fabs(som) >= 1e21)
        return std::nullopt;
    return fromMinor(realToTiyin(som));
}

std::optional<Money> Money::tryParse(QStringView text)
{
    // Every white-space character goes (grouped amounts lose their separators), "−" becomes "-".
    QString t;
    t.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isEcmaSpace(u))
            continue;
        t.append(u == 0x2212 ? QChar(u'-') : c);
    }
    // v only views the buffer of t, so t must stay unchanged from here on.
    QStringView v = stripCurrency(t);
    if (v.isEmpty())
        return std::nullopt;

    // A lone comma is the decimal mark; with a point present, commas group thousands.
    const bool hasComma = v.contains(u',');
    const bool hasPoint = v.contains(u'.');
    QString normalized;
    // "1,234.50" becomes "1234.50", while "1,5" becomes "1.5". Several commas without a point turn
    // into several points, and the scan below rejects them.
    if (hasComma) {
        normalized.reserve(v.size());
        for (QChar c : v) {
            if (c == u',') {
                if (!hasPoint)
                    normalized.append(u'.');
            } else {
                normalized.append(c);
            }
        }
        v = normalized;
    }

    // [+-]? digits+ (. digits*)?  — only the first two decimals count; the rest is cut, not rounded.
    qsizetype i = 0;
    const qsizetype n = v.size();
    bool negative = false;
    // v[0] exists: v was not empty, and the rewrite of commas leaves at least one point in its
    // place.
    if (v[0] == u'+' || v[0] == u'-') {
        negative = v[0] == u'-';
        ++i;
    }
    const qsizetype wholeStart = i;
    while (i < n && isAsciiDigit(v[i].unicode()))
        ++i;
    // At least one whole digit is required, so ".5" and "-" fail, while "5." passes with zero
    // tiyin.
    if (i == wholeStart)
        return std::nullopt;
    const QStringView whole = v.mid(wholeStart, i - wholeStart);
    int tiyin = 0;
    if (i < n) {
        if (v[i] != u'.')
            return std::nullopt;
        ++i;
        int kept = 0;
        while (i < n && isAsciiDigit(v[i].unicode())) {
            if (kept < 2) {
                tiyin = tiyin * 10 + (v[i].unicode() - u'0');
                ++kept;
            }
            ++i;
        }
        if (i != n)
            return std::nullopt;
        // A single decimal digit means tens of tiyin: "1,5" has tiyin 5 here, which must become
        // 50.
        if (kept == 1)
            tiyin *= 10;
    }
    // "-12.349" gives 12 * 100 + 34 = 1234, negated afterwards so that whole part and tiyin share
    // the sign.
    BigInt minor = digitsToBig(whole) * 100 + tiyin;
    if (negative)
        minor = -minor;
    return fromMinor(std::move(minor));
}

Money Money::parse(QStringView text)
{
    if (auto m = tryParse(text))
        return *m;
    throw MoneyFormatError(tr("c.money.parseError", {{QStringLiteral("raw"), text.toString()}}));
}

double Money::toDouble() const
{
    return m_minor.convert_to<double>() / 100.0;
}

double Money::ratioOf(const Money &other) const
{
    if (other.isZero())
        return 0.0;
    // Two negative amounts give a positive ratio; amounts of opposite sign end at 0 through the
    // clamp. NaN is caught separately because std::clamp would return it unchanged.
    const double r = m_minor.convert_to<double>() / other.m_minor.convert_to<double>();
    if (std::isnan(r))
        return 0.0;
    return std::clamp(r, 0.0, 1.0);
}

BigInt Money::wholeSomAbs() const
{
    return (m_minor < 0 ? BigInt(-m_minor) : m_minor) / 100;
}

BigInt Money::roundedSomAbs() const
{
    // 1234.50 and -1234.50 both give 1235; 1234.49 gives 1234.
    return wholeSomAbs() + (tiyinAbs() >= 50 ? 1 : 0);
}

int Money::tiyinAbs() const
{
    const BigInt a = m_minor < 0 ? BigInt(-m_minor) : m_minor;
    return static_cast<int>(a % 100);
}

std::string Money::toStdString() const
{
    std::string out;
    // The lower bound is -max rather than min, because negating the smallest qint64 would
    // overflow. Amounts outside the range take the big-integer path below, which yields the same
    // layout.
    if (m_minor >= -std::numeric_limits<qint64>::max() && m_minor <= std::numeric_limits<qint64>::max()) {
        const qint64 v = m_minor.convert_to<qint64>();
        const quint64 a = v < 0 ? quint64(-v) : quint64(v);
        char buf[32];
        char *end = buf + sizeof buf;
        char *p = end;
        const int rem = int(a % 100);
        *--p = char('0' + rem % 10);
        *--p = char('0' + rem / 10);
        *--p = '.';
        quint64 whole = a / 100;
        // Digits are written from right to left. The loop runs at least once, so -5 tiyin reads
        // "-0.05" with its leading zero.
        do {
            *--p = char('0' + whole % 10);
            whole /= 10;
        } while (whole);
        if (v < 0)
            *--p = '-';
        return std::string(p, end);
    }
    const BigInt a = m_minor < 0 ? BigInt(-m_minor) : m_minor;
    const int rem = static_cast<int>(a % 100);
    if (m_minor < 0)
        out += '-';
    out += BigInt(a / 100).str();
    out += '.';
    out += char('0' + rem / 10);
    out += char('0' + rem % 10);
    return out;
}

QString Money::toDecimalString() const
{
    const std::string s = toStdString();
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

std::size_t qHash(const Money &m, std::size_t seed) noexcept
{
    const BigInt &v = m.minor();
    // The branch depends on the value alone, so equal amounts hash alike, as operator== requires.
    if (v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max())
        return ::qHash(v.convert_to<qint64>(), seed);
    return ::qHash(QByteArray::fromStdString(v.str()), seed);
}

} // namespace orv
