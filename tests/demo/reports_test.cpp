// The demo's cash reports against the ledger they read: daily, monthly and yearly figures equal the
// sums of the journal, transfers move balances but no flow, and bad periods are refused.
#include "api/demo/demo_payroll_rules.h"
#include "demo_raw_key.h"
#include "api/demo/demo_period_close.h"
#include "api/json_rules.h"
#include "api/models/cash_reports.h"
#include "api/models/debts.h"
#include "api/models/money_drafts.h"
#include "api/models/nettings.h"
#include "api/models/expense_analysis.h"
#include "api/models/payroll.h"
#include "api/models/period_close.h"
#include "demo_fixture.h"
#include "money/format.h"
#include "write_keys.h"

namespace reports_test {

using namespace orv;
using namespace orv::test;

// Checks the demo's cash, debt, payroll, expense and stock reports against figures worked out
// separately from the same books. A test reads a report through the api, sums the ledger with the
// helpers or with its own loops, and compares the two; several then write something and look at
// which reports moved and which stayed. Some writes go through the api with its rules, others put
// records straight into the frame's ledger to reach states quickly. The dates rest on one fixed
// day, 18 March 2026, which has to agree with the demo's own idea of today.
class DemoReports : public DemoTest
{
protected:
    const QDate today{2026, 3, 18};

