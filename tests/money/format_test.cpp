#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/number_text.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include "support/lang_guard.h"

namespace format_test {

using namespace orv;
using orv::test::LangGuard;

namespace {


// Tables write the no-break space as ⍽ and the minus sign as −, as the rules show them.
QString shown(const char *utf8)
{
    QString s = QString::fromUtf8(utf8);
    s.replace(u'⍽', QChar(Fmt::kNbsp));
    return s;
}

std::string u8(const QString &s)
{
    return s.toStdString();
}

Money tiyin(qint64 n)
{
    return Money::fromMinor(BigInt(n));
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// A wall time on the firm's clock (Tashkent, UTC+5).
QDateTime firm(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::OffsetFromUTC, kFirmOffsetSecs);
}

// What the wire gives is read onto the firm's clock, whatever the machine's zone.
bool onTheFirmsClock(const QDateTime &d)
{
    return d.timeSpec() == Qt::OffsetFromUTC && d.offsetFromUtc() == kFirmOffsetSecs;
}

// The wall-clock fields of a date-time, readable in a failure message.
std::string wall(const QDateTime &d)
{
    return d.date().toString(Qt::ISODate).toStdString() + 'T' +
           d.time().toString(Qt::ISODateWithMs).toStdString();
}

constexpr AppLang kLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

} // namespace

TEST(FmtAmounts, GroupInsertsNoBreakSpacesFromTheRight)
{
    const std::vector<std::pair<BigInt, const char *>> cases = {
        {BigInt(0), "0"},
        {BigInt(999), "999"},
        {BigInt(1000), "1⍽000"},
        {BigInt(-1234567), "1⍽234⍽567"},
        {BigInt(100000), "100⍽000"},
        {BigInt(std::numeric_limits<quint64>::max()), "18⍽446⍽744⍽073⍽709⍽551⍽615"},
        {BigInt(std::numeric_limits<quint64>::max()) * 10 + 9, "184⍽467⍽440⍽737⍽095⍽516⍽159"},
        {-(BigInt(1) << 70), "1⍽180⍽591⍽620⍽717⍽411⍽303⍽424"},
    };
    for (const auto &[n, want] : cases)
        EXPECT_EQ(u8(Fmt::group(n)), u8(shown(want))) << n.str();
}

TEST(FmtAmounts, AmountSignsAndTiyin)
{
    struct Case
    {
        qint64 minor;
        bool isSigned;
        const char *want;
    };
    const Case cases[] = {
        {987654321, false, "9⍽876⍽543,21"},
        {100000, false, "1⍽000"},
        {-50, false, "−0,50"},
        {0, true, "0"},
        {100, true, "+1"},
        {105, true, "+1,05"},
        {-100, true, "−1"},
        {-123456789, false, "−1⍽234⍽567,89"},
        {1, false, "0,01"},
        {10, false, "0,10"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(u8(Fmt::amount(tiyin(c.minor), c.isSigned)), u8(shown(c.want))) << c.minor;

    // Beyond 64 bits the amount stays exact.
    const Money huge = Money::fromMinor(-(BigInt(1) << 80) - 7);
    EXPECT_EQ(u8(Fmt::amount(huge)), u8(shown("−12⍽089⍽258⍽196⍽146⍽291⍽747⍽061,83")));
}

TEST(FmtAmounts, SomAndCurrencyFollowTheLanguage)
{
    const std::pair<AppLang, const char *> cases[] = {
        {AppLang::Uz, "1⍽500⍽soʻm"},
        {AppLang::Ru, "1⍽500⍽сум"},
        {AppLang::En, "1⍽500⍽UZS"},
    };
    for (const auto &[lang, want] : cases) {
        LangGuard g(lang);
        EXPECT_EQ(u8(Fmt::som(tiyin(150000))), u8(shown(want)));
    }
    LangGuard g(AppLang::Ru);
    EXPECT_EQ(u8(Fmt::som(tiyin(-150050), true)), u8(shown("−1⍽500,50⍽сум")));
    EXPECT_EQ(u8(Fmt::som(tiyin(150050), true)), u8(shown("+1⍽500,50⍽сум")));
    EXPECT_EQ(u8(Fmt::currency()), "сум");
    // Money reads its own display form back.
    EXPECT_EQ(Money::tryParse(Fmt::som(tiyin(-123456789))), tiyin(-123456789));
}

TEST(FmtAmounts, CompactPicksTheSuffixThenRoundsHalfAwayFromZero)
{
    struct Case
    {
        qint64 minor;
        const char *uz;
        const char *ru;
        const char *en;
    };
    const Case cases[] = {
        {150000000, "1,5 mln", "1,5 млн", "1,5 M"},
        {2500000000, "25 mln", "25 млн", "25 M"},
        {15000000, "150 ming", "150 тыс.", "150 K"},
        {100000, "1 ming", "1 тыс.", "1 K"},
        {99900, "999", "999", "999"},
        {-200000000000, "−2 mlrd", "−2 млрд", "−2 bn"},
        // The suffix is chosen before rounding: 999 999 stays in thousands.
        {99999900, "1000 ming", "1000 тыс.", "1000 K"},
        // Exact binary ties round away from zero (printf would give 1,2 and 150).
        {125000, "1,3 ming", "1,3 тыс.", "1,3 K"},
        {15050000, "151 ming", "151 тыс.", "151 K"},
        {125000000000, "1,3 mlrd", "1,3 млрд", "1,3 bn"},
        // 1.15 is a little below the tie in binary, so it rounds down.
        {115000, "1,1 ming", "1,1 тыс.", "1,1 K"},
        // Below a thousand: whole soʻm, half away from zero, no grouping.
        {99950, "1000", "1000", "1000"},
        {50, "1", "1", "1"},
        {-250, "−3", "−3", "−3"},
        {0, "0", "0", "0"},
        {9995000, "100 ming", "100 тыс.", "100 K"},
        {-123456789012, "−1,2 mlrd", "−1,2 млрд", "−1,2 bn"},
        {100000000000000, "1000 mlrd", "1000 млрд", "1000 bn"},
    };
    for (const Case &c : cases) {
        const char *wants[] = {c.uz, c.ru, c.en};
        for (int i = 0; i < 3; ++i) {
            LangGuard g(kLangs[i]);
            EXPECT_EQ(u8(Fmt::compact(tiyin(c.minor))), wants[i]) << c.minor << " lang " << i;
        }
    }
}

TEST(FmtDates, WireAndNumericForms)
{
    const QDateTime t = firm(2024, 3, 5, 9, 7, 59);
    EXPECT_EQ(u8(Fmt::iso(t.date())), "2024-03-05");
    EXPECT_EQ(u8(Fmt::iso(t)), "2024-03-05");
    EXPECT_EQ(u8(Fmt::isoMonth(2024, 3)), "2024-03");
    EXPECT_EQ(u8(Fmt::isoMonth(2024, 11)), "2024-11");
    EXPECT_EQ(u8(Fmt::date(t)), "05.03.2024");
    EXPECT_EQ(u8(Fmt::dateTime(t)), "05.03.2024 09:07");
    EXPECT_EQ(u8(Fmt::time(t)), "09:07");
    EXPECT_EQ(u8(Fmt::time(firm(2024, 12, 31, 23, 59))), "23:59");
    // The display form prints the year as it is.
    EXPECT_EQ(u8(Fmt::date(QDate(12345, 10, 20))), "20.10.12345");
    // A value with a zone of its own is printed from its own fields: no zone conversion. (A UTC value
    // too, unless the machine itself runs on UTC: then it is a value on the machine's clock.)
    EXPECT_EQ(u8(Fmt::dateTime(QDateTime(QDate(2024, 3, 5), QTime(22, 30), Qt::OffsetFromUTC, 3 * 3600))),
              "05.03.2024 22:30");
    if (Fmt::localZone() != QTimeZone::utc()) {
        EXPECT_EQ(u8(Fmt::dateTime(utc(2024, 3, 5, 22, 30))), "05.03.2024 22:30");
    }
}

// An entry read from the wire, "now" and a meeting show the same clock: the firm's, whatever the
// machine's zone (this suite runs again under New York, Berlin and UTC).
TEST(FmtDates, TimesOfDayAreOnTheFirmsClockWhateverTheMachinesZone)
{
    const struct
    {
        const char *wire;
        const char *shown;
    } cases[] = {
        {"2026-12-16T01:16:00Z", "16.12.2026 06:16"},
        {"2026-12-16T21:30:00Z", "17.12.2026 02:30"},
        {"2026-07-01T06:05:00+05:00", "01.07.2026 06:05"},
        {"2026-03-29T00:59:00Z", "29.03.2026 05:59"},
    };
    for (const auto &c : cases) {
        const std::optional<QDateTime> read = Fmt::parseDate(QString::fromLatin1(c.wire));
        ASSERT_TRUE(read) << c.wire;
        EXPECT_EQ(u8(Fmt::dateTime(*read)), c.shown) << c.wire;
        EXPECT_EQ(u8(Fmt::time(*read)), std::string(c.shown).substr(11)) << c.wire;
        // The machine's clock (a value built by the program) and the firm's wall clock agree.
        const QDateTime machine = QDateTime::fromMSecsSinceEpoch(read->toMSecsSinceEpoch(), Qt::LocalTime);
        EXPECT_EQ(u8(Fmt::dateTime(machine)), c.shown) << c.wire;
        EXPECT_EQ(u8(Fmt::dateTime(firmClock(*read))), c.shown) << c.wire;
        EXPECT_EQ(firmClock(*read).offsetFromUtc(), 5 * 3600);
    }
}

TEST(FmtDates, IsoYearsHaveFourDigitsAndReadBack)
{
    const struct
    {
        QDate day;
        const char *iso;
    } cases[] = {
        {QDate(1, 1, 1), "0001-01-01"},
        {QDate(5, 3, 9), "0005-03-09"},
        {QDate(999, 1, 2), "0999-01-02"},
        {QDate(1000, 12, 31), "1000-12-31"},
        {QDate(2024, 3, 5), "2024-03-05"},
        {QDate(9999, 12, 31), "9999-12-31"},
        {QDate(10000, 1, 1), "+10000-01-01"}, // the expanded form carries a sign
        {QDate(-1, 6, 1), "0000-06-01"},      // 1 BC is the astronomical year 0
        {QDate(-2, 6, 1), "-0001-06-01"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(u8(Fmt::iso(c.day)), c.iso) << c.iso;
        const auto back = Fmt::parseDate(QString::fromLatin1(c.iso));
        ASSERT_TRUE(back.has_value()) << c.iso;
        EXPECT_EQ(back->date(), c.day) << c.iso;
    }
    EXPECT_EQ(u8(Fmt::isoMonth(985, 7)), "0985-07");
    EXPECT_EQ(u8(Fmt::isoMonth(0, 1)), "0000-01");
    EXPECT_EQ(u8(Fmt::isoMonth(-44, 3)), "-0044-03");
    EXPECT_EQ(u8(Fmt::isoMonth(12024, 3)), "+12024-03");
}

TEST(FmtDates, LongFormsInEveryLanguage)
{
    const QDate d(2024, 3, 5); // a Tuesday
    struct Want
    {
        AppLang lang;
        const char *dateLong, *dayMonth, *weekdayLong, *monthYear;
    };
    const Want wants[] = {
        {AppLang::Uz, "5 mart 2024", "5 mart", "Seshanba, 5 mart", "Mart 2024"},
        {AppLang::Ru, "5 марта 2024", "5 марта", "Вторник, 5 марта", "Март 2024"},
        {AppLang::En, "5 March 2024", "5 March", "Tuesday, 5 March", "March 2024"},
    };
    for (const Want &w : wants) {
        LangGuard g(w.lang);
        EXPECT_EQ(u8(Fmt::dateLong(d)), w.dateLong);
        EXPECT_EQ(u8(Fmt::dayMonth(d)), w.dayMonth);
        EXPECT_EQ(u8(Fmt::weekdayLong(d)), w.weekdayLong);
        EXPECT_EQ(u8(Fmt::monthYear(2024, 3)), w.monthYear);
    }

    LangGuard g(AppLang::Ru);
    // Genitive inside dates, nominative on its own; Sunday is the last weekday.
    EXPECT_EQ(u8(Fmt::dateLong(QDate(2023, 12, 31))), "31 декабря 2023");
    EXPECT_EQ(u8(Fmt::monthYear(2023, 12)), "Декабрь 2023");
    EXPECT_EQ(u8(Fmt::weekdayLong(QDate(2024, 3, 10))), "Воскресенье, 10 марта");
    EXPECT_EQ(u8(Fmt::monthYear(2024, 5)), "Май 2024");
}

TEST(FmtDates, MonthYearRollsAMonthOutsideTheYear)
{
    LangGuard g(AppLang::En);
    EXPECT_EQ(u8(Fmt::monthYear(2024, 13)), "January 2025");
    EXPECT_EQ(u8(Fmt::monthYear(2024, 0)), "December 2023");
    EXPECT_EQ(u8(Fmt::monthYear(2024, -11)), "January 2023");
    EXPECT_EQ(u8(Fmt::monthYear(2024, -12)), "December 2022");
    EXPECT_FALSE(Fmt::monthYear(2024, std::numeric_limits<int>::min()).isEmpty());
    EXPECT_FALSE(Fmt::monthYear(2024, std::numeric_limits<int>::max()).isEmpty());
    // An invalid date has no month or weekday to name; nothing breaks.
    EXPECT_EQ(u8(Fmt::dayMonth(QDate())), "0 ");
    EXPECT_NO_THROW(Fmt::weekdayLong(QDate()));
}

TEST(FmtDates, ListsFollowTheLanguage)
{
    {
        LangGuard g(AppLang::Uz);
        EXPECT_EQ(Fmt::months(), Fmt::monthsNom());
        EXPECT_EQ(u8(Fmt::months().at(8)), "sentabr");
        EXPECT_EQ(u8(Fmt::weekdays().at(6)), "yakshanba");
        EXPECT_EQ(u8(Fmt::weekdaysShort().join(u' ')), "Du Se Ch Pa Ju Sh Ya");
    }
    {
        LangGuard g(AppLang::Ru);
        EXPECT_EQ(u8(Fmt::months().at(4)), "мая");
        EXPECT_EQ(u8(Fmt::monthsNom().at(4)), "май");
        EXPECT_EQ(u8(Fmt::weekdaysShort().join(u' ')), "Пн Вт Ср Чт Пт Сб Вс");
        EXPECT_EQ(u8(Fmt::weekdays().at(0)), "понедельник");
    }
    {
        LangGuard g(AppLang::En);
        EXPECT_EQ(Fmt::months(), Fmt::monthsNom());
        EXPECT_EQ(u8(Fmt::months().at(11)), "December");
        EXPECT_EQ(u8(Fmt::weekdaysShort().join(u' ')), "Mo Tu We Th Fr Sa Su");
    }
    for (AppLang l : kLangs) {
        LangGuard g(l);
        EXPECT_EQ(Fmt::months().size(), 12);
        EXPECT_EQ(Fmt::monthsNom().size(), 12);
        EXPECT_EQ(Fmt::weekdays().size(), 7);
        EXPECT_EQ(Fmt::weekdaysShort().size(), 7);
    }
}

TEST(FmtDates, DayRange)
{
    const QDate mar3(2024, 3, 3), mar5(2024, 3, 5), feb28(2024, 2, 28);
    EXPECT_EQ(u8(Fmt::dayRange(mar3, mar5)), "3–05.03.2024");
    EXPECT_EQ(u8(Fmt::dayRange(feb28, mar5)), "28.02.2024 – 05.03.2024");
    EXPECT_EQ(u8(Fmt::dayRange(mar3, std::nullopt)), "03.03.2024");
    EXPECT_EQ(u8(Fmt::dayRange(mar3, mar3)), "03.03.2024");
    // Same month of another year is no "same month".
    EXPECT_EQ(u8(Fmt::dayRange(QDate(2023, 3, 3), mar5)), "03.03.2023 – 05.03.2024");
    // The order is not checked.
    EXPECT_EQ(u8(Fmt::dayRange(mar5, mar3)), "5–03.03.2024");
}

TEST(FmtDates, DayOnlyDropsTheTimeOfDay)
{
    const QDateTime d = Fmt::dayOnly(QDateTime(QDate(2024, 3, 31), QTime(15, 45, 10, 500), Qt::LocalTime));
    EXPECT_EQ(d, QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(d.time(), QTime(0, 0));
    EXPECT_EQ(d.timeSpec(), Qt::LocalTime);
    // The day of the value's own fields, even for a UTC value.
    EXPECT_EQ(Fmt::dayOnly(utc(2024, 3, 5, 23, 0)), QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime));
}

TEST(FmtText, CapAndDaysWord)
{
    EXPECT_EQ(u8(Fmt::cap(QString())), "");
    EXPECT_EQ(u8(Fmt::cap(QStringLiteral("март 2024"))), "Март 2024");
    EXPECT_EQ(u8(Fmt::cap(QStringLiteral("x"))), "X");
    EXPECT_EQ(u8(Fmt::cap(QStringLiteral("Already"))), "Already");
    EXPECT_EQ(u8(Fmt::cap(QString::fromUtf8("𐐨bc"))), "𐐀bc"); // Deseret: outside the basic plane

    {
        LangGuard g(AppLang::En);
        EXPECT_EQ(u8(Fmt::daysWord(1)), "1 day");
        EXPECT_EQ(u8(Fmt::daysWord(-1)), "-1 day");
        EXPECT_EQ(u8(Fmt::daysWord(5)), "5 days");
        EXPECT_EQ(u8(Fmt::daysWord(0)), "0 days");
    }
    {
        LangGuard g(AppLang::Ru);
        EXPECT_EQ(u8(Fmt::daysWord(21)), "21 день");
        EXPECT_EQ(u8(Fmt::daysWord(3)), "3 дня");
        EXPECT_EQ(u8(Fmt::daysWord(12)), "12 дней");
    }
    {
        LangGuard g(AppLang::Uz);
        EXPECT_EQ(u8(Fmt::daysWord(1)), "1 kun");
        EXPECT_EQ(u8(Fmt::daysWord(12)), "12 kun");
    }
}

// Texts carry their plural forms split at "|": three forms follow the Russian rule, two are one and
// other, one form is the text whole. The sign does not count, as in speech: "-1 day", "минус 21 день".
TEST(FmtText, PluralFormsFollowTheRuleOfTheirCount)
{
    const char *ru = "one|few|many";
    const char *en = "one|other";
    const struct
    {
        qint64 n;
        const char *forms;
        const char *want;
    } cases[] = {
        {1, ru, "one"},
        {2, ru, "few"},
        {4, ru, "few"},
        {5, ru, "many"},
        {0, ru, "many"},
        {11, ru, "many"},
        {12, ru, "many"},
        {13, ru, "many"},
        {14, ru, "many"},
        {21, ru, "one"},
        {22, ru, "few"},
        {111, ru, "many"},
        {112, ru, "many"},
        {122, ru, "few"},
        {1004, ru, "few"},
        {-1, ru, "one"},
        {-3, ru, "few"},
        {-11, ru, "many"},
        {-14, ru, "many"},
        {-21, ru, "one"},
        {std::numeric_limits<qint64>::min(), ru, "many"}, // ...808: ends in 8
        {std::numeric_limits<qint64>::max(), ru, "many"}, // ...807
        {1, en, "one"},
        {0, en, "other"},
        {2, en, "other"},
        {11, en, "other"},
        {21, en, "other"},
        {-1, en, "one"},
        {-2, en, "other"},
        {std::numeric_limits<qint64>::min(), en, "other"},
        {1, "kun", "kun"},
        {-5, "kun", "kun"},
        {1, "", ""},
        {2, "a|b|c|d", "b"}, // forms after the third are never used
    };
    for (const auto &c : cases)
        EXPECT_EQ(u8(pluralOf(c.n, QString::fromUtf8(c.forms))), c.want) << c.n << " " << c.forms;
}

TEST(FmtParseDate, NothingReadableGivesNull)
{
    const char *cases[] = {
        "",
        "   ",
        "abc",
        "5.3.24",
        "5/3/2024",
        "123.3.2024",
        "2024-03-5",
        "2024-3-05",
        "2024-03-05T",
        "2024-03-05T1",
        "2024-03-05T10:00:00Zjunk",
        "2024-03-05T10:00+5",
        "05.03.2024 10:00",
        "٥.3.2024",      // Arabic-Indic digit: \d is ASCII only
        "2024-03-05\nX", // the anchor does not stop at a line break
        "1234567-01-01", // a year of seven digits
    };
    for (const char *c : cases)
        EXPECT_FALSE(Fmt::parseDate(QString::fromUtf8(c)).has_value()) << c;
    EXPECT_FALSE(jr::dt(Json()).has_value());
    EXPECT_FALSE(jr::dt(Json(true)).has_value());
    EXPECT_FALSE(jr::dt(Json::object()).has_value());
    EXPECT_FALSE(jr::dt(Json("  ")).has_value());
}

TEST(FmtParseDate, DottedDatesAreTheFirmsMidnightAndRollOver)
{
    const std::pair<const char *, QDate> cases[] = {
        {"5.3.2024", QDate(2024, 3, 5)},
        {"05.03.2024", QDate(2024, 3, 5)},
        {" \u00a005.03.2024\n", QDate(2024, 3, 5)},
        {"31.02.2024", QDate(2024, 3, 2)},
        {"29.02.2023", QDate(2023, 3, 1)},
        {"0.1.2024", QDate(2023, 12, 31)},
        {"1.13.2024", QDate(2025, 1, 1)},
        {"1.0.2024", QDate(2023, 12, 1)},
        {"99.99.2024", QDate(2032, 6, 7)},
        {"31.03.2024", QDate(2024, 3, 31)}, // the day Europe moves its clocks forward
        {"27.10.2024", QDate(2024, 10, 27)},
    };
    for (const auto &[text, day] : cases) {
        const auto r = Fmt::parseDate(QString::fromUtf8(text));
        ASSERT_TRUE(r.has_value()) << text;
        EXPECT_TRUE(onTheFirmsClock(*r)) << text;
        EXPECT_EQ(wall(*r), wall(firmMoment(day, QTime(0, 0)))) << text;
    }
}

TEST(FmtParseDate, IsoWithoutZoneIsTheFirmsWallClockAsWritten)
{
    struct Case
    {
        const char *text;
        QDateTime want;
    };
    const Case cases[] = {
        {"2024-03-05", firm(2024, 3, 5)},
        {"20240305", firm(2024, 3, 5)},
        {"+002024-03-05", firm(2024, 3, 5)},
        {"2024-03-05T10", firm(2024, 3, 5, 10)},
        {"2024-03-05 10:20", firm(2024, 3, 5, 10, 20)},
        {"2024-03-05T1020", firm(2024, 3, 5, 10, 20)},
        {"2024-03-05T10:20:30", firm(2024, 3, 5, 10, 20, 30)},
        {"2024-03-05T102030.5", firm(2024, 3, 5, 10, 20, 30, 500)},
        {"2024-03-05T10:20:30,1239", firm(2024, 3, 5, 10, 20, 30, 123)},
        {"2024-02-30", firm(2024, 3, 1)},
        {"2024-03-05T24:00", firm(2024, 3, 6)},
        {"2024-12-31T23:59:60", firm(2025, 1, 1)},
        // Wall clock as written, also on the days the machine's zone may change its clocks.
        {"2024-03-31T12:00:00", firm(2024, 3, 31, 12)},
        {"2024-03-31T23:30", firm(2024, 3, 31, 23, 30)},
        {"2024-10-27T12:00:00", firm(2024, 10, 27, 12)},
        {"2024-03-30T25:30", firm(2024, 3, 31, 1, 30)},
    };
    for (const Case &c : cases) {
        const auto r = Fmt::parseDate(QString::fromUtf8(c.text));
        ASSERT_TRUE(r.has_value()) << c.text;
        EXPECT_TRUE(onTheFirmsClock(*r)) << c.text;
        EXPECT_EQ(wall(*r), wall(c.want)) << c.text;
    }
}

TEST(FmtParseDate, ZonedValuesAreConvertedToTheFirmsClock)
{
    struct Case
    {
        const char *text;
        QDateTime instant;
    };
    const Case cases[] = {
        {"2024-03-05T10:00:00Z", utc(2024, 3, 5, 10)},
        {"2024-03-05T10:00:00z", utc(2024, 3, 5, 10)},
        {"2024-03-05 10:00 Z", utc(2024, 3, 5, 10)},
        {"2024-03-05T10:00:00.5+05:00", utc(2024, 3, 5, 5, 0, 0, 500)},
        {"2024-03-05T10:00:00,123456-0130", utc(2024, 3, 5, 11, 30, 0, 123)},
        {"2024-03-05T03:00+05", utc(2024, 3, 4, 22)},
        {"2024-03-05T10:00 +05:00", utc(2024, 3, 5, 5)},
        {"20240305T100000Z", utc(2024, 3, 5, 10)},
        {"2024-03-31T01:30:00Z", utc(2024, 3, 31, 1, 30)},
        {"2024-10-27T00:30:00Z", utc(2024, 10, 27, 0, 30)},
        {"2024-10-27T01:30:00Z", utc(2024, 10, 27, 1, 30)},
        {"2024-02-30T10:00Z", utc(2024, 3, 1, 10)},
    };
    for (const Case &c : cases) {
        const auto r = Fmt::parseDate(QString::fromUtf8(c.text));
        ASSERT_TRUE(r.has_value()) << c.text;
        EXPECT_TRUE(onTheFirmsClock(*r)) << c.text;
        EXPECT_EQ(wall(*r), wall(firmClock(c.instant))) << c.text;
        EXPECT_EQ(r->toMSecsSinceEpoch(), c.instant.toMSecsSinceEpoch()) << c.text;
    }
    // Through the JSON entry: a string, and a number read by its text form.
    EXPECT_EQ(jr::dt(Json("2024-03-05T10:00:00Z"))->toMSecsSinceEpoch(),
              utc(2024, 3, 5, 10).toMSecsSinceEpoch());
    const auto fromNumber = jr::dt(Json(20240305));
    ASSERT_TRUE(fromNumber.has_value());
    EXPECT_EQ(wall(*fromNumber), "2024-03-05T00:00:00.000");
    // Year 0 of the written form is 1 BC.
    const auto yearZero = Fmt::parseDate(QStringLiteral("0000-01-01"));
    ASSERT_TRUE(yearZero.has_value());
    EXPECT_EQ(yearZero->date(), QDate(-1, 1, 1));
}

TEST(FmtParseDate, TashkentWallClockInAnyZone)
{
    // The suite runs under Asia/Tashkent and again under zones with daylight saving: the reading is
    // Tashkent's wall clock in every one of them.
    const auto r = Fmt::parseDate(QStringLiteral("2024-03-05T10:00:00Z"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(wall(*r), "2024-03-05T15:00:00.000");
}

} // namespace format_test
