// The common wire forms of dates are read by a fast scanner; these cases sit on its edges, where a
// slip would give a different instant than the general reading (or a date where it gives none).
#include "api/json_rules.h"
#include "money/firm_clock.h"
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

// A wall time on the firm's clock, as the wire's times without a zone are read.
QDateTime firmAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::OffsetFromUTC, kFirmOffsetSecs);
}

// Every reading lands on the firm's clock, whatever the machine's zone.
bool onTheFirmsClock(const QDateTime &d)
{
    return d.timeSpec() == Qt::OffsetFromUTC && d.offsetFromUtc() == kFirmOffsetSecs;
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
        {"2024-03-05", firmAt(2024, 3, 5)},
        {"2024-03-05T10", firmAt(2024, 3, 5, 10)},
        {"2024-03-05 10:20", firmAt(2024, 3, 5, 10, 20)},
        {"2024-03-05T10:20:30.1239", firmAt(2024, 3, 5, 10, 20, 30, 123)},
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
        {"2024-03-05T24:00", firmAt(2024, 3, 6)},
        {"2024-13-01", firmAt(2025, 1, 1)},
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
            EXPECT_TRUE(onTheFirmsClock(*r)) << c.text;
            EXPECT_EQ(r->toMSecsSinceEpoch(), c.want->toMSecsSinceEpoch()) << c.text;
        }
    }
}

// The machine's zone is resolved once for the screens that tell the machine's clock from the firm's;
// the readings of the wire never depend on it: across the days the clocks change in Europe and
// America, and with TZ unset, every instant reads to the same moment on the firm's clock, and every
// wall time without a zone is the firm's as written (never skipped, never doubled: the firm has no
// summer time).
TEST(ParseDateLocalZone, TheMachinesZoneChangesNoReading)
{
    for (const char *zone : {"Asia/Tashkent", "Europe/Berlin", "America/New_York", "Pacific/Kiritimati",
                             "Etc/GMT+12", static_cast<const char *>(nullptr)}) {
        ZoneGuard guard(zone);
        const std::string name = zone ? zone : "TZ unset";
        ASSERT_TRUE(Fmt::localZone().isValid()) << name;
        EXPECT_EQ(Fmt::localZone(), QTimeZone::systemTimeZone()) << name;

        for (const QDate day : {QDate(2024, 3, 10), QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 11, 3),
                                QDate(2024, 7, 1), QDate(1991, 3, 31)}) {
            const qint64 start = QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(-12 * 3600).toMSecsSinceEpoch();
            for (qint64 ms = start; ms < start + 48 * 3600 * 1000LL; ms += 20 * 60 * 1000) {
                const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
                const auto r = Fmt::parseDate(utc.toString(Qt::ISODateWithMs));
                ASSERT_TRUE(r && r->isValid()) << name << " " << wall(utc);
                EXPECT_EQ(r->toMSecsSinceEpoch(), ms) << name << " " << wall(utc);
                EXPECT_EQ(wall(*r), wall(utc.addSecs(kFirmOffsetSecs))) << name << " " << wall(utc);
                EXPECT_TRUE(onTheFirmsClock(*r)) << name;
            }
            for (int minute = 0; minute < 24 * 60; minute += 20) {
                const QTime t(minute / 60, minute % 60);
                const auto r = Fmt::parseDate(QString(day.toString(Qt::ISODate) + u'T' + t.toString(Qt::ISODate)));
                ASSERT_TRUE(r && r->isValid()) << name << " " << t.toString().toStdString();
                EXPECT_EQ(r->date(), day) << name;
                EXPECT_EQ(r->time(), t) << name;
                EXPECT_EQ(r->toMSecsSinceEpoch(), firmMoment(day, t).toMSecsSinceEpoch()) << name;
            }
        }
    }
}

// The firm's midnight, read from every form the wire has, with the computer a day ahead of the firm,
// a day behind, on UTC, and in Tashkent: the day and the time shown are the firm's in every case, and
// a time with a zone is converted once (never shown on the machine's clock, never shifted twice).
TEST(ParseDateLocalZone, TheFirmsMidnightReadsTheSameInEveryZone)
{
    const struct
    {
        const char *wire;
        QDate firmDay;
        const char *shown; // Fmt::dateTime
    } cases[] = {
        {"2026-12-17T23:58:00+05:00", QDate(2026, 12, 17), "17.12.2026 23:58"},
        {"2026-12-17T18:58:00Z", QDate(2026, 12, 17), "17.12.2026 23:58"},
        {"2026-12-17T23:58:00", QDate(2026, 12, 17), "17.12.2026 23:58"},
        {"2026-12-17T23:58:00.000", QDate(2026, 12, 17), "17.12.2026 23:58"},
        {"2026-12-18T00:01:00+05:00", QDate(2026, 12, 18), "18.12.2026 00:01"},
        {"2026-12-17T19:01:00Z", QDate(2026, 12, 18), "18.12.2026 00:01"},
        {"2026-12-18T00:01:00", QDate(2026, 12, 18), "18.12.2026 00:01"},
        {"2026-12-17T09:14:00-10:00", QDate(2026, 12, 18), "18.12.2026 00:14"},
        {"2026-12-18", QDate(2026, 12, 18), "18.12.2026 00:00"},
        {"18.12.2026", QDate(2026, 12, 18), "18.12.2026 00:00"},
        {"2026-12-17 17:14", QDate(2026, 12, 17), "17.12.2026 17:14"},
    };
    for (const char *zone : {"Asia/Tashkent", "Pacific/Kiritimati", "Etc/GMT+12", "UTC", "America/New_York"}) {
        ZoneGuard guard(zone);
        for (const auto &c : cases) {
            for (const auto &r : {Fmt::parseDate(QString::fromLatin1(c.wire)), jr::dt(Json(c.wire))}) {
                ASSERT_TRUE(r && r->isValid()) << zone << " " << c.wire;
                EXPECT_EQ(firmDay(*r), c.firmDay) << zone << " " << c.wire;
                EXPECT_EQ(r->date(), c.firmDay) << zone << " " << c.wire;
                EXPECT_EQ(Fmt::date(*r).toStdString(), std::string(c.shown).substr(0, 10)) << zone << " " << c.wire;
                EXPECT_EQ(Fmt::dateTime(*r).toStdString(), c.shown) << zone << " " << c.wire;
            }
        }
    }
}

} // namespace parse_date_test
