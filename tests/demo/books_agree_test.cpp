// The demo's books agree with themselves: every figure that two screens show for one thing is read
// through the contract and compared, on the seed and again after a day of writes. Each tie is one
// row of the table (figure A, figure B, how they relate), so a new screen adds a row.
#include "money/firm_clock.h"
#include "money/format.h"
#include "api/demo/demo_manager_rules.h"
#include "demo_raw_key.h"
#include "api/json_rules.h"
#include "api/models/accountant.h"
#include "api/models/accounts.h"
#include "api/models/calendar.h"
#include "api/models/cash_reports.h"
#include "api/models/collections.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/finance_release.h"
#include "api/models/installments.h"
#include "api/models/meetings.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/payroll.h"
#include "api/models/period_close.h"
#include "api/models/settings_admin.h"
#include "api/models/supplies.h"
#include "demo_fixture.h"
#include "write_keys.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace books_agree_test {

using namespace orv;
using namespace orv::test;

// Everything the ties compare, read once through the contract.
struct Reads
{
    // The firm's day taken from the demo frame. The year and month ranges in read() and the period
    // picks in the ties start from it, so all figures speak of one day.
    QDate today;
    Paged<CustomerDebt> customerDebts;
    Paged<SupplierDebt> supplierDebts;
    Dashboard dashboard;
    CalendarData calendar;
    PayrollFund fund;
    Paged<ManagerIncomeRow> managers;
    ManagementReport management;
    // These two come from plain paths and stay raw Json, so the ties pick their fields by name and
    // turn amounts into Money with jsonMoney().
    Json bonuses;
    Json debtors;
    // Each case is read again by its id, because the ties need its call log as well as the
    // amounts.
    std::vector<CollectionItem> collections;
    std::vector<NettingCandidate> candidates;
    // Holds the cards of the first customers in the debt list, up to six, and of customer 102 when
    // the list has it.
    std::map<qint64, CustomerDebtDetail> cards;
    Paged<FinanceApprovalRow> release;
    MeetingHistoryPage meetingsAll;
    // The same query as meetingsAll with the Missed filter added, so its summary and its row total
    // can be held against each other.
    MeetingHistoryPage meetingsMissed;
    Paged<Supply> supplies;
    Paged<StockValueRow> stock;
    // The stock overview, and the value of every warehouse movement since 1 January, with its day.
    StockOverview stockOverview;
    // The direction is the text "in" or "out", and the value is what the client computes for the
    // movement. movementsFrom() filters on the first two parts.
    std::vector<std::tuple<QDate, QString, Money>> movements;
    MonthlyReport month;
    // The cashier's own view: the journal of this month and what their cashboxes gained in it.
    std::optional<Money> cashierMonthNet;
    // Summed box by box as the balance now less the opening of the first of the month,
    // independently of the journal's own net.
    Money cashierBoxesGain;
    // The order the day gave a plan, with its plan and its row in the debt orders.
    std::optional<qint64> plannedOrder;
    InstallmentPlan plan;
    // Stays empty on the seed, where no plan was made; the tie then reads "none" on both sides.
    std::optional<DebtOrder> plannedRow;
    // This month: the managers' tab and the management report, the receipts of the month.
    Paged<ManagerIncomeRow> managersMonth;
    ManagementReport managementMonth;
    YearlyReport year;
    ExpenseAnalysis analysis;
    // Last month's payroll rows as the payroll screen lists them.
    Paged<PayrollRow> lastMonthPayroll;
    // The director's journal of this month, and the transfers between the firm's accounts in it.
    Paged<MoneyRecord> journalMonth;
    Money transfersInMonth;
    Money transfersOutMonth;
    AccountingSettings settings;
    // True as soon as one advance in the ledger is active; advances in another status do not
    // count.
    bool advancesGiven = false;
    // Every cashbox's lowest day-end balance since 1 January, and yesterday's day close.
    std::map<QString, Money> lowestCash;
    DayClose yesterday;
    // The order the day's receipt named, with what is left open on it afterwards.
    std::optional<qint64> namedOrder;
    // What the ledger leaves open on namedOrder after the writes. It is filled just when an order
    // was named.
    std::optional<Money> namedOrderOpen;
    // The bonuses as the rate on the paid part of each manager's orders of the year gives them.
    std::map<QString, Money> bonusOnPaid;
    // The orders of this month so far.
    Money monthSales;
};

// The ties compare text, not Money, so a failed check prints both amounts readably.
QString money(const Money &m)
{
    return m.toDecimalString();
}

// An absent figure becomes "none" and so differs from a real zero, which prints as "0.00". A
// screen that leaves out a total cannot pass as one that shows zero.
QString money(const std::optional<Money> &m)
{
    return m ? m->toDecimalString() : QStringLiteral("none");
}

// Text that is no amount becomes −1 soʻm instead of zero. A missing field therefore shifts the sum
// it enters and does not look like an honest zero.
Money jsonMoney(const Json &v)
{
    return Money::tryParse(jr::textForm(v)).value_or(Money::som(-1));
}

// The movements' values in one direction from a day on, summed.
Money movementsFrom(const Reads &r, const QDate &from, const char *direction)
{
    Money sum;
    // The start day counts, and there is no end day because read() fetches movements just up to
    // today. Started from 1 March, a movement of 1 March is in and one of 28 February is out.
    for (const auto &[day, dir, value] : r.movements)
        if (day >= from && dir == QLatin1String(direction))
            sum += value;
    return sum;
}

// The map is sorted by key, so two maps with the same content give the same text whatever order
// their rows came in, for example "A=10.00 B=5.00".
QString joined(const std::map<QString, Money> &m)
{
    QStringList out;
    for (const auto &[key, amount] : m)
        out << key + u'=' + money(amount);
    return out.join(u' ');
}

// May give null when the report has no such line; callers test for that before they use the
// result.
const YearLine *yearLine(const Reads &r, const char *key)
{
    return r.year.line(QString::fromLatin1(key));
}

// The shares of the managers' rows added up, in tenths of a percent.
QString shareSum(const Paged<ManagerIncomeRow> &rows)
{
    // Counts in whole tenths, so no rounding slips in while adding. Three shares of 33.3 give 999
    // and fail against 1000: the shares must be rounded so that together they make exactly 100.0.
    // An empty table gives "no rows" and fails too.
    qint64 tenths = 0;
    for (const ManagerIncomeRow &m : rows.rows)
        tenths += m.sharePct.digitsAt(1).convert_to<qint64>();
    return rows.rows.empty() ? QStringLiteral("no rows") : QString::number(tenths);
}

// A customer's whole debt as the debt list's row gives it.
Money listDebtOf(const Reads &r, qint64 customerId)
{
    // A customer who is not in the list counts as owing nothing, so a card or case that shows a
    // debt for such a customer breaks its tie.
    for (const CustomerDebt &row : r.customerDebts.rows)
        if (row.customer.id == customerId)
            return row.debt;
    return Money();
}

