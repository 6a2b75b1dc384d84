#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string>

namespace orv {

// White space as ECMAScript's \s class knows it (wider than PCRE's \s and QChar::isSpace).
constexpr bool isEcmaSpace(char16_t c)
{
    switch (c) {
    case u'\t': case u'\n': case 0x0B: case 0x0C: case u'\r': case u' ':
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QStringView ecmaTrimmed(QStringView s);
QString removeEcmaSpaces(QStringView s);

constexpr bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "Parsed as an integer": optional sign then decimal digits (or 0x + hex digits), surrounding white
// space ignored, within 64 bits. Anything else is no integer.
std::optional<qint64> parseInteger(QStringView text);
// "Parsed as a real": optional sign, digits with an optional point and exponent, or NaN/Infinity.
std::optional<double> parseReal(QStringView text);

// The shortest round-trip text of a real, keeping ".0" on whole values (5.0 stays 5.0).
QString realText(double d);

// A text as every search compares it: in lower case, with each mark an Uzbek keyboard types for the
// letters oʻ and gʻ and for the tutuq belgisi (ʻ U+02BB, ʼ U+02BC, ‘ U+2018, ’ U+2019, ` and ') made
// the plain apostrophe, so "Qo'qon" typed on any keyboard finds "Qoʻqon" and the other way round.
QString searchFolded(QStringView text);
// Whether `text` holds `query` as a search sees them: both folded as above; an empty query holds.
bool searchHas(QStringView text, QStringView query);

// The UTF-8 bytes of a text, for JSON members and keys.
inline std::string utf8(const QString &s)
{
    return s.toStdString();
}

} // namespace orv
