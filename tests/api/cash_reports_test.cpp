/*
 * Pins the decoding of the daily, monthly and yearly cash reports, and the drills that lead from a
 * report row to money filters. Missing groups give zero sums, entries of the wrong type are
 * skipped, and an unreadable amount generally fails the whole report; the monthly debt map is an
 * exception and drops it. The yearly report settles its twelve month keys first, because its lines
 * and categories place their amounts by those keys. Cases that rely on a missing date create a
 * FakeClock before decoding.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/cash_reports.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace cash_reports_test {

using namespace orv;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

// A time other than midnight, so the fallback to now cannot pass for a decoded date.
const QDateTime kNow = firmMoment(QDate(2025, 5, 20), QTime(9, 0));

// Builds the twelve keys from "2025-01" to "2025-12" for a given year. The month is padded to two
// digits but the year is not, so it suits years of four digits.
QStringList yearKeys(int year)
{
    QStringList keys;
    for (int m = 1; m <= 12; ++m)
        keys << QStringLiteral("%1-%2").arg(year).arg(m, 2, 10, QLatin1Char('0'));
    return keys;
}

// Flattens the filters of a drill into one text such as "account=bank:12;", which checks keys,
// values and their order in a single comparison.
std::string filtersText(const Drill &d)
{
    std::string out;
    for (const auto &[k, v] : d.toMoneyFilters())
        out += k.toStdString() + "=" + v.toStdString() + ";";
    return out;
}

} // namespace

TEST(ReportDay, DateDefaultsToNowAndDroppedAmountsAreChecked)
{
    test::FakeClock clock(kNow);
    const ReportDay d = ReportDay::fromJson(parsed(R"({"in": "10.50", "out": 3})"));
    EXPECT_EQ(d.date, kNow);
    EXPECT_EQ(d.moneyIn, Money::fromMinor(1050));
    EXPECT_EQ(d.moneyOut, Money::som(3));
    EXPECT_EQ(ReportDay::fromJson(parsed(R"({"date": "2025-05-02"})")).date.date(), QDate(2025, 5, 2));
    // closing and net are not kept in the day, yet they are still parsed: an unreadable one throws
    // instead of passing unnoticed.
    EXPECT_THROW(ReportDay::fromJson(parsed(R"({"closing": "x"})")), BadAmountException);
    EXPECT_THROW(ReportDay::fromJson(parsed(R"({"net": {}})")), BadAmountException);
}

TEST(CashReports, FinalFlag)
{
    // Three states: a missing key gives nullopt, but a null that is present gives false. 1 and
    // "true" count as true; "yes" does not.
    const std::vector<std::pair<const char *, std::optional<bool>>> cases = {
        {R"({})", std::nullopt},        {R"({"final": null})", false},  {R"({"final": 1})", true},
        {R"({"final": "true"})", true}, {R"({"final": "yes"})", false},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(MonthlyReport::fromJson(parsed(text)).isFinal, expected) << text;
        EXPECT_EQ(YearlyReport::fromJson(parsed(text)).isFinal, expected) << text;
    }
}

TEST(MonthlyReport, Decodes)
{
    // Numbers and decimal texts are mixed on purpose. The "skip" among the days, the "bad"
    // supplier debt and the null owner sum are all tolerated, each in its own way.
    const MonthlyReport r = MonthlyReport::fromJson(parsed(R"({
        "month": "2025-02", "legacy": 1, "generated_at": "2025-03-01T10:00:00",
        "opening": {"cash": 100, "bank": "200.00", "total": 300},
        "days": [{"date": "2025-02-01", "in": 5, "out": 1}, "skip", {"date": "2025-02-02", "in": 0, "out": 2}],
        "by_operation": [{"name": "Sales", "amount": 5, "operation_type": "customer_in", "direction": "in"}],
        "by_category": [{"name": "Rent", "amount": 2, "category_id": 3}],
        "closing": {"cash": 104, "bank": 200, "total": 304},
        "debts_end": {"customers": "50.00", "suppliers": "bad", "payroll": 7},
        "payroll": {"accrued": 10, "paid": "9.99"},
        "result": {"in": 5, "out": 3, "net": 2},
        "owner": {"in": null}
    })"));
    // Year and month both come from the one text "2025-02".
    EXPECT_EQ(r.year, 2025);
    EXPECT_EQ(r.month, 2);
    EXPECT_TRUE(r.legacy);
    EXPECT_EQ(r.generatedAt->date(), QDate(2025, 3, 1));
    EXPECT_EQ(r.openingBank, Money::som(200));
    EXPECT_EQ(r.openingTotal, Money::som(300));
    // Two of the three entries are objects; the text between them is dropped, so the second day is
    // the one with an out of 2.
    ASSERT_EQ(r.days.size(), 2u);
    EXPECT_EQ(r.days[1].moneyOut, Money::som(2));
    ASSERT_EQ(r.byOperation.size(), 1u);
    // The row carries no drill of its own, so one is derived from its operation_type; the category
    // row below gets its drill from category_id.
    EXPECT_EQ(r.byOperation[0].drill, Drill::ofOperationType("customer_in"));
    ASSERT_EQ(r.byCategory.size(), 1u);
    EXPECT_EQ(r.byCategory[0].drill, Drill::ofCategory(3));
    EXPECT_EQ(r.closingTotal, Money::som(304));
    // The amount maps drop what they cannot read.
    EXPECT_EQ(r.debtsEnd, (OrderedMap<Money>{{"customers", Money::som(50)}, {"payroll", Money::som(7)}}));
    // "9.99" is 999 minor units.
    EXPECT_EQ(r.payroll.value("paid"), Money::fromMinor(999));
    EXPECT_EQ(r.resultNet, Money::som(2));
}

TEST(MonthlyReport, MissingGroupsAreZeroButUnreadableAmountsFail)
{
    // A group of the wrong type, such as 5 or [1], is read as missing and gives zeros.
    const MonthlyReport empty = MonthlyReport::fromJson(parsed(R"({"opening": 5, "closing": [1]})"));
    EXPECT_EQ(empty.openingCash, Money());
    EXPECT_EQ(empty.closingTotal, Money());
    EXPECT_EQ(empty.resultIn, Money());
    EXPECT_TRUE(empty.days.empty());

    // The other side of that leniency: once a group is an object, a bad member in it throws. true
    // is not an amount either, and a day's closing fails the month although it is not stored.
    for (const char *text :
         {R"({"opening": {"cash": "x"}})", R"({"owner": {"out": "x"}})", R"({"days": [{"closing": "x"}]})",
          R"({"by_category": [{"amount": "x"}]})", R"({"result": {"net": true}})"})
        EXPECT_THROW(MonthlyReport::fromJson(parsed(text)), BadAmountException) << text;
}

TEST(YearlyReport, MonthKeys)
{
    EXPECT_EQ(YearlyReport::fromJson(parsed(R"({"year": 2025})")).months, yearKeys(2025));
    // The generated year is padded to four digits, so 985 gives "0985-01".
    EXPECT_EQ(YearlyReport::fromJson(parsed(R"({"year": 985})")).months.first(), QStringLiteral("0985-01"));
    // Eleven months cannot fill the twelve columns, so the list is discarded and the keys are
    // generated from the year.
    EXPECT_EQ(YearlyReport::fromJson(
                  parsed(R"({"year": 2025, "months": ["a","b","c","d","e","f","g","h","i","j","k"]})"))
                  .months,
              yearKeys(2025));
    // A list of twelve is taken as given, without checking that the names look like months; the
    // number 12 becomes the text "12".
    const YearlyReport given = YearlyReport::fromJson(
        parsed(R"({"year": 2025, "months": ["m1","m2","m3","m4","m5","m6","m7","m8","m9","m10","m11",12]})"));
    EXPECT_EQ(given.months.first(), "m1");
    EXPECT_EQ(given.months.last(), "12");
    // A missing year counts as 0, and twelve keys are generated even so.
    EXPECT_EQ(YearlyReport::fromJson(parsed(R"({})")).months.first(), "0000-01");
}

TEST(YearlyReport, LinesFollowTheReportMonths)
{
    // The first line leaves out months, the second sends them as an array, and the third repeats a
    // key to show which one a lookup finds.
    const YearlyReport r = YearlyReport::fromJson(parsed(R"({
        "year": 2025, "label": "2025",
        "lines": [
            {"key": "customer_in", "label": "Customers", "months": {"2025-01": 100, "2025-03": "7.50"}, "year": 107.5,
             "prev_year": "90", "change_percent": "12.5"},
            {"key": "net", "months": [1, 2], "change_percent": 7},
            {"key": "customer_in", "label": "Second"}
        ],
        "expenses_by_category": [{"category_id": "4", "name": "Rent", "months": {"2025-12": 9}, "year": 9}]
    })"));
    ASSERT_EQ(r.lines.size(), 3u);
    const YearLine &in = r.lines[0];
    // One value per column, in the order of the report's month keys: "2025-03" lands at index 2,
    // and February, which was not sent, is zero at index 1.
    ASSERT_EQ(in.months.size(), 12u);
    EXPECT_EQ(in.months[0], Money::som(100));
    EXPECT_EQ(in.months[1], Money());
    EXPECT_EQ(in.months[2], Money::fromMinor(750));
    EXPECT_EQ(in.months[3], Money());
    EXPECT_EQ(in.yearTotal, Money::fromMinor(10750));
    EXPECT_EQ(in.prevYearTotal, Money::som(90));
    EXPECT_EQ(in.changePercent, 12.5);
    // An array has no month keys to look up, so twelve zeros result and its 1 and 2 are not placed
    // by position.
    EXPECT_EQ(r.lines[1].months, std::vector<Money>(12));
    EXPECT_EQ(r.lines[1].changePercent, 7.0);
    // An unsent previous year stays empty, unlike an unsent month, so that no figure can be told
    // from a real zero.
    EXPECT_FALSE(r.lines[1].prevYearTotal);

    ASSERT_EQ(r.categories.size(), 1u);
    EXPECT_EQ(r.categories[0].categoryId, 4);
    EXPECT_EQ(r.categories[0].months[11], Money::som(9));

    // line() returns the first line with the key, so "Customers" wins over "Second", and nullptr
    // for a key that is not there. The pointer has to be checked before use, as this ASSERT does.
    ASSERT_NE(r.line("customer_in"), nullptr);
    EXPECT_EQ(r.line("customer_in")->label, "Customers");
    EXPECT_EQ(r.line("owner_in"), nullptr);

    // "2025-02" is one of the columns, so its bad amount is read and throws.
    EXPECT_THROW(YearlyReport::fromJson(parsed(R"({"year": 2025, "lines": [{"months": {"2025-02": "x"}}]})")),
                 BadAmountException);
    // A member for a month that is not a column is never read.
    EXPECT_NO_THROW(
        YearlyReport::fromJson(parsed(R"({"year": 2025, "lines": [{"months": {"2024-02": "x"}}]})")));
}

TEST(YearLine, ChangePercent)
{
    // A percentage is optional information: unreadable text, null and true leave it empty and do
    // not throw as a bad amount would. 12.5, 7 and -3.25 are exact in binary, so plain equality is
    // enough.
    const std::vector<std::pair<const char *, std::optional<double>>> cases = {
        {R"({"change_percent": "12.5"})", 12.5},
        {R"({"change_percent": 7})", 7.0},
        {R"({"change_percent": -3.25})", -3.25},
        {R"({"change_percent": "abc"})", std::nullopt},
        {R"({"change_percent": null})", std::nullopt},
        {R"({"change_percent": true})", std::nullopt},
        {R"({})", std::nullopt},
    };
    // The second argument is the list of month keys; it can be empty because months are not
    // checked here.
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(YearLine::fromJson(parsed(text), {}).changePercent, expected) << text;
}

TEST(YearLine, KindAndDrill)
{
    // Whole keys such as "closing", "net" and "opening_adj" have their own kinds, and then the
    // ending "_in" marks an inflow. What is left is an outflow, including the empty key, "in"
    // without its underscore and "Closing" with a capital. A new balance or total key would
    // therefore count as an outflow until it is added.
    const std::vector<std::pair<QString, YearLineKind>> kinds = {
        {"closing", YearLineKind::Balance},
        {"opening_cash", YearLineKind::Balance},
        {"opening_bank", YearLineKind::Balance},
        {"net", YearLineKind::Total},
        {"opening_adj", YearLineKind::Adjustment},
        {"customer_in", YearLineKind::Inflow},
        {"_in", YearLineKind::Inflow},
        {"salary_out", YearLineKind::Outflow},
        {"in", YearLineKind::Outflow},
        {"", YearLineKind::Outflow},
        {"Closing", YearLineKind::Outflow},
    };
    for (const auto &[key, kind] : kinds) {
        // Only the key is set, which is enough for kind().
        YearLine l;
        l.key = key;
        EXPECT_EQ(l.kind(), kind) << key.toStdString();
    }

    EXPECT_EQ(YearLine::fromJson(parsed(R"({"key": "internal_transfers"})"), {}).drill(),
              Drill::ofInternal(true));
    // "net" has no drill by itself, but a drill sent with the line is used, as the next check
    // shows.
    EXPECT_FALSE(YearLine::fromJson(parsed(R"({"key": "net"})"), {}).drill());
    EXPECT_EQ(YearLine::fromJson(parsed(R"({"key": "net", "drill": {"account": "bank:1"}})"), {}).drill(),
              Drill::ofAccount("bank:1"));
    // The drill that is sent decides here, not the customer_in key.
    EXPECT_EQ(
        YearLine::fromJson(parsed(R"({"key": "customer_in", "drill": {"category_id": 5}})"), {}).drill(),
        Drill::ofCategory(5));
}

TEST(YearlyReport, DebtsTopsAndLegacyMonths)
{
    const YearlyReport r = YearlyReport::fromJson(parsed(R"({
        "debts_end": {"2025-12": {"customers": 500}, "2025-11": 3, "2025-10": {"customers": "1", "suppliers": "2.50"}},
        "top_customers": [{"name": "A", "amount": 9}], "top_suppliers": "none",
        "legacy_months": ["2025-01", "2025-01", 7]
    })"));
    ASSERT_TRUE(r.debtsEnd);
    // The entry whose value is 3 still counts: it keeps its key and reads as zero debts.
    EXPECT_EQ(r.debtsEnd->size(), 3);
    // The order of the answer is kept, so December comes first; the keys are not sorted.
    EXPECT_EQ(r.debtsEnd->entries()[0].first, "2025-12");
    // The supplier side was not sent and is zero.
    EXPECT_EQ(r.debtsEnd->value("2025-12"), (YearDebts{Money::som(500), Money()}));
    EXPECT_EQ(r.debtsEnd->value("2025-11"), (YearDebts{}));
    EXPECT_EQ(r.debtsEnd->value("2025-10"), (YearDebts{Money::som(1), Money::fromMinor(250)}));
    ASSERT_EQ(r.topCustomers.size(), 1u);
    // The text "none" is not a list and gives an empty one.
    EXPECT_TRUE(r.topSuppliers.empty());
    // A set, so the repeated month collapses; the number 7 becomes text.
    EXPECT_EQ(r.legacyMonths, (QSet<QString>{"2025-01", "7"}));

    // An array or a missing key leaves no map at all, which differs from a map with zero debts.
    EXPECT_FALSE(YearlyReport::fromJson(parsed(R"({"debts_end": [1]})")).debtsEnd);
    EXPECT_FALSE(YearlyReport::fromJson(parsed(R"({})")).debtsEnd);
    // Unlike the debt map of the monthly report, which drops "bad", this one throws on an
    // unreadable amount.
    EXPECT_THROW(YearlyReport::fromJson(parsed(R"({"debts_end": {"2025-01": {"suppliers": "x"}}})")),
                 BadAmountException);
}

TEST(DailyReport, Decodes)
{
    test::FakeClock clock(kNow);
    // The second account is a text where an object is expected, and the list of shifts contains a
    // stray "x".
    const DailyReport r = DailyReport::fromJson(parsed(R"({
        "date": "2025-05-19", "legacy": true, "final": 1, "generated_at": "2025-05-19T18:00:00",
        "accounts": [
            {"account": {"type": "bank", "id": 12, "name": "Kapital"}, "opening": 100, "in": 50, "out": 20,
             "closing": 130, "shifts": [{"id": 4, "opening_balance": 1}, "x"]},
            {"account": "cashbox:1"}
        ],
        "totals": {"opening": 100, "in": "50.00", "out": 20, "closing": 130, "net": 30},
        "by_operation": [{"name": "Sales", "amount": 50, "operation_type": "customer_in", "direction": "in"},
                         {"name": "Fee", "amount": 20, "operation_type": "bank_fee_out", "direction": "out"}],
        "by_category": [{"name": "Rent", "amount": 1}],
        "owner": {"in": 7, "out": "2.50"}
    })"));
    EXPECT_EQ(r.date.date(), QDate(2025, 5, 19));
    EXPECT_TRUE(r.legacy);
    EXPECT_TRUE(r.isFinal);
    EXPECT_EQ(r.generatedAt->time(), QTime(18, 0));
    ASSERT_EQ(r.accounts.size(), 2u);
    const ReportAccount &bank = r.accounts[0];
    EXPECT_EQ(bank.account.type, AccountType::Bank);
    EXPECT_EQ(bank.account.id, 12);
    EXPECT_EQ(bank.account.name, "Kapital");
    EXPECT_EQ(bank.closing, Money::som(130));
    // The "x" is dropped, and a shift that has just an id and an opening balance is enough to
    // decode.
    ASSERT_EQ(bank.shifts.size(), 1u);
    EXPECT_EQ(bank.shifts[0].id, 4);
    // The account key is the type and the id joined by a colon, and the drill passes it on as the
    // account filter.
    EXPECT_EQ(bank.drill(), Drill::ofAccount("bank:12"));
    EXPECT_EQ(filtersText(bank.drill()), "account=bank:12;");
    // An account that is no object reads as an empty one: cashbox 0.
    EXPECT_EQ(r.accounts[1].account.key(), "cashbox:0");
    EXPECT_EQ(r.moneyIn, Money::som(50));
    ASSERT_EQ(r.byOperation.size(), 2u);
    EXPECT_EQ(r.byOperation[1].direction, Direction::Outflow);
    // "2.50" is 250 minor units.
    EXPECT_EQ(r.ownerOut, Money::fromMinor(250));
}

TEST(DailyReport, DefaultsAndFailures)
{
    test::FakeClock clock(kNow);
    const DailyReport r = DailyReport::fromJson(parsed(R"({"final": null})"));
    EXPECT_EQ(r.date, kNow);
    // Here a null and a missing final both give false. In the monthly and yearly reports a missing
    // one stays unknown.
    EXPECT_FALSE(r.isFinal);
    EXPECT_FALSE(DailyReport::fromJson(parsed("{}")).isFinal);
    // Without totals the sums are zero, not unknown.
    EXPECT_EQ(r.opening, Money());
    EXPECT_EQ(r.moneyIn, Money());
    EXPECT_EQ(r.moneyOut, Money());
    EXPECT_EQ(r.closing, Money());
    EXPECT_FALSE(r.generatedAt);

    // The check reaches every depth shown here, down to the cash_in of a shift inside an account.
    // The net in totals must be readable too.
    for (const char *text :
         {R"({"totals": {"net": "x"}})", R"({"by_category": [{"amount": "x"}]})",
          R"({"accounts": [{"closing": "x"}]})", R"({"accounts": [{"shifts": [{"cash_in": "x"}]}]})",
          R"({"owner": {"in": "x"}})"})
        EXPECT_THROW(DailyReport::fromJson(parsed(text)), BadAmountException) << text;
}

} // namespace cash_reports_test
