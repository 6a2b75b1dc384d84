#include "money/format.h"

#include "money/firm_clock.h"

#include "l10n/l10n.h"
#include "money/number_text.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace orv {

namespace {

enum Variant { Uz = 0, Ru = 1, En = 2 };

// Position 2 or more is English, 1 Russian, anything else Uzbek.
Variant variant()
{
    const int pos = position(L10n::lang());
    return pos >= 2 ? En : pos == 1 ? Ru : Uz;
}

using Names12 = std::array<const char16_t *, 12>;
using Names7 = std::array<const char16_t *, 7>;

constexpr std::array<Names12, 3> kMonths{{
    {u"yanvar", u"fevral", u"mart", u"aprel", u"may", u"iyun", u"iyul", u"avgust", u"sentabr", u"oktabr",
     u"noyabr", u"dekabr"},
    {u"января", u"февраля", u"марта", u"апреля", u"мая", u"июня", u"июля", u"августа", u"сентября",
     u"октября", u"ноября", u"декабря"},
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
     u"October", u"November", u"December"},
}};

constexpr Names12 kMonthsNomRu{u"январь", u"февраль", u"март",     u"апрель",  u"май",    u"июнь",
                               u"июль",   u"август",  u"сентябрь", u"октябрь", u"ноябрь", u"декабрь"};

