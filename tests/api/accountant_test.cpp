/*
 * Checks the reading of salary, income and bank alert data, and the paging of a list already held
 * in memory. The decoders are forgiving: an unreadable figure becomes zero or absent and the rest
 * of the row survives, so the tests mix good and bad fields in one JSON text. Bank alerts are also
 * asked whether they are active at a given moment, and pageLocally is run over a table of ordinary
 * and extreme page requests.
 */
#include "money/firm_clock.h"
#include "api/models/accountant.h"

#include <gtest/gtest.h>

#include <numeric>

namespace accountant_test {

using namespace orv;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

// Holds 1 to n, so a value equals its 1-based position and a page can be checked by its first and
// last numbers.
std::vector<int> numbers(int n)
{
    std::vector<int> v(std::size_t(n), 0);
    std::iota(v.begin(), v.end(), 1);
    return v;
}

} // namespace

TEST(SalaryType, ParseAndAmountKeys)
{
    EXPECT_EQ(parse<SalaryType>(Json("piece")), SalaryType::Piece);
    EXPECT_EQ(parse<SalaryType>(Json("percent")), SalaryType::Percent);
    // Whatever is not a known type falls back to Monthly. "piece_rate" is the key of an amount,
    // not a type, and must not be taken for Piece.
    for (const Json &v : {Json("piece_rate"), Json("Monthly"), Json(nullptr), Json(2), Json("")})
        EXPECT_EQ(parse<SalaryType>(v), SalaryType::Monthly) << v.dump();
    EXPECT_EQ(salaryAmountKey(SalaryType::Monthly), "base_salary");
    EXPECT_EQ(salaryAmountKey(SalaryType::Piece), "piece_rate");
    EXPECT_EQ(salaryAmountKey(SalaryType::Percent), "salary_percent");
}

TEST(SalarySettings, Decodes)
{
    const SalarySettings s =
        SalarySettings::fromJson(parsed(R"({"salary_type": "piece", "base_salary": "4000000",
        "piece_rate": "abc", "salary_percent": 2.5,
        "pending": {"new": {"salary_type": "monthly", "base_salary": 5000000}, "created_at": "2025-01-10T09:00:00"}})"));
    EXPECT_EQ(s.salaryType, SalaryType::Piece);
    EXPECT_EQ(s.baseSalary, Money::som(4000000));
    // "abc" leaves the rate absent, not zero, so an unreadable rate is not shown as a rate of
    // nothing.
    EXPECT_FALSE(s.pieceRate);
    // The pair is digits and decimal places: 25 with one place is 2.5.
    EXPECT_EQ(s.salaryPercent, DecimalNumber(25, 1));
    ASSERT_TRUE(s.pending);
    // The proposed values stay as JSON, with their keys, order and number form intact.
    EXPECT_EQ(s.pending->newValues.dump(), R"({"salary_type":"monthly","base_salary":5000000})");
    EXPECT_EQ(s.pending->createdAt->date(), QDate(2025, 1, 10));

    // Only an object counts as a pending change; a list, null or a missing key means there is
    // none.
    for (const char *text : {R"({"pending": [1]})", R"({"pending": null})", R"({})"})
        EXPECT_FALSE(SalarySettings::fromJson(parsed(text)).pending) << text;
    // An object whose "new" is unusable is still a pending change, just with no values to show.
    const SalarySettings empty = SalarySettings::fromJson(parsed(R"({"pending": {"new": 5}})"));
    ASSERT_TRUE(empty.pending);
    EXPECT_TRUE(empty.pending->newValues.empty());
}

