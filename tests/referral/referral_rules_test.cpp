// The referral screen's rules without widgets: the gates, the queue counts, the amounts and ids a
// dialog accepts, the policy form, the texts and tones, and the notification policy's changes.
#include "api/json.h"
#include "api/models/capabilities.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "screens/notifications/notify_rules.h"
#include "screens/referral/referral_rules.h"

#include <gtest/gtest.h>

namespace referral_rules_test {

using namespace orv;
using namespace orv::test;

// Puts the given features under the key Capabilities::fromJson reads, so a case can be written as
// the features object alone.
Capabilities capsFrom(const char *features)
{
    Json j = Json::object();
    j["features"] = Json::parse(features);
    return Capabilities::fromJson(j);
}

// The expected gates are filled by position: policy stands first, settle third and notify fifth,
// as the cases that open a single one of them show. The tabs are the indices the screen should
// offer for those gates.
struct GateCase
{
    const char *features;
    ReferralGates expected;
    std::vector<int> tabs;
};

// Each case goes from JSON to capabilities, to gates, to tabs. Tab 2 hangs on the policy gate
// alone; 0, 1 and 3 are offered even when every gate is closed. Once the map holds any feature, a
// missing flag means closed: with only dashboard and customer_notifications sent, notify opens and
// the four referral gates stay shut.
TEST(ReferralRules, GatesOpenOnTheirFlagOrWhenTheServerSentNoFeature)
{
    const GateCase cases[] = {
        // No feature at all opens every gate.
        {"{}", {true, true, true, true, true}, {0, 1, 2, 3}},
        // A bare boolean has no flags, and the map is not empty: everything stays closed.
        {R"({"referrals": true})", {false, false, false, false, false}, {0, 1, 3}},
        {R"({"referrals": {"enabled": true, "policy": true}})",
         {true, false, false, false, false},
         {0, 1, 2, 3}},
        {R"({"referrals": {"approve": false, "settle": true}})",
         {false, false, true, false, false},
         {0, 1, 3}},
        {R"({"dashboard": true, "customer_notifications": {"manage": true}})",
         {false, false, false, false, true},
         {0, 1, 3}},
        // A flag sent as text is no flag.
        {R"({"referrals": {"review": "true"}})", {false, false, false, false, false}, {0, 1, 3}},
    };
    for (const GateCase &c : cases) {
        SCOPED_TRACE(c.features);
        const ReferralGates g = ReferralGates::of(capsFrom(c.features));
        // Compared one at a time so that a failure names the gate that differs.
        EXPECT_EQ(g.policy, c.expected.policy);
        EXPECT_EQ(g.approve, c.expected.approve);
        EXPECT_EQ(g.settle, c.expected.settle);
        EXPECT_EQ(g.review, c.expected.review);
        EXPECT_EQ(g.notify, c.expected.notify);
        std::vector<int> indices;
        for (const auto &[index, label] : referralTabs(g))
            indices.push_back(index);
        EXPECT_EQ(indices, c.tabs) << "the notifications keep index 3 and come last";
    }
}

// Whole numbers count, whether sent as a number or as text. Anything else under a known queue
// becomes 0 and stays in the map, while a missing or malformed queues object gives no map at all,
// which lets the caller tell "nothing sent" from "all zero".
TEST(ReferralRules, QueueCountsReadWholeNumbersAndKeepTheOldOnesWithoutAQueuesObject)
{
    const auto counts = queueCounts(Json::parse(R"({"queues": {"payable": "12", "paid": 12, "correction": "x",
                                                   "payroll": 1.5, "waiting_order": null}})"));
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->at(QStringLiteral("payable")), 12);
    EXPECT_EQ(counts->at(QStringLiteral("paid")), 12);
    // at() throws for a key that is not there, so these lines also prove that an unreadable count
    // is kept as 0 and not dropped.
    EXPECT_EQ(counts->at(QStringLiteral("correction")), 0);
    EXPECT_EQ(counts->at(QStringLiteral("payroll")), 0);
    EXPECT_EQ(counts->at(QStringLiteral("waiting_order")), 0);
    for (const char *meta : {"{}", R"({"queues": [1, 2]})", R"({"queues": "7"})", "null"})
        EXPECT_FALSE(queueCounts(Json::parse(meta))) << meta;
}