// One comparison: two names and a relation for the failure message, and two functions that turn
// the reads into text. The check itself is plain text equality, so a tie of another kind must word
// its result, as the "at most" row at the end does.
struct Tie
{
    const char *a;
    const char *b;
    const char *relation;
    std::function<QString(const Reads &)> figureA;
    std::function<QString(const Reads &)> figureB;
};

// Built once, on the first call, and shared by both tests. The functions capture nothing and work
// from the Reads they are given, so the table holds no state from one run to the next.
const std::vector<Tie> &ties()
{
    static const std::vector<Tie> table{
        {"customer debts: total debt", "dashboard: customers' debt", "equal",
         [](const Reads &r) { return money(r.customerDebts.totals.value(QStringLiteral("debt"))); },
         [](const Reads &r) { return money(r.dashboard.customersDebt); }},
        {"customer debts: total debt", "debtors: total debt", "equal",
         [](const Reads &r) { return money(r.customerDebts.totals.value(QStringLiteral("debt"))); },
         [](const Reads &r) {
             return money(jsonMoney(jr::at(jr::at(jr::at(r.debtors, "meta"), "totals"), "debt")));
         }},
        {"dashboard: ageing buckets summed", "dashboard: customers' debt", "equal",
         [](const Reads &r) {
             Money sum;
             // A dashboard without buckets counts as an empty map and sums to zero, which fails as
             // soon as there is any debt.
             for (const auto &[key, amount] : r.dashboard.agingBuckets.value_or(OrderedMap<Money>()))
                 sum += amount;
             return money(sum);
         },
         [](const Reads &r) { return money(r.dashboard.customersDebt); }},
        {"supplier debts: total debt", "dashboard: suppliers' debt", "equal",
         [](const Reads &r) { return money(r.supplierDebts.totals.value(QStringLiteral("debt"))); },
         [](const Reads &r) { return money(r.dashboard.suppliersDebt); }},
        {"customer cards: debt, each card", "customer debts: that customer's row", "equal",
         [](const Reads &r) {
             QStringList out;
             // Both sides walk r.cards, so the ids come in the same order and the texts differ
             // just where a debt does.
             for (const auto &[id, card] : r.cards)
                 out << QString::number(id) + u'=' + money(card.summary.debt);
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const auto &[id, card] : r.cards)
                 out << QString::number(id) + u'=' + money(listDebtOf(r, id));
             return out.join(u' ');
         }},
        {"customer cards: ageing summed, each card", "customer cards: open orders summed", "equal",
         [](const Reads &r) {
             QStringList out;
             for (const auto &[id, card] : r.cards) {
                 Money sum;
                 for (const auto &[key, amount] : card.aging)
                     sum += amount;
                 out << QString::number(id) + u'=' + money(sum);
             }
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const auto &[id, card] : r.cards) {
                 Money sum;
                 // Orders with nothing open, or with more paid than owed, are left out, so an
                 // overpaid order cannot hide part of another order's debt.
                 for (const DebtOrder &o : card.orders)
                     if (o.debt.isPositive())
                         sum += o.debt;
                 out << QString::number(id) + u'=' + money(sum);
             }
             return out.join(u' ');
         }},
        {"netting form: each side's debt", "debt lists: the same customer's and supplier's debt", "equal",
         [](const Reads &r) {
             QStringList out;
             for (const NettingCandidate &c : r.candidates)
                 out << money(c.customerDebt) + u'/' + money(c.supplierDebt);
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const NettingCandidate &c : r.candidates) {
                 // Stays zero when the supplier is not in the debt list, so a candidate with a
                 // supplier debt then fails.
                 Money supplier;
                 for (const SupplierDebt &s : r.supplierDebts.rows)
                     if (s.supplier.id == c.supplier.id)
                         supplier = s.debt;
                 out << money(listDebtOf(r, c.customer.id)) + u'/' + money(supplier);
             }
             return out.join(u' ');
         }},
        {"calendar: customer orders with a due date", "customer debts less the ageing's unknown bucket",
         "equal",
         [](const Reads &r) {
             Money sum;
             for (const CalendarItem &i : r.calendar.items)
                 if (i.kind == u"customer_order")
                     sum += i.amount;
             return money(sum);
         },
         [](const Reads &r) {
             // An order without a due date has no day to stand on in the calendar, and its debt is
             // in the "unknown" bucket. With a debt of 500 and 80 of it unknown, the calendar must
             // hold 420.
             const Money unknown = r.dashboard.agingBuckets.value_or(OrderedMap<Money>())
                                       .value(QStringLiteral("unknown"))
                                       .value_or(Money());
             return money(r.customerDebts.totals.valueOr(QStringLiteral("debt"), Money()) - unknown);
         }},
        {"monthly report: customers' debt at the month's end", "customer debts: total debt", "equal",
         [](const Reads &r) { return money(r.month.debtsEnd.value(QStringLiteral("customers"))); },
         [](const Reads &r) { return money(r.customerDebts.totals.value(QStringLiteral("debt"))); }},
        {"payroll fund: months' deductions summed", "payroll fund: deductions total", "equal",
         [](const Reads &r) {
             Money sum;
             // A month without a deductions figure adds −1 soʻm, so it shows up as a difference.
             // In the next tie an absent remainder simply counts as zero.
             for (const PayrollMonth &m : r.fund.months)
                 sum += m.deductions.value_or(Money::som(-1));
             return money(sum);
         },
         [](const Reads &r) { return money(r.fund.totals.value(QStringLiteral("deductions"))); }},
        {"payroll fund: to pay by month", "payroll fund: to pay by department", "equal",
         [](const Reads &r) {
             Money sum;
             for (const PayrollMonth &m : r.fund.months)
                 sum += m.remaining.value_or(Money());
             return money(sum);
         },
         [](const Reads &r) {
             Money sum;
             for (const FundDepartment &dep : r.fund.byDepartment)
                 sum += dep.remaining.value_or(Money());
             return money(sum);
         }},
        {"payroll fund: to pay of each month", "calendar: that month's salary run", "equal",
         [](const Reads &r) {
             QStringList out;
             // Paid-up months are skipped because they have no salary run. Neither list is sorted,
             // so the calendar's runs must come in the order of the fund's months.
             for (const PayrollMonth &m : r.fund.months)
                 if (m.remaining.value_or(Money()).isPositive())
                     out << QString::number(m.month) + u'=' + money(m.remaining);
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             // A run falls in the month after the one it pays: an item dated in April belongs to
             // March. One dated in January belongs to December of the year before and is dropped,
             // since the fund covers this year.
             for (const CalendarItem &i : r.calendar.items)
                 if (i.kind == u"salary" && i.date && i.date->date().addMonths(-1).year() == r.today.year())
                     out << QString::number(i.date->date().addMonths(-1).month()) + u'=' + money(i.amount);
             return out.join(u' ');
         }},
        {"dashboard: salaries left of last month", "payroll fund: to pay of that month", "equal",
         [](const Reads &r) { return money(r.dashboard.payrollRemaining); },
         [](const Reads &r) {
             // Steps back from the first of the month, so the day cannot matter: from 31 March it
             // arrives at 1 February.
             const QDate last = QDate(r.today.year(), r.today.month(), 1).addMonths(-1);
             for (const PayrollMonth &m : r.fund.months)
                 if (m.month == last.month())
                     return money(m.remaining);
             return QStringLiteral("none");
         }},
        {"managers tab (year): orders and their sum", "management report (year): orders and sales", "equal",
         [](const Reads &r) {
             qint64 orders = 0;
             Money sum;
             // Count and sum go into one text such as "12/3400.00", so two errors that leave the
             // sum alone, like a lost order of zero, are still seen.
             for (const ManagerIncomeRow &m : r.managers.rows) {
                 orders += m.ordersCount;
                 sum += m.ordersSum;
             }
             return QString::number(orders) + u'/' + money(sum);
         },
         [](const Reads &r) {
             qint64 orders = 0;
             for (const ManagerFinanceRow &m : r.management.byManager)
                 orders += m.orders;
             return QString::number(orders) + u'/' + money(r.management.sales);
         }},
        {"managers tab (year): each manager's bonus", "bonuses page (year): each manager's total", "equal",
         [](const Reads &r) {
             QStringList out;
             for (const ManagerIncomeRow &m : r.managers.rows)
                 if (m.bonusSum.isPositive())
                     out << m.manager + u'=' + money(m.bonusSum);
             // The two sources list managers in their own order, so both texts are sorted before
             // they are joined.
             out.sort();
             return out.join(u' ');
         },
         [](const Reads &r) {
             std::map<QString, Money> sums;
             // A manager may have several rows in the year, so the totals are added up by name
             // first.
             for (const Json &row : jr::at(jr::at(r.bonuses, "data"), "rows"))
                 sums[jr::textForm(jr::at(row, "user_name"))] += jsonMoney(jr::at(row, "total"));
             QStringList out;
             for (const auto &[name, sum] : sums)
                 if (sum.isPositive())
                     out << name + u'=' + money(sum);
             out.sort();
             return out.join(u' ');
         }},
        {"management report (year): each manager's commission", "managers tab (year): that manager's bonus",
         "equal",
         [](const Reads &r) {
             QStringList out;
             // Rows without a manager have no name to compare and are passed over; those without a
             // positive commission are left out as on the other side.
             for (const ManagerFinanceRow &m : r.management.byManager)
                 if (m.manager && m.commission.value_or(Money()).isPositive())
                     out << m.manager->name + u'=' + money(m.commission);
             out.sort();
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const ManagerIncomeRow &m : r.managers.rows)
                 if (m.bonusSum.isPositive())
                     out << m.manager + u'=' + money(m.bonusSum);
             out.sort();
             return out.join(u' ');
         }},
        {"debtors: each customer's last call", "collections: that customer's latest call", "equal",
         [](const Reads &r) {
             QStringList out;
             for (const Json &row : jr::at(r.debtors, "data")) {
                 const Json &call = jr::at(row, "last_call");
                 // A customer with no call has no object here and is skipped. The first ten
                 // characters of the time are its date, as in 2026-03-18, which is the form the
                 // other side prints.
                 if (call.is_object())
                     out << jr::textForm(jr::at(row, "id")) + u'=' + jr::textForm(jr::at(call, "at")).left(10);
             }
             out.sort();
             return out.join(u' ');
         },
         [](const Reads &r) {
             std::map<qint64, QDateTime> latest;
             for (const CollectionItem &c : r.collections)
                 for (const CollectionLog &log : c.logs)
                     if (log.channel == u"call" && log.at && (!latest.count(c.customer.id) || *log.at > latest[c.customer.id]))
                         latest[c.customer.id] = *log.at;
             QStringList out;
             // Customers whose debt is gone are left out, because the side it is compared with is
             // the list of debtors.
             for (const auto &[id, at] : latest)
                 if (listDebtOf(r, id).isPositive())
                     out << QString::number(id) + u'=' + DemoFrame::day(at).date().toString(Qt::ISODate);
             out.sort();
             return out.join(u' ');
         }},
        {"debt orders: the planned order's due date", "instalment plan: its first instalment's date", "equal",
         [](const Reads &r) {
             // Gives "none" when there is no planned order or its row has no due date. On the seed
             // both sides answer "none" and the tie holds.
             return r.plannedRow && r.plannedRow->paymentDueDate ? r.plannedRow->paymentDueDate->date().toString(Qt::ISODate)
                                                                 : QStringLiteral("none");
         },
         [](const Reads &r) {
             if (!r.plannedOrder)
                 return QStringLiteral("none");
             // Worded differently from "none" on purpose of the comparison: a planned order whose
             // plan is missing must fail, even if the debt order shows no date either.
             if (!r.plan.active || r.plan.active->items.empty())
                 return QStringLiteral("no plan");
             return r.plan.active->items.front().dueDate.date().toString(Qt::ISODate);
         }},
        {"finance release: orders whose customer owes above the limit",
         "finance release: orders with the limit check", "equal",
         [](const Reads &r) {
             QStringList out;
             // Works the rule out anew: the debt must be strictly above the limit, so a debt equal
             // to it raises no check, and a customer without a limit is never over it.
             for (const FinanceApprovalRow &row : r.release.rows)
                 if (row.creditLimit && row.customerDebt > *row.creditLimit)
                     out << row.order.name;
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             // Walks the same rows in the same order as the other side, so the names line up
             // without sorting.
             for (const FinanceApprovalRow &row : r.release.rows)
                 for (const ReleaseCheck &c : row.checks)
                     if (c.code == u"CREDIT_LIMIT_EXCEEDED")
                         out << row.order.name;
             return out.join(u' ');
         }},
        {"meetings history (missed): summary count", "meetings history (missed): rows under the filter",
         "equal", [](const Reads &r) { return QString::number(r.meetingsMissed.summary.meetings); },
         [](const Reads &r) { return QString::number(r.meetingsMissed.total); }},
        {"meetings history: summary's missed, late, left early", "meetings history: the listed rows' results",
         "equal",
         [](const Reads &r) {
             const MeetingHistorySummary &s = r.meetingsAll.summary;
             // The order is meetings, missed, late, left early, and must be the same as in the
             // other function.
             return QStringLiteral("%1/%2/%3/%4").arg(s.meetings).arg(s.missed).arg(s.late).arg(s.leftEarly);
         },
         [](const Reads &r) {
             qint64 missed = 0, late = 0, early = 0;
             // Each comparison adds 1 or 0. The number of rows stands for the number of meetings,
             // which holds as long as the history fits on the one page of 100 that read() asks
             // for.
             for (const MeetingHistoryRow &row : r.meetingsAll.rows) {
                 missed += row.result == MeetingResult::Missed;
                 late += row.result == MeetingResult::Late;
                 early += row.result == MeetingResult::LeftEarly;
             }
             return QStringLiteral("%1/%2/%3/%4").arg(r.meetingsAll.rows.size()).arg(missed).arg(late).arg(early);
         }},
        {"cashier's journal this month: net", "cashier's cashboxes: balance less the month's opening",
         "equal", [](const Reads &r) { return money(r.cashierMonthNet); },
         [](const Reads &r) { return money(r.cashierBoxesGain); }},
        {"supplies: each material's name by its code", "stock: the name under the same code", "equal",
         [](const Reads &r) {
             QStringList out;
             for (const Supply &s : r.supplies.rows)
                 for (const SupplyItem &i : s.items)
                     out << i.code + u'=' + i.name;
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const Supply &s : r.supplies.rows)
                 for (const SupplyItem &i : s.items) {
                     // Remains when no stock row has the code, so an unknown material is named in
                     // the failure next to its code.
                     QString name = QStringLiteral("(not in stock)");
                     for (const StockValueRow &row : r.stock.rows)
                         if (row.code == i.code)
                             name = row.name;
                     out << i.code + u'=' + name;
                 }
             return out.join(u' ');
         }},
        {"stock overview: the year's usage", "warehouse movements since 1 January: outgoing values summed",
         "equal", [](const Reads &r) { return money(r.stockOverview.yearNetOut); },
         [](const Reads &r) { return money(movementsFrom(r, QDate(r.today.year(), 1, 1), "out")); }},
        {"stock overview: the year's receipts", "warehouse movements since 1 January: incoming values summed",
         "equal", [](const Reads &r) { return money(r.stockOverview.yearIn); },
         [](const Reads &r) { return money(movementsFrom(r, QDate(r.today.year(), 1, 1), "in")); }},
        {"stock overview: the month's usage", "warehouse movements this month: outgoing values summed",
         "equal", [](const Reads &r) { return money(r.stockOverview.monthNetOut); },
         [](const Reads &r) {
             return money(movementsFrom(r, QDate(r.today.year(), r.today.month(), 1), "out"));
         }},

        // Managers: one debt, one base for the bonus, shares that add up.
        {"management report (year): each manager's debt", "customer debts: the rows of that manager summed",
         "equal",
         [](const Reads &r) {
             std::map<QString, Money> out;
             // A row without a manager goes under the empty name. The other side uses row.manager
             // as it is, so customers without a manager meet under the same key.
             for (const ManagerFinanceRow &m : r.management.byManager)
                 out[m.manager ? m.manager->name : QString()] += m.debt;
             return joined(out);
         },
         [](const Reads &r) {
             std::map<QString, Money> out;
             for (const CustomerDebt &row : r.customerDebts.rows)
                 out[row.manager] += row.debt;
             // The management report names every manager, also one whose customers owe nothing.
             for (const ManagerFinanceRow &m : r.management.byManager)
                 out[m.manager ? m.manager->name : QString()] += Money();
             return joined(out);
         }},
        {"management report (year): managers' debts summed", "customer debts: total debt", "equal",
         [](const Reads &r) {
             Money sum;
             for (const ManagerFinanceRow &m : r.management.byManager)
                 sum += m.debt;
             return money(sum);
         },
         [](const Reads &r) { return money(r.customerDebts.totals.value(QStringLiteral("debt"))); }},
        {"managers tab (year): debts summed", "customer debts: total debt", "equal",
         [](const Reads &r) {
             Money sum;
             for (const ManagerIncomeRow &m : r.managers.rows)
                 sum += m.debtSum;
             return money(sum);
         },
         [](const Reads &r) { return money(r.customerDebts.totals.value(QStringLiteral("debt"))); }},
        {"managers tab (year): paid on the orders plus their debt", "managers tab (year): the orders' sum",
         "equal (\"paid on these orders\" is the orders' base, not the period's receipts)",
         [](const Reads &r) {
             Money sum;
             // Holds because both parts are taken on the same orders: with orders of 1000 and 700
             // paid on them, the debt must be 300.
             for (const ManagerIncomeRow &m : r.managers.rows)
                 sum += m.paidSum + m.debtSum;
             return money(sum);
         },
         [](const Reads &r) {
             Money sum;
             for (const ManagerIncomeRow &m : r.managers.rows)
                 sum += m.ordersSum;
             return money(sum);
         }},
        {"managers tab (year): shares added up", "100 %", "equal",
         [](const Reads &r) { return shareSum(r.managers); },
         [](const Reads &) { return QStringLiteral("1000"); }},
        {"managers tab (this month): shares added up", "100 %", "equal",
         [](const Reads &r) { return shareSum(r.managersMonth); },
         [](const Reads &) { return QStringLiteral("1000"); }},
        {"bonuses page (year): each manager's total", "the rate on the paid part of that manager's orders",
         "equal",
         [](const Reads &r) {
             std::map<QString, Money> sums;
             // Unlike the earlier bonus tie this one checks the amounts against the orders
             // themselves, so an error shared by the managers tab and the bonuses page still
             // shows.
             for (const Json &row : jr::at(jr::at(r.bonuses, "data"), "rows"))
                 sums[jr::textForm(jr::at(row, "user_name"))] += jsonMoney(jr::at(row, "total"));
             return joined(sums);
         },
         [](const Reads &r) { return joined(r.bonusOnPaid); }},

        // Payroll: net = gross − deductions, to pay = net − paid, in every view.
        {"payroll fund by department: paid and to pay", "payroll fund by department: net", "equal",
         [](const Reads &r) {
             QStringList out;
             // For one department, 300 paid and 600 still to pay must give a net of 900. The name
             // is part of the text, so a failure shows which department is off.
             for (const FundDepartment &dep : r.fund.byDepartment)
                 out << dep.name + u'=' + money(dep.paid.value_or(Money()) + dep.remaining.value_or(Money()));
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const FundDepartment &dep : r.fund.byDepartment)
                 out << dep.name + u'=' + money(dep.net);
             return out.join(u' ');
         }},
        {"payroll fund: months' advances applied, paid and to pay", "payroll fund: net", "equal",
         [](const Reads &r) {
             Money sum;
             // An advance already applied is part of the net, so it is added back: 200 applied,
             // 500 paid and 300 left make a net of 1000.
             for (const PayrollMonth &m : r.fund.months)
                 sum += m.advanceApplied.value_or(Money()) + m.paid.value_or(Money()) +
                        m.remaining.value_or(Money());
             return money(sum);
         },
         [](const Reads &r) { return money(r.fund.totals.value(QStringLiteral("net"))); }},
        {"payroll screen (last month): deductions and to pay",
         "payroll fund: that month's deductions and to pay", "equal",
         [](const Reads &r) {
             return money(r.lastMonthPayroll.totals.value(QStringLiteral("deductions"))) + u'/' +
                    money(r.lastMonthPayroll.totals.value(QStringLiteral("remaining")));
         },
         [](const Reads &r) {
             const QDate last = QDate(r.today.year(), r.today.month(), 1).addMonths(-1);
             // Gives "none" when the fund has no such month, which cannot equal the two amounts
             // joined by a slash.
             for (const PayrollMonth &m : r.fund.months)
                 if (m.month == last.month())
                     return money(m.deductions) + u'/' + money(m.remaining);
             return QStringLiteral("none");
         }},
        {"payroll screen (last month): each row's accrued − deductions − advance − paid", "that row's to pay",
         "equal",
         [](const Reads &r) {
             QStringList out;
             // For example 1000 accrued, 120 deducted, 200 advance and 300 paid leave 380. Rows
             // with an overpaid advance are skipped under the same condition on both sides, so the
             // two lists keep the same length.
             for (const PayrollRow &row : r.lastMonthPayroll.rows)
                 if (!row.overpaidAdvance.value_or(Money()).isPositive())
                     out << money(row.accrued.value_or(Money()) - row.deductions.value_or(Money()) -
                                  row.advanceApplied.value_or(Money()) - row.paid.value_or(Money()));
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const PayrollRow &row : r.lastMonthPayroll.rows)
                 if (!row.overpaidAdvance.value_or(Money()).isPositive())
                     out << money(row.remaining);
             return out.join(u' ');
         }},

        // Cash is never below zero, and a day close shows no negative count.
        {"cash book: each cashbox's lowest day-end balance since 1 January", "zero or more", "equal",
         [](const Reads &r) {
             QStringList out;
             // A box that never went below zero prints "=ok"; otherwise its lowest amount is
             // printed, so the failure names both the box and the figure.
             for (const auto &[box, lowest] : r.lowestCash)
                 out << box + (lowest.isNegative() ? u'=' + money(lowest) : QStringLiteral("=ok"));
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const auto &[box, lowest] : r.lowestCash)
                 out << box + QStringLiteral("=ok");
             return out.join(u' ');
         }},
        {"day close (yesterday): each cashbox's book balance and count", "zero or more", "equal",
         [](const Reads &r) {
             QStringList out;
             for (const DayCashbox &c : r.yesterday.cashboxes) {
                 // Either figure below zero is enough. A box that was not counted is judged by its
                 // book balance alone.
                 const bool negative = c.bookEod.isNegative() || (c.counted && c.counted->isNegative());
                 out << c.name + (negative ? u'=' + money(c.bookEod) + u'/' + money(c.counted)
                                           : QStringLiteral("=ok"));
             }
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const DayCashbox &c : r.yesterday.cashboxes)
                 out << c.name + QStringLiteral("=ok");
             return out.join(u' ');
         }},

        // Payments close what they name; the collections queue reads the debts as the debt list does.
        {"the day's receipt: what its named order still owes", "nothing", "equal",
         [](const Reads &r) { return r.namedOrder ? money(r.namedOrderOpen) : QStringLiteral("0.00"); },
         [](const Reads &) { return QStringLiteral("0.00"); }},
        {"collections: each case's overdue amount and debt",
         "customer debts: that customer's overdue and debt", "equal",
         [](const Reads &r) {
             QStringList out;
             for (const CollectionItem &c : r.collections)
                 out << QString::number(c.customer.id) + u'=' + money(c.overdueAmount) + u'/' + money(c.debt);
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const CollectionItem &c : r.collections) {
                 // Both stay zero for a customer who has no row in the debt list, so a case may
                 // show amounts just for someone who still owes.
                 Money overdue, debt;
                 for (const CustomerDebt &row : r.customerDebts.rows)
                     if (row.customer.id == c.customer.id) {
                         overdue = row.overdue;
                         debt = row.debt;
                     }
                 out << QString::number(c.customer.id) + u'=' + money(overdue) + u'/' + money(debt);
             }
             return out.join(u' ');
         }},

        // Years and counts.
        {"yearly report: the previous year's column",
         "the books of the previous year (none: they start this year)", "equal",
         [](const Reads &r) {
             QStringList out;
             // The column has to be absent, not zero: an amount of 0.00 would tell the reader that
             // there were books with nothing in them.
             for (const YearLine &l : r.year.lines)
                 out << l.key + u'=' + money(l.prevYearTotal);
             return out.join(u' ');
         },
         [](const Reads &r) {
             QStringList out;
             for (const YearLine &l : r.year.lines)
                 out << l.key + QStringLiteral("=none");
             return out.join(u' ');
         }},
        {"yearly report: opening (cash and bank) + net", "yearly report: closing", "equal",
         [](const Reads &r) {
             const YearLine *cash = yearLine(r, "opening_cash");
             const YearLine *bank = yearLine(r, "opening_bank");
             const YearLine *net = yearLine(r, "net");
             // The missing-line texts differ between the two sides, "lines missing" here and "line
             // missing" there, so a report that lacks all these lines fails instead of matching
             // itself.
             if (!cash || !bank || !net)
                 return QStringLiteral("lines missing");
             return money(cash->yearTotal + bank->yearTotal + net->yearTotal);
         },
         [](const Reads &r) {
             const YearLine *closing = yearLine(r, "closing");
             return closing ? money(closing->yearTotal) : QStringLiteral("line missing");
         }},
        {"yearly report: receipts from customers", "management report (year): receipts", "equal",
         [](const Reads &r) {
             const YearLine *in = yearLine(r, "customer_in");
             return in ? money(in->yearTotal) : QStringLiteral("line missing");
         },
         [](const Reads &r) { return money(r.management.receipts); }},
        {"management report (this month): receipts counted by payment method",
         "monthly report: customer receipts counted by income type", "equal",
         [](const Reads &r) {
             qint64 n = 0;
             for (const MethodReceiptRow &m : r.managementMonth.byMethod)
                 n += m.count;
             return QString::number(n);
         },
         [](const Reads &r) {
             // A month without customer receipts may have no such line at all, and then counts as
             // zero like an empty list of methods.
             for (const NameAmount &line : r.month.byOperation)
                 if (line.key == u"customer_in")
                     return QString::number(line.count);
             return QStringLiteral("0");
         }},
        {"pay days: an advance window", "the books: advances given", "equal",
         [](const Reads &r) {
             // The window is expected in the settings exactly when the ledger has an active
             // advance, so either one without the other fails.
             return QString::fromLatin1(r.settings.advanceWindow ? "advances" : "no advances");
         },
         [](const Reads &r) { return QString::fromLatin1(r.advancesGiven ? "advances" : "no advances"); }},
        {"expense analysis: the total", "expense analysis: its rows summed", "equal",
         [](const Reads &r) {
             return money(r.analysis.total.accrued) + u'/' + money(r.analysis.total.paid) + u'/' +
                    money(r.analysis.total.unpaid);
         },
         [](const Reads &r) {
             // Adds the rows again in all three parts, so an error that moves an amount from paid
             // to unpaid is found even when the accrued total is right.
             ExpenseCell sum;
             for (const ExpenseAnalysisRow &row : r.analysis.rows)
                 sum = ExpenseCell{sum.accrued + row.total.accrued, sum.paid + row.total.paid,
                                   sum.unpaid + row.total.unpaid};
             return money(sum.accrued) + u'/' + money(sum.paid) + u'/' + money(sum.unpaid);
         }},
        {"cash book (this month): money in less transfers in, money out less transfers out",
         "monthly report: the days' money in and out",
         "equal (the cash book says its figures include transfers)",
         [](const Reads &r) {
             // A transfer between two of the firm's accounts is money in for one and money out for
             // the other, though the firm gains nothing. With 1000 in, of which 200 were
             // transfers, the monthly report must show 800.
             return money(r.journalMonth.totals.valueOr(QStringLiteral("in"), Money()) - r.transfersInMonth) +
                    u'/' +
                    money(r.journalMonth.totals.valueOr(QStringLiteral("out"), Money()) -
                          r.transfersOutMonth);
         },
         [](const Reads &r) {
             Money in, out;
             for (const ReportDay &d : r.month.days) {
                 in += d.moneyIn;
                 out += d.moneyOut;
             }
             return money(in) + u'/' + money(out);
         }},
        {"stock overview: the month's usage", "the month's sales", "at most",
         [](const Reads &r) {
             // Turns "at most" into an equality: when the usage is within the sales it gives the
             // fixed phrase of the other side, otherwise both figures with the sign between them,
             // which cannot match.
             return r.stockOverview.monthNetOut <= r.monthSales
                        ? QStringLiteral("within the sales")
                        : money(r.stockOverview.monthNetOut) + QStringLiteral(" > ") + money(r.monthSales);
         },
         [](const Reads &) { return QStringLiteral("within the sales"); }},
    };
    return table;
}

