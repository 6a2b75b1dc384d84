/*
 * Fixes the decoding of the dashboard answer: money, customers, suppliers, payroll, open shifts,
 * tasks, and the separate block of pending cash handovers. A missing or misshapen block leaves its
 * values unset or empty, but an unreadable amount fails the whole decode, even where the value is
 * not kept. Some defaults come from the current time, so tests that check them install a FakeClock
 * before calling fromJson. Expected days are built with firmMoment at midnight, to match dates
 * sent without a time.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/dashboard.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace dashboard_test {

using namespace orv;

namespace {

// The moment used as "now". Its month, July, is the 7 expected where the payroll month falls back,
// and 14:00 keeps a defaulted date distinct from a decoded one, which is at midnight.
const QDateTime kNow = firmMoment(QDate(2026, 7, 9), QTime(14, 0));

Json parsed(const char *text)
{
    return Json::parse(text);
}

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(Dashboard, EmptyObjectIsDatedNowWithNothingKnown)
{
    // Must exist before fromJson runs, because the missing date is filled from the clock.
    test::FakeClock clock(kNow);
    const Dashboard d = Dashboard::fromJson(parsed("{}"));
    EXPECT_EQ(d.date, kNow);
    EXPECT_FALSE(d.asOf.has_value());
    EXPECT_TRUE(d.series.empty() && d.accounts.empty() && d.openShifts.empty() && d.tasks.empty());
    EXPECT_FALSE(d.legacy);
    // Checks that the amounts are unset, not that they are zero. The overdue count below is
    // different and falls back to 0.
    EXPECT_FALSE(d.cash || d.bank || d.total || d.todayIn || d.todayOut || d.customersDebt ||
                 d.customersOverdue || d.suppliersDebt || d.suppliersOverdue || d.suppliersDueToday ||
                 d.payrollRemaining);
    EXPECT_EQ(d.overdueCount, 0);
    EXPECT_FALSE(d.agingBuckets.has_value());
    EXPECT_FALSE(d.payrollMonth.has_value());
    EXPECT_FALSE(d.payDay || d.payDeadline);
    EXPECT_EQ(d.payrollDueState, DueState::Unknown);
}

TEST(Dashboard, DecodesAFullAnswer)
{
    test::FakeClock clock(kNow);
    // One answer with every block filled, with stray elements ({}, "x", 4) placed in the lists to
    // show which are skipped and which are kept with defaults.
    const Dashboard d = Dashboard::fromJson(parsed(R"({
        "date": "2026-07-08", "as_of": "2026-07-08T13:55:00Z", "legacy": 1, "label": "Today",
        "series": [{"date": "2026-07-07", "in": "100.00", "out": 40, "net": "60.00", "closing": "500.00"}, {}],
        "money": {"cash": "1200.50", "bank": 3000, "total": "4200.50",
                  "accounts": [{"account": {"type": "bank", "id": 3, "name": "Kapital"}, "balance": "3000.00"},
                               {"account": {"type": "cashbox", "id": 1, "name": "Main"}, "balance": "1200.50",
                                "shift_open": true},
                               {"balance": null}, "x"]},
        "today": {"in": "150.00", "out": "20.00", "net": "130.00", "count": 4},
        "customers": {"debt": "9000.00", "overdue": "2500.00", "overdue_count": 3, "due_today": "100.00",
                      "unknown_due_count": 1, "aging_buckets": {"d8_14": "500.00", "not_due": 100, "zz": "1.00"}},
        "suppliers": {"debt": "700.00", "overdue": "0.00", "due_today": 50},
        "payroll": {"month": "2026-03", "remaining": "5000000.00", "pay_day": "2026-07-10",
                    "pay_deadline": "2026-07-15", "due_state": "due_today"},
        "open_shifts": [{"cashbox_id": 1, "cashbox": "Main", "opened_at": "2026-07-08T04:00:00Z",
                         "opened_by": {"full_name": "Olim"}}, {}, {"cashbox_id": "x"}, 4],
        "tasks": [{"kind": "unmatched_lines", "count": 5, "title": "Match bank lines", "amount": "800.00",
                   "link": {"screen": "bank", "filter": {"status": "unmatched,partial", "account": 3, "x": null}}},
                  {"kind": "approvals", "count": "2", "title": "Approve"}]})"));
    // A date without a time becomes midnight through firmMoment, while as_of carries its own zone
    // and is compared as an exact UTC instant.
    EXPECT_EQ(d.date, firmMoment(QDate(2026, 7, 8), QTime(0, 0)));
    EXPECT_EQ(d.asOf, QDateTime(QDate(2026, 7, 8), QTime(13, 55), Qt::UTC));
    EXPECT_TRUE(d.legacy);
    ASSERT_EQ(d.series.size(), 2u);
    EXPECT_EQ(d.series[0].date, firmMoment(QDate(2026, 7, 7), QTime(0, 0)));
    EXPECT_EQ(d.series[0].moneyIn, Money::som(100));
    EXPECT_EQ(d.series[0].moneyOut, Money::som(40));
    // The empty object in the series is kept as a point and takes its date from the clock.
    EXPECT_EQ(d.series[1].date, kNow);
    EXPECT_EQ(d.cash, Money::fromMinor(120050));
    EXPECT_EQ(d.bank, Money::som(3000));
    EXPECT_EQ(d.total, Money::fromMinor(420050));
    // Three of the four elements remain: "x" is skipped, but the object with a null balance is
    // kept as cashbox 0 with a zero balance.
    ASSERT_EQ(d.accounts.size(), 3u);
    // The expected reference has an empty name and still compares equal to the one named Kapital,
    // so equality does not cover the name. That is why the name is checked separately.
    EXPECT_EQ(d.accounts[0].account, (AccountRef{AccountType::Bank, 3, {}}));
    EXPECT_EQ(d.accounts[0].account.name, u"Kapital");
    EXPECT_FALSE(d.accounts[0].shiftOpen);
    EXPECT_EQ(d.accounts[1].account, (AccountRef{AccountType::Cashbox, 1, {}}));
    EXPECT_TRUE(d.accounts[1].shiftOpen);
    EXPECT_EQ(d.accounts[1].balance, Money::fromMinor(120050));
    EXPECT_EQ(d.accounts[2].account, (AccountRef{AccountType::Cashbox, 0, {}}));
    EXPECT_TRUE(d.accounts[2].account.name.isEmpty());
    EXPECT_TRUE(d.accounts[2].balance.isZero());
    EXPECT_EQ(d.todayIn, Money::som(150));
    EXPECT_EQ(d.todayOut, Money::som(20));
    EXPECT_EQ(d.customersDebt, Money::som(9000));
    EXPECT_EQ(d.customersOverdue, Money::som(2500));
    EXPECT_EQ(d.overdueCount, 3);
    ASSERT_TRUE(d.agingBuckets.has_value());
    // not_due comes first although the answer lists d8_14 before it, so the order does not follow
    // the input. The unknown key "zz" is dropped.
    const std::vector<std::pair<QString, Money>> buckets{{q("not_due"), Money::som(100)},
                                                         {q("d8_14"), Money::som(500)}};
    EXPECT_EQ(d.agingBuckets->entries(), buckets);
    EXPECT_EQ(d.suppliersDebt, Money::som(700));
    // A sent "0.00" is a known zero and has to stay distinct from unset.
    EXPECT_EQ(d.suppliersOverdue, Money::zero());
    EXPECT_EQ(d.suppliersDueToday, Money::som(50));
    EXPECT_EQ(d.payrollMonth, 3);
    EXPECT_EQ(d.payrollRemaining, Money::som(5000000));
    EXPECT_EQ(d.payDay, firmMoment(QDate(2026, 7, 10), QTime(0, 0)));
    EXPECT_EQ(d.payDeadline, firmMoment(QDate(2026, 7, 15), QTime(0, 0)));
    EXPECT_EQ(d.payrollDueState, DueState::DueToday);
    // The empty object and the one with an unreadable cashbox id still count as shifts; only the
    // bare 4 is skipped.
    EXPECT_EQ(d.openShifts.size(), 3u);
    ASSERT_EQ(d.tasks.size(), 2u);
    const DashTask &t = d.tasks[0];
    EXPECT_EQ(t.kind, u"unmatched_lines");
    EXPECT_EQ(t.count, 5);
    EXPECT_EQ(t.title, u"Match bank lines");
    EXPECT_EQ(t.amount, Money::som(800));
    EXPECT_EQ(t.screen, u"bank");
    // Filter values are turned into text in the order sent: 3 becomes "3", and null becomes the
    // word "null" instead of being dropped.
    const std::vector<std::pair<QString, QString>> filter{
        {q("status"), q("unmatched,partial")}, {q("account"), q("3")}, {q("x"), q("null")}};
    EXPECT_EQ(t.filter.entries(), filter);
    EXPECT_EQ(d.tasks[1].count, 2);
    EXPECT_TRUE(d.tasks[1].screen.isEmpty());
    EXPECT_TRUE(d.tasks[1].filter.isEmpty());
    EXPECT_FALSE(d.tasks[1].amount.has_value());
}

TEST(Dashboard, PayrollMonthNumber)
{
    // Two of the rows below expect the current month, so without a fixed clock their result would
    // change with the calendar.
    test::FakeClock clock(kNow);
    const struct
    {
        const char *json;
        // The month is the number after the year, with or without a day behind it. A payroll
        // object whose month is missing or unreadable gives the clock's 7, while no payroll object
        // at all gives nullopt. "2026-13" gives 13, so code that uses this value cannot assume a
        // range of 1 to 12.
        std::optional<int> want;
    } cases[] = {
        {R"({"payroll": {"month": "2026-03"}})", 3},
        {R"({"payroll": {"month": "2026-03-01"}})", 3},
        {R"({"payroll": {"month": "March"}})", 7},
        {R"({"payroll": {}})", 7},
        {R"({"payroll": {"month": "2026-13"}})", 13},
        {R"({"payroll": "2026-03"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Dashboard::fromJson(parsed(c.json)).payrollMonth, c.want) << c.json;
}

TEST(Dashboard, BlocksThatAreNoObjectsGiveNothing)
{
    // Each block has the wrong kind: arrays or plain values where objects belong, and objects or
    // text where lists belong. No clock is installed because the defaulted date is not checked
    // here.
    const Dashboard d = Dashboard::fromJson(parsed(R"({"money": [1], "today": "150.00", "customers": 5,
        "suppliers": null, "payroll": [{"month": "2026-03", "due_state": "overdue"}], "open_shifts": {"a": {}},
        "tasks": "none", "series": {"date": "2026-01-01"}})"));
    EXPECT_FALSE(d.cash || d.todayIn || d.customersDebt || d.suppliersDebt || d.payrollRemaining);
    EXPECT_TRUE(d.accounts.empty() && d.openShifts.empty() && d.tasks.empty() && d.series.empty());
    EXPECT_EQ(d.overdueCount, 0);
    EXPECT_FALSE(d.payrollMonth.has_value());
    EXPECT_EQ(d.payrollDueState, DueState::Unknown);
    // An array or a null gives no breakdown at all, which callers can tell from a breakdown
    // without entries.
    EXPECT_FALSE(
        Dashboard::fromJson(parsed(R"({"customers": {"aging_buckets": [{"d1_7": 5}]}})")).agingBuckets);
    EXPECT_FALSE(Dashboard::fromJson(parsed(R"({"customers": {"aging_buckets": null}})")).agingBuckets);
}

TEST(Dashboard, AmountsReadAndDroppedStillFailWhenUnreadable)
{
    // Covers amounts at different depths: in a block, a series point, an account, an aging bucket
    // and a task. A false or an array is as unreadable as bad text.
    for (const char *text :
         {R"({"today": {"net": "abc"}})", R"({"customers": {"due_today": "abc"}})",
          R"({"series": [{"closing": "abc"}]})", R"({"money": {"accounts": [{"balance": "abc"}]}})",
          R"({"customers": {"aging_buckets": {"d1_7": "abc"}}})", R"({"tasks": [{"amount": [1]}]})",
          R"({"payroll": {"remaining": false}})"})
        EXPECT_THROW(Dashboard::fromJson(parsed(text)), BadAmountException) << text;
    // Counts and texts that are read and dropped never fail.
    EXPECT_NO_THROW(Dashboard::fromJson(parsed(
        R"({"today": {"count": "many"}, "customers": {"unknown_due_count": []}, "label": {"x": 1}})")));
}

TEST(DashTask, LinkMissingGivesNoScreenOrFilter)
{
    // A filter that is not an object is ignored without losing the screen beside it.
    const DashTask t =
        DashTask::fromJson(parsed(R"({"kind": "x", "link": {"screen": "money", "filter": [1]}})"));
    EXPECT_EQ(t.screen, u"money");
    EXPECT_TRUE(t.filter.isEmpty());
    // The reverse case: the filter is read although the link names no screen, and its number and
    // boolean become text.
    const DashTask five = DashTask::fromJson(parsed(R"({"link": {"filter": {"page": 5, "flag": true}}})"));
    const std::vector<std::pair<QString, QString>> filter{{q("page"), q("5")}, {q("flag"), q("true")}};
    EXPECT_EQ(five.filter.entries(), filter);
}

TEST(DashHandovers, DecodesEmployeesByNameRule)
{
    // The employee may be an object or a plain name. A null full_name falls through to name,
    // giving Olim, and the stray 7 in the list is skipped.
    const DashHandovers h = DashHandovers::fromJson(parsed(R"({"total_pending": "750.00", "count_pending": 3,
        "policy": "24h", "by_employee": [
            {"employee": {"full_name": null, "name": "Olim"}, "amount": "500.00", "count": 2, "max_age_days": 4},
            {"employee": "Aziza", "amount": 250, "count": "1", "max_age_days": 1.9}, 7]})"));
    EXPECT_EQ(h.totalPending, Money::som(750));
    EXPECT_EQ(h.countPending, 3);
    // Stops the test if the size is wrong, because the checks below index both entries.
    ASSERT_EQ(h.byEmployee.size(), 2u);
    EXPECT_EQ(h.byEmployee[0].name, u"Olim");
    EXPECT_EQ(h.byEmployee[0].amount, Money::som(500));
    EXPECT_EQ(h.byEmployee[0].count, 2);
    EXPECT_EQ(h.byEmployee[0].maxAgeDays, 4);
    EXPECT_EQ(h.byEmployee[1].name, u"Aziza");
    EXPECT_EQ(h.byEmployee[1].count, 1);
    // 1.9 days is cut to 1, not rounded up.
    EXPECT_EQ(h.byEmployee[1].maxAgeDays, 1);

    const DashHandovers empty = DashHandovers::fromJson(parsed("{}"));
    // The total is zero when missing, not unset as the dashboard's own amounts are.
    EXPECT_TRUE(empty.totalPending.isZero());
    EXPECT_EQ(empty.countPending, 0);
    EXPECT_TRUE(empty.byEmployee.empty());
    // One unreadable amount in an employee's entry fails the whole block instead of dropping that
    // entry.
    EXPECT_THROW(DashHandovers::fromJson(parsed(R"({"by_employee": [{"amount": "?"}]})")),
                 BadAmountException);
}

} // namespace dashboard_test
