// The demo's receivables aging report and its daily and monthly cash reports, computed from the
// ledger at each call.

#include "api/demo/demo_access.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_month_end.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/demo_period_close.h"
#include "api/demo/demo_reports_api.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/cash_reports.h"
#include "api/models/debts.h"
#include "api/models/drill.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"

#include <algorithm>
#include <map>

namespace orv {

namespace {

// Covers both legs of a move between the firm's own accounts. monthlyReport leaves such records
// out of its day lines, results and groups, since the move is neither earned nor spent;
// dailyReport keeps them, because each account's own balance needs them.
bool isTransferType(OperationType type)
{
    return type == OperationType::TransferIn || type == OperationType::TransferOut;
}

// One line per operation type, in order of first appearance, then by amount (ties keep that order).
// Money given to employees on account has lines of its own: it is booked as advances to employees,
// and no salary advance. The journal cannot pick those entries out of the advances, so their lines
// open nothing.
std::vector<NameAmount> groupByOperation(const std::vector<const MoneyRecord *> &records)
{
    std::vector<NameAmount> lines;
    for (const MoneyRecord *r : records) {
        const QString type = code(r->operationType);
        const bool onAccount = r->link("accountable_advance_id").has_value();
        // The prefix keeps on-account money apart from other records of the same operation type:
        // both share the type code, so without it they would fall into one line.
        const QString key = onAccount ? QStringLiteral("accountable_") + type : type;
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&key](const NameAmount &l) { return l.key == key; });
        if (line == lines.end()) {
            NameAmount fresh;
            fresh.key = key;
            if (!onAccount)
                fresh.drill = Drill::ofOperationType(type);
            lines.push_back(std::move(fresh));
            line = lines.end() - 1;
        }
        // The amount is added whatever the record's status, while the count below rises only for
        // posted ones, so a line may stand in the report with a count of 0.
        line->amount += r->amount;
        // A reversed record and its reversal cancel out: neither is a payment to count, as the
        // receipts by payment method count only what stands.
        if (r->status == MoneyStatus::Posted)
            ++line->count;
        // The group's latest record names it.
        line->name = onAccount ? orv::tr(r->operationType == OperationType::AdvanceReturnIn
                                             ? "demo.op.accountable.return"
                                             : "demo.op.accountable.issue")
                               : FakeData::operationLabel(r->operationType);
        line->direction = r->direction;
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const NameAmount &a, const NameAmount &b) { return a.amount > b.amount; });
    return lines;
}

// One line per direction and category; a category of a cash difference the catalogue lacks is named
// by its id.
std::vector<NameAmount> groupByCategory(const FakeData &ledger, const std::vector<const MoneyRecord *> &records)
{
    // Records without a category are passed over, so these lines need not add up to the month's
    // money in and out.
    std::vector<NameAmount> lines;
    for (const MoneyRecord *r : records) {
        if (!r->category)
            continue;
        const qint64 id = r->category->id;
        const QString key = QString::number(id);
        // Key and direction must both match: a category with 500 in and 200 out gives two lines,
        // 500 and 200, and not one mixed sum.
        auto line = std::find_if(lines.begin(), lines.end(), [&key, r](const NameAmount &l) {
            return l.key == key && l.direction == r->direction;
        });
        if (line == lines.end()) {
            NameAmount fresh;
            fresh.key = key;
            fresh.direction = r->direction;
            fresh.drill = Drill::ofCategory(id);
            if (const Category *c = ledger.category(id))
                fresh.name = c->name;
            else
                fresh.name = codedText(id == 9001 ? "sys.cat.cashSurplus" : "sys.cat.cashShortage");
            lines.push_back(std::move(fresh));
            line = lines.end() - 1;
        }
        line->amount += r->amount;
        if (r->status == MoneyStatus::Posted)
            ++line->count;
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const NameAmount &a, const NameAmount &b) { return a.amount > b.amount; });
    return lines;
}

// Builds the 422 error and leaves the throwing to the caller. The message is attached to the
// request field passed in: the date for the daily report, the year or the month for the monthly
// one.
ApiError badReportPeriod(const QString &field)
{
    return demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Davr notoʻgʻri"), 422, Json(),
                    FieldErrors{{field, {QStringLiteral("Davr notoʻgʻri")}}});
}

// Puts the sum and the buckets side by side, then gives the buckets a second time under
// aging_buckets without the sum. A total of 900 made of 600 and 300 puts all three amounts in the
// outer object and just 600 and 300 in the inner one.
Json agingMetaTotals(const OrderedMap<Money> &totals)
{
    Json inner = Json::object();
    Json buckets = Json::object();
    for (const auto &[key, amount] : totals) {
        inner[key.toStdString()] = amount.toStdString();
        if (key != u"total")
            buckets[key.toStdString()] = amount.toStdString();
    }
    inner["aging_buckets"] = std::move(buckets);
    Json meta = Json::object();
    meta["totals"] = std::move(inner);
    return meta;
}

} // namespace

