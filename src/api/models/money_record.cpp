/*
 * Turns the server's JSON for journal entries into MoneyRecord values and derives a few facts from
 * them. MoneyRecord::fromJson reads its members through the shared jr rules and hands the nested
 * allocations, reversal and audit lines to the small decoders above it. A missing member falls
 * back to a default or to no value, while an unreadable amount throws and fails the whole entry.
 * Signs matter afterwards: signedAmount combines direction and amount, and cashOrderKind builds on
 * its result. Nothing here talks to the server or changes a record in place.
 */
#include "api/models/money_record.h"

#include "api/json_rules.h"
#include "platform/clock.h"

namespace orv {

namespace {

// A nested object kept as sent; anything else is no value.
std::optional<Json> objectOrNone(const Json &v)
{
    if (!v.is_object())
        return std::nullopt;
    return v;
}

} // namespace

Allocation Allocation::fromJson(const Json &json)
{
    Allocation a;
    a.orderId = jr::i(jr::at(json, "order_id"));
    a.orderNumber = jr::s(jr::at(json, "order_number"));
    a.amount = jr::m(jr::at(json, "amount"));
    return a;
}

Json Allocation::toJson() const
{
    Json out = Json::object();
    out["order_id"] = orderId;
    out["amount"] = moneyToJson(amount);
    return out;
}

ReversalInfo ReversalInfo::fromJson(const Json &json)
{
    ReversalInfo r;
    r.number = jr::s(jr::at(json, "number"));
    r.reason = jr::s(jr::at(json, "reason"));
    return r;
}

std::optional<ReversalInfo> ReversalInfo::maybe(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return fromJson(value);
}

AuditEvent AuditEvent::fromJson(const Json &json)
{
    AuditEvent e;
    auto at = jr::dt(jr::at(json, "at"));
    e.at = at ? *at : Clock::current().now();
    e.action = jr::s(jr::at(json, "action"));
    e.actor = jr::name(jr::at(json, "actor"));
    const Json &details = jr::at(json, "details");
    // Details sent as an object are flattened into one line in iteration order, so {"a": "x", "b":
    // "y"} reads "a: x, b: y". Any other form goes through the plain text rule below.
    if (details.is_object()) {
        QString text;
        for (auto it = details.begin(); it != details.end(); ++it) {
            // The separator goes in front of a member, so none trails at the end. After the first
            // member the text is never empty, because ": " is appended even when the key is blank.
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += QString::fromStdString(it.key());
            text += QStringLiteral(": ");
            text += jr::textForm(it.value());
        }
        e.details = text;
    } else {
        e.details = jr::s(details);
    }
    return e;
}

MoneyRecord MoneyRecord::fromJson(const Json &json)
{
    MoneyRecord r;
    const Json &rawId = jr::at(json, "id");
    r.id = jr::i(rawId);
    const Json &number = jr::at(json, "number");
    // Without a number the entry shows its id as the server sent it, not as read by the integer rule.
    r.number = number.is_null() ? QStringLiteral("#") + jr::textForm(rawId) : jr::textForm(number);
    // The operation type falls back by direction, so the direction is read first.
    r.direction = parse<Direction>(jr::at(json, "direction"));
    r.operationType = parseOperationType(jr::at(json, "operation_type"), r.direction);
    r.operationLabel = jr::s(jr::at(json, "operation_label"));
    r.amount = jr::m(jr::at(json, "amount"));
    r.currency = jr::s(jr::at(json, "currency"), QStringLiteral("UZS"));
    r.method = parse<PayMethod>(jr::at(json, "method"));
    r.account = AccountRef::fromJson(jr::at(json, "account"));
    r.paidAt = jr::dt(jr::at(json, "paid_at"));
    // The entry's own date wins, then the payment time, then the time of decoding, so date needs
    // no optional. paidAt has to be read before this chain, and it stays empty when the server
    // sent none.
    if (auto date = jr::dt(jr::at(json, "date")))
        r.date = std::move(*date);
    else if (r.paidAt)
        r.date = *r.paidAt;
    else
        r.date = Clock::current().now();
    r.counterparty = CounterpartyRef::maybe(jr::at(json, "counterparty"));
    r.category = Ref::maybe(jr::at(json, "category"));
    r.allocations = jr::listOf(jr::at(json, "allocations"), Allocation::fromJson);
    r.unallocated = jr::mn(jr::at(json, "unallocated"));
    // Anything but an object leaves the default empty object in place, so link() has an object to
    // look in.
    if (const Json &links = jr::at(json, "links"); links.is_object())
        r.links = links;
    r.status = parse<MoneyStatus>(jr::at(json, "status"));
    r.reversal = ReversalInfo::maybe(jr::at(json, "reversal"));
    r.reversalOfId = jr::in(jr::at(json, "reversal_of_id"));
    r.cashShiftId = jr::in(jr::at(json, "cash_shift_id"));
    r.docNumber = jr::s(jr::at(json, "doc_number"));
    r.comment = jr::s(jr::at(json, "comment"));
    r.isLegacy = jr::b(jr::at(json, "is_legacy"));
    r.change = objectOrNone(jr::at(json, "change"));
    r.changeRequest = objectOrNone(jr::at(json, "change_request"));
    r.createdBy = jr::name(jr::at(json, "created_by"));
    r.createdAt = jr::dt(jr::at(json, "created_at"));
    r.audit = jr::listOf(jr::at(json, "audit"), AuditEvent::fromJson);
    r.source = jr::s(jr::at(json, "source"));
    r.stornoBlocked = jr::sn(jr::at(json, "storno_blocked"));
    // An empty code counts as no refusal. Callers can then test for a value alone, without
    // checking the text too.
    if (r.stornoBlocked && r.stornoBlocked->isEmpty())
        r.stornoBlocked.reset();
    r.voidBlocked = jr::sn(jr::at(json, "void_blocked"));
    if (r.voidBlocked && r.voidBlocked->isEmpty())
        r.voidBlocked.reset();
    return r;
}

Money MoneyRecord::signedAmount() const
{
    // The amount may itself be negative, as in a reversal: an outflow of -500 gives +500, and an
    // inflow of -500 gives -500.
    return direction == Direction::Outflow ? -amount : amount;
}

std::optional<qint64> MoneyRecord::link(std::string_view key) const
{
    return jr::in(jr::at(links, key));
}

std::optional<CashOrderKind> cashOrderKind(const MoneyRecord &record)
{
    if (record.account.type != AccountType::Cashbox)
        return std::nullopt;
    // An unset method passes as cash here, so an entry on a cash desk with no known method still
    // gets its order. The account type was tested first, so this never lets a bank account
    // through.
    if (record.method != PayMethod::Cash && record.method != PayMethod::Unset)
        return std::nullopt;
    // The signed amount decides, not the direction: an inflow of -300 yields MoneyOut and an
    // outflow of -300 yields MoneyIn. Zero has to be ruled out before the sign is read, or it
    // would fall into MoneyOut.
    const Money moved = record.signedAmount();
    if (moved.isZero())
        return std::nullopt;
    return moved.isPositive() ? CashOrderKind::MoneyIn : CashOrderKind::MoneyOut;
}

// The record it is called on stays as it was. Id, status, amounts and audit trail carry over
// unchanged; the new method and the two cleared change objects are the whole difference.
MoneyRecord MoneyRecord::withMethod(PayMethod newMethod) const
{
    MoneyRecord copy = *this;
    copy.method = newMethod;
    copy.change.reset();
    copy.changeRequest.reset();
    return copy;
}

} // namespace orv
