#include "api/models/accountable_advances.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"
#include "money/format.h"

namespace orv {

namespace {


// Sets `key` to the trimmed text unless nothing is left of it.
using jr::putTrimmed;

std::optional<AccountRef> accountOf(const Json &v)
{
    if (v.is_object())
        return AccountRef::fromJson(v);
    if (v.is_string())
        return AccountRef::parseKey(jr::s(v));
    return std::nullopt;
}

} // namespace

AccountableItem AccountableItem::fromJson(const Json &json)
{
    AccountableItem it;
    it.id = jr::in(jr::at(json, "id"));
    it.category = jr::ref(jr::firstOf(json, {"expense_category", "category"}),
                          jr::at(json, "expense_category_id"), jr::at(json, "expense_category_name"));
    it.amount = jr::m(jr::at(json, "amount"));
    it.description = jr::s(jr::at(json, "description"));
    it.kind = jr::s(jr::at(json, "kind"), QStringLiteral("expense"));
    // A voided receipt stays voided whatever its status says.
    it.status = jr::at(json, "voided_at").is_null() ? jr::s(jr::at(json, "status"), QStringLiteral("active"))
                                                    : QStringLiteral("voided");
    it.date = jr::dt(jr::firstOf(json, {"receipt_date", "date", "created_at"}));
    it.voidReason = jr::s(jr::at(json, "void_reason"));
    return it;
}

AccountableMove AccountableMove::fromJson(const Json &json)
{
    AccountableMove mv;
    mv.kind = jr::s(jr::at(json, "kind"));
    mv.number = jr::s(jr::at(json, "number"));
    mv.amount = jr::m(jr::at(json, "amount"));
    mv.date = jr::dt(jr::at(json, "date"));
    mv.account = jr::ref(jr::at(json, "account"));
    return mv;
}

AccountableAdvance AccountableAdvance::fromJson(const Json &json)
{
    AccountableAdvance a;
    a.id = jr::i(jr::at(json, "id"));
    a.number = jr::s(jr::at(json, "number"));
    a.employee = jr::ref(jr::at(json, "employee"), jr::at(json, "employee_id"), jr::at(json, "employee_name"))
                     .value_or(Ref{});
    a.amount = jr::m(jr::firstOf(json, {"issued", "amount"}));
    a.purpose = jr::s(jr::at(json, "purpose"));
    a.dueDate = jr::dt(jr::at(json, "due_date"));
    a.date = jr::dt(jr::firstOf(json, {"date", "created_at"}));
    a.account = accountOf(jr::at(json, "account"));
    a.status = jr::s(jr::at(json, "status"), QStringLiteral("open"));
    a.reported = jr::m(jr::firstOf(json, {"reported", "reported_amount"}));
    a.returned = jr::m(jr::firstOf(json, {"returned", "returned_amount"}));
    // The server's balance wins even when it disagrees with the other amounts.
    const Json &balance = jr::at(json, "balance");
    a.balance = balance.is_null() ? a.amount - a.reported - a.returned : jr::m(balance);
    a.overdue = jr::b(jr::at(json, "overdue"));
    a.daysOverdue = jr::i(jr::at(json, "days_overdue"));
    a.items = jr::listOf(jr::at(json, "items"), AccountableItem::fromJson);
    a.moves = jr::listOf(jr::at(json, "moves"), AccountableMove::fromJson);
    // Not kept, but an unreadable amount still fails the advance.
    jr::mn(jr::at(json, "reimbursed"));
    return a;
}

Money AccountableAdvance::debt() const
{
    return balance.isPositive() ? balance : Money();
}

Money AccountableAdvance::owedToEmployee() const
{
    return balance.isNegative() ? -balance : Money();
}

bool AccountableAdvance::closed() const
{
    if (status == u"closed")
        return true;
    if (status == u"cancelled")
        return false;
    return balance.isZero();
}

bool AccountableAdvance::overdueAt(const QDateTime &time) const
{
    if (overdue)
        return true;
    return balance.isPositive() && dueDate && *dueDate < time;
}

CashHandover CashHandover::fromJson(const Json &json)
{
    CashHandover h;
    h.id = jr::i(jr::at(json, "id"));
    h.number = jr::s(jr::at(json, "number"));
    h.holder = jr::ref(jr::firstOf(json, {"holder", "received_by"}));
    h.customer =
        jr::ref(jr::at(json, "customer"), jr::at(json, "customer_id"), jr::at(json, "customer_name"));
    const Json &order = jr::at(json, "order");
    const Json &orderId = jr::at(json, "order_id");
    if (order.is_object())
        h.order = Ref{jr::i(jr::at(order, "id")), jr::s(jr::firstOf(order, {"number", "name"}))};
    else if (!orderId.is_null())
        h.order = Ref{jr::i(orderId), jr::s(jr::at(json, "order_number"))};
    h.amount = jr::m(jr::at(json, "amount"));
    h.receivedAt = jr::dt(jr::at(json, "received_at"));
    h.ageDays = jr::i(jr::at(json, "age_days"));
    h.comment = jr::s(jr::at(json, "comment"));
    h.status = jr::s(jr::at(json, "status"), QStringLiteral("pending"));
    h.debtPolicy = jr::s(jr::at(json, "debt_policy"));
    h.debtPolicyLabel = jr::s(jr::at(json, "debt_policy_label"));
    h.debtReduced = jr::b(jr::at(json, "debt_reduced"));
    h.cashbox = jr::ref(jr::at(json, "cashbox"), jr::at(json, "cashbox_id"), jr::at(json, "cashbox_name"));
    h.counted = jr::mn(jr::at(json, "counted_amount"));
    h.rejectReason = jr::s(jr::at(json, "reject_reason"));
    return h;
}

Json AccountableDraft::toJson() const
{
    Json j = Json::object();
    j["employee_id"] = employeeId;
    j["amount"] = moneyToJson(amount);
    j["purpose"] = purpose.toStdString();
    j["due_date"] = Fmt::iso(dueDate).toStdString();
    j["account"] = account.key().toStdString();
    putTrimmed(j, "comment", comment);
    return j;
}

Json AccountableReportItem::toJson() const
{
    Json j = Json::object();
    j["expense_category_id"] = expenseCategoryId;
    j["amount"] = moneyToJson(amount);
    putTrimmed(j, "description", description);
    j["kind"] = kind.toStdString();
    return j;
}

Json HandoverDraft::toJson() const
{
    Json j = Json::object();
    j["customer_id"] = customerId;
    if (orderId)
        j["order_id"] = *orderId;
    j["amount"] = moneyToJson(amount);
    // Local wall-clock time with milliseconds and no zone designator.
    j["received_at"] =
        receivedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    putTrimmed(j, "comment", comment);
    return j;
}

} // namespace orv
