#pragma once

#include "api/models/payroll.h"
#include "api/models/status_enums.h"
#include "money/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

class DemoFrame;
struct AccountingSettings;
struct FakePayroll;

// A month's salary (year, month) is paid in the following month, inside the settings' pay window.
// A window day past the month's end rolls into the next month.
QDate salaryPayDay(const AccountingSettings &settings, int year, int month);
QDate salaryDueDate(const AccountingSettings &settings, int year, int month);
// Not due with nothing remaining; overdue after the window; not due before it; due inside it.
DueState salaryDueState(const AccountingSettings &settings, int year, int month, const Money &remaining,
                        const QDate &today);
// A day before the accounting start date, when one is set.
bool isLegacyDay(const AccountingSettings &settings, const QDate &day);

// A ledger payroll row as the payroll screens see it: a draft (or untouched) row shows the advance
// netting a payment would make.
PayrollRow payrollModel(const DemoFrame &demo, const FakePayroll &row);
// The ledger rows of one month as PayrollRows, in ledger order.
std::vector<PayrollRow> payrollRowsOf(const DemoFrame &demo, int year, int month);
// The summary of one month's rows, its due state against the demo's today.
PayrollMonth payrollMonthOf(const DemoFrame &demo, int year, int month, const std::vector<PayrollRow> &rows);

// What a payslip says beside the row: the days of the pay window (as the payroll screen shows them) and
// the chief accountant who signs it.
struct PayslipFacts
{
    std::optional<QDate> payFrom;
    std::optional<QDate> payTo;
    QString accountant;
};

// A salary's payslip in the request's language: the employer and the employee, the month, the days it
// is paid in, the accrual, what was withheld, the net, what was paid and what is left to pay, as the
// payroll model gives them, and the places to sign, each with its signer's name. Without facts the pay
// window is the row's first pay day.
QByteArray payslipDocument(const PayrollRow &row, const QDateTime &made, const PayslipFacts &facts = {});
// The facts of a salary's payslip as the demo holds them.
PayslipFacts payslipFacts(const DemoFrame &demo, const PayrollRow &row);
// What the payroll model withholds from a row's accrual (none from a model that withholds nothing).
std::optional<Money> payslipWithheld(const PayrollRow &row);

// amount × numerator / denominator in whole soʻm, halves away from zero, then cut toward zero to a
// multiple of `multipleSom` soʻm. Exact in tiyin for amounts of any size and sign.
Money shareCutToMultiple(const Money &amount, qint64 numerator, qint64 denominator, qint64 multipleSom);
// (current − previous) / |previous| as a percentage with one decimal, halves away from zero; none
// when the previous figure is zero.
std::optional<double> changePercent(const Money &current, const Money &previous);

} // namespace orv
