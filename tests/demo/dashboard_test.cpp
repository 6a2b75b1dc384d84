// The demo's dashboard and payment calendar: their figures against the ledger, what a cashier sees,
// the salary run and shift tasks, and the calendar's items, days and overdue totals.
#include "money/firm_clock.h"
#include "api/demo/demo_payroll_rules.h"
#include "demo_raw_key.h"
#include "api/models/calendar.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/settings_admin.h"
#include "demo_fixture.h"

namespace dashboard_test {

using namespace orv;
using namespace orv::test;

// A transfer between the firm's own accounts is booked as two records, one out and one in. Counted
// as flows they would raise both income and outgo although no money entered or left the firm, so
// the expected sums filter them out with this.
bool isTransfer(const MoneyRecord &r)
{
    return r.operationType == OperationType::TransferIn || r.operationType == OperationType::TransferOut;
}

class DemoDashboard : public DemoTest
{
protected:
    // Has to be the day the fixture's clock stands on: tests that ask for the dashboard without a
    // date compare the answer with sums for this day.
    const QDate today{2026, 3, 18};

    // Adds up a day's flow straight from the ledger records, which gives the dashboard an
    // independent figure to match. The predicate narrows the records further, for example to one
    // account or to those that are not transfers.
    Money flow(const QDate &day, Direction direction, const std::function<bool(const MoneyRecord &)> &also)
    {
        Money s;
        for (const MoneyRecord &r : ledger().records(orv::test::raw()))
            if (r.date.date() == day && r.direction == direction && also(r))
                s += r.amount;
        return s;
    }
    // Writes both legs directly into the ledger, so the bank loses what the cashbox gains and the
    // firm's total stays put. After a transfer of 2,000,000, a dashboard that counted transfers
    // would show today's income and outgo each too high by that sum.
    void transferToCash(const Money &amount)
    {
        frame().ledger.addRecord(orv::test::raw(), FakeData::bank3(), amount, QStringLiteral("t"), today, OperationType::TransferOut);
        frame().ledger.addRecord(orv::test::raw(), FakeData::cashbox1(), amount, QStringLiteral("t"), today, OperationType::TransferIn);
    }
    bool hasTask(const Dashboard &d, const char *kind)
    {
        return std::any_of(d.tasks.begin(), d.tasks.end(),
                           [kind](const DashTask &t) { return t.kind == QString::fromLatin1(kind); });
    }
};

TEST_F(DemoDashboard, FiguresAreTheLedgersSums)
{
    transferToCash(Money::som(2000000));
    const Dashboard d = awaitTask(api.dashboard(std::nullopt));
    const auto notTransfer = [](const MoneyRecord &r) { return !isTransfer(r); };
    EXPECT_EQ(d.date, DemoFrame::midnight(today));
    EXPECT_EQ(d.todayIn, flow(today, Direction::Inflow, notTransfer));
    EXPECT_EQ(d.todayOut, flow(today, Direction::Outflow, notTransfer));
    EXPECT_EQ(d.cash, ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()) + ledger().balanceOf(orv::test::raw(), FakeData::cashbox2()));
    EXPECT_EQ(d.bank, ledger().balanceOf(orv::test::raw(), FakeData::bank3()) + ledger().balanceOf(orv::test::raw(), FakeData::bank4()));
    EXPECT_EQ(d.total, *d.cash + *d.bank);
    EXPECT_EQ(d.accounts.size(), 4u);

    // Thirty days include today, so the first lies 29 days back: 17 February for 18 March.
    ASSERT_EQ(d.series.size(), 30u);
    EXPECT_EQ(d.series.front().date, DemoFrame::midnight(today.addDays(-29)));
    for (const ReportDay &day : d.series) {
        EXPECT_EQ(day.moneyIn, flow(day.date.date(), Direction::Inflow, notTransfer)) << day.date.toString().toStdString();
        EXPECT_EQ(day.moneyOut, flow(day.date.date(), Direction::Outflow, notTransfer));
    }

