/*
 * Turns server answers into the lists, sums and dates the dashboard shows, and page widths into
 * column counts. The functions keep no state of their own and work only from their arguments. The
 * flow series passes through several of them: flowOfDays() makes the points, joinMonthFlows()
 * joins two months, and dayToClose() and sparkValues() rely on the points running oldest first.
 */
#include "screens/dashboard/dash_data.h"

#include "money/format.h"

#include <algorithm>

namespace orv {

std::vector<FlowPoint> flowOfDays(const std::vector<ReportDay> &days)
{
    std::vector<FlowPoint> out;
    out.reserve(days.size());
    for (const ReportDay &d : days)
        out.push_back({d.date.date(), d.moneyIn, d.moneyOut});
    return out;
}

std::vector<FlowPoint> joinMonthFlows(const std::vector<ReportDay> &earlier, const std::vector<ReportDay> &current)
{
    std::vector<FlowPoint> out = flowOfDays(earlier);
    const std::vector<FlowPoint> now = flowOfDays(current);
    out.insert(out.end(), now.begin(), now.end());
    constexpr std::size_t kKeep = 30;
    // With 31 earlier and 10 current days there are 41 points, so the 11 oldest go and 30 stay.
    if (out.size() > kKeep)
        out.erase(out.begin(), out.end() - std::ptrdiff_t(kKeep));
    return out;
}

std::pair<int, int> monthBefore(const QDate &day)
{
    // Starting from day 1 keeps the step clear of month lengths: 15 January 2024 becomes 1
    // January, then 1 December 2023, giving {2023, 12}.
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(-1);
    return {first.year(), first.month()};
}

std::vector<MoneyRecord> recentOf(const std::vector<MoneyRecord> &rows)
{
    std::vector<MoneyRecord> out;
    for (const MoneyRecord &r : rows) {
        // Skipped before the count, so transfers take none of the eight places.
        if (r.operationType == OperationType::TransferIn || r.operationType == OperationType::TransferOut)
            continue;
        out.push_back(r);
        if (out.size() == 8)
            break;
    }
    return out;
}

qint64 approvalsCount(const ApprovalsSummary &summary)
{
    return summary.canDecide ? summary.pendingToMe : summary.minePending;
}

ApprovalsTotal approvalsTotalOf(const Paged<Approval> &page)
{
    ApprovalsTotal out;
    for (const Approval &a : page.rows) {
        if (a.amountHidden)
            out.partial = true;
        // The sum gets a value with the first amount, which keeps a page without amounts apart
        // from a sum of zero.
        if (a.amount)
            out.sum = out.sum.value_or(Money()) + *a.amount;
    }
    // With 100 rows read out of a total of 130, the sum covers only part of the list.
    if (page.total > qint64(page.rows.size()))
        out.partial = true;
    return out;
}

QDate dayToClose(const std::vector<FlowPoint> &flow, const QDate &today)
{
    std::optional<QDate> candidate;
    // The loop runs to the end and the last match wins, which is the latest such day in an
    // oldest-first series.
    for (const FlowPoint &p : flow)
        if (p.date.isValid() && p.date < today && (p.in.isPositive() || p.out.isPositive()))
            candidate = p.date;
    return candidate.value_or(today.addDays(-1));
}

qint64 overdueDaysOf(const std::optional<QDateTime> &date, const QDate &today)
{
    if (!date)
        return 0;
    // The time of day is dropped first, so calendar days are counted; a date after today gives a
    // negative number.
    return Fmt::dayOnly(*date).date().daysTo(today);
}

std::vector<CalendarItem> overdueOrders(const std::vector<CalendarItem> &items, const QDate &today)
{
    std::vector<CalendarItem> out;
    for (const CalendarItem &i : items)
        if (i.kind == QLatin1String("customer_order") && i.dueState == DueState::Overdue && i.amount.isPositive())
            out.push_back(i);
    const auto dayOf = [&today](const CalendarItem &i) { return i.date ? Fmt::dayOnly(*i.date).date() : today; };
    // Stable, so orders due on the same day keep the order they came in.
    std::stable_sort(out.begin(), out.end(),
                     [&dayOf](const CalendarItem &a, const CalendarItem &b) { return dayOf(a) < dayOf(b); });
    return out;
}

std::vector<double> sparkValues(const std::vector<FlowPoint> &flow, bool incoming)
{
    constexpr std::size_t kPoints = 14;
    // With 30 points the first index is 16 and the last 14 are taken; with 5 points it is 0 and
    // all are.
    const std::size_t first = flow.size() > kPoints ? flow.size() - kPoints : 0;
    std::vector<double> out;
    for (std::size_t i = first; i < flow.size(); ++i)
        out.push_back((incoming ? flow[i].in : flow[i].out).toDouble());
    return out;
}

std::optional<QString> monthNameNom(int month)
{
    const QStringList names = Fmt::monthsNom();
    if (month < 1 || month > 12 || month > names.size())
        return std::nullopt;
    return Fmt::cap(names.at(month - 1));
}

int cardColumns(int width, int cards)
{
    return width >= 900 ? std::max(1, cards) : 2;
}

int tileColumns(int width)
{
    return width >= 900 ? 2 : 1;
}

bool tasksBesideFlow(int width)
{
    return width >= 980;
}

int tasksPanelWidth(int width)
{
    return width >= 1500 ? 380 : 320;
}

TaskStyle taskStyle(const QString &kind)
{
    if (kind == QLatin1String("overdue_customers"))
        return {Glyph::Person, Tone::Danger};
    if (kind == QLatin1String("unknown_due"))
        return {Glyph::Calendar, Tone::Warning};
    if (kind == QLatin1String("payroll_overdue"))
        return {Glyph::Wallet, Tone::Danger};
    if (kind == QLatin1String("payroll_due_today"))
        return {Glyph::Wallet, Tone::Info};
    if (kind == QLatin1String("stale_shift"))
        return {Glyph::PointOfSale, Tone::Warning};
    return {Glyph::CheckCircle, Tone::Info};
}

std::pair<QString, qint64> handoversWho(const DashHandovers &handovers)
{
    QStringList names;
    qint64 days = 0;
    for (const DashHandoverRow &r : handovers.byEmployee) {
        if (names.size() < 2)
            names << r.name;
        // The age runs over every row, so the days may belong to an employee who is not among the
        // two named.
        days = std::max(days, r.maxAgeDays);
    }
    return {names.join(QStringLiteral(", ")), days};
}

} // namespace orv
