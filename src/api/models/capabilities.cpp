/*
 * Turns the server's capability answer into a Capabilities value and answers questions about
 * rights from it. fromJson fills the security block, features, permissions, device state, lock
 * policy and lists once; the later queries only read those fields. Almost every right goes through
 * Capabilities::flag or option, which look up a feature and then a key and hand back the caller's
 * fallback when either is absent, so the fallback decides what a silent server means. Rules such
 * as moneyKinds and journalKinds combine these answers with the user's roles. signature condenses
 * the rights into one comparable text, and compareVersions serves the contract check.
 */
#include "api/models/capabilities.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"

#include <algorithm>

namespace orv {

namespace {

QString capabilityText(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A version part as a canonical digit string (no leading zeros) so parts of any length compare
// exactly; a part that is no whole number counts as "0".
QString versionPart(QStringView part)
{
    // An empty part, as in "1..2", has no digit to keep, and the loop bound below relies on at
    // least one character.
    if (part.isEmpty())
        return QStringLiteral("0");
    for (QChar c : part)
        if (!isAsciiDigit(c.unicode()))
            return QStringLiteral("0");
    // Stops before the last character, so "007" becomes "7" while "000" still leaves "0" rather
    // than an empty text.
    qsizetype k = 0;
    while (k < part.size() - 1 && part[k] == u'0')
        ++k;
    return part.mid(k).toString();
}

// Both texts must come from versionPart: without leading zeros the longer number is the larger, so
// "12" beats "9" by length and only equal lengths need a character comparison. No conversion to an
// integer takes place, so a very long part cannot overflow.
int compareParts(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The limits are applied after the fallback, so they bound the default too. floor must not exceed
// ceiling, which std::clamp requires.
qint64 clamped(const Json &v, qint64 fallback, qint64 floor, qint64 ceiling)
{
    return std::clamp(jr::i(v, fallback), floor, ceiling);
}

// Accepts both shapes of a feature: a bare value sets only the enabled state, while an object also
// brings switches and settings. With a bare value flags and options stay empty, so later lookups
// return the caller's fallback.
Feature featureOf(const Json &value)
{
    Feature f;
    if (!value.is_object()) {
        f.enabled = jr::b(value);
        return f;
    }
    f.enabled = jr::b(jr::at(value, "enabled"));
    // Sorts the members by JSON type: booleans become flags and strings become options. Numbers,
    // nulls, arrays and nested objects are dropped, so asking for such a key gives the fallback.
    // "enabled" is kept out of flags because it has its own field.
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() == "enabled")
            continue;
        if (it->is_boolean())
            f.flags.insert(capabilityText(it.key()), it->get<bool>());
        else if (it->is_string())
            f.options.insert(capabilityText(it.key()), capabilityText(it->get_ref<const std::string &>()));
    }
    return f;
}

// A list of {code, label} items as an ordered map; a repeated code keeps its place, the last label wins.
OrderedMap<QString> labelMap(const Json &v)
{
    OrderedMap<QString> out;
    for (const Json &item : jr::list(v))
        out.insert(jr::s(jr::at(item, "code")), jr::s(jr::at(item, "label")));
    return out;
}

using jr::textList;

const char *boolText(bool b)
{
    return b ? "true" : "false";
}

} // namespace

// The shorter version is padded with "0", so "0.12.0" equals "0.12". For "0.9" the first parts
// tie, then "9" is shorter than "12" and the result is -1. The first differing part decides,
// whatever follows it.
int compareVersions(const QString &version)
{
    const QStringList given = version.split(u'.');
    const QString client =
        QString::fromLatin1(kClientContractVersion.data(), qsizetype(kClientContractVersion.size()));
    const QStringList ours = client.split(u'.');
    const qsizetype n = std::max(given.size(), ours.size());
    for (qsizetype k = 0; k < n; ++k) {
        const QString a = k < given.size() ? versionPart(given[k]) : QStringLiteral("0");
        const QString b = k < ours.size() ? versionPart(ours[k]) : QStringLiteral("0");
        if (const int c = compareParts(a, b); c != 0)
            return c;
    }
    return 0;
}

bool Feature::flag(const QString &key, bool fallback) const
{
    return flags.valueOr(key, fallback);
}

QString Feature::option(const QString &key, const QString &fallback) const
{
    return options.valueOr(key, fallback);
}

LockPolicy LockPolicy::fromJson(const Json &json)
{
    const Json m = jr::map(json);
    LockPolicy p;
    p.pinLength = jr::i(jr::at(m, "pin_length"), 6);
    // The arguments are default, lowest and highest: an idle time of 5 becomes 60 and one of 10000
    // becomes 3600, while a missing value takes 300.
    p.idleLockSeconds = clamped(jr::at(m, "idle_lock_seconds"), 300, 60, 3600);
    p.maxPinAttempts = clamped(jr::at(m, "max_pin_attempts"), 5, 3, 10);
    p.pinBlockMinutes = clamped(jr::at(m, "pin_block_minutes"), 15, 5, 1440);
    p.ticketTtlSeconds = clamped(jr::at(m, "ticket_ttl_seconds"), 300, 60, 3600);
    p.sessionHours = jr::i(jr::at(m, "session_hours"), 12);
    return p;
}

SecurityInfo SecurityInfo::fromJson(const Json &json)
{
    const Json m = jr::map(json);
    SecurityInfo s;
    s.bankOnly = jr::b(jr::at(m, "bank_only"));
    // Only a JSON number sets the wallet account; for anything else the optional stays empty,
    // which keeps "no wallet" apart from an id of 0.
    if (const Json &w = jr::at(m, "wallet_account_id"); w.is_number())
        s.walletAccountId = jr::in(w);
    s.pinMode = jr::s(jr::at(m, "pin_mode"), QStringLiteral("device"));
    s.faceRequired = jr::b(jr::at(m, "face_required"));
    s.faceEnrolled = jr::b(jr::at(m, "face_enrolled"));
    s.firms = textList(jr::at(m, "firms"));
    for (const Json &firm : jr::list(jr::at(m, "firm_list")))
        s.firmList.append(FirmInfo::fromJson(firm));
    s.outflowPhoneConfirm = jr::b(jr::at(m, "outflow_phone_confirm"));
    return s;
}

// Exact comparison with the server's mode text; the default mode "device" therefore answers false,
// and so does any unknown mode.
bool SecurityInfo::zarvi() const
{
    return pinMode == u"zarvi";
}

// Each member is read on its own, so the order of most steps is free. What the answer leaves out
// keeps a default that the queries below interpret, above all an empty features map and an absent
// user.
Capabilities Capabilities::fromJson(const Json &json)
{
    Capabilities c;
    c.security = SecurityInfo::fromJson(jr::at(json, "security"));
    // Anything but an object leaves the map empty, which readsCounterparties and readsBank take as
    // a server that sends no features.
    if (const Json &features = jr::at(json, "features"); features.is_object())
        for (auto it = features.begin(); it != features.end(); ++it)
            c.features.insert(capabilityText(it.key()), featureOf(it.value()));
    // Repeated permissions are kept once, at their first place, so a duplicate does not alter the
    // signature.
    for (const QString &p : textList(jr::at(json, "permissions")))
        if (!c.permissions.contains(p))
            c.permissions.append(p);
    c.minClientBuild = jr::i(jr::at(json, "min_client_build"));
    c.schemaVersion = jr::i(jr::at(json, "schema_version"), 1);
    c.contractVersion = jr::s(jr::at(json, "contract_version"));
    c.permissionsVersion = jr::s(jr::at(json, "permissions_version"));
    c.serverVersion = jr::s(jr::at(json, "server_version"));
    c.businessDate = jr::dt(jr::at(json, "business_date"));
    // The user stays empty unless an object is sent; restrictedCashier then answers false.
    if (const Json &user = jr::at(json, "user"); user.is_object())
        c.user = UserInfo::fromJson(user);
    const Json device = jr::map(jr::at(json, "device"));
    c.deviceRegistered = jr::b(jr::at(device, "registered"));
    c.pinSet = jr::b(jr::at(device, "pin_set"));
    c.deviceStatus = jr::s(jr::at(device, "status"), QStringLiteral("active"));
    c.policy = LockPolicy::fromJson(jr::at(json, "policy"));
    // Two key names are accepted for the start date, and likewise for its lock below.
    c.startDate = jr::dt(jr::firstOf(json, {"start_date", "go_live_date"}));
    c.startDateLocked = jr::b(jr::firstOf(json, {"start_date_locked", "go_live_approved"}));
    for (const Json &box : jr::list(jr::at(json, "cashboxes")))
        c.cashboxes.append(Ref{jr::i(jr::at(box, "id")), jr::s(jr::at(box, "name"))});
    c.operationTypes = labelMap(jr::at(json, "operation_types"));
    c.methods = labelMap(jr::at(json, "methods"));
    return c;
}

// A feature the server did not name counts as switched off here, whereas flag and option return
// their fallback for it.
bool Capabilities::enabled(const QString &feature) const
{
    const Feature *f = features.find(feature);
    return f && f->enabled;
}

// The fallback covers two cases: an unknown feature, and a known one without this key. For
// {"money": {"enabled": false, "can_create": true}} the flag can_create still reads true.
bool Capabilities::flag(const QString &feature, const QString &key, bool fallback) const
{
    const Feature *f = features.find(feature);
    return f ? f->flag(key, fallback) : fallback;
}

QString Capabilities::option(const QString &feature, const QString &key, const QString &fallback) const
{
    const Feature *f = features.find(feature);
    return f ? f->option(key, fallback) : fallback;
}

bool Capabilities::can(const QString &permission) const
{
    return permissions.contains(permission);
}

// True for a user who has roles but none of the three listed ones; a single listed role lifts the
// restriction even beside others. Without a user or roles the answer is false, and the fallbacks
// built on it take their unrestricted value.
bool Capabilities::restrictedCashier() const
{
    if (!user || user->roles.isEmpty())
        return false;
    for (const QString &r : user->roles)
        if (r == u"accountant" || r == u"director" || r == u"super_admin")
            return false;
    return true;
}

// The fallback true means that only an explicit can_create of false withholds posting.
bool Capabilities::canPostMoney() const
{
    return flag(QStringLiteral("money"), QStringLiteral("can_create"), true);
}

bool Capabilities::canOwnerMoney() const
{
    return flag(QStringLiteral("money"), QStringLiteral("owner_money"), true);
}

// The cashbox count matters only for a restricted cashier; other users need just the right to
// post.
bool Capabilities::canTransfer() const
{
    return canPostMoney() && (!restrictedCashier() || cashboxes.size() >= 2);
}

bool Capabilities::canReverse() const
{
    return flag(QStringLiteral("money"), QStringLiteral("can_reverse"), true);
}

bool Capabilities::canRefund() const
{
    return flag(QStringLiteral("money"), QStringLiteral("can_refund"), true);
}

// The order of the offer calls is the order of the result, so moving one moves the form's choice.
// Posting and the owner's money are separate rights: with post false and owner true, Inflow gives
// just OwnerIn and Outflow just OwnerOut.
std::vector<OperationType> Capabilities::moneyKinds(Direction direction) const
{
    const bool post = canPostMoney();
    const bool owner = canOwnerMoney();
    std::vector<OperationType> out;
    const auto offer = [&out](OperationType type, bool allowed) {
        if (allowed)
            out.push_back(type);
    };
    if (direction == Direction::Inflow) {
        offer(OperationType::CustomerIn, post && readsCounterparties(CounterpartyType::Customer));
        offer(OperationType::SupplierRefundIn, post && readsCounterparties(CounterpartyType::Supplier));
        offer(OperationType::OtherIn, post);
        offer(OperationType::OwnerIn, owner);
    } else {
        offer(OperationType::SupplierOut, post && readsCounterparties(CounterpartyType::Supplier));
        offer(OperationType::ExpenseOut, post);
        // The bank's own fee leaves a bank account only.
        offer(OperationType::BankFeeOut, post && bankOut());
        offer(OperationType::OtherOut, post);
        offer(OperationType::OwnerOut, owner);
    }
    return out;
}

// Asks moneyKinds for both directions instead of repeating its rules, so the two cannot disagree.
// Kinds that neither list holds, such as TransferOut or SalaryOut, always answer false.
bool Capabilities::offersMoneyKind(OperationType type) const
{
    for (Direction d : {Direction::Inflow, Direction::Outflow}) {
        const std::vector<OperationType> kinds = moneyKinds(d);
        if (std::find(kinds.begin(), kinds.end(), type) != kinds.end())
            return true;
    }
    return false;
}

bool Capabilities::readsCounterparties(CounterpartyType type) const
{
    // A server that sends no features leaves every choice to its refusals.
    const bool open = features.isEmpty();
    // Customers are readable through either of two features, since a money entry can name one.
    // Owner ignores the open case and follows the owner's money right.
    switch (type) {
    case CounterpartyType::Customer:
        return open || enabled(QStringLiteral("money")) || enabled(QStringLiteral("customers"));
    case CounterpartyType::Supplier:
        return open || enabled(QStringLiteral("suppliers"));
    case CounterpartyType::Employee:
        return open || enabled(QStringLiteral("payroll"));
    case CounterpartyType::Owner:
        return canOwnerMoney();
    case CounterpartyType::Other:
        return false;
    }
    // Reached only by a value that no case names.
    return false;
}

// Without features the role decides; once any feature is sent, a missing "bank" entry means no
// access.
bool Capabilities::readsBank() const
{
    return features.isEmpty() ? !restrictedCashier() : enabled(QStringLiteral("bank"));
}

// Starts from the full list in display order and drops only the bank fee and the two supplier
// kinds. With "money" as the sole feature sent, neither bank nor suppliers is readable, so 15 of
// the 18 kinds remain. A new operation type must be added to this list to appear in the filter.
std::vector<OperationType> Capabilities::journalKinds() const
{
    const bool bank = readsBank();
    const bool suppliers = readsCounterparties(CounterpartyType::Supplier);
    std::vector<OperationType> out;
    for (OperationType type :
         {OperationType::CustomerIn, OperationType::CustomerRefund, OperationType::SupplierOut,
          OperationType::SupplierRefundIn, OperationType::ExpenseOut, OperationType::BankFeeOut,
          OperationType::OtherIn, OperationType::OtherOut, OperationType::SalaryOut, OperationType::AdvanceOut,
          OperationType::AdvanceReturnIn, OperationType::OwnerIn, OperationType::OwnerOut,
          OperationType::TransferOut, OperationType::TransferIn, OperationType::OpeningBalance,
          OperationType::LegacyIn, OperationType::LegacyOut}) {
        if (type == OperationType::BankFeeOut && !bank)
            continue;
        if ((type == OperationType::SupplierOut || type == OperationType::SupplierRefundIn) && !suppliers)
            continue;
        out.push_back(type);
    }
    return out;
}

// Unset is offered in both cases, so entries without a method can still be filtered.
std::vector<PayMethod> Capabilities::journalMethods() const
{
    if (!readsBank())
        return {PayMethod::Cash, PayMethod::Unset};
    return {PayMethod::Cash, PayMethod::Card, PayMethod::Bank, PayMethod::Click, PayMethod::Offset, PayMethod::Unset};
}

bool Capabilities::canCreateExpenses() const
{
    return flag(QStringLiteral("expenses"), QStringLiteral("can_create"), true);
}

// The referral and notification switches use the default fallback false: unlike the money rights,
// they must be granted explicitly.
bool Capabilities::referralPolicy() const
{
    return flag(QStringLiteral("referrals"), QStringLiteral("policy"));
}

bool Capabilities::referralApprove() const
{
    return flag(QStringLiteral("referrals"), QStringLiteral("approve"));
}

bool Capabilities::referralSettle() const
{
    return flag(QStringLiteral("referrals"), QStringLiteral("settle"));
}

bool Capabilities::referralReview() const
{
    return flag(QStringLiteral("referrals"), QStringLiteral("review"));
}

bool Capabilities::notifyManage() const
{
    return flag(QStringLiteral("customer_notifications"), QStringLiteral("manage"));
}

// Falls back in steps: the expenses' own can_pay, then the money feature's can_create, then true.
// An explicit can_pay wins over both.
bool Capabilities::canPayExpenses() const
{
    return flag(QStringLiteral("expenses"), QStringLiteral("can_pay"),
                flag(QStringLiteral("money"), QStringLiteral("can_create"), true));
}

bool Capabilities::expensePayOwnCashboxOnly() const
{
    // The role matters only when pay_accounts is absent; a sent value decides alone, and anything
    // but "own_cashbox" means no limit to the own cashbox.
    const QString fallback = restrictedCashier() ? QStringLiteral("own_cashbox") : QStringLiteral("any");
    return option(QStringLiteral("expenses"), QStringLiteral("pay_accounts"), fallback) == u"own_cashbox";
}

// A salary, an advance or a supplier's bill is paid by posting money: a role that posts none pays none,
// whatever the section's own switch says.
bool Capabilities::canPayPayroll() const
{
    // An absent can_pay follows "amounts", so a user denied the sums does not pay by default. With
    // can_pay true but money can_create false the result is still false.
    return flag(QStringLiteral("payroll"), QStringLiteral("can_pay"),
                flag(QStringLiteral("payroll"), QStringLiteral("amounts"), true)) &&
           canPostMoney();
}

bool Capabilities::canPaySuppliers() const
{
    // Without an explicit switch a restricted cashier pays no suppliers, and the posting right is
    // needed in either case.
    return flag(QStringLiteral("suppliers"), QStringLiteral("can_pay"), !restrictedCashier()) && canPostMoney();
}

bool Capabilities::bankOut() const
{
    return flag(QStringLiteral("money"), QStringLiteral("bank_out"), !restrictedCashier());
}

bool Capabilities::bankReceive() const
{
    return flag(QStringLiteral("bank"), QStringLiteral("receive"),
                flag(QStringLiteral("money"), QStringLiteral("can_create"), true));
}

// Applies only in the "zarvi" mode. A missing PIN is enough; a missing face counts only when the
// server requires one.
bool Capabilities::zarviSetupMissing() const
{
    return security.zarvi() && (!pinSet || (security.faceRequired && !security.faceEnrolled));
}

// A permissions version from the server stands in for the content. Otherwise the text is built
// from permissions, enabled states and flags: permissions b and a with money switched on and
// can_create true give "s:a|b#money=true,can_create:true". The prefixes "v:" and "s:" keep the two
// forms from ever being equal.
QString Capabilities::signature() const
{
    if (!permissionsVersion.isEmpty())
        return QStringLiteral("v:") + permissionsVersion;
    QStringList perms = permissions;
    // Permissions, features and flags are each sorted, so the same rights sent in another order do
    // not look like a change.
    std::sort(perms.begin(), perms.end());
    // Holds pointers into features, which spares copying each Feature; they are valid because
    // features does not change during this call.
    std::vector<const std::pair<QString, Feature> *> sorted;
    for (const auto &e : features)
        sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](auto *a, auto *b) { return a->first < b->first; });
    QStringList entries;
    for (const auto *e : sorted) {
        QString entry = e->first + u'=' + QLatin1String(boolText(e->second.enabled));
        std::vector<std::pair<QString, bool>> flags(e->second.flags.begin(), e->second.flags.end());
        std::sort(flags.begin(), flags.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[name, on] : flags)
            entry += u',' + name + u':' + QLatin1String(boolText(on));
        entries.append(entry);
    }
    return QStringLiteral("s:") + perms.join(u'|') + u'#' + entries.join(u';');
}

// The empty check comes first because compareVersions reads an empty text as "0" and would call it
// older.
bool Capabilities::contractOlderThan() const
{
    return !contractVersion.isEmpty() && compareVersions(contractVersion) < 0;
}

} // namespace orv