// Reads the books as the director, compares them tie by tie, and can play a day of writes in
// between. A new tie needs a row in ties() and, if it uses a new figure, a field in Reads that
// read() fills.
class DemoBooksAgree : public DemoTest
{
protected:
    void SetUp() override { frame().currentUserId = 1; } // the director sees every figure

    Reads read()
    {
        Reads r;
        r.today = frame().today();
        const int year = r.today.year();
        // One page of 100 is read and not followed by others. Ties that add up rows and compare
        // them with a total rely on the whole list being on it.
        r.customerDebts = awaitTask(api.customerDebts(ListQuery(1, 100)));
        r.supplierDebts = awaitTask(api.supplierDebts(ListQuery(1, 100)));
        r.dashboard = awaitTask(api.dashboard(std::nullopt));
        // The range is wide enough for long overdue items and far due dates, as the tie compares
        // the calendar with the whole dated debt.
        r.calendar = awaitTask(api.calendar(QDate(2000, 1, 1), QDate(2100, 1, 1)));
        r.fund = awaitTask(api.payrollFund(year));
        ListQuery managers(1, 100);
        managers.filters.insert(QStringLiteral("year"), QString::number(year));
        r.managers = awaitTask(api.managerIncome(managers));
        r.management = awaitTask(api.managementReport(QDate(year, 1, 1), QDate(year, 12, 31)));
        r.bonuses = awaitTask(api.extrasGet(QStringLiteral("/v1/bonuses/monthly"),
                                            QueryMap{{QStringLiteral("year"), QString::number(year)}}));
        r.debtors = awaitTask(api.extrasGet(QStringLiteral("/v1/debtors"),
                                            QueryMap{{QStringLiteral("per_page"), QStringLiteral("100")}}));
        ListQuery all(1, 100);
        all.filters.insert(QStringLiteral("status"), QStringLiteral("all"));
        // The list gives just the ids to go through; the case kept in r.collections is the one
        // read singly.
        for (const CollectionItem &c : awaitTask(api.collections(all)).rows)
            r.collections.push_back(awaitTask(api.collection(c.id)));
        r.candidates = awaitTask(api.nettingCandidates());
        // Takes the first six customers of the list, then just 102. If 102 is among the first six
        // it is simply stored once, as the map is keyed by customer.
        for (const CustomerDebt &row : r.customerDebts.rows)
            if (r.cards.size() < 6 || row.customer.id == 102)
                r.cards[row.customer.id] = awaitTask(api.customerDebt(row.customer.id));
        ListQuery release(1, 100);
        release.filters.insert(QStringLiteral("status"), QStringLiteral("all"));
        r.release = awaitTask(api.financeApprovals(release));
        MeetingHistoryQuery meetings;
        meetings.perPage = 100;
        r.meetingsAll = awaitTask(api.meetingsHistory(meetings));
        // The same query is used again, so the filter may be set just after the unfiltered history
        // has been read.
        meetings.result = MeetingResult::Missed;
        r.meetingsMissed = awaitTask(api.meetingsHistory(meetings));
        r.supplies = awaitTask(api.supplies(ListQuery(1, 100)));
        ListQuery stock(1, 100);
        stock.filters.insert(QStringLiteral("all"), QStringLiteral("1"));
        r.stock = awaitTask(api.stockValue(stock));
        r.stockOverview = awaitTask(api.stockOverview(std::nullopt, std::nullopt));
        WhMovementsQuery moves;
        // Both ends are moments on the firm's clock, from midnight of 1 January to the last second
        // of today, so a movement of this morning is included.
        moves.from = firmMoment(QDate(year, 1, 1), QTime(0, 0));
        moves.to = firmMoment(r.today, QTime(23, 59, 59));
        // Asks page after page until one comes back empty, so the number of movements needs no
        // limit here. The loop ends on that empty page alone.
        for (moves.page = 1;; ++moves.page) {
            const WhMovementsPage page = awaitTask(api.warehouseMovements(moves));
            if (page.rows.empty())
                break;
            // Each line valued as the client values it: the books must agree with what it shows.
            for (const WhMovement &m : page.rows) {
                // The day a screen shows: the wire's instant read onto the firm's clock, never the
                // computer's (a day behind the firm, a morning movement of 1 January is in December).
                const std::optional<QDateTime> at = Fmt::parseDate(m.createdAt);
                // EXPECT and not ASSERT, because GoogleTest allows ASSERT just in functions that
                // return nothing. A time that cannot be read is reported and its movement left out
                // of the sums.
                EXPECT_TRUE(at && at->isValid()) << m.createdAt.toStdString();
                if (at)
                    r.movements.emplace_back(at->date(), m.direction, m.amount());
            }
        }
        r.month = awaitTask(api.monthlyReport(year, r.today.month()));
        const QDate monthStart(year, r.today.month(), 1);
        ListQuery managersMonth(1, 100);
        managersMonth.filters.insert(QStringLiteral("year"), QString::number(year));
        managersMonth.filters.insert(QStringLiteral("month"), QString::number(r.today.month()));
        r.managersMonth = awaitTask(api.managerIncome(managersMonth));
        r.managementMonth = awaitTask(api.managementReport(monthStart, r.today));
        r.year = awaitTask(api.yearlyReport(year));
        r.analysis = awaitTask(api.expenseAnalysis(year, 1, year, r.today.month()));
        // In January this is December of the year before, which is why year and month are both
        // taken from it.
        const QDate lastMonth = monthStart.addMonths(-1);
        r.lastMonthPayroll =
            awaitTask(api.payrollMonth(lastMonth.year(), lastMonth.month(), ListQuery(1, 100)));
        // A short page is enough: the tie uses just the journal's totals, not its rows.
        ListQuery journalMonth(1, 25);
        journalMonth.from = monthStart;
        journalMonth.to = r.today;
        r.journalMonth = awaitTask(api.money(journalMonth));
        // The transfers come straight from the ledger, within the same days as the journal above,
        // both ends included. Another window here would leave some transfers in one figure and not
        // in the other.
        for (const MoneyRecord &rec : ledger().records(orv::test::raw())) {
            const QDate day = rec.date.date();
            if (day < monthStart || day > r.today)
                continue;
            if (rec.operationType == OperationType::TransferIn)
                r.transfersInMonth += rec.amount;
            else if (rec.operationType == OperationType::TransferOut)
                r.transfersOutMonth += rec.amount;
        }
        r.settings = awaitTask(api.settings());
        for (const FakeAdvance &a : ledger().advances)
            r.advancesGiven = r.advancesGiven || a.status == u"active";
        for (const AccountRef &box : ledger().cashboxRefs(orv::test::raw())) {
            // Starts with the balance on 1 January before any movement of that day, so a box that
            // opens below zero is caught as well.
            Money lowest = ledger().accountOpeningAt(orv::test::raw(), box, QDate(year, 1, 1));
            // The opening of the next day is the closing of this one, so the loop covers each
            // day's end up to and including today, whose end is read as tomorrow's opening.
            for (QDate day(year, 1, 1); day <= r.today; day = day.addDays(1))
                lowest = std::min(lowest, ledger().accountOpeningAt(orv::test::raw(), box, day.addDays(1)));
            r.lowestCash[box.name] = lowest;
        }
        r.yesterday = awaitTask(api.periodDay(r.today.addDays(-1)));
        r.namedOrder = namedOrder;
        // One pass over the orders serves three figures: what the named order still owes, the
        // month's sales and the bonus by manager.
        for (const FakeOrder &o : ledger().orders) {
            if (namedOrder && o.id == *namedOrder)
                r.namedOrderOpen = o.open();
            if (o.date >= monthStart && o.date <= r.today)
                r.monthSales += o.total;
            // A customer without a manager gives an empty name, and the order then earns no one a
            // bonus.
            const QString manager =
                ledger().customerManager.count(o.custId) ? ledger().customerManager.at(o.custId) : QString();
            // An order counts for the bonus just when the ledger has payroll for the order's own
            // month, so orders of a month without payroll are left out.
            const bool payrollMonth =
                std::any_of(ledger().payroll.begin(), ledger().payroll.end(), [&o](const FakePayroll &p) {
                    return p.year == o.date.year() && p.month == o.date.month();
                });
            if (o.date.year() == year && !manager.isEmpty() && payrollMonth) {
                // The rate's share of the paid part, whole soʻm, a half up.
                const Money paid = std::clamp(o.paid, Money(), o.total);
                // paid × percent is in hundredths of a tiyin, so dividing by 10000 gives whole
                // soʻm, and adding 5000 first rounds a half up. A product of 1 235 000 becomes 1
                // 240 000, then 124, and × 100 returns it to tiyin. Rounding is done per order
                // before adding, so rounding the manager's sum instead would give another figure.
                r.bonusOnPaid[manager] +=
                    Money::fromMinor((paid.minor() * kDemoBonusPercent + 5000) / 10000 * 100);
            }
        }
        // Managers whose orders earned nothing are taken out, since joined() would print them as
        // "=0.00". erase() returns the next element, which keeps the loop valid while it removes.
        for (auto it = r.bonusOnPaid.begin(); it != r.bonusOnPaid.end();)
            it = it->second.isPositive() ? std::next(it) : r.bonusOnPaid.erase(it);
        // The next reads run as the cashier, so that the journal and the cashboxes are the
        // cashier's own view. The user is put back right after them, because the plan below and
        // later calls expect the one who was set before.
        const qint64 me = frame().currentUserId;
        frame().currentUserId = FakeData::kCashierId;
        ListQuery journal(1, 25);
        journal.from = QDate(year, r.today.month(), 1);
        journal.to = r.today;
        r.cashierMonthNet = awaitTask(api.money(journal)).totals.value(QStringLiteral("net"));
        // The opening is taken at the same first day as the journal's start. With another day the
        // gain and the net would cover different movements.
        for (const Account &box : awaitTask(api.cashboxes()))
            r.cashierBoxesGain += box.balance - ledger().accountOpeningAt(orv::test::raw(), box.ref, *journal.from);
        frame().currentUserId = me;
        r.plannedOrder = plannedOrder;
        // Set just by runTheDay(), so on the seed the plan and its row are left empty.
        if (plannedOrder) {
            r.plan = awaitTask(api.installments(*plannedOrder));
            ListQuery orders(1, 100);
            // A search may find more than the one order, so the row is picked by its id.
            orders.search = plannedNumber;
            for (const DebtOrder &o : awaitTask(api.debtOrders(orders)).rows)
                if (o.orderId == *plannedOrder)
                    r.plannedRow = o;
        }
        return r;
    }

