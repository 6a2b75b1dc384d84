// The common wire forms of dates are read by a fast scanner; these cases sit on its edges, where a
// slip would give a different instant than the general reading (or a date where it gives none).
#include "api/json_rules.h"
#include "money/format.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace parse_date_test {

using namespace orv;

namespace {

QDateTime utcAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

QDateTime localAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// Local times are read into the machine's zone, resolved once (Fmt::localZone).
bool inLocalZone(const QDateTime &d)
{
    return d.timeSpec() == Qt::TimeZone && d.timeZone() == QTimeZone::systemTimeZone();
}

std::string wall(const QDateTime &d)
{
    return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

// Sets TZ (none: unset, as on most desktops) for one scope; the C library and Qt follow at once.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        if (zone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(ParseDateWireForms, SameInstantWhateverTheForm)
{
    const struct
    {
        const char *text;
        std::optional<QDateTime> want;
    } cases[] = {
        {"2024-03-05", localAt(2024, 3, 5)},
        {"2024-03-05T10", localAt(2024, 3, 5, 10)},
        {"2024-03-05 10:20", localAt(2024, 3, 5, 10, 20)},
        {"2024-03-05T10:20:30.1239", localAt(2024, 3, 5, 10, 20, 30, 123)},
        {"2024-03-05T10:20:30.1239Z", utcAt(2024, 3, 5, 10, 20, 30, 123)},
        {"2024-03-05T10:20:30,5-01:30", utcAt(2024, 3, 5, 11, 50, 30, 500)},
        {"2024-03-05T10:20+0500", utcAt(2024, 3, 5, 5, 20)},
        {"2024-03-05 10:20:30+05", utcAt(2024, 3, 5, 5, 20, 30)},
        {"2024-03-05T10z", utcAt(2024, 3, 5, 10)},
        {"2024-03-05T01:00:00+05:00", utcAt(2024, 3, 4, 20)},
        {"2024-02-29T23:59:59Z", utcAt(2024, 2, 29, 23, 59, 59)},
        {"0001-01-01T00:00:00Z", utcAt(1, 1, 1)},
        {"9999-12-31T23:59:59.999-00:00", utcAt(9999, 12, 31, 23, 59, 59, 999)},
        // Out-of-range fields roll over like the calendar.
        {"2023-02-29T10:00Z", utcAt(2023, 3, 1, 10)},
        {"2024-03-05T23:59:60Z", utcAt(2024, 3, 6)},
        {"2024-03-05T24:00", localAt(2024, 3, 6)},
        {"2024-13-01", localAt(2025, 1, 1)},
        // Not dates at all.
        {"2024-03-05T10:20:30.Z", std::nullopt},
        {"2024-03-05T10:20:30+05:", std::nullopt},
        {"2024-03-05t10:20", std::nullopt},
        {"2024-03-05Z", std::nullopt},
        {"2024-03-05T1", std::nullopt},
        {"2024-03-0５", std::nullopt},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        for (const auto &r : {Fmt::parseDate(text), jr::dt(Json(c.text)),
                              Fmt::parseDate(QStringLiteral(" ") + text + QStringLiteral("\n"))}) {
            ASSERT_EQ(r.has_value(), c.want.has_value()) << c.text;
            if (!r)
                continue;
            EXPECT_TRUE(inLocalZone(*r)) << c.text;
            EXPECT_EQ(r->toMSecsSinceEpoch(), c.want->toMSecsSinceEpoch()) << c.text;
        }
    }
}

// The zone is resolved once instead of asking the C library for every value; the readings must stay
// the C library's own, in a zone without daylight saving, in two with it, and with TZ unset.
TEST(ParseDateLocalZone, AgreesWithTheCLibraryAcrossClockChanges)
{
    for (const char *zone : {"Asia/Tashkent", "Europe/Berlin", "America/New_York", static_cast<const char *>(nullptr)}) {
        ZoneGuard guard(zone);
        const std::string name = zone ? zone : "TZ unset";
        ASSERT_TRUE(Fmt::localZone().isValid()) << name;
        EXPECT_EQ(Fmt::localZone(), QTimeZone::systemTimeZone()) << name;

        // Instants every 20 minutes over the days the clocks change in Europe and America.
        for (const QDate day : {QDate(2024, 3, 10), QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 11, 3),
                                QDate(2024, 7, 1), QDate(1991, 3, 31)}) {
            const qint64 start = QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(-12 * 3600).toMSecsSinceEpoch();
            for (qint64 ms = start; ms < start + 48 * 3600 * 1000LL; ms += 20 * 60 * 1000) {
                const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
                const auto r = Fmt::parseDate(utc.toString(Qt::ISODateWithMs));
                ASSERT_TRUE(r && r->isValid()) << name << " " << wall(utc);
                const QDateTime c = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
                EXPECT_EQ(r->toMSecsSinceEpoch(), ms) << name << " " << wall(utc);
                EXPECT_EQ(wall(*r), wall(c)) << name << " " << wall(utc);
                EXPECT_EQ(r->offsetFromUtc(), c.offsetFromUtc()) << name << " " << wall(utc);
                EXPECT_TRUE(inLocalZone(*r)) << name;
            }
            // Wall times every 20 minutes of the day: as written; an hour the clocks skip reads as
            // no valid time, as the C library has it; in the hour they repeat either reading will do.
            for (int minute = 0; minute < 24 * 60; minute += 20) {
                const QTime t(minute / 60, minute % 60);
                const QDateTime c(day, t, Qt::LocalTime);
                const auto r = Fmt::parseDate(QString(day.toString(Qt::ISODate) + u'T' + t.toString(Qt::ISODate)));
                ASSERT_TRUE(r.has_value()) << name;
                if (!c.isValid()) {
                    EXPECT_FALSE(r->isValid()) << name << " " << wall(c);
                    continue;
                }
                ASSERT_TRUE(r->isValid()) << name << " " << wall(c);
                EXPECT_EQ(r->date(), day) << name;
                EXPECT_EQ(r->time(), t) << name;
                const bool repeated =
                    QDateTime::fromMSecsSinceEpoch(c.toMSecsSinceEpoch() - 3600 * 1000, Qt::LocalTime).time() == t ||
                    QDateTime::fromMSecsSinceEpoch(c.toMSecsSinceEpoch() + 3600 * 1000, Qt::LocalTime).time() == t;
                if (!repeated) {
                    EXPECT_EQ(r->toMSecsSinceEpoch(), c.toMSecsSinceEpoch()) << name << " " << wall(c);
                }
            }
        }
    }
}

} // namespace parse_date_test
