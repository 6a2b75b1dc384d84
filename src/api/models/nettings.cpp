/*
 * Decodes nettings, netting candidates and reconciliation acts from the server's JSON, and writes
 * the body that creates a netting. Most decoders map members one to one through the jr rules.
 * ReconAct::fromJson is the exception: it first lays the top-level members over the frozen
 * snapshot, then reads the act's figures from that merged object, while its id, status and other
 * facts about the saved document come from the top level alone. Which of the two sources a member
 * is read from is therefore part of its meaning.
 */
#include "api/models/nettings.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"
#include "money/format.h"
#include "platform/clock.h"

namespace orv {

namespace {

using jr::has;

// The firm's own requisites: plain members whose text is not blank, kept untrimmed.
OrderedMap<QString> companyOf(const Json &obj)
{
    OrderedMap<QString> out;
    if (!obj.is_object())
        return out;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const Json &v = it.value();
        // Nulls and nested values are skipped because the result holds flat text; numbers and
        // booleans are kept in their text form.
        if (v.is_null() || v.is_object() || v.is_array())
            continue;
        const QString text = jr::textForm(v);
        if (!ecmaTrimmed(text).isEmpty())
            out.insert(QString::fromStdString(it.key()), text);
    }
    return out;
}

} // namespace

Netting Netting::fromJson(const Json &json)
{
    Netting n;
    n.id = jr::i(jr::at(json, "id"));
    n.number = jr::s(jr::at(json, "number"));
    n.kind = jr::s(jr::at(json, "kind"), QStringLiteral("netting"));
    n.customer = PackParty::fromJson(jr::at(json, "customer"));
    n.supplier = PackParty::fromJson(jr::at(json, "supplier"));
    n.amount = jr::m(jr::at(json, "amount"));
    n.date = jr::dt(jr::at(json, "date"));
    n.reason = jr::s(jr::at(json, "reason"));
    n.status = jr::s(jr::at(json, "status"), QStringLiteral("posted"));
    n.createdBy = jr::name(jr::at(json, "created_by"));
    n.createdAt = jr::dt(jr::at(json, "created_at"));
    n.reversalOf = documentRef(jr::at(json, "reversal_of"));
    n.reversedBy = documentRef(jr::at(json, "reversed_by"));
    // Set when the key is present at all, so canReverse() can tell a server that said no from one
    // that said nothing.
    if (has(json, "can_reverse"))
        n.serverCanReverse = jr::b(jr::at(json, "can_reverse"));
    return n;
}

// The server's word wins over the local rule, even for a kind or status the rule would turn down.
// Without it, a posted document of kind "netting" qualifies, which keeps a reversal from being
// reversed in turn.
bool Netting::canReverse() const
{
    if (serverCanReverse)
        return *serverCanReverse;
    return kind == u"netting" && status == u"posted";
}

NettingCandidate NettingCandidate::fromJson(const Json &json)
{
    NettingCandidate c;
    c.customer = PackParty::fromJson(jr::at(json, "customer"));
    c.supplier = PackParty::fromJson(jr::at(json, "supplier"));
    c.customerDebt = jr::m(jr::at(json, "customer_debt"));
    c.supplierDebt = jr::m(jr::at(json, "supplier_debt"));
    c.maxAmount = jr::m(jr::at(json, "max_amount"));
    return c;
}

// Nothing is checked here: an id left at 0 or an amount above the candidate's maxAmount is sent as
// it stands.
Json NettingDraft::toJson() const
{
    Json j = Json::object();
    j["customer_id"] = customerId;
    j["supplier_id"] = supplierId;
    j["amount"] = moneyToJson(amount);
    j["date"] = Fmt::iso(date).toStdString();
    j["reason"] = reason.toStdString();
    return j;
}

ReconLine ReconLine::fromJson(const Json &json)
{
    ReconLine l;
    l.date = jr::dt(jr::at(json, "date"));
    l.doc = jr::s(jr::firstOf(json, {"doc", "document"}));
    l.description = jr::s(jr::at(json, "description"));
    l.debit = jr::m(jr::at(json, "debit"));
    l.credit = jr::m(jr::at(json, "credit"));
    l.balance = jr::m(jr::at(json, "balance"));
    return l;
}

ReconEvent ReconEvent::fromJson(const Json &json)
{
    ReconEvent e;
    e.at = jr::dt(jr::at(json, "at"));
    // Not kept, but an unreadable amount still fails the event.
    jr::mn(jr::at(json, "counterparty_closing"));
    jr::mn(jr::at(json, "difference"));
    return e;
}

