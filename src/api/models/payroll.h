#pragma once

#include "api/json.h"
#include "api/labels.h"
#include "api/models/status_enums.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// An employee as payroll records and pickers name one.
struct EmployeeRef
{
    qint64 id = 0;
    QString name;
    QString position;
    QString department;
    QString status = QStringLiteral("active");

    // Any value: a non-object gives id 0, empty texts and status "active".
    static EmployeeRef fromJson(const Json &value);
};

// The payment state of a salary line; also the values of the month list's "payment_status" filter.
enum class PayrollPayStatus { Unpaid, Partial, Paid, OverpaidAdvance };
template<>
struct EnumCodes<PayrollPayStatus>
{
    static constexpr std::array<std::pair<PayrollPayStatus, std::string_view>, 4> table{
        {{PayrollPayStatus::Unpaid, "unpaid"},
         {PayrollPayStatus::Partial, "partial"},
         {PayrollPayStatus::Paid, "paid"},
         {PayrollPayStatus::OverpaidAdvance, "overpaid_advance"}}};
    static constexpr PayrollPayStatus fallback = PayrollPayStatus::Unpaid;
};
template<>
struct LabelPrefix<PayrollPayStatus>
{
    static constexpr std::string_view value = "paystatus.";
};

// The salary of one employee for one month.
struct PayrollRow
{
    qint64 salaryId = 0;
    int year = 0;
    int month = 0;
    EmployeeRef employee;
    // "draft", "approved", "partially_paid" or "paid".
    QString salaryStatus = QStringLiteral("draft");
    std::optional<Money> accrued;
    // Withheld from the accrual; what is left to pay comes off the net (accrued less deductions).
    std::optional<Money> deductions;
    std::optional<Money> advancesThisMonth;
    std::optional<Money> advanceApplied;
    std::optional<Money> paid;
    std::optional<Money> remaining;
    std::optional<Money> overpaidAdvance;
    PayrollPayStatus paymentStatus = PayrollPayStatus::Unpaid;
    std::optional<QDateTime> payDay;

    static PayrollRow fromJson(const Json &json);

    bool approved() const;
    // What the employee is owed before advances and payments: accrued less deductions (none withheld
    // when the row names none); none without an accrual.
    std::optional<Money> net() const;
    // Approved (or partly paid) with something still to pay.
    bool canPay() const;
    // The row's state in words: a draft as a draft, else its payment state (the screen's pill and the
    // files exported from it say the same).
    QString statusText() const;
};

// One month of the payroll, as listed per year and as a row of the payroll fund report.
struct PayrollMonth
{
    int year = 0;
    int month = 0;
    qint64 employees = 0;
    std::optional<Money> deductions;
    std::optional<QDateTime> payDeadline; // last day of the pay window
    std::optional<Money> accrued;
    std::optional<Money> advances;
    std::optional<Money> advanceApplied;
    std::optional<Money> paid;
    std::optional<Money> remaining;
    std::optional<QDateTime> payDay; // first day of the pay window
    DueState dueState = DueState::Unknown;

    static PayrollMonth fromJson(const Json &json);
};

// One money event of an employee's payroll history.
struct PayrollEvent
{
    QDateTime date;
    // "payment", "advance", "advance_return" or "reversal"; screens show anything else as a payment.
    QString kind;
    Money amount;
    std::optional<PayMethod> method;
    std::optional<QString> account;
    QString by;

    // A missing date is the current time (Clock).
    static PayrollEvent fromJson(const Json &json);
};

// An employee's payroll for one year.
struct EmployeeHistory
{
    EmployeeRef employee;
    std::vector<PayrollRow> months;
    std::vector<PayrollEvent> events;

    static EmployeeHistory fromJson(const Json &json);
};

// A salary advance paid to an employee.
struct Advance
{
    qint64 id = 0;
    Ref user;
    int periodYear = 0;
    int periodMonth = 0;
    Money amount;
    Money allocated;
    Money returned;
    Money open;
    QDateTime date;
    PayMethod method = PayMethod::Cash;
    std::optional<AccountRef> account;
    // "active", "voided" or "closed" (label keys "advance.status." + status).
    QString status = QStringLiteral("active");
    QString createdBy;

    // A missing date is the current time (Clock).
    static Advance fromJson(const Json &json);

    // "AVN-42".
    QString number() const;
    bool voided() const { return status == u"voided"; }
    // The status a reader is shown: voided, else closed once nothing of it is left open, else active
    // (whatever the record's own status still says); a code of the "advance.status." labels.
    QString shownStatus() const;
};

// One salary of a batch payment.
struct PayBatchItem
{
    qint64 salaryId = 0;
    bool ok = false;
    QString code;
    QString message;
    // What the server paid (or, in a preview, would pay) on this salary: "amount", else the amount
    // of the payment it made; none when the answer says neither.
    std::optional<Money> amount;

    static PayBatchItem fromJson(const Json &json);
};

// The answer of a batch salary payment, for the preview and the real run alike.
struct PayBatchResult
{
    std::vector<PayBatchItem> items;
    Money amount;
    qint64 ok = 0;
    qint64 failed = 0;
    // Codes such as "SHIFT_REQUIRED" and "INSUFFICIENT_FUNDS".
    QStringList warnings;

    static PayBatchResult fromJson(const Json &json);
};

// The year's payroll fund of one department.
struct FundDepartment
{
    QString name;
    std::optional<Money> gross;
    std::optional<Money> deductions;
    std::optional<Money> net;
    // What the department's salaries were settled with: paid out, and advances set against them, so
    // net − paid = remaining.
    std::optional<Money> paid;
    std::optional<Money> remaining;

    // Without a department name the line is named in the UI language active at decoding.
    static FundDepartment fromJson(const Json &json);
};

// The payroll fund report of one year.
struct PayrollFund
{
    qint64 year = 0;
    std::vector<PayrollMonth> months;
    // "accrued", "advances" (given in the year), "paid" (salaries paid out, advances apart),
    // "remaining" and, with a breakdown, "gross", "deductions", "net", "paid_cash", "paid_bank"; the
    // report shows a missing key as zero.
    OrderedMap<Money> totals;
    std::vector<FundDepartment> byDepartment;

    static PayrollFund fromJson(const Json &json);

    bool hasBreakdown() const;
};

} // namespace orv
