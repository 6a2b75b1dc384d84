// The demo's yearly cash report: eleven lines of monthly amounts with a year figure, a made-up
// previous-year figure (the books hold one year only) and the change, outgoings by category, debts at
// each month's end, the largest customers and suppliers, and the months before the accounting start.

#include "api/demo/demo_frame.h"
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

// The previous-year stand-in: a percentage of the year figure, whole soʻm, cut to ten thousands.
Money previousYear(const Money &year, qint64 percent)
{
    return shareCutToMultiple(year, percent, 100, 10000);
}

std::vector<NameAmount> topCounterparties(const FakeData &ledger, int year, OperationType type)
{
    std::vector<NameAmount> out;
    for (const MoneyRecord &r : ledger.records()) {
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
    co_await demo().waitFor(QStringLiteral("yearly_report"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("reports.report.view"));
    if (year < 1 || year > 9999)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Davr notoʻgʻri"), 422, Json(),
                       FieldErrors{{QStringLiteral("year"), {QStringLiteral("Davr notoʻgʻri")}}});
    const FakeData &ledger = d.ledger;
    const QDate today = d.today();
    const auto startOf = [year](int m) { return QDate(year, 1, 1).addMonths(m - 1); };

    const auto bal = [&](AccountType type, bool atStart) {
        Twelve out;
        for (int m = 1; m <= 12; ++m) {
            if (startOf(m) > today)
                continue;
            QDate at = atStart ? startOf(m) : startOf(m + 1);
            if (!atStart && at > today)
                at = today.addDays(1);
            out[std::size_t(m - 1)] = ledger.openingAt(at, type);
        }
        return out;
    };
    const auto perMonth = [&](const std::function<bool(const MoneyRecord &)> &test) {
        Twelve out;
        for (const MoneyRecord &r : ledger.records()) {
            const QDate day = r.date.date();
            if (day.year() == year && test(r))
                out[std::size_t(day.month() - 1)] += r.amount;
        }
        return out;
    };
    const auto t = [](const MoneyRecord &r, OperationType type) { return r.operationType == type; };

    const Twelve openingCash = bal(AccountType::Cashbox, true);
    const Twelve openingBank = bal(AccountType::Bank, true);
    const Twelve customerIn = perMonth([&](const MoneyRecord &r) { return t(r, OperationType::CustomerIn); });
    const Twelve otherIn = perMonth([](const MoneyRecord &r) {
        return r.direction == Direction::Inflow && !yearlyTransfer(r.operationType) &&
               r.operationType != OperationType::CustomerIn && r.operationType != OperationType::OwnerIn;
    });
    const Twelve ownerIn = perMonth([&](const MoneyRecord &r) { return t(r, OperationType::OwnerIn); });
    const Twelve expenseOut = perMonth([&](const MoneyRecord &r) {
        return t(r, OperationType::ExpenseOut) || t(r, OperationType::OtherOut) || t(r, OperationType::BankFeeOut);
    });
    const Twelve salaryOut = perMonth(
        [&](const MoneyRecord &r) { return t(r, OperationType::SalaryOut) || t(r, OperationType::AdvanceOut); });
    const Twelve supplierOut = perMonth([&](const MoneyRecord &r) { return t(r, OperationType::SupplierOut); });
    const Twelve ownerOut = perMonth([&](const MoneyRecord &r) { return t(r, OperationType::OwnerOut); });
    Twelve net;
    Twelve closing;
    const Twelve closingCash = bal(AccountType::Cashbox, false);
    const Twelve closingBank = bal(AccountType::Bank, false);
    for (std::size_t i = 0; i < 12; ++i) {
        net[i] = customerIn[i] + otherIn[i] + ownerIn[i] - expenseOut[i] - salaryOut[i] - supplierOut[i] -
                 ownerOut[i];
        closing[i] = closingCash[i] + closingBank[i];
    }

    YearlyReport report;
    report.year = year;
    for (int m = 1; m <= 12; ++m)
        report.months.append(Fmt::isoMonth(year, m));
    report.label = orv::tr("demo.year.label");
    const bool currentYear = year == today.year();
    const auto line = [&](const char *key, const QString &label, const Twelve &months, qint64 percent) {
        YearLine l;
        l.key = QString::fromLatin1(key);
        l.label = label;
        l.months.assign(months.begin(), months.end());
        if (l.key == u"opening_cash" || l.key == u"opening_bank")
            l.yearTotal = months[0];
        else if (l.key == u"closing")
            l.yearTotal = currentYear ? months[std::size_t(today.month() - 1)] : months[11];
        else
            l.yearTotal = sumOf(months);
        const Money prev = previousYear(l.yearTotal, percent);
        l.prevYearTotal = prev;
        l.changePercent = changePercent(l.yearTotal, prev);
        l.masked = false;
        report.lines.push_back(std::move(l));
    };
    line("opening_cash", orv::tr("demo.year.opening_cash"), openingCash, 80);
    line("opening_bank", orv::tr("demo.year.opening_bank"), openingBank, 80);
    line("customer_in", orv::tr("demo.year.customer_in"), customerIn, 84);
    line("other_in", orv::tr("demo.year.other_in"), otherIn, 84);
    line("owner_in", orv::tr("demo.year.owner_in"), ownerIn, 84);
    line("expense_out", orv::tr("demo.year.expense_out"), expenseOut, 90);
    line("salary_out", orv::tr("demo.year.salary_out"), salaryOut, 90);
    line("supplier_out", orv::tr("demo.year.supplier_out"), supplierOut, 90);
    line("owner_out", orv::tr("demo.year.owner_out"), ownerOut, 90);
    line("net", orv::tr("demo.year.net"), net, 90);
    line("closing", orv::tr("demo.year.closing"), closing, 80);

    for (const Category &c : ledger.categories) {
        if (c.direction != Direction::Outflow)
            continue;
        const Twelve months = perMonth([&c](const MoneyRecord &r) {
            return r.direction == Direction::Outflow && r.category && r.category->id == c.id;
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
    std::stable_sort(report.categories.begin(), report.categories.end(),
                     [](const YearCategory &a, const YearCategory &b) { return a.yearTotal > b.yearTotal; });

    OrderedMap<YearDebts> debts;
    for (int m = 1; m <= 12; ++m) {
        if (startOf(m) > today)
            break;
        const bool current = currentYear && m == today.month();
        const QDate day = current ? today : startOf(m + 1).addDays(-1);
        YearDebts pair;
        for (const CustomerDebt &r : d.customerRows(day))
            pair.customers += r.debt;
        for (const SupplierDebt &r : d.supplierRows(day))
            pair.suppliers += r.debt;
        debts.insert(Fmt::isoMonth(year, m), pair);
    }
    report.debtsEnd = std::move(debts);
    report.topCustomers = topCounterparties(ledger, year, OperationType::CustomerIn);
    report.topSuppliers = topCounterparties(ledger, year, OperationType::SupplierOut);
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