    void expectTheBooksAgree(const char *when)
    {
        // All figures are read once, before the first tie, so each tie sees the same books. EXPECT
        // goes on after a failure, so one run lists every pair that disagrees, with the moment
        // given in `when`.
        const Reads r = read();
        for (const Tie &t : ties())
            EXPECT_EQ(t.figureA(r), t.figureB(r))
                << when << ": \"" << t.a << "\" and \"" << t.b << "\" should be " << t.relation;
    }

    // A new value for each write, so no two writes of the day share a key.
    static QString key() { return QUuid::createUuid().toString(); }

    // Open orders of customers other than `avoid`, largest open amount first.
    std::vector<FakeOrder> openOrders(std::set<qint64> avoidCustomers = {})
    {
        // Holds copies, so the amounts stay as they were when the list was made, whatever is
        // written to the ledger later. Equal open amounts keep the ledger's order, which makes the
        // choice the same in each run.
        std::vector<FakeOrder> out;
        for (const FakeOrder &o : ledger().orders)
            if (o.open() > Money::som(100000) && !avoidCustomers.count(o.custId))
                out.push_back(o);
        std::stable_sort(out.begin(), out.end(), [](const FakeOrder &a, const FakeOrder &b) { return a.open() > b.open(); });
        return out;
    }

