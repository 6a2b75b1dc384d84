/*
 * Reads a bank reconciliation from the server's JSON and answers questions about its outcome.
 * BankReconciliation::fromJson fills the totals and passes the two lists to
 * ReconUnmatched::fromJson and ReconOutstanding::fromJson. The totals are optional, so a figure
 * the server did not give stays distinct from zero. The query methods work only on the fields
 * already read, and statementBalances() is the one that calculates, as a substitute for a missing
 * verdict.
 */
#include "api/models/bank_recon.h"

#include "api/json_rules.h"
#include "platform/clock.h"

namespace orv {

ReconUnmatched ReconUnmatched::fromJson(const Json &json)
{
    ReconUnmatched u;
    u.lineId = jr::i(jr::at(json, "line_id"));
    const auto date = jr::dt(jr::at(json, "date"));
    u.date = date ? *date : Clock::current().now();
    u.amount = jr::m(jr::at(json, "amount"));
    u.direction = parse<Direction>(jr::at(json, "direction"));
    u.unmatched = jr::mn(jr::at(json, "unmatched"));
    u.ageDays = jr::i(jr::at(json, "age_days"));
    u.docNumber = jr::s(jr::at(json, "doc_number"));
    u.counterparty = jr::name(jr::at(json, "counterparty"));
    u.category = jr::s(jr::at(json, "category"), QStringLiteral("unmatched"));
    u.reason = jr::s(jr::at(json, "reason"));
    u.owner = jr::name(jr::at(json, "owner"));
    return u;
}

ReconOutstanding ReconOutstanding::fromJson(const Json &json)
{
    ReconOutstanding o;
    o.number = jr::s(jr::at(json, "number"));
    // The date stays null when it is missing; unlike in ReconUnmatched, the current time does not
    // stand in for it.
    o.date = jr::dt(jr::at(json, "date"));
    o.direction = parse<Direction>(jr::at(json, "direction"));
    o.amount = jr::m(jr::at(json, "amount"));
    o.unmatched = jr::mn(jr::at(json, "unmatched"));
    o.reason = jr::s(jr::at(json, "reason"));
    o.owner = jr::name(jr::at(json, "owner"));
    o.ageDays = jr::i(jr::at(json, "age_days"));
    return o;
}

// Compares the exact status code. A missing status is read as "unreconciled", which satisfies
// neither this method nor unconfirmed().
bool BankReconciliation::reconciled() const
{
    return status == u"reconciled";
}

bool BankReconciliation::unconfirmed() const
{
    return status == u"statement_balance_unconfirmed";
}

bool BankReconciliation::approved() const
{
    return approvedBy.has_value() || approvedAt.has_value();
}

// A verdict of "ok" or "mismatch" is returned without looking at the figures. A null
// statementCheck equals neither text, so it goes on to the sum, as does any other code. With
// opening 100, in 50, out 30 and closing 120 the result is true; with closing 121 it is false.
std::optional<bool> BankReconciliation::statementBalances() const
{
    if (statementCheck == u"ok")
        return true;
    if (statementCheck == u"mismatch")
        return false;
    // The four figures are dereferenced below, so each must be present. A missing one gives null
    // rather than counting as zero, which could report a false mismatch.
    if (!statementOpening || !statementClosing || !statementIn || !statementOut)
        return std::nullopt;
    return *statementOpening + *statementIn - *statementOut == *statementClosing;
}

BankReconciliation BankReconciliation::fromJson(const Json &json)
{
    BankReconciliation r;
    r.statementOpening = jr::mn(jr::at(json, "statement_opening"));
    r.statementClosing = jr::mn(jr::at(json, "statement_closing"));
    r.statementIn = jr::mn(jr::at(json, "statement_in"));
    r.statementOut = jr::mn(jr::at(json, "statement_out"));
    r.bookOpening = jr::mn(jr::at(json, "book_opening"));
    r.bookClosing = jr::mn(jr::at(json, "book_closing"));
    r.unmatched = jr::listOf(jr::at(json, "unmatched"), &ReconUnmatched::fromJson);
    r.inTransit = jr::mn(jr::at(json, "in_transit"));
    r.feesUnposted = jr::mn(jr::at(json, "fees_unposted"));
    r.difference = jr::mn(jr::at(json, "difference"));
    r.status = jr::s(jr::at(json, "status"), QStringLiteral("unreconciled"));
    r.statementCheck = jr::sn(jr::at(json, "statement_check"));
    r.statementLines = jr::in(jr::at(json, "statement_lines"));
    // Only the object form carries a net total; a plain value here is not read at all.
    r.unmatchedTotal = jr::mn(jr::at(jr::at(json, "unmatched_total"), "net"));
    r.outstanding = jr::listOf(jr::at(json, "outstanding"), &ReconOutstanding::fromJson);
    const Json &outstandingTotal = jr::at(json, "outstanding_total");
    // The total is accepted in two forms, an object with a "net" member or a plain amount.
    r.outstandingTotal =
        jr::mn(outstandingTotal.is_object() ? jr::at(outstandingTotal, "net") : outstandingTotal);
    r.formula = jr::s(jr::at(json, "formula"));
    const Json &approved = jr::at(json, "approved");
    // A null or plain value under approved leaves both approval members null, and approved() is
    // then false.
    if (approved.is_object()) {
        r.approvedBy = jr::name(jr::at(approved, "by"));
        r.approvedAt = jr::dt(jr::at(approved, "at"));
    }
    r.observedVsBook = jr::mn(jr::at(json, "observed_vs_book"));
    return r;
}

} // namespace orv
