/*
 * Turns the server's approval JSON into the program's records and picks the words for a kind of
 * request. Approval::fromJson is the core: it reads a request field by field through the jr
 * helpers and hands the account to ApprovalAccount. ApprovalDecision runs that same decoder over
 * the answer to a decision. The functions share no state, so they can be called in any order.
 */
#include "api/models/approvals.h"

#include "api/json_rules.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"

#include <array>
#include <utility>

namespace orv {

namespace {

// Any value that is not a JSON object, a list or a text included, counts as no result.
std::optional<Json> objectOrNull(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return value;
}

} // namespace

ApprovalAccount ApprovalAccount::fromJson(const Json &json)
{
    ApprovalAccount a;
    const Json &ref = jr::at(json, "ref");
    // Without a "ref" the key is put together from two members: type "cashbox" and id 2 give
    // "cashbox:2".
    a.key = ref.is_null() ? jr::s(jr::at(json, "type")) + u':' + jr::s(jr::at(json, "id")) : jr::s(ref);
    a.name = jr::sn(jr::at(json, "name"));
    return a;
}

QString approvalKindWords(const QString &kind, const QString &serverLabel)
{
    static constexpr std::array<std::pair<const char *, const char *>, 5> own{{
        {"money.netting", "f2g.kind.netting"},
        {"money.large_out", "f2g.kind.largeOut"},
        {"money.storno", "f2g.kind.storno"},
        {"debt.installments", "f2g.kind.installments"},
        {"order.finance_exception", "f2g.kind.financeException"},
    }};
    // A known kind returns here, so the server's label is not consulted for it.
    for (const auto &[code, key] : own)
        if (kind == QLatin1String(code))
            return orv::tr(key);
    const QString label = readableText(serverLabel).trimmed();
    // A label that merely repeats the kind is the wire code again, so it gives way to the general
    // word.
    if (!label.isEmpty() && label != kind)
        return label;
    return orv::tr("appr.kind.other");
}

QString Approval::label() const
{
    return kindLabel.isEmpty() ? kind : kindLabel;
}

Approval Approval::fromJson(const Json &json)
{
    Approval a;
    a.id = jr::i(jr::at(json, "id"));
    a.kind = jr::s(jr::at(json, "kind"));
    a.kindLabel = jr::s(jr::at(json, "kind_label"));
    a.status = parse<ApprovalStatus>(jr::at(json, "status"));
    // A request sent without a revision counts as revision 1, the same default the struct has.
    a.revision = jr::i(jr::at(json, "revision"), 1);
    a.supersedesId = jr::in(jr::at(json, "supersedes_id"));
    a.subject = jr::s(jr::at(json, "subject"));
    a.amount = jr::mn(jr::at(json, "amount"));
    a.amountHidden = jr::b(jr::at(json, "amount_hidden"));
    const Json &account = jr::at(json, "account");
    // Anything but an object leaves the account empty instead of producing one with a blank key.
    if (account.is_object())
        a.account = ApprovalAccount::fromJson(account);
    a.counterparty = CounterpartyRef::maybe(jr::at(json, "counterparty"));
    a.reason = jr::s(jr::at(json, "reason"));
    const Json &details = jr::at(json, "details");
    // Elements keep their order, each turned into text; a value that is not a list leaves the
    // details empty.
    if (details.is_array())
        for (const Json &e : details)
            a.details.append(jr::textForm(e));
    a.requestedBy = Ref::maybe(jr::at(json, "requested_by"));
    a.requestedAt = jr::dt(jr::at(json, "requested_at"));
    a.expiresAt = jr::dt(jr::at(json, "expires_at"));
    a.decidedBy = Ref::maybe(jr::at(json, "decided_by"));
    a.decidedAt = jr::dt(jr::at(json, "decided_at"));
    a.decisionComment = jr::sn(jr::at(json, "decision_comment"));
    a.result = objectOrNull(jr::at(json, "result"));
    a.payloadHash = jr::s(jr::at(json, "payload_hash"));
    a.canDecide = jr::b(jr::at(json, "can_decide"));
    a.canCancel = jr::b(jr::at(json, "can_cancel"));
    return a;
}

ApprovalsSummary ApprovalsSummary::fromJson(const Json &json)
{
    ApprovalsSummary s;
    s.pendingToMe = jr::i(jr::at(json, "pending_to_me"));
    s.minePending = jr::i(jr::at(json, "mine_pending"));
    s.canDecide = jr::b(jr::at(json, "can_decide"));
    return s;
}

ApprovalDecision ApprovalDecision::fromJson(const Json &json)
{
    // The decoding below runs before the result is built, so an exception from it reaches the
    // caller and no decision is returned.
    const Json &approval = jr::at(json, "approval");
    (void)Approval::fromJson(approval.is_object() ? approval : json);
    return ApprovalDecision{objectOrNull(jr::at(json, "result"))};
}

} // namespace orv
