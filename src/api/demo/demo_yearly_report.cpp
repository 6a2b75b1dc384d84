// The demo's yearly cash report: eleven lines of monthly amounts with a year figure, the previous
// year's figure from the books (none when they hold nothing of it) and the change, outgoings by category,
// debts at each month's end, the largest customers and suppliers, and the months before the accounting start.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_month_end.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/demo_reports_api.h"
#include "api/demo/demo_texts.h"
#include "api/models/cash_reports.h"
#include "api/models/debts.h"
#include "api/models/drill.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>
#include <array>
#include <functional>

namespace orv {

namespace {

using Twelve = std::array<Money, 12>;

bool yearlyTransfer(OperationType t)
{
    return t == OperationType::TransferIn || t == OperationType::TransferOut;
}

Money sumOf(const Twelve &months)
{
    Money total;
    for (const Money &m : months)
        total += m;
    return total;
}

std::vector<NameAmount> topCounterparties(const DemoFrame &d, int year, OperationType type)
{
    std::vector<NameAmount> out;
    for (const MoneyRecord *each : d.journal()) {
        const MoneyRecord &r = *each;
        if (r.operationType != type || r.date.date().year() != year || !r.counterparty ||
            r.counterparty->name.isEmpty())
            continue;
        auto it = std::find_if(out.begin(), out.end(),
                               [&r](const NameAmount &n) { return n.name == r.counterparty->name; });
        if (it == out.end()) {
            NameAmount fresh;
            fresh.name = r.counterparty->name;
            out.push_back(std::move(fresh));
            it = out.end() - 1;
        }
        it->amount += r.amount;
    }
    std::stable_sort(out.begin(), out.end(), [](const NameAmount &a, const NameAmount &b) { return a.amount > b.amount; });
    if (out.size() > 10)
        out.resize(10);
    return out;
}

} // namespace

QCoro::Task<YearlyReport> DemoReportsApi::yearlyReport(int year)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("yearly_report"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("reports.report.view"));
    if (year < 1 || year > 9999)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Davr notoʻgʻri"), 422, Json(),
                       FieldErrors{{QStringLiteral("year"), {QStringLiteral("Davr notoʻgʻri")}}});
    const FakeData &ledger = d.ledger;
    const QDate today = d.today();
    const auto startOf = [year](int m) { return QDate(year, 1, 1).addMonths(m - 1); };
    const auto perMonthOf = [&](int y, const std::function<bool(const MoneyRecord &)> &test) {
        Twelve out;
        for (const MoneyRecord *each : d.journal()) {
            const MoneyRecord &r = *each;
            const QDate day = r.date.date();
            if (day.year() == y && test(r))
                out[std::size_t(day.month() - 1)] += r.amount;
        }
        return out;
    };
    const auto perMonth = [&](const std::function<bool(const MoneyRecord &)> &test) {
        return perMonthOf(year, test);
    };
    const auto t = [](const MoneyRecord &r, OperationType type) { return r.operationType == type; };
    // Salaries and salary advances; an accountable advance (money given for a purpose, settled by
    // receipts) is no salary: it stays among the other outflows.
    const auto payroll = [](const MoneyRecord &r) {
        return r.operationType == OperationType::SalaryOut ||
               (r.operationType == OperationType::AdvanceOut && r.link("salary_advance_id").has_value());
    };

    // Every other outflow that is not a salary, a supplier or the owner (refunds and money out of the
    // books before the accounting start included): opening + net is the closing.
    const auto otherOutflow = [&](const MoneyRecord &r) {
        return r.direction == Direction::Outflow && !yearlyTransfer(r.operationType) && !payroll(r) &&
               !t(r, OperationType::SupplierOut) && !t(r, OperationType::OwnerOut);
    };

    // The eleven lines of a year, month by month, read from the books; the previous year's column is
    // the same lines of the year before.
    const auto linesOf = [&](int y) {
        const auto first = [y](int m) { return QDate(y, 1, 1).addMonths(m - 1); };
        const auto bal = [&](AccountType type, bool atStart) {
            Twelve out;
            for (int m = 1; m <= 12; ++m) {
                if (first(m) > today)
                    continue;
                QDate at = atStart ? first(m) : first(m + 1);
                if (!atStart && at > today)
                    at = today.addDays(1);
                out[std::size_t(m - 1)] = d.openingTotal(at, type);
            }
            return out;
        };
        std::array<Twelve, 11> l;
        l[0] = bal(AccountType::Cashbox, true);
        l[1] = bal(AccountType::Bank, true);
        l[2] = perMonthOf(y, [&](const MoneyRecord &r) { return t(r, OperationType::CustomerIn); });
        l[3] = perMonthOf(y, [](const MoneyRecord &r) {
            return r.direction == Direction::Inflow && !yearlyTransfer(r.operationType) &&
                   r.operationType != OperationType::CustomerIn && r.operationType != OperationType::OwnerIn;
        });
        l[4] = perMonthOf(y, [&](const MoneyRecord &r) { return t(r, OperationType::OwnerIn); });
        l[5] = perMonthOf(y, otherOutflow);
        l[6] = perMonthOf(y, payroll);
        l[7] = perMonthOf(y, [&](const MoneyRecord &r) { return t(r, OperationType::SupplierOut); });
        l[8] = perMonthOf(y, [&](const MoneyRecord &r) { return t(r, OperationType::OwnerOut); });
        const Twelve closingCash = bal(AccountType::Cashbox, false);
        const Twelve closingBank = bal(AccountType::Bank, false);
        for (std::size_t i = 0; i < 12; ++i) {
            l[9][i] = l[2][i] + l[3][i] + l[4][i] - l[5][i] - l[6][i] - l[7][i] - l[8][i];
            l[10][i] = closingCash[i] + closingBank[i];
        }
        return l;
    };
    const auto yearTotal = [&](int y, std::size_t index, const Twelve &months) {
        if (index <= 1)
            return months[0];
        if (index == 10)
            return y == today.year() ? months[std::size_t(today.month() - 1)] : months[11];
        return sumOf(months);
    };
    // The books hold a year when any of their records is dated in it; a year before them has no
    // figures, and the previous-year column then shows none rather than a guess (as does a year the
    // books hold nothing of yet: there is nothing to compare).
    const auto booksHold = [&](int y) {
        for (const MoneyRecord *r : d.journal())
            if (r->date.date().year() == y)
                return true;
        return false;
    };
    const std::array<Twelve, 11> current = linesOf(year);
    std::optional<std::array<Twelve, 11>> previous;
    if (year > 1 && booksHold(year) && booksHold(year - 1))
        previous = linesOf(year - 1);

    YearlyReport report;
    report.year = year;
    for (int m = 1; m <= 12; ++m)
        report.months.append(Fmt::isoMonth(year, m));
    report.label = orv::tr("demo.year.label");
    const bool currentYear = year == today.year();
    static const std::array<const char *, 11> keys{
        "opening_cash", "opening_bank", "customer_in", "other_in", "owner_in", "expense_out",
        "salary_out",   "supplier_out", "owner_out",   "net",      "closing"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        YearLine l;
        l.key = QString::fromLatin1(keys[i]);
        l.label = orv::tr(std::string("demo.year.") + keys[i]);
        l.months.assign(current[i].begin(), current[i].end());
        l.yearTotal = yearTotal(year, i, current[i]);
        if (previous) {
            const Money prev = yearTotal(year - 1, i, (*previous)[i]);
            l.prevYearTotal = prev;
            l.changePercent = changePercent(l.yearTotal, prev);
        }
        l.masked = false;
        report.lines.push_back(std::move(l));
    }

    // The table explains the "Expenses" line, so it holds exactly that line's entries: each category,
    // then each kind of outflow that carries no category (an accountable advance, a refund) under its
    // own name.
    for (const Category &c : ledger.categories) {
        if (c.direction != Direction::Outflow)
            continue;
        const Twelve months = perMonth([&](const MoneyRecord &r) {
            return otherOutflow(r) && r.category && r.category->id == c.id;
        });
        const Money total = sumOf(months);
        if (total.isZero())
            continue;
        YearCategory yc;
        yc.categoryId = c.id;
        yc.name = c.name;
        yc.months.assign(months.begin(), months.end());
        yc.yearTotal = total;
        report.categories.push_back(std::move(yc));
    }
    const auto kindOf = [](const MoneyRecord &r) {
        const QString type = code(r.operationType);
        return r.link("accountable_advance_id") ? QStringLiteral("accountable_") + type : type;
    };
    std::vector<YearCategory> kinds;
    std::vector<QString> kindKeys;
    for (const MoneyRecord *each : d.journal()) {
        const MoneyRecord &r = *each;
        if (r.date.date().year() != year || !otherOutflow(r) ||
            (r.category && std::any_of(ledger.categories.begin(), ledger.categories.end(),
                                       [&r](const Category &c) {
                                           return c.direction == Direction::Outflow && c.id == r.category->id;
                                       })))
            continue;
        const QString key = kindOf(r);
        auto at = std::find(kindKeys.begin(), kindKeys.end(), key);
        if (at == kindKeys.end()) {
            YearCategory yc;
            if (!r.link("accountable_advance_id"))
                yc.operationType = code(r.operationType);
            yc.name = r.link("accountable_advance_id") ? orv::tr("demo.op.accountable.issue")
                                                        : FakeData::operationLabel(r.operationType);
            yc.months.resize(12);
            kinds.push_back(std::move(yc));
            kindKeys.push_back(key);
            at = kindKeys.end() - 1;
        }
        YearCategory &yc = kinds[std::size_t(at - kindKeys.begin())];
        yc.months[std::size_t(r.date.date().month() - 1)] += r.amount;
        yc.yearTotal += r.amount;
    }
    for (YearCategory &yc : kinds)
        if (!yc.yearTotal.isZero())
            report.categories.push_back(std::move(yc));
    std::stable_sort(report.categories.begin(), report.categories.end(),
                     [](const YearCategory &a, const YearCategory &b) { return a.yearTotal > b.yearTotal; });

    OrderedMap<YearDebts> debts;
    for (int m = 1; m <= 12; ++m) {
        if (startOf(m) > today)
            break;
        const bool current = currentYear && m == today.month();
        const QDate day = current ? today : startOf(m + 1).addDays(-1);
        // As the books stood at the month's end: a later write leaves a past month's debts as they were.
        const DemoDebtsAt at = demoDebtsAt(d, day);
        debts.insert(Fmt::isoMonth(year, m), YearDebts{at.customers, at.suppliers});
    }
    report.debtsEnd = std::move(debts);
    report.topCustomers = topCounterparties(d, year, OperationType::CustomerIn);
    report.topSuppliers = topCounterparties(d, year, OperationType::SupplierOut);
    for (int m = 1; m <= 12; ++m)
        if (isLegacyDay(d.settings, startOf(m))) {
            report.legacyMonths.insert(Fmt::isoMonth(year, m));
            report.legacyMonthOrder << Fmt::isoMonth(year, m);
        }
    report.isFinal = QDate(year, 12, 31) < today;
    report.generatedAt = d.now();
    co_return report;
}

} // namespace orv
