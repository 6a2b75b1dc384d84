// The demo's home dashboard of one day: money by account, the day's flows, debts, the previous
// month's salary run, open shifts, tasks and a thirty-day series. A cashier sees only the cashboxes
// given to them.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/demo_reports_api.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>
#include <set>

namespace orv {

namespace {

// The accounts the user reaches: their cashboxes, and for whoever reads the firm's books the banks.
std::vector<AccountRef> dashboardAccounts(const DemoFrame &d)
{
    // Cashboxes come first and banks after, and the dashboard lists them in this order. The loop
    // skips any bank in d.accounts(), so a bank can enter only through the reaches() check below
    // and is not listed twice.
    std::vector<AccountRef> out;
    for (const AccountRef &account : d.accounts())
        if (account.type == AccountType::Cashbox)
            out.push_back(account);
    for (const AccountRef &bank : {FakeData::bank3(), FakeData::bank4()})
        if (d.reaches(bank))
            out.push_back(bank);
    return out;
}

// A transfer writes money out of one account and into another. Counting 500 moved from a cashbox
// to a bank would add 500 to both flows though the firm neither earned nor spent it.
bool isInternalMove(OperationType type)
{
    return type == OperationType::TransferIn || type == OperationType::TransferOut;
}

bool countsOn(const std::vector<AccountRef> &accounts, const AccountRef &account)
{
    return std::find(accounts.begin(), accounts.end(), account) != accounts.end();
}

std::vector<ReportDay> dashboardSeries(const DemoFrame &d, const QDate &day, const std::vector<AccountRef> &accounts,
                                       bool restricted)
{
    // The window includes the day itself: for 30 June it starts on 1 June, and index 29 is 30
    // June.
    const QDate first = day.addDays(-29);
    std::vector<ReportDay> series(30);
    // Dates are set before any record is read, so days without movement stay in the series with
    // zero sums.
    for (int i = 0; i < 30; ++i)
        series[std::size_t(i)].date = DemoFrame::midnight(first.addDays(i));
    for (const MoneyRecord *r : d.journal()) {
        // The index is negative for records before the window and 30 or more for those after the
        // day. Both must be dropped before the cast to an unsigned index.
        const qint64 index = first.daysTo(r->date.date());
        if (index < 0 || index >= 30 || !countsOn(accounts, r->account))
            continue;
        ReportDay &entry = series[std::size_t(index)];
        // For a restricted user transfers stay in, because they do change the cashboxes that user
        // sees and the other side may lie outside their view.
        if (!restricted && isInternalMove(r->operationType))
            continue;
        if (r->direction == Direction::Inflow)
            entry.moneyIn += r->amount;
        else
            entry.moneyOut += r->amount;
    }
    return series;
}

// Builds a task with a single filter pair for its target screen. The amount is nullopt when there
// is no sum to show or the user may not see it.
DashTask dashTask(QString kind, qint64 count, QString title, std::optional<Money> amount, QString screen,
                  QString filterKey, QString filterValue)
{
    DashTask t;
    t.kind = std::move(kind);
    t.count = count;
    t.title = std::move(title);
    t.amount = std::move(amount);
    t.screen = std::move(screen);
    t.filter.insert(filterKey, std::move(filterValue));
    return t;
}

} // namespace

// Gathers balances, flows, debts and payroll for every user alike; the restricted flag then
// decides which of them are copied into the answer. Fields that are skipped keep their defaults.
QCoro::Task<Dashboard> DemoReportsApi::dashboard(std::optional<QDate> date)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    FakeData &ledger = d.ledger;
    ledger.refreshAccounts();
    const QDate today = d.today();
    // A missing or invalid date falls back to today.
    const QDate day = date && date->isValid() ? *date : today;
    const bool restricted = d.restricted();
    const std::vector<AccountRef> accounts = dashboardAccounts(d);

    Dashboard out;
    out.date = DemoFrame::midnight(day);
    out.asOf = d.now();

    Money cash, bank;
    for (const AccountRef &a : accounts) {
        DashAccount entry;
        entry.account = a;
        entry.balance = d.balance(a);
        // The type is tested first because shifts are looked up by bare id, and a bank's id must
        // not be taken for a cashbox's.
        entry.shiftOpen = a.type == AccountType::Cashbox && d.openShift(a.id) != nullptr;
        if (a.type == AccountType::Cashbox)
            entry.pendingDiff = ledger.pendingDiffs(a.id);
        (a.type == AccountType::Cashbox ? cash : bank) += entry.balance;
        out.accounts.push_back(std::move(entry));
    }
    out.cash = cash;
    if (!restricted)
        out.bank = bank;
    // With 3,000 in cash and 7,000 in banks the total is 10,000, but a restricted user gets 3,000
    // and no bank figure.
    out.total = restricted ? cash : cash + bank;

