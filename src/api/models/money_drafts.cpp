/*
 * Turns the drafts of money operations into the JSON bodies of their requests. Each toJson builds
 * a new object and leaves the draft as it was, passing amounts, dates, accounts and codes through
 * shared helpers so that they look the same in every body. Unset optional values follow two
 * conventions: some are sent as null, while the method in the advance and pay drafts is left out
 * altogether.
 */
#include "api/models/money_drafts.h"

#include "api/json_rules.h"
#include "money/format.h"

namespace orv {

namespace {

using jr::text;

// The null keeps the member in the body. Optional texts use textOrNull instead, because a QString
// has to go through text() first.
template<class T> Json orNull(const std::optional<T> &v)
{
    return v ? Json(*v) : Json();
}

Json textOrNull(const std::optional<QString> &v)
{
    return v ? text(*v) : Json();
}

Json isoDate(const QDate &d)
{
    return text(Fmt::iso(d));
}

Json accountKey(const AccountRef &a)
{
    return text(a.key());
}

template<class E> Json draftWireCode(E value)
{
    return Json(std::string(codeView(value)));
}

} // namespace

// The body has the same members for every operation type; ids that do not apply go as null. The
// comment is not optional here and is sent even when empty.
Json MoneyDraft::toJson() const
{
    // Created as an array, so a draft without allocations sends [] and not null.
    Json allocs = Json::array();
    for (const Allocation &a : allocations)
        allocs.push_back(a.toJson());
    Json out = Json::object();
    out["operation_type"] = draftWireCode(operationType);
    out["account"] = accountKey(this->account);
    out["method"] = draftWireCode(method);
    out["amount"] = moneyToJson(amount);
    out["date"] = isoDate(date);
    out["customer_id"] = orNull(customerId);
    out["allocations"] = std::move(allocs);
    out["supplier_id"] = orNull(supplierId);
    out["purchase_order_id"] = orNull(purchaseOrderId);
    out["expense_category_id"] = orNull(expenseCategoryId);
    out["expense_id"] = orNull(expenseId);
    out["counterparty_name"] = textOrNull(counterpartyName);
    out["doc_number"] = textOrNull(docNumber);
    out["comment"] = text(comment);
    return out;
}

Json ExpenseDraft::toJson() const
{
    Json out = Json::object();
    out["expense_category_id"] = expenseCategoryId;
    out["amount"] = moneyToJson(amount);
    out["date"] = isoDate(date);
    out["due_date"] = dueDate ? isoDate(*dueDate) : Json();
    out["supplier_id"] = orNull(supplierId);
    out["order_id"] = orNull(orderId);
    out["description"] = text(description);
    return out;
}

// The fee is the last argument, not next to the amount, though both are Money: a positional call
// has the date and the comment between them.
TransferDraft::TransferDraft(AccountRef from_, AccountRef to_, Money amount_, QDate date_, QString comment_,
                             Money fee_)
    : from(std::move(from_))
    , to(std::move(to_))
    , amount(std::move(amount_))
    , fee(std::move(fee_))
    , date(date_)
    , comment(std::move(comment_))
{}

Json TransferDraft::toJson() const
{
    Json out = Json::object();
    out["from"] = accountKey(from);
    out["to"] = accountKey(to);
    out["amount"] = moneyToJson(amount);
    // Sent as its own member, also when it is zero; it is neither added to the amount nor taken
    // from it here.
    out["fee"] = moneyToJson(fee);
    out["date"] = isoDate(date);
    out["comment"] = text(comment);
    return out;
}

Json OwnerMoneyDraft::toJson() const
{
    Json out = Json::object();
    out["kind"] = draftWireCode(kind);
    out["stakeholder_id"] = orNull(stakeholderId);
    out["account"] = accountKey(this->account);
    out["amount"] = moneyToJson(amount);
    out["date"] = isoDate(date);
    out["comment"] = text(comment);
    return out;
}

Json RefundDraft::toJson() const
{
    Json out = Json::object();
    out["payment_id"] = paymentId;
    out["amount"] = moneyToJson(amount);
    out["account"] = accountKey(this->account);
    out["date"] = isoDate(date);
    out["reason"] = text(reason);
    return out;
}

Json AdvanceDraft::toJson() const
{
    Json out = Json::object();
    out["user_id"] = userId;
    out["amount"] = moneyToJson(amount);
    out["account"] = accountKey(this->account);
    // Left out when not set, unlike the method of MoneyDraft, which is in every body.
    if (method)
        out["method"] = draftWireCode(*method);
    out["date"] = isoDate(date);
    // The period has its own year and month fields, so it need not be the month of the date above.
    out["period_month"] = text(Fmt::isoMonth(periodYear, periodMonth));
    if (!comment.isEmpty())
        out["comment"] = text(comment);
    return out;
}

// Follows the same rule as AdvanceDraft: an unset method and an empty comment are left out, while
// account, amount and date are in every body.
Json PayDraft::toJson() const
{
    Json out = Json::object();
    out["account"] = accountKey(this->account);
    out["amount"] = moneyToJson(amount);
    if (method)
        out["method"] = draftWireCode(*method);
    out["date"] = isoDate(date);
    if (!comment.isEmpty())
        out["comment"] = text(comment);
    return out;
}

} // namespace orv
