// The demo's payment calendar: the dated money expected in and out over a range of days, built from
// open orders, purchase orders, bills, the salary runs and the planned advance, with the overdue
// totals of the whole books.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/demo_reports_api.h"
#include "api/models/calendar.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"

#include <algorithm>
#include <map>
#include <set>

namespace orv {

namespace {

DueState calendarDueState(const std::optional<QDate> &date, const QDate &today)
{
    if (!date)
        return DueState::Unknown;
    if (*date < today)
        return DueState::Overdue;
    if (*date == today)
        return DueState::DueToday;
    return DueState::NotDue;
}

CalendarItem calendarItem(QString kind, Direction direction, const std::optional<QDate> &date, Money amount,
                          DueState state, QString title)
{
    CalendarItem item;
    item.kind = std::move(kind);
    item.direction = direction;
    if (date)
        item.date = DemoFrame::midnight(*date);
    item.amount = std::move(amount);
    item.dueState = state;
    item.title = std::move(title);
    return item;
}

} // namespace

QCoro::Task<CalendarData> DemoReportsApi::calendar(QDate from, QDate to)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    const FakeData &ledger = d.ledger;
    const QDate today = d.today();

    std::vector<CalendarItem> items;
    for (const FakeOrder &o : ledger.orders) {
        if (!(o.total > o.paid))
            continue;
        const Counterparty *c = ledger.customer(o.custId);
        items.push_back(calendarItem(QStringLiteral("customer_order"), Direction::Inflow, o.due, o.open(),
                                     calendarDueState(o.due, today),
                                     o.number + QStringLiteral(" — ") + (c ? c->name : QString())));
    }
    for (const FakePo &p : ledger.pos) {
        if (!p.debt().isPositive())
            continue;
        const Counterparty *s = ledger.supplier(p.suppId);
        const std::optional<QDate> due = p.due.isValid() ? std::optional<QDate>(p.due) : std::nullopt;
        items.push_back(calendarItem(QStringLiteral("supplier_po"), Direction::Outflow, due, p.debt(),
                                     calendarDueState(due, today),
                                     p.number + QStringLiteral(" — ") + (s ? s->name : QString())));
    }
    // A supplier's bill is owed to the supplier: its overdue part counts with the suppliers, as in the
    // suppliers' debts and the dashboard.
    std::set<std::size_t> supplierBills;
    for (const FakeExpense &e : ledger.expenses) {
        if (!e.remaining().isPositive())
            continue;
        const std::optional<QDate> due = e.due.isValid() ? std::optional<QDate>(e.due) : std::nullopt;
        if (e.suppId != 0)
            supplierBills.insert(items.size());
        items.push_back(calendarItem(QStringLiteral("expense"), Direction::Outflow, due, e.remaining(),
                                     calendarDueState(due, today),
                                     QStringLiteral("XAR-") + QString::number(e.id) + QStringLiteral(" — ") +
                                         readableText(e.text)));
    }

    // Each salary month once, with what is still to pay by the payroll rows' own rule (advances
    // netted as the payroll screen and the fund net them).
    std::map<std::pair<int, int>, std::pair<Money, qint64>> months;
    for (const FakePayroll &p : ledger.payroll) {
        auto &[sum, rows] = months[{p.year, p.month}];
        ++rows;
        const Money part = payrollModel(d, p).remaining.value_or(Money());
        if (part.isPositive())
            sum += part;
    }
    for (const auto &[period, figures] : months) {
        const auto &[year, month] = period;
        const auto &[sum, rows] = figures;
        if (!sum.isPositive())
            continue;
        CalendarItem item = calendarItem(
            QStringLiteral("salary"), Direction::Outflow, salaryPayDay(d.settings, year, month), sum,
            salaryDueState(d.settings, year, month, sum, today),
            // Made in the request's language: the calendar is reckoned for each request.
            orv::tr("sys.calendarSalary", {{QStringLiteral("month"), readableText(FakeData::monthCoded(month))},
                                           {QStringLiteral("n"), rows},
                                           {QStringLiteral("window"), d.settings.payWindow.label()}}));
        item.deadline = DemoFrame::midnight(salaryDueDate(d.settings, year, month));
        items.push_back(std::move(item));
    }

    if (const std::optional<PayWindow> &window = d.settings.advanceWindow) {
        const QDate monthStart(today.year(), today.month(), 1);
        QDate date = monthStart.addDays(window->to - 1);
        if (date < today)
            date = monthStart.addMonths(1).addDays(window->to - 1);
        // The planned advances are those of the month before, as the books hold them.
        const QDate before = QDate(date.year(), date.month(), 1).addMonths(-1);
        Money planned;
        for (const FakeAdvance &a : d.ledger.advances)
            if (a.status == u"active" && a.year == before.year() && a.month == before.month())
                planned += a.total;
        items.push_back(calendarItem(
            QStringLiteral("advance"), Direction::Outflow, date, planned, calendarDueState(date, today),
            orv::tr("sys.calendarAdvance", {{QStringLiteral("month"), readableText(FakeData::monthCoded(date.month()))},
                                            {QStringLiteral("window"), window->label()}})));
    }

    CalendarData data;
    for (const char *family : {"customer", "supplier", "salary", "expense"}) {
        const QString key = QString::fromLatin1(family);
        Money sum;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const CalendarItem &item = items[i];
            const bool bill = supplierBills.count(i) > 0;
            const bool ofFamily = key == u"supplier" ? item.kind.startsWith(key) || bill
                                  : key == u"expense" ? item.kind.startsWith(key) && !bill
                                                      : item.kind.startsWith(key);
            if (item.dueState == DueState::Overdue && ofFamily)
                sum += item.amount;
        }
        data.overdue.insert(key, sum);
    }

    const QDate first = from.isValid() ? from : today;
    const QDate last = to.isValid() ? to : first;
    for (CalendarItem &item : items)
        if (item.date && item.date->date() >= first && item.date->date() <= last)
            data.items.push_back(std::move(item));
    std::stable_sort(data.items.begin(), data.items.end(),
                     [](const CalendarItem &a, const CalendarItem &b) { return *a.date < *b.date; });
    // The items are in date order, so each day's sums gather in one pass; days without items stay out.
    for (const CalendarItem &item : data.items) {
        if (data.days.empty() || data.days.back().date != *item.date) {
            CalendarDay day;
            day.date = *item.date;
            data.days.push_back(std::move(day));
        }
        (item.direction == Direction::Inflow ? data.days.back().incoming : data.days.back().outgoing) +=
            item.amount;
    }
    co_return data;
}

} // namespace orv