    Money in, outflow;
    for (const MoneyRecord *r : d.journal()) {
        if (r->date.date() != day || isInternalMove(r->operationType))
            continue;
        (r->direction == Direction::Inflow ? in : outflow) += r->amount;
    }
    out.todayIn = in;
    out.todayOut = outflow;

    Money customersDebt, customersOverdue;
    qint64 overdueCount = 0;
    for (const CustomerDebt &r : d.customerRows(day)) {
        customersDebt += r.debt;
        // This counts debt rows with a positive overdue sum, and the overdue customers task is
        // added only when the count is above zero.
        if (r.overdue.isPositive()) {
            customersOverdue += r.overdue;
            ++overdueCount;
        }
    }

    // Seeding each current key with zero keeps empty buckets in the result.
    OrderedMap<Money> aging;
    for (const QString &key : Aging::currentKeys())
        aging.insert(key, Money());
    qint64 unknownDue = 0;
    Money unknownDueAmount;
    for (const FakeOrder &o : ledger.orders) {
        // Orders paid in full or overpaid have nothing open and are left out.
        if (!(o.total > o.paid))
            continue;
        const std::optional<QDateTime> due =
            o.due ? std::optional<QDateTime>(DemoFrame::midnight(*o.due)) : std::nullopt;
        const QString key = Aging::of(due, DemoFrame::midnight(today));
        aging.insert(key, aging.value(key).value_or(Money()) + o.open());
        // Orders without a due date are added to a bucket above and also counted apart, because
        // they get a task of their own.
        if (!o.due) {
            ++unknownDue;
            unknownDueAmount += o.open();
        }
    }

    // The salaries to pay are last month's, unless an earlier month's are still unpaid past their
    // window: an overdue sum stays on the dashboard after the month turns, until it is paid.
    QDate previous = QDate(day.year(), day.month(), 1).addMonths(-1);
    // Sums what is left to pay for one month. When unpaid is given, rows with a positive remainder
    // are added to it without a reset, so callers must start it at zero.
    const auto leftOf = [&](int year, int month, qint64 *unpaid) {
        Money left;
        for (const FakePayroll &p : ledger.payroll)
            if (p.year == year && p.month == month) {
                // The payroll rows' own rule, as the payroll screen and the fund read it.
                const Money l = payrollModel(d, p).remaining.value_or(Money());
                left += l;
                if (unpaid && l.isPositive())
                    ++*unpaid;
            }
        return left;
    };
    // Every month whose salaries are still unpaid past their window, earliest first: the card shows the
    // earliest, and each has its own task so that none of them hides behind another.
    const QDate lastMonth = previous;
    std::vector<QDate> overdueMonths;
    {
        // Payroll has many rows per month. The set leaves each month once and in ascending order,
        // which is what makes front() below the earliest.
        std::set<QDate> months;
        for (const FakePayroll &p : ledger.payroll)
            if (const QDate month(p.year, p.month, 1); month <= lastMonth)
                months.insert(month);
        for (const QDate &month : months)
            if (salaryDueState(d.settings, month.year(), month.month(), leftOf(month.year(), month.month(), nullptr),
                               day) == DueState::Overdue)
                overdueMonths.push_back(month);
        // If April and May are both overdue in June, the card shows April and each month gets a
        // task. With none overdue it stays on May.
        if (!overdueMonths.empty())
            previous = overdueMonths.front();
    }
    const int payYear = previous.year();
    const int payMonth = previous.month();
    // Must follow the choice of month above, or the sum would belong to a different month than the
    // one shown.
    const Money payrollLeft = leftOf(payYear, payMonth, nullptr);
    // Without this permission the payroll sums are withheld, but the month, the due state and the
    // tasks with their counts still appear.
    const bool finance = d.can(QStringLiteral("salaries.salary.finance"));

