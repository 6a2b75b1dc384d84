// The demo's management report: sales, customer receipts and customer debts of a period, by
// customer, by manager and by payment method, with days sales outstanding. It reads the books only.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_manager_rules.h"
#include "api/demo/demo_receivables_api.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/models/finance_release.h"
#include "l10n/tr.h"

#include <algorithm>

namespace orv {

namespace {

struct ReportManagerSums
{
    QString name;
    Money sales;
    qint64 orders = 0;
    Money receipts;
    Money debt;
    Money bonus;
};

bool customerRecordOf(const MoneyRecord &r, qint64 customerId)
{
    return r.counterparty && r.counterparty->type == CounterpartyType::Customer && r.counterparty->id == customerId;
}

// The customer's debt at the end of a day: its orders up to the day, less its posted payments and
// plus its posted refunds up to the day, less what the nettings dated up to the day still settle of
// its orders (a reversed netting settles nothing); never below zero. At today's end it is the
// customers' debts list's figure.
Money reportDebtAt(const DemoFrame &d, qint64 customerId, const QDate &day)
{
    Money debt;
    for (const FakeOrder &o : d.ledger.orders)
        if (o.custId == customerId && o.date <= day)
            debt += o.total;
    for (const MoneyRecord *r : d.journal())
        if (r->status == MoneyStatus::Posted && customerRecordOf(*r, customerId) && r->date.date() <= day)
            debt += r->direction == Direction::Inflow ? -r->amount : r->amount;
    for (const Netting &n : d.pack.nettings) {
        if (n.customer.id != customerId || !n.date || DemoFrame::day(*n.date).date() > day)
            continue;
        const auto shares = d.pack.nettingShares.find(n.id);
        if (shares == d.pack.nettingShares.end())
            continue;
        for (const DemoNettingShare &share : shares->second)
            if (share.doc == u"order")
                debt -= share.amount;
    }
    return debt.isNegative() ? Money() : debt;
}

} // namespace

QCoro::Task<ManagementReport> DemoReceivablesApi::managementReport(QDate from, QDate to)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackRequire(d, QStringLiteral("reports.report.view"));
    const bool finance = demoPackCan(d, QStringLiteral("salaries.salary.finance"));
    if (!demoDayInRange(from))
        throw demoPackInvalid(QStringLiteral("from"), QStringLiteral("Davr boshini tanlang"));
    if (!demoDayInRange(to))
        throw demoPackInvalid(QStringLiteral("to"), QStringLiteral("Davr oxirini tanlang"));
    const auto inPeriod = [&](const QDate &day) { return day >= from && day <= to; };

    std::vector<const MoneyRecord *> receipts;
    for (const MoneyRecord *r : d.journal())
        if (r->operationType == OperationType::CustomerIn && r->status == MoneyStatus::Posted &&
            inPeriod(r->date.date()))
            receipts.push_back(r);

    Money totalStart, totalEnd, totalSales, totalReceipts;
    std::vector<ReportManagerSums> managers;
    std::vector<CustomerDynamicsRow> customerRows;
    for (const Counterparty &c : d.ledger.customers) {
        const Money debtStart = reportDebtAt(d, c.id, from.addDays(-1));
        const Money debtEnd = reportDebtAt(d, c.id, to);
        Money received;
        for (const MoneyRecord *r : receipts)
            if (r->counterparty && r->counterparty->id == c.id && r->counterparty->type == CounterpartyType::Customer)
                received += r->amount;
        Money sales;
        Money bonus;
        qint64 orders = 0;
        for (const FakeOrder &o : d.ledger.orders)
            if (o.custId == c.id && inPeriod(o.date)) {
                sales += o.total;
                bonus += demoOrderBonus(o);
                ++orders;
            }
        totalStart += debtStart;
        totalEnd += debtEnd;
        totalSales += sales;
        totalReceipts += received;

        const auto found = d.ledger.customerManager.find(c.id);
        const QString manager = found != d.ledger.customerManager.end() ? found->second : QString();
        auto m = std::find_if(managers.begin(), managers.end(), [&](const ReportManagerSums &s) { return s.name == manager; });
        if (m == managers.end()) {
            managers.push_back(ReportManagerSums{manager, {}, 0, {}, {}, {}});
            m = managers.end() - 1;
        }
        m->sales += sales;
        m->receipts += received;
        m->debt += debtEnd;
        m->orders += orders;
        m->bonus += bonus;

        if (received.isPositive() || debtStart.isPositive() || debtEnd.isPositive()) {
            CustomerDynamicsRow row;
            row.customer = demoPackParty(c);
            row.receipts = received;
            row.debtStart = debtStart;
            row.debtEnd = debtEnd;
            customerRows.push_back(row);
        }
    }
    std::stable_sort(customerRows.begin(), customerRows.end(),
                     [](const CustomerDynamicsRow &a, const CustomerDynamicsRow &b) { return a.debtEnd > b.debtEnd; });
    // The breakdown keeps the largest debts; the answer says how many rows there were and what they
    // all add up to, so the screen can say the list is cut and show its whole total.
    const qint64 customersTotal = qint64(customerRows.size());
    if (customerRows.size() > 15)
        customerRows.resize(15);

    ManagementReport report;
    report.from = DemoFrame::midnight(from);
    report.to = DemoFrame::midnight(to);
    report.label = orv::tr("demo.mgr.label");
    for (const ReportManagerSums &m : managers) {
        ManagerFinanceRow row;
        if (!m.name.isEmpty())
            row.manager = demoEmployeeByName(d, m.name);
        row.sales = m.sales;
        row.orders = m.orders;
        row.receipts = m.receipts;
        row.debt = m.debt;
        if (finance && !m.name.isEmpty())
            // The manager's bonus on the period's orders: the rate and base of the bonuses page.
            row.commission = m.bonus;
        row.commissionHidden = !finance && !m.name.isEmpty();
        report.byManager.push_back(row);
    }
    std::stable_sort(report.byManager.begin(), report.byManager.end(),
                     [](const ManagerFinanceRow &a, const ManagerFinanceRow &b) { return a.receipts > b.receipts; });
    report.byCustomer = std::move(customerRows);

    for (const MoneyRecord *r : receipts) {
        const QString method = code(r->method);
        auto row = std::find_if(report.byMethod.begin(), report.byMethod.end(),
                                [&](const MethodReceiptRow &m) { return m.method == method; });
        if (row == report.byMethod.end()) {
            report.byMethod.push_back(MethodReceiptRow{method, demoMethodLabel(r->method), Money(), 0});
            row = report.byMethod.end() - 1;
        }
        row->amount += r->amount;
        ++row->count;
    }
    std::stable_sort(report.byMethod.begin(), report.byMethod.end(),
                     [](const MethodReceiptRow &a, const MethodReceiptRow &b) { return a.amount > b.amount; });

    report.sales = totalSales;
    report.receipts = totalReceipts;
    report.debtStart = totalStart;
    report.debtEnd = totalEnd;
    report.customersTotal = customersTotal;
    report.dso = demoDso(totalStart, totalEnd, totalSales, from.daysTo(to) + 1);
    report.notes.insert(QStringLiteral("receipts"), orv::tr("demo.mgr.noteReceipts"));
    report.notes.insert(QStringLiteral("debt"), orv::tr("demo.mgr.noteDebt"));
    // The managers' table says on which base its receipts and commission stand, since the managers
    // tab shows the same managers on the period's orders.
    report.notes.insert(QStringLiteral("commission"),
                        orv::tr("demo.mgr.noteByManager", {{"p", QString::number(kDemoBonusPercent)}}));
    co_return report;
}

} // namespace orv
