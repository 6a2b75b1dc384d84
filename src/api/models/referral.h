/*
 * Declares the value types for referrals, reward policies and rewards, and ties `ReferralMode` to
 * its wire codes and label prefix through template specialisations. Data flows in through the
 * static `fromJson` functions, while `ReferralPolicyDraft` goes the other way through `toJson`.
 * Where a text member has a non-empty default, the parser repeats it as its fallback, so the two
 * must be changed together.
 */
#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"
#include "money/money.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// How a referral reward is computed.
enum class ReferralMode { FixedAmount, OrderTotalPercent, ProfitPercent, None, PayrollBonus };
template<> struct EnumCodes<ReferralMode>
{
    // Needs one entry for each mode. A new mode means raising the array size from 5, adding its
    // code here and adding its name to the array in the debug operator.
    static constexpr std::array<std::pair<ReferralMode, std::string_view>, 5> table{
        {{ReferralMode::FixedAmount, "fixed_amount"},
         {ReferralMode::OrderTotalPercent, "order_total_percent"},
         {ReferralMode::ProfitPercent, "profit_percent"},
         {ReferralMode::None, "none"},
         {ReferralMode::PayrollBonus, "payroll_bonus"}}};
    // The same value as the default of the `mode` members below, so an untouched struct and the
    // fallback agree.
    static constexpr ReferralMode fallback = ReferralMode::None;
};
template<> struct LabelPrefix<ReferralMode>
{
    static constexpr std::string_view value = "ref.mode.";
};
// "ReferralMode.fixedAmount" and so on.
QDebug operator<<(QDebug debug, ReferralMode mode);

// A candidate customer submitted by a referrer.
struct ReferralRow
{
    qint64 id = 0;
    QString status = QStringLiteral("submitted");
    QString referrerName = QStringLiteral("—");
    QString candidateName;
    std::optional<QString> candidateCompany;
    QString candidatePhone;
    std::optional<QString> need;
    std::optional<qint64> customerId;
    std::optional<QString> customerName;
    QString customerMatch = QStringLiteral("none");
    // Empty means no conflicting record was named; 0 is not used for that.
    std::optional<qint64> conflictWithId;
    std::optional<QDateTime> submittedAt;

    static ReferralRow fromJson(const Json &json);

    // Awaiting review.
    bool pending() const { return status == u"submitted" || status == u"under_review"; }
};

// One version of a reward policy.
struct ReferralPolicyModel
{
    // Optional, while the other rows here use a plain id that starts at 0.
    std::optional<qint64> id;
    QString name = QStringLiteral("—");
    qint64 version = 0;
    ReferralMode mode = ReferralMode::None;
    std::optional<Money> fixedAmount;
    std::optional<QString> rate; // a decimal percentage with a point
    std::optional<Money> bonusAmount;
    std::optional<Money> capAmount;
    QString eligibility = QStringLiteral("first_paid_delivered_order");
    bool proRata = false;
    QString status = QStringLiteral("draft");

    static ReferralPolicyModel fromJson(const Json &json);
};

// The body of a new reward policy.
struct ReferralPolicyDraft
{
    QString name;
    ReferralMode mode = ReferralMode::None;
    // This and the other optional members are left out of the body while empty, whereas the plain
    // ones are sent even at their defaults.
    std::optional<Money> fixedAmount;
    std::optional<QString> rate;
    std::optional<Money> bonusAmount;
    std::optional<Money> capAmount;
    QString eligibility = QStringLiteral("first_paid_delivered_order");
    bool proRata = false;
    bool allowStack = false;
    QString existingCustomerRule = QStringLiteral("new_only");
    std::optional<QDateTime> activeFrom;
    std::optional<QDateTime> activeTo;
    // Does not replace `activeTo`: when both are set, `toJson` sends both.
    std::optional<qint64> validityDays;

    Json toJson() const;
};

// One entry of a reward's history.
struct ReferralRewardEvent
{
    QString kind;
    std::optional<QString> sourceEventId;
    std::optional<Money> newAmount;
    std::optional<Money> delta;
    std::optional<QString> reason;
    std::optional<QDateTime> createdAt;

    static ReferralRewardEvent fromJson(const Json &json);
};

// One reward with its amounts, state and history.
struct ReferralRewardRow
{
    qint64 id = 0;
    QString referrerName = QStringLiteral("—");
    QString referrerPosition;
    QString customerName;
    std::optional<QString> orderNumber;
    ReferralMode mode = ReferralMode::None;
    qint64 policyVersion = 0;
    std::optional<QString> policyName;
    std::optional<QString> rate;
    // A plain `Money`, so a reader cannot tell an absent target from a default one; the optional
    // amounts in this struct do keep that difference.
    Money targetAmount;
    Money entitlementAmount;
    std::optional<Money> approvedAmount;
    Money paidAmount;
    Money reversedAmount;
    Money remainingAmount;
    // Begins with "waiting", so a row left at its defaults passes `canReject` and fails the other
    // three checks.
    QString status = QStringLiteral("waiting_order");
    QString statusLabel;
    QString settlementStatus = QStringLiteral("none");
    qint64 calcRevision = 0;
    std::optional<QString> payrollMonth;
    bool reconciliationRequired = false;
    std::optional<Money> orderTotal;
    std::optional<Money> collected;
    // Empty when the answer held no real boolean, so test for presence before reading the value.
    std::optional<bool> delivered;
    std::optional<Money> basisAmount;
    std::optional<QString> formula;
    // Starts as an empty object and not as null, so code that looks up keys or loops over it needs
    // no special case.
    Json basis = Json::object();
    Json policySnapshot = Json::object();
    std::vector<ReferralRewardEvent> events;
    std::vector<Json> allocations;
    std::vector<Json> payrollComponents;

    static ReferralRewardRow fromJson(const Json &json);

    // These four checks read only `status` and `settlementStatus`. The amounts play no part: a
    // `remainingAmount` of zero does not change what `canSettle` returns.
    bool canApprove() const;
    bool canReject() const;
    bool canReverse() const;
    bool canSettle() const;
};

} // namespace orv
