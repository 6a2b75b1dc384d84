/*
 * Reads bank lines, their links and match suggestions out of the server's JSON, and writes the
 * bodies of match and posting requests. BankLine::fromJson hands each entry of a line's matches to
 * BankLineMatch::fromJson, and UnmatchResult::fromJson uses the same line reader for the line that
 * comes back after an undone match. In the other direction MatchPart::toJson and
 * BankPostDraft::toJson build objects from filled-in values. No state is shared between calls; the
 * one outside input is the Clock, which supplies a line's date when none can be read.
 */
#include "api/models/bank_lines.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"
#include "platform/clock.h"

#include <cmath>

namespace orv {

// The nested payment object is preferred, with the flat payment_id and payment_number as
// fallbacks. The choice is made for each field on its own: a payment that has an id but no number
// gives the id, while the number comes from payment_number.
BankLineMatch BankLineMatch::fromJson(const Json &json)
{
    BankLineMatch m;
    const Json &payment = jr::at(json, "payment");
    const Json &paymentId = jr::at(payment, "id");
    m.paymentId = jr::i(paymentId.is_null() ? jr::at(json, "payment_id") : paymentId);
    const Json &number = jr::at(payment, "number");
    m.paymentNumber = jr::s(number.is_null() ? jr::at(json, "payment_number") : number);
    m.amount = jr::m(jr::at(json, "amount"));
    m.kind = jr::s(jr::at(json, "kind"), QStringLiteral("link"));
    m.operationType = jr::s(jr::at(payment, "operation_type"));
    m.operationLabel = jr::s(jr::at(payment, "operation_label"));
    m.createdBy = jr::name(jr::at(json, "created_by"));
    m.createdAt = jr::dt(jr::at(json, "created_at"));
    m.unmatchedAt = jr::dt(jr::at(json, "unmatched_at"));
    m.unmatchReason = jr::sn(jr::at(json, "unmatch_reason"));
    return m;
}

Money BankLine::unmatched() const
{
    return amount - matchedAmount;
}

BankLine BankLine::fromJson(const Json &json)
{
    BankLine l;
    l.id = jr::i(jr::at(json, "id"));
    const Json &account = jr::at(json, "account");
    // Without an account object the bare bank_account_id is wrapped as an object with an "id"
    // member, so bankRef can read both forms.
    if (account.is_null()) {
        Json byId = Json::object();
        byId["id"] = jr::at(json, "bank_account_id");
        l.account = jr::bankRef(byId);
    } else {
        l.account = jr::bankRef(account);
    }
    const auto date = jr::dt(jr::firstOf(json, {"date", "doc_date"}));
    l.date = date ? *date : Clock::current().now();
    l.version = jr::in(jr::at(json, "version"));
    l.valueDate = jr::dt(jr::at(json, "value_date"));
    l.direction = parse<Direction>(jr::at(json, "direction"));
    // The sign is dropped because direction carries it. An amount of -500 with a matched_amount of
    // 200 is held as 500, and unmatched() gives 300; with the sign kept it would give -700.
    l.amount = jr::m(jr::at(json, "amount")).abs();
    l.matchedAmount = jr::m(jr::at(json, "matched_amount"));
    l.status = parse<BankLineStatus>(jr::firstOf(json, {"status", "match_status"}));
    l.docNumber = jr::s(jr::at(json, "doc_number"));
    l.externalId = jr::sn(jr::at(json, "external_id"));
    const Json &counterparty = jr::at(json, "counterparty");
    l.counterparty = jr::name(counterparty);
    l.counterpartyAccount = jr::s(jr::at(json, "counterparty_account"));
    const Json &inn = jr::at(json, "inn");
    // The counterparty's inn is read only when the line's own is null; an empty string on the line
    // does not trigger the fallback.
    l.inn = jr::s(inn.is_null() ? jr::at(counterparty, "inn") : inn);
    l.purpose = jr::s(jr::at(json, "purpose"));
    l.importId = jr::in(jr::at(json, "import_id"));
    l.rowNo = jr::in(jr::at(json, "row_no"));
    l.matches = jr::listOf(jr::at(json, "matches"), &BankLineMatch::fromJson);
    return l;
}

bool MatchSuggestion::isSettle() const
{
    // This test and isPayment() do not exclude each other: kind "match" with a target of type
    // "transit" satisfies both, so the order in which a caller asks matters.
    return kind == u"settle" || type == u"transit";
}

bool MatchSuggestion::isPayment() const
{
    return kind == u"match" || type == u"payment" || kind == u"payment";
}

MatchSuggestion MatchSuggestion::fromJson(const Json &json)
{
    MatchSuggestion s;
    // The target and the kind must be read first, since type, id and label are taken from s.target
    // and a target without a type takes over the kind. A suggestion of kind "transit" with no type
    // passes isSettle() only through that copy.
    s.target = jr::map(jr::at(json, "target"));
    s.kind = jr::s(jr::at(json, "kind"));
    s.type = jr::s(jr::at(s.target, "type"), s.kind);
    s.id = jr::i(jr::at(s.target, "id"));
    s.label = jr::s(jr::firstOf(s.target, {"label", "name"}));
    s.amount = jr::mn(jr::at(json, "amount"));
    s.score = jr::d(jr::at(json, "score"), 0);
    // A text such as "NaN" reads as a real but is no score; screens turn the score into a percent.
    if (!std::isfinite(s.score))
        s.score = 0;
    const Json &why = jr::at(json, "why");
    if (why.is_array())
        for (const Json &e : why)
            s.why.append(jr::textForm(e));
    return s;
}

Json MatchPart::toJson() const
{
    Json j = Json::object();
    j["payment_id"] = paymentId;
    j["amount"] = moneyToJson(amount);
    return j;
}

Json BankPostDraft::toJson() const
{
    Json j = Json::object();
    j["operation_type"] = operationType.toStdString();
    // Presence decides, not the value: an id that is set to 0 is still written.
    const auto putId = [&j](const char *key, const std::optional<qint64> &v) {
        if (v)
            j[key] = *v;
    };
    putId("version", version);
    putId("customer_id", customerId);
    putId("supplier_id", supplierId);
    putId("purchase_order_id", purchaseOrderId);
    putId("expense_category_id", expenseCategoryId);
    if (!allocations.empty()) {
        Json list = Json::array();
        for (const Allocation &a : allocations)
            list.push_back(a.toJson());
        j["allocations"] = std::move(list);
    }
    // An amount that is set to zero is written too; only a null one is left out.
    if (grossAmount)
        j["gross_amount"] = moneyToJson(*grossAmount);
    if (feeAmount)
        j["fee_amount"] = moneyToJson(*feeAmount);
    putId("fee_category_id", feeCategoryId);
    // The comment is sent trimmed; a blank one is no comment.
    const QStringView trimmed = ecmaTrimmed(comment);
    if (!trimmed.isEmpty())
        j["comment"] = trimmed.toString().toStdString();
    return j;
}

UnmatchResult UnmatchResult::fromJson(const Json &json)
{
    UnmatchResult r;
    const Json &line = jr::at(json, "line");
    // Anything but an object leaves the line null, so a caller can tell "no line came back" from a
    // line filled with defaults.
    if (line.is_object())
        r.line = BankLine::fromJson(line);
    const Json &ids = jr::at(json, "reversal_needed");
    if (ids.is_array())
        for (const Json &e : ids)
            r.reversalNeeded.push_back(jr::i(e));
    return r;
}

AutoMatchResult AutoMatchResult::fromJson(const Json &json)
{
    AutoMatchResult r;
    r.matched = jr::i(jr::at(json, "matched"));
    r.suggested = jr::i(jr::at(json, "suggested"));
    r.skipped = jr::i(jr::at(json, "skipped"));
    return r;
}

} // namespace orv