    // Adds the amounts of the records the test accepts, without a sign. A predicate that lets both
    // directions through therefore gives turnover, not a net figure.
    Money sumOf(const std::function<bool(const MoneyRecord &)> &test)
    {
        Money s;
        for (const MoneyRecord &r : ledger().records(orv::test::raw()))
            if (test(r))
                s += r.amount;
        return s;
    }
    // What all accounts hold now, cash and bank together; a transfer between own accounts leaves
    // it unchanged.
    Money balances()
    {
        Money s;
        for (const AccountRef &a : ledger().accountRefs(orv::test::raw()))
            s += ledger().balanceOf(orv::test::raw(), a);
        return s;
    }
    // Writes the two halves of a transfer from the bank to the cash box. Both need the same amount
    // and day, or the total of the accounts would no longer hold.
    void transferToCash(const Money &amount, const QDate &day)
    {
        FakeData &books = frame().ledger;
        books.addRecord(orv::test::raw(), FakeData::bank3(), amount, QStringLiteral("t"), day, OperationType::TransferOut);
        books.addRecord(orv::test::raw(), FakeData::cashbox1(), amount, QStringLiteral("t"), day, OperationType::TransferIn);
    }
    // A netting of the organisation that is both customer and supplier, dated `day`.
    void net(const Money &amount, const QDate &day, const QString &key)
    {
        NettingDraft n;
        n.customerId = FakeData::kBothSidesCustomer;
        n.supplierId = FakeData::kBothSidesSupplier;
        n.amount = amount;
        // The draft wants a moment rather than a day, so the netting is placed at the day's
        // midnight.
        n.date = DemoFrame::midnight(day);
        n.reason = QStringLiteral("Oʻzaro kelishuv");
        awaitTask(api.createNetting(n, testWriteKey(key)));
    }
};

// Recomputes each daily figure from the journal for busy, quiet and out-of-range days.
TEST_F(DemoReports, DailyFiguresAreTheLedgersSums)
{
    // Besides days with entries, the list has the last day before the books' first year and a day
    // in the future, since both must be answered with a report and not an error.
    for (const QDate day : {today, today.addDays(-1), QDate(2026, 3, 15), QDate(2026, 1, 1), QDate(2025, 12, 31),
                            today.addDays(3)}) {
        const DailyReport r = awaitTask(api.dailyReport(day));
        const auto onDay = [&day](const MoneyRecord &rec) { return rec.date.date() == day; };
        EXPECT_EQ(r.moneyIn, sumOf([&](const MoneyRecord &rec) { return onDay(rec) && rec.direction == Direction::Inflow; }))
            << day.toString().toStdString();
        EXPECT_EQ(r.moneyOut, sumOf([&](const MoneyRecord &rec) { return onDay(rec) && rec.direction == Direction::Outflow; }));
        EXPECT_EQ(r.closing, r.opening + r.moneyIn - r.moneyOut);
        // The lines by operation carry unsigned amounts for both directions, so together they make
        // money in plus money out. With 300 in and 100 out they add up to 400, not 200.
        Money grouped;
        for (const NameAmount &line : r.byOperation)
            grouped += line.amount;
        EXPECT_EQ(grouped, r.moneyIn + r.moneyOut);
        // Every account is listed on every one of these days, even when nothing moved on it.
        ASSERT_EQ(r.accounts.size(), 4u);
        for (const ReportAccount &a : r.accounts) {
            EXPECT_EQ(a.opening, ledger().accountOpeningAt(orv::test::raw(), a.account, day));
            // An account's closing is the opening of the next day, so consecutive reports join
            // without a gap.
            EXPECT_EQ(a.closing, ledger().accountOpeningAt(orv::test::raw(), a.account, day.addDays(1)));
        }
        if (r.byOperation.empty()) {
            EXPECT_EQ(r.closing, r.opening);
        }
    }
    // Makes sure at least one of the days above really was empty, so that the branch for quiet
    // days has run.
    EXPECT_TRUE(awaitTask(api.dailyReport(today.addDays(3))).byOperation.empty());
}

// A day has one state: the daily report calls it final exactly when the day close calls it closed, and
// a posting after the close opens it again on both.
TEST_F(DemoReports, DailyIsFinalExactlyWhenTheDayCloseSaysClosed)
{
    const QDate yesterday = today.addDays(-1);
    // Asks both reports about one day, checks that they agree and returns the state, so each
    // caller can also say which state it expects.
    const auto agree = [this](const QDate &day) {
        const bool closed = awaitTask(api.periodDay(day)).status == DayStatus::Closed;
        EXPECT_EQ(awaitTask(api.dailyReport(day)).isFinal, closed) << day.toString(Qt::ISODate).toStdString();
        return closed;
    };
    // Ends the open shifts at 19:00 today (68 400 seconds after midnight), so an open shift cannot
    // be the reason a day counts as open.
    for (FakeShift &s : frame().ledger.shifts(orv::test::raw()))
        if (!s.closeTime)
            s.closeTime = DemoFrame::midnight(today).addSecs(68400);
    EXPECT_FALSE(agree(yesterday)) << "a past day nobody closed is still open, shifts or not";
    EXPECT_FALSE(agree(today));

    // The close is built from the day's own book figures, so at this moment it matches the ledger
    // exactly.
    const DayClose state = awaitTask(api.periodDay(yesterday));
    DemoDayClose version;
    version.version = 1;
    version.cashBook = state.cashBook.value_or(Money());
    version.bankBook = state.bankBook.value_or(Money());
    // The close is put directly into the demo's state, under the ISO date of the day; the list
    // allows a day several versions.
    frame().closing.dayCloses[Fmt::iso(yesterday)].push_back(version);
    EXPECT_TRUE(agree(yesterday));
    EXPECT_FALSE(agree(today));

    // The entry is made now but dated yesterday, so yesterday's cash stands 1 000 above the figure
    // stored in the close.
    frame().ledger.addRecord(orv::test::raw(), FakeData::cashbox1(), Money::som(1000), QStringLiteral("late"), yesterday,
                             OperationType::OtherIn);
    EXPECT_FALSE(agree(yesterday)) << "changed after the close";
}

// Compares the month before and after one transfer, and checks the day's report for both of its
// halves.
TEST_F(DemoReports, TransferIsOnBothAccountsDailyButInNoMonthlyFlow)
{
    const MonthlyReport before = awaitTask(api.monthlyReport(2026, 3));
    transferToCash(Money::som(1000000), today);
    const DailyReport day = awaitTask(api.dailyReport(today));
    // Looks a line up by its key, which stays the same whatever language the names are in.
    const auto has = [&day](const char *type) {
        return std::any_of(day.byOperation.begin(), day.byOperation.end(),
                           [type](const NameAmount &l) { return l.key == QString::fromLatin1(type); });
    };
    EXPECT_TRUE(has("transfer_in"));
    EXPECT_TRUE(has("transfer_out"));

    const MonthlyReport after = awaitTask(api.monthlyReport(2026, 3));
    EXPECT_EQ(after.resultIn, before.resultIn);
    EXPECT_EQ(after.resultOut, before.resultOut);
    // The last day of the current month's report is today, the day of the transfer.
    EXPECT_EQ(after.days.back().moneyIn, before.days.back().moneyIn);
    // The balances do move: cash rises and bank falls by the same 1 000 000, so the total stays.
    EXPECT_EQ(after.closingCash, before.closingCash + Money::som(1000000));
    EXPECT_EQ(after.closingBank, before.closingBank - Money::som(1000000));
    for (const NameAmount &l : after.byOperation)
        EXPECT_FALSE(l.key == u"transfer_in" || l.key == u"transfer_out");
    EXPECT_TRUE(booksBalance(ledger()));
}

// The same report for a running, a finished and a coming month, and for months that do not exist.
TEST_F(DemoReports, MonthsPastCurrentAndFuture)
{
    const MonthlyReport march = awaitTask(api.monthlyReport(2026, 3));
    // A running month stops at today, so March has 18 days and not 31.
    EXPECT_EQ(march.days.size(), 18u);
    EXPECT_EQ(march.isFinal, false);
    // For the same reason its closing total is what the accounts hold now.
    EXPECT_EQ(march.closingTotal, balances());
    Money daysIn;
    for (const ReportDay &d : march.days)
        daysIn += d.moneyIn;
    EXPECT_EQ(daysIn, march.resultIn);
    EXPECT_EQ(march.resultIn,
              sumOf([](const MoneyRecord &r) {
                  // Both halves of a transfer are left out, as the report does; with them the sum
                  // would exceed the month's real income.
                  return r.date.date().month() == 3 && r.direction == Direction::Inflow &&
                         r.operationType != OperationType::TransferIn && r.operationType != OperationType::TransferOut;
              }));

    const MonthlyReport february = awaitTask(api.monthlyReport(2026, 2));
    EXPECT_EQ(february.days.size(), 28u);
    EXPECT_EQ(february.isFinal, true);
    EXPECT_EQ(february.closingTotal, february.openingTotal + february.resultNet) << "own transfers cancel out";

    // A month ahead has no days and no flow; it opens and closes with today's balances carried
    // forward.
    const MonthlyReport april = awaitTask(api.monthlyReport(2026, 4));
    EXPECT_TRUE(april.days.empty());
    EXPECT_EQ(april.resultIn, Money());
    EXPECT_EQ(april.openingTotal, balances());
    EXPECT_EQ(april.closingTotal, balances());

    // Month 0 and month 13 lie just outside the calendar, and the years 0 and 10000 are refused as
    // well.
    for (const auto &[year, month] : std::vector<std::pair<int, int>>{{2026, 0}, {2026, 13}, {0, 3}, {10000, 1}}) {
        const ApiError e = refusal(api.monthlyReport(year, month));
        EXPECT_EQ(e.code, u"VALIDATION_FAILED") << year << "-" << month;
        EXPECT_EQ(e.status, 422);
    }
    // A default QDate is invalid, which is refused like any other bad period.
    EXPECT_EQ(refusal(api.dailyReport(QDate())).code, u"VALIDATION_FAILED");
}

// The debts at a month's end are the books as they stood at that day's end: what is booked later (a
// netting, a customer's or a supplier's payment, a salary paid) leaves an earlier month as it was; the
// payroll debt counts the salaries of that month and before; the current month's figures are today's
// lists; the yearly report's month ends say the same.
TEST_F(DemoReports, DebtsAtAMonthsEndAreTheBooksOfThatDay)
{
    // Reads the report again on every call, so the same lambda serves before and after the writes.
    const auto debtsOf = [this](int month) { return awaitTask(api.monthlyReport(2026, month)).debtsEnd; };
    // Builds the map of the monthly report from the demo's debt rows and payrolls as they stand
    // now. A payroll without a remaining figure counts as 0.
    const auto todays = [this] {
        Money customers, advances, suppliers, payroll;
        for (const CustomerDebt &r : frame().customerRows(today)) {
            customers += r.debt;
            advances += r.advance;
        }
        for (const SupplierDebt &r : frame().supplierRows(today))
            suppliers += r.debt;
        for (const FakePayroll &p : ledger().payroll)
            payroll += payrollModel(frame(), p).remaining.value_or(Money());
        return OrderedMap<Money>{{QStringLiteral("customers"), customers},
                                 {QStringLiteral("customer_advances"), advances},
                                 {QStringLiteral("suppliers"), suppliers},
                                 {QStringLiteral("payroll"), payroll}};
    };
    // When the report has no debts at all, −1 is returned for both sides, which no sum of debts
    // here gives, so the comparison fails visibly.
    const auto yearly = [this](const char *month) {
        const YearlyReport y = awaitTask(api.yearlyReport(2026));
        return y.debtsEnd ? y.debtsEnd->value(QLatin1String(month)) : YearDebts{Money::som(-1), Money::som(-1)};
    };
    // The yearly report keeps only customers and suppliers, so the monthly map is cut down to
    // these two before comparing.
    const auto asYear = [](const OrderedMap<Money> &m) {
        return YearDebts{m.valueOr(QStringLiteral("customers"), {}), m.valueOr(QStringLiteral("suppliers"), {})};
    };

    // February's payroll debt, from the rows: January's salaries were paid in full on 15 February, and
    // February's were all owed at its end, less the advances given for February by then.
    const QDate febEnd(2026, 2, 28);
    Money febPayroll;
    for (const FakePayroll &p : ledger().payroll) {
        if (p.year != 2026 || p.month != 2)
            continue;
        Money advances;
        // Only active advances given for February, and dated no later than its last day, had
        // reduced the debt by then.
        for (const FakeAdvance &a : ledger().advances)
            if (a.empId == p.empId && a.year == 2026 && a.month == 2 && a.date <= febEnd && a.status == u"active")
                advances += a.total;
        // An employee whose advances exceed the pay owes nothing here and must not lower the debt
        // to others: 1 000 accrued less 20 deducted less 1 200 advanced is −220 and counts as 0.
        const Money owed = p.accrued - p.deduction() - advances;
        febPayroll += owed.isNegative() ? Money() : owed;
    }

    const OrderedMap<Money> february = debtsOf(2);
    EXPECT_EQ(february.valueOr(QStringLiteral("payroll"), {}), febPayroll) << "March's salaries are not February's debt";
    EXPECT_EQ(debtsOf(3), todays()) << "the current month ends today";
    EXPECT_EQ(yearly("2026-02"), asYear(february));

    // Later writes, all of them today.
    const Money netted = Money::som(100000);
    // The netting lowers a customer's and a supplier's debt at once, so both columns of March
    // should follow it.
    net(netted, today, QStringLiteral("net"));

    // Takes the first February order with more than 1 000 open, so the payment below fits on it
    // and cannot close it.
    const FakeOrder *old = nullptr;
    for (const FakeOrder &o : ledger().orders)
        if (!old && o.date.month() == 2 && o.open() > Money::som(1000))
            old = &o;
    ASSERT_TRUE(old);
    MoneyDraft paid;
    paid.operationType = OperationType::CustomerIn;
    paid.account = FakeData::bank3();
    paid.method = PayMethod::Bank;
    paid.amount = Money::som(1000);
    paid.date = today;
    paid.customerId = old->custId;
    // The whole 1 000 is allocated to the order, so no part of it is left as an advance.
    paid.allocations = {Allocation{old->id, old->number, Money::som(1000)}};
    awaitTask(api.createMoney(paid, testWriteKey(QStringLiteral("in"))));

    MoneyDraft toSupplier;
    toSupplier.operationType = OperationType::SupplierOut;
    toSupplier.account = FakeData::bank3();
    toSupplier.method = PayMethod::Bank;
    toSupplier.amount = Money::som(2000);
    toSupplier.date = today;
    toSupplier.supplierId = FakeData::kBothSidesSupplier;
    awaitTask(api.createMoney(toSupplier, testWriteKey(QStringLiteral("out"))));

    // Looks for a February salary that still has more than 3 000 to pay. An absent remainder
    // compares as less than any amount, so such rows are passed over.
    const FakePayroll *feb = nullptr;
    for (const FakePayroll &p : ledger().payroll)
        if (!feb && p.year == 2026 && p.month == 2 && payrollModel(frame(), p).remaining > Money::som(3000))
            feb = &p;
    ASSERT_TRUE(feb);
    PayDraft salary;
    salary.account = FakeData::bank3();
    salary.amount = Money::som(3000);
    salary.date = today;
    awaitTask(api.paySalary(feb->id, salary, testWriteKey(QStringLiteral("pay"))));

    // The whole map is compared, so the advances and the payroll are held still as well, not only
    // the side that was paid.
    EXPECT_EQ(debtsOf(2), february) << "what was booked in March leaves February as it was";
    EXPECT_EQ(yearly("2026-02"), asYear(february));
    const OrderedMap<Money> march = debtsOf(3);
    // todays() is worked out again after the writes, so this shows that March followed them and
    // not merely that it stayed equal to an old figure.
    EXPECT_EQ(march, todays());
    EXPECT_EQ(yearly("2026-03"), asYear(march));
}

// Writes dated back in an earlier month move that month's end and every later one, never a month before
// them; a storno moves the month of its own day, as the books stood then (the reversed payment still stood
// at the earlier month's end).
TEST_F(DemoReports, BackDatedWritesMoveTheirMonthsEndAndLaterOnly)
{
    const auto debtsOf = [this](int month) { return awaitTask(api.monthlyReport(2026, month)).debtsEnd; };
    // One figure of one month's end, or zero when the report has no such key.
    const auto figure = [&](int month, const char *key) {
        return debtsOf(month).valueOr(QString::fromLatin1(key), {});
    };
    const QDate inFebruary(2026, 2, 20);
    // The starting figures must be read before the first write, since everything below is stated
    // as a difference from them.
    const OrderedMap<Money> january = debtsOf(1);
    const Money febCustomers = figure(2, "customers");
    const Money febSuppliers = figure(2, "suppliers");
    const Money marCustomers = figure(3, "customers");
    const Money marSuppliers = figure(3, "suppliers");

    // A customer's payment dated in February, on an order of February that was open at its end.
    const FakeOrder *order = nullptr;
    // The order has to exist on the payment's day, 20 February, and have more than 100 000 open,
    // which leaves ample room for a payment of 1 000.
    for (const FakeOrder &o : ledger().orders)
        if (!order && o.date.month() == 2 && o.date <= inFebruary && o.open() > Money::som(100000))
            order = &o;
    ASSERT_TRUE(order);
    const Money paidIn = Money::som(1000);
    MoneyDraft paid;
    paid.operationType = OperationType::CustomerIn;
    paid.account = FakeData::bank3();
    paid.method = PayMethod::Bank;
    paid.amount = paidIn;
    paid.date = inFebruary;
    paid.customerId = order->custId;
    paid.allocations = {Allocation{order->id, order->number, paidIn}};
    // The record is kept because the storno further down needs its id.
    const MoneyRecord payment = awaitTask(api.createMoney(paid, testWriteKey(QStringLiteral("back-in"))));
    EXPECT_EQ(debtsOf(1), january) << "a February payment leaves January as it was";
    // The payment lowers February's end and, because balances carry on, March's end by the same 1
    // 000.
    EXPECT_EQ(figure(2, "customers"), febCustomers - paidIn);
    EXPECT_EQ(figure(3, "customers"), marCustomers - paidIn);

    // A netting dated in February offsets both sides of one organisation from then on.
    const Money netted = Money::som(2000);
    net(netted, inFebruary, QStringLiteral("back-net"));
    EXPECT_EQ(debtsOf(1), january) << "a February netting leaves January as it was";
    // Customers are now 3 000 lower, 1 000 paid and 2 000 netted, while suppliers are lower by the
    // 2 000 alone.
    EXPECT_EQ(figure(2, "customers"), febCustomers - paidIn - netted);
    EXPECT_EQ(figure(2, "suppliers"), febSuppliers - netted);
    EXPECT_EQ(figure(3, "suppliers"), marSuppliers - netted);

    // The February payment reversed today: February ended with it standing, March's end is without it.
    awaitTask(api.storno(payment.id, testWriteKey(QStringLiteral("back-storno")), QStringLiteral("Xato yozildi")));
    EXPECT_EQ(figure(2, "customers"), febCustomers - paidIn - netted);
    // Only the netting still counts in March: 2 000 lower than at the start, since the 1 000 came
    // back with the storno. February above keeps its 3 000.
    EXPECT_EQ(figure(3, "customers"), marCustomers - netted);
    EXPECT_EQ(debtsOf(1), january);
}

// Posts three entries with chosen categories and looks at how the month groups, names and sorts
// them.
TEST_F(DemoReports, CategoriesByDirectionAndCashDifferences)
{
    FakeData &books = frame().ledger;
    PostingExtras surplus;
    // The entry's own category name is just "x", so the names found below must come from the
    // report and not from the record.
    surplus.category = Ref{9001, QStringLiteral("x")};
    books.addRecord(orv::test::raw(), FakeData::cashbox1(), Money::som(500), QStringLiteral("d"), today, OperationType::OtherIn, surplus);
    PostingExtras shortage;
    shortage.category = Ref{9002, QStringLiteral("x")};
    books.addRecord(orv::test::raw(), FakeData::cashbox1(), Money::som(300), QStringLiteral("d"), today, OperationType::OtherOut, shortage);
    PostingExtras other;
    // Category 17 belongs to the outflows but is used here on an inflow, to see that the two
    // directions are not merged.
    other.category = Ref{17, QStringLiteral("x")};
    books.addRecord(orv::test::raw(), FakeData::cashbox1(), Money::som(7), QStringLiteral("d"), today, OperationType::OtherIn, other);

    const MonthlyReport march = awaitTask(api.monthlyReport(2026, 3));
    // Searches by the Uzbek name together with the direction, because one category can have a line
    // for each direction.
    const auto line = [&march](const QString &name, Direction direction) {
        return std::find_if(march.byCategory.begin(), march.byCategory.end(), [&](const NameAmount &l) {
            return uz(l.name) == name && l.direction == direction;
        });
    };
    // ASSERT ends the test when the line is missing, so the iterator can be dereferenced
    // afterwards.
    ASSERT_NE(line(QStringLiteral("Kassa ortiqchasi"), Direction::Inflow), march.byCategory.end());
    ASSERT_NE(line(QStringLiteral("Kassa kamomadi"), Direction::Outflow), march.byCategory.end());
    EXPECT_EQ(line(QStringLiteral("Kassa ortiqchasi"), Direction::Inflow)->key, u"9001");
    EXPECT_NE(line(QStringLiteral("Boshqa chiqim"), Direction::Inflow), march.byCategory.end())
        << "an outflow category used for an inflow has a line of its own";
    // Largest first, equal amounts allowed; the loop starts at 1 because each line is compared
    // with the one before it.
    for (std::size_t i = 1; i < march.byCategory.size(); ++i)
        EXPECT_GE(march.byCategory[i - 1].amount, march.byCategory[i].amount);
}

// Looks at the current year in detail, then at the year ahead and the one before the books begin.
TEST_F(DemoReports, YearlyLinesAreTheJournalsSums)
{
    const YearlyReport y = awaitTask(api.yearlyReport(2026));
    ASSERT_EQ(y.lines.size(), 11u);
    ASSERT_EQ(y.months.size(), 12);
    const YearLine *customerIn = y.line(QStringLiteral("customer_in"));
    ASSERT_TRUE(customerIn);
    EXPECT_EQ(customerIn->yearTotal, sumOf([](const MoneyRecord &r) { return r.operationType == OperationType::CustomerIn; }));
    // The books begin this year: the previous year's column stays empty rather than guessed.
    for (const YearLine &l : y.lines) {
        EXPECT_FALSE(l.prevYearTotal) << l.key.toStdString();
        EXPECT_FALSE(l.changePercent) << l.key.toStdString();
    }
    EXPECT_EQ(customerIn->months[3], Money()) << "April lies ahead";
    // For a balance line the year's total is no sum of the months: it is the balance reached so
    // far.
    EXPECT_EQ(y.line(QStringLiteral("closing"))->yearTotal, balances());
    // Two opening cash amounts, 4 500 000 and 800 000, make 5 300 000.
    EXPECT_EQ(y.line(QStringLiteral("opening_cash"))->yearTotal, Money::som(4500000 + 800000));
    EXPECT_EQ(y.line(QStringLiteral("opening_bank"))->months[0], Money::som(32000000));
    // December has not come yet, so its closing is zero and not today's balance carried forward.
    EXPECT_EQ(y.line(QStringLiteral("closing"))->months[11], Money());
    ASSERT_TRUE(y.debtsEnd);
    // Month ends are given for January, February and the current March only.
    EXPECT_EQ(y.debtsEnd->size(), 3u);
    EXPECT_EQ(y.legacyMonths.size(), 9) << "January to September lie before the start date";
    EXPECT_TRUE(y.legacyMonths.contains(QStringLiteral("2026-09")));
    EXPECT_EQ(y.isFinal, false);
    EXPECT_LE(y.topCustomers.size(), 10u);
    // Id 0 stands for outflows without a category, for which there is no category in the ledger to
    // look up.
    for (const YearCategory &c : y.categories)
        if (c.categoryId != 0) {
            EXPECT_EQ(ledger().category(c.categoryId)->direction, Direction::Outflow);
        }

    // A year ahead is all zeros, and its debts are present but empty, unlike a report that has
    // none.
    const YearlyReport next = awaitTask(api.yearlyReport(2027));
    for (const YearLine &l : next.lines) {
        EXPECT_EQ(l.yearTotal, Money()) << l.key.toStdString();
        EXPECT_FALSE(l.changePercent) << l.key.toStdString();
    }
    EXPECT_TRUE(next.debtsEnd->isEmpty());

    // Before the first entry the opening balance already stands: July 2025 (index 6) opens with
    // the same 32 000 000 as January 2026.
    const YearlyReport before = awaitTask(api.yearlyReport(2025));
    EXPECT_EQ(before.line(QStringLiteral("opening_bank"))->months[6], Money::som(32000000));
    EXPECT_EQ(before.line(QStringLiteral("customer_in"))->yearTotal, Money());
    EXPECT_EQ(before.isFinal, true);
    EXPECT_EQ(refusal(api.yearlyReport(0)).code, u"VALIDATION_FAILED");
}

// The table of expenses by category explains the "Expenses" line, so it sums to that line in every
// month and the year: an outflow without a category (an accountable advance, a refund) has a row of
// its own, named, rather than falling out of the table.
TEST_F(DemoReports, YearlyCategoriesSumToTheExpensesLine)
{
    FakeData &books = frame().ledger;
    // One outflow of each kind the line counts, none with a category.
    const QDate day(2026, 3, 2);
    // Four entries of 10 000 each put at least 40 000 without a category into March.
    for (const OperationType type :
         {OperationType::AdvanceOut, OperationType::OtherOut, OperationType::CustomerRefund, OperationType::BankFeeOut})
        books.addRecord(orv::test::raw(), FakeData::cashbox1(), Money::som(10000), QStringLiteral("x"), day, type);
    // 2025 has no entries, so it checks that the sums also hold for an empty year.
    for (const int year : {2025, 2026}) {
        SCOPED_TRACE(year);
        const YearlyReport y = awaitTask(api.yearlyReport(year));
        const YearLine *expenses = y.line(QStringLiteral("expense_out"));
        ASSERT_TRUE(expenses);
        std::vector<Money> months(12);
        Money total;
        for (const YearCategory &c : y.categories) {
            EXPECT_FALSE(c.name.trimmed().isEmpty()) << "every row is named";
            // The loops index twelve months, so the size is asserted first.
            ASSERT_EQ(c.months.size(), 12u);
            // Each row must add up across its months, and the columns must add up to the expenses
            // line; either check alone could miss an amount placed in the wrong month.
            Money own;
            for (std::size_t i = 0; i < 12; ++i) {
                months[i] += c.months[i];
                own += c.months[i];
            }
            EXPECT_EQ(own, c.yearTotal) << c.name.toStdString();
            total += c.yearTotal;
        }
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_EQ(months[i], expenses->months[i]) << "month " << i + 1;
        EXPECT_EQ(total, expenses->yearTotal);
        // Only 2026 received such outflows, so the unnamed category's row is demanded for that
        // year alone.
        if (year == 2026) {
            EXPECT_TRUE(std::any_of(y.categories.begin(), y.categories.end(),
                                    [](const YearCategory &c) { return c.categoryId == 0; }))
                << "the outflows without a category have their row";
        }
    }
}

// The fund's months read as the payroll screen's: what advances settled of a month's pay is set off
// (an advance beyond the pay is no part of it), so accrued − deductions − set off − paid is to pay.
TEST_F(DemoReports, PayrollFundMonthsFoot)
{
    const PayrollFund fund = awaitTask(api.payrollFund(2026));
    ASSERT_FALSE(fund.months.empty());
    for (const PayrollMonth &m : fund.months) {
        SCOPED_TRACE(m.month);
        // The comparison uses the totals of the payroll screen and not a sum over the returned
        // rows.
        ListQuery all(1, 100);
        const Paged<PayrollRow> rows = awaitTask(api.payrollMonth(m.year, m.month, all));
        EXPECT_EQ(m.advanceApplied, rows.totals.value(QStringLiteral("advance_applied")));
        // Figures that are absent count as 0. For example, 1 000 accrued, 20 deducted, 300 set off
        // and 500 paid leave 180 to pay.
        EXPECT_EQ(m.accrued.value_or(Money()) - m.deductions.value_or(Money()) - m.advanceApplied.value_or(Money()) -
                      m.paid.value_or(Money()),
                  m.remaining.value_or(Money()));
    }
}

// Checks the fund's totals against the payroll rows and the ledger, then the split by department,
// and last who may see it.
TEST_F(DemoReports, PayrollFundTotalsAndDepartments)
{
    // One employee loses the department, so the fund needs a group for people without one.
    frame().ledger.employees[0].department.clear();
    const PayrollFund fund = awaitTask(api.payrollFund(2026));
    Money gross, deductions;
    for (const FakePayroll &p : ledger().payroll) {
        gross += p.accrued;
        // The deduction is worked out again from the accrual with the shared payroll rule, so the
        // report is not compared with its own figure.
        deductions += shareCutToMultiple(p.accrued, 2, 100, 1000);
    }
    EXPECT_EQ(fund.totals.value(QStringLiteral("gross")), gross);
    EXPECT_EQ(fund.totals.value(QStringLiteral("deductions")), deductions);
    EXPECT_EQ(fund.totals.value(QStringLiteral("net")), gross - deductions);
    // What the fund calls paid, in cash and by bank, must be all the salary entries in the ledger.
    EXPECT_EQ(*fund.totals.value(QStringLiteral("paid_cash")) + *fund.totals.value(QStringLiteral("paid_bank")),
              sumOf([](const MoneyRecord &r) { return r.operationType == OperationType::SalaryOut; }));
    Money departments;
    for (std::size_t i = 0; i < fund.byDepartment.size(); ++i) {
        departments += *fund.byDepartment[i].gross;
        if (i > 0) {
            EXPECT_GE(*fund.byDepartment[i - 1].gross, *fund.byDepartment[i].gross);
        }
    }
    // The departments add up to the full gross, so nobody is lost, including the employee without
    // a department.
    EXPECT_EQ(departments, gross);
    EXPECT_TRUE(std::any_of(fund.byDepartment.begin(), fund.byDepartment.end(),
                            [](const FundDepartment &d) { return d.name == u"Boʻlimsiz"; }));
    EXPECT_EQ(fund.months.size(), 3u);

    // The role is changed last, because every later call runs with the rights of the new login.
    signIn(QStringLiteral("kassir"));
    EXPECT_EQ(refusal(api.payrollFund(2026)).status, 403);
    EXPECT_EQ(refusal(api.yearlyReport(2026)).code, u"FORBIDDEN");
    EXPECT_EQ(refusal(api.agingReport(ListQuery(), today)).code, u"FORBIDDEN");
}

// Follows one bill accrued in March and paid in April through ranges that include or cut off the
// payment.
TEST_F(DemoReports, ExpenseAnalysisSplitsAccrualAndPayment)
{
    // The figures before the bill are kept, so the totals can be checked as differences from the
    // seed.
    const ExpenseAnalysis before = awaitTask(api.expenseAnalysis(2026, 3, 2026, 4));
    FakeData &books = frame().ledger;
    FakeExpense bill;
    bill.id = 99002;
    bill.date = QDate(2026, 3, 5);
    // No such category is set up by the test, and the report shows its row under the name for
    // expenses without an item.
    bill.catId = 4242;
    bill.total = Money::som(1000);
    books.expenses.push_back(bill);
    PostingExtras paid;
    paid.category = Ref{4242, QStringLiteral("x")};
    // The link ties the payment to its bill, while the entry's own date decides the month it
    // counts as paid in.
    paid.links["expense_id"] = bill.id;
    books.addRecord(orv::test::raw(), FakeData::bank3(), Money::som(1000), QStringLiteral("p"), QDate(2026, 4, 2),
                    OperationType::ExpenseOut, paid);
    // As paying a bill does: the bill holds what the entry paid on it.
    books.expense(bill.id)->paid = Money::som(1000);

    const ExpenseAnalysis both = awaitTask(api.expenseAnalysis(2026, 3, 2026, 4));
    EXPECT_EQ(both.months, (QStringList{QStringLiteral("2026-03"), QStringLiteral("2026-04")}));
    const auto row = std::find_if(both.rows.begin(), both.rows.end(),
                                  [](const ExpenseAnalysisRow &r) { return r.categoryId == 4242; });
    ASSERT_NE(row, both.rows.end());
    EXPECT_EQ(row->categoryName, u"Moddasiz");
    // Accrued in March, paid in April, unpaid now nothing.
    EXPECT_EQ(row->month(QStringLiteral("2026-03")), (ExpenseCell{Money::som(1000), Money(), Money()}));
    EXPECT_EQ(row->month(QStringLiteral("2026-04")).paid, Money::som(1000));
    EXPECT_EQ(both.total.accrued, before.total.accrued + Money::som(1000));
    EXPECT_EQ(both.total.paid, before.total.paid + Money::som(1000));
    EXPECT_EQ(both.isFinal, false);

    // With the range cut at March the April payment falls outside it, so the row stays but shows
    // nothing paid.
    const ExpenseAnalysis march = awaitTask(api.expenseAnalysis(2026, 3, 2026, 3));
    const auto only = std::find_if(march.rows.begin(), march.rows.end(),
                                   [](const ExpenseAnalysisRow &r) { return r.categoryId == 4242; });
    ASSERT_NE(only, march.rows.end());
    EXPECT_EQ(only->total.paid, Money());
    EXPECT_EQ(awaitTask(api.expenseAnalysis(2026, 1, 2026, 2)).isFinal, true);

    // The range must run forwards, and both ends must be real months.
    EXPECT_EQ(refusal(api.expenseAnalysis(2026, 4, 2026, 3)).code, u"VALIDATION_FAILED");
    EXPECT_EQ(refusal(api.expenseAnalysis(2026, 0, 2026, 3)).status, 422);
    // Plants an error for this call; the period asked for is a good one, so BOOM can only come
    // from the injection.
    frame().inject(QStringLiteral("expense_analysis"), ApiError(QStringLiteral("BOOM"), QString(), 500));
    EXPECT_EQ(refusal(api.expenseAnalysis(2026, 3, 2026, 3)).code, u"BOOM");
}

// Checks which rows the stock list hides by default and what its search looks at.
TEST_F(DemoReports, StockValueLeavesOutStillRows)
{
    // A reference, not a copy: the zeros have to reach the ledger's own row.
    StockValueRow &still = frame().ledger.stock[0];
    // Nothing at the start, nothing in and nothing out makes a row still, and that is what the
    // default list leaves out.
    still.openQty = still.inQty = still.outQty = 0.0;
    const Paged<StockValueRow> page = awaitTask(api.stockValue(ListQuery(1, 50)));
    // One of the 26 rows is now still, so 25 remain; the counter beside the list follows the same
    // rule.
    EXPECT_EQ(page.total, 25);
    EXPECT_EQ(page.counts.value(QStringLiteral("materials")), 25);
    EXPECT_EQ(page.meta["month"], "2026-03");
    EXPECT_FALSE(page.asOf);
    ListQuery all(1, 50);
    // With "all" set to 1 the still row comes back and the total is 26.
    all.filters.insert(QStringLiteral("all"), QStringLiteral("1"));
    EXPECT_EQ(awaitTask(api.stockValue(all)).total, 26);

    ListQuery karton(1, 50);
    karton.search = QStringLiteral("Karton");
    const Paged<StockValueRow> board = awaitTask(api.stockValue(karton));
    EXPECT_EQ(board.total, 4);
    ListQuery price(1, 50);
    // Typing a number finds nothing, so the search does not look into the figures of a row.
    price.search = QStringLiteral("3900");
    EXPECT_EQ(awaitTask(api.stockValue(price)).total, 0) << "no match by value";
}

} // namespace reports_test
