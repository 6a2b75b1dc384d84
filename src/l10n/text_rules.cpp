/*
 * Trims, folds, parses and formats text by fixed rules that don't depend on the system locale.
 * Both parsers trim with ecmaTrimmed and then accept the whole remaining text or nothing, so stray
 * characters at the end give no number rather than a partial one. The functions share no state and
 * can be called in any order.
 */
#include "l10n/text_rules.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace orv {

QStringView ecmaTrimmed(QStringView s)
{
    // The result is a view into the caller's characters and must not outlive them. For text that
    // is all white space, b reaches e and the view is empty.
    qsizetype b = 0, e = s.size();
    while (b < e && isEcmaSpace(s[b].unicode()))
        ++b;
    while (e > b && isEcmaSpace(s[e - 1].unicode()))
        --e;
    return s.mid(b, e - b);
}

QString removeEcmaSpaces(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!isEcmaSpace(c.unicode()))
            out.append(c);
    return out;
}

QString searchFolded(QStringView text)
{
    QString out = text.toString().toLower();
    for (QChar &c : out) {
        switch (c.unicode()) {
        // Each mark is one UTF-16 unit, as the apostrophe is, so it can be replaced in place:
        // "Gʻijduvon" becomes "g'ijduvon".
        case 0x02BB: case 0x02BC: case 0x2018: case 0x2019: case u'`':
            c = QLatin1Char('\'');
            break;
        default:
            break;
        }
    }
    return out;
}

bool searchHas(QStringView text, QStringView query)
{
    return searchFolded(text).contains(searchFolded(query));
}

std::optional<qint64> parseInteger(QStringView text)
{
    QStringView t = ecmaTrimmed(text);
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t[0] == u'+' || t[0] == u'-') {
        negative = t[0] == u'-';
        t = t.mid(1);
    }
    int base = 10;
    // A bare "0x" is too short for this branch, stays decimal and fails at the x. The sign is
    // already off, so "-0x10" gives -16.
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty())
        return std::nullopt;
    // Accumulate as a negative number so that the 64-bit minimum is representable.
    qint64 acc = 0;
    const qint64 min = std::numeric_limits<qint64>::min();
    for (QChar qc : t) {
        const char16_t c = qc.unicode();
        int digit;
        if (isAsciiDigit(c))
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // Tested before the step, since signed overflow is undefined. In base 10 with acc at
        // -922337203685477580, digit 8 passes and reaches the minimum exactly, while digit 9
        // raises the limit to -922337203685477579 and is refused.
        if (acc < (min + digit) / base)
            return std::nullopt;
        acc = acc * base - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart in 64 bits: 9223372036854775808 is refused, but
        // accepted with a minus.
        if (acc == min)
            return std::nullopt;
        return -acc;
    }
    return acc;
}

std::optional<double> parseReal(QStringView text)
{
    QStringView t = ecmaTrimmed(text);
    if (t.isEmpty())
        return std::nullopt;
    QStringView body = t;
    bool negative = false;
    if (body[0] == u'+' || body[0] == u'-') {
        negative = body[0] == u'-';
        body = body.mid(1);
    }
    // The spelling must match exactly, and a sign before NaN is dropped.
    if (body == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (body == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // digits [. digits] [e [sign] digits], with at least one digit in the mantissa.
    qsizetype i = 0, n = body.size();
    qsizetype mantissaDigits = 0;
    while (i < n && isAsciiDigit(body[i].unicode()))
        ++i, ++mantissaDigits;
    if (i < n && body[i] == u'.') {
        ++i;
        while (i < n && isAsciiDigit(body[i].unicode()))
            ++i, ++mantissaDigits;
    }
    // "5." and ".5" pass; a lone "." does not.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (body[i] == u'e' || body[i] == u'E')) {
        ++i;
        if (i < n && (body[i] == u'+' || body[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isAsciiDigit(body[i].unicode()))
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    // Only ASCII is left after the checks above, so Latin-1 loses nothing. The text is taken from
    // t, not body, to keep a minus sign; a plus is skipped because from_chars does not accept one.
    const std::string ascii = t.toLatin1().toStdString();
    const char *first = ascii.data();
    if (*first == '+')
        ++first;
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow alike; the sign of the exponent tells which.
        const bool tiny = ascii.find("e-") != std::string::npos || ascii.find("E-") != std::string::npos;
        return tiny ? (negative ? -0.0 : 0.0)
                    : (negative ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity());
    }
    if (ec != std::errc() || ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

QString realText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, ptr);
    // to_chars picks the shorter of the plain and exponent forms: 5 gives "5" and becomes "5.0",
    // while 100000 gives "1e+05" and is left alone.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

} // namespace orv