    // The firm's payroll (its pay day, whether last month's salaries are overdue) is none of the cash
    // desk's: a cashier's dashboard holds their cashboxes and shifts only.
    if (!restricted) {
        out.payDay = DemoFrame::midnight(salaryPayDay(d.settings, payYear, payMonth));
        out.payrollDueState = salaryDueState(d.settings, payYear, payMonth, payrollLeft, day);
        out.overdueCount = overdueCount;
        out.customersDebt = customersDebt;
        out.customersOverdue = customersOverdue;
        out.agingBuckets = aging;
        Money suppliersDebt, suppliersOverdue, suppliersDueToday;
        for (const SupplierDebt &r : d.supplierRows(day)) {
            suppliersDebt += r.debt;
            suppliersOverdue += r.overdue;
            suppliersDueToday += r.dueToday;
        }
        out.suppliersDebt = suppliersDebt;
        out.suppliersOverdue = suppliersOverdue;
        out.suppliersDueToday = suppliersDueToday;
        out.payrollMonth = payMonth;
        if (finance)
            out.payrollRemaining = payrollLeft;
        out.payDeadline = DemoFrame::midnight(salaryDueDate(d.settings, payYear, payMonth));

        if (overdueCount > 0)
            out.tasks.push_back(dashTask(QStringLiteral("overdue_customers"), overdueCount,
                                         orv::tr("demo.task.overdueCustomers", {{"n", overdueCount}}),
                                         customersOverdue, QStringLiteral("debts"), QStringLiteral("due_state"),
                                         QStringLiteral("overdue")));
        // The month as the title's language writes it inside a sentence ("за ноябрь").
        const auto taskMonth = [](int month) {
            // The list is indexed from 0, so month 1 reads entry 0 and month 12 entry 11. Adding
            // 12 before the second remainder keeps the index from going negative, as C++
            // remainders can.
            return L10n::lang() == AppLang::Ru ? Fmt::monthsNom().value(((month - 1) % 12 + 12) % 12)
                                               : FakeData::monthName(month);
        };
        for (const QDate &month : overdueMonths) {
            // Declared inside the loop so that each month's count starts from zero.
            qint64 unpaid = 0;
            const Money left = leftOf(month.year(), month.month(), &unpaid);
            out.tasks.push_back(dashTask(QStringLiteral("payroll_overdue"), unpaid,
                                         orv::tr("demo.task.payrollOverdue", {{"month", taskMonth(month.month())}}),
                                         finance ? std::optional<Money>(left) : std::nullopt, QStringLiteral("payroll"),
                                         QStringLiteral("month"), Fmt::isoMonth(month.year(), month.month())));
        }
        {
            qint64 unpaid = 0;
            const Money left = leftOf(lastMonth.year(), lastMonth.month(), &unpaid);
            // DueToday and Overdue are different states, so last month cannot get this task and an
            // overdue one together.
            if (salaryDueState(d.settings, lastMonth.year(), lastMonth.month(), left, day) == DueState::DueToday)
                out.tasks.push_back(dashTask(QStringLiteral("payroll_due_today"), unpaid,
                                             orv::tr("demo.task.payrollDueToday", {{"month", taskMonth(lastMonth.month())}}),
                                             finance ? std::optional<Money>(left) : std::nullopt,
                                             QStringLiteral("payroll"), QStringLiteral("month"),
                                             Fmt::isoMonth(lastMonth.year(), lastMonth.month())));
        }
        if (unknownDue > 0)
            out.tasks.push_back(dashTask(QStringLiteral("unknown_due"), unknownDue,
                                         orv::tr("demo.task.unknownDue", {{"n", unknownDue}}),
                                         unknownDueAmount, QStringLiteral("debt_orders"),
                                         QStringLiteral("due_state"), QStringLiteral("unknown")));
    }

    // The open shifts are those of the cashboxes the card shows beside them: a cashier counts the
    // shifts of their own cashboxes, whose chips then show the same shifts open.
    for (const FakeShift *s : d.shifts()) {
        // A shift with a close time has ended.
        if (s->closeTime)
            continue;
        // The type is compared as well as the id, since a bank with the same number must not make
        // a shift visible.
        const bool shown = std::any_of(accounts.begin(), accounts.end(), [&s](const AccountRef &a) {
            return a.type == AccountType::Cashbox && a.id == s->boxId;
        });
        if (!shown)
            continue;
        out.openShifts.push_back(DashShift{});
        // An open shift is listed either way, but only one opened before the shown day gets a
        // task: opened yesterday at 22:00 it does, opened this morning it does not.
        if (s->openTime.date() >= day)
            continue;
        const Account *box = d.cashbox(s->boxId);
        // The lookup can return null, and the task then carries a general name instead of the
        // cashbox's own.
        const QString name = box ? box->ref.name : QStringLiteral("Kassa");
        out.tasks.push_back(dashTask(QStringLiteral("stale_shift"), 1,
                                     orv::tr("demo.task.staleShift", {{"cashbox", name}}), std::nullopt,
                                     QStringLiteral("cashbox"), QStringLiteral("cashbox_id"),
                                     QString::number(s->boxId)));
    }

    // Uses the same accounts as the balances above, so the chart does not include accounts the
    // user is not shown.
    out.series = dashboardSeries(d, day, accounts, restricted);
    out.legacy = isLegacyDay(d.settings, day);
    co_return out;
}

} // namespace orv
