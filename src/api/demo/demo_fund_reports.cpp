// The demo's payroll fund of a year, its expense analysis over a span of months and its stock value
// list, read from the ledger at each call.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/demo_reports_api.h"
#include "api/demo/demo_totals.h"
#include "api/demo/demo_texts.h"
#include "api/models/drill.h"
#include "api/models/expense_analysis.h"
#include "api/models/payroll.h"
#include "money/format.h"

#include <algorithm>
#include <map>

namespace orv {

namespace {

// Builds three finance reports straight from the in-memory ledger, with nothing cached between
// calls. Each coroutine first awaits the demo frame, then requires its permission, and only then
// reads ledger rows. The payroll report combines month summaries, per-department sums and journal
// payments; the expense report spreads bills and money-out entries over category and month cells;
// the stock report filters rows and hands them to the shared pagination. The helper type gathers
// one department's sums until they are copied into the result.
struct FundGroup
{
    QString name;
    Money gross, deductions, net, paid, remaining;
};

// Adds the three amounts separately instead of deriving unpaid from accrued less paid, because a
// payment may sit in a different month from its bill and the three then don't balance within a
// cell.
ExpenseCell sumCells(const ExpenseCell &a, const ExpenseCell &b)
{
    return ExpenseCell{a.accrued + b.accrued, a.paid + b.paid, a.unpaid + b.unpaid};
}

// Used both for a month out of range and for a reversed span; either way the field error is
// attached to "from".
ApiError badAnalysisSpan()
{
    return demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Davr notoʻgʻri"), 422, Json(),
                    FieldErrors{{QStringLiteral("from"), {QStringLiteral("Davr notoʻgʻri")}}});
}

} // namespace

QCoro::Task<PayrollFund> DemoReportsApi::payrollFund(int year)
{
    // Bound to a name so that the visit lives until the coroutine ends, not just until the end of
    // this statement.
    const DemoVisit visit = co_await demo().planned();
    const DemoFrame &d = demo();
    d.require(QStringLiteral("salaries.salary.finance"));
    const FakeData &ledger = d.ledger;

    PayrollFund fund;
    fund.year = year;
    // Months without payroll rows are left out, so the list can hold fewer than twelve entries and
    // its index is not the month number.
    for (int month = 1; month <= 12; ++month) {
        const std::vector<PayrollRow> rows = payrollRowsOf(d, year, month);
        if (rows.empty())
            continue;
        // The month's deductions are its rows' deductions, the parts of the year's total.
        fund.months.push_back(payrollMonthOf(d, year, month, rows));
    }
    Money accrued, advances, paid, remaining;
    for (const PayrollMonth &m : fund.months) {
        // An amount missing from a month counts as zero in the year's sum.
        accrued += m.accrued.value_or(Money());
        advances += m.advances.value_or(Money());
        paid += m.paid.value_or(Money());
        remaining += m.remaining.value_or(Money());
    }

    std::vector<FundGroup> groups;
    Money gross, deductions;
    for (const FakePayroll &row : ledger.payroll) {
        if (row.year != year)
            continue;
        const EmployeeRef *e = ledger.employee(row.empId);
        // Rows whose employee is unknown or has no department share one fallback group, so their
        // amounts still reach the department list.
        const QString name = e && !e->department.isEmpty() ? e->department : QStringLiteral("Boʻlimsiz");
        auto group = std::find_if(groups.begin(), groups.end(), [&name](const FundGroup &g) { return g.name == name; });
        if (group == groups.end()) {
            groups.push_back(FundGroup{name, {}, {}, {}, {}, {}});
            // Looked up again because push_back may reallocate the vector and invalidate earlier
            // iterators.
            group = groups.end() - 1;
        }
        const Money ded = row.deduction();
        // The payroll rows' own model nets the advances, as the months do: "to pay" is one figure
        // whether it is read by month or by department. A department's salaries were settled by what
        // was paid out and by the advances set against them, so its net is paid + to pay.
        const PayrollRow model = payrollModel(d, row);
        group->gross += row.accrued;
        group->deductions += ded;
        group->net += row.accrued - ded;
        // By the rule above, accrued 1000 with deductions 120 gives net 880; if 400 was paid out
        // and an advance of 300 applied, this adds 700 and leaves 180 to pay. The year's "paid"
        // total is built differently, from the months' paid amounts alone.
        group->paid += model.paid.value_or(Money()) + model.advanceApplied.value_or(Money());
        group->remaining += model.remaining.value_or(Money());
        gross += row.accrued;
        deductions += ded;
    }
    Money paidCash, paidBank;
    // Selects by the date of the payment, not by the payroll period, so a December salary paid in
    // January counts in the new year. Cash and bank together therefore need not equal "paid". Any
    // account that is not a cashbox goes to the bank side.
    for (const MoneyRecord *r : d.journal())
        if (r->operationType == OperationType::SalaryOut && r->date.date().year() == year)
            (r->account.type == AccountType::Cashbox ? paidCash : paidBank) += r->amount;

    // The first four totals come from the month summaries, the next three from the ledger's
    // payroll rows and the last two from the journal.
    fund.totals.insert(QStringLiteral("accrued"), accrued);
    fund.totals.insert(QStringLiteral("advances"), advances);
    fund.totals.insert(QStringLiteral("paid"), paid);
    fund.totals.insert(QStringLiteral("remaining"), remaining);
    fund.totals.insert(QStringLiteral("gross"), gross);
    fund.totals.insert(QStringLiteral("deductions"), deductions);
    fund.totals.insert(QStringLiteral("net"), gross - deductions);
    fund.totals.insert(QStringLiteral("paid_cash"), paidCash);
    fund.totals.insert(QStringLiteral("paid_bank"), paidBank);

    // Largest gross first; the stable sort keeps departments with equal gross in the order they
    // first appeared.
    std::stable_sort(groups.begin(), groups.end(), [](const FundGroup &a, const FundGroup &b) { return a.gross > b.gross; });
    for (const FundGroup &g : groups) {
        FundDepartment dep;
        dep.name = g.name;
        dep.gross = g.gross;
        dep.deductions = g.deductions;
        dep.net = g.net;
        dep.paid = g.paid;
        dep.remaining = g.remaining;
        fund.byDepartment.push_back(std::move(dep));
    }
    co_return fund;
}