// Walks the orders once to gather the open amounts per customer, turns each customer into a row,
// sorts the rows by total and leaves the page and its totals to paginate. A customer with nothing
// open gets no row.
QCoro::Task<Paged<AgingRow>> DemoReportsApi::agingReport(ListQuery query, QDate asOf)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("aging"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("customers.customer.finance"));
    const QDate day = asOf.isValid() ? asOf : d.today();
    const QDateTime dayTime = DemoFrame::midnight(day);

    // The map is sorted by customer id, so this list remembers the order in which customers first
    // turned up among the orders; rows with equal totals stay in that order.
    std::vector<qint64> order;
    std::map<qint64, OrderedMap<Money>> buckets;
    for (const FakeOrder &o : d.ledger.orders) {
        if (!(o.total > o.paid))
            continue;
        auto [it, fresh] = buckets.try_emplace(o.custId);
        // The current buckets all start at zero on the customer's first open order, so a row
        // carries the full set even when just one of them holds money.
        if (fresh) {
            order.push_back(o.custId);
            for (const QString &key : Aging::currentKeys())
                it->second.insert(key, Money());
        }
        // An order without a due date is passed on as nullopt and not skipped, so its open amount
        // still lands in a bucket and in the row's total.
        const std::optional<QDateTime> due =
            o.due ? std::optional<QDateTime>(DemoFrame::midnight(*o.due)) : std::nullopt;
        const QString key = Aging::of(due, dayTime);
        it->second.insert(key, it->second.value(key).value_or(Money()) + o.open());
    }
    std::vector<AgingRow> rows;
    for (const qint64 id : order) {
        AgingRow row;
        const Counterparty *c = d.ledger.customer(id);
        row.name = c ? c->name : QString();
        row.buckets = buckets[id];
        for (const auto &entry : row.buckets)
            row.total += entry.second;
        if (DemoFrame::match(query.search, {row.name}, {row.total}))
            rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const AgingRow &a, const AgingRow &b) { return a.total > b.total; });
    // Sums the rows' totals under "total" and each bucket under its own key. agingMetaTotals
    // relies on that one key to tell the sum from the buckets.
    const auto totals = [](const std::vector<AgingRow> &list) {
        OrderedMap<Money> out;
        Money total;
        for (const AgingRow &r : list)
            total += r.total;
        out.insert(QStringLiteral("total"), total);
        for (const QString &key : Aging::currentKeys()) {
            Money sum;
            for (const AgingRow &r : list)
                sum += r.bucket(key);
            out.insert(key, sum);
        }
        return out;
    };
    Paged<AgingRow> page = d.paginate(rows, query, {}, totals);
    page.asOf = dayTime;
    // Reads the totals that paginate put on the page, so it has to stay after that call.
    page.meta = agingMetaTotals(page.totals);
    co_return page;
}

// Picks the day's journal records first, then builds one line per account and adds the lines up
// into the report. Transfers stay in: moving 500 from one listed account to another raises both
// money in and money out by 500 and leaves the closing total as it was.
QCoro::Task<DailyReport> DemoReportsApi::dailyReport(QDate date)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("daily_report"));
    const DemoFrame &d = demo();
    demoRequireReports(d);
    if (!date.isValid())
        throw badReportPeriod(QStringLiteral("date"));
    const FakeData &ledger = d.ledger;
    std::vector<const MoneyRecord *> records;
    for (const MoneyRecord *r : d.journal())
        if (r->date.date() == date)
            records.push_back(r);

    DailyReport report;
    report.date = DemoFrame::midnight(date);
    const std::vector<const FakeShift *> shifts = d.shifts();
    for (const AccountRef &account : d.accounts()) {
        ReportAccount line;
        line.account = account;
        line.opening = d.balanceAt(account, date);
        for (const MoneyRecord *r : records) {
            if (!(r->account == account))
                continue;
            if (r->direction == Direction::Inflow)
                line.moneyIn += r->amount;
            else
                line.moneyOut += r->amount;
        }
        // An opening of 1000 with 300 in and 200 out closes at 1100. This holds only while the
        // opening is the balance before the day's first record.
        line.closing = line.opening + line.moneyIn - line.moneyOut;
        // A shift is listed on the day it was opened; one opened the evening before and still
        // running is not shown here.
        if (account.type == AccountType::Cashbox)
            for (const FakeShift *s : shifts)
                if (s->boxId == account.id && s->openTime.date() == date)
                    line.shifts.push_back(ledger.shiftModel(*s));
        if (account.type == AccountType::Cashbox)
            line.pendingDiff = ledger.pendingDiffs(account.id, DemoFrame::midnight(date.addDays(1)));
        // The sums are taken before the line is moved into the report, as its contents cannot be
        // relied on afterwards.
        report.opening += line.opening;
        report.moneyIn += line.moneyIn;
        report.moneyOut += line.moneyOut;
        report.accounts.push_back(std::move(line));
    }
    report.closing = report.opening + report.moneyIn - report.moneyOut;
    report.byOperation = groupByOperation(records);
    for (const MoneyRecord *r : records) {
        if (r->operationType == OperationType::OwnerIn)
            report.ownerIn += r->amount;
        else if (r->operationType == OperationType::OwnerOut)
            report.ownerOut += r->amount;
    }
    // Final once the day is closed and nothing changed since: the state the day close and the
    // dashboard show for the same day.
    report.isFinal = date <= d.today() && jr::s(jr::at(demoDayJson(d, date), "status")) == u"closed";
    report.legacy = false;
    report.generatedAt = d.now();
    co_return report;
}