constexpr std::array<Names7, 3> kWeekdays{{
    {u"dushanba", u"seshanba", u"chorshanba", u"payshanba", u"juma", u"shanba", u"yakshanba"},
    {u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота", u"воскресенье"},
    {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"},
}};

constexpr std::array<Names7, 3> kWeekdaysShort{{
    {u"Du", u"Se", u"Ch", u"Pa", u"Ju", u"Sh", u"Ya"},
    {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"},
    {u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su"},
}};

constexpr std::array<const char16_t *, 3> kCurrency{u"soʻm", u"сум", u"UZS"};

// Thousand, million, billion.
constexpr std::array<std::array<const char16_t *, 3>, 3> kCompactSuffixes{{
    {u"ming", u"mln", u"mlrd"},
    {u"тыс.", u"млн", u"млрд"},
    {u"K", u"M", u"bn"},
}};

QString utf16Text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

template<std::size_t N> QStringList listOf(const std::array<const char16_t *, N> &names)
{
    QStringList out;
    out.reserve(qsizetype(N));
    for (const char16_t *s : names)
        out.append(utf16Text(s));
    return out;
}

// Entry `oneBased` of a list, or the empty text outside it (an invalid date has month 0).
template<std::size_t N> QString entry(const std::array<const char16_t *, N> &names, int oneBased)
{
    if (oneBased < 1 || oneBased > int(N))
        return {};
    return utf16Text(names[std::size_t(oneBased - 1)]);
}

// The number padded on the left with "0" to at least two characters.
QString p2(int n)
{
    QString s = QString::number(n);
    if (s.size() < 2)
        s.prepend(u'0');
    return s;
}

// Decimal digits of an unsigned 64-bit value with a no-break space before each group of three.
QString groupDigits(quint64 v)
{
    char16_t buf[32];
    char16_t *const end = buf + std::size(buf);
    char16_t *p = end;
    int n = 0;
    do {
        if (n > 0 && n % 3 == 0)
            *--p = Fmt::kNbsp;
        *--p = char16_t(u'0' + v % 10);
        v /= 10;
        ++n;
    } while (v);
    return QString(reinterpret_cast<const QChar *>(p), qsizetype(end - p));
}

// Decimal digits of a non-negative integer beyond 64 bits, in chunks of 18 digits (boost's own
// str() trips a false -Wstringop-overflow in optimised builds).
std::string bigDigits(BigInt a)
{
    const BigInt chunk(quint64(1000000000000000000ULL));
    std::vector<quint64> low;
    while (a >= chunk) {
        BigInt q, r;
        boost::multiprecision::divide_qr(a, chunk, q, r);
        low.push_back(r.convert_to<quint64>());
        a = std::move(q);
    }
    std::string out = std::to_string(a.convert_to<quint64>());
    for (auto it = low.rbegin(); it != low.rend(); ++it) {
        const std::string part = std::to_string(*it);
        out.append(18 - part.size(), '0');
        out += part;
    }
    return out;
}

QString groupDigits(const std::string &digits)
{
    QString out;
    const qsizetype len = qsizetype(digits.size());
    out.reserve(len + len / 3);
    for (qsizetype i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0)
            out.append(QChar(Fmt::kNbsp));
        out.append(QChar(char16_t(digits[std::size_t(i)])));
    }
    return out;
}

} // namespace

QString Fmt::group(const BigInt &n)
{
    const BigInt a = n < 0 ? BigInt(-n) : n;
    if (a <= std::numeric_limits<quint64>::max())
        return groupDigits(a.convert_to<quint64>());
    return groupDigits(bigDigits(a));
}

QString Fmt::amount(const Money &m, bool isSigned)
{
    QString out;
    if (m.isNegative())
        out.append(QChar(kMinus));
    else if (isSigned && m.isPositive())
        out.append(u'+');
    out.append(group(m.wholeSomAbs()));
    if (const int tiyin = m.tiyinAbs(); tiyin != 0) {
        out.append(u',');
        out.append(QChar(char16_t(u'0' + tiyin / 10)));
        out.append(QChar(char16_t(u'0' + tiyin % 10)));
    }
    return out;
}

QString Fmt::som(const Money &m, bool isSigned)
{
    QString out = amount(m, isSigned);
    out.append(QChar(kNbsp));
    out.append(currency());
    return out;
}

QString Fmt::currency()
{
    return utf16Text(kCurrency[variant()]);
}

QString Fmt::compact(const Money &m)
{
    double x = std::fabs(m.toDouble());
    const QString sign = m.isNegative() ? QString(QChar(kMinus)) : QString();
    const auto &suffixes = kCompactSuffixes[variant()];

    const char16_t *suffix = nullptr;
    if (x >= 1e9) {
        x /= 1e9;
        suffix = suffixes[2];
    } else if (x >= 1e6) {
        x /= 1e6;
        suffix = suffixes[1];
    } else if (x >= 1e3) {
        x /= 1e3;
        suffix = suffixes[0];
    } else {
        return sign + QString::number(std::round(x), 'f', 0);
    }

    // QString::number rounds an exact binary tie away from zero (1.25 → "1.3"), as the rule wants;
    // printf and to_chars would round it to even. The choice of the suffix comes first, so 999 999
    // becomes "1000" thousands rather than "1" million.
    QString number = QString::number(x, 'f', x < 100 ? 1 : 0);
    if (number.endsWith(u".0"))
        number.chop(2);
    else
        number.replace(u'.', u',');
    return sign + number + u' ' + utf16Text(suffix);
}

QString Fmt::iso(const QDate &d)
{
    // QDate counts 1 BC as -1; the written year is astronomical (0 is 1 BC), as parseDate reads it.
    const qint64 year = d.year() < 0 ? qint64(d.year()) + 1 : d.year();
    return isoMonth(year, d.month()) + u'-' + p2(d.day());
}

QString Fmt::isoMonth(qint64 year, int month)
{
    // Always four digits at least (0985); a sign before year 0 and after 9999, as ISO 8601 expands
    // the year and parseDate reads it back.
    const quint64 magnitude = year < 0 ? 0 - quint64(year) : quint64(year);
    QString out = QString::number(magnitude).rightJustified(4, u'0');
    if (year < 0)
        out.prepend(u'-');
    else if (year > 9999)
        out.prepend(u'+');
    return out + u'-' + p2(month);
}

QString Fmt::date(const QDate &d)
{
    return p2(d.day()) + u'.' + p2(d.month()) + u'.' + QString::number(d.year());
}

QString Fmt::dateTime(const QDateTime &d)
{
    const QDateTime shown = onFirmsClock(d);
    const QTime t = shown.time();
    return date(shown.date()) + u' ' + p2(t.hour()) + u':' + p2(t.minute());
}

QString Fmt::time(const QDateTime &d)
{
    const QTime t = onFirmsClock(d).time();
    return p2(t.hour()) + u':' + p2(t.minute());
}

QString Fmt::timeOn(const QDateTime &d, const QDate &day)
{
    return onFirmsClock(d).date() == day ? time(d) : dateTime(d);
}

QString Fmt::dateLong(const QDate &d)
{
    return dayMonth(d) + u' ' + QString::number(d.year());
}

QString Fmt::dayMonth(const QDate &d)
{
    return QString::number(d.day()) + u' ' + entry(kMonths[variant()], d.month());
}

QString Fmt::weekdayLong(const QDate &d)
{
    return cap(entry(kWeekdays[variant()], d.dayOfWeek())) + QStringLiteral(", ") + dayMonth(d);
}

QString Fmt::monthYear(int year, int month)
{
    // A month number outside 1..12 rolls over into the neighbouring years (13 → January of the
    // next year, 0 → December of the one before), as the calendar does for typed dates.
    const qint64 zeroBased = qint64(month) - 1;
    const qint64 carry = zeroBased >= 0 ? zeroBased / 12 : -((11 - zeroBased) / 12);
    const int m = int(zeroBased - carry * 12 + 1);
    const Names12 &names = variant() == Ru ? kMonthsNomRu : kMonths[variant()];
    return cap(entry(names, m)) + u' ' + QString::number(qint64(year) + carry);
}

QString Fmt::dayRange(const QDate &from, const std::optional<QDate> &to)
{
    if (!to || *to == from)
        return date(from);
    if (from.year() == to->year() && from.month() == to->month())
        return QString::number(from.day()) + QChar(kEnDash) + date(*to);
    return date(from) + u' ' + QChar(kEnDash) + u' ' + date(*to);
}

QDateTime Fmt::dayOnly(const QDateTime &d)
{
    return QDateTime(d.date(), QTime(0, 0), Qt::LocalTime);
}

QString Fmt::cap(const QString &s)
{
    if (s.isEmpty())
        return s;
    // A character outside the basic plane is a surrogate pair: upper-case both halves together.
    const qsizetype n = (s.size() > 1 && s[0].isHighSurrogate() && s[1].isLowSurrogate()) ? 2 : 1;
    return s.left(n).toUpper() + s.mid(n);
}

QString pluralOf(qint64 n, const QString &forms)
{
    const QStringList parts = forms.split(u'|');
    // Unsigned, so that the smallest 64-bit value has an absolute value too.
    const quint64 a = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    if (parts.size() == 2)
        return a == 1 ? parts[0] : parts[1];
    if (parts.size() < 3)
        return forms;
    const quint64 lastTwo = a % 100;
    if (lastTwo >= 11 && lastTwo <= 14)
        return parts[2];
    switch (a % 10) {
    case 1:
        return parts[0];
    case 2:
    case 3:
    case 4:
        return parts[1];
    default:
        return parts[2];
    }
}

QString decimalText(double value, int places)
{
    if (!std::isfinite(value))
        return QStringLiteral("\u2014");
    places = std::clamp(places, 0, 6);
    const double scale = std::pow(10.0, places);
    const double magnitude = std::round(std::fabs(value) * scale);
    if (magnitude >= 9e15)
        return QString::number(value, 'g', 6);
    const quint64 scaled = quint64(magnitude);
    const quint64 unit = quint64(scale);
    QString out = groupDigits(scaled / unit);
    if (places > 0)
        out += u',' + QString::number(scaled % unit).rightJustified(places, u'0');
    if (scaled != 0 && value < 0)
        out.prepend(QChar(Fmt::kMinus));
    return out;
}

QString percentText(double value, int places)
{
    return decimalText(value, places) + u'%';
}

QString Fmt::daysWord(qint64 n)
{
    const QString number = QString::number(n);
    switch (variant()) {
    case En:
        return number + pluralOf(n, QStringLiteral(" day| days"));
    case Ru:
        return number + u' ' + pluralOf(n, QStringLiteral("день|дня|дней"));
    case Uz:
        break;
    }
    return number + QStringLiteral(" kun");
}

QStringList Fmt::months()
{
    return listOf(kMonths[variant()]);
}

QStringList Fmt::monthsNom()
{
    return listOf(variant() == Ru ? kMonthsNomRu : kMonths[variant()]);
}

QStringList Fmt::weekdays()
{
    return listOf(kWeekdays[variant()]);
}

QStringList Fmt::weekdaysShort()
{
    return listOf(kWeekdaysShort[variant()]);
}

} // namespace orv