TEST(ManagerIncomeRow, LenientAmountsAndDefaults)
{
    const ManagerIncomeRow r =
        ManagerIncomeRow::fromJson(parsed(R"({"orders_sum": "lots", "paid_sum": "150.50",
        "orders_count": 3, "customers_count": "2", "share_pct": "12.5", "debt_sum": [1]})"));
    // The dash replaces a missing name only. An empty name that was sent stays empty, as the last
    // check of this test shows.
    EXPECT_EQ(r.manager, QString::fromUtf8("—"));
    EXPECT_EQ(r.ordersSum, Money());
    // fromMinor counts hundredths, so 15050 is 150.50, whereas Money::som elsewhere in these tests
    // takes whole units.
    EXPECT_EQ(r.paidSum, Money::fromMinor(15050));
    EXPECT_EQ(r.debtSum, Money());
    EXPECT_EQ(r.ordersCount, 3);
    // Counts are accepted as text too, here "2".
    EXPECT_EQ(r.customersCount, 2);
    EXPECT_EQ(r.sharePct, DecimalNumber(125, 1));
    for (const char *text : {R"({})", R"({"share_pct": "abc"})", R"({"share_pct": null})"})
        EXPECT_EQ(ManagerIncomeRow::fromJson(parsed(text)).sharePct, DecimalNumber()) << text;
    EXPECT_EQ(ManagerIncomeRow::fromJson(parsed(R"({"manager": ""})")).manager, "");
}

TEST(EmployeePayRow, Months)
{
    const EmployeePayRow r = EmployeePayRow::fromJson(parsed(R"({"full_name": "Ali", "total": "x",
        "months": [{"month": "2025-01", "total": 10}, 5, {"month": "2025-02", "total": 7},
                   {"month": "2025-01", "total": "20.00"}, {"total": 3}, {"month": "2025-03", "total": "bad"}]})"));
    EXPECT_EQ(r.fullName, "Ali");
    EXPECT_EQ(r.total, Money());
    // The second 2025-01 replaces the first, so the month holds 20 and not 30. The bare 5 is
    // skipped, an entry without a month is kept under an empty key, and an unreadable total
    // becomes zero.
    EXPECT_EQ(r.months, (OrderedMap<Money>{{"2025-01", Money::som(20)},
                                           {"2025-02", Money::som(7)},
                                           {"", Money::som(3)},
                                           {"2025-03", Money()}}));
    EXPECT_EQ(EmployeePayRow::fromJson(parsed("{}")).fullName, QString::fromUtf8("—"));
    EXPECT_TRUE(EmployeePayRow::fromJson(parsed(R"({"months": {"2025-01": 1}})")).months.isEmpty());
}

TEST(SalaryChange, Decodes)
{
    // An empty object has to give a usable change: a pending one about settings, with no month,
    // and with oldValues an empty object rather than null.
    const SalaryChange bare = SalaryChange::fromJson(parsed("{}"));
    EXPECT_EQ(bare.kind, "settings");
    EXPECT_FALSE(bare.isBonus());
    EXPECT_FALSE(bare.month);
    EXPECT_EQ(bare.status, "pending");
    EXPECT_TRUE(bare.oldValues.is_object());

    const SalaryChange bonus = SalaryChange::fromJson(parsed(R"({"id": 4, "kind": "bonus", "employee_id": "8",
        "employee": "Vali", "month": "2025-02", "old": {"bonus": 0}, "new": {"bonus": 100000, "penalty": 0},
        "status": "approved", "requested_by": "Boss", "created_at": "2025-02-03"})"));
    EXPECT_TRUE(bonus.isBonus());
    EXPECT_EQ(bonus.employeeId, 8);
    EXPECT_EQ(bonus.month, "2025-02");
    EXPECT_EQ(bonus.newValues.dump(), R"({"bonus":100000,"penalty":0})");
    EXPECT_EQ(bonus.status, "approved");
    // The kind is matched with its case, so "Bonus" is not a bonus.
    EXPECT_FALSE(SalaryChange::fromJson(parsed(R"({"kind": "Bonus"})")).isBonus());
}