    // The debt is added up from the customer rows and compared twice, with the dashboard's total
    // and with the sum of its aging buckets. An order dropped from the buckets or put into two of
    // them would break the second comparison even if the total were right.
    Money customers;
    for (const CustomerDebt &r : frame().customerRows(today))
        customers += r.debt;
    EXPECT_EQ(d.customersDebt, customers);
    ASSERT_TRUE(d.agingBuckets);
    EXPECT_EQ(d.agingBuckets->size(), 8u);
    Money aged;
    for (const auto &entry : *d.agingBuckets)
        aged += entry.second;
    EXPECT_EQ(aged, customers) << "every open order lands in one bucket";
    EXPECT_EQ(d.legacy, true) << "the demo's start date lies in October";
}

TEST_F(DemoDashboard, CashierSeesTheirCashboxOnly)
{
    signIn(QStringLiteral("kassir"));
    transferToCash(Money::som(2000000));
    const Dashboard d = awaitTask(api.dashboard(std::nullopt));
    ASSERT_EQ(d.accounts.size(), 1u);
    EXPECT_EQ(d.accounts[0].account, FakeData::cashbox1());
    EXPECT_TRUE(d.accounts[0].shiftOpen);
    EXPECT_FALSE(d.bank);
    // With the bank withheld, the total must be the cash alone; a firm-wide total would let the
    // cashier work out the bank balance by subtraction.
    EXPECT_EQ(d.total, d.cash);
    EXPECT_FALSE(d.customersDebt);
    EXPECT_FALSE(d.agingBuckets);
    EXPECT_FALSE(d.suppliersDebt);
    EXPECT_FALSE(d.payrollMonth);
    EXPECT_FALSE(d.payrollRemaining);
    EXPECT_FALSE(d.payDeadline);
    // A stale shift is the one kind of task a cashier may be shown. The loop also passes when
    // there are no tasks.
    for (const DashTask &t : d.tasks)
        EXPECT_EQ(t.kind, u"stale_shift");
    // The two figures follow different rules: todayIn leaves transfers out, while the last day of
    // the series keeps them. After the transfer above they differ by at least 2,000,000, so one
    // cannot be used in place of the other.
    const auto onMine = [](const MoneyRecord &r) { return r.account == FakeData::cashbox1(); };
    EXPECT_EQ(d.todayIn, flow(today, Direction::Inflow, [&](const MoneyRecord &r) { return onMine(r) && !isTransfer(r); }));
    EXPECT_EQ(d.series.back().moneyIn, flow(today, Direction::Inflow, onMine)) << "a cashier's series counts transfers";
}

// How many customers are overdue is the firm's debts, which a cashier does not read: the figure that
// sits beside the debt totals stays away from her dashboard with them.
TEST_F(DemoDashboard, ACashierIsToldNoCountOfOverdueCustomers)
{
    qint64 overdue = 0;
    for (const CustomerDebt &row : frame().customerRows(today))
        overdue += row.overdue.isPositive() ? 1 : 0;
    ASSERT_GT(overdue, 0) << "the seed has no overdue customer to hide";
    signIn(QStringLiteral("zevardor"));
    // The true count under this sign-in shows that the zero below comes from who is asking and not
    // from the data.
    EXPECT_EQ(awaitTask(api.dashboard(std::nullopt)).overdueCount, overdue);
    signIn(QStringLiteral("kassir"));
    EXPECT_EQ(awaitTask(api.dashboard(std::nullopt)).overdueCount, 0);
}

