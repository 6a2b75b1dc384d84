/*
 * Decodes payroll answers: salary rows, months, an employee's history, advances, batch payments
 * and the yearly fund. The larger answers are built from the smaller ones, so EmployeeHistory runs
 * PayrollRow::fromJson and PayrollFund runs PayrollMonth::fromJson on their lists. Sums and
 * balances are taken as sent, while a few small methods derive net pay, the status to show and
 * whether a row can be paid. Some members are decoded only to reject unreadable amounts.
 */
#include "api/models/payroll.h"

#include "api/json_rules.h"
#include "api/models/money_record.h"
#include "l10n/tr.h"
#include "platform/clock.h"

namespace orv {

namespace {

using jr::dateOrNow;

// Members the client does not keep are still read where they hold amounts, so an unreadable one
// fails the record like any kept amount would.
void readDroppedAmounts(const Json &json, std::initializer_list<std::string_view> keys)
{
    for (std::string_view k : keys)
        (void)jr::mn(jr::at(json, k));
}

} // namespace

EmployeeRef EmployeeRef::fromJson(const Json &value)
{
    // The reads below, including the name, go to the mapped object and not to the raw value; this
    // is how a null or a bare number ends up as the default employee.
    const Json m = jr::map(value);
    EmployeeRef r;
    r.id = jr::i(jr::at(m, "id"));
    r.name = jr::name(m);
    r.position = jr::s(jr::at(m, "position"));
    r.department = jr::s(jr::at(m, "department"));
    r.status = jr::s(jr::at(m, "status"), QStringLiteral("active"));
    return r;
}

PayrollRow PayrollRow::fromJson(const Json &json)
{
    PayrollRow r;
    r.salaryId = jr::i(jr::at(json, "salary_id"));
    const YearMonth ym = jr::parseMonth(jr::at(json, "month"));
    r.year = ym.year;
    r.month = ym.month;
    r.employee = EmployeeRef::fromJson(jr::at(json, "employee"));
    r.salaryStatus = jr::s(jr::at(json, "salary_status"), QStringLiteral("draft"));
    r.accrued = jr::mn(jr::at(json, "accrued"));
    r.deductions = jr::mn(jr::at(json, "deductions"));
    r.advancesThisMonth = jr::mn(jr::at(json, "advances_this_month"));
    r.advanceApplied = jr::mn(jr::at(json, "advance_applied"));
    r.paid = jr::mn(jr::at(json, "paid"));
    r.remaining = jr::mn(jr::at(json, "remaining"));
    r.overpaidAdvance = jr::mn(jr::at(json, "overpaid_advance"));
    r.paymentStatus = parse<PayrollPayStatus>(jr::at(json, "payment_status"));
    r.payDay = jr::dt(jr::at(json, "pay_day"));

    readDroppedAmounts(json, {"base", "piece", "bonus", "penalty", "advance_carried_in"});
    // The payments are not kept, but each amount is read, so one garbled payment fails the whole
    // row.
    for (const Json &payment : jr::list(jr::at(json, "payments")))
        (void)jr::m(jr::at(payment, "amount"));
    return r;
}

// True only while the salary is approved and not fully settled: "paid" gives false, just as
// "draft" does. canPay() builds on this, so widening it to "paid" would also change which rows can
// be paid.
bool PayrollRow::approved() const
{
    return salaryStatus == u"approved" || salaryStatus == u"partially_paid";
}

// The draft check comes first because a draft carries a payment state too, Unpaid by default, and
// would otherwise read as a salary waiting for payment.
QString PayrollRow::statusText() const
{
    if (salaryStatus == u"draft")
        return tr("salary.draft");
    return label(paymentStatus);
}

// Accrued 1000 with deductions of 120 gives 880; with no deductions named it gives 1000. A missing
// accrual gives no result instead of zero, and the result is not clamped, so callers must allow
// for deductions above the accrual.
std::optional<Money> PayrollRow::net() const
{
    if (!accrued)
        return std::nullopt;
    return *accrued - deductions.value_or(Money());
}

// The presence of remaining is tested before it is dereferenced, so that order must stay. A
// missing, zero or negative remainder means there is nothing to pay.
bool PayrollRow::canPay() const
{
    return approved() && remaining && remaining->isPositive();
}

PayrollMonth PayrollMonth::fromJson(const Json &json)
{
    PayrollMonth r;
    const YearMonth ym = jr::parseMonth(jr::at(json, "month"));
    r.year = ym.year;
    r.month = ym.month;
    r.employees = jr::i(jr::at(json, "employees"));
    r.deductions = jr::mn(jr::at(json, "deductions"));
    r.payDeadline = jr::dt(jr::at(json, "pay_deadline"));
    r.accrued = jr::mn(jr::at(json, "accrued"));
    r.advances = jr::mn(jr::at(json, "advances"));
    r.advanceApplied = jr::mn(jr::at(json, "advance_applied"));
    r.paid = jr::mn(jr::at(json, "paid"));
    r.remaining = jr::mn(jr::at(json, "remaining"));
    r.payDay = jr::dt(jr::at(json, "pay_day"));
    r.dueState = parse<DueState>(jr::at(json, "due_state"));

    // "overpaid_advance" is only checked here, although PayrollRow keeps the member of the same
    // name.
    readDroppedAmounts(json, {"overpaid_advance", "gross", "net", "paid_cash", "paid_bank"});
    return r;
}

PayrollEvent PayrollEvent::fromJson(const Json &json)
{
    PayrollEvent r;
    r.date = dateOrNow(jr::at(json, "date"));
    r.kind = jr::s(jr::at(json, "kind"));
    r.amount = jr::m(jr::at(json, "amount"));
    const Json &method = jr::at(json, "method");
    // parse yields some enum value whatever it is given, so a null is held back here to leave the
    // method empty.
    if (!method.is_null())
        r.method = parse<PayMethod>(method);
    const Json &account = jr::at(json, "account");
    // The account comes either as an object, of which only the name is kept, or as a plain value
    // that is taken as the text itself.
    if (account.is_object())
        r.account = jr::s(jr::at(account, "name"));
    else
        r.account = jr::sn(account);
    r.by = jr::name(jr::at(json, "by"));
    return r;
}

EmployeeHistory EmployeeHistory::fromJson(const Json &json)
{
    EmployeeHistory r;
    r.employee = EmployeeRef::fromJson(jr::at(json, "employee"));
    // The months are full salary rows, so the amounts that PayrollRow only checks are checked for
    // the history as well.
    r.months = jr::listOf(jr::at(json, "months"), &PayrollRow::fromJson);
    r.events = jr::listOf(jr::at(json, "events"), &PayrollEvent::fromJson);
    return r;
}

Advance Advance::fromJson(const Json &json)
{
    Advance r;
    r.id = jr::i(jr::at(json, "id"));
    r.user = Ref::maybe(jr::at(json, "user")).value_or(Ref{});
    const YearMonth ym = jr::parseMonth(jr::at(json, "period_month"));
    r.periodYear = ym.year;
    r.periodMonth = ym.month;
    r.amount = jr::m(jr::at(json, "amount"));
    r.allocated = jr::m(jr::at(json, "allocated"));
    r.returned = jr::m(jr::at(json, "returned"));
    // Taken as sent and not worked out from amount, allocated and returned; shownStatus() depends
    // on this figure.
    r.open = jr::m(jr::at(json, "open"));
    r.date = dateOrNow(jr::at(json, "date"));
    r.method = parse<PayMethod>(jr::at(json, "method"));
    const Json &account = jr::at(json, "account");
    if (account.is_object())
        r.account = AccountRef::fromJson(account);
    else
        r.account = AccountRef::parseKey(jr::sn(account));
    r.status = jr::s(jr::at(json, "status"), QStringLiteral("active"));
    r.createdBy = jr::name(jr::at(json, "created_by"));
    return r;
}

QString Advance::number() const
{
    return QStringLiteral("AVN-") + QString::number(id);
}

// The void test comes first, so a voided advance with nothing open is not shown as closed.
// Otherwise open alone decides: a stored "active" with open 0 shows "closed", and a stored
// "closed" with 50 open shows "active".
QString Advance::shownStatus() const
{
    if (voided())
        return QStringLiteral("voided");
    return open.isZero() ? QStringLiteral("closed") : QStringLiteral("active");
}

PayBatchItem PayBatchItem::fromJson(const Json &json)
{
    PayBatchItem r;
    r.salaryId = jr::i(jr::at(json, "salary_id"));
    r.ok = jr::b(jr::at(json, "ok"));
    // Mapping first lets an item without an error object come out with an empty code and message.
    const Json error = jr::map(jr::at(json, "error"));
    r.code = jr::s(jr::at(error, "code"));
    r.message = jr::s(jr::at(error, "message"));

    const Json &row = jr::at(json, "row");
    if (row.is_object())
        (void)PayrollRow::fromJson(row);
    r.amount = jr::moneyOrNull(jr::at(json, "amount"));
    const Json &payment = jr::at(json, "payment");
    if (payment.is_object()) {
        const MoneyRecord record = MoneyRecord::fromJson(payment);
        // The item's own amount has priority. The payment's amount is used only if the payment
        // really names one, since record.amount holds a value either way and would turn "not
        // stated" into a figure. With no "amount" on the item and 500 in the payment, the result
        // is 500.
        if (!r.amount && jr::has(payment, "amount"))
            r.amount = record.amount;
    }
    return r;
}

PayBatchResult PayBatchResult::fromJson(const Json &json)
{
    PayBatchResult r;
    r.items = jr::listOf(jr::at(json, "items"), &PayBatchItem::fromJson);
    const Json totals = jr::map(jr::at(json, "totals"));
    // The total and both counts are the server's own and are not recomputed from items.
    r.amount = jr::m(jr::at(totals, "amount"));
    r.ok = jr::i(jr::at(totals, "ok"));
    r.failed = jr::i(jr::at(totals, "failed"));
    const Json &warnings = jr::at(json, "warnings");
    if (warnings.is_array())
        for (const Json &w : warnings)
            r.warnings.append(jr::textForm(w));
    return r;
}

FundDepartment FundDepartment::fromJson(const Json &json)
{
    FundDepartment r;
    r.name = jr::s(jr::at(json, "department_name"), tr("c.model.noDepartment"));
    r.gross = jr::mn(jr::at(json, "gross"));
    r.deductions = jr::mn(jr::at(json, "deductions"));
    r.net = jr::mn(jr::at(json, "net"));
    r.paid = jr::mn(jr::at(json, "paid"));
    r.remaining = jr::mn(jr::at(json, "remaining"));
    return r;
}

PayrollFund PayrollFund::fromJson(const Json &json)
{
    PayrollFund r;
    r.year = jr::i(jr::at(json, "year"));
    r.months = jr::listOf(jr::at(json, "months"), &PayrollMonth::fromJson);
    r.totals = moneyMap(jr::at(json, "totals"));
    r.byDepartment = jr::listOf(jr::at(json, "by_department"), &FundDepartment::fromJson);
    return r;
}

// Presence decides, not size: a "gross" of zero still means that there is a breakdown, and either
// key is enough. This works because totals keeps only the keys it was given.
bool PayrollFund::hasBreakdown() const
{
    return totals.contains(QStringLiteral("gross")) || totals.contains(QStringLiteral("net"));
}

} // namespace orv
