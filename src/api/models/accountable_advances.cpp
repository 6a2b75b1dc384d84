/*
 * Decodes accountable advances, with their receipts and money moves, from the server's JSON, and
 * encodes the bodies that give an advance or report receipts on it. An advance decodes its nested
 * lists through the items' and moves' own fromJson. Its signed balance is settled once during
 * decoding; the debt, closed and overdue answers then come from that stored balance together with
 * the status, the due date and the server's overdue flag.
 */
#include "api/models/accountable_advances.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"
#include "money/format.h"

namespace orv {

namespace {


// Sets `key` to the trimmed text unless nothing is left of it.
using jr::putTrimmed;

// The account may arrive as an object or as a key string, the form AccountableDraft sends;
// anything else, null included, leaves the advance without one.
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
    // The keys stand in order of preference: the receipt's own date first, the time of creation
    // last.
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
    // The employee field is not optional, so an advance that names nobody carries a default Ref
    // instead of failing.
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
    // The result keeps its sign: with 500 000 issued, 420 000 reported and 100 000 returned it is
    // −20 000, which owedToEmployee gives as 20 000.
    a.balance = balance.is_null() ? a.amount - a.reported - a.returned : jr::m(balance);
    a.overdue = jr::b(jr::at(json, "overdue"));
    a.daysOverdue = jr::i(jr::at(json, "days_overdue"));
    a.items = jr::listOf(jr::at(json, "items"), AccountableItem::fromJson);
    a.moves = jr::listOf(jr::at(json, "moves"), AccountableMove::fromJson);
    // Not kept, but an unreadable amount still fails the advance.
    jr::mn(jr::at(json, "reimbursed"));
    return a;
}

// This and owedToEmployee split the signed balance, so at most one of them is non-zero; a zero
// balance gives zero in both.
Money AccountableAdvance::debt() const
{
    return balance.isPositive() ? balance : Money();
}

Money AccountableAdvance::owedToEmployee() const
{
    return balance.isNegative() ? -balance : Money();
}

// An explicit "closed" wins even with a balance left, and "cancelled" is not closed even at zero.
// With another status, such as "open", the balance alone decides.
bool AccountableAdvance::closed() const
{
    if (status == u"closed")
        return true;
    if (status == u"cancelled")
        return false;
    return balance.isZero();
}

// The server's flag is enough by itself. Without it, an advance is late only if money is still to
// be accounted for and the due date lies strictly before `time`; at the very moment of the due
// date it is not yet late.
bool AccountableAdvance::overdueAt(const QDateTime &time) const
{
    if (overdue)
        return true;
    return balance.isPositive() && dueDate && *dueDate < time;
}

Json AccountableDraft::toJson() const
{
    Json j = Json::object();
    j["employee_id"] = employeeId;
    j["amount"] = moneyToJson(amount);
    j["purpose"] = purpose.toStdString();
    j["due_date"] = Fmt::iso(dueDate).toStdString();
    j["account"] = account.key().toStdString();
    // A blank comment leaves its key out of the body, while the purpose is sent even when empty.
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

} // namespace orv
