/*
 * Pins down how the referral records read JSON and how a policy draft writes it, using literal
 * documents and expected values. Decoding starts from an empty object to fix the defaults, then
 * goes on to odd types: a wrong type mostly falls back to a default, while an unreadable amount
 * throws BadAmountException. Draft bodies are compared as whole strings, so key order and omitted
 * fields count. The last test fills rewards by hand and reads the permitted actions off two status
 * fields. The tests share only two small helpers and can run in any order.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/referral.h"

#include <gtest/gtest.h>

namespace referral_test {

using namespace orv;

namespace {

// Malformed text throws, so a typing slip in a test document fails the test instead of passing for
// an empty object. The calls written parse<ReferralMode> are another function, which takes a Json
// value.
Json parse(const char *text)
{
    return Json::parse(text);
}

// Expected amounts are built as Money so that they compare by value: "30000.00" in a document
// equals som("30000").
Money som(const char *text)
{
    return Money::parse(QString::fromUtf8(text));
}

} // namespace

TEST(ReferralMode, ParsesExactTextCodesElseNone)
{
    // Matching is case-sensitive and takes text only, so "Fixed_amount", the number 1 and null
    // give None without throwing.
    const struct
    {
        Json value;
        ReferralMode mode;
    } cases[] = {
        {Json("payroll_bonus"), ReferralMode::PayrollBonus},
        {Json("fixed_amount"), ReferralMode::FixedAmount},
        {Json("order_total_percent"), ReferralMode::OrderTotalPercent},
        {Json("Fixed_amount"), ReferralMode::None},
        {Json("bonus"), ReferralMode::None},
        {Json(1), ReferralMode::None},
        {Json(), ReferralMode::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse<ReferralMode>(c.value), c.mode) << c.value.dump();
    EXPECT_EQ(ReferralPolicyModel::fromJson(parse(R"({})")).mode, ReferralMode::None);

    QString text;
    // The QDebug is a temporary, so its output has reached the string by the end of this
    // statement. Without nospace a trailing blank would break the comparison.
    QDebug(&text).nospace() << ReferralMode::ProfitPercent;
    EXPECT_EQ(text, QStringLiteral("ReferralMode.profitPercent"));
}

TEST(ReferralRow, DefaultsAndCustomerIds)
{
    // A row without a status counts as "submitted" and therefore as pending. The missing ids are
    // none and not 0, a difference the cases below depend on.
    const ReferralRow empty = ReferralRow::fromJson(parse(R"({})"));
    EXPECT_EQ(empty.status, QStringLiteral("submitted"));
    EXPECT_TRUE(empty.pending());
    EXPECT_EQ(empty.referrerName, QStringLiteral("—"));
    EXPECT_EQ(empty.customerMatch, QStringLiteral("none"));
    EXPECT_EQ(empty.customerId, std::nullopt);
    EXPECT_EQ(empty.conflictWithId, std::nullopt);

    // Null means no customer, but a value that is present and unreadable gives 0: "abc" becomes 0,
    // not none. The text "12" is read as a number, and 12.7 loses its fraction and becomes 12.
    const struct
    {
        const char *json;
        std::optional<qint64> customerId;
    } cases[] = {
        {R"({"customer_id": "abc"})", 0},
        {R"({"customer_id": null})", std::nullopt},
        {R"({"customer_id": "12"})", 12},
        {R"({"customer_id": 12.7})", 12},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReferralRow::fromJson(parse(c.json)).customerId, c.customerId) << c.json;

    const ReferralRow r = ReferralRow::fromJson(parse(R"({
        "id": 3, "status": "approved", "referrer": {"id": 2, "full_name": "Aziza"}, "candidate_name": "Bek",
        "candidate_company": "", "need": "windows", "customer_name": "Bek MChJ", "customer_match": "existing",
        "conflict_with_id": "x", "submitted_at": "2025-02-01", "has_orders": "yes"
    })"));
    EXPECT_FALSE(r.pending());
    EXPECT_EQ(r.referrerName, QStringLiteral("Aziza"));
    // An empty company text is treated as no company at all.
    EXPECT_EQ(r.candidateCompany, std::nullopt);
    EXPECT_EQ(r.need, QStringLiteral("windows"));
    EXPECT_EQ(r.conflictWithId, 0);
    // A date without a time is taken as midnight on the firm's clock, so the expected moment is
    // built with firmMoment and not from the machine's local time.
    EXPECT_EQ(r.submittedAt, firmMoment(QDate(2025, 2, 1), QTime(0, 0)));
    EXPECT_TRUE(ReferralRow::fromJson(parse(R"({"status": "under_review"})")).pending());
}

TEST(ReferralPolicyModel, IdsNamesAndStrictFlags)
{
    // "id" wins over "policy_id", giving 3 in the third case; a null "id" falls through to the
    // other, giving 4. The flag is set only by a JSON true: the text "true" and the number 1 both
    // leave it false.
    const struct
    {
        const char *json;
        std::optional<qint64> id;
        bool proRata;
    } cases[] = {
        {R"({"policy_id": 4})", 4, false},
        {R"({"id": null, "policy_id": 4, "pro_rata": true})", 4, true},
        {R"({"id": 3, "policy_id": 4, "pro_rata": "true"})", 3, false},
        {R"({"pro_rata": 1})", std::nullopt, false},
    };
    for (const auto &c : cases) {
        const ReferralPolicyModel p = ReferralPolicyModel::fromJson(parse(c.json));
        EXPECT_EQ(p.id, c.id) << c.json;
        EXPECT_EQ(p.proRata, c.proRata) << c.json;
    }
    const ReferralPolicyModel p = ReferralPolicyModel::fromJson(parse(R"({
        "mode": "order_total_percent", "rate": 2.5, "cap_amount": "500000", "version": 3, "active_from": "2025-01-01"
    })"));
    EXPECT_EQ(p.name, QStringLiteral("—"));
    EXPECT_EQ(p.mode, ReferralMode::OrderTotalPercent);
    // The rate is kept as text even when it arrives as a number, so 2.5 is expected as "2.5".
    EXPECT_EQ(p.rate, QStringLiteral("2.5"));
    EXPECT_EQ(p.capAmount, som("500000"));
    EXPECT_EQ(p.fixedAmount, std::nullopt);
    EXPECT_EQ(p.eligibility, QStringLiteral("first_paid_delivered_order"));
    EXPECT_EQ(p.status, QStringLiteral("draft"));
    // Unlike ids and flags, an amount has no fallback: "?" fails the decoding of the policy as a
    // whole.
    EXPECT_THROW(ReferralPolicyModel::fromJson(parse(R"({"bonus_amount": "?"})")), BadAmountException);
}

TEST(ReferralPolicyDraft, BodiesAreExact)
{
    ReferralPolicyDraft d;
    d.name = QStringLiteral(" Standard ");
    d.mode = ReferralMode::FixedAmount;
    d.fixedAmount = som("100000");
    // The blanks around the name are sent as typed, the amount gets two decimals, and unset
    // optionals are left out, while the flags are written even when false.
    EXPECT_EQ(
        d.toJson().dump(),
        R"({"name":" Standard ","mode":"fixed_amount","fixed_amount":"100000.00","eligibility":"first_paid_delivered_order","pro_rata":false,"allow_stack":false,"existing_customer_rule":"new_only"})");

    // The values are positional: the empty third one is the fixed amount, 1 is the bonus and
    // 250000 the cap. A member inserted in the middle of the draft would shift the rest.
    ReferralPolicyDraft full{QStringLiteral("Profit"),
                             ReferralMode::ProfitPercent,
                             std::nullopt,
                             QStringLiteral("7.5"),
                             som("1"),
                             som("250000"),
                             QStringLiteral("all_eligible_orders_within_period"),
                             true,
                             true,
                             QStringLiteral("allow_existing"),
                             firmMoment(QDate(2025, 1, 1), QTime(0, 0)),
                             firmMoment(QDate(2025, 12, 31), QTime(23, 59)),
                             90};
    // The closing moment of 23:59 is written as its day alone, 2025-12-31, and must not slip to
    // the next one.
    EXPECT_EQ(
        full.toJson().dump(),
        R"({"name":"Profit","mode":"profit_percent","rate":"7.5","bonus_amount":"1.00","cap_amount":"250000.00","eligibility":"all_eligible_orders_within_period","pro_rata":true,"allow_stack":true,"existing_customer_rule":"allow_existing","active_from":"2025-01-01","active_to":"2025-12-31","validity_days":90})");
}

TEST(ReferralRewardRow, DecodesDefaultsAndFallbacks)
{
    const ReferralRewardRow empty = ReferralRewardRow::fromJson(parse(R"({})"));
    EXPECT_EQ(empty.referrerName, QStringLiteral("—"));
    EXPECT_EQ(empty.referrerPosition, QString());
    EXPECT_EQ(empty.status, QStringLiteral("waiting_order"));
    EXPECT_EQ(empty.settlementStatus, QStringLiteral("none"));
    EXPECT_EQ(empty.mode, ReferralMode::None);
    // Unknown delivery stays apart from false: a missing value gives none.
    EXPECT_EQ(empty.delivered, std::nullopt);
    EXPECT_TRUE(empty.basis.is_object() && empty.basis.empty());
    EXPECT_TRUE(empty.events.empty());

    // Mixes good values with wrong types in one document, to show that a damaged part is replaced
    // on its own and the rest of the reward is still read.
    const ReferralRewardRow r = ReferralRewardRow::fromJson(parse(R"({
        "id": 9, "referrer": {"full_name": "Aziza", "position": "Manager"}, "mode": "payroll_bonus",
        "policy": {"name": "Bonus", "rate": "3.0"}, "target_amount": "1000000", "entitlement_amount": "30000",
        "approved_amount": null, "paid_amount": 0, "remaining_amount": "30000.00", "delivered": false,
        "reconciliation_required": 1, "basis": {"order_total": "1000000"}, "policy_snapshot": [1],
        "events": [5, {"kind": "approved", "new_amount": "30000", "delta": "30000", "created_at": "2025-03-01"}],
        "allocations": [{"amount": "10"}, "x"], "payroll_components": "none"
    })"));
    EXPECT_EQ(r.referrerName, QStringLiteral("Aziza"));
    EXPECT_EQ(r.referrerPosition, QStringLiteral("Manager"));
    EXPECT_EQ(r.policyName, QStringLiteral("Bonus"));
    // The document has no rate of its own, so the one inside "policy" is used. The check after
    // this block shows that a top-level rate takes precedence, 1.5 over 3.0.
    EXPECT_EQ(r.rate, QStringLiteral("3.0"));
    EXPECT_EQ(r.targetAmount, som("1000000"));
    EXPECT_EQ(r.approvedAmount, std::nullopt);
    EXPECT_EQ(r.remainingAmount, som("30000"));
    EXPECT_EQ(r.delivered, false);
    EXPECT_FALSE(r.reconciliationRequired);
    EXPECT_EQ(r.basis, parse(R"({"order_total": "1000000"})"));
    EXPECT_TRUE(r.policySnapshot.is_object() && r.policySnapshot.empty());
    // The stray 5 is not dropped but becomes an event with empty fields, so the real event stays
    // at index 1. The allocations below follow the same rule, with "x" turning into an empty
    // object.
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].kind, QString());
    EXPECT_EQ(r.events[0].newAmount, std::nullopt);
    EXPECT_EQ(r.events[1].kind, QStringLiteral("approved"));
    EXPECT_EQ(r.events[1].delta, som("30000"));
    EXPECT_EQ(r.allocations, (std::vector<Json>{parse(R"({"amount": "10"})"), Json::object()}));
    // A value that is not a list gives an empty list.
    EXPECT_TRUE(r.payrollComponents.empty());

    EXPECT_EQ(ReferralRewardRow::fromJson(parse(R"({"rate": "1.5", "policy": {"rate": "3.0"}})")).rate,
              QStringLiteral("1.5"));
    // Only a JSON boolean counts; the text "true" leaves the delivery unknown, not false.
    EXPECT_EQ(ReferralRewardRow::fromJson(parse(R"({"delivered": "true"})")).delivered, std::nullopt);
    EXPECT_EQ(ReferralRewardRow::fromJson(parse(R"({"delivered": true})")).delivered, true);
}

TEST(ReferralRewardRow, ABadEventAmountFailsTheReward)
{
    // The fallbacks for damaged parts stop at money. An unreadable amount nested in a single
    // event, or a list or object in an amount's place, throws for the reward as a whole.
    for (const char *json : {R"({"events": [{"old_amount": "?"}]})", R"({"events": [{"delta": [1]}]})",
                             R"({"paid_amount": "?"})", R"({"collected": {}})"})
        EXPECT_THROW(ReferralRewardRow::fromJson(parse(json)), BadAmountException) << json;
}

TEST(ReferralRewardRow, ActionsFollowStatusAndSettlement)
{
    // Approval needs a reward that is calculated or pending approval; rejection is also open while
    // it waits. An approved one can be reversed unless its settlement already is, and settled only
    // while payable or partially paid. So "approved" with "paid" allows reversal alone.
    const struct
    {
        const char *status;
        const char *settlement;
        bool approve, reject, reverse, settle;
    } cases[] = {
        {"waiting_payment", "none", false, true, false, false},
        {"waiting_order", "none", false, true, false, false},
        {"calculated", "none", true, true, false, false},
        {"pending_approval", "none", true, true, false, false},
        {"approved", "reversed", false, false, false, false},
        {"approved", "partially_paid", false, false, true, true},
        {"approved", "payable", false, false, true, true},
        {"approved", "paid", false, false, true, false},
        {"approved", "transferred_to_payroll", false, false, true, false},
        {"cancelled", "none", false, false, false, false},
    };
    for (const auto &c : cases) {
        // Only the two status texts are set and the rest stays at its defaults, so the expected
        // actions hold for a reward with no amounts filled in.
        ReferralRewardRow r;
        r.status = QString::fromUtf8(c.status);
        r.settlementStatus = QString::fromUtf8(c.settlement);
        EXPECT_EQ(r.canApprove(), c.approve) << c.status << " " << c.settlement;
        EXPECT_EQ(r.canReject(), c.reject) << c.status << " " << c.settlement;
        EXPECT_EQ(r.canReverse(), c.reverse) << c.status << " " << c.settlement;
        EXPECT_EQ(r.canSettle(), c.settle) << c.status << " " << c.settlement;
    }
}

} // namespace referral_test