TEST(BankAlert, ActiveAt)
{
    // Noon is chosen so that tomorrow falls exactly on the snooze end used below, 11 March at
    // 12:00, which tests the boundary itself.
    const QDateTime today = firmMoment(QDate(2025, 3, 10), QTime(12, 0));
    const QDateTime tomorrow = today.addDays(1);
    const QDateTime afterTomorrow = today.addDays(2);

    const BankAlert snoozed =
        BankAlert::fromJson(parsed(R"({"status": "snoozed", "snooze_until": "2025-03-11T12:00:00"})"));
    EXPECT_FALSE(snoozed.activeAt(today));
    EXPECT_TRUE(snoozed.activeAt(tomorrow)); // the snooze has run out at its end
    EXPECT_TRUE(snoozed.activeAt(afterTomorrow));
    // A snooze without an end hides nothing, otherwise the alert could stay out of sight for good.
    EXPECT_TRUE(BankAlert::fromJson(parsed(R"({"status": "snoozed"})")).activeAt(today));

    for (const char *status : {"resolved", "closed"}) {
        BankAlert a;
        a.status = status;
        EXPECT_FALSE(a.activeAt(today)) << status;
        EXPECT_FALSE(a.activeAt(afterTomorrow)) << status;
    }
    EXPECT_TRUE(BankAlert::fromJson(parsed("{}")).activeAt(today));
    // snooze_until matters only while the status is "snoozed", so the year 2099 is ignored here.
    // An unknown status counts as active.
    EXPECT_TRUE(
        BankAlert::fromJson(parsed(R"({"status": "weird", "snooze_until": "2099-01-01"})")).activeAt(today));
}

TEST(BankAlert, Decodes)
{
    const BankAlert a = BankAlert::fromJson(parsed(R"({"account": "20208000 Kapital", "firm": "Oltin",
        "as_of": "2025-03-09", "statement_balance": "1000.00", "system_balance": 900, "difference": "oops"})"));
    EXPECT_EQ(a.account, "20208000 Kapital");
    EXPECT_EQ(a.asOf->date(), QDate(2025, 3, 9));
    EXPECT_EQ(a.statementBalance, Money::som(1000));
    EXPECT_EQ(a.systemBalance, Money::som(900));
    // The difference is taken from the JSON and not worked out from the balances: 1000 - 900 would
    // give 100, but the unreadable text gives zero.
    EXPECT_EQ(a.difference, Money());
    EXPECT_EQ(a.status, "open");
}

TEST(PageLocally, Pages)
{
    const std::vector<int> all = numbers(60);
    struct Case
    {
        int page, perPage;
        // Page 3 of 25 skips 50 of the 60 rows and holds 51 to 60, so first is 51 and count is 10.
        // A count of 0 marks a page past the end, where first is not used.
        int first, count; // first row (1-based) and rows on the page
        // The page is echoed as asked, even 0 or -4, which get the rows of page 1. The page size
        // is reported as applied: 30, 0 and -1 all come back as 25.
        qint64 reportedPage, reportedPerPage;
    };
    // The last row guards the offset arithmetic: 2147483646 * 100 does not fit in 32 bits, and a
    // wrapped offset could return rows or read out of range.
    const std::vector<Case> cases = {
        {1, 25, 1, 25, 1, 25},
        {3, 25, 51, 10, 3, 25},
        {5, 25, 0, 0, 5, 25},
        {0, 25, 1, 25, 0, 25},
        {-4, 25, 1, 25, -4, 25},
        {2, 30, 26, 25, 2, 25},
        {2, 50, 51, 10, 2, 50},
        {1, 100, 1, 60, 1, 100},
        {1, 0, 1, 25, 1, 25},
        {2, -1, 26, 25, 2, 25},
        {2147483647, 100, 0, 0, 2147483647, 100},
    };
    for (const Case &c : cases) {
        const Paged<int> p = pageLocally(all, ListQuery{c.page, c.perPage});
        ASSERT_EQ(int(p.rows.size()), c.count) << c.page << "/" << c.perPage;
        // front() and back() on an empty vector are undefined, so empty pages skip these checks.
        if (c.count > 0) {
            EXPECT_EQ(p.rows.front(), c.first);
            EXPECT_EQ(p.rows.back(), c.first + c.count - 1);
        }
        EXPECT_EQ(p.page, c.reportedPage);
        EXPECT_EQ(p.perPage, c.reportedPerPage);
        // The total covers the whole list, not the page, and holds even for a page past the end.
        EXPECT_EQ(p.total, 60);
        EXPECT_TRUE(p.totals.isEmpty());
        EXPECT_TRUE(p.meta.empty());
        EXPECT_FALSE(p.asOf);
    }
    const Paged<int> empty = pageLocally(std::vector<int>{}, ListQuery{});
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.total, 0);
    // With no rows the last row number has to be 0.
    EXPECT_EQ(empty.to(), 0);
}

} // namespace accountant_test
