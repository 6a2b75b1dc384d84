#pragma once

#include "api/json.h"
#include "api/json_rules.h"
#include "money/decimal_number.h"
#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

struct Advance;
struct PayBatchItem;
struct PayBatchResult;
struct PayBatchLine;
struct PayrollMonth;
struct PayrollRow;
struct PayWindow;
enum class SalaryType;

// The pure rules of the payroll screens: months, pay-window texts, statuses, file names, the batch
// payment's page count and result amounts, the salary values as text.

// The month before today's month (January gives December of the year before).
YearMonth previousMonth(const QDate &today);
// A shell filter's month: four digits, a hyphen and two digits at the start, the month 1..12; any
// other text gives today's month. A future month is taken as it stands.
YearMonth parseMonthFilter(const QString &text, const QDate &today);
// The month `delta` months after the given one.
YearMonth addMonths(YearMonth ym, int delta);

// "14–16", or "10" when the window is one day.
QString payWindowDays(const PayWindow &window);
// When the salary of a month is paid: in the pay window of the following month.
QString payWindowText(const PayWindow &window, int year, int month);
// The capitalised short month name of the UI language ("Yan", "Янв", "Jan"); "?" out of range.
QString shortMonthName(int month);

// The strip cell of a month: the filled share 0..1, its tone and its caption.
double monthStripShare(const PayrollMonth &month);
Tone monthStripTone(const PayrollMonth *month);
QString monthStripCaption(const PayrollMonth &month);

struct StatusLook
{
    QString label;
    Tone tone = Tone::Neutral;
};
// The status pill of a payroll row: the draft pill, else its payment status.
StatusLook payrollRowStatus(const PayrollRow &row);
// The display status of an advance: voided, closed (nothing open) or active.
StatusLook advanceStatus(const Advance &advance);

// "varaqa-<first word of the name>-yyyy-MM.pdf", made safe as a file name.
QString payslipFileName(const QString &employeeName, int year, int month);

// How many pages of a month's payable rows the batch dialog reads: 1 for a total of 0 or a page
// size below 1, else the total over the page size rounded up, never more than `maxPages`.
int batchPageCount(qint64 total, qint64 perPage, int maxPages = 10);
// The text of a warning code of a batch answer.
QString batchWarningText(const QString &code);
// Why a row of a batch failed: the server's message, else the known text of its code, else the code.
QString batchFailureReason(const PayBatchItem &item);
// The amount a result line shows for a row: what the server says it paid (or, for a preview, would
// pay) on that row; when the answer names no amount per row, the amount sent for it, but only while
// the answer's total confirms the amounts sent for the ok rows; else none ("—"). A failed row shows
// none after a payment.
std::optional<Money> batchLineAmount(const PayBatchResult &result, const PayBatchItem &item,
                                     const std::vector<PayBatchLine> &sent, bool preview);

// Salary values as text. A whole number is grouped as an amount ("4 000 000"); any other is written
// with two decimals after a comma, halves away from zero ("12,50").
QString salaryNum(const DecimalNumber &value);
QString salaryTypeLabel(SalaryType type, bool shortLabel = false);
QString salaryValueText(SalaryType type, const std::optional<DecimalNumber> &value);
QString salaryValuesText(const Json &values, bool bonus);
QString salaryChangeStatusLabel(const QString &status);
Tone salaryChangeStatusTone(const QString &status);
// A number as written, or a plain decimal text (blanks around it allowed); none otherwise.
std::optional<DecimalNumber> salaryNumber(const Json &value);

// The employee picker's local search: the name contains the query, both in lower case.
bool employeeNameMatches(const QString &name, const QString &query);

// The year totals of an employee's months, an absent amount counting as zero.
struct YearTotals
{
    Money accrued;
    Money deductions;
    Money advanceApplied;
    Money paid;
    Money remaining;
};
YearTotals yearTotals(const std::vector<PayrollRow> &months);

} // namespace orv
