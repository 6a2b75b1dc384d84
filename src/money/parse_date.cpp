#include "money/format.h"

#include "money/firm_clock.h"

#include "l10n/text_rules.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cstdlib>
#include <string>

namespace orv {

namespace {

// Every value is read onto the firm's clock: a wall time without a zone is the firm's as written (its
// books and its server keep that clock), an instant with one is converted to it. The machine's zone
// decides nothing, and the screens show the fields as they stand (no second conversion).
QDateTime firmAt(const QDate &d, const QTime &t)
{
    return QDateTime(d, t, Qt::OffsetFromUTC, kFirmOffsetSecs);
}

QDateTime firmFromEpoch(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, kFirmOffsetSecs);
}

// Calendar arithmetic that rolls over like the calendar: month 13 is January of the next year, day 31
// of February is early March, hour 24 is the next day. The time of day is carried into whole days
// first and only then placed on the clock of the zone.
QDateTime rolled(qint64 year, qint64 month, qint64 day, qint64 h, qint64 mi, qint64 s, qint64 ms,
                 const QTimeZone *zone)
{
    if (year < -999999 || year > 999999)
        return {};
    // The written year is astronomical (0 is 1 BC); QDate has no year 0 and counts 1 BC as -1.
    const int qYear = int(year <= 0 ? year - 1 : year);
    constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
    const qint64 msecs = ((h * 60 + mi) * 60 + s) * 1000 + ms;
    const QDate d = QDate(qYear, 1, 1).addMonths(int(month - 1)).addDays(day - 1 + msecs / kDayMs);
    if (!d.isValid())
        return {};
    const QTime t = QTime::fromMSecsSinceStartOfDay(int(msecs % kDayMs));
    if (zone)
        return QDateTime(d, t, *zone);
    return firmAt(d, t);
}

// The wire forms servers send all day long, read without the regular expressions below (a page of
// the money journal holds thousands of them): yyyy-mm-dd, optionally followed by "T" or a blank,
// hh, optionally :mm and :ss with a fraction, and optionally Z or ±hh[[:]mm]; every field in its
// calendar range. The result is the one the general reading gives. Anything else (other layouts,
// blanks, roll-overs, non-ASCII) is left to the general reading: `handled` stays false.
template<class Ch> std::optional<QDateTime> commonIso(const Ch *p, qsizetype n, bool &handled)
{
    handled = false;
    auto digit = [&](qsizetype i) { return i < n && p[i] >= Ch('0') && p[i] <= Ch('9'); };
    auto two = [&](qsizetype i) { return int(p[i] - Ch('0')) * 10 + int(p[i + 1] - Ch('0')); };
    auto at = [&](qsizetype i, char c) { return i < n && p[i] == Ch(c); };

    if (n < 10 || !digit(0) || !digit(1) || !digit(2) || !digit(3) || !at(4, '-') || !digit(5) || !digit(6) ||
        !at(7, '-') || !digit(8) || !digit(9))
        return std::nullopt;
    const int year = two(0) * 100 + two(2);
    const int month = two(5);
    const int day = two(8);
    if (year < 1 || !QDate::isValid(year, month, day))
        return std::nullopt;
    qsizetype i = 10;
    int hour = 0, minute = 0, second = 0, ms = 0;
    bool zoned = false;
    int offsetSecs = 0;
    if (i < n) {
        if (!(at(i, 'T') || at(i, ' ')) || !digit(i + 1) || !digit(i + 2))
            return std::nullopt;
        hour = two(i + 1);
        i += 3;
        if (at(i, ':')) {
            if (!digit(i + 1) || !digit(i + 2))
                return std::nullopt;
            minute = two(i + 1);
            i += 3;
            if (at(i, ':')) {
                if (!digit(i + 1) || !digit(i + 2))
                    return std::nullopt;
                second = two(i + 1);
                i += 3;
                if (at(i, '.') || at(i, ',')) {
                    ++i;
                    if (!digit(i))
                        return std::nullopt;
                    // Milliseconds from the first three digits; finer digits are cut.
                    for (int k = 0; k < 3; ++k) {
                        ms *= 10;
                        if (digit(i)) {
                            ms += int(p[i] - Ch('0'));
                            ++i;
                        }
                    }
                    while (digit(i))
                        ++i;
                }
            }
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        if (at(i, 'Z') || at(i, 'z')) {
            zoned = true;
            ++i;
        } else if (at(i, '+') || at(i, '-')) {
            const int sign = at(i, '-') ? -1 : 1;
            if (!digit(i + 1) || !digit(i + 2))
                return std::nullopt;
            const int oh = two(i + 1);
            i += 3;
            int om = 0;
            if (at(i, ':'))
                ++i;
            if (digit(i) && digit(i + 1)) {
                om = two(i);
                i += 2;
            } else if (at(i - 1, ':')) {
                return std::nullopt;
            }
            zoned = true;
            offsetSecs = sign * (oh * 60 + om) * 60;
        }
        if (i != n)
            return std::nullopt;
    }
    handled = true;
    const QTime time(hour, minute, second, ms);
    if (!zoned)
        return firmAt(QDate(year, month, day), time);
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    const qint64 epochMs = (QDate(year, month, day).toJulianDay() - kUnixEpochJulianDay) * 86400000 +
                           time.msecsSinceStartOfDay() - qint64(offsetSecs) * 1000;
    return firmFromEpoch(epochMs);
}

} // namespace

const QTimeZone &Fmt::localZone()
{
    struct Resolved
    {
        bool done = false;
        bool tzSet = false;
        std::string tz;
        QTimeZone zone;
    };
    thread_local Resolved resolved;
    // Reading the variable is cheap; resolving the zone is not. A changed TZ (tests switch zones)
    // resolves again.
    const char *tz = std::getenv("TZ");
    if (!resolved.done || resolved.tzSet != (tz != nullptr) || (tz && resolved.tz != tz)) {
        resolved.done = true;
        resolved.tzSet = tz != nullptr;
        resolved.tz = tz ? tz : "";
        resolved.zone = QTimeZone::systemTimeZone();
    }
    return resolved.zone;
}

std::optional<QDateTime> Fmt::parseDateUtf8(std::string_view text)
{
    bool handled = false;
    auto r = commonIso(text.data(), qsizetype(text.size()), handled);
    if (handled)
        return r;
    return parseDate(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::optional<QDateTime> Fmt::parseDate(QStringView text)
{
    const QStringView t = ecmaTrimmed(text);
    if (t.isEmpty())
        return std::nullopt;
    bool handled = false;
    if (auto r = commonIso(t.utf16(), t.size(), handled); handled)
        return r;

    static const QRegularExpression dotted(
        QRegularExpression::anchoredPattern(QStringLiteral(R"((\d{1,2})\.(\d{1,2})\.(\d{4}))")));
    if (auto m = dotted.match(t.toString()); m.hasMatch()) {
        QDateTime r = rolled(m.capturedView(3).toInt(), m.capturedView(2).toInt(), m.capturedView(1).toInt(),
                             0, 0, 0, 0, nullptr);
        return r.isValid() ? std::optional(r) : std::nullopt;
    }

    static const QRegularExpression isoRe(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
        R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?)")));
    const auto m = isoRe.match(t.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 year = m.capturedView(1).toLongLong();
    const qint64 month = m.capturedView(2).toInt();
    const qint64 day = m.capturedView(3).toInt();
    const qint64 hour = m.capturedView(4).isEmpty() ? 0 : m.capturedView(4).toInt();
    const qint64 minute = m.capturedView(5).isEmpty() ? 0 : m.capturedView(5).toInt();
    const qint64 second = m.capturedView(6).isEmpty() ? 0 : m.capturedView(6).toInt();
    qint64 ms = 0;
    if (const QStringView f = m.capturedView(7); !f.isEmpty()) {
        // Milliseconds from the first three digits of the fraction; finer digits are cut.
        const QString padded = QString(f.left(3).toString() + QStringLiteral("00")).left(3);
        ms = padded.toInt();
    }
    if (m.capturedView(8).isEmpty())
        return rolled(year, month, day, hour, minute, second, ms, nullptr);

    int offsetSecs = 0;
    if (!m.capturedView(9).isEmpty()) {
        const int oh = m.capturedView(10).toInt();
        const int om = m.capturedView(11).isEmpty() ? 0 : m.capturedView(11).toInt();
        offsetSecs = (oh * 60 + om) * 60 * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    const QTimeZone utc = QTimeZone::utc();
    QDateTime r = rolled(year, month, day, hour, minute, second, ms, &utc);
    if (!r.isValid())
        return std::nullopt;
    return firmFromEpoch(r.toMSecsSinceEpoch() - qint64(offsetSecs) * 1000);
}

} // namespace orv