    // The scripted day: every kind of write that moves a tied figure.
    void runTheDay()
    {
        // The accountant books the day (the director views payments but does not enter them); the
        // director reads the figures afterwards.
        frame().currentUserId = 501;
        const QDate today = frame().today();
        // Taken before any write: both receipts below use these open amounts.
        const std::vector<FakeOrder> open = openOrders();
        // Ends just this function when it fails, so the test must look for a fatal failure before
        // it goes on.
        ASSERT_GE(open.size(), 3u);

        // A receipt on the largest open order.
        MoneyDraft receipt;
        receipt.operationType = OperationType::CustomerIn;
        receipt.account = FakeData::bank3();
        receipt.method = PayMethod::Bank;
        // openOrders() returns orders with more than 100 000 open, so this receipt fits the order
        // and leaves part of it unpaid.
        receipt.amount = Money::som(100000);
        receipt.date = today;
        receipt.customerId = open[0].custId;
        receipt.allocations = {Allocation{open[0].id, {}, Money::som(100000)}};
        awaitTask(api.createMoney(receipt, testWriteKey(key())));

        // A receipt that pays off an order it names.
        MoneyDraft payOff = receipt;
        // A copy of the first receipt, so amount, customer and allocation must all be replaced
        // together. The amount equals the order's whole open part, which brings it to zero for the
        // tie on the named order.
        payOff.amount = open[1].open();
        payOff.customerId = open[1].custId;
        payOff.allocations = {Allocation{open[1].id, {}, open[1].open()}};
        awaitTask(api.createMoney(payOff, testWriteKey(key())));
        namedOrder = open[1].id;

        // A netting that stays, and one that is reversed.
        const std::vector<NettingCandidate> candidates = awaitTask(api.nettingCandidates());
        ASSERT_FALSE(candidates.empty());
        const NettingCandidate &c = candidates.front();
        NettingDraft netting;
        netting.customerId = c.customer.id;
        netting.supplierId = c.supplier.id;
        // Half of the maximum leaves room for the second netting of 1000 soʻm against the same two
        // parties.
        netting.amount = Money::fromMinor(c.maxAmount.minor() / 2);
        netting.date = DemoFrame::midnight(today);
        netting.reason = QStringLiteral("Oʻzaro kelishuv");
        awaitTask(api.createNetting(netting, testWriteKey(key())));
        netting.amount = Money::som(1000);
        const Netting undone = awaitTask(api.createNetting(netting, testWriteKey(key())));
        // Undoes just the second netting. The debts must then show the first one alone, which the
        // ties on the netting form and the debt lists check.
        awaitTask(api.reverseNetting(undone.id, testWriteKey(key()), QStringLiteral("Xato kiritilgan")));

        // An instalment plan on an order of another customer.
        const std::vector<FakeOrder> others = openOrders({c.customer.id, open[0].custId});
        ASSERT_GE(others.size(), 2u);
        const FakeOrder &planned = others[0];
        // The second instalment is the open amount less this half, so an odd tiyin is not lost: 10
        // 000 001 splits into 5 000 000 and 5 000 001.
        const Money half = Money::fromMinor(planned.open().minor() / 2);
        awaitTask(api.saveInstallments(planned.id, testWriteKey(key()),
                                       {InstallmentDue{today.addDays(30), half},
                                        InstallmentDue{today.addDays(60), planned.open() - half}},
                                       QStringLiteral("Mijoz soʻradi")));
        // Kept for read(), which finds the plan by the id and the debt order by the number.
        plannedOrder = planned.id;
        plannedNumber = planned.number;

        // A due-date change on another order.
        awaitTask(api.changePaymentDue(others[1].id, today.addDays(20), testWriteKey(key()),
                                       QStringLiteral("Mijoz bilan kelishildi")));

        // A collection call.
        ListQuery all(1, 100);
        all.filters.insert(QStringLiteral("status"), QStringLiteral("all"));
        const Paged<CollectionItem> cases = awaitTask(api.collections(all));
        ASSERT_FALSE(cases.rows.empty());
        CollectionLogDraft call;
        call.channel = QStringLiteral("call");
        call.result = QStringLiteral("Vaʼda berdi");
        // The next step is set two days ahead at 10:00 on the firm's clock.
        call.nextActionAt = firmMoment(today.addDays(2), QTime(10, 0));
        awaitTask(api.logCollection(cases.rows.back().id, call, testWriteKey(key())));

        // A supply priced.
        const Paged<Supply> supplies = awaitTask(api.supplies(ListQuery(1, 100)));
        // Prices the first supply that has been received and then stops; if there is none, the day
        // goes on without this step.
        for (const Supply &s : supplies.rows)
            if (s.status == u"received") {
                // The sum of a line is 1000 × quantity × 1.12, in step with the 12 passed to
                // priceSupply() below: five units give 5600.
                QList<SupplyPriceLine> lines;
                for (const SupplyItem &i : s.items)
                    lines.append(SupplyPriceLine{i.id, 1000,
                                                 roundSupplyCents(DecimalNumber::of(1000 * i.quantity * 1.12)),
                                                 Money()});
                awaitTask(api.priceSupply(s.id, lines, 12));
                break;
            }

        // A salary paid in part.
        const QDate last = QDate(today.year(), today.month(), 1).addMonths(-1);
        // Takes the first employee with more than 1000 soʻm left, so the payment is a partial one
        // and the row still has something to pay afterwards.
        for (const PayrollRow &row : awaitTask(api.payrollMonth(last.year(), last.month(), ListQuery(1, 100))).rows)
            if (row.remaining.value_or(Money()) > Money::som(1000)) {
                PayDraft pay;
                pay.account = FakeData::bank3();
                pay.amount = Money::som(1000);
                pay.date = today;
                awaitTask(api.paySalary(row.salaryId, pay, testWriteKey(key())));
                break;
            }

        // Yesterday's day close, and January locked.
        awaitTask(api.closeDay(today.addDays(-1), true, {}, QStringLiteral("Koʻrib chiqildi"),
                               testWriteKey(key())));
        // Comes after the other writes, which are all entered with today's or a later date, and
        // gives its reason as the other confirmed steps do.
        awaitTask(api.lockMonth(today.year(), 1, true, testWriteKey(key()), QStringLiteral("Tekshirildi")));
        // Back to the director, as whom read() takes the figures. If an ASSERT above ends the
        // function early this is not reached, and the test then stops before reading.
        frame().currentUserId = 1;
    }

    // These three are filled by runTheDay() and copied into Reads. GoogleTest makes a new fixture
    // for each test, so they are empty on the seed whichever test runs first.
    std::optional<qint64> plannedOrder;
    QString plannedNumber;
    std::optional<qint64> namedOrder;
};

// Checks the books before any write, so a disagreement here lies in the seed or in how a screen
// computes, not in a write.
TEST_F(DemoBooksAgree, OnTheSeed)
{
    expectTheBooksAgree("seed");
}

TEST_F(DemoBooksAgree, AfterADayOfWrites)
{
    runTheDay();
    // A failed ASSERT in runTheDay() returns just from there. Without this check the ties would be
    // compared on a half-written day and report differences that say nothing.
    if (HasFatalFailure())
        return;
    expectTheBooksAgree("after the day");
}

} // namespace books_agree_test
