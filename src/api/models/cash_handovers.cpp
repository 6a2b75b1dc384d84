/*
 * Converts cash handovers between the server's JSON and the client's types. CashHandover::fromJson
 * reads a record, accepting nested objects or flat id and name members for its references, and
 * HandoverDraft::toJson builds the body that records a new one.
 */
#include "api/models/cash_handovers.h"

#include "api/json_rules.h"
#include "money/firm_clock.h"

namespace orv {

CashHandover CashHandover::fromJson(const Json &json)
{
    CashHandover h;
    h.id = jr::i(jr::at(json, "id"));
    h.number = jr::s(jr::at(json, "number"));
    h.holder = jr::ref(jr::firstOf(json, {"holder", "received_by"}));
    h.customer =
        jr::ref(jr::at(json, "customer"), jr::at(json, "customer_id"), jr::at(json, "customer_name"));
    // A nested order object wins over the flat members; order_id 7 with order_number "A-7" gives
    // the reference {7, "A-7"}. With neither, the order stays empty.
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
    // A missing status reads as pending, so pending() answers true for it.
    h.status = jr::s(jr::at(json, "status"), QStringLiteral("pending"));
    h.debtPolicy = jr::s(jr::at(json, "debt_policy"));
    h.debtPolicyLabel = jr::s(jr::at(json, "debt_policy_label"));
    h.debtReduced = jr::b(jr::at(json, "debt_reduced"));
    h.cashbox = jr::ref(jr::at(json, "cashbox"), jr::at(json, "cashbox_id"), jr::at(json, "cashbox_name"));
    // Optional, so a handover without a count stays distinct from one counted as zero.
    h.counted = jr::mn(jr::at(json, "counted_amount"));
    h.rejectReason = jr::s(jr::at(json, "reject_reason"));
    return h;
}

Json HandoverDraft::toJson() const
{
    Json j = Json::object();
    j["customer_id"] = customerId;
    // The key is left out entirely when the draft has no order, rather than sent as null.
    if (orderId)
        j["order_id"] = *orderId;
    j["amount"] = moneyToJson(amount);
    // Local wall-clock time with milliseconds and no zone designator.
    j["received_at"] =
        firmClock(receivedAt).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    jr::putTrimmed(j, "comment", comment);
    return j;
}

} // namespace orv
