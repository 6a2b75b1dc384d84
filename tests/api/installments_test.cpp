/*
 * Checks how an instalment plan is read from the server's JSON: a plan holds an optional active
 * version and a list of versions, a version holds items, and an item holds settlements. Most cases
 * concern what stands in for a missing or odd field, and which value wins when the server sends
 * one that could also be computed. Entries of the wrong kind are dropped quietly, whereas an
 * amount that cannot be read makes the whole reading throw.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/installments.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace installments_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

Money som(const char *text)
{
    return Money::parse(QString::fromUtf8(text));
}

std::vector<qint64> numbers(const std::vector<InstallmentVersion> &versions)
{
    std::vector<qint64> out;
    for (const auto &v : versions)
        out.push_back(v.version);
    return out;
}

} // namespace

TEST(InstallmentPlan, EmptyOrNonObjectGivesAnEmptyPlan)
{
    for (const Json &v : {Json::object(), Json(), Json("x"), Json::array()}) {
        const InstallmentPlan p = InstallmentPlan::fromJson(v);
        EXPECT_EQ(p.debt, std::nullopt);
        EXPECT_FALSE(p.active.has_value());
        EXPECT_TRUE(p.versions.empty());
        EXPECT_TRUE(p.history().empty());
    }
}

TEST(InstallmentPlan, VersionsNewestFirstAndHistoryLeavesOutTheActiveOne)
{
    const InstallmentPlan p = InstallmentPlan::fromJson(parse(R"({
        "active": {"version": 3, "items": []},
        "versions": [{"version": 1, "reason": "a"}, {"version": 3}, 4, {"revision": 2},
                     {"version": 1, "reason": "b"}]
    })"));
    // The bare 4 is no object and is dropped, and "revision" stands in where "version" is missing,
    // so four entries remain.
    EXPECT_EQ(numbers(p.versions), (std::vector<qint64>{3, 2, 1, 1}));
    // Equal numbers keep the server's order.
    EXPECT_EQ(p.versions[2].reason, QStringLiteral("a"));
    EXPECT_EQ(p.versions[3].reason, QStringLiteral("b"));
    // History is filtered by the active version's number, so the listed version 3 goes although it
    // is a separate entry in the JSON.
    EXPECT_EQ(numbers(p.history()), (std::vector<qint64>{2, 1, 1}));

    const InstallmentPlan noActive =
        InstallmentPlan::fromJson(parse(R"({"active": 5, "versions": [{"version": 2}]})"));
    // An "active" that is not an object counts as none, and history then keeps every version.
    EXPECT_FALSE(noActive.active.has_value());
    EXPECT_EQ(numbers(noActive.history()), (std::vector<qint64>{2}));
}

TEST(InstallmentPlan, DebtComesFromTheOrderElseRemaining)
{
    // The order's debt wins over "remaining". A null debt, or an order that is plain text, falls
    // through to "remaining", and with neither there the debt stays unset instead of becoming
    // zero.
    const struct
    {
        const char *json;
        std::optional<Money> debt;
    } cases[] = {
        {R"({"order": {"id": 4, "debt": "900.00"}, "remaining": "1.00"})", som("900")},
        {R"({"order": {"debt": null}, "remaining": "250.50"})", som("250.50")},
        {R"({"order": "B-4", "remaining": 12})", som("12")},
        {R"({"order": {"number": "B-4"}})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InstallmentPlan::fromJson(parse(c.json)).debt, c.debt) << c.json;
}

TEST(InstallmentVersion, NumberStatusAndTotals)
{
    // The number comes from "version", else "revision", else 1, which also covers the unreadable
    // "x". A missing status becomes "active" only when the caller passes the active flag; a status
    // that was sent stays.
    const struct
    {
        const char *json;
        bool active;
        qint64 version;
        const char *status;
    } cases[] = {
        {R"({"revision": 4})", false, 4, ""},
        {R"({})", false, 1, ""},
        {R"({})", true, 1, "active"},
        {R"({"version": "x"})", true, 1, "active"},
        {R"({"version": 2, "revision": 7, "status": "superseded"})", true, 2, "superseded"},
    };
    for (const auto &c : cases) {
        const InstallmentVersion v = InstallmentVersion::fromJson(parse(c.json), c.active);
        EXPECT_EQ(v.version, c.version) << c.json;
        EXPECT_EQ(v.status, QString::fromUtf8(c.status)) << c.json;
    }

    // Without items the sent count is used, and so is the sent total; with no total either, it is
    // zero.
    const InstallmentVersion counted = InstallmentVersion::fromJson(parse(R"({"items_count": 5})"));
    EXPECT_EQ(counted.count(), 5);
    EXPECT_TRUE(counted.total().isZero());
    EXPECT_EQ(InstallmentVersion::fromJson(parse(R"({"items_count": 5, "total": "10.00"})")).total(),
              som("10"));

    const InstallmentVersion summed = InstallmentVersion::fromJson(parse(R"({
        "items_count": 9,
        "items": [{"amount": "100.01", "paid": "30.00"}, {"amount": 50, "paid": "0.99"}]
    })"));
    // Items win over the sent count of 9. The sums are 100.01 + 50 = 150.01 and 30.00 + 0.99 =
    // 30.99.
    EXPECT_EQ(summed.count(), 2);
    EXPECT_EQ(summed.total(), som("150.01"));
    EXPECT_EQ(summed.paid(), som("30.99"));
}

TEST(InstallmentVersion, AnUnreadableAmountFailsEvenWhenNotKept)
{
    // A bad amount must not be skipped like a bad row: the error passes up from any depth, here
    // from a version, an item and a settlement.
    EXPECT_THROW(InstallmentVersion::fromJson(parse(R"({"outstanding": "?"})")), BadAmountException);
    EXPECT_THROW(InstallmentPlan::fromJson(parse(R"({"versions": [{"items": [{"paid": [1]}]}]})")),
                 BadAmountException);
    EXPECT_THROW(
        InstallmentPlan::fromJson(parse(R"({"active": {"items": [{"settlements": [{"amount": "x"}]}]}})")),
        BadAmountException);
}

TEST(InstallmentItem, LeftAndDueDate)
{
    // The clock has to be in place before the item is read, because a missing due date is filled
    // with the current moment; with a running clock the two readings would differ.
    const test::FakeClock clock(firmMoment(QDate(2025, 6, 1), QTime(10, 15)));
    const InstallmentItem noDue =
        InstallmentItem::fromJson(parse(R"({"amount": "100.00", "paid": "30.00"})"));
    EXPECT_EQ(noDue.left(), som("70"));
    EXPECT_EQ(noDue.dueDate, clock.now());

    const InstallmentItem over =
        InstallmentItem::fromJson(parse(R"({"amount": 10, "paid": 15, "due_date": "2025-07-01"})"));
    // An overpaid item gives a negative rest, 10 - 15 = -5, and is not cut off at zero.
    EXPECT_EQ(over.left(), som("-5"));
    EXPECT_EQ(over.dueDate, firmMoment(QDate(2025, 7, 1), QTime(0, 0)));

    const InstallmentItem sent = InstallmentItem::fromJson(parse(R"({
        "seq": 2, "amount": 10, "paid": 15, "remaining": "0", "status": "paid",
        "settlements": [{"number": "K-1", "date": "2025-05-02", "amount": "15.00", "payment_id": 3}, "x"]
    })"));
    // A "remaining" that was sent wins over the computed 10 - 15.
    EXPECT_TRUE(sent.left().isZero());
    EXPECT_EQ(sent.seq, 2);
    // The text "x" among the settlements is dropped. ASSERT ends the test here on a wrong size, so
    // the indexing below cannot run past the end.
    ASSERT_EQ(sent.settlements.size(), 1u);
    EXPECT_EQ(sent.settlements[0].number, QStringLiteral("K-1"));
    EXPECT_EQ(sent.settlements[0].amount, som("15"));
}

} // namespace installments_test
