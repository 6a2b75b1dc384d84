// The pure rules of the reports and extras sections: the extras' tolerant readers of raw answers,
// the debtors' paging, the bonuses' term filter, the year table's change text, the check line, and
// the ranges of the expense analysis.
#include "api/json_reader.h"
#include "api/json_rules.h"
#include "api/models/cash_reports.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "screens/reports/reports_rules.h"

#include <gtest/gtest.h>

namespace reports_rules_test {

using namespace orv;
using namespace orv::test;

// Lets the cases be written as raw answer text, so a number, a quoted number and null reach the
// readers as different types.
Json js(const char *text)
{
    return Json::parse(text);
}

// Halves go away from zero: 2.5 gives 3 and -0.5 gives -1, while -0.4 gives a plain 0 without a
// minus. 0.495 must give 0, which fails if it is first rounded to two decimals (0.50) and then to
// a whole. 1e21 is past the range of a 64-bit integer and still has to come out in full.
TEST(ExtrasAmount, RoundsHalfAwayGroupsBySpacesAndRefusesOtherTypes)
{
    const struct
    {
        const char *json;
        std::optional<QString> text;
    } cases[] = {
        {"1234567.5", QStringLiteral("1 234 568")},
        {"-1500", QStringLiteral("-1 500")},
        {"999", QStringLiteral("999")},
        {"-0.4", QStringLiteral("0")},
        {"-0.5", QStringLiteral("-1")},
        {"null", QStringLiteral("0")},
        {"1000", QStringLiteral("1 000")},
        {"1e21", QStringLiteral("1 000 000 000 000 000 000 000")},
        {"0.495", QStringLiteral("0")},
        {"2.5", QStringLiteral("3")},
        {"\"12\"", std::nullopt},
        {"{}", std::nullopt},
        {"[1]", std::nullopt},
        {"true", std::nullopt},
    };
    // One table serves both functions: amountOrDash must agree with amount and put a dash where
    // amount has no value. Null is not such a case, as it reads as 0.
    for (const auto &c : cases) {
        EXPECT_EQ(extras::amount(js(c.json)), c.text) << c.json;
        EXPECT_EQ(extras::amountOrDash(js(c.json)), c.text.value_or(QStringLiteral("\u2014"))) << c.json;
    }
}

// These readers take answers of any shape, so a wrong type must end in a fallback value and not in
// an exception.
TEST(ExtrasReaders, DayMapsAndTextNeverThrow)
{
    EXPECT_EQ(extras::day(js("\"2024-03-05T10:15:00Z\"")), QStringLiteral("05.03.2024"));
    EXPECT_EQ(extras::day(js("null")), QStringLiteral("\u2014"));
    // A year alone is not enough for a date, and an object is not searched for one, even when it
    // holds a good date under "at".
    for (const char *notADate : {"\"2024\"", "\"\"", "{}", "[]", "{\"at\":\"2024-03-05\"}", "5", "true"})
        EXPECT_EQ(extras::day(js(notADate)), QStringLiteral("\u2014")) << notADate;
    // The two objects are kept; the number and the string between them are dropped without failing
    // the list.
    EXPECT_EQ(extras::maps(js("[{\"a\":1}, 2, \"x\", {\"b\":2}]"))->size(), 2u);
    // Null counts as an empty list, while an object or a string gives no value at all, so a caller
    // can tell "no rows" from a wrong answer.
    EXPECT_EQ(extras::maps(js("null"))->size(), 0u);
    EXPECT_FALSE(extras::maps(js("{}")).has_value());
    EXPECT_FALSE(extras::maps(js("\"rows\"")).has_value());
    // A list becomes an object, so fields can be looked up in the result without a type check
    // first.
    EXPECT_TRUE(extras::map(js("[1]")).is_object());
    // Plain text keeps the decimal point and adds no ".0" to a whole number; percentText below
    // writes a decimal comma instead.
    EXPECT_EQ(extras::text(js("12.5")), QStringLiteral("12.5"));
    EXPECT_EQ(extras::text(js("40")), QStringLiteral("40"));
    EXPECT_EQ(extras::percentText(js("12.5")), QStringLiteral("12,5%"));
    EXPECT_EQ(extras::percentText(js("40")), QStringLiteral("40%"));
    EXPECT_EQ(extras::percentText(js("[1]")), QStringLiteral("0%"));
}

// total_pages is asked first, and null there passes the question on to last_page. Fractions are
// cut, so 2.9 is 2, and 0 stays 0 rather than becoming 1. A quoted "3" is an error and not a
// missing value: the result is empty, with no fall back to one page.
TEST(DebtorsPaging, PageCountFromTotalPagesElseLastPageElseOne)
{
    const struct
    {
        const char *answer;
        std::optional<qint64> pages;
    } cases[] = {
        {R"({"meta":{"total_pages":3}})", 3},
        {R"({"meta":{"total_pages":2.9}})", 2},
        {R"({"meta":{"total_pages":0}})", 0},
        {R"({"meta":{"last_page":2}})", 2},
        {R"({"meta":{"total_pages":null,"last_page":4}})", 4},
        {R"({"meta":{}})", 1},
        {R"({"meta":"x"})", 1},
        {R"({})", 1},
        {R"({"meta":{"total_pages":"3"}})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(extras::pageCount(js(c.answer)), c.pages) << c.answer;
}

// addDebtorsPage gathers pages into one DebtorsFetch and returns whether the page could be read;
// debtorsTotals then works on everything gathered.
TEST(DebtorsPaging, LastTotalsWinAndRowsSumWithoutThem)
{
    extras::DebtorsFetch f;
    ASSERT_TRUE(extras::addDebtorsPage(f, js(R"({"data":[{"debt":100},{"debt":"x"}],"meta":{"totals":{"debt":900,"customers":7.8}}})")));
    // Totals that are no object leave the earlier ones in force, so the 900 of the first page
    // still stands.
    ASSERT_TRUE(extras::addDebtorsPage(f, js(R"({"data":[{"debt":50}],"meta":{"totals":"no"}})")));
    // Two rows and one row: the row whose debt is "x" is kept too.
    EXPECT_EQ(f.rows.size(), 3u);
    extras::DebtorsTotals t = extras::debtorsTotals(f);
    // The rows alone would add up to 150, so 900 shows that the server's totals go first. The
    // customer count 7.8 is cut to 7.
    EXPECT_EQ(t.debt, Money::som(900));
    EXPECT_EQ(t.customers, 7);
    EXPECT_FALSE(extras::addDebtorsPage(f, js(R"({"data":{"rows":[]}})"))) << "data that is no list fails the fetch";
    // Null data is an empty page and no failure, unlike the object in the line before.
    EXPECT_TRUE(extras::addDebtorsPage(f, js(R"({"data":null})")));

    // With no totals from any page the rows are summed: 100.5 plus nothing for the null and the
    // missing debt is 100.50, and the customers are the three rows.
    extras::DebtorsFetch bare;
    ASSERT_TRUE(extras::addDebtorsPage(bare, js(R"({"data":[{"debt":100.5},{"debt":null},{"x":1}]})")));
    t = extras::debtorsTotals(bare);
    EXPECT_EQ(t.debt, Money::parse(u"100.50"));
    EXPECT_EQ(t.customers, 3);
}

// A search of spaces only is empty after trimming, and the key is then left out rather than sent
// empty. Page numbers travel as text.
TEST(DebtorsPaging, QuerySendsTheTrimmedSearchOnlyWhenThereIsOne)
{
    QueryMap q = extras::debtorsQuery(QStringLiteral("overdue"), QStringLiteral("   "), 2);
    EXPECT_EQ(q.value(QStringLiteral("filter")), QStringLiteral("overdue"));
    EXPECT_EQ(q.value(QStringLiteral("per_page")), QStringLiteral("100"));
    EXPECT_EQ(q.value(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_FALSE(q.contains(QStringLiteral("search")));
    q = extras::debtorsQuery(QStringLiteral("all"), QStringLiteral("  Ali "), 1);
    EXPECT_EQ(q.value(QStringLiteral("search")), QStringLiteral("Ali"));
}

// The expected texts come from the same translation keys, so the test checks which text is chosen
// and what is put into it, not the wording.
TEST(DebtorTexts, DueStateLastCallAndOrderState)
{
    LangGuard lang(AppLang::En);
    // The list cuts the days to a whole number, 4.8 to 4; debtOrderState further down writes the
    // same 4.8 unchanged.
    EXPECT_EQ(extras::debtorDueText(js(R"({"state":"overdue","days_overdue":4.8})")),
              orv::tr("ex.overdue", {{"n", QStringLiteral("4")}}));
    EXPECT_EQ(extras::debtorDueText(js(R"({"state":"soon","next_due":"2026-03-20T00:00:00"})")),
              QStringLiteral("20.03.2026"));
    EXPECT_EQ(extras::debtorDueText(js(R"({"state":"soon","next_due":"soon"})")), QStringLiteral("\u2014"))
        << "a text that is no date is a dash";
    EXPECT_EQ(extras::debtorDueText(js(R"({"state":"ok"})")), QStringLiteral("\u2014"));
    EXPECT_EQ(extras::debtorTone(js(R"({"state":"overdue"})")), Tone::Danger);
    EXPECT_EQ(extras::debtorTone(js(R"({"state":"soon"})")), Tone::Warning);
    // A state that is not text falls to the neutral tone.
    EXPECT_EQ(extras::debtorTone(js(R"({"state":7})")), Tone::Neutral);
    // An empty object and a list both mean that no call was made.
    EXPECT_EQ(extras::debtorLastCall(js(R"({"last_call":{}})")), orv::tr("ex.noCalls"));
    EXPECT_EQ(extras::debtorLastCall(js(R"({"last_call":[1]})")), orv::tr("ex.noCalls"));
    EXPECT_EQ(extras::debtorLastCall(js(R"({"last_call":{"at":"2026-03-01T09:00:00Z","note":"Pays Friday"}})")),
              QStringLiteral("01.03.2026 \u2014 Pays Friday"));
    EXPECT_EQ(extras::debtOrderState(js(R"({"days_overdue":4.8})")), orv::tr("ex.overdue", {{"n", QStringLiteral("4.8")}}));
    // Zero days is not overdue, and with no due date beside it the answer is the "no due" text.
    EXPECT_EQ(extras::debtOrderState(js(R"({"days_overdue":0})")), orv::tr("ex.noDue"));
    EXPECT_EQ(extras::debtOrderState(js(R"({"due":"2026-04-01T00:00:00"})")),
              orv::tr("ex.dueOn") + QStringLiteral(": 01.04.2026"));
}

// The short term starts two months before the current one: in March 2027 that is January 2027, in
// January 2027 it is November 2026, across the year's end. It has no upper end, so April is short
// in March. A month that cannot be read belongs to the long term.
TEST(BonusTerm, ShortKeepsTheLastThreeMonthsAndLaterLongTheRest)
{
    const QDate march(2027, 3, 10);
    const QDate january(2027, 1, 10);
    const struct
    {
        QDate today;
        const char *month;
        bool isShort;
    } cases[] = {
        {march, "2027-01", true},   {march, "2027-02", true},   {march, "2027-03", true},
        {march, "2027-04", true},   {march, "2026-12", false},  {january, "2026-11", true},
        {january, "2026-10", false}, {march, "abcd-03", false}, {march, "2027-xx", false},
    };
    for (const auto &c : cases) {
        const QString m = QString::fromLatin1(c.month);
        // Short and long are exact opposites, so every month in the table falls into one of them
        // and none is lost between the two filters.
        EXPECT_EQ(extras::inTerm(QStringLiteral("short"), m, c.today), c.isShort) << c.month;
        EXPECT_EQ(extras::inTerm(QStringLiteral("long"), m, c.today), !c.isShort) << c.month;
        EXPECT_TRUE(extras::inTerm(QStringLiteral("all"), m, c.today));
    }
}

// The three rows differ in one thing each filter looks at: the first is fully received, the second
// fully pending, and the third is old and has no received field.
TEST(BonusRows, FiltersSearchAndSumsOverTheShownRowsOnly)
{
    const std::vector<Json> rows = *extras::maps(js(R"([
        {"month":"2027-01","user_id":1,"user_name":"Aziza","orders":3,"total":300,"received":300,"pending":0},
        {"month":"2027-02","user_id":2,"user_name":"Bobur","orders":2,"total":200,"received":0,"pending":200},
        {"month":"2026-10","user_id":1,"user_name":"Aziza","orders":1,"total":100,"pending":100}
    ])"));
    const QDate today(2027, 3, 1);
    extras::BonusFilter f;
    EXPECT_EQ(extras::shownBonusRows(rows, f, today).size(), 3u);
    f.status = QStringLiteral("pending");
    // Bobur's 200 and Aziza's 100 from October are pending; the first row has 0 and drops out.
    EXPECT_EQ(extras::shownBonusRows(rows, f, today).size(), 2u);
    f.status = QStringLiteral("received");
    EXPECT_EQ(extras::shownBonusRows(rows, f, today).size(), 1u) << "a missing received drops the row";
    f = {};
    // The search is trimmed and ignores case, and it finds both of Aziza's rows.
    f.search = QStringLiteral(" AZIZA ");
    EXPECT_EQ(extras::shownBonusRows(rows, f, today).size(), 2u);
    // The month's key can be searched too: the text is part of 2027-01 and 2027-02 but not of
    // 2026-10.
    f.search = QStringLiteral("2027-0");
    EXPECT_EQ(extras::shownBonusRows(rows, f, today).size(), 2u);
    f = {};
    // On 1 March 2027 the short term begins in January, so October 2026 drops out. The sums below
    // are then 300 + 200 = 500 in total, 300 received, 200 pending and 3 + 2 = 5 orders.
    f.term = QStringLiteral("short");
    const std::vector<Json> shown = extras::shownBonusRows(rows, f, today);
    const extras::BonusSums s = extras::bonusSums(shown);
    EXPECT_EQ(s.total, Money::som(500));
    EXPECT_EQ(s.received, Money::som(300));
    EXPECT_EQ(s.pending, Money::som(200));
    // The order count is summed as Money like the other three fields, hence som(5).
    EXPECT_EQ(s.orders, Money::som(5));
    EXPECT_TRUE(extras::manyManagers(rows));
    // Different users are counted, not rows: both of these belong to user 1.
    EXPECT_FALSE(extras::manyManagers({rows[0], rows[2]}));
    // 3 is the default for a missing percent and for one sent as text. 4.4 giving 4 shows that a
    // real number is used and rounded.
    EXPECT_EQ(extras::bonusPercent(js("{}")), 3);
    EXPECT_EQ(extras::bonusPercent(js(R"({"percent":2.5})")), 3);
    EXPECT_EQ(extras::bonusPercent(js(R"({"percent":4.4})")), 4);
    EXPECT_EQ(extras::bonusPercent(js(R"({"percent":"5"})")), 3);
    // User and month together tell rows apart, since one user has a row for each month.
    EXPECT_EQ(extras::bonusIdentity(rows[0]), QStringLiteral("1|2027-01"));
}

// The rows the screens differed in, as rules, in the three languages: a bonus month is found by the
// name it is shown under; the extras amounts carry the currency word as every amount does; the
// debtor card writes its dates as the list does; the yearly legacy months keep the server's order.
TEST(ExtrasMends, MonthNamesCurrencyDatesAndLegacyOrder)
{
    const std::vector<Json> rows = *extras::maps(js(R"([
        {"month":"2027-01","user_id":1,"user_name":"Aziza","orders":3,"total":300,"received":300,"pending":0},
        {"month":"2027-03","user_id":2,"user_name":"Bobur","orders":2,"total":200,"received":0,"pending":200}
    ])"));
    const QDate today(2027, 3, 20);
    const struct
    {
        AppLang lang;
        const char *march; // a part of March's shown name, typed in capitals and lower case
    } cases[] = {{AppLang::Uz, "MART"}, {AppLang::Ru, "март"}, {AppLang::En, "March"}};
    // Names and the currency word depend on the language, so every check runs once in each. "MART"
    // and the lower-case Russian name also show that the search ignores case beyond Latin letters.
    for (const auto &c : cases) {
        LangGuard lang(c.lang);
        SCOPED_TRACE(c.march);
        EXPECT_EQ(extras::bonusMonthShown(QStringLiteral("2027-03")), Fmt::monthYear(2027, 3));
        // A key that is no month is shown as it came.
        EXPECT_EQ(extras::bonusMonthShown(QStringLiteral("abc")), QStringLiteral("abc"));
        extras::BonusFilter f;
        // Read as UTF-8 because the Russian name cannot be written in Latin-1.
        f.search = QString::fromUtf8(c.march);
        const std::vector<Json> found = extras::shownBonusRows(rows, f, today);
        // An ASSERT and not an EXPECT, because front() on an empty vector below would be
        // undefined.
        ASSERT_EQ(found.size(), 1u) << "the month is found by its name as shown";
        EXPECT_EQ(extras::text(jr::at(found.front(), "month")), QStringLiteral("2027-03"));

        EXPECT_EQ(extras::sumText(js("1234567.5")), QStringLiteral("1 234 568 ") + Fmt::currency());
        EXPECT_EQ(extras::sumText(js("null")), QStringLiteral("0 ") + Fmt::currency());
        EXPECT_EQ(extras::sumText(js("\"x\"")), QStringLiteral("\u2014")) << "no currency after a dash";
        EXPECT_EQ(extras::day(js(R"("2027-01-04T09:00:00")")), QStringLiteral("04.01.2027"));
        EXPECT_EQ(extras::debtOrderState(js(R"({"due":"2027-01-04"})")),
                  orv::tr("ex.dueOn") + QStringLiteral(": 04.01.2027"));
    }
    // 2024-03 comes twice and before 2024-01, so the result shows both rules: the first appearance
    // sets the place, and the repeat adds nothing.
    const YearlyReport y =
        YearlyReport::fromJson(js(R"({"year":2024,"legacy_months":["2024-03","2024-01","2024-03"]})"));
    EXPECT_EQ(y.legacyMonthOrder, (QStringList{QStringLiteral("2024-03"), QStringLiteral("2024-01")}))
        << "the server's order, each month once";
    EXPECT_EQ(y.legacyMonths.size(), 2);
}

// The sign follows the value before rounding: -0.3 rounds to 0 but keeps its minus, while an exact
// 0 gets a plus. The minus is the U+2212 character, not a hyphen, so comparing with "-" would
// fail.
TEST(YearTable, ChangeRoundsHalfAwayWithTheMinusSign)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{-0.3, "\u2212" "0%"}, {0, "+0%"}, {12.5, "+13%"}, {-12.5, "\u2212" "13%"}, {99.49, "+99%"}};
    for (const auto &c : cases)
        EXPECT_EQ(changeText(c.value), QString::fromUtf8(c.text)) << c.value;
}

// The list counts from zero: index 4 is May, 5 is June and 11 is December. Each guard takes over
// from the one before it, so the names have to be looked up again after every change of language.
TEST(YearTable, ShortMonthNamesFollowTheLanguage)
{
    LangGuard ru(AppLang::Ru);
    EXPECT_EQ(shortMonthNames().value(4), QStringLiteral("май"));
    LangGuard en(AppLang::En);
    EXPECT_EQ(shortMonthNames().value(11), QStringLiteral("Dec"));
    LangGuard uz(AppLang::Uz);
    EXPECT_EQ(shortMonthNames().value(5), QStringLiteral("iyn"));
}

// 1000 + 500 - 300 is 1200, and the comparison is exact: one minor unit more already fails.
TEST(ReportCheck, OneTiyinOffFails)
{
    LangGuard en(AppLang::En);
    const Money opening = Money::som(1000);
    const Money in = Money::som(500);
    const Money out = Money::som(300);
    EXPECT_TRUE(reportChecks(opening, in, out, Money::som(1200)));
    EXPECT_FALSE(reportChecks(opening, in, out, Money::som(1200) + Money::fromMinor(1)));
    // With 1201 as the closing amount the line still shows the figures as given, opening + in -
    // out = closing, and ends with the text for a difference.
    const QString text = reportCheckText(opening, in, out, Money::som(1201));
    EXPECT_TRUE(text.startsWith(orv::tr("rep.check") + QStringLiteral(": ") + Fmt::amount(opening) + QStringLiteral(" + ")));
    EXPECT_TRUE(text.contains(QStringLiteral(" \u2212 ") + Fmt::amount(out) + QStringLiteral(" = ") +
                              Fmt::amount(Money::som(1201)) + QStringLiteral(" \u00B7 ")));
    EXPECT_TRUE(text.endsWith(orv::tr("b.rep.check.diff")));
}

// 300 of 200 would be 1.5 and is held at 1, a negative part is held at 0, and a whole of zero
// gives 0 instead of a division by zero. The exact comparison works because 0.25 has an exact
// binary form.
TEST(Shares, HeldInsideZeroToOne)
{
    EXPECT_EQ(shareOf(Money::som(50), Money::som(200)), 0.25);
    EXPECT_EQ(shareOf(Money::som(300), Money::som(200)), 1.0);
    EXPECT_EQ(shareOf(Money::som(-5), Money::som(200)), 0.0);
    EXPECT_EQ(shareOf(Money::som(5), Money()), 0.0);
}

// The two sides of the drill are written differently: internal money becomes a list of two
// operation types with no "internal" key, external money becomes internal=exclude. Both carry the
// range as ISO dates.
TEST(Drill, MapCarriesTheDrillAndTheRange)
{
    const OrderedMap<QString> internal = moneyDrillFilter(Drill::ofInternal(true), QDate(2026, 3, 1), QDate(2026, 3, 18));
    EXPECT_EQ(internal.value(QStringLiteral("operation_type")), QStringLiteral("transfer_in,transfer_out"));
    EXPECT_FALSE(internal.contains(QStringLiteral("internal")));
    EXPECT_EQ(internal.value(QStringLiteral("from")), QStringLiteral("2026-03-01"));
    EXPECT_EQ(internal.value(QStringLiteral("to")), QStringLiteral("2026-03-18"));
    const OrderedMap<QString> external = moneyDrillFilter(Drill::ofInternal(false), QDate(2026, 1, 1), QDate(2026, 1, 31));
    EXPECT_EQ(external.value(QStringLiteral("internal")), QStringLiteral("exclude"));
    // An end of range after today is pulled back to today.
    EXPECT_EQ(capToday(QDate(2026, 3, 31), QDate(2026, 3, 18)), QDate(2026, 3, 18));
    // 2024 is a leap year, so February ends on the 29th.
    EXPECT_EQ(monthLastDay(2024, 2), QDate(2024, 2, 29));
}

// The default is three months ending with the current one, so 15 January 2027 starts in November
// 2026.
TEST(ExpenseRange, DefaultsAndStepsKeepFromBeforeTo)
{
    EXPECT_EQ(defaultExpenseRange(QDate(2027, 1, 15)), (MonthRange{2026, 11, 2027, 1}));
    EXPECT_EQ(defaultExpenseRange(QDate(2027, 3, 15)), (MonthRange{2027, 1, 2027, 3}));
    const MonthRange r{2027, 1, 2027, 3};
    // May lies after the range's end in March, so the end moves along and one month is left;
    // withTo does the same with the start.
    EXPECT_EQ(withFrom(r, 2027, 5), (MonthRange{2027, 5, 2027, 5}));
    EXPECT_EQ(withTo(r, 2026, 12), (MonthRange{2026, 12, 2026, 12}));
    // February still lies after the start, so only the end moves.
    EXPECT_EQ(withTo(r, 2027, 2), (MonthRange{2027, 1, 2027, 2}));
}

// The years run from the current one back through the three before it, newest first.
TEST(StaffRules, YearsShareAndMonthCells)
{
    EXPECT_EQ(staffYears(QDate(2026, 5, 1)),
              QStringList({QStringLiteral("2026"), QStringLiteral("2025"), QStringLiteral("2024"), QStringLiteral("2023")}));
    // Rounded to a tenth exactly, halves away from zero (a real 12.25 would be 12.2 or 12.3 by luck).
    EXPECT_EQ(shareText(DecimalNumber(1234, 2)), QStringLiteral("12,3%"));
    // The number is 1225 with two decimals, that is 12.25, and its half goes up to 12.3; 12.34
    // above also ends at 12.3.
    EXPECT_EQ(shareText(DecimalNumber(1225, 2)), QStringLiteral("12,3%"));
    EXPECT_EQ(shareText(DecimalNumber(358, 1)), QStringLiteral("35,8%"));
    // One decimal is written even for whole numbers and for zero.
    EXPECT_EQ(shareText(DecimalNumber(100)), QStringLiteral("100,0%"));
    EXPECT_EQ(shareText(DecimalNumber()), QStringLiteral("0,0%"));
    // March is present under both kinds of key, the bare month and the year with month; the 9
    // under "2025-03" is the one returned.
    OrderedMap<Money> months;
    months.insert(QStringLiteral("3"), Money::som(7));
    months.insert(QStringLiteral("2025-03"), Money::som(9));
    EXPECT_EQ(employeeMonth(months, 3), Money::som(9));
    // A month without an entry gives no value, which stays different from an amount of zero.
    EXPECT_EQ(employeeMonth(months, 4), std::nullopt);
}

// Each tab takes only the arguments it needs: the daily one the day, the monthly one year and
// month with a leading zero, the fund one the year.
TEST(ReportExports, KindsAndParametersOfTheFourReportTabs)
{
    const QDate day(2026, 3, 18);
    EXPECT_EQ(reportExportOf(ReportTab::Daily, day, 2026, 3)->params.dump(), R"({"date":"2026-03-18"})");
    EXPECT_EQ(reportExportOf(ReportTab::Monthly, day, 2026, 3)->params.dump(), R"({"month":"2026-03"})");
    EXPECT_EQ(reportExportOf(ReportTab::Yearly, day, 2025, 3)->kind, QStringLiteral("report_yearly"));
    // The year is sent as a number, without quotes, while days and months are text.
    EXPECT_EQ(reportExportOf(ReportTab::Fund, day, 2025, 3)->params.dump(), R"({"year":2025})");
    // These tabs have no export here, so a caller must test the result before reading its kind or
    // parameters.
    for (ReportTab t : {ReportTab::Expenses, ReportTab::Aging, ReportTab::Managers})
        EXPECT_FALSE(reportExportOf(t, day, 2026, 3).has_value());
}

} // namespace reports_rules_test