// The firm's payroll is none of the cash desk's: its pay day and whether last month's salaries are
// overdue stay away from a cashier's dashboard with the payroll's sums (the card that shows them is
// drawn only beside the sums).
TEST_F(DemoDashboard, ACashierIsToldNothingOfThePayroll)
{
    signIn(QStringLiteral("zevardor"));
    const Dashboard accountant = awaitTask(api.dashboard(std::nullopt));
    // Both fields are first shown to be filled for someone who may see them; without that, finding
    // them empty for the cashier would prove nothing.
    ASSERT_TRUE(accountant.payDay);
    ASSERT_NE(accountant.payrollDueState, DueState::Unknown);
    signIn(QStringLiteral("kassir"));
    const Dashboard cashier = awaitTask(api.dashboard(std::nullopt));
    EXPECT_FALSE(cashier.payDay);
    // A withheld due state reads as Unknown, so a screen has to treat that value as nothing to
    // show.
    EXPECT_EQ(cashier.payrollDueState, DueState::Unknown);
    EXPECT_FALSE(cashier.payrollMonth);
}

TEST_F(DemoDashboard, SalaryRunOfThePreviousMonth)
{
    // A month's salaries are paid in the month after it: asked on 10 January, the dashboard speaks
    // of December's run, with its pay day on 14 January.
    const Dashboard january = awaitTask(api.dashboard(QDate(2026, 1, 10)));
    EXPECT_EQ(january.payrollMonth, 12);
    EXPECT_EQ(january.payDay, DemoFrame::midnight(QDate(2026, 1, 14)));

    // Takes the first February row and makes it approved with nothing paid or deducted, so the run
    // has something left to pay whatever the seed holds. It points into the ledger's own list,
    // which is why the change reaches the dashboard.
    FakePayroll *feb = nullptr;
    for (FakePayroll &p : frame().ledger.payroll)
        if (p.month == 2 && !feb)
            feb = &p;
    ASSERT_TRUE(feb);
    feb->paid = Money();
    feb->deducted = Money();
    feb->status = QStringLiteral("approved");
    // What is left to pay by the payroll rows' own rule (advances netted as the payroll screen nets them).
    Money left;
    for (const FakePayroll &p : ledger().payroll)
        if (p.month == 2)
            left += payrollModel(frame(), p).remaining.value_or(Money());

    // On 15 March the February run is due; by 18 March its window has passed and the same run
    // turns overdue. The books are not touched between the two calls, so the date alone moves the
    // state.
    const Dashboard due = awaitTask(api.dashboard(QDate(2026, 3, 15)));
    EXPECT_EQ(due.payrollDueState, DueState::DueToday);
    EXPECT_EQ(due.payrollRemaining, left);
    const auto task = std::find_if(due.tasks.begin(), due.tasks.end(),
                                   [](const DashTask &t) { return t.kind == u"payroll_due_today"; });
    ASSERT_NE(task, due.tasks.end());
    EXPECT_EQ(task->amount, left);
    // The task carries the salary month, not the month of payment: a run paid in March is filtered
    // by 2026-02.
    EXPECT_EQ(task->filter.value(QStringLiteral("month")), QStringLiteral("2026-02"));

    const Dashboard late = awaitTask(api.dashboard(today));
    EXPECT_EQ(late.payrollDueState, DueState::Overdue);
    EXPECT_TRUE(hasTask(late, "payroll_overdue"));

    // The month turns and February is still unpaid: its overdue sum stays, not March's run.
    const Dashboard turned = awaitTask(api.dashboard(QDate(2026, 4, 2)));
    EXPECT_EQ(turned.payrollMonth, 2);
    EXPECT_EQ(turned.payrollDueState, DueState::Overdue);
    EXPECT_EQ(turned.payrollRemaining, left);
    const auto still = std::find_if(turned.tasks.begin(), turned.tasks.end(),
                                    [](const DashTask &t) { return t.kind == u"payroll_overdue"; });
    ASSERT_NE(still, turned.tasks.end());
    EXPECT_EQ(still->amount, left);
    EXPECT_EQ(still->filter.value(QStringLiteral("month")), QStringLiteral("2026-02"));

    // March unpaid past its window too: the card keeps the earliest month, and each overdue month is a
    // task of its own with what it leaves to pay, so the later one does not hide behind February.
    Money marchLeft;
    // Every March row is reset before anything is added up. The sum is left to a second loop
    // because payrollModel is given the whole frame, so it should see the rows in their final
    // state.
    for (FakePayroll &p : frame().ledger.payroll)
        if (p.year == 2026 && p.month == 3) {
            p.paid = Money();
            p.deducted = Money();
            p.status = QStringLiteral("approved");
        }
    for (const FakePayroll &p : ledger().payroll)
        if (p.year == 2026 && p.month == 3)
            marchLeft += payrollModel(frame(), p).remaining.value_or(Money());
    ASSERT_TRUE(marchLeft.isPositive()) << "the seed holds no March payroll";
    // By 2 May two runs are past their windows. The card still speaks of February alone, with
    // February's sum and not the two added together.
    const Dashboard two = awaitTask(api.dashboard(QDate(2026, 5, 2)));
    EXPECT_EQ(two.payrollMonth, 2);
    EXPECT_EQ(two.payrollRemaining, left);
    // The comparison is of whole lists, so the tasks must come with the older month first, and a
    // third overdue month would fail it. A task without a month would read as an empty string and
    // fail as well.
    std::vector<std::pair<QString, std::optional<Money>>> overdue;
    for (const DashTask &t : two.tasks)
        if (t.kind == u"payroll_overdue")
            overdue.emplace_back(t.filter.value(QStringLiteral("month")).value_or(QString()), t.amount);
    const std::vector<std::pair<QString, std::optional<Money>>> expected{
        {QStringLiteral("2026-02"), left}, {QStringLiteral("2026-03"), marchLeft}};
    EXPECT_EQ(overdue, expected);
}