// Reads the opening and closing balances separately, one on each side of the period, and takes the
// result from the records in between. The balances are not derived from the result, so the record
// filter below can change without touching them.
QCoro::Task<MonthlyReport> DemoReportsApi::monthlyReport(int year, int month)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("monthly_report"));
    const DemoFrame &d = demo();
    demoRequireReports(d);
    if (year < 1 || year > 9999)
        throw badReportPeriod(QStringLiteral("year"));
    if (month < 1 || month > 12)
        throw badReportPeriod(QStringLiteral("month"));
    const QDate today = d.today();
    const QDate start(year, month, 1);
    // A step to the next month and one day back fits months of any length: 1 February 2024 goes to
    // 1 March and back to 29 February.
    const QDate last = start.addMonths(1).addDays(-1);
    // The running month stops at today. For a month still ahead the end falls before the start, so
    // no record passes the filter and the day loop below does not run.
    const QDate end = std::min(last, today);

    std::vector<const MoneyRecord *> records;
    for (const MoneyRecord *r : d.journal()) {
        const QDate day = r->date.date();
        if (day >= start && day <= end && !isTransferType(r->operationType))
            records.push_back(r);
    }

    MonthlyReport report;
    report.year = year;
    report.month = month;
    report.openingCash = d.openingTotal(start, AccountType::Cashbox);
    report.openingBank = d.openingTotal(start, AccountType::Bank);
    report.openingTotal = report.openingCash + report.openingBank;
    // A day without records still gets an entry with zero sums, so the days run unbroken from the
    // 1st to the end day.
    for (QDate day = start; day <= end; day = day.addDays(1)) {
        ReportDay entry;
        entry.date = DemoFrame::midnight(day);
        for (const MoneyRecord *r : records) {
            if (r->date.date() != day)
                continue;
            if (r->direction == Direction::Inflow)
                entry.moneyIn += r->amount;
            else
                entry.moneyOut += r->amount;
        }
        report.days.push_back(std::move(entry));
    }
    // The closing balance is the opening one of the following day: 1 February for a finished
    // January, tomorrow for the running month.
    const QDate after = end.addDays(1);
    report.closingCash = d.openingTotal(after, AccountType::Cashbox);
    report.closingBank = d.openingTotal(after, AccountType::Bank);
    report.closingTotal = report.closingCash + report.closingBank;
    for (const MoneyRecord *r : records) {
        if (r->direction == Direction::Inflow)
            report.resultIn += r->amount;
        else
            report.resultOut += r->amount;
    }
    report.resultNet = report.resultIn - report.resultOut;
    report.byOperation = groupByOperation(records);
    const FakeData &ledger = d.ledger;
    report.byCategory = groupByCategory(ledger, records);

    // As the books stood at the month's end (today for the current month): a later write leaves a past
    // month's debts as they were.
    const DemoDebtsAt debts = demoDebtsAt(d, end);
    report.debtsEnd.insert(QStringLiteral("customers"), debts.customers);
    report.debtsEnd.insert(QStringLiteral("customer_advances"), debts.customerAdvances);
    report.debtsEnd.insert(QStringLiteral("suppliers"), debts.suppliers);
    report.debtsEnd.insert(QStringLiteral("payroll"), debts.payroll);

    Money accrued, applied, paid, remaining;
    // A figure the payroll row lacks counts as zero, so the row's other figures still enter the
    // sums.
    for (const PayrollRow &r : payrollRowsOf(d, year, month)) {
        accrued += r.accrued.value_or(Money());
        applied += r.advanceApplied.value_or(Money());
        paid += r.paid.value_or(Money());
        remaining += r.remaining.value_or(Money());
    }
    report.payroll.insert(QStringLiteral("accrued"), accrued);
    report.payroll.insert(QStringLiteral("advances"), applied);
    report.payroll.insert(QStringLiteral("paid"), paid);
    report.payroll.insert(QStringLiteral("remaining"), remaining);

    // On 31 January the January report is not final yet, on 1 February it is. Unlike the daily
    // report, this looks at the calendar alone and does not ask whether the days were closed.
    report.isFinal = last < today;
    report.legacy = false;
    report.generatedAt = d.now();
    co_return report;
}

} // namespace orv
