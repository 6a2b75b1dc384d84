/*
 * Turns referral data from the server into gates, tabs, labels and tones, and turns text typed
 * into dialogs into checked values. The functions keep no state between calls. Label functions
 * append a code to a fixed key prefix and look it up in the text table, and tone functions match
 * the raw code. Input functions refuse bad text with an empty result, a cleared valid flag or an
 * error text. checkPolicyForm joins these checks and yields either errors or a draft ready to
 * send.
 */
#include "screens/referral/referral_rules.h"

#include "api/enum_codes.h"
#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "l10n/coded_text.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/money_input.h"
#include "screens/notifications/notify_rules.h"

#include <QDateTime>

namespace orv {

namespace {

// Takes keys built at run time. A key the table lacks comes back unchanged, which hasText relies
// on.
QString textOrKey(const QString &key)
{
    return orv::tr(key.toStdString());
}

// Empty text is refused, and so are signs, points and inner spaces. Callers use this before
// parseInteger, so "-5" or "1.0" never reaches it.
bool allAsciiDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!isAsciiDigit(c.unicode()))
            return false;
    return true;
}

} // namespace

ReferralGates ReferralGates::of(const Capabilities &caps)
{
    // An empty feature map opens the four gates below, whatever their own flags say.
    const bool open = caps.features.isEmpty();
    ReferralGates g;
    g.policy = open || caps.referralPolicy();
    g.approve = open || caps.referralApprove();
    g.settle = open || caps.referralSettle();
    g.review = open || caps.referralReview();
    // This gate follows the rule in notifyManageOf, not the local open flag.
    g.notify = notifyManageOf(caps);
    return g;
}

std::vector<std::pair<int, QString>> referralTabs(const ReferralGates &gates)
{
    std::vector<std::pair<int, QString>> tabs{{RewardsTab, orv::tr("ref.tab.rewards")},
                                              {ReferralsTab, orv::tr("ref.tab.referrals")}};
    if (gates.policy)
        tabs.emplace_back(PolicyTab, orv::tr("ref.tab.policy"));
    // Without the policy tab the list holds indices 0, 1 and 3, so a tab's position in the list is
    // not its index. Use the first member of the pair.
    tabs.emplace_back(NotifyTab, orv::tr("ref.tab.notify"));
    return tabs;
}

bool hasText(const QString &key)
{
    // A text identical to its own key would count as missing.
    return textOrKey(key) != key;
}

QString modeText(ReferralMode mode)
{
    return textOrKey(QStringLiteral("ref.mode.") + code(mode));
}

QString rewardStatusText(const ReferralRewardRow &row)
{
    const QString key = QStringLiteral("ref.st.") + row.status;
    // A status the table does not know shows the label that came with the row, not the raw code.
    return hasText(key) ? textOrKey(key) : row.statusLabel;
}

Tone rewardTone(const QString &status)
{
    if (status == u"approved")
        return Tone::Success;
    if (status == u"calculated" || status == u"pending_approval")
        return Tone::Info;
    if (status == u"waiting_final_cost")
        return Tone::Warning;
    return Tone::Neutral;
}

QString settlementText(const QString &status)
{
    const QString key = QStringLiteral("ref.set.") + status;
    return hasText(key) ? textOrKey(key) : status;
}

Tone settlementTone(const QString &status)
{
    if (status == u"paid")
        return Tone::Success;
    if (status == u"payable" || status == u"partially_paid")
        return Tone::Info;
    if (status == u"transferred_to_payroll")
        return Tone::Violet;
    if (status == u"reversed" || status == u"partially_reversed")
        return Tone::Danger;
    // An unknown status also ends here, so a new server code gets a neutral tone.
    return Tone::Neutral;
}

QString rewardEventText(const QString &kind)
{
    const QString key = QStringLiteral("ref.ev.") + kind;
    return hasText(key) ? textOrKey(key) : kind;
}

Tone queueTone(const QString &queue)
{
    if (queue == u"pending_approval")
        return Tone::Info;
    if (queue == u"waiting_final_cost")
        return Tone::Warning;
    if (queue == u"payable")
        return Tone::Success;
    if (queue == u"payroll")
        return Tone::Violet;
    if (queue == u"correction")
        return Tone::Danger;
    // Of the codes in kRewardQueues, waiting_order and paid take this neutral tone.
    return Tone::Neutral;
}

