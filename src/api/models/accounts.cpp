/*
 * Decodes cashboxes, bank accounts and cash shifts, and decides which accounts a form that moves
 * money may offer. Cashboxes and bank accounts become the same Account type through separate
 * decoders; each fills the fields its kind has and leaves the others at their defaults.
 * selectableAccounts then filters the loaded lists by the flags those decoders set and by the
 * user's capabilities, and tillPendingText words a till's difference that is not yet approved.
 */
#include "api/models/accounts.h"

#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/clock.h"

namespace orv {

namespace {

// Permission-like flags the server leaves out for the common case: absent or null means yes.
bool flagOrTrue(const Json &v)
{
    return v.is_null() ? true : jr::b(v);
}

} // namespace

OpenShift OpenShift::fromJson(const Json &json)
{
    OpenShift s;
    s.openedBy = jr::name(jr::at(json, "opened_by"));
    s.id = jr::i(jr::at(json, "id"));
    s.openedAt = jr::dt(jr::at(json, "opened_at"));
    s.openingBalance = jr::m(jr::at(json, "opening_balance"));
    s.cashIn = jr::m(jr::at(json, "in"));
    s.cashOut = jr::m(jr::at(json, "out"));
    // Read as sent, not recomputed from the three amounts above.
    s.expected = jr::m(jr::at(json, "expected"));
    return s;
}

// The field `kind` keeps its default "bank" here, so a cashbox must be recognised by ref.type, as
// isCash does. The receive and pay flags also stay true, since only bank accounts read them.
Account Account::fromCashbox(const Json &json)
{
    Account a;
    a.ref.type = AccountType::Cashbox;
    a.ref.id = jr::i(jr::at(json, "id"));
    a.ref.name = jr::s(jr::at(json, "name"));
    a.balance = jr::m(jr::at(json, "balance"));
    a.currency = jr::s(jr::at(json, "currency"), QStringLiteral("UZS"));
    a.isActive = flagOrTrue(jr::at(json, "is_active"));
    a.canUse = flagOrTrue(jr::at(json, "can_use"));
    a.pendingDiff = jr::m(jr::at(json, "pending_diff"));
    // Without a shift object openShift stays empty, and shiftClosed then reports true for as long
    // as shiftsKept is set.
    if (const Json &shift = jr::at(json, "open_shift"); shift.is_object())
        a.openShift = OpenShift::fromJson(shift);
    const Json &cashiers = jr::at(json, "cashiers");
    if (cashiers.is_array()) {
        // Names and refs are appended together and a non-object entry is skipped for both, so the
        // same index in the two lists means the same cashier.
        for (const Json &c : cashiers) {
            if (!c.is_object())
                continue;
            const QString name = jr::s(jr::firstOf(c, {"full_name", "name"}));
            a.cashiers.append(name);
            a.cashierRefs.push_back(Ref{jr::i(jr::at(c, "id")), name});
        }
    }
    return a;
}

// "can_use" is not read for a bank account, so canUse stays true and the test in
// selectableAccounts passes; what limits a bank account there is can_receive and can_pay.
Account Account::fromBank(const Json &json)
{
    Account a;
    a.ref.type = AccountType::Bank;
    a.ref.id = jr::i(jr::at(json, "id"));
    a.ref.name = jr::s(jr::at(json, "name"));
    a.balance = jr::m(jr::at(json, "balance"));
    a.currency = jr::s(jr::at(json, "currency"), QStringLiteral("UZS"));
    a.isActive = flagOrTrue(jr::at(json, "is_active"));
    a.bankName = jr::s(jr::at(json, "bank_name"));
    a.accountMasked = jr::s(jr::at(json, "account_masked"));
    a.mfo = jr::s(jr::at(json, "mfo"));
    // The server hides a balance by sending it as null; an absent key is just an older answer.
    const bool balanceSentAsNull =
        jr::has(json, "balance") && jr::at(json, "balance").is_null();
    // Either sign is enough: a null balance hides it without the flag, while an answer with
    // neither key leaves it shown.
    a.balanceHidden = jr::b(jr::at(json, "balance_hidden")) || balanceSentAsNull;
    a.canReceive = flagOrTrue(jr::at(json, "can_receive"));
    a.canPay = flagOrTrue(jr::at(json, "can_pay"));
    a.kind = jr::s(jr::at(json, "kind"), QStringLiteral("bank"));
    return a;
}

// The comparison ignores case, so "uzs" counts as well.
bool Account::isUzs() const
{
    if (ecmaTrimmed(currency).isEmpty())
        return true;
    return currency.toUpper() == u"UZS";
}

// Currency is tested first because it overrides the rest: even a cashbox in another currency is
// view-only. A soʻm bank account is view-only when both flags are off; one that can only receive
// is not.
bool Account::viewOnly() const
{
    if (!isUzs())
        return true;
    if (isCash() || canReceive)
        return false;
    return !canPay;
}

Shift Shift::fromJson(const Json &json)
{
    Shift s;
    s.id = jr::i(jr::at(json, "id"));
    // A shift sent without a status counts as open; any status other than "open" counts as closed.
    s.isOpen = jr::s(jr::at(json, "status"), QStringLiteral("open")) == u"open";
    auto openedAt = jr::dt(jr::at(json, "opened_at"));
    s.openedAt = openedAt ? *openedAt : Clock::current().now();
    s.openedBy = jr::name(jr::at(json, "opened_by"));
    s.openingBalance = jr::m(jr::at(json, "opening_balance"));
    s.cashIn = jr::m(jr::at(json, "cash_in"));
    s.cashOut = jr::m(jr::at(json, "cash_out"));
    s.expectedBalance = jr::m(jr::at(json, "expected_balance"));
    // Stays optional so that a shift without a difference figure can be told from one whose count
    // matched exactly, which is zero.
    s.diff = jr::mn(jr::at(json, "diff"));
    s.cashboxId = jr::i(jr::at(json, "cashbox_id"));
    s.closedAt = jr::dt(jr::at(json, "closed_at"));
    s.closedBy = jr::name(jr::at(json, "closed_by"));
    // Only an object can carry an id; in any other form the closer's id stays empty.
    if (const Json &closer = jr::at(json, "closed_by"); closer.is_object())
        s.closedById = jr::in(jr::at(closer, "id"));
    s.actualBalance = jr::mn(jr::at(json, "actual_balance"));
    s.diffReason = jr::s(jr::at(json, "diff_reason"));
    s.diffStatus = jr::s(jr::at(json, "diff_status"));
    return s;
}

// Cashboxes are gathered first, and each early return hands back what has been gathered so far, so
// bank-only mode together with `cashOnly` gives an empty list. A given `ownRight` replaces the
// capability both ways: false refuses bank accounts even to a user who may post to them.
std::vector<Account> selectableAccounts(const Capabilities &caps, const std::vector<Account> &cashboxes,
                                        const std::vector<Account> &banks, bool incoming, bool cashOnly,
                                        std::optional<bool> ownRight)
{
    std::vector<Account> out;
    const bool bankOnly = caps.security.bankOnly;
    if (!bankOnly) {
        for (const Account &a : cashboxes)
            if (a.isActive && a.canUse && a.isUzs())
                out.push_back(a);
    }
    // A cashier works with their own cashboxes only: no bank account, in or out.
    if (cashOnly || caps.restrictedCashier())
        return out;
    // The capability does not depend on the account: without it no bank account is offered.
    if (!(ownRight ? *ownRight : incoming ? caps.bankReceive() : caps.bankOut()))
        return out;
    // Stays empty outside bank-only mode, and then no account is dropped for its id.
    const std::optional<qint64> wallet = bankOnly ? caps.security.walletAccountId : std::nullopt;
    for (const Account &a : banks) {
        if (!a.isActive || !a.canUse || !a.isUzs())
            continue;
        // The flag follows the direction of the move: an account that can receive but not pay is
        // offered for money in and skipped for money out.
        if (!(incoming ? a.canReceive : a.canPay))
            continue;
        if (wallet && a.ref.id == *wallet)
            continue;
        out.push_back(a);
    }
    return out;
}

QString tillPendingText(const Money &pending)
{
    if (pending.isZero())
        return QString();
    // The wording carries the direction, so the amount is shown without its sign: −15 000 reads as
    // a shortage of 15 000.
    return orv::tr(pending.isNegative() ? "a.cash.pending.short" : "a.cash.pending.surplus",
                   {{"amount", Fmt::som(pending.abs())}});
}

QString tillPendingText(const QString &till, const Money &pending)
{
    // An empty line is returned as it is, so a till with nothing waiting does not leave its bare
    // name on the screen.
    const QString line = tillPendingText(pending);
    if (line.isEmpty() || till.isEmpty())
        return line;
    return till + QStringLiteral(" · ") + line;
}

} // namespace orv