// The upper limit itself is allowed: with 150000.50 remaining, 150000.50 passes and 150000.51 is
// refused. At the lower end 0.01 passes and 0 does not. Spaces between digit groups are accepted.
TEST(ReferralRules, TheSettleAmountIsAboveZeroAndNotAboveWhatRemains)
{
    LangGuard lang(AppLang::En);
    const Money remaining = Money::parse(QStringLiteral("150000.50"));
    const struct
    {
        const char *typed;
        std::optional<const char *> accepted;
    } cases[] = {
        {"150 000.50", "150000.50"}, {"150000.5", "150000.50"}, {"75000", "75000.00"}, {"0.01", "0.01"},
        {"150000.51", std::nullopt}, {"0", std::nullopt},       {"", std::nullopt},    {"-5", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<Money> got = acceptedSettleAmount(QString::fromUtf8(c.typed), remaining);
        // Has to stop the test on a mismatch, because the expected text is dereferenced below when
        // an amount came back.
        ASSERT_EQ(got.has_value(), c.accepted.has_value());
        if (got) {
            // Compared as text to pin the two decimals as well: 75000 must come out as 75000.00.
            EXPECT_EQ(got->toDecimalString(), QString::fromLatin1(*c.accepted));
        }
    }
}

// Validity and id are reported apart, because no id has two meanings: a blank field is valid and
// means no customer, while unreadable text is invalid and must stop the dialog. Folding the two
// together would send a mistyped id as no customer at all.
TEST(ReferralRules, ATypedCustomerIdIsDigitsOrNothingNeverSilentlyDropped)
{
    const struct
    {
        const char *typed;
        bool valid;
        std::optional<qint64> id;
    } cases[] = {
        {"", true, std::nullopt},
        {"   ", true, std::nullopt},
        {"42", true, 42},
        {" 17 ", true, 17},
        {"abc", false, std::nullopt},
        {"12a", false, std::nullopt},
        {"1.5", false, std::nullopt},
        {"-3", false, std::nullopt},
        {"0", false, std::nullopt},
        {"\u0663", false, std::nullopt},
        {"99999999999999999999", false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const CustomerIdInput in = parseCustomerId(QString::fromUtf8(c.typed));
        EXPECT_EQ(in.valid, c.valid);
        EXPECT_EQ(in.id, c.id);
    }
}

// A form yields either errors or a draft. For the percent modes the rate must be a plain number
// that is not negative: a comma is read as the decimal point, so 2,5 is sent as 2.5, blanks around
// it are cut, zero is fine, and 150 shows that 100 is no upper limit. An exponent such as 1e3 is
// refused.
TEST(ReferralRules, ThePolicyFormChecksTheValueOfItsModeAndBuildsTheBody)
{
    LangGuard lang(AppLang::En);
    const struct
    {
        ReferralMode mode;
        const char *rate;
        bool valueError;
        std::optional<const char *> sentRate;
    } rates[] = {
        {ReferralMode::OrderTotalPercent, "2,5", false, "2.5"},
        {ReferralMode::ProfitPercent, " 0 ", false, "0"},
        {ReferralMode::OrderTotalPercent, "150", false, "150"},
        {ReferralMode::OrderTotalPercent, "-1", true, std::nullopt},
        {ReferralMode::OrderTotalPercent, "two", true, std::nullopt},
        {ReferralMode::OrderTotalPercent, "", true, std::nullopt},
        {ReferralMode::OrderTotalPercent, "1.2.3", true, std::nullopt},
        {ReferralMode::OrderTotalPercent, "1e3", true, std::nullopt},
    };
    for (const auto &c : rates) {
        SCOPED_TRACE(c.rate);
        PolicyForm f;
        f.name = QStringLiteral("Spring");
        f.mode = c.mode;
        f.rateText = QString::fromUtf8(c.rate);
        const PolicyFormCheck check = checkPolicyForm(f);
        EXPECT_EQ(check.valueError.has_value(), c.valueError);
        // Ends the test on a mismatch, since sentRate is empty for the refused cases and is
        // dereferenced below.
        ASSERT_EQ(check.draft.has_value(), !c.valueError);
        if (check.draft) {
            EXPECT_EQ(check.draft->rate, QString::fromLatin1(*c.sentRate));
            EXPECT_EQ(check.draft->toJson()["rate"], Json(*c.sentRate)) << "the rate goes as text";
        }
    }

    // A name of blanks counts as no name, and both errors are reported by the same check, so the
    // user sees them together. The untouched form asks for a fixed amount.
    PolicyForm empty;
    empty.name = QStringLiteral("   ");
    PolicyFormCheck check = checkPolicyForm(empty);
    EXPECT_EQ(check.nameError, orv::tr("ref.p.err.name"));
    EXPECT_EQ(check.valueError, orv::tr("ref.p.err.value")) << "fixed amount without an amount";
    EXPECT_FALSE(check.draft);

    // The mode none needs no value; a cap typed before switching still goes, the hidden rules too.
    PolicyForm none;
    // Traced through: the name loses its blanks, the fixed amount of 500 is left out because the
    // mode has no value, and the cap typed as 100 000 is sent as 100000.00.
    none.name = QStringLiteral(" Record only ");
    none.mode = ReferralMode::None;
    none.fixedText = QStringLiteral("500");
    none.capText = QStringLiteral("100 000");
    none.proRata = true;
    none.validityText = QStringLiteral("30");
    check = checkPolicyForm(none);
    ASSERT_TRUE(check.draft);
    const Json body = check.draft->toJson();
    EXPECT_EQ(body["name"], "Record only");
    EXPECT_EQ(body["mode"], "none");
    EXPECT_FALSE(body.contains("fixed_amount"));
    EXPECT_EQ(body["cap_amount"], "100000.00");
    EXPECT_EQ(body["pro_rata"], true);
    EXPECT_EQ(body["validity_days"], 30);
    // A JSON 30.0 would compare equal to 30, so the kind of number is checked separately.
    EXPECT_TRUE(body["validity_days"].is_number_integer());

    // An unusable validity is not an error of the form: the draft is still built, which is why it
    // is dereferenced here without a test, and the key is simply left out of the body.
    for (const char *validity : {"", "abc", "-5", "1.5"}) {
        none.validityText = QString::fromLatin1(validity);
        EXPECT_FALSE(checkPolicyForm(none).draft->toJson().contains("validity_days")) << validity;
    }
}

// One policy is changed step by step, so values set for an earlier mode are still there in the
// later ones. This shows that the text reads only what its mode uses.
TEST(ReferralRules, PolicyValuesAndTheBannerFollowTheMode)
{
    LangGuard lang(AppLang::En);
    ReferralPolicyModel p;
    p.mode = ReferralMode::OrderTotalPercent;
    EXPECT_EQ(policyValueText(p), QStringLiteral("—%"));
    p.rate = QStringLiteral("2.5");
    p.capAmount = Money::som(100000);
    EXPECT_EQ(policyValueText(p), QStringLiteral("2.5% · cap ") + Fmt::som(Money::som(100000)));
    {
        // The cap's word is the screen's language's, like the rest of the line.
        LangGuard ru(AppLang::Ru);
        EXPECT_EQ(policyValueText(p), QStringLiteral("2.5% · лимит ") + Fmt::som(Money::som(100000)));
    }
    // The rate of 2.5 and the cap of 100000 are still set here. Without a fixed amount the text is
    // a bare dash, and once the amount is there it stands alone, without the cap.
    p.mode = ReferralMode::FixedAmount;
    EXPECT_EQ(policyValueText(p), QStringLiteral("—"));
    p.fixedAmount = Money::som(200000);
    EXPECT_EQ(policyValueText(p), Fmt::som(Money::som(200000)));
    p.mode = ReferralMode::None;
    EXPECT_EQ(policyValueText(p), QStringLiteral("0"));

    // The first active policy in list order wins when there are two, and a draft before it is
    // passed over. The result points into the list itself, so it must not outlive the list or a
    // change of its size.
    std::vector<ReferralPolicyModel> list(3);
    list[0].status = QStringLiteral("draft");
    list[1].status = QStringLiteral("active");
    list[1].name = QStringLiteral("First");
    list[2].status = QStringLiteral("active");
    EXPECT_EQ(activePolicy(list), &list[1]);
    list[1].status = QStringLiteral("archived");
    list[2].status = QStringLiteral("archived");
    EXPECT_EQ(activePolicy(list), nullptr);
}

// The fallbacks for a word the tables do not know differ by function. A reward status takes the
// server's label, or stays empty without one; a settlement or an event shows the raw word; a
// referral or policy status shows the text key itself. The unknown tones differ too: Info for a
// referral, Neutral for a reward or a policy.
TEST(ReferralRules, StatusTextsFallBackAndTonesFollowTheTables)
{
    LangGuard lang(AppLang::En);
    ReferralRewardRow r;
    r.status = QStringLiteral("approved");
    EXPECT_EQ(rewardStatusText(r), orv::tr("ref.st.approved"));
    r.status = QStringLiteral("on_hold");
    EXPECT_EQ(rewardStatusText(r), QString()) << "no text key and no label: an empty pill";
    r.statusLabel = QStringLiteral("Held by the server");
    EXPECT_EQ(rewardStatusText(r), r.statusLabel);
    EXPECT_EQ(rewardTone(QStringLiteral("on_hold")), Tone::Neutral);
    EXPECT_EQ(rewardTone(QStringLiteral("pending_approval")), Tone::Info);
    EXPECT_EQ(rewardTone(QStringLiteral("waiting_final_cost")), Tone::Warning);
    EXPECT_EQ(settlementTone(QStringLiteral("partially_reversed")), Tone::Danger);
    EXPECT_EQ(settlementTone(QStringLiteral("transferred_to_payroll")), Tone::Violet);
    EXPECT_EQ(settlementText(QStringLiteral("frozen")), QStringLiteral("frozen"));
    EXPECT_EQ(rewardEventText(QStringLiteral("settlement")), orv::tr("ref.ev.settlement"));
    EXPECT_EQ(rewardEventText(QStringLiteral("audit")), QStringLiteral("audit"));
    EXPECT_EQ(referralStatusText(QStringLiteral("lost")), QStringLiteral("ref.r.st.lost"));
    EXPECT_EQ(referralTone(QStringLiteral("lost")), Tone::Info);
    EXPECT_EQ(policyStatusText(QStringLiteral("paused")), QStringLiteral("ref.p.st.paused"));
    EXPECT_EQ(policyTone(QStringLiteral("paused")), Tone::Neutral);
}

// The reason follows the status after a dot, and both parts fall back on their own: an unknown
// status with an unknown reason reads "bounced · mailbox_full". Without a reason the separator is
// gone as well.
TEST(NotifyRules, StatusTextsJoinTheReasonAndUnknownWordsStayAsTheyCame)
{
    LangGuard lang(AppLang::En);
    CustomerNotificationRow row;
    row.status = QStringLiteral("failed");
    row.statusReason = QStringLiteral("provider_error");
    EXPECT_EQ(notifStatusText(row),
              orv::tr("ref.n.s.failed") + QStringLiteral(" · ") + orv::tr("ref.n.reason.provider_error"));
    EXPECT_EQ(notifTone(row.status), Tone::Danger);
    row.status = QStringLiteral("bounced");
    row.statusReason.reset();
    EXPECT_EQ(notifStatusText(row), QStringLiteral("bounced"));
    EXPECT_EQ(notifTone(row.status), Tone::Neutral);
    row.statusReason = QStringLiteral("mailbox_full");
    EXPECT_EQ(notifStatusText(row), QStringLiteral("bounced · mailbox_full"));
    EXPECT_EQ(notifEventText(QStringLiteral("customer.debt_schedule_changed")),
              orv::tr("ref.n.e.customer.debt_schedule_changed"));
    EXPECT_EQ(notifEventText(QStringLiteral("customer.birthday")), QStringLiteral("customer.birthday"));
}

// The defaults point in opposite directions: a channel that is missing is off, while an event flag
// that is missing is on. A sparse policy therefore sends nothing through an unnamed channel, yet
// leaves each event open for the channels that are on.
TEST(NotifyRules, ThePolicyShowsDefaultsForWhatIsMissing)
{
    const CustomerNotificationPolicyModel p = CustomerNotificationPolicyModel::fromJson(Json::parse(R"({
        "channels": {"sms": true, "inapp": "yes"},
        "channel_status": {"sms": "configured", "email": "pending"},
        "events": {"customer.order_ready": {"sms": false}},
        "templates": {"customer.order_ready": {"ru": "Готово"}},
        "default_templates": {"customer.order_ready": {"uz": "Tayyor"}}})"));
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(p.sendTime, QStringLiteral("09:00"));
    EXPECT_EQ(p.dailyLimitPerCustomer, 5);
    EXPECT_TRUE(channelOn(p, QStringLiteral("sms")));
    EXPECT_FALSE(channelOn(p, QStringLiteral("inapp"))) << "only the boolean true is on";
    EXPECT_FALSE(channelOn(p, QStringLiteral("telegram")));
    // Only sms carries the status "configured"; another word and a missing entry both count as not
    // configured, whatever the channel's own switch says.
    EXPECT_TRUE(channelConfigured(p, QStringLiteral("sms")));
    EXPECT_FALSE(channelConfigured(p, QStringLiteral("email")));
    EXPECT_FALSE(channelConfigured(p, QStringLiteral("inapp")));
    EXPECT_FALSE(eventFlagOn(p, QStringLiteral("customer.order_ready"), QStringLiteral("sms")));
    EXPECT_TRUE(eventFlagOn(p, QStringLiteral("customer.order_ready"), QStringLiteral("inapp")));
    EXPECT_TRUE(eventFlagOn(p, QStringLiteral("customer.debt_overdue"), QStringLiteral("enabled")));
    // The stored template exists only under ru, so there is none for uz: the shown text falls back
    // to the default "Tayyor", while the stored text stays empty. An editor needs that difference
    // to tell a customer's own text from the default.
    EXPECT_EQ(shownTemplate(p, QStringLiteral("customer.order_ready")), QStringLiteral("Tayyor"));
    EXPECT_EQ(storedTemplate(p, QStringLiteral("customer.order_ready")), QString());
    // A limit of 0 is shown as no limit, not as "none allowed".
    EXPECT_EQ(dailyLimitText(0), QStringLiteral("∞"));
    EXPECT_EQ(dailyLimitText(20), QStringLiteral("20"));
}

// The dumped text is compared whole, so an extra key sent along with a change fails the case.
// Ending a pause sends active false without a reason key, and a template loses the blanks and line
// breaks around it.
TEST(NotifyRules, EachControlSendsExactlyItsOwnChange)
{
    const struct
    {
        Json change;
        const char *expected;
    } cases[] = {
        {enabledChange(false), R"({"enabled":false})"},
        {pauseChange(QStringLiteral("Holiday week")), R"({"pause":{"active":true,"reason":"Holiday week"}})"},
        {pauseChange(std::nullopt), R"({"pause":{"active":false}})"},
        {limitChange(0), R"({"daily_limit_per_customer":0})"},
        {channelChange(QStringLiteral("telegram"), true), R"({"channels":{"telegram":true}})"},
        {eventFlagChange(QStringLiteral("customer.order_ready"), QStringLiteral("inapp"), false),
         R"({"events":{"customer.order_ready":{"inapp":false}}})"},
        {templateChange(QStringLiteral("customer.order_ready"), QStringLiteral("  {name}, ready \n")),
         R"({"templates":{"customer.order_ready":{"uz":"{name}, ready"}}})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.change.dump(), c.expected);
}

} // namespace referral_rules_test
