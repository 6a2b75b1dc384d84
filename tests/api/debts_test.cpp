/*
 * Pins how debt JSON from the API is decoded and how due dates turn into due states and aging
 * buckets. Most tests push a short JSON text through a model's fromJson and compare the resulting
 * fields, while the date tests call dueStateOf and Aging directly with a fixed "today". Bucket
 * maps are flattened to one string, so a wrong key, amount or order fails the same check. Two
 * bucket key sets run through the tests, current and legacy, and the keys found in the source
 * decide which one applies. Non-objects in lists are dropped, but an unreadable amount makes the
 * decoding throw BadAmountException.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/debts.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace debts_test {

using namespace orv;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

// The hour defaults to noon, so a case that gives only a date sits mid-day; cases about day edges
// pass their own hour and minute.
QDateTime at(int y, int m, int d, int h = 12, int min = 0)
{
    return firmMoment(QDate(y, m, d), QTime(h, min));
}

// "key=amount;..." in the map's order, so order and values are one comparison.
std::string bucketsOf(const OrderedMap<Money> &map)
{
    std::string out;
    // Each pair ends with ";", so one bucket gives "d1_7=100.00;" and an empty map gives an empty
    // string.
    for (const auto &[k, v] : map)
        out += k.toStdString() + "=" + v.toStdString() + ";";
    return out;
}

} // namespace

TEST(DueState, OfCalendarDates)
{
    // One minute past midnight separates calendar dates from elapsed time: 23:59 the day before is
    // only two minutes earlier yet overdue, while 23:59 the same day is almost 24 hours ahead and
    // still due today.
    const QDateTime today = at(2024, 3, 10, 0, 1);
    EXPECT_EQ(dueStateOf(at(2024, 3, 9, 23, 59), today), DueState::Overdue);
    EXPECT_EQ(dueStateOf(at(2024, 3, 10, 0, 0), today), DueState::DueToday);
    EXPECT_EQ(dueStateOf(at(2024, 3, 10, 23, 59), today), DueState::DueToday);
    EXPECT_EQ(dueStateOf(at(2024, 3, 11, 0, 0), today), DueState::NotDue);
    EXPECT_EQ(dueStateOf(std::nullopt, today), DueState::Unknown);
    // A default QDateTime is invalid and must count as no date, the same as nullopt.
    EXPECT_EQ(dueStateOf(QDateTime(), today), DueState::Unknown);
    // An instant in another zone counts by its local calendar date.
    EXPECT_EQ(dueStateOf(at(2024, 3, 10, 1, 0).toUTC(), today), DueState::DueToday);
    EXPECT_EQ(dueStateOf(at(2024, 3, 9, 23, 0).toUTC(), today), DueState::Overdue);

    // The one-argument call takes "today" from the clock, so the fake clock has to be in place
    // before it; 9 March is then one day overdue.
    test::FakeClock clock(today);
    EXPECT_EQ(dueStateOf(at(2024, 3, 9)), DueState::Overdue);
}

TEST(Aging, BucketsByAge)
{
    const QDateTime today = at(2024, 6, 30, 8);
    struct Case
    {
        // Positive for a due date in the past and negative for one still ahead, which is the same
        // sign that ageInDays returns.
        qint64 daysAgo;
        const char *current;
        const char *legacy;
    };
    // The rows sit on both sides of the bucket edges. Ages 14 and 15 split in the current set but
    // share d8_30 in the legacy one, while 90 and 91 share d61_plus and split only in the legacy
    // set.
    const std::vector<Case> cases = {
        {-30, "not_due", "current"}, {-1, "not_due", "current"},   {0, "today", "current"},
        {1, "d1_7", "d1_7"},         {7, "d1_7", "d1_7"},          {8, "d8_14", "d8_30"},
        {14, "d8_14", "d8_30"},      {15, "d15_30", "d8_30"},      {30, "d15_30", "d8_30"},
        {31, "d31_60", "d31_60"},    {60, "d31_60", "d31_60"},     {61, "d61_plus", "d61_90"},
        {90, "d61_plus", "d61_90"},  {91, "d61_plus", "d90_plus"}, {4000, "d61_plus", "d90_plus"},
    };
    for (const Case &c : cases) {
        // The hour of the due date does not matter, only its calendar date.
        for (int hour : {0, 23}) {
            // With daysAgo 1 the due date is 29 June, with -30 it is 30 July. At 23:59 a debt due
            // today lies after the 08:00 of "today", yet its age must stay 0.
            const QDateTime due(today.date().addDays(-c.daysAgo), QTime(hour, 59));
            EXPECT_EQ(Aging::of(due, today), c.current) << c.daysAgo;
            EXPECT_EQ(Aging::legacyOf(due, today), c.legacy) << c.daysAgo;
            EXPECT_EQ(Aging::ageInDays(due, today), c.daysAgo);
        }
    }
    EXPECT_EQ(Aging::of(std::nullopt, today), "unknown");
    EXPECT_EQ(Aging::legacyOf(std::nullopt, today), "unknown");

    test::FakeClock clock(today);
    // 22 June is 8 days before the fake clock's 30 June, an age for which the two sets use
    // different names.
    EXPECT_EQ(Aging::of(at(2024, 6, 22)), "d8_14");
    EXPECT_EQ(Aging::legacyOf(at(2024, 6, 22)), "d8_30");
}

TEST(Aging, AgeAcrossMonthAndYearEnds)
{
    // Only one hour passes here, but the date changes, so the age is 1.
    EXPECT_EQ(Aging::ageInDays(at(2023, 12, 31, 23), at(2024, 1, 1, 0)), 1);
    EXPECT_EQ(Aging::ageInDays(at(2024, 2, 28), at(2024, 3, 1)), 2); // leap year
    EXPECT_EQ(Aging::ageInDays(at(2023, 2, 28), at(2023, 3, 1)), 1);
    // A due date after "today" gives a negative age: from 1 March back to 28 February 2024 is two
    // days because of the 29th.
    EXPECT_EQ(Aging::ageInDays(at(2024, 3, 1), at(2024, 2, 28)), -2);
    // Days that are 23 or 25 hours long where the zone changes its clock still count as one.
    EXPECT_EQ(Aging::ageInDays(at(2024, 3, 30, 0), at(2024, 3, 31, 0)), 1);
    EXPECT_EQ(Aging::ageInDays(at(2024, 10, 26, 23), at(2024, 10, 27, 0)), 1);
    EXPECT_EQ(Aging::ageInDays(at(2024, 3, 10, 0), at(2024, 3, 10, 23, 59)), 0);
}

TEST(Aging, KeySets)
{
    // Keys that both sets share, such as d1_7, d31_60 and unknown, decide nothing, and the legacy
    // set is the fallback. One key found just in the current set switches to it, even when its
    // value is null or zero. In an array "today" is an element and not a key, so it does not
    // count.
    EXPECT_EQ(Aging::keysFor(Json::object()), Aging::legacyKeys());
    EXPECT_EQ(Aging::keysFor(parsed(R"({"d1_7": 1, "unknown": 2, "d31_60": 3})")), Aging::legacyKeys());
    EXPECT_EQ(Aging::keysFor(parsed(R"({"today": null})")), Aging::currentKeys());
    EXPECT_EQ(Aging::keysFor(parsed(R"(["today"])")), Aging::legacyKeys());
    EXPECT_EQ(Aging::keysFor(OrderedMap<Money>{{"d61_plus", Money()}}), Aging::currentKeys());
    EXPECT_EQ(Aging::currentKeys().size(), 8);
    EXPECT_EQ(Aging::legacyKeys().size(), 7);

    // isCurrent asks whether a bucket is free of overdue debt, not whether it belongs to
    // currentKeys(): "current" is a legacy key and passes, d61_plus is in the current set and
    // fails. Debt without a known date passes too, and the match is case-sensitive.
    for (const char *k : {"current", "not_due", "today", "unknown"})
        EXPECT_TRUE(Aging::isCurrent(k)) << k;
    for (const char *k : {"d1_7", "d8_30", "d61_plus", "Current", ""})
        EXPECT_FALSE(Aging::isCurrent(k)) << k;
}

TEST(Aging, Parse)
{
    // Unknown keys are dropped and absent ones are not filled in, so a single bucket comes back.
    EXPECT_EQ(bucketsOf(Aging::parse(parsed(R"({"d1_7": "100.00", "other": 5})"))), "d1_7=100.00;");
    // Set order, not source order; a present null is zero.
    EXPECT_EQ(
        bucketsOf(Aging::parse(parsed(R"({"unknown": 1, "d61_plus": null, "today": "2.5", "d90_plus": 9})"))),
        "today=2.50;d61_plus=0.00;unknown=1.00;");
    // The second argument is a fallback for a first one that is not an object. Once the first is
    // an object, as in the next check, the second is ignored and nothing is merged.
    EXPECT_EQ(bucketsOf(Aging::parse(parsed("5"), parsed(R"({"current": 3})"))), "current=3.00;");
    EXPECT_EQ(bucketsOf(Aging::parse(parsed(R"({"d8_30": 1})"), parsed(R"({"current": 3})"))), "d8_30=1.00;");
    EXPECT_EQ(bucketsOf(Aging::parse(parsed("[]"), parsed("null"))), "");
    EXPECT_THROW(Aging::parse(parsed(R"({"d8_30": "x"})")), BadAmountException);
    // A value outside the set is never read.
    EXPECT_NO_THROW(Aging::parse(parsed(R"({"d8_30": 1, "d8_14x": "x"})")));
}

TEST(Aging, TotalsOfAPage)
{
    // Three sources compete here: the buckets inside totals, the totals' own "current", and the
    // buckets directly under meta. The first one wins alone, so neither 9.00 nor 100 may show up.
    const Json envelope = parsed(R"({"data": [], "meta": {
        "totals": {"aging_buckets": {"today": "5.00", "d1_7": 1}, "current": "9.00"},
        "aging_buckets": {"current": 100}}})");
    const auto page = Paged<Json>::fromEnvelope(envelope, [](const Json &j) { return j; });
    EXPECT_EQ(bucketsOf(agingTotalsOf(page)), "today=5.00;d1_7=1.00;");

    // A null map inside totals counts as missing, so the one under meta is used. This call also
    // goes through the pointer form of agingTotalsOf.
    const auto fromMeta = Paged<Json>::fromEnvelope(
        parsed(R"({"meta": {"totals": {"aging_buckets": null}, "aging_buckets": {"current": 100}}})"),
        [](const Json &j) { return j; });
    EXPECT_EQ(bucketsOf(agingTotalsOf(&fromMeta)), "current=100.00;");

    // With no bucket map at all, totals itself is read as one. Here the result is filled up with
    // zeros to the whole key set, unlike with a bucket map, and "count" is dropped as a foreign
    // key.
    const auto fromTotals = Paged<Json>::fromEnvelope(
        parsed(R"({"meta": {"totals": {"current": "10.00", "d1_7": "2.00", "count": 4}}})"),
        [](const Json &j) { return j; });
    EXPECT_EQ(bucketsOf(agingTotalsOf(fromTotals)),
              "current=10.00;d1_7=2.00;d8_30=0.00;d31_60=0.00;d61_90=0.00;d90_plus=0.00;unknown=0.00;");

    const auto tzTotals = Paged<Json>::fromEnvelope(parsed(R"({"meta": {"totals": {"today": "1.00"}}})"),
                                                    [](const Json &j) { return j; });
    // "today" in the totals selects the current set, so zero filling gives its eight keys rather
    // than the seven legacy ones.
    EXPECT_EQ(agingTotalsOf(tzTotals).size(), 8);

    // No page gives an empty map, not a set of zero buckets.
    EXPECT_TRUE(agingTotalsOf(static_cast<const Paged<Json> *>(nullptr)).isEmpty());
}

TEST(CustomerDebt, DecodesAndDueState)
{
    // The customer's short "name" is taken although "full_name" is there as well, while the
    // manager is an object with only a "full_name" and is reduced to that text. A null credit
    // limit stays unset.
    const CustomerDebt d = CustomerDebt::fromJson(parsed(R"({
        "customer": {"id": 3, "name": "Acme", "full_name": "Acme LLC", "phone": "+998", "inn": "123456789"},
        "debt": "1000.00", "advance": 0, "overdue": 0, "due_today": 0, "not_due": "5",
        "days_overdue_max": 4, "next_due_date": "2024-05-01", "open_orders": 2, "credit_limit": null,
        "manager": {"full_name": "Olim"}, "orders_total": "2000", "paid": 1000, "unknown_due": null})"));
    EXPECT_EQ(d.customer, (Ref{3, "Acme"}));
    EXPECT_EQ(d.phone, "+998");
    EXPECT_EQ(d.inn, "123456789");
    EXPECT_EQ(d.debt, Money::som(1000));
    EXPECT_EQ(d.daysOverdueMax, 4);
    EXPECT_EQ(d.nextDueDate->date(), QDate(2024, 5, 1));
    EXPECT_FALSE(d.creditLimit);
    EXPECT_EQ(d.manager, "Olim");
    // Overdue and due_today are zero, so the 5 under not_due decides.
    EXPECT_EQ(d.dueState(), DueState::NotDue);

    // The state comes from the amounts, checked in the order overdue, due_today, not_due, and only
    // a positive amount counts: an overdue of -1 is passed over in favour of due_today. A next due
    // date alone leaves a customer Unknown, which differs from SupplierDebt.
    const std::vector<std::pair<const char *, DueState>> states = {
        {R"({"overdue": 1, "due_today": 1, "not_due": 1})", DueState::Overdue},
        {R"({"overdue": -1, "due_today": 1})", DueState::DueToday},
        {R"({"not_due": "0.01"})", DueState::NotDue},
        {R"({"next_due_date": "2024-05-01"})", DueState::Unknown},
    };
    for (const auto &[text, state] : states)
        EXPECT_EQ(CustomerDebt::fromJson(parsed(text)).dueState(), state) << text;

    // Each text spoils one money field, because a bad amount must stop the decoding instead of
    // showing up as zero. An array is as unreadable as a word.
    for (const char *text : {R"({"paid": "x"})", R"({"orders_total": []})", R"({"unknown_due": "x"})",
                             R"({"credit_limit": "x"})", R"({"debt": "x"})"})
        EXPECT_THROW(CustomerDebt::fromJson(parsed(text)), BadAmountException) << text;
}

TEST(DebtOrder, Decodes)
{
    const DebtOrder o =
        DebtOrder::fromJson(parsed(R"({"order_id": 7, "number": "Z-7", "customer": {"id": 1, "name": "A"},
        "total": 100, "paid": 40, "debt": 60, "payment_status": "partial", "payment_due_date": "2024-04-01",
        "due_state": "overdue", "days_overdue": 3, "due_source": "contract", "agreed_advance": null})"));
    EXPECT_EQ(o.orderId, 7);
    EXPECT_EQ(o.customer, (Ref{1, "A"}));
    EXPECT_EQ(o.paymentStatus, SettleStatus::Partial);
    EXPECT_EQ(o.dueState, DueState::Overdue);
    EXPECT_EQ(o.daysOverdue, 3);
    EXPECT_EQ(o.dueSource, "contract");

    // State names match by exact case, so "OVERDUE" is Unknown. A customer given as plain text
    // yields no reference, and a missing payment status falls back to Unpaid.
    const DebtOrder bare = DebtOrder::fromJson(parsed(R"({"due_state": "OVERDUE", "customer": "A"})"));
    EXPECT_EQ(bare.dueState, DueState::Unknown);
    EXPECT_EQ(bare.dueSource, "unknown");
    EXPECT_FALSE(bare.customer);
    EXPECT_EQ(bare.paymentStatus, SettleStatus::Unpaid);
    // The same field was null in the first order and decoded without an error; only a value that
    // is present and unreadable throws.
    EXPECT_THROW(DebtOrder::fromJson(parsed(R"({"agreed_advance": "x"})")), BadAmountException);
}

TEST(DueChange, Decodes)
{
    const DueChange c = DueChange::fromJson(parsed(
        R"({"old_date": "2024-01-01", "new_date": null, "reason": "asked", "changed_by": {"name": "Ali"}})"));
    EXPECT_EQ(c.oldDate->date(), QDate(2024, 1, 1));
    // A null new date stays unset, so a change that removes the due date can be told from one that
    // moves it.
    EXPECT_FALSE(c.newDate);
    EXPECT_EQ(c.reason, "asked");
    EXPECT_EQ(c.changedBy, "Ali");
}

TEST(CustomerDebtDetail, SummaryCustomerAgingAndLists)
{
    // The summary has no customer of its own and takes the outer one. The 2 and the "x" in the
    // lists are not objects and are skipped, leaving one entry in each.
    const CustomerDebtDetail d = CustomerDebtDetail::fromJson(parsed(R"({
        "customer": {"id": 9, "name": "Outer"},
        "summary": {"debt": 50},
        "aging": {"current": 50},
        "orders": [{"order_id": 1}, 2],
        "payments": [{"id": 5, "amount": 10}, "x"]})"));
    EXPECT_EQ(d.summary.customer, (Ref{9, "Outer"}));
    EXPECT_EQ(d.summary.debt, Money::som(50));
    EXPECT_EQ(bucketsOf(d.aging), "current=50.00;");
    // These are ASSERTs so that the test stops before payments[0] reads from an empty list.
    ASSERT_EQ(d.orders.size(), 1u);
    ASSERT_EQ(d.payments.size(), 1u);
    EXPECT_EQ(d.payments[0].id, 5);

    // What counts for the summary's customer is whether the key is present: an explicit null keeps
    // the empty reference and the outer customer is not copied in. For the buckets, aging_buckets
    // goes before aging.
    const CustomerDebtDetail kept = CustomerDebtDetail::fromJson(parsed(R"({
        "customer": {"id": 9, "name": "Outer"}, "summary": {"customer": null},
        "aging_buckets": {"today": 1}, "aging": {"current": 50}})"));
    EXPECT_EQ(kept.summary.customer, Ref{});
    EXPECT_EQ(bucketsOf(kept.aging), "today=1.00;");

    // An object inside a list is decoded in full, so its bad amount fails the whole detail,
    // whereas a non-object entry is just skipped.
    EXPECT_THROW(CustomerDebtDetail::fromJson(parsed(R"({"payments": [{"amount": "x"}]})")),
                 BadAmountException);
    EXPECT_THROW(CustomerDebtDetail::fromJson(parsed(R"({"aging": {"unknown": "x"}})")), BadAmountException);
}

TEST(SupplierDebt, DecodesAndDueState)
{
    const SupplierDebt d =
        SupplierDebt::fromJson(parsed(R"({"supplier": {"id": 4, "name": "Metall", "phone": "1", "inn": "2"},
        "received": 500, "paid": "100.00", "debt": 400, "unpaid_expenses": "20", "open_pos": 3})"));
    EXPECT_EQ(d.supplier, (Ref{4, "Metall"}));
    EXPECT_EQ(d.phone, "1");
    EXPECT_EQ(d.received, Money::som(500));
    EXPECT_EQ(d.unpaidExpenses, Money::som(20));
    // A debt of 400 without any due amount or due date says nothing about when it is payable.
    EXPECT_EQ(d.dueState(), DueState::Unknown);

    // For a supplier, a next due date is enough for NotDue. The date is not compared with the
    // clock here; overdue is reported only through its amount.
    EXPECT_EQ(SupplierDebt::fromJson(parsed(R"({"next_due_date": "2024-01-01"})")).dueState(),
              DueState::NotDue);
    EXPECT_EQ(SupplierDebt::fromJson(parsed(R"({"due_today": 1})")).dueState(), DueState::DueToday);
    EXPECT_EQ(SupplierDebt::fromJson(parsed(R"({"overdue": 1, "due_today": 1})")).dueState(),
              DueState::Overdue);
    EXPECT_EQ(SupplierDebt::fromJson(parsed(R"({"supplier": 4})")).supplier, Ref{});
}

TEST(SupplierDebtDetail, SummarySupplierAndLists)
{
    const SupplierDebtDetail d = SupplierDebtDetail::fromJson(parsed(R"({
        "supplier": {"id": 2, "name": "Outer"}, "summary": {"debt": 70},
        "pos": [{"purchase_order_id": 1}, null], "expenses": [{"id": 8, "amount": 5}, 1],
        "payments": [{"id": 3, "amount": 1}]})"));
    EXPECT_EQ(d.summary.supplier, (Ref{2, "Outer"}));
    EXPECT_EQ(d.summary.debt, Money::som(70));
    ASSERT_EQ(d.pos.size(), 1u);
    ASSERT_EQ(d.expenses.size(), 1u);
    EXPECT_EQ(d.expenses[0].id, 8);
    ASSERT_EQ(d.payments.size(), 1u);

    // The summary's own supplier stays when it has one; the outer one only fills a gap.
    const SupplierDebtDetail kept = SupplierDebtDetail::fromJson(parsed(
        R"({"supplier": {"id": 2, "name": "Outer"}, "summary": {"supplier": {"id": 5, "name": "Inner"}}})"));
    EXPECT_EQ(kept.summary.supplier, (Ref{5, "Inner"}));

    // Each text puts the bad amount in another nested part, so an error has to travel up from all
    // three lists and from the summary.
    for (const char *text : {R"({"pos": [{"paid": "x"}]})", R"({"expenses": [{"amount": "x"}]})",
                             R"({"payments": [{"amount": "x"}]})", R"({"summary": {"received": "x"}})"})
        EXPECT_THROW(SupplierDebtDetail::fromJson(parsed(text)), BadAmountException) << text;
}

TEST(SupplierPo, Payable)
{
    // A "payable" key decides by itself, and null there means false. Without it the order is
    // payable while paid is below the total, or below received_value when the total is missing or
    // null. So total 300 with 400 paid is not payable despite 500 received, and total 500.01 with
    // 500.00 paid is. An empty object compares zero with zero and is not payable.
    const std::vector<std::pair<const char *, bool>> cases = {
        {R"({"received_value": "500.00", "paid": "500.00"})", false},
        {R"({"received_value": "500.00", "paid": "400.00"})", true},
        {R"({"total": "300", "received_value": "500.00", "paid": "400.00"})", false},
        {R"({"total": "500.01", "received_value": "0", "paid": "500.00"})", true},
        {R"({"total": null, "received_value": 1, "paid": 0})", true},
        {R"({"payable": false, "received_value": 1})", false},
        {R"({"payable": null, "received_value": 1})", false},
        {R"({"payable": "1", "paid": 5})", true},
        {R"({})", false},
    };
    for (const auto &[text, payable] : cases)
        EXPECT_EQ(SupplierPo::fromJson(parsed(text)).payable, payable) << text;

    const SupplierPo po =
        SupplierPo::fromJson(parsed(R"({"purchase_order_id": 3, "number": "PO-3", "total": 10,
        "received_at": "2024-02-02", "due_date": "2024-03-01", "due_state": "due_today", "payment_status": "overpaid"})"));
    EXPECT_EQ(po.purchaseOrderId, 3);
    EXPECT_EQ(po.total, Money::som(10));
    EXPECT_EQ(po.dueState, DueState::DueToday);
    EXPECT_EQ(po.paymentStatus, SettleStatus::Overpaid);
}

TEST(AgingRow, BucketsFromRowOrOwnMap)
{
    // The row's own map beats the flat keys beside it, so "current": 99 is ignored, and the
    // buckets missing from that map are filled with zeros.
    const AgingRow own = AgingRow::fromJson(parsed(R"({"customer": {"id": 1, "name": "A"}, "total": 30,
        "aging_buckets": {"today": 10, "d61_plus": "20"}, "current": 99})"));
    EXPECT_EQ(own.name, "A");
    EXPECT_EQ(own.total, Money::som(30));
    EXPECT_EQ(
        bucketsOf(own.buckets),
        "not_due=0.00;today=10.00;d1_7=0.00;d8_14=0.00;d15_30=0.00;d31_60=0.00;d61_plus=20.00;unknown=0.00;");

    // Without a map the buckets are read from the row itself, and its keys select the legacy set.
    // A customer that is not an object leaves the name empty.
    const AgingRow flat =
        AgingRow::fromJson(parsed(R"({"customer": "A", "total": 5, "current": 2, "d90_plus": 3})"));
    EXPECT_EQ(flat.name, "");
    EXPECT_EQ(bucketsOf(flat.buckets),
              "current=2.00;d1_7=0.00;d8_30=0.00;d31_60=0.00;d61_90=0.00;d90_plus=3.00;unknown=0.00;");
    EXPECT_EQ(flat.bucket("d90_plus"), Money::som(3));
    // Asking for a bucket the row does not hold gives zero instead of failing.
    EXPECT_EQ(flat.bucket("today"), Money());

    EXPECT_THROW(AgingRow::fromJson(parsed(R"({"d1_7": "x"})")), BadAmountException);
}

} // namespace debts_test
