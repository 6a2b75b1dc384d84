/*
 * Turns the JSON of referrals, reward policies and rewards into plain value structs, and a policy
 * draft back into JSON. The `fromJson` functions read field by field with the `jr` helpers and
 * give a fallback text where the header gives the member a non-empty default.
 * `ReferralRewardRow::fromJson` builds its history through `ReferralRewardEvent::fromJson`, so a
 * failure in one event leaves no row at all. The `can...` checks then work only on the two status
 * texts stored by that parse.
 */
#include "api/models/referral.h"

#include "api/json_rules.h"
#include "money/format.h"

namespace orv {

namespace {

// True exactly for the JSON value true.
bool strictReferralFlag(const Json &v)
{
    // The type test has to come first, because `get<bool>()` throws on a value of another type.
    // The number 1 and the text "true" both count as false.
    return v.is_boolean() && v.get<bool>();
}

// Null when absent or null, otherwise the integer rule (0 for a text that is no number).
std::optional<qint64> presentInt(const Json &v)
{
    // Keeps "no id" apart from the id 0: null gives an empty optional, while the text "abc" gives
    // 0.
    if (v.is_null())
        return std::nullopt;
    return jr::i(v);
}


} // namespace

QDebug operator<<(QDebug debug, ReferralMode mode)
{
    // Indexed by the numeric value of the mode, so the order must follow the enum: `PayrollBonus`
    // is 4 and picks the fifth name. A new mode needs its name at the matching position, or the
    // lookup runs past the end.
    static constexpr const char *names[] = {"fixedAmount", "orderTotalPercent", "profitPercent", "none",
                                            "payrollBonus"};
    // Puts the caller's spacing and quoting back on return, so `nospace()` and `noquote()` affect
    // this one value only.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "ReferralMode." << names[int(mode)];
    return debug;
}

ReferralRow ReferralRow::fromJson(const Json &json)
{
    const Json referrer = jr::map(jr::at(json, "referrer"));
    ReferralRow r;
    r.id = jr::i(jr::at(json, "id"));
    r.status = jr::s(jr::at(json, "status"), QStringLiteral("submitted"));
    r.referrerName = jr::s(jr::at(referrer, "full_name"), QStringLiteral("—"));
    r.candidateName = jr::s(jr::at(json, "candidate_name"));
    r.candidateCompany = jr::sn(jr::at(json, "candidate_company"));
    r.candidatePhone = jr::s(jr::at(json, "candidate_phone"));
    r.need = jr::sn(jr::at(json, "need"));
    // Goes through `presentInt` so that a referral without a linked customer stays empty instead
    // of pointing at customer 0.
    r.customerId = presentInt(jr::at(json, "customer_id"));
    r.customerName = jr::sn(jr::at(json, "customer_name"));
    r.customerMatch = jr::s(jr::at(json, "customer_match"), QStringLiteral("none"));
    r.conflictWithId = presentInt(jr::at(json, "conflict_with_id"));
    r.submittedAt = jr::dt(jr::at(json, "submitted_at"));
    return r;
}

ReferralPolicyModel ReferralPolicyModel::fromJson(const Json &json)
{
    ReferralPolicyModel p;
    // The id is accepted under either key, with "id" asked for first.
    p.id = presentInt(jr::firstOf(json, {"id", "policy_id"}));
    p.name = jr::s(jr::at(json, "name"), QStringLiteral("—"));
    p.version = jr::i(jr::at(json, "version"));
    p.mode = parse<ReferralMode>(jr::at(json, "mode"));
    p.fixedAmount = jr::mn(jr::at(json, "fixed_amount"));
    // Held as text, so a rate such as 7.35 is never pushed through binary floating point here.
    p.rate = jr::sn(jr::at(json, "rate"));
    p.bonusAmount = jr::mn(jr::at(json, "bonus_amount"));
    p.capAmount = jr::mn(jr::at(json, "cap_amount"));
    p.eligibility = jr::s(jr::at(json, "eligibility"), QStringLiteral("first_paid_delivered_order"));
    p.proRata = strictReferralFlag(jr::at(json, "pro_rata"));
    p.status = jr::s(jr::at(json, "status"), QStringLiteral("draft"));
    return p;
}

// Optional members are written only when set, so an unset one is a missing key and not a null. A
// draft with just `fixedAmount` set gives seven keys: name, mode, fixed_amount, eligibility,
// pro_rata, allow_stack and existing_customer_rule.
Json ReferralPolicyDraft::toJson() const
{
    Json j = Json::object();
    j["name"] = name.toStdString();
    j["mode"] = std::string(codeView(mode));
    // The amounts and the rate are not matched against `mode`: whatever is set is sent, so the
    // caller chooses what belongs to the mode.
    if (fixedAmount)
        j["fixed_amount"] = moneyToJson(*fixedAmount);
    if (rate)
        j["rate"] = rate->toStdString();
    if (bonusAmount)
        j["bonus_amount"] = moneyToJson(*bonusAmount);
    if (capAmount)
        j["cap_amount"] = moneyToJson(*capAmount);
    j["eligibility"] = eligibility.toStdString();
    j["pro_rata"] = proRata;
    j["allow_stack"] = allowStack;
    j["existing_customer_rule"] = existingCustomerRule.toStdString();
    // The two ends of the period are independent, so a draft can have a start and no end, or the
    // reverse.
    if (activeFrom)
        j["active_from"] = Fmt::iso(*activeFrom).toStdString();
    if (activeTo)
        j["active_to"] = Fmt::iso(*activeTo).toStdString();
    if (validityDays)
        j["validity_days"] = *validityDays;
    return j;
}

ReferralRewardEvent ReferralRewardEvent::fromJson(const Json &json)
{
    ReferralRewardEvent e;
    e.kind = jr::s(jr::at(json, "kind"));
    e.sourceEventId = jr::sn(jr::at(json, "source_event_id"));
    // Both amounts stay empty when absent, which keeps "not given" apart from a change to zero.
    e.newAmount = jr::mn(jr::at(json, "new_amount"));
    e.delta = jr::mn(jr::at(json, "delta"));
    e.reason = jr::sn(jr::at(json, "reason"));
    e.createdAt = jr::dt(jr::at(json, "created_at"));
    // Not kept, but an unreadable amount still fails the event (and so the reward).
    jr::mn(jr::at(json, "old_amount"));
    return e;
}

ReferralRewardRow ReferralRewardRow::fromJson(const Json &json)
{
    const Json referrer = jr::map(jr::at(json, "referrer"));
    const Json policy = jr::map(jr::at(json, "policy"));
    ReferralRewardRow r;
    r.id = jr::i(jr::at(json, "id"));
    r.referrerName = jr::s(jr::at(referrer, "full_name"), QStringLiteral("—"));
    r.referrerPosition = jr::s(jr::at(referrer, "position"));
    r.customerName = jr::s(jr::at(json, "customer_name"));
    r.orderNumber = jr::sn(jr::at(json, "order_number"));
    r.mode = parse<ReferralMode>(jr::at(json, "mode"));
    r.policyVersion = jr::i(jr::at(json, "policy_version"));
    r.policyName = jr::sn(jr::at(policy, "name"));
    const Json &rate = jr::at(json, "rate");
    // The reward's own rate wins and the policy's rate only fills a null: with "3" on the reward
    // and "5" on the policy the result is "3", and without the first it is "5".
    r.rate = jr::sn(rate.is_null() ? jr::at(policy, "rate") : rate);
    r.targetAmount = jr::m(jr::at(json, "target_amount"));
    r.entitlementAmount = jr::m(jr::at(json, "entitlement_amount"));
    // Optional, unlike the amounts around it, so a missing approval is not mistaken for an
    // approved zero.
    r.approvedAmount = jr::mn(jr::at(json, "approved_amount"));
    r.paidAmount = jr::m(jr::at(json, "paid_amount"));
    r.reversedAmount = jr::m(jr::at(json, "reversed_amount"));
    r.remainingAmount = jr::m(jr::at(json, "remaining_amount"));
    r.status = jr::s(jr::at(json, "status"), QStringLiteral("waiting_order"));
    r.statusLabel = jr::s(jr::at(json, "status_label"));
    r.settlementStatus = jr::s(jr::at(json, "settlement_status"), QStringLiteral("none"));
    r.calcRevision = jr::i(jr::at(json, "calc_revision"));
    r.payrollMonth = jr::sn(jr::at(json, "payroll_month"));
    r.reconciliationRequired = strictReferralFlag(jr::at(json, "reconciliation_required"));
    r.orderTotal = jr::mn(jr::at(json, "order_total"));
    r.collected = jr::mn(jr::at(json, "collected"));
    const Json &delivered = jr::at(json, "delivered");
    // Three states are kept: true, false and not known. `strictReferralFlag` would turn the last
    // one into false.
    if (delivered.is_boolean())
        r.delivered = delivered.get<bool>();
    r.basisAmount = jr::mn(jr::at(json, "basis_amount"));
    r.formula = jr::sn(jr::at(json, "formula"));
    r.basis = jr::map(jr::at(json, "basis"));
    r.policySnapshot = jr::map(jr::at(json, "policy_snapshot"));
    for (const Json &e : jr::paddedList(jr::at(json, "events")))
        r.events.push_back(ReferralRewardEvent::fromJson(e));
    // These two lists stay raw JSON; their entries are not checked or converted here.
    r.allocations = jr::paddedList(jr::at(json, "allocations"));
    r.payrollComponents = jr::paddedList(jr::at(json, "payroll_components"));
    return r;
}

bool ReferralRewardRow::canApprove() const
{
    return status == u"calculated" || status == u"pending_approval";
}

bool ReferralRewardRow::canReject() const
{
    // Wider than approval: the prefix test also admits "waiting_order" and whatever else begins
    // with "waiting". An "approved" reward is refused here and falls to `canReverse` instead.
    return canApprove() || status.startsWith(u"waiting");
}

bool ReferralRewardRow::canReverse() const
{
    // Settlement is tracked apart from approval, so an approved reward can be reversed whether or
    // not it has been paid, but not twice.
    return status == u"approved" && settlementStatus != u"reversed";
}

bool ReferralRewardRow::canSettle() const
{
    // An approved reward whose settlement status is still "none" can be reversed but not settled.
    return status == u"approved" && (settlementStatus == u"payable" || settlementStatus == u"partially_paid");
}

} // namespace orv
