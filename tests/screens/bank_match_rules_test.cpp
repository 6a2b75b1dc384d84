// The rules of the bank line page: suggestion confidence, composing a match (proposed amounts, the
// sum, when Match is allowed, the request), and the posting panel's sums, permission and body.
#include "api/models/bank_lines.h"
#include "api/models/money_record.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/money_input.h"
#include "screens/bank/match/match_rules.h"

#include <gtest/gtest.h>

namespace bank_match_rules_test {

using namespace orv;
using namespace orv::test;

// Checks the pure functions behind matching a bank line and posting it, using plain values and no
// window. Amounts go in as the text a user would type and come back as Money, so the som and part
// helpers carry most of the tables. The tests follow the work on a line: a proposed amount, then
// the composed parts and their signed request, then linePostSums, whose result is handed on to
// linePostAllowed and linePostDraft. No state is shared, as each test sets up its own rest of the
// line, the amount still to be explained.
Money som(const char *text)
{
    return Money::parse(QString::fromLatin1(text));
}

// The amount stays text because the composing functions parse it themselves; that lets the tables
// pass grouped, comma-decimal and unparsable input. The label is built from the id, so id 1 gives
// P1.
ComposedPart part(qint64 id, Direction d, const char *amount)
{
    return {id, QStringLiteral("P") + QString::number(id), d, QString::fromLatin1(amount)};
}

TEST(SuggestionPercent, FractionsPercentagesAndClamping)
{
    // Scores up to 1 are read as fractions and larger ones as percentages already: 0.83 gives 83,
    // while 1.5 is 1.5 percent and rounds to 2. Halves round up, so 0.005 gives 1, and results are
    // held within 0 to 100.
    const std::pair<double, int> cases[] = {{0.83, 83}, {0.795, 80}, {0.794, 79}, {1, 100},
                                            {1.5, 2},   {150, 100},  {-0.2, 0},   {0.005, 1}};
    for (const auto &[score, pct] : cases)
        EXPECT_EQ(suggestionPercent(score), pct) << score;
}

TEST(SuggestionTargetInt, NumbersAndTexts)
{
    // Fractions are cut, not rounded, so 12.9 gives 12, and a numeric text counts as a number.
    // 1e300 fits no 64-bit integer, and converting such a double directly would be undefined in
    // C++, so it must give no value.
    const Json t = Json::parse(R"({"a":12,"b":12.9,"c":"34","d":"x","e":null,"f":1e300})");
    EXPECT_EQ(suggestionTargetInt(t, "a"), 12);
    EXPECT_EQ(suggestionTargetInt(t, "b"), 12);
    EXPECT_EQ(suggestionTargetInt(t, "c"), 34);
    EXPECT_EQ(suggestionTargetInt(t, "d"), std::nullopt);
    EXPECT_EQ(suggestionTargetInt(t, "e"), std::nullopt);
    EXPECT_EQ(suggestionTargetInt(t, "f"), std::nullopt);
    EXPECT_EQ(suggestionTargetInt(t, "missing"), std::nullopt);
}

// Rest of the line: 1 000 000 on money in.
TEST(ProposedPartAmount, CapsSameDirectionAtTheRestKeepsTheOpposite)
{
    const Money rest = Money::som(1000000);
    const Direction in = Direction::Inflow, out = Direction::Outflow;
    struct Case
    {
        const char *name;
        std::vector<ComposedPart> parts;
        qint64 id;
        Direction direction;
        const char *amount;
        // Holds nullopt when no proposal may be made at all, which is a different result from a
        // proposal of zero.
        std::optional<const char *> proposed;
    };
    // Parts in the line's direction use up the rest and opposite ones give some back. In the last
    // case 900 000 - 20 000 = 880 000 is explained, which leaves 120 000 and caps the payment of
    // 500 000.
    const Case cases[] = {
        {"below the rest", {}, 1, in, "400000", "400000"},
        {"above the rest", {}, 1, in, "1500000", "1000000"},
        {"opposite keeps all", {}, 2, out, "20000", "20000"},
        {"already composed", {part(1, in, "10")}, 1, in, "500", std::nullopt},
        {"rest already explained", {part(1, in, "1 000 000")}, 3, in, "5000", "0"},
        // Parts beyond the rest must not propose the overshoot's magnitude.
        {"parts beyond the rest", {part(1, in, "1 300 000")}, 3, in, "5000", "0"},
        {"after an opposite part",
         {part(1, in, "900 000"), part(2, out, "20 000")},
         3,
         in,
         "500000",
         "120000"},
    };
    for (const Case &c : cases) {
        const auto got = proposedPartAmount(c.parts, rest, in, c.id, c.direction, som(c.amount));
        // A payment that is already composed yields no value, while a fully explained line yields
        // a value of 0, so the two outcomes need separate checks.
        if (!c.proposed)
            EXPECT_FALSE(got) << c.name;
        else
            EXPECT_EQ(got, som(*c.proposed)) << c.name;
    }
}

TEST(ComposeMatch, AllowedUpToTheRestAndSignedRequest)
{
    const Money rest = Money::som(1000000);
    const Direction in = Direction::Inflow, out = Direction::Outflow;
    struct Case
    {
        std::vector<ComposedPart> parts;
        bool allowed;
    };
    // The signed sum must be above zero and no more than the rest. 1 020 000 - 20 000 is exactly 1
    // 000 000 and passes, one tiyin more is refused, and a lone opposite part sums to -5 and is
    // refused. An amount that cannot be parsed blocks the match too.
    const Case cases[] = {
        {{}, false},
        {{part(1, in, "1 000 000")}, true},
        {{part(1, in, "1 000 000,01")}, false},
        {{part(1, in, "1 020 000"), part(2, out, "20 000")}, true},
        {{part(1, out, "5")}, false},
        {{part(1, in, "")}, false},
        {{part(1, in, "abc")}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(composeMatchAllowed(c.parts, rest, in), c.allowed) << c.parts.size();

    // Signs are relative to the line's direction, so the outflow on this inflow line becomes -20
    // 000. Part 3 has no amount and must be left out of the request.
    const std::vector<MatchPart> req =
        composedMatchParts({part(1, in, "1 020 000"), part(2, out, "20 000"), part(3, in, "")}, in);
    // Stops the test here on a wrong size, since the lines below index into the vector.
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].paymentId, 1);
    EXPECT_EQ(req[0].amount, Money::som(1020000));
    EXPECT_EQ(req[1].paymentId, 2);
    EXPECT_EQ(req[1].amount, Money::som(-20000));
}

TEST(LinePostTypes, SuspenseOnlyWhenPosting)
{
    EXPECT_EQ(linePostTypes(Direction::Inflow, false).last(), QStringLiteral("suspense"));
    EXPECT_FALSE(linePostTypes(Direction::Inflow, true).contains(QStringLiteral("suspense")));
    // The list is compared in order as well as in content.
    EXPECT_EQ(linePostTypes(Direction::Outflow, true),
              (QStringList{"supplier_out", "expense_out", "bank_fee_out", "other_out"}));
}

TEST(LinePostSums, GrossFeeNetAndPermission)
{
    const Money rest = Money::som(1000000);
    struct Case
    {
        const char *name;
        Direction direction;
        const char *amount;
        const char *fee;
        const char *net;
        bool allowed;
    };
    // The fee is taken off an inflow and added to an outflow: 1 020 000 - 20 000 and 980 000 + 20
    // 000 both net 1 000 000. A fee of 19 999,99 leaves 1 000 000.01, one tiyin above the rest, so
    // posting is refused.
    const Case cases[] = {
        {"in, fee split off", Direction::Inflow, "1 020 000", "20 000", "1000000", true},
        {"in, fee a tiyin short", Direction::Inflow, "1 020 000", "19 999,99", "1000000.01", false},
        {"out, fee added", Direction::Outflow, "980 000", "20 000", "1000000", true},
        {"empty amount is the rest", Direction::Inflow, "", "", "1000000", true},
        {"out, empty amount and a fee", Direction::Outflow, "", "1", "1000001", false},
    };
    for (const Case &c : cases) {
        const LinePostSums s = linePostSums(false, QString::fromUtf8(c.amount), QString::fromUtf8(c.fee),
                                            rest, c.direction, Money());
        EXPECT_EQ(s.net, som(c.net)) << c.name;
        LinePostInput in;
        // This type passes with neither counterparty nor category set, so the answer depends on
        // the sums alone.
        in.type = QStringLiteral("suspense");
        EXPECT_EQ(linePostAllowed(in, s, rest), c.allowed) << c.name;
    }
    // Reclassify: the link's amount without its sign, no fee, no limit by the rest.
    const LinePostSums r = linePostSums(true, QStringLiteral("5"), QStringLiteral("7"), Money(),
                                        Direction::Outflow, Money::som(-300));
    // The typed 5 and 7 must have no effect: the gross comes from the -300 in the last argument.
    EXPECT_EQ(r.gross, Money::som(300));
    EXPECT_TRUE(r.fee.isZero());
}

TEST(LinePostAllowed, CounterpartyAndCategoryWhereTheTypeNeedsThem)
{
    const Money rest = Money::som(100);
    // With no amount typed the gross equals the rest, so the sums pass and only the missing fields
    // can refuse the posting.
    const LinePostSums s = linePostSums(false, QString(), QString(), rest, Direction::Inflow, Money());
    LinePostInput in;
    in.type = QStringLiteral("customer_in");
    EXPECT_FALSE(linePostAllowed(in, s, rest));
    in.counterpartyId = 5;
    EXPECT_TRUE(linePostAllowed(in, s, rest));
    in = {};
    // The input was reset just above, so the counterparty from the previous case cannot help this
    // type pass.
    in.type = QStringLiteral("other_in");
    EXPECT_FALSE(linePostAllowed(in, s, rest));
    in.categoryId = 3;
    EXPECT_TRUE(linePostAllowed(in, s, rest));
    in = {};
    in.type = QStringLiteral("bank_fee_out");
    EXPECT_TRUE(linePostAllowed(in, s, rest));
}

TEST(LinePostDraft, SendsOnlyWhatTheTypeAndModeCarry)
{
    LinePostInput in;
    in.type = QStringLiteral("bank_fee_out");
    in.lineVersion = 4;
    // Set although the first posting has a fee of 0, to show that the category is dropped when
    // there is no fee to book.
    in.feeCategoryId = 9;
    in.comment = QStringLiteral("  komissiya  ");
    const LinePostSums noFee = linePostSums(false, QStringLiteral("1 000"), QStringLiteral("0"),
                                            Money::som(5000), Direction::Outflow, Money());
    Json j = linePostDraft(in, noFee).toJson();
    // The fallback of -1 differs from the expected value, so a missing key fails the comparison.
    EXPECT_EQ(j.value("version", -1), 4);
    EXPECT_FALSE(j.contains("expense_category_id"));
    EXPECT_FALSE(j.contains("fee_amount"));
    EXPECT_FALSE(j.contains("fee_category_id"));
    EXPECT_EQ(j.value("comment", ""), "komissiya");

    // The same input is reused, so fee category 9 is still set and must now appear, because this
    // posting has a fee of 10.
    in.type = QStringLiteral("customer_in");
    in.counterpartyId = 11;
    Allocation a;
    a.orderId = 77;
    a.amount = Money::som(300);
    in.allocations = {a};
    const LinePostSums withFee = linePostSums(false, QStringLiteral("1 000"), QStringLiteral("10"),
                                              Money::som(5000), Direction::Inflow, Money());
    j = linePostDraft(in, withFee).toJson();
    EXPECT_EQ(j.value("customer_id", -1), 11);
    EXPECT_TRUE(j.contains("allocations"));
    EXPECT_EQ(j.value("fee_category_id", -1), 9);

    // Reclassify sends neither the version nor the amounts.
    in.reclassify = true;
    // The input still holds version 4 from above, so its absence from the body is due to the
    // reclassify flag alone.
    const LinePostSums r =
        linePostSums(true, QString(), QString(), Money(), Direction::Inflow, Money::som(300));
    j = linePostDraft(in, r).toJson();
    EXPECT_FALSE(j.contains("version"));
    EXPECT_FALSE(j.contains("gross_amount"));
    EXPECT_FALSE(j.contains("fee_amount"));
}

TEST(LineOpLabel, TextOrTheCode)
{
    LangGuard lang(AppLang::En);
    // Both sides are looked up under the same language. A code without a text must come back as it
    // is, not as a translation key.
    EXPECT_EQ(lineOpLabel(QStringLiteral("customer_in")), tr("line.op.customer_in"));
    EXPECT_EQ(lineOpLabel(QStringLiteral("mystery_out")), QStringLiteral("mystery_out"));
}

} // namespace bank_match_rules_test
