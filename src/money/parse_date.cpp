#include "money/format.h"

#include "api/text_rules.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace orv {

namespace {

// Calendar arithmetic that rolls over like the platform's local calendar: month 13 is January of
// the next year, day 31 of February is early March, hour 24 is the next day. The time of day is
// carried into whole days first and only then placed on the clock of the zone, so a local value
// keeps the wall time it was written with even on a day the zone moves its clocks.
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
    return QDateTime(d, t, Qt::LocalTime);
}

} // namespace

std::optional<QDateTime> Fmt::parseDate(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return parseDate(QString::fromStdString(value.get_ref<const std::string &>()));
    if (value.is_number_float())
        return parseDate(realText(value.get<double>()));
    if (value.is_number_unsigned())
        return parseDate(QString::number(value.get<quint64>()));
    if (value.is_number_integer())
        return parseDate(QString::number(value.get<qint64>()));
    if (value.is_boolean())
        return std::nullopt;
    return std::nullopt;
}

std::optional<QDateTime> Fmt::parseDate(QStringView text)
{
    const QStringView t = ecmaTrimmed(text);
    if (t.isEmpty())
        return std::nullopt;

    static const QRegularExpression dotted(
        QRegularExpression::anchoredPattern(QStringLiteral(R"((\d{1,2})\.(\d{1,2})\.(\d{4}))")));
    if (auto m = dotted.match(t.toString()); m.hasMatch()) {
        QDateTime r = rolled(m.capturedView(3).toInt(), m.capturedView(2).toInt(), m.capturedView(1).toInt(), 0,
                             0, 0, 0, nullptr);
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
    return r.addSecs(-offsetSecs).toLocalTime();
}

} // namespace orv