QCoro::Task<ExpenseAnalysis> DemoReportsApi::expenseAnalysis(int fromYear, int fromMonth, int toYear, int toMonth)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("expense_analysis"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("reports.report.view"));
    // Checked before any QDate is built, since an out-of-range month would give an invalid date
    // and make the comparison below meaningless.
    const auto validMonth = [](int year, int month) { return year >= 1 && year <= 9999 && month >= 1 && month <= 12; };
    if (!validMonth(fromYear, fromMonth) || !validMonth(toYear, toMonth))
        throw badAnalysisSpan();
    const QDate first(fromYear, fromMonth, 1);
    const QDate lastMonth(toYear, toMonth, 1);
    if (lastMonth < first)
        throw badAnalysisSpan();
    // Last day of the closing month, whatever its length: February 2024 goes to 1 March and back
    // to 29 February.
    const QDate end = lastMonth.addMonths(1).addDays(-1);
    const FakeData &ledger = d.ledger;

    ExpenseAnalysis out;
    // Lists every month of the span, both ends included, even those without expenses; November to
    // February gives four.
    for (QDate m = first; m <= lastMonth; m = m.addMonths(1))
        out.months.append(Fmt::isoMonth(m.year(), m.month()));
    const auto inSpan = [&first, &end](const QDate &day) { return day >= first && day <= end; };
    const auto monthKey = [](const QDate &day) { return Fmt::isoMonth(day.year(), day.month()); };

    // Cells by category (in order of first use) and month key.
    std::vector<std::pair<qint64, std::map<QString, ExpenseCell>>> cells;
    // Merges amounts into the cell of a category and month, creating either when first used. A
    // vector holds the categories because a map would lose their order of first use, which later
    // decides ties in the sort.
    const auto add = [&cells](qint64 category, const QString &month, const ExpenseCell &amounts) {
        auto it = std::find_if(cells.begin(), cells.end(), [category](const auto &c) { return c.first == category; });
        if (it == cells.end()) {
            cells.emplace_back(category, std::map<QString, ExpenseCell>());
            it = cells.end() - 1;
        }
        ExpenseCell &cell = it->second[month];
        cell = sumCells(cell, amounts);
    };
    // Every expense of the register accrues (one paid on the spot by a money-out entry as well). Money
    // out of expense type is paid in its own month; what else paid a bill (a supplier payment, money
    // paid ahead, a netting) counts in the bill's month.
    std::map<qint64, Money> paidByEntries;
    // Covers the whole journal, not just the span: a payment made outside it must still be taken
    // off its bill below, or it would be shown as paid in the bill's month.
    for (const MoneyRecord *r : d.journal())
        if (r->operationType == OperationType::ExpenseOut)
            if (const std::optional<qint64> bill = r->link("expense_id"))
                paidByEntries[*bill] += r->amount;
    for (const FakeExpense &e : ledger.expenses) {
        if (e.cancelled() || !inSpan(e.date))
            continue;
        const auto byEntries = paidByEntries.find(e.id);
        // Example: a March bill of 100 has 70 paid, 50 of it by an April money-out entry. March
        // gets accrued 100, paid 20 and unpaid 30, and the loop below adds paid 50 to April. If
        // the span ends in March, that 50 appears nowhere.
        const Money otherwise = e.paid - (byEntries == paidByEntries.end() ? Money() : byEntries->second);
        add(e.catId, monthKey(e.date), ExpenseCell{e.total, otherwise, e.total - e.paid});
    }
    // Uses the entry's own category and date, so it also counts entries linked to no bill. Accrued
    // and unpaid stay zero because the bills have already supplied them.
    for (const MoneyRecord *r : d.journal())
        if (r->operationType == OperationType::ExpenseOut && r->category && inSpan(r->date.date()))
            add(r->category->id, monthKey(r->date.date()), ExpenseCell{Money(), r->amount, Money()});

    for (const auto &[category, months] : cells) {
        ExpenseAnalysisRow row;
        row.categoryId = category;
        const Category *c = ledger.category(category);
        row.categoryName = c ? c->name : QStringLiteral("Moddasiz");
        for (const auto &[month, cell] : months) {
            row.months.insert(month, cell);
            row.total = sumCells(row.total, cell);
        }
        row.drill = Drill::ofCategory(category);
        out.rows.push_back(std::move(row));
    }
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const ExpenseAnalysisRow &a, const ExpenseAnalysisRow &b) {
        return a.total.accrued > b.total.accrued;
    });
    // Both loops above admit only dates inside the span, so every cell's month is in this list and
    // the grand total matches the sum of the row totals.
    for (const QString &month : out.months) {
        ExpenseCell sum;
        for (const ExpenseAnalysisRow &row : out.rows)
            sum = sumCells(sum, row.month(month));
        out.monthTotals.insert(month, sum);
        out.total = sumCells(out.total, sum);
    }
    // Strictly before today: a span ending on 31 March becomes final on 1 April, not on its last
    // day.
    out.isFinal = end < d.today();
    out.generatedAt = d.now();
    co_return out;
}