ReconAct ReconAct::fromJson(const Json &json)
{
    const Json snapshot = jr::map(jr::at(json, "snapshot"));
    Json merged = snapshot;
    if (json.is_object()) {
        // Null members are skipped so that they cannot erase a frozen figure. With a snapshot
        // closing of 100, a top-level null keeps 100 and a top-level 120 replaces it.
        for (auto it = json.begin(); it != json.end(); ++it)
            if (it.key() != "snapshot" && !it.value().is_null())
                merged[it.key()] = it.value();
    }

    // The merge above replaces the counterparty as a whole, so the party is rebuilt from the
    // untouched snapshot, member by member. A top-level object carrying just a new name thus keeps
    // the frozen remaining members. Here a top-level null does replace the frozen value.
    const Json &snapshotParty = jr::at(snapshot, "counterparty");
    Json party;
    if (snapshotParty.is_object()) {
        party = snapshotParty;
        const Json top = jr::map(jr::at(json, "counterparty"));
        for (auto it = top.begin(); it != top.end(); ++it)
            party[it.key()] = it.value();
    } else {
        party = jr::at(json, "counterparty");
    }

    ReconAct a;
    a.id = jr::in(jr::at(json, "id"));
    a.number = jr::s(jr::at(merged, "number"));
    const Json &type = jr::at(merged, "type");
    // The act's own type comes first, then the party's, then "customer".
    a.type = jr::s(type.is_null() ? jr::at(party, "type") : type, QStringLiteral("customer"));
    a.counterparty = PackParty::fromJson(party);
    a.company = companyOf(jr::at(merged, "company"));
    a.from = jr::dt(jr::firstOf(merged, {"from", "period_from"})).value_or(Clock::current().now());
    // Depends on from being set already: an act without an end date ends where it starts, and one
    // without either date has both at the time of decoding.
    a.to = jr::dt(jr::firstOf(merged, {"to", "period_to"})).value_or(a.from);
    a.opening = jr::m(jr::at(merged, "opening"));
    a.lines = jr::listOf(jr::at(merged, "lines"), ReconLine::fromJson);
    // The totals are the server's own and are not summed from the lines.
    const Json &turnover = jr::at(merged, "turnover");
    a.debit = jr::m(jr::at(turnover, "debit"));
    a.credit = jr::m(jr::at(turnover, "credit"));
    a.closing = jr::m(jr::at(merged, "closing"));
    a.closingSide = jr::s(jr::at(merged, "closing_side"));
    a.currency = jr::s(jr::at(merged, "currency"), QStringLiteral("UZS"));
    // An act without an id is a preview, whatever status it claims.
    if (jr::at(json, "id").is_null()) {
        a.status = ReconStatus::Preview;
    } else {
        // Read from the top level, not from merged, so a status frozen in the snapshot has no
        // effect. A saved act without a status counts as a draft.
        const Json &status = jr::at(json, "status");
        a.status = status.is_null() ? ReconStatus::Draft : parse<ReconStatus>(status);
    }
    a.counterpartyClosing = jr::mn(jr::at(json, "counterparty_closing"));
    a.difference = jr::mn(jr::at(json, "difference"));
    a.comment = jr::s(jr::at(json, "comment"));
    a.createdBy = jr::name(jr::at(json, "created_by"));
    a.createdAt = jr::dt(jr::at(json, "created_at"));
    const Json &check = jr::at(merged, "check");
    // A missing or empty check passes. Once the check has members, "ok" must be true:
    // {"difference": 5} alone fails it.
    a.checkOk = !check.is_object() || check.empty() || jr::b(jr::at(check, "ok"));
    a.checkDifference = jr::mn(jr::at(check, "difference"));
    a.signNote = jr::s(jr::at(merged, "sign_note"));
    a.stale = jr::b(jr::at(json, "stale"));
    a.currentClosing = jr::mn(jr::at(json, "current_closing"));
    // Absence means the snapshot is fine, so the key is tested first; the boolean rule alone would
    // read a missing flag as false.
    a.snapshotOk = has(json, "snapshot_ok") ? jr::b(jr::at(json, "snapshot_ok")) : true;
    a.events = jr::listOf(jr::at(json, "events"), ReconEvent::fromJson);
    return a;
}

} // namespace orv