TEST_F(DemoDashboard, ShiftLeftOpenSinceYesterday)
{
    const Dashboard fresh = awaitTask(api.dashboard(std::nullopt));
    EXPECT_EQ(fresh.openShifts.size(), 1u);
    EXPECT_FALSE(hasTask(fresh, "stale_shift"));
    // A shift without a closing time is the open one. Its start moves from 18 to 17 March while
    // the clock stays, and the number of open shifts remains one, so the task must depend on the
    // day of opening and not on the count.
    for (FakeShift &s : frame().ledger.shifts(orv::test::raw()))
        if (!s.closeTime)
            s.openTime = s.openTime.addDays(-1);
    const Dashboard stale = awaitTask(api.dashboard(std::nullopt));
    EXPECT_EQ(stale.openShifts.size(), 1u);
    const auto task = std::find_if(stale.tasks.begin(), stale.tasks.end(),
                                   [](const DashTask &t) { return t.kind == u"stale_shift"; });
    ASSERT_NE(task, stale.tasks.end());
    EXPECT_EQ(task->title, QStringLiteral("Asosiy kassa — kechagi smena yopilmagan"));
    EXPECT_EQ(task->filter.value(QStringLiteral("cashbox_id")), QStringLiteral("1"));
}

TEST_F(DemoDashboard, OrderWithoutDueDateIsATask)
{
    // Clearing the paid sum along with the due date leaves the whole total open. That is why the
    // unknown bucket must hold at least o.total; it may hold more if other open orders lack a
    // date.
    FakeOrder &o = frame().ledger.orders.back();
    o.due.reset();
    o.paid = Money();
    const Dashboard d = awaitTask(api.dashboard(std::nullopt));
    EXPECT_TRUE(hasTask(d, "unknown_due"));
    EXPECT_GE(d.agingBuckets->value(QStringLiteral("unknown")), o.total);
}

