#pragma once

#include "api/json.h"
#include "api/models/referral.h"
#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

struct Capabilities;

// The switches of the referral screen. A gate is open when its flag is true or when the server sent
// no feature at all (an empty feature map opens every gate).
struct ReferralGates
{
    bool policy = false;
    bool approve = false;
    bool settle = false;
    bool review = false;
    bool notify = false;

    static ReferralGates of(const Capabilities &caps);
};

// The tab indices are fixed: the notifications keep 3 also when the policy tab is not offered.
enum ReferralTab { RewardsTab = 0, ReferralsTab = 1, PolicyTab = 2, NotifyTab = 3 };
// (index, label) of the tabs the gates offer, in order.
std::vector<std::pair<int, QString>> referralTabs(const ReferralGates &gates);

// The text table has the key: its lookup gives something other than the key itself.
bool hasText(const QString &key);

QString modeText(ReferralMode mode);
QString rewardStatusText(const ReferralRewardRow &row);
Tone rewardTone(const QString &status);
QString settlementText(const QString &status);
Tone settlementTone(const QString &status);
QString rewardEventText(const QString &kind);

// The work queues of the rewards, in tile order, with their tones.
inline constexpr std::array<const char *, 7> kRewardQueues{
    "pending_approval", "waiting_order", "waiting_final_cost", "payable", "payroll", "paid", "correction"};
Tone queueTone(const QString &queue);
// The counts an answer's meta carries under "queues"; none when it carries no object there (the
// counts shown stay as they were). A count that is no whole number reads 0.
std::optional<std::map<QString, qint64>> queueCounts(const Json &meta);

// The settle dialog's amount: accepted when it reads as an amount above zero and not above what
// remains; none otherwise.
std::optional<Money> acceptedSettleAmount(const QString &text, const Money &remaining);

// The approve dialog's customer id: empty text is "no customer"; ASCII digits (trimmed) name one;
// anything else is refused (valid false), never taken as "no customer".
struct CustomerIdInput
{
    bool valid = true;
    std::optional<qint64> id;
};
CustomerIdInput parseCustomerId(const QString &text);

QString referralStatusText(const QString &status);
Tone referralTone(const QString &status);
// The five statuses the review filter offers, in order.
inline constexpr std::array<const char *, 5> kReferralFilterStatuses{"submitted", "under_review", "approved",
                                                                     "rejected", "changes_requested"};

QString policyStatusText(const QString &status);
Tone policyTone(const QString &status);
QString eligibilityText(const QString &eligibility);
// The value column of a policy, by its mode.
QString policyValueText(const ReferralPolicyModel &policy);
// The banner's policy in force: the first active one in server order.
const ReferralPolicyModel *activePolicy(const std::vector<ReferralPolicyModel> &policies);
QString activePolicyText(const ReferralPolicyModel &policy);

// What the new-policy dialog holds.
struct PolicyForm
{
    QString name;
    ReferralMode mode = ReferralMode::FixedAmount;
    QString fixedText;
    QString rateText;
    QString bonusText;
    QString capText;
    QString eligibility = QStringLiteral("first_paid_delivered_order");
    bool proRata = false;
    bool allowStack = false;
    QString existingRule = QStringLiteral("new_only");
    std::optional<QDate> activeFrom;
    std::optional<QDate> activeTo;
    QString validityText;
};

struct PolicyFormCheck
{
    std::optional<QString> nameError;
    std::optional<QString> valueError;
    // Set only when neither error is.
    std::optional<ReferralPolicyDraft> draft;
};
PolicyFormCheck checkPolicyForm(const PolicyForm &form);
// The rate as it is sent: trimmed, "," as ".", a decimal number not below 0; none otherwise.
std::optional<QString> policyRate(const QString &text);

} // namespace orv
