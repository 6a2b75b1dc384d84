/*
 * Pins how a bank reconciliation answer is decoded from JSON and what its derived getters
 * conclude. A literal text goes through parsed() into a fromJson, and the members are compared
 * with Money built from minor units, so equality is exact. A missing figure stays an empty
 * optional instead of turning into zero, while an unreadable amount throws BadAmountException.
 * Rows inside the answer decode by the same rules as when ReconUnmatched or ReconOutstanding is
 * called directly. Cases that depend on the current time create a FakeClock before decoding.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/bank_recon.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace bank_recon_test {

using namespace orv;

namespace {

// The time is deliberately not midnight: a decoded date without a time lands on 00:00, so a
// fallback to now cannot be mistaken for one.
const QDateTime kNow = firmMoment(QDate(2026, 4, 1), QTime(8, 5));

Json parsed(const char *text)
{
    return Json::parse(text);
}

// Gives a real QString for comparison with the optional text members; the plain text members are
// compared with u"" literals directly.
QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(BankReconciliation, EmptyObjectIsUnreconciledWithNothingKnown)
{
    const BankReconciliation r = BankReconciliation::fromJson(parsed("{}"));
    EXPECT_EQ(r.status, u"unreconciled");
    // The chain tests presence, not amount: a figure known to be 0 would count as set and fail
    // here.
    EXPECT_FALSE(r.statementOpening || r.statementClosing || r.statementIn || r.statementOut ||
                 r.bookOpening || r.bookClosing || r.inTransit || r.feesUnposted || r.difference ||
                 r.unmatchedTotal || r.outstandingTotal || r.observedVsBook);
    EXPECT_FALSE(r.statementCheck || r.statementLines);
    EXPECT_TRUE(r.unmatched.empty());
    EXPECT_TRUE(r.outstanding.empty());
    EXPECT_TRUE(r.formula.isEmpty());
    EXPECT_FALSE(r.approvedBy || r.approvedAt);
    EXPECT_FALSE(r.approved());
    EXPECT_FALSE(r.reconciled());
    EXPECT_FALSE(r.unconfirmed());
    // Three outcomes are possible: balances, does not balance, and cannot be told. With no figures
    // it must be the third, not false.
    EXPECT_EQ(r.statementBalances(), std::nullopt);
}

TEST(BankReconciliation, DecodesAFullAnswer)
{
    test::FakeClock clock(kNow);
    // Amounts appear both as texts and as numbers, and the line count as the text "14", so one
    // answer covers both spellings.
    const BankReconciliation r = BankReconciliation::fromJson(parsed(R"({
        "statement_opening": "100.00", "statement_closing": "120.00", "statement_in": 50, "statement_out": "30.00",
        "book_opening": "100.00", "book_closing": "95.50",
        "unmatched": [{"line_id": 7, "date": "2026-03-30", "amount": "24.50", "direction": "in", "unmatched": "24.50",
                       "age_days": 2, "doc_number": "A1", "counterparty": {"full_name": "OOO Baraka"},
                       "category": "partial", "reason": "No payment", "owner": {"name": "Olim"}}, 3],
        "in_transit": "0.00", "fees_unposted": "1.50", "difference": "24.50", "status": "reconciled",
        "statement_check": "ok", "statement_lines": "14",
        "unmatched_total": {"net": "24.50", "in": "24.50"},
        "outstanding": [{"number": "P-3", "date": "2026-03-29", "direction": "out", "amount": 10, "unmatched": 10,
                         "reason": "Not at bank", "owner": "Aziza", "age_days": 3, "payment_id": 3}],
        "outstanding_total": {"net": "-10.00"}, "formula": "120.00 - 95.50 = 24.50",
        "approved": {"by": {"full_name": "Aziza K."}, "at": "2026-03-31T12:00:00Z"},
        "observed_vs_book": "-0.50"})"));
    EXPECT_EQ(r.statementOpening, Money::som(100));
    EXPECT_EQ(r.statementIn, Money::som(50));
    EXPECT_EQ(r.bookClosing, Money::fromMinor(9550));
    // The list holds one object and a bare 3; the 3 is dropped without failing the rest. The
    // ASSERT stops the test before element 0 of an empty list could be read.
    ASSERT_EQ(r.unmatched.size(), 1u);
    const ReconUnmatched &u = r.unmatched[0];
    EXPECT_EQ(u.lineId, 7);
    // A date without a time becomes midnight as firmMoment builds it, so the expected value must
    // be built the same way.
    EXPECT_EQ(u.date, firmMoment(QDate(2026, 3, 30), QTime(0, 0)));
    EXPECT_EQ(u.amount, Money::fromMinor(2450));
    EXPECT_EQ(u.direction, Direction::Inflow);
    EXPECT_EQ(u.unmatched, Money::fromMinor(2450));
    EXPECT_EQ(u.ageDays, 2);
    EXPECT_EQ(u.docNumber, u"A1");
    // The counterparty object is reduced to its full_name and the owner object to its name; in the
    // outstanding row below, the owner is plain text and is taken as it stands.
    EXPECT_EQ(u.counterparty, u"OOO Baraka");
    EXPECT_EQ(u.category, u"partial");
    EXPECT_EQ(u.reason, u"No payment");
    EXPECT_EQ(u.owner, u"Olim");
    // "0.00" is a known zero, which differs from the empty optional a missing key leaves.
    EXPECT_EQ(r.inTransit, Money::zero());
    EXPECT_EQ(r.feesUnposted, Money::fromMinor(150));
    EXPECT_EQ(r.difference, Money::fromMinor(2450));
    EXPECT_TRUE(r.reconciled());
    EXPECT_EQ(r.statementCheck, q("ok"));
    EXPECT_EQ(r.statementLines, 14);
    EXPECT_EQ(r.unmatchedTotal, Money::fromMinor(2450));
    ASSERT_EQ(r.outstanding.size(), 1u);
    const ReconOutstanding &o = r.outstanding[0];
    EXPECT_EQ(o.number, u"P-3");
    EXPECT_EQ(o.date, firmMoment(QDate(2026, 3, 29), QTime(0, 0)));
    EXPECT_EQ(o.direction, Direction::Outflow);
    EXPECT_EQ(o.amount, Money::som(10));
    EXPECT_EQ(o.unmatched, Money::som(10));
    EXPECT_EQ(o.reason, u"Not at bank");
    EXPECT_EQ(o.owner, u"Aziza");
    EXPECT_EQ(o.ageDays, 3);
    // The sign of the net survives: "-10.00" is -1000 minor units.
    EXPECT_EQ(r.outstandingTotal, Money::fromMinor(-1000));
    EXPECT_EQ(r.formula, u"120.00 - 95.50 = 24.50");
    EXPECT_EQ(r.approvedBy, q("Aziza K."));
    // The text ends in Z, so the expected value is in UTC. QDateTime equality compares instants,
    // not the way they are written.
    EXPECT_EQ(r.approvedAt, QDateTime(QDate(2026, 3, 31), QTime(12, 0), Qt::UTC));
    EXPECT_TRUE(r.approved());
    // The whole part is 0, so the minus must not be lost with it: "-0.50" is -50, not 50.
    EXPECT_EQ(r.observedVsBook, Money::fromMinor(-50));
}

// A statement_check of "ok" or "mismatch" decides alone, even against the figures: the first case
// sums correctly yet is false. Otherwise opening + in − out is compared with closing: 100 + 50 −
// 30 = 120 balances, and 119.99 misses by one tiyin. "OK" in capitals is no verdict, so 1 + 0 − 0
// against 2 gives false. Without statement_out the answer is nullopt, although 100 + 50 = 150
// would fit.
TEST(BankReconciliation, StatementBalancesPrefersTheServerVerdictThenSumsInTiyin)
{
    const struct
    {
        const char *json;
        // nullopt means that there is neither a verdict nor a full set of figures.
        std::optional<bool> want;
    } cases[] = {
        {R"({"statement_check": "mismatch", "statement_opening": "100.00", "statement_in": "50.00",
             "statement_out": "30.00", "statement_closing": "120.00"})",
         false},
        {R"({"statement_check": "ok", "statement_opening": "100.00"})", true},
        {R"({"statement_opening": "100.00", "statement_in": "50.00", "statement_out": "30.00",
             "statement_closing": "120.00"})",
         true},
        {R"({"statement_opening": "100.00", "statement_in": "50.00", "statement_out": "30.00",
             "statement_closing": "119.99"})",
         false},
        // 0.1 + 0.2 − 0.3 is not 0 in binary reals; in tiyin it is.
        {R"({"statement_opening": 0.1, "statement_in": 0.2, "statement_out": 0.3, "statement_closing": 0})",
         true},
        {R"({"statement_opening": "100.00", "statement_in": "50.00", "statement_closing": "150.00"})",
         std::nullopt},
        {R"({"statement_check": "OK", "statement_opening": "1.00", "statement_in": 0, "statement_out": 0,
             "statement_closing": "2.00"})",
         false},
        {R"({"statement_check": "pending"})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BankReconciliation::fromJson(parsed(c.json)).statementBalances(), c.want) << c.json;
}

// The two totals accept different shapes. outstanding_total is read from an object's net or from a
// bare amount; unmatched_total is read from the object alone, so a bare 24.5 or "24.50" leaves it
// empty.
TEST(BankReconciliation, TotalsInTheirTwoForms)
{
    const struct
    {
        const char *json;
        std::optional<Money> unmatchedTotal;
        std::optional<Money> outstandingTotal;
    } cases[] = {
        {R"({"unmatched_total": {"net": "24.50"}, "outstanding_total": {"net": "5.00"}})",
         Money::fromMinor(2450), Money::som(5)},
        {R"({"unmatched_total": 24.5, "outstanding_total": 5})", std::nullopt, Money::som(5)},
        {R"({"unmatched_total": "24.50", "outstanding_total": "5.00"})", std::nullopt, Money::som(5)},
        {R"({"unmatched_total": {}, "outstanding_total": {}})", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const BankReconciliation r = BankReconciliation::fromJson(parsed(c.json));
        EXPECT_EQ(r.unmatchedTotal, c.unmatchedTotal) << c.json;
        EXPECT_EQ(r.outstandingTotal, c.outstandingTotal) << c.json;
    }
    // An outstanding_total given as text is parsed as an amount, so "n/a" throws instead of
    // counting as missing.
    EXPECT_THROW(BankReconciliation::fromJson(parsed(R"({"outstanding_total": "n/a"})")), BadAmountException);
    EXPECT_THROW(BankReconciliation::fromJson(parsed(R"({"unmatched_total": {"net": "n/a"}})")),
                 BadAmountException);
}

TEST(BankReconciliation, ApprovalOnlyFromAnObject)
{
    // These are JSON fragments spliced in as the value, which is why "yes" carries its own escaped
    // quotes.
    for (const char *approved : {"true", "\"yes\"", "null", "[1]"}) {
        // The concatenated string is a temporary that lives until the end of the full expression,
        // so its c_str() stays valid while parsed() reads it.
        const BankReconciliation r =
            BankReconciliation::fromJson(parsed((std::string(R"({"approved": )") + approved + "}").c_str()));
        EXPECT_FALSE(r.approvedBy || r.approvedAt) << approved;
        EXPECT_FALSE(r.approved()) << approved;
    }
    const BankReconciliation at =
        BankReconciliation::fromJson(parsed(R"({"approved": {"at": "2026-03-31"}})"));
    // Once approved is an object, the name is present but empty, not absent. A time alone is
    // enough for approved().
    EXPECT_EQ(at.approvedBy, QString());
    EXPECT_TRUE(at.approvedAt.has_value());
    EXPECT_TRUE(at.approved());
}

TEST(BankReconciliation, StatusHelpersCompareExactly)
{
    EXPECT_TRUE(
        BankReconciliation::fromJson(parsed(R"({"status": "statement_balance_unconfirmed"})")).unconfirmed());
    EXPECT_FALSE(BankReconciliation::fromJson(parsed(R"({"status": "Reconciled"})")).reconciled());
    // An empty status is kept as given; the "unreconciled" default belongs to a missing key.
    EXPECT_EQ(BankReconciliation::fromJson(parsed(R"({"status": ""})")).status, QString());
}

TEST(ReconItems, MissingDateIsNowForLinesAndNullForRecords)
{
    test::FakeClock clock(kNow);
    // "yesterday" cannot be read as a date and is treated like a missing one; unlike a bad amount,
    // it does not throw.
    const ReconUnmatched u = ReconUnmatched::fromJson(parsed(R"({"date": "yesterday"})"));
    EXPECT_EQ(u.date, kNow);
    EXPECT_EQ(u.category, u"unmatched");
    // A missing amount reads as zero, but a missing unmatched part stays unknown.
    EXPECT_TRUE(u.amount.isZero());
    EXPECT_FALSE(u.unmatched.has_value());
    EXPECT_TRUE(u.counterparty.isEmpty() && u.owner.isEmpty());
    EXPECT_EQ(ReconUnmatched::fromJson(parsed("{}")).date, kNow);
    // The same bad date leaves an outstanding record without a date, where the statement line
    // above took the current time.
    const ReconOutstanding o = ReconOutstanding::fromJson(parsed(R"({"date": "yesterday"})"));
    EXPECT_FALSE(o.date.has_value());
    EXPECT_EQ(o.direction, Direction::Inflow);
    EXPECT_THROW(ReconOutstanding::fromJson(parsed(R"({"unmatched": "?"})")), BadAmountException);
    // One bad amount in a nested row fails the whole reconciliation; the row is not skipped as a
    // non-object would be.
    EXPECT_THROW(BankReconciliation::fromJson(parsed(R"({"unmatched": [{"amount": "?"}]})")),
                 BadAmountException);
}

} // namespace bank_recon_test
