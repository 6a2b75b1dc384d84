/*
 * Checks the decoding of finance approval rows and the management report, with the answers they
 * derive: shortfall, credit limit, overdue, debt change and the text for DSO. The common rule is
 * that a value sent by the server wins and a local calculation or a flat member fills the gap.
 * Tables of small JSON literals cover one rule each, and money is compared through som. Unreadable
 * amounts throw BadAmountException, also from deep inside the report.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/finance_release.h"

#include <gtest/gtest.h>

namespace finance_release_test {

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

// Midnight in the firm's time, which is how the report's plain dates are expected to decode.
QDateTime localDay(int y, int m, int d)
{
    return firmMoment(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(FinanceApprovalRow, ShortfallFromTheServerElseFromTheAdvance)
{
    // Without a server value, the shortfall is the agreed advance less the amount paid, and not
    // below zero: 1000 - 400 = 600, while 1000 - 1200 gives 0. A shortfall of 0 from the server
    // overrides that 600, but null counts as absent. The advance is covered when the shortfall is
    // zero.
    const struct
    {
        const char *json;
        const char *shortfall;
        bool covered;
    } cases[] = {
        {R"({"agreed_advance": "1000.00", "paid": "400.00"})", "600.00", false},
        {R"({"agreed_advance": "1000.00", "paid": "1200.00"})", "0", true},
        {R"({"agreed_advance": "1000.00", "paid": "1000.00"})", "0", true},
        {R"({"paid": "400.00"})", "0", true},
        {R"({"agreed_advance": "1000.00", "paid": "400.00", "shortfall": 0})", "0", true},
        {R"({"agreed_advance": "1000.00", "paid": "400.00", "shortfall": null})", "600.00", false},
        {R"({"shortfall": "5.00"})", "5.00", false},
    };
    for (const auto &c : cases) {
        const FinanceApprovalRow r = FinanceApprovalRow::fromJson(parse(c.json));
        EXPECT_EQ(r.shortfall, som(c.shortfall)) << c.json;
        EXPECT_EQ(r.advanceCovered(), c.covered) << c.json;
    }
}

TEST(FinanceApprovalRow, LimitsAndOverdue)
{
    // The limit is compared with credit_exposure when that is sent, otherwise with customer_debt.
    // With a limit of 500, a debt of 700 is over, but the same debt with an exposure of 400 is
    // not. Reaching the limit exactly is allowed, and 500.01 is over. An overdue of true carries
    // no amount and so does not count as overdue.
    const struct
    {
        const char *json;
        bool hasLimit;
        bool overLimit;
        bool hasOverdue;
    } cases[] = {
        {R"({"credit_limit": false, "customer_debt": "700.00"})", false, false, false},
        {R"({"credit_limit": 0, "customer_debt": "700.00", "overdue": 0})", false, false, false},
        {R"({"credit_limit": "500.00", "customer_debt": "700.00", "overdue": true})", true, true, false},
        {R"({"credit_limit": "500.00", "customer_debt": "700.00", "credit_exposure": "400.00"})", true, false,
         false},
        {R"({"credit_limit": "500.00", "customer_debt": "100.00", "credit_exposure": "500.01"})", true, true,
         false},
        {R"({"credit_limit": "500.00", "customer_debt": "500.00", "overdue": "0.01"})", true, false, true},
    };
    for (const auto &c : cases) {
        const FinanceApprovalRow r = FinanceApprovalRow::fromJson(parse(c.json));
        EXPECT_EQ(r.hasLimit(), c.hasLimit) << c.json;
        EXPECT_EQ(r.overLimit(), c.overLimit) << c.json;
        EXPECT_EQ(r.hasOverdue(), c.hasOverdue) << c.json;
    }
    // False means that no limit is set, while 0 is kept as an amount. hasLimit() is false for
    // both, so code that must tell them apart has to look at creditLimit.
    EXPECT_EQ(FinanceApprovalRow::fromJson(parse(R"({"credit_limit": false})")).creditLimit, std::nullopt);
    EXPECT_EQ(FinanceApprovalRow::fromJson(parse(R"({"credit_limit": 0})")).creditLimit, Money());
}

TEST(FinanceApprovalRow, OrderMembersFallBackToTheTopLevel)
{
    // The fallback works member by member: the first case takes its number from the nested order
    // but its id from order_id. A null number falls back as well, and an order that is plain text
    // is ignored. The manager may be an object or a plain name, with the nested one first.
    const struct
    {
        const char *json;
        qint64 id;
        const char *number;
        const char *manager;
    } cases[] = {
        {R"({"order": {"number": "B-1", "manager": {"full_name": "Aziza"}}, "order_id": 4, "manager": "x"})",
         4, "B-1", "Aziza"},
        {R"({"order": {"id": 5, "number": null}, "order_id": 4, "order_number": "B-4", "manager": "Bek"})", 5,
         "B-4", "Bek"},
        {R"({"order": "B-9", "order_id": "9", "order_number": "B-9"})", 9, "B-9", ""},
    };
    for (const auto &c : cases) {
        const FinanceApprovalRow r = FinanceApprovalRow::fromJson(parse(c.json));
        EXPECT_EQ(r.order, (Ref{c.id, QString::fromUtf8(c.number)})) << c.json;
        EXPECT_EQ(r.manager, QString::fromUtf8(c.manager)) << c.json;
    }
    // A null total inside the order does not hide the top-level order_total.
    EXPECT_EQ(
        FinanceApprovalRow::fromJson(parse(R"({"order": {"total": null}, "order_total": "80"})")).orderTotal,
        som("80"));
}

TEST(FinanceApprovalRow, ReleaseStatusAndChecks)
{
    // Release is allowed when can_release is missing, but a null or a text such as "yes" refuses
    // it.
    EXPECT_TRUE(FinanceApprovalRow::fromJson(parse(R"({})")).canRelease);
    EXPECT_FALSE(FinanceApprovalRow::fromJson(parse(R"({"can_release": null})")).canRelease);
    EXPECT_FALSE(FinanceApprovalRow::fromJson(parse(R"({"can_release": "yes"})")).canRelease);

    // The plain text among the checks is dropped, leaving one check.
    const FinanceApprovalRow r = FinanceApprovalRow::fromJson(parse(R"({
        "finance_status": "blocked", "blocked": {"reason": "No advance", "until": "2025-05-01", "by": {"name": "A"}},
        "checks": [{"code": "advance", "message": "Advance not paid"}, "x"]
    })"));
    EXPECT_TRUE(r.blocked());
    EXPECT_EQ(r.blockReason, QStringLiteral("No advance"));
    ASSERT_EQ(r.checks.size(), 1u);
    EXPECT_EQ(r.checks[0].message, QStringLiteral("Advance not paid"));
    // The blocked state follows finance_status, not the presence of a blocked member. With no
    // status the row is "pending", so it is not blocked.
    const FinanceApprovalRow plain = FinanceApprovalRow::fromJson(parse(R"({"blocked": true})"));
    EXPECT_EQ(plain.financeStatus, QStringLiteral("pending"));
    EXPECT_FALSE(plain.blocked());

    EXPECT_THROW(FinanceApprovalRow::fromJson(parse(R"({"customer_advance": "?"})")), BadAmountException);
    EXPECT_THROW(FinanceApprovalRow::fromJson(parse(R"({"credit_limit": "?"})")), BadAmountException);
}

TEST(ManagementReport, KeepsTheAskedPeriodWhenTheAnswerLacksIt)
{
    // The asked period is handed to the decoder, which falls back to it for each end separately.
    const QDateTime from = localDay(2025, 3, 1);
    const QDateTime to = localDay(2025, 3, 31);
    const ManagementReport none = ManagementReport::fromJson(parse(R"({})"), from, to);
    EXPECT_EQ(none.from, from);
    EXPECT_EQ(none.to, to);
    // A missing total stays without a value, so it can be told apart from real sales of zero.
    EXPECT_EQ(none.sales, std::nullopt);
    EXPECT_EQ(none.dso.display(), std::nullopt);

    // The readable start replaces the asked one, while the unreadable end keeps it.
    const ManagementReport own =
        ManagementReport::fromJson(parse(R"({"from": "2025-02-01", "to": "bad"})"), from, to);
    EXPECT_EQ(own.from, localDay(2025, 2, 1));
    EXPECT_EQ(own.to, to);
}

TEST(ManagementReport, DecodesRowsTotalsAndNotes)
{
    // The 7 among the managers is not an object and is skipped. A manager sent as a bare number
    // keeps its id and gets an empty name.
    const ManagementReport r = ManagementReport::fromJson(parse(R"({
        "label": "March", "totals": {"sales": "1000.00", "receipts": 800, "debt_end": "200.00"},
        "by_manager": [{"manager": 3, "sales": "10", "orders": 2, "commission": null, "commission_hidden": true},
                       {"manager": {"id": 4, "full_name": "Bek"}}, 7],
        "by_customer": [{"customer": {"id": 1}, "debt_start": "100.00", "debt_end": "40.00"},
                        {"debt_start": "100.00", "debt_end": "40.00", "debt_change": "5.00"}],
        "by_method": [{"method": "cash", "label": "Naqd", "amount": "500.00", "count": "3"}],
        "dso": {"value": 41.5, "basis": {"avg_ar": "100.00", "credit_sales": "2000.00", "days": 31}, "note": "n"},
        "notes": {"b": "second", "a": 1, "c": null}
    })"),
                                                          QDateTime(), QDateTime());
    EXPECT_EQ(r.label, QStringLiteral("March"));
    EXPECT_EQ(r.sales, som("1000"));
    EXPECT_EQ(r.receipts, som("800"));
    ASSERT_EQ(r.byManager.size(), 2u);
    EXPECT_EQ(r.byManager[0].manager, (Ref{3, QString()}));
    EXPECT_EQ(r.byManager[0].orders, 2);
    EXPECT_TRUE(r.byManager[0].commissionHidden);
    EXPECT_EQ(r.byManager[1].manager, (Ref{4, QStringLiteral("Bek")}));
    ASSERT_EQ(r.byCustomer.size(), 2u);
    // The first customer has no debt_change, so the change is the end less the start, 40 - 100 =
    // -60. The second has one, and its 5 wins over the same calculation.
    EXPECT_EQ(r.byCustomer[0].change(), som("-60"));
    EXPECT_EQ(r.byCustomer[1].change(), som("5"));
    ASSERT_EQ(r.byMethod.size(), 1u);
    EXPECT_EQ(r.byMethod[0].count, 3);
    EXPECT_EQ(r.dso.display(), QStringLiteral("41,5 kun"));
    EXPECT_EQ(r.dso.avgAr, som("100"));
    EXPECT_EQ(r.dso.days, 31);
    // Notes are listed in the order of the JSON, not sorted by key, and values that are not text
    // are converted, so null becomes "null".
    const OrderedMap<QString> notes{{QStringLiteral("b"), QStringLiteral("second")},
                                    {QStringLiteral("a"), QStringLiteral("1")},
                                    {QStringLiteral("c"), QStringLiteral("null")}};
    EXPECT_EQ(r.notes, notes);

    // The period arguments are empty because decoding must fail on the amount before the period
    // matters.
    EXPECT_THROW(ManagementReport::fromJson(parse(R"({"totals": {"debt_end": "?"}})"), {}, {}),
                 BadAmountException);
    EXPECT_THROW(ManagementReport::fromJson(parse(R"({"dso": {"basis": {"avg_ar": "?"}}})"), {}, {}),
                 BadAmountException);
}

TEST(DsoInfo, DisplayOfItsValue)
{
    // The value may be a number or text, and it is shown with a decimal comma, or with no decimals
    // when whole. An empty, null or missing value shows nothing, and so does a bare number in
    // place of the object.
    const struct
    {
        Json value;
        std::optional<QString> display;
    } cases[] = {
        {parse(R"({"value": 41.5})"), QStringLiteral("41,5 kun")},
        {parse(R"({"value": "12.25"})"), QStringLiteral("12,25 kun")},
        {parse(R"({"value": 30})"), QStringLiteral("30 kun")},
        {parse(R"({"value": ""})"), std::nullopt},
        {parse(R"({"value": null})"), std::nullopt},
        {parse(R"({})"), std::nullopt},
        {Json(41.5), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DsoInfo::fromJson(c.value).display(), c.display) << c.value.dump();
}

} // namespace finance_release_test