TEST_F(DemoDashboard, EveryBreakdownOnTheSeedAddsUpToItsTotal)
{
    // What the dashboard, the calendar and the bell show of the same books must agree: the calendar's
    // overdue parts are the dashboard's, a task names a count of what is to do, and the flows drawn as
    // lines are never below zero.
    const Dashboard d = awaitTask(api.dashboard(std::nullopt));
    const CalendarData c = awaitTask(api.calendar(today, today));
    ASSERT_TRUE(d.customersOverdue && d.suppliersOverdue);
    EXPECT_EQ(c.overdue.value(QStringLiteral("customer")), *d.customersOverdue);
    EXPECT_EQ(c.overdue.value(QStringLiteral("supplier")), *d.suppliersOverdue)
        << "a supplier's overdue bill counts with the suppliers on both screens";
    Money parts;
    for (const auto &[family, amount] : c.overdue)
        parts += amount;
    EXPECT_EQ(parts, c.overdueTotal());
    if (d.payrollDueState == DueState::Overdue) {
        ASSERT_TRUE(d.payrollRemaining);
        // Only a lower bound, since the card gives the sum of one month while the calendar's
        // salary part may hold several overdue ones.
        EXPECT_GE(c.overdue.value(QStringLiteral("salary")).value_or(Money()), *d.payrollRemaining)
            << "an overdue salary month shows in the calendar's salary part";
    }

    ASSERT_FALSE(d.tasks.empty());
    for (const DashTask &t : d.tasks)
        EXPECT_GT(t.count, 0) << t.kind.toStdString() << ": a task listed is something to do";
    const auto payTask = std::find_if(d.tasks.begin(), d.tasks.end(),
                                      [](const DashTask &t) { return t.kind.startsWith(u"payroll_"); });
    if (payTask != d.tasks.end()) {
        // Stepping back from the first of the month keeps the year right: any day in January would
        // give December of the year before. Here it gives February 2026.
        const QDate previous = QDate(today.year(), today.month(), 1).addMonths(-1);
        qint64 unpaid = 0;
        for (const FakePayroll &p : ledger().payroll)
            if (p.year == previous.year() && p.month == previous.month() && p.remaining().isPositive())
                ++unpaid;
        EXPECT_EQ(payTask->count, unpaid) << "the employees still to pay";
    }

    // The chart's days come from two sources, the dashboard's own series and the monthly reports,
    // and the same rule is applied to all of them in one pass.
    std::vector<ReportDay> flows = d.series;
    // The dashboard's cash-flow chart draws the days of this month's and last month's reports.
    for (const QDate month : {today, today.addMonths(-1)}) {
        const MonthlyReport report = awaitTask(api.monthlyReport(month.year(), month.month()));
        flows.insert(flows.end(), report.days.begin(), report.days.end());
    }
    for (const ReportDay &day : flows) {
        EXPECT_FALSE(day.moneyIn.isNegative()) << day.date.toString(Qt::ISODate).toStdString();
        EXPECT_FALSE(day.moneyOut.isNegative()) << day.date.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(DemoDashboard, CalendarOfAnEmptyDayStillHasTheOverdueTotals)
{
    // No item falls on a day in 2030, yet the overdue totals are still filled: they are reckoned
    // against the clock's today and not against the range asked for.
    const CalendarData empty = awaitTask(api.calendar(QDate(2030, 1, 1), QDate(2030, 1, 1)));
    EXPECT_TRUE(empty.days.empty());
    EXPECT_TRUE(empty.items.empty());
    ASSERT_EQ(empty.overdue.size(), 4u);
    Money customers;
    // Only an order with something left to pay and a due date before today counts. One due today
    // is not overdue yet, and one without a date cannot be.
    for (const FakeOrder &o : ledger().orders)
        if (o.total > o.paid && o.due && *o.due < today)
            customers += o.open();
    EXPECT_EQ(empty.overdue.value(QStringLiteral("customer")), customers);
}

TEST_F(DemoDashboard, CalendarDaysSumTheirItems)
{
    // An unpaid order with no due date has no day to stand on, so it must stay out of the items;
    // the title check in the loop below looks for it by number and customer name.
    FakeOrder &undated = frame().ledger.orders.back();
    undated.due.reset();
    undated.paid = Money();
    const CalendarData c = awaitTask(api.calendar(QDate(2026, 1, 1), QDate(2026, 6, 30)));
    ASSERT_FALSE(c.items.empty());
    // Neighbours are compared, with equal dates allowed. Reading the dates this way relies on
    // every item having one.
    for (std::size_t i = 1; i < c.items.size(); ++i)
        EXPECT_LE(*c.items[i - 1].date, *c.items[i].date);
    // Items are added up by direction and days by their own sums, so an item missing from its day,
    // or counted in two, would make the totals differ.
    Money in, out, daysIn, daysOut;
    for (const CalendarItem &item : c.items) {
        EXPECT_TRUE(item.date);
        EXPECT_FALSE(item.title == undated.number + QStringLiteral(" — ") + ledger().customer(undated.custId)->name);
        (item.direction == Direction::Inflow ? in : out) += item.amount;
    }
    for (const CalendarDay &day : c.days) {
        daysIn += day.incoming;
        daysOut += day.outgoing;
    }
    EXPECT_EQ(daysIn, in);
    EXPECT_EQ(daysOut, out);
    // The run is looked up by its pay day. The deadline falls two days after it, and with the
    // clock on 18 March neither has come, hence NotDue.
    const auto salary = std::find_if(c.items.begin(), c.items.end(), [](const CalendarItem &i) {
        return i.kind == u"salary" && i.date == DemoFrame::midnight(QDate(2026, 4, 14));
    });
    ASSERT_NE(salary, c.items.end()) << "March's run is due in April";
    EXPECT_EQ(salary->deadline, DemoFrame::midnight(QDate(2026, 4, 16)));
    EXPECT_EQ(salary->dueState, DueState::NotDue);
}

TEST_F(DemoDashboard, PlannedAdvanceAfterItsWindowMovesToNextMonth)
{
    // With the window ending on the 10th, March's advance day is already past on 18 March. The
    // plan therefore moves to 10 April, the same day of the next month, instead of showing as
    // overdue.
    frame().settings.advanceWindow = PayWindow{1, 10, false};
    const CalendarData c = awaitTask(api.calendar(QDate(2026, 3, 1), QDate(2026, 5, 1)));
    const auto advance = std::find_if(c.items.begin(), c.items.end(), [](const CalendarItem &i) { return i.kind == u"advance"; });
    ASSERT_NE(advance, c.items.end());
    EXPECT_EQ(advance->date, DemoFrame::midnight(QDate(2026, 4, 10)));
    EXPECT_EQ(advance->dueState, DueState::NotDue);
    // The plan is what the books gave in advances the month before (March for April).
    Money march;
    // Advances that are not active, or that belong to another month, stay out of the sum.
    for (const FakeAdvance &a : ledger().advances)
        if (a.status == u"active" && a.year == 2026 && a.month == 3)
            march += a.total;
    EXPECT_EQ(advance->amount, march);
}

class DemoCalendarOnTheTenth : public DemoTest
{
protected:
    // Starts the clock on the window's last day, 10 March at 9:00, because the other fixture's 18
    // March lies past it and could not show an advance due today.
    DemoCalendarOnTheTenth() : DemoTest(firmMoment(QDate(2026, 3, 10), QTime(9, 0))) {}
};

TEST_F(DemoCalendarOnTheTenth, PlannedAdvanceIsDueToday)
{
    frame().settings.advanceWindow = PayWindow{1, 10, true};
    const CalendarData c = awaitTask(api.calendar(QDate(2026, 3, 10), QDate(2026, 3, 10)));
    const auto advance = std::find_if(c.items.begin(), c.items.end(), [](const CalendarItem &i) { return i.kind == u"advance"; });
    ASSERT_NE(advance, c.items.end());
    EXPECT_EQ(advance->dueState, DueState::DueToday);
    EXPECT_EQ(c.overdue.value(QStringLiteral("salary")).value_or(Money()) +
                  c.overdue.value(QStringLiteral("customer")).value_or(Money()) +
                  c.overdue.value(QStringLiteral("supplier")).value_or(Money()) +
                  c.overdue.value(QStringLiteral("expense")).value_or(Money()),
              c.overdueTotal()) << "the planned advance never counts as overdue";
}

} // namespace dashboard_test