std::optional<std::map<QString, qint64>> queueCounts(const Json &meta)
{
    const Json &queues = jr::at(meta, "queues");
    // No object gives none, while an empty object gives an empty map. Callers can tell "no news"
    // from "no queues".
    if (!queues.is_object())
        return std::nullopt;
    std::map<QString, qint64> counts;
    for (auto it = queues.begin(); it != queues.end(); ++it) {
        const QString text = jr::textForm(it.value()).trimmed();
        // A text such as "-1" or "2.5" has a character that is no digit and counts as 0. So do
        // digits that parseInteger cannot turn into a number.
        counts[QString::fromStdString(it.key())] = allAsciiDigits(text) ? parseInteger(text).value_or(0) : 0;
    }
    return counts;
}

std::optional<Money> acceptedSettleAmount(const QString &text, const Money &remaining)
{
    const std::optional<Money> amount = MoneyInputFormatter::parse(text);
    // The limit itself is allowed: with 500 remaining, 500 passes and 501 does not. Zero is
    // refused.
    if (!amount || !amount->isPositive() || *amount > remaining)
        return std::nullopt;
    return amount;
}

CustomerIdInput parseCustomerId(const QString &text)
{
    const QString trimmed = ecmaTrimmed(text).toString();
    // The defaults of CustomerIdInput mean valid with no id, which is the "no customer" answer.
    if (trimmed.isEmpty())
        return {};
    if (!allAsciiDigits(trimmed))
        return {false, std::nullopt};
    const std::optional<qint64> id = parseInteger(trimmed);
    // Digits alone are not enough: "0" passes the check above but is refused here, as is a number
    // parseInteger cannot hold.
    if (!id || *id <= 0)
        return {false, std::nullopt};
    return {true, id};
}

QString referralStatusText(const QString &status)
{
    // There is no fallback here: a status without a text shows its whole key.
    return textOrKey(QStringLiteral("ref.r.st.") + status);
}

Tone referralTone(const QString &status)
{
    if (status == u"approved")
        return Tone::Success;
    if (status == u"rejected")
        return Tone::Danger;
    if (status == u"under_review")
        return Tone::Warning;
    // Unlike the other tone functions, the fallback is Info, which also covers submitted and
    // changes_requested.
    return Tone::Info;
}

QString policyStatusText(const QString &status)
{
    return textOrKey(QStringLiteral("ref.p.st.") + status);
}

Tone policyTone(const QString &status)
{
    if (status == u"draft")
        return Tone::Info;
    if (status == u"active")
        return Tone::Success;
    return Tone::Neutral;
}

QString eligibilityText(const QString &eligibility)
{
    // Any code other than the one tested reads as the first-order rule.
    return eligibility == u"all_eligible_orders_within_period" ? orv::tr("ref.p.e.all")
                                                               : orv::tr("ref.p.e.first");
}

QString policyValueText(const ReferralPolicyModel &policy)
{
    switch (policy.mode) {
    case ReferralMode::FixedAmount:
        return policy.fixedAmount ? Fmt::som(*policy.fixedAmount) : QStringLiteral("—");
    case ReferralMode::OrderTotalPercent:
    case ReferralMode::ProfitPercent: {
        // The rate is text and is shown as stored: "5" gives "5%". The cap is added in the percent
        // modes only.
        QString text = policy.rate.value_or(QStringLiteral("—")) + u'%';
        if (policy.capAmount)
            text += QStringLiteral(" · ") + orv::tr("ref.p.capShort") + u' ' + Fmt::som(*policy.capAmount);
        return text;
    }
    case ReferralMode::PayrollBonus:
        return policy.bonusAmount ? Fmt::som(*policy.bonusAmount) : QStringLiteral("—");
    case ReferralMode::None:
        break;
    }
    return QStringLiteral("0");
}

