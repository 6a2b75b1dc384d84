/*
 * Pins down the rules a netting must meet, calling them directly with no screen or server.
 * NettingPairDebts is driven through one sequence of calls in which each step depends on the state
 * left by the last. The other rules are plain calls checked against tables of cases: the form's
 * validation, which two parties may be paired, which search results remain, and how a status is
 * labelled. Expected texts come from the same translation and error lookups the app uses, so a
 * reworded message does not break a case.
 */
#include "api/api_error.h"
#include "api/models/expenses.h"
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
    // The key names both sides of the pair, with "null" for a side not chosen yet. Debt answers
    // must carry it back, so it has to be read after choose().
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
    // The key still says customer 1 while the current pair is 2 and 7, so the setter returns false
    // and the 9000 is not kept.
    EXPECT_FALSE(debts.setCustomerDebt(second, Money::som(9000)));
    EXPECT_FALSE(debts.setSupplierDebt(first, Money::som(1)));
    EXPECT_FALSE(debts.maximum());
    EXPECT_TRUE(debts.setCustomerDebt(debts.key(), Money::som(40)));
    // Supplier 7 did not change, so its 300 is still held and one new answer is enough: the
    // smaller of 40 and 300 is 40.
    EXPECT_EQ(debts.maximum(), Money::som(40));

    // A suggested pair brings both debts: nothing is left to ask.
    debts.chooseKnown(3, 8, Money::som(10), Money::som(12));
    EXPECT_EQ(debts.maximum(), Money::som(10));
    // chooseKnown already made 3 and 8 the current pair, so choosing them again reports nothing
    // new to ask.
    EXPECT_FALSE(debts.choose(3, 8));
}

// Each row breaks at most one rule, so the message tells which one refused it. The limit is
// inclusive: 300 passes and 300,01 does not. With no maximum known, even 1 000 000 passes. The
// reason is measured without its outer spaces: "  abcd  " counts as four characters and is
// refused, while five are enough.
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
        // Empty means the input is accepted.
        std::optional<QString> message;
    };
    // The dereference needs this code to have a known text.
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

// A netting joins one organisation: a pair the server suggested, or two parties of one tax number. The
// other side's search offers only that tax number while a side is chosen.
TEST(NettingPairs, OnlyOneOrganisationIsAPair)
{
    const auto party = [](qint64 id, const char *inn) {
        Counterparty c;
        c.id = id;
        c.inn = QString::fromLatin1(inn);
        return c;
    };
    // Only the ids are filled in, so a match with this pair cannot come from tax numbers.
    NettingCandidate suggested;
    suggested.customer.id = 1;
    suggested.supplier.id = 2;
    const std::optional<std::vector<NettingCandidate>> pairs = std::vector<NettingCandidate>{suggested};
    const struct
    {
        const char *what;
        Counterparty customer, supplier;
        std::optional<std::vector<NettingCandidate>> suggested;
        // Two empty tax numbers are equal as text yet do not make a pair. A suggestion counts only
        // when both ids match it: 1 with 2 is accepted, 1 with 6 is not.
        bool accepted;
    } cases[] = {
        {"one tax number", party(5, "301234567"), party(6, " 301234567 "), std::nullopt, true},
        {"two tax numbers", party(5, "301234567"), party(6, "309999999"), pairs, false},
        {"no tax number on either side", party(5, ""), party(6, ""), std::nullopt, false},
        {"a suggested pair without tax numbers", party(1, ""), party(2, ""), pairs, true},
        {"a suggested customer with another supplier", party(1, ""), party(6, ""), pairs, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nettingPairAccepted(c.customer, c.supplier, c.suggested), c.accepted) << c.what;

    const std::vector<Counterparty> found{party(7, "301234567"), party(8, "309999999"), party(9, "")};
    // Reduces a list to its ids in order, so a comparison covers both which parties remain and
    // their sequence.
    const auto ids = [](const std::vector<Counterparty> &list) {
        std::vector<qint64> out;
        for (const Counterparty &c : list)
            out.push_back(c.id);
        return out;
    };
    // With no side chosen there is nothing to match, so even party 9, which has no tax number,
    // stays.
    EXPECT_EQ(ids(nettingSameOrganisation(found, std::nullopt, false)), (std::vector<qint64>{7, 8, 9}));
    EXPECT_EQ(ids(nettingSameOrganisation(found, party(5, "301234567"), false)), (std::vector<qint64>{7}));
    EXPECT_EQ(ids(nettingSameOrganisation(found, party(5, ""), false)), std::vector<qint64>{})
        << "a party without a tax number is one organisation with nobody";
    // The last argument makes the difference here: a chosen party without a tax number leaves
    // nobody when it is false, and the whole list when it is true.
    EXPECT_EQ(ids(nettingSameOrganisation(found, party(1, ""), true)), (std::vector<qint64>{7, 8, 9}));
}

// A reversal is itself "posted", so its kind has to be looked at before the status or it would
// read as an ordinary posted netting. A status with no label of its own, such as "draft", is shown
// as the raw word in the neutral tone.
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