QCoro::Task<Paged<StockValueRow>> DemoReportsApi::stockValue(ListQuery query)
{
    const DemoVisit visit = co_await demo().planned();
    const DemoFrame &d = demo();
    d.require(QStringLiteral("warehouse.stock.view"));
    // The filter value wins over the plain parameter when both are present.
    const std::optional<QString> all = query.f(QStringLiteral("all")) ? query.f(QStringLiteral("all"))
                                                                      : query.p(QStringLiteral("all"));
    std::vector<StockValueRow> rows;
    for (const StockValueRow &r : d.ledger.stock) {
        // Unless "all" is exactly "1", rows with no opening quantity and no movement are dropped.
        // A material that opened with 5 and issued 5 stays, although nothing is left of it.
        if (all != QStringLiteral("1") && r.openQty == 0.0 && r.inQty == 0.0 && r.outQty == 0.0)
            continue;
        if (DemoFrame::match(query.search, {r.code, r.name, r.category}))
            rows.push_back(r);
    }
    OrderedMap<qint64> counts;
    // Counted after the filter and search but before paging, so it covers the whole match and not
    // one page.
    counts.insert(QStringLiteral("materials"), qint64(rows.size()));
    Paged<StockValueRow> page =
        d.paginate(rows, query, counts,
                   moneyTotals<StockValueRow>({{"open_sum", &StockValueRow::openSum},
                                               {"in_sum", &StockValueRow::inSum},
                                               {"out_sum", &StockValueRow::outSum},
                                               {"close_sum", [](const StockValueRow &r) { return r.closeSum(); }}}));
    // Here the plain parameter wins over the filter, the reverse of "all". With neither given, the
    // metadata names the current month of the demo's clock.
    const std::optional<QString> month =
        query.p(QStringLiteral("month")) ? query.p(QStringLiteral("month")) : query.f(QStringLiteral("month"));
    const QDate today = d.today();
    page.meta = Json::object();
    page.meta["month"] = month.value_or(Fmt::isoMonth(today.year(), today.month())).toStdString();
    page.meta["label"] = "Baholash: oʻrtacha narx, taxminiy — aniq FIFO 3-bosqichda";
    // Done after pagination, so a value set there does not reach the caller.
    page.asOf.reset();
    co_return page;
}

} // namespace orv
