/*
 * Checks both directions of the opening balance models: decoding a document with its lines, and
 * writing the JSON bodies for a line and for a save. Decoding is lenient about people, kinds and
 * dates but strict about amounts, where one unreadable value rejects the whole document. The body
 * tests compare dumped text, so member order and left-out members are part of the expectation.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/opening_balance.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace opening_balance_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(OpeningDoc, MissingAsOfIsTheMomentOfDecoding)
{
    // The 250 milliseconds make the comparison exact: a decoder that cut the moment to whole
    // seconds would fail.
    const QDateTime now = firmMoment(QDate(2024, 3, 5), QTime(14, 27, 31, 250));
    // The fake clock has to exist before fromJson runs, since a missing or unreadable as_of is
    // filled in during decoding.
    test::FakeClock clock(now);
    EXPECT_EQ(OpeningDoc::fromJson(Json::object()).asOf, now);
    EXPECT_EQ(OpeningDoc::fromJson(parse(R"({"as_of": "not a date"})")).asOf, now);
    // A date without a time means midnight in the firm's time.
    EXPECT_EQ(OpeningDoc::fromJson(parse(R"({"as_of": "2024-01-01"})")).asOf,
              firmMoment(QDate(2024, 1, 1), QTime(0, 0)));
}

TEST(OpeningDoc, DecodesPeopleStatusAndLines)
{
    const OpeningDoc d = OpeningDoc::fromJson(parse(R"({"id": "3", "as_of": "2024-01-01", "status": "draft",
        "prepared_by": {"id": 5, "name": "Aziz"}, "approved_by": "Direktor", "note": null,
        "lines": [{"kind": "bank", "ref_id": 4, "system_amount": "1500.00", "actual_amount": null}, 7,
                  {"kind": "Bank", "ref_id": 2}, {"kind": "bank_account"}]})"));
    EXPECT_EQ(d.id, 3);
    EXPECT_TRUE(d.isDraft());
    // The approved_by name is present, yet a draft does not count as approved.
    EXPECT_FALSE(d.approved());
    EXPECT_EQ(d.preparedBy, "Aziz");
    EXPECT_EQ(d.preparedById, 5);
    EXPECT_EQ(d.approvedBy, "Direktor");
    EXPECT_EQ(d.note, "");
    // Four entries give three lines because the bare 7 is skipped. Indexes below therefore refer
    // to the objects only.
    ASSERT_EQ(d.lines.size(), 3);
    EXPECT_EQ(d.lines[0].key(), "bank:4");
    EXPECT_EQ(d.lines[0].systemAmount, Money::som(1500));
    EXPECT_FALSE(d.lines[0].actualAmount);
    // Kinds match exactly; "Bank" and "bank_account" both fall back to Cashbox, which also changes
    // the key to "cashbox:2".
    EXPECT_EQ(d.lines[1].kind, OpeningKind::Cashbox);
    EXPECT_EQ(d.lines[1].key(), "cashbox:2");
    EXPECT_EQ(d.lines[2].kind, OpeningKind::Cashbox);

    // A person may be plain text or an object. Text gives a name without an id, and in an object
    // full_name wins over name.
    const OpeningDoc plain = OpeningDoc::fromJson(parse(R"({"prepared_by": "Aziz"})"));
    EXPECT_EQ(plain.preparedBy, "Aziz");
    EXPECT_FALSE(plain.preparedById);
    EXPECT_EQ(plain.status, "proposal");
    EXPECT_EQ(OpeningDoc::fromJson(parse(R"({"prepared_by": {"full_name": "A K", "name": "A"}})")).preparedBy,
              "A K");
    EXPECT_EQ(OpeningDoc::fromJson(parse(R"({"prepared_by": {"name": "A"}})")).preparedById, std::nullopt);
}

// Null is an accepted amount, but text that is no number, or an object, throws even when it sits
// in a single line.
TEST(OpeningDoc, UnreadableAmountsFailTheDocument)
{
    EXPECT_THROW(OpeningDoc::fromJson(parse(R"({"lines": [{"difference": "abc"}]})")), BadAmountException);
    EXPECT_THROW(OpeningDoc::fromJson(parse(R"({"lines": [{"system_amount": {}}]})")), BadAmountException);
    EXPECT_THROW(OpeningDoc::fromJson(parse(R"({"lines": [{"actual_amount": "x"}]})")), BadAmountException);
    EXPECT_NO_THROW(
        OpeningDoc::fromJson(parse(R"({"lines": [{"difference": null, "system_amount": null}]})")));
}

TEST(OpeningLineInput, RequestBodies)
{
    const OpeningLineInput plain{OpeningKind::Customer, 12, Money::som(1500), {}};
    EXPECT_EQ(plain.toJson().dump(), R"({"kind":"customer","ref_id":12,"actual_amount":"1500.00"})");
    // Minor units are hundredths, so -5050 is written as "-50.50" with its sign. The reason member
    // appears only when one is given.
    const OpeningLineInput withReason{OpeningKind::Employee, 3, Money::fromMinor(-5050), "Avans"};
    EXPECT_EQ(withReason.toJson().dump(),
              R"({"kind":"employee","ref_id":3,"actual_amount":"-50.50","reason":"Avans"})");

    // Without a note the member is left out, while lines is written even when empty, as the next
    // check shows.
    EXPECT_EQ(
        openingBalanceSaveBody(QDate(2024, 1, 1), {}, {plain}).dump(),
        R"({"as_of":"2024-01-01","lines":[{"kind":"customer","ref_id":12,"actual_amount":"1500.00"}]})");
    // An ISO date has four-digit years.
    EXPECT_EQ(openingBalanceSaveBody(QDate(999, 1, 1), {}, {}).dump(), R"({"as_of":"0999-01-01","lines":[]})");
    EXPECT_EQ(openingBalanceSaveBody(QDate(2024, 1, 1), "Boshlangʻich", {}).dump(),
              R"({"as_of":"2024-01-01","note":"Boshlangʻich","lines":[]})");
}

} // namespace opening_balance_test