// The result points into the given vector, so it is valid only while that vector lives unchanged.
// Null when no policy is active.
const ReferralPolicyModel *activePolicy(const std::vector<ReferralPolicyModel> &policies)
{
    for (const ReferralPolicyModel &p : policies)
        if (p.status == u"active")
            return &p;
    return nullptr;
}

QString activePolicyText(const ReferralPolicyModel &policy)
{
    return orv::tr("ref.p.active") + QStringLiteral(": ") + readableText(policy.name) + QStringLiteral(" v") +
           QString::number(policy.version) + QStringLiteral(" · ") + modeText(policy.mode) +
           QStringLiteral(" · ") + policyValueText(policy);
}

std::optional<QString> policyRate(const QString &text)
{
    QString t = ecmaTrimmed(text).toString();
    // The comma is a decimal mark, not a thousands separator: "12,5" becomes "12.5", while
    // "1,000.5" ends up with two points and is refused below.
    t.replace(u',', u'.');
    // A plain decimal number: digits with at most one point and at least one digit; a sign only in front.
    QStringView body(t);
    bool negative = false;
    if (body.startsWith(u'+') || body.startsWith(u'-')) {
        negative = body.front() == u'-';
        body = body.mid(1);
    }
    int digits = 0;
    int points = 0;
    bool nonZero = false;
    for (const QChar c : body) {
        if (c == u'.') {
            ++points;
        } else if (isAsciiDigit(c.unicode())) {
            ++digits;
            nonZero = nonZero || c != u'0';
        } else {
            return std::nullopt;
        }
    }
    // A minus is refused only with a nonzero digit: "-0.5" fails, "-0" passes. "." fails for lack
    // of a digit, while ".5" and "5." pass.
    if (digits == 0 || points > 1 || (negative && nonZero))
        return std::nullopt;
    // The text goes back as typed apart from trimming and the comma, so "+2,50" gives "+2.50".
    return t;
}

PolicyFormCheck checkPolicyForm(const PolicyForm &form)
{
    PolicyFormCheck check;
    const QString name = ecmaTrimmed(form.name).toString();
    if (name.isEmpty())
        check.nameError = orv::tr("ref.p.err.name");
    // Only the value of the chosen mode is filled. Text left in another mode's field is neither
    // checked nor sent.
    std::optional<Money> fixed;
    std::optional<QString> rate;
    std::optional<Money> bonus;
    switch (form.mode) {
    case ReferralMode::FixedAmount:
        fixed = MoneyInputFormatter::parse(form.fixedText);
        if (!fixed)
            check.valueError = orv::tr("ref.p.err.value");
        break;
    case ReferralMode::OrderTotalPercent:
    case ReferralMode::ProfitPercent:
        rate = policyRate(form.rateText);
        if (!rate)
            check.valueError = orv::tr("ref.p.err.value");
        break;
    case ReferralMode::PayrollBonus:
        bonus = MoneyInputFormatter::parse(form.bonusText);
        if (!bonus)
            check.valueError = orv::tr("ref.p.err.value");
        break;
    case ReferralMode::None:
        break;
    }
    // Both checks have run by now, so a form with two mistakes reports both at once.
    if (check.nameError || check.valueError)
        return check;
    ReferralPolicyDraft draft;
    draft.name = name;
    draft.mode = form.mode;
    draft.fixedAmount = fixed;
    draft.rate = rate;
    draft.bonusAmount = bonus;
    draft.capAmount = MoneyInputFormatter::parse(form.capText);
    draft.eligibility = form.eligibility;
    draft.proRata = form.proRata;
    draft.allowStack = form.allowStack;
    draft.existingCustomerRule = form.existingRule;
    if (form.activeFrom)
        draft.activeFrom = firmMoment(*form.activeFrom, QTime(0, 0));
    if (form.activeTo)
        draft.activeTo = firmMoment(*form.activeTo, QTime(0, 0));
    // Empty text or text with other characters, such as "30 days", leaves the validity unset and
    // raises no error.
    const QString validity = ecmaTrimmed(form.validityText).toString();
    if (allAsciiDigits(validity))
        draft.validityDays = parseInteger(validity);
    check.draft = std::move(draft);
    return check;
}

} // namespace orv
