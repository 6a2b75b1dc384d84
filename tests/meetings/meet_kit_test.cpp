/*
 * Pins down the text and number helpers of the meetings screens at the values where their result
 * changes: countdowns, clocks, durations, plural counts, dates and the percent bar. Expected texts
 * are mostly built with the same tr() keys as the helpers' output, so those checks follow the
 * translations and test the choice of form and its numbers. The plural and date tests fix the
 * language first, because some of their expected texts are written out literally.
 */
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "screens/meetings/meet_kit.h"
#include "support/lang_guard.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace meet_kit_test {

using namespace orv;
using namespace std::chrono;

TEST(MeetKit, CountdownPicksItsFormByWholeUnits)
{
    struct Case
    {
        microseconds left;
        QString expected;
    };
    // 48 h reads as 2 days, while 30 h 5 min stays in hours as 30 and 05. Units are cut, not
    // rounded, so 999999 µs shows 0 s, and a time already past also shows 0.
    const std::vector<Case> cases{
        {hours(48), tr("meet.cd.days", {{QStringLiteral("n"), 2}})},
        {hours(30) + minutes(5), tr("meet.cd.hm", {{QStringLiteral("h"), 30}, {QStringLiteral("m"), QStringLiteral("05")}})},
        {minutes(59) + seconds(7), tr("meet.cd.ms", {{QStringLiteral("m"), 59}, {QStringLiteral("s"), QStringLiteral("07")}})},
        {seconds(42), tr("meet.cd.s", {{QStringLiteral("s"), 42}})},
        {seconds(-5), tr("meet.cd.s", {{QStringLiteral("s"), 0}})},
        {microseconds(999999), tr("meet.cd.s", {{QStringLiteral("s"), 0}})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(meetCountdown(c.left), c.expected) << c.left.count();
}

TEST(MeetKit, ClockDurationAndMinutes)
{
    // Minutes are padded to two digits and the hour appears only when there is one, unpadded: 3725
    // s = 1 h + 2 min + 5 s gives 1:02:05.
    EXPECT_EQ(meetClock(seconds(65)), QStringLiteral("01:05"));
    EXPECT_EQ(meetClock(seconds(3725)), QStringLiteral("1:02:05"));

    struct Dur
    {
        qint64 seconds;
        bool withSeconds;
        QString expected;
    };
    // Without seconds, 30 s shows as 1 min rather than 0, and 125 s as 2 min; with seconds, 30 s
    // keeps its own form. A whole hour drops the minutes.
    const std::vector<Dur> durations{
        {0, false, tr("meet.dur.m", {{QStringLiteral("m"), 0}})},
        {30, false, tr("meet.dur.m", {{QStringLiteral("m"), 1}})},
        {30, true, tr("meet.dur.s", {{QStringLiteral("s"), 30}})},
        {3600, false, tr("meet.dur.h", {{QStringLiteral("h"), 1}})},
        {3660, false, tr("meet.dur.hm", {{QStringLiteral("h"), 1}, {QStringLiteral("m"), 1}})},
        {125, false, tr("meet.dur.m", {{QStringLiteral("m"), 2}})},
    };
    for (const Dur &d : durations)
        EXPECT_EQ(meetDuration(d.seconds, d.withSeconds), d.expected) << d.seconds;

    // Rounds to the nearest minute with the half going up: 89 s gives 1 and 90 s gives 2. Negative
    // input gives 0.
    const std::pair<qint64, qint64> minutesOf[] = {{0, 0}, {59, 1}, {60, 1}, {89, 1}, {90, 2}, {-4, 0}};
    for (const auto &[s, m] : minutesOf)
        EXPECT_EQ(meetMinutes(s), m) << s;
}

TEST(MeetKit, CountChoosesThePluralForm)
{
    test::LangGuard guard(AppLang::Ru);
    // meet.participants has three Russian forms.
    const QStringList forms = tr("meet.participants", {{QStringLiteral("n"), 0}}).split(u'|');
    ASSERT_EQ(forms.size(), 3);
    for (qint64 n : {1, 21, 101})
        EXPECT_EQ(meetCount("meet.participants", n), tr("meet.participants", {{QStringLiteral("n"), n}}).split(u'|')[0]) << n;
    for (qint64 n : {2, 3, 4, 22})
        EXPECT_EQ(meetCount("meet.participants", n), tr("meet.participants", {{QStringLiteral("n"), n}}).split(u'|')[1]) << n;
    // The last two digits decide before the last one: 21 and 101 take the first form, but 11 and
    // 111 take the third although they also end in 1.
    for (qint64 n : {0, 5, 11, 12, 14, 111})
        EXPECT_EQ(meetCount("meet.participants", n), tr("meet.participants", {{QStringLiteral("n"), n}}).split(u'|')[2]) << n;

    L10n::setLang(AppLang::En);
    EXPECT_EQ(meetCount("meet.participants", 1), QStringLiteral("1 participant"));
    // The sign does not affect the form, so -1 is singular like 1.
    EXPECT_EQ(meetCount("meet.participants", -1), QStringLiteral("-1 participant"));
    EXPECT_EQ(meetCount("meet.participants", 0), QStringLiteral("0 participants"));
    EXPECT_EQ(meetCount("meet.participants", 2), QStringLiteral("2 participants"));
    EXPECT_EQ(meetCount("meet.minutes", 3), QStringLiteral("3 min"));
}

TEST(MeetKit, TimesAreTashkentWallClockWhateverTheMachinesZone)
{
    test::LangGuard guard(AppLang::En);
    // 23:30 UTC is 04:30 on 2 March in Tashkent (UTC+5), while noon UTC is 17:00 there on 1 March,
    // hence "tomorrow". In New York both moments fall on 1 March, so using the machine's zone
    // would give another answer.
    const QDateTime t(QDate(2026, 3, 1), QTime(23, 30), QTimeZone::utc());
    const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    const QByteArray savedTz = qgetenv("TZ");
    QStringList seen;
    for (const char *zone : {"Asia/Tashkent", "America/New_York", "UTC"}) {
        qputenv("TZ", zone);
        // Changing the variable is not enough: tzset() makes the C library take up the new zone.
        tzset();
        seen << meetWhenHuman(t, noon) + u'|' + meetDate(t) + u'|' + meetDayTime(t);
    }
    qputenv("TZ", savedTz);
    tzset();
    const QString expected = tr("meet.when.tomorrow", {{QStringLiteral("t"), QStringLiteral("04:30")}}) +
                             QStringLiteral("|02.03.2026|2 Mar, 04:30");
    for (const QString &s : seen)
        EXPECT_EQ(s, expected);
    // Four days on is past the "tomorrow" wording, but the time part keeps its Tashkent value.
    EXPECT_TRUE(meetWhenHuman(t.addDays(4), noon).endsWith(QStringLiteral(" · 04:30")));
    EXPECT_FALSE(meetWhenHuman(t.addDays(4), noon).startsWith(tr("meet.when.tomorrow", {{QStringLiteral("t"), QString()}})));
    for (const auto &none : {meetTime(std::nullopt), meetDate(std::nullopt), meetDayTime(std::nullopt)})
        EXPECT_EQ(none, QStringLiteral("—"));
}

TEST(MeetKit, PercentBarClampsItsFillButNotItsLabel)
{
    struct Case
    {
        qint64 percent;
        double fill;
        QColor color;
        QString label;
    };
    // Green starts at 80, amber covers 1 to 79, and red is 0 and below. The fill stays within 0 to
    // 1, so 120 fills the bar and -5 leaves it empty, while the label keeps the real figure.
    const std::vector<Case> cases{
        {120, 1.0, meetcolor::green(), QStringLiteral("120%")},
        {80, 0.8, meetcolor::green(), QStringLiteral("80%")},
        {79, 0.79, meetcolor::amber(), QStringLiteral("79%")},
        {1, 0.01, meetcolor::amber(), QStringLiteral("1%")},
        {0, 0.0, meetcolor::red(), QStringLiteral("0%")},
        {-5, 0.0, meetcolor::red(), QStringLiteral("-5%")},
    };
    for (const Case &c : cases) {
        PercentBar bar(c.percent, 100);
        EXPECT_DOUBLE_EQ(bar.fill(), c.fill) << c.percent;
        EXPECT_EQ(PercentBar::colorFor(c.percent), c.color) << c.percent;
        EXPECT_EQ(bar.labelText(), c.label) << c.percent;
    }
}

} // namespace meet_kit_test
