/*
 * Works out what each salary of a month still owes and when it falls due. A ledger row goes
 * through payrollModel, which settles accrual, deductions, advances and payments into one
 * remaining sum and a status; payrollRowsOf does this for a month's rows, and payrollMonthOf adds
 * them up and sets the total against the pay window. Nothing is booked here: results follow from
 * the frame's ledger, settings and today. The last two functions do share and percentage
 * arithmetic in big integers.
 */
#include "api/demo/demo_payroll_rules.h"

#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "api/models/settings_admin.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

// The day `windowDay` of the month after (year, month); day 0 or a day past the end rolls over.
QDate dayOfFollowingMonth(int year, int month, qint64 windowDay)
{
    // Adding `month` months to 1 January lands on the first of the following month, so December
    // needs no special case: (2026, 12) with day 14 gives 14 January 2027.
    return QDate(year, 1, 1).addMonths(month).addDays(windowDay - 1);
}

// x / d rounded half away from zero; d > 0.
BigInt roundHalfAway(const BigInt &x, const BigInt &d)
{
    const bool negative = x < 0;
    const BigInt magnitude = negative ? BigInt(-x) : x;
    // Adding half of d before the truncating division does the rounding: -5 / 2 becomes (10 + 2) /
    // 4 = 3, then -3.
    const BigInt q = (magnitude * 2 + d) / (d * 2);
    return negative ? BigInt(-q) : q;
}

} // namespace

QDate salaryPayDay(const AccountingSettings &settings, int year, int month)
{
    return dayOfFollowingMonth(year, month, settings.payWindow.from);
}

QDate salaryDueDate(const AccountingSettings &settings, int year, int month)
{
    return dayOfFollowingMonth(year, month, settings.payWindow.to);
}

DueState salaryDueState(const AccountingSettings &settings, int year, int month, const Money &remaining,
                        const QDate &today)
{
    // Tested before the dates, so a settled salary never turns overdue. Both ends of the window
    // count as due.
    if (!remaining.isPositive())
        return DueState::NotDue;
    if (today > salaryDueDate(settings, year, month))
        return DueState::Overdue;
    if (today < salaryPayDay(settings, year, month))
        return DueState::NotDue;
    return DueState::DueToday;
}

bool isLegacyDay(const AccountingSettings &settings, const QDate &day)
{
    // Without a start date no day is legacy; the start day itself is not legacy either.
    return settings.startDate && day < settings.startDate->date();
}

PayrollRow payrollModel(const DemoFrame &demo, const FakePayroll &p)
{
    const FakeData &ledger = demo.ledger;
    PayrollRow r;
    r.salaryId = p.id;
    r.year = p.year;
    r.month = p.month;
    if (const EmployeeRef *e = ledger.employee(p.empId))
        r.employee = *e;
    else
        r.employee.id = p.empId;
    r.salaryStatus = p.status;
    r.accrued = p.accrued;
    r.advancesThisMonth = ledger.advancesFor(p.empId, p.year, p.month);

    // The employee is owed the net: the accrual less the payroll deductions; advances and payments
    // come off the net. An advance comes off as soon as it is given: what is withheld already, and what
    // the next payment would withhold (read, never booked, here).
    const Money deduction = p.deduction();
    r.deductions = deduction;
    const AdvanceNetting pending = ledger.advanceNetting(p);
    const Money applied = p.deducted + pending.taken();
    Money overpaid;
    // Only a draft or untouched row reports advance money beyond what the netting takes: 900
    // available with 880 taken leaves 20.
    if (p.status == u"draft" || (p.paid.isZero() && p.deducted.isZero()))
        overpaid = pending.available - pending.taken();
    // 1000 accrued, 120 deductions, 300 applied and 200 paid leave 380. A negative result shows as
    // zero remaining.
    const Money left = p.accrued - deduction - applied - p.paid;
    r.advanceApplied = applied;
    r.overpaidAdvance = overpaid;
    r.paid = p.paid;
    r.remaining = std::max(left, Money());
    // Tested before Paid, because an advance covering the whole net also leaves nothing to pay. An
    // applied advance alone makes a row Partial.
    if (overpaid.isPositive())
        r.paymentStatus = PayrollPayStatus::OverpaidAdvance;
    else if (!left.isPositive())
        r.paymentStatus = PayrollPayStatus::Paid;
    else if (p.paid.isPositive() || applied.isPositive())
        r.paymentStatus = PayrollPayStatus::Partial;
    else
        r.paymentStatus = PayrollPayStatus::Unpaid;
    r.payDay = DemoFrame::midnight(salaryPayDay(demo.settings, p.year, p.month));
    return r;
}

std::vector<PayrollRow> payrollRowsOf(const DemoFrame &demo, int year, int month)
{
    std::vector<PayrollRow> rows;
    for (const FakePayroll &p : demo.ledger.payroll)
        if (p.year == year && p.month == month)
            rows.push_back(payrollModel(demo, p));
    return rows;
}

PayrollMonth payrollMonthOf(const DemoFrame &demo, int year, int month, const std::vector<PayrollRow> &rows)
{
    PayrollMonth m;
    m.year = year;
    m.month = month;
    m.employees = qint64(rows.size());
    Money accrued, deductions, advances, applied, paid, remaining;
    for (const PayrollRow &r : rows) {
        accrued += r.accrued.value_or(Money());
        deductions += r.deductions.value_or(Money());
        advances += r.advancesThisMonth.value_or(Money());
        applied += r.advanceApplied.value_or(Money());
        paid += r.paid.value_or(Money());
        // Each row's remaining is already floored at zero, so one employee's excess never hides
        // another's unpaid salary.
        remaining += r.remaining.value_or(Money());
    }
    m.accrued = accrued;
    m.deductions = deductions;
    m.advances = advances;
    m.advanceApplied = applied;
    m.paid = paid;
    m.remaining = remaining;
    m.payDay = DemoFrame::midnight(salaryPayDay(demo.settings, year, month));
    m.payDeadline = DemoFrame::midnight(salaryDueDate(demo.settings, year, month));
    m.dueState = salaryDueState(demo.settings, year, month, remaining, demo.today());
    return m;
}

Money shareCutToMultiple(const Money &amount, qint64 numerator, qint64 denominator, qint64 multipleSom)
{
    // Tiyin × numerator over denominator × 100 gives whole soʻm.
    const BigInt whole = roundHalfAway(amount.minor() * numerator, BigInt(denominator) * 100);
    const BigInt step = multipleSom;
    // cpp_int's remainder takes the dividend's sign, so this cuts toward zero.
    const BigInt cut = whole - whole % step;
    return Money::fromMinor(cut * 100);
}

std::optional<double> changePercent(const Money &current, const Money &previous)
{
    if (previous.isZero())
        return std::nullopt;
    // The factor 1000 yields tenths of a percent: 800 to 900 gives 125, so 12.5. Dividing by the
    // absolute value keeps a rise positive from a negative base: -200 to -100 is 50.
    const BigInt tenths = roundHalfAway((current.minor() - previous.minor()) * 1000, previous.abs().minor());
    return tenths.convert_to<double>() / 10.0;
}

} // namespace orv
