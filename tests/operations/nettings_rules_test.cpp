#include "api/api_error.h"
#include "api/models/nettings.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/operations/nettings_rules.h"

#include <gtest/gtest.h>

namespace nettings_rules_test {

using namespace orv;

// The maximum is the current pair's smaller debt; an answer asked for an earlier pair that comes back
// late never sets it.
TEST(NettingPairDebts, TheMaximumFollowsOnlyTheCurrentPair)
{
    NettingPairDebts debts;
    EXPECT_TRUE(debts.choose(1, std::nullopt));
    const QString first = debts.key();
    EXPECT_EQ(first, QStringLiteral("1-null"));
    EXPECT_FALSE(debts.choose(1, std::nullopt)) << "the same pair is not asked again";

    EXPECT_TRUE(debts.choose(1, 7));
    const QString second = debts.key();
    EXPECT_TRUE(debts.setCustomerDebt(second, Money::som(500)));
    EXPECT_FALSE(debts.maximum()) << "one debt alone gives no maximum";
    EXPECT_TRUE(debts.setSupplierDebt(second, Money::som(300)));
    EXPECT_EQ(debts.maximum(), Money::som(300));

    // The customer changes: its debt is forgotten at once, and the late answer about customer 1 is
    // dropped when it finally arrives.
    EXPECT_TRUE(debts.choose(2, 7));
    EXPECT_FALSE(debts.customerDebt());
    EXPECT_FALSE(debts.maximum());
    EXPECT_FALSE(debts.setCustomerDebt(second, Money::som(9000)));
    EXPECT_FALSE(debts.setSupplierDebt(first, Money::som(1)));
    EXPECT_FALSE(debts.maximum());
    EXPECT_TRUE(debts.setCustomerDebt(debts.key(), Money::som(40)));
    EXPECT_EQ(debts.maximum(), Money::som(40));

    // A suggested pair brings both debts: nothing is left to ask.
    debts.chooseKnown(3, 8, Money::som(10), Money::som(12));
    EXPECT_EQ(debts.maximum(), Money::som(10));
    EXPECT_FALSE(debts.choose(3, 8));
}

TEST(NettingChecks, FirstFailingRuleWins)
{
    const std::optional<Money> max = Money::som(300);
    const QString reason = QStringLiteral("oʻzaro hisob");
    struct Case
    {
        bool customer, supplier;
        const char *amount;
        std::optional<Money> max;
        QString reason;
        std::optional<QString> message;
    };
    const QString reasonRequired = *ApiError::known(QStringLiteral("REASON_REQUIRED"));
    const Case cases[] = {
        {false, true, "10", max, reason, ApiError::known(QStringLiteral("CUSTOMER_REQUIRED"))},
        {true, false, "10", max, reason, ApiError::known(QStringLiteral("SUPPLIER_REQUIRED"))},
        {true, true, "", max, reason, orv::tr("form.amount.positive")},
        {true, true, "0", max, reason, orv::tr("form.amount.positive")},
        {true, true, "-1", max, reason, orv::tr("form.amount.positive")},
        {true, true, "300,01", max, reason, orv::tr("f2g.net.exceeds", {{"max", Fmt::som(*max)}})},
        {true, true, "300", max, reason, std::nullopt},
        {true, true, "1 000 000", std::nullopt, reason, std::nullopt},
        {true, true, "300", max, QStringLiteral("  abcd  "), reasonRequired},
        {true, true, "300", max, QStringLiteral("abcde"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validateNetting(c.customer, c.supplier, QString::fromUtf8(c.amount), c.max, c.reason), c.message)
            << c.amount << " " << c.reason.toStdString();
}

TEST(NettingStatus, ReversalFirstThenTheStatus)
{
    const std::pair<const char *, std::pair<QString, Tone>> cases[] = {
        {R"({"kind": "reversal", "status": "posted"})", {orv::tr("f2g.net.reversal"), Tone::Violet}},
        {R"({"status": "posted"})", {orv::tr("f2g.net.posted"), Tone::Success}},
        {R"({"status": "reversed"})", {orv::tr("status.reversed"), Tone::Neutral}},
        {R"({"status": "pending_approval"})", {orv::tr("f2g.pending.short"), Tone::Info}},
        {R"({"status": "pending"})", {orv::tr("f2g.pending.short"), Tone::Info}},
        {R"({"status": "draft"})", {QStringLiteral("draft"), Tone::Neutral}},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(nettingStatus(Netting::fromJson(Json::parse(json))), expected) << json;
}

} // namespace nettings_rules_test
