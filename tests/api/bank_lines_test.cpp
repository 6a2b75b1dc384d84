/*
 * Checks the models around bank statement lines in both directions: BankLine, its matches,
 * suggestions and action results are decoded from JSON, while MatchPart and BankPostDraft are
 * turned into request bodies. Decoded values are compared member by member, bodies as dumped text,
 * so that member order and number format count too. A line without a readable date takes the
 * current moment, so tests that check or may meet this set up a FakeClock before decoding.
 * Unreadable line amounts throw, and the exception passes out of any object that holds the line.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/bank_lines.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace bank_lines_test {

using namespace orv;

namespace {

// Has a time other than midnight, so a date that fell back to now cannot be mistaken for one read
// from date-only text.
const QDateTime kNow = firmMoment(QDate(2026, 3, 2), QTime(11, 15));

Json parsed(const char *text)
{
    return Json::parse(text);
}

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The value expected for a date sent without a time: the start of that day on the firm's clock.
QDateTime localMidnight(int y, int m, int d)
{
    return firmMoment(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(BankLine, EmptyObjectGivesAnUnmatchedInflowDatedNow)
{
    // Must exist before fromJson runs, because the missing date is filled in during decoding and
    // compared exactly below.
    test::FakeClock clock(kNow);
    const BankLine l = BankLine::fromJson(parsed("{}"));
    EXPECT_EQ(l.id, 0);
    EXPECT_EQ(l.account.type, AccountType::Bank);
    EXPECT_EQ(l.account.id, 0);
    EXPECT_TRUE(l.account.name.isEmpty());
    EXPECT_EQ(l.date, kNow);
    // These are optionals, so the check is that none holds a value; a version of 0 that was really
    // sent would be a different case.
    EXPECT_FALSE(l.version || l.valueDate || l.externalId || l.importId || l.rowNo);
    // Inflow is the default for a missing direction, so it does not prove that the sender said
    // "in".
    EXPECT_EQ(l.direction, Direction::Inflow);
    EXPECT_TRUE(l.amount.isZero());
    EXPECT_TRUE(l.matchedAmount.isZero());
    EXPECT_TRUE(l.unmatched().isZero());
    EXPECT_EQ(l.status, BankLineStatus::Unmatched);
    EXPECT_TRUE(l.docNumber.isEmpty() && l.counterparty.isEmpty() && l.counterpartyAccount.isEmpty() &&
                l.inn.isEmpty() && l.purpose.isEmpty());
    EXPECT_TRUE(l.matches.empty());
}

TEST(BankLine, DecodesAFullLine)
{
    test::FakeClock clock(kNow);
    const BankLine l = BankLine::fromJson(parsed(R"({
        "id": 501, "bank_account_id": 3, "date": "2026-02-27", "version": "4", "value_date": "2026-02-28",
        "direction": "out", "amount": "1500.00", "matched_amount": 1000, "status": "partial",
        "doc_number": 77, "external_id": "TX-9", "counterparty": "OOO Baraka",
        "counterparty_account": "20208000", "inn": "301234567", "purpose": "For goods",
        "import_id": 12, "row_no": 4.7, "currency": "UZS", "age_days": 3,
        "matches": [{"id": 1, "payment": {"id": 88, "number": "P-88", "operation_type": "supplier_out",
                                          "operation_label": "To supplier"},
                     "amount": "1000.00", "kind": "posted", "created_by": {"name": "Olim"},
                     "created_at": "2026-02-28T09:00:00Z"},
                    {"payment_id": 90, "payment_number": "P-90", "amount": 200, "unmatched_at": "2026-03-01",
                     "unmatch_reason": "wrong"}, 5]})"));
    EXPECT_EQ(l.id, 501);
    EXPECT_EQ(l.account, (AccountRef{AccountType::Bank, 3, {}}));
    EXPECT_EQ(l.date, localMidnight(2026, 2, 27));
    EXPECT_EQ(l.version, 4);
    EXPECT_EQ(l.valueDate, localMidnight(2026, 2, 28));
    EXPECT_EQ(l.direction, Direction::Outflow);
    EXPECT_EQ(l.amount, Money::som(1500));
    EXPECT_EQ(l.matchedAmount, Money::som(1000));
    // 1500 less the sent matched_amount of 1000. Adding up the matches instead would give 1000 +
    // 200 and leave 300, so the two must not be confused.
    EXPECT_EQ(l.unmatched(), Money::som(500));
    EXPECT_EQ(l.status, BankLineStatus::Partial);
    // Sent as the number 77 and kept as text.
    EXPECT_EQ(l.docNumber, u"77");
    EXPECT_EQ(l.externalId, q("TX-9"));
    EXPECT_EQ(l.counterparty, u"OOO Baraka");
    EXPECT_EQ(l.counterpartyAccount, u"20208000");
    EXPECT_EQ(l.inn, u"301234567");
    EXPECT_EQ(l.purpose, u"For goods");
    EXPECT_EQ(l.importId, 12);
    // 4.7 is cut to 4, not rounded to 5.
    EXPECT_EQ(l.rowNo, 4);
    // The third element, 5, is not an object and is dropped.
    ASSERT_EQ(l.matches.size(), 2u);
    const BankLineMatch &posted = l.matches[0];
    // This match carries its id, number and operation inside a payment object; the next one has
    // only top-level payment_id and payment_number.
    EXPECT_EQ(posted.paymentId, 88);
    EXPECT_EQ(posted.paymentNumber, u"P-88");
    EXPECT_EQ(posted.amount, Money::som(1000));
    EXPECT_EQ(posted.kind, u"posted");
    EXPECT_EQ(posted.operationType, u"supplier_out");
    EXPECT_EQ(posted.operationLabel, u"To supplier");
    EXPECT_EQ(posted.createdBy, u"Olim");
    // A time with Z is read as UTC, unlike the date-only unmatched_at below, which is midnight on
    // the firm's clock.
    EXPECT_EQ(posted.createdAt, QDateTime(QDate(2026, 2, 28), QTime(9, 0), Qt::UTC));
    EXPECT_FALSE(posted.unmatchedAt || posted.unmatchReason);
    const BankLineMatch &undone = l.matches[1];
    EXPECT_EQ(undone.paymentId, 90);
    EXPECT_EQ(undone.paymentNumber, u"P-90");
    // The kind used when none is sent.
    EXPECT_EQ(undone.kind, u"link");
    EXPECT_TRUE(undone.operationType.isEmpty());
    // An undone match stays in the list with its moment and reason, so code that wants live
    // matches has to look at unmatchedAt.
    EXPECT_EQ(undone.unmatchedAt, localMidnight(2026, 3, 1));
    EXPECT_EQ(undone.unmatchReason, q("wrong"));
}

TEST(BankLine, AmountIsNeverNegativeAndTheSignNeverSetsTheDirection)
{
    // The amount loses its sign, and the direction comes from its own member: -250 with "in" is an
    // inflow of 250. "OUT" is not the exact code "out", so it reads as Inflow.
    const struct
    {
        const char *json;
        Direction direction;
        Money amount;
    } cases[] = {
        {R"({"amount": -250, "direction": "in"})", Direction::Inflow, Money::som(250)},
        {R"({"amount": 250, "direction": "out"})", Direction::Outflow, Money::som(250)},
        {R"({"amount": "-0.01"})", Direction::Inflow, Money::fromMinor(1)},
        {R"({"amount": -99.5, "direction": "OUT"})", Direction::Inflow, Money::fromMinor(9950)},
    };
    for (const auto &c : cases) {
        const BankLine l = BankLine::fromJson(parsed(c.json));
        EXPECT_EQ(l.direction, c.direction) << c.json;
        EXPECT_EQ(l.amount, c.amount) << c.json;
    }
}

TEST(BankLine, UnmatchedGoesNegativeWhenMoreIsMatched)
{
    const BankLine l = BankLine::fromJson(parsed(R"({"amount": "100.00", "matched_amount": "120.00"})"));
    // 100.00 less 120.00 is -20.00. The difference is not clamped to zero, so callers must expect
    // a negative remainder.
    EXPECT_EQ(l.unmatched(), Money::fromMinor(-2000));
    EXPECT_EQ(l.unmatched().toDecimalString(), u"-20.00");
}

TEST(BankLine, DateFallsBackToDocDateOnlyWhenNull)
{
    test::FakeClock clock(kNow);
    // doc_date is used when date is missing or null. A date that is present but unreadable, such
    // as "soon", blocks the fallback and gives the current moment, even beside a good doc_date.
    const struct
    {
        const char *json;
        QDateTime want;
    } cases[] = {
        {R"({"date": null, "doc_date": "05.03.2024"})", localMidnight(2024, 3, 5)},
        {R"({"doc_date": "2024-03-06"})", localMidnight(2024, 3, 6)},
        {R"({"date": "2024-03-07", "doc_date": "2024-03-06"})", localMidnight(2024, 3, 7)},
        {R"({"date": "soon", "doc_date": "2024-03-06"})", kNow},
        {R"({"date": "soon", "doc_date": "later"})", kNow},
        {R"({"date": ""})", kNow},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BankLine::fromJson(parsed(c.json)).date, c.want) << c.json;
}

TEST(BankLine, StatusFromStatusElseMatchStatus)
{
    // match_status is read when status is missing or null; empty text is present and so ends as
    // Unmatched. "auto" and "manual" both become Matched, and the codes compare by exact case.
    const struct
    {
        const char *json;
        BankLineStatus want;
    } cases[] = {
        {R"({"match_status": "auto"})", BankLineStatus::Matched},
        {R"({"status": "manual"})", BankLineStatus::Matched},
        {R"({"status": "matched"})", BankLineStatus::Matched},
        {R"({"status": "MATCHED"})", BankLineStatus::Unmatched},
        {R"({"status": "partial", "match_status": "auto"})", BankLineStatus::Partial},
        {R"({"status": null, "match_status": "partial"})", BankLineStatus::Partial},
        {R"({"status": "", "match_status": "auto"})", BankLineStatus::Unmatched},
        {R"({"status": 1})", BankLineStatus::Unmatched},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BankLine::fromJson(parsed(c.json)).status, c.want) << c.json;
    // The way back gives "matched", so whether a match was automatic or manual cannot be recovered
    // from the enum.
    EXPECT_EQ(code(BankLineStatus::Matched), u"matched");
}

TEST(BankLine, CounterpartyAsObjectOrText)
{
    // From an object, full_name comes before name. The top-level inn wins over the nested one,
    // "999" over "301", and the nested one is used when the top-level one is null or missing.
    const struct
    {
        const char *json;
        const char *counterparty;
        const char *inn;
    } cases[] = {
        {R"({"counterparty": {"full_name": "OOO Baraka Savdo", "name": "Baraka", "inn": "301"}})",
         "OOO Baraka Savdo", "301"},
        {R"({"counterparty": {"full_name": null, "name": "Baraka", "inn": 302}, "inn": null})", "Baraka",
         "302"},
        {R"({"counterparty": {"name": "Baraka", "inn": "301"}, "inn": "999"})", "Baraka", "999"},
        {R"({"counterparty": "Baraka"})", "Baraka", ""},
        {R"({"counterparty": "Baraka", "inn": "303"})", "Baraka", "303"},
        {R"({"counterparty": 42})", "42", ""},
    };
    for (const auto &c : cases) {
        const BankLine l = BankLine::fromJson(parsed(c.json));
        EXPECT_EQ(l.counterparty, q(c.counterparty)) << c.json;
        EXPECT_EQ(l.inn, q(c.inn)) << c.json;
    }
}

TEST(BankLine, MatchIdsFromPaymentObjectElseTopLevel)
{
    // Id and number fall back separately: the second case takes id 8 from the payment object but
    // "P-7" from the top level. A payment sent as text gives neither, so "P-9" is not used as the
    // number.
    const struct
    {
        const char *json;
        qint64 id;
        const char *number;
    } cases[] = {
        {R"({"payment": {"number": "P-1"}, "payment_id": 7})", 7, "P-1"},
        {R"({"payment": {"id": 8}, "payment_id": 7, "payment_number": "P-7"})", 8, "P-7"},
        {R"({"payment": "P-9", "payment_id": "9"})", 9, ""},
        {R"({})", 0, ""},
    };
    for (const auto &c : cases) {
        const BankLineMatch m = BankLineMatch::fromJson(parsed(c.json));
        EXPECT_EQ(m.paymentId, c.id) << c.json;
        EXPECT_EQ(m.paymentNumber, q(c.number)) << c.json;
    }
}

TEST(BankLine, UnreadableAmountFailsTheLine)
{
    // The last text has its bad amount in a match, not in the line, and still no line is returned.
    for (const char *text :
         {R"({"amount": "lots"})", R"({"matched_amount": [1]})", R"({"matches": [{"amount": "1.2.3"}]})"})
        EXPECT_THROW(BankLine::fromJson(parsed(text)), BadAmountException) << text;
}

TEST(MatchSuggestion, DecodesTargetScoreAndReasons)
{
    const MatchSuggestion s = MatchSuggestion::fromJson(parsed(R"({
        "kind": "match", "target": {"type": "payment", "id": 88, "label": "P-88", "name": "x",
                                    "contract_number": "C-1"},
        "amount": "500.00", "score": 0.87, "why": ["amount", 3, null]})"));
    EXPECT_EQ(s.kind, u"match");
    EXPECT_EQ(s.type, u"payment");
    EXPECT_EQ(s.id, 88);
    // The label wins over the name "x".
    EXPECT_EQ(s.label, u"P-88");
    EXPECT_EQ(s.amount, Money::som(500));
    EXPECT_DOUBLE_EQ(s.score, 0.87);
    EXPECT_EQ(s.why, (QStringList{q("amount"), q("3"), q("null")}));
    // The target is kept whole, so members without a field of their own, such as contract_number,
    // can still be read.
    EXPECT_EQ(s.target.value("contract_number", ""), "C-1");
    // The target type is "payment" here.
    EXPECT_TRUE(s.isPayment());
    EXPECT_FALSE(s.isSettle());
}

TEST(MatchSuggestion, WithoutTargetTypeIsTheKind)
{
    const MatchSuggestion s = MatchSuggestion::fromJson(parsed(R"({"kind": "customer", "target": 5})"));
    // A target that is not an object is replaced by an empty one, so lookups on it still work.
    EXPECT_EQ(s.target, Json::object());
    EXPECT_EQ(s.id, 0);
    EXPECT_TRUE(s.label.isEmpty());
    // With no target type the kind stands in for it, and code that tests type must allow for kinds
    // there.
    EXPECT_EQ(s.type, u"customer");
    // A missing amount stays unset and does not become zero.
    EXPECT_FALSE(s.amount.has_value());
    EXPECT_EQ(s.score, 0);
    EXPECT_TRUE(s.why.isEmpty());
    EXPECT_EQ(MatchSuggestion::fromJson(parsed(R"({"target": {"label": null, "name": "Baraka"}})")).label,
              u"Baraka");
}

TEST(MatchSuggestion, ScoreFromNumberOrText)
{
    // Scores are not rescaled: 87 stays 87 and 0.5 stays 0.5, so the reader must cope with both
    // scales. Text is trimmed and read as a number. Words, booleans and non-finite values give 0,
    // which keeps NaN out of later comparisons.
    const struct
    {
        const char *score; // JSON text, or nullptr when absent
        double want;
    } cases[] = {
        {"87", 87},      {"0.5", 0.5}, {"\"0.75\"", 0.75}, {"\" 92 \"", 92},     {nullptr, 0},
        {"\"high\"", 0}, {"true", 0},  {"\"NaN\"", 0},     {"\"-Infinity\"", 0},
    };
    for (const auto &c : cases) {
        Json j = Json::object();
        if (c.score)
            j["score"] = parsed(c.score);
        EXPECT_DOUBLE_EQ(MatchSuggestion::fromJson(j).score, c.want) << (c.score ? c.score : "absent");
    }
}

TEST(MatchSuggestion, SettleAndPaymentKinds)
{
    // The kind "settle" or the target type "transit" makes a settlement; the kind "match" or the
    // type "payment" makes a payment. The two answers do not exclude each other, as "match" with
    // "transit" shows, so the order in which a caller asks matters.
    const struct
    {
        const char *kind;
        const char *type; // nullptr: no target type
        bool settle;
        bool payment;
    } cases[] = {
        {"settle", nullptr, true, false},  {"post", "transit", true, false},
        {"match", "transit", true, true},  {"payment", nullptr, false, true},
        {"post", "payment", false, true},  {"post", "customer", false, false},
        {"Settle", nullptr, false, false},
    };
    for (const auto &c : cases) {
        Json j = Json::object();
        // The target is added just for rows with a type; the others rely on the type falling back
        // to the kind.
        j["kind"] = c.kind;
        if (c.type)
            j["target"] = Json::object({{"type", c.type}});
        const MatchSuggestion s = MatchSuggestion::fromJson(j);
        EXPECT_EQ(s.isSettle(), c.settle) << j.dump();
        EXPECT_EQ(s.isPayment(), c.payment) << j.dump();
    }
}

TEST(MatchPart, BodyIsIdThenDecimalText)
{
    // Amounts go out as text with two decimals, so 125000050 minor units become "1250000.50" and
    // no floating-point number is involved.
    EXPECT_EQ((MatchPart{88, Money::fromMinor(125000050)}).toJson().dump(),
              R"({"payment_id":88,"amount":"1250000.50"})");
    // toJson keeps a negative sign as it is.
    EXPECT_EQ((MatchPart{5, Money::fromMinor(-1500)}).toJson().dump(),
              R"({"payment_id":5,"amount":"-15.00"})");
}

TEST(BankPostDraft, BodyHoldsOnlyTheMembersThatApply)
{
    BankPostDraft bare;
    bare.operationType = q("suspense");
    // Members that were not set are left out, not sent as null.
    EXPECT_EQ(bare.toJson().dump(), R"({"operation_type":"suspense"})");
    // The comment holds nothing but spaces and a no-break space; after trimming it is empty, so
    // the member is left out.
    bare.comment = q("  \u00A0 ");
    EXPECT_EQ(bare.toJson().dump(), R"({"operation_type":"suspense"})");

    BankPostDraft full;
    full.operationType = q("customer_in");
    full.version = 4;
    full.customerId = 12;
    // Zero is a set value and is sent: presence decides, not the number.
    full.supplierId = 0;
    full.purchaseOrderId = 31;
    full.expenseCategoryId = 6;
    // The body takes the order id and the amount from an allocation; the number "Z-7" is not sent.
    full.allocations = {Allocation{7, q("Z-7"), Money::fromMinor(125000050)},
                        Allocation{9, q("Z-9"), Money::som(10)}};
    // The allocations add up to 1250010.50, not to this gross amount. toJson sends both as given
    // and does not reconcile them.
    full.grossAmount = Money::fromMinor(125100050);
    full.feeAmount = Money::zero();
    full.feeCategoryId = 2;
    // The outer spaces are trimmed, while the letters and quotes inside go out unescaped.
    full.comment = q(" Toʻlov «mart» ");
    EXPECT_EQ(
        full.toJson().dump(),
        "{\"operation_type\":\"customer_in\",\"version\":4,\"customer_id\":12,\"supplier_id\":0,"
        "\"purchase_order_id\":31,\"expense_category_id\":6,"
        "\"allocations\":[{\"order_id\":7,\"amount\":\"1250000.50\"},{\"order_id\":9,\"amount\":\"10.00\"}],"
        "\"gross_amount\":\"1251000.50\",\"fee_amount\":\"0.00\",\"fee_category_id\":2,"
        "\"comment\":\"Toʻlov «mart»\"}");

    // Reclassifying: no version, no gross amount; a null fee is left out while a zero one is sent.
    BankPostDraft reclass;
    reclass.operationType = q("expense_out");
    reclass.expenseCategoryId = 6;
    reclass.feeAmount = std::nullopt;
    EXPECT_EQ(reclass.toJson().dump(), R"({"operation_type":"expense_out","expense_category_id":6})");
}

TEST(UnmatchResult, LineOnlyFromAnObjectAndIdsReadLeniently)
{
    // The lines decoded here have no date, so they read the clock.
    test::FakeClock clock(kNow);
    const UnmatchResult r = UnmatchResult::fromJson(
        parsed(R"({"line": {"id": 5, "amount": 10}, "reversal_needed": ["12", 13.0, "x", 14, null, true]})"));
    ASSERT_TRUE(r.line.has_value());
    EXPECT_EQ(r.line->id, 5);
    EXPECT_EQ(r.line->amount, Money::som(10));
    // An id that cannot be read becomes 0 and keeps its place; "x", null and true all do. Code
    // that uses the list has to expect zeros.
    EXPECT_EQ(r.reversalNeeded, (std::vector<qint64>{12, 13, 0, 14, 0, 0}));

    const UnmatchResult empty = UnmatchResult::fromJson(parsed(R"({"line": [1], "reversal_needed": 12})"));
    // An array is not a line, and a bare 12 is not a list of one id; neither throws.
    EXPECT_FALSE(empty.line.has_value());
    EXPECT_TRUE(empty.reversalNeeded.empty());
    // A line that is an object is decoded in full, so its bad amount fails the whole result.
    EXPECT_THROW(UnmatchResult::fromJson(parsed(R"({"line": {"amount": "abc"}})")), BadAmountException);
}

TEST(AutoMatchResult, ReadsTheThreeCounts)
{
    // Counts are read as leniently as elsewhere: "2" gives 2, and 1.9 is cut to 1.
    const AutoMatchResult r =
        AutoMatchResult::fromJson(parsed(R"({"matched": 4, "suggested": "2", "skipped": 1.9})"));
    EXPECT_EQ(r.matched, 4);
    EXPECT_EQ(r.suggested, 2);
    EXPECT_EQ(r.skipped, 1);
    // A JSON null in place of the object gives zero counts.
    const AutoMatchResult none = AutoMatchResult::fromJson(parsed("null"));
    EXPECT_EQ(none.matched + none.suggested + none.skipped, 0);
}

} // namespace bank_lines_test
