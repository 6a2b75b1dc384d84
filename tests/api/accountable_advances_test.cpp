/*
 * Pins how accountable advances and cash handovers are read from JSON, and the exact text of the
 * bodies sent for them. Most checks are tables that pair a JSON text with the expected values,
 * passed through fromJson; the last test goes the other way and compares toJson().dump() with a
 * literal string. Expected money is built with Money::parse and expected moments with firmMoment,
 * so amounts compare as values and dates as times on the firm's clock.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/accountable_advances.h"
#include "api/models/cash_handovers.h"

#include <gtest/gtest.h>

namespace accountable_advances_test {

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

// Midnight at the start of the day, which is what a JSON date without a time is expected to decode
// to.
QDateTime localDay(int y, int m, int d)
{
    return firmMoment(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(AccountableAdvance, BalanceAndItsDerivedValues)
{
    // A balance in the JSON wins over the arithmetic; a missing or null one is worked out as
    // issued - reported - returned, here 1000 - 300 - 200 = 500. The amount, reported_amount and
    // returned_amount keys stand in for the shorter ones.
    const struct
    {
        const char *json;
        const char *balance;
        // Debt and owed are the two sides of the balance: 500 gives a debt of 500 and nothing
        // owed, -150 gives no debt and 150 owed to the employee.
        const char *debt;
        const char *owed;
        // A zero balance closes the advance even when its status says "open", and the status
        // "closed" closes it even with 25 left. A cancelled advance is not closed, although its
        // balance is zero.
        bool closed;
        bool cancelled;
    } cases[] = {
        {R"({"issued": "1000.00", "reported": "300.00", "returned": "200.00"})", "500", "500", "0", false,
         false},
        {R"({"issued": "1000.00", "reported": "300.00", "returned": "200.00", "balance": null})", "500",
         "500", "0", false, false},
        {R"({"amount": "1000.00", "reported_amount": "700.00", "returned_amount": "300.00"})", "0", "0", "0",
         true, false},
        {R"({"issued": "1000.00", "balance": "-150.00"})", "-150", "0", "150", false, false},
        {R"({"issued": "1000.00", "balance": 0, "status": "open"})", "0", "0", "0", true, false},
        {R"({"issued": "1000.00", "balance": 0, "status": "cancelled"})", "0", "0", "0", false, true},
        {R"({"issued": "1000.00", "balance": "25.00", "status": "closed"})", "25", "25", "0", true, false},
        {R"({"issued": "10.00", "reported": "12.50"})", "-2.50", "0", "2.50", false, false},
    };
    for (const auto &c : cases) {
        const AccountableAdvance a = AccountableAdvance::fromJson(parse(c.json));
        EXPECT_EQ(a.balance, som(c.balance)) << c.json;
        EXPECT_EQ(a.debt(), som(c.debt)) << c.json;
        EXPECT_EQ(a.owedToEmployee(), som(c.owed)) << c.json;
        EXPECT_EQ(a.closed(), c.closed) << c.json;
        EXPECT_EQ(a.cancelled(), c.cancelled) << c.json;
    }
}

TEST(AccountableAdvance, OverdueAtATime)
{
    // Midnight opening 10 May. An advance due on the 9th is already late, while one due on the
    // 10th still has its due day.
    const QDateTime now = localDay(2025, 5, 10);
    const struct
    {
        const char *json;
        // An explicit true flag is enough, even on a zero balance. Otherwise lateness needs both a
        // due date that has passed and a positive balance: the -10.00 row is long past its date,
        // yet the employee owes nothing.
        bool overdue;
    } cases[] = {
        {R"({"overdue": true, "balance": 0})", true},
        {R"({"balance": "10.00"})", false},
        {R"({"balance": "10.00", "due_date": "2025-05-09"})", true},
        {R"({"balance": "10.00", "due_date": "2025-05-10"})", false},
        {R"({"balance": "-10.00", "due_date": "2025-05-01"})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccountableAdvance::fromJson(parse(c.json)).overdueAt(now), c.overdue) << c.json;
}

TEST(AccountableAdvance, EmployeeAccountAndLists)
{
    // With no employee keys the result is an empty Ref. Otherwise the id may come from either key,
    // as a number or as text, and the name from employee_name beside it.
    EXPECT_EQ(AccountableAdvance::fromJson(parse(R"({})")).employee, Ref{});
    EXPECT_EQ(AccountableAdvance::fromJson(parse(R"({"employee": 7, "employee_name": "Aziza"})")).employee,
              (Ref{7, QStringLiteral("Aziza")}));
    EXPECT_EQ(AccountableAdvance::fromJson(parse(R"({"employee_id": "8", "employee_name": "Bek"})")).employee,
              (Ref{8, QStringLiteral("Bek")}));

    const struct
    {
        const char *json;
        // The text form is "type:id". An unknown type such as "safe", or a bare number with no
        // type, gives no account instead of an error. The expected value for the object form
        // leaves out the name "Main".
        std::optional<AccountRef> account;
    } accounts[] = {
        {R"({"account": "bank:12"})", AccountRef{AccountType::Bank, 12, {}}},
        {R"({"account": "safe:12"})", std::nullopt},
        {R"({"account": 12})", std::nullopt},
        {R"({"account": {"type": "cashbox", "id": 3, "name": "Main"}})",
         AccountRef{AccountType::Cashbox, 3, {}}},
    };
    for (const auto &c : accounts)
        EXPECT_EQ(AccountableAdvance::fromJson(parse(c.json)).account, c.account) << c.json;

    const AccountableAdvance a = AccountableAdvance::fromJson(parse(R"({
        "items": [{"id": 1, "expense_category": {"id": 4, "name": "Fuel"}, "amount": "30.00", "receipt_date": "2025-05-02",
                   "date": "2025-05-03"},
                  {"category": 5, "expense_category_name": "Taxi", "voided_at": "2025-05-04", "status": "active"},
                  {"expense_category_id": 6, "status": "rejected", "kind": "asset"}, 9],
        "moves": [{"kind": "issue", "number": "RKO-1", "amount": "1000.00", "account": {"id": 2, "name": "Kassa"}},
                  {"kind": "return", "account": 3}, {"account": "cashbox:2"}]
    })"));
    // The stray 9 in the list is skipped, so three items remain of four. ASSERT stops the test
    // here, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_EQ(a.items[0].category, (Ref{4, QStringLiteral("Fuel")}));
    // receipt_date takes precedence over date, which says 3 May in the same item.
    EXPECT_EQ(a.items[0].date, localDay(2025, 5, 2));
    // This item gives neither status nor kind, so these are the defaults.
    EXPECT_EQ(a.items[0].status, QStringLiteral("active"));
    EXPECT_EQ(a.items[0].kind, QStringLiteral("expense"));
    EXPECT_FALSE(a.items[0].voided());
    EXPECT_EQ(a.items[1].category, (Ref{5, QStringLiteral("Taxi")}));
    // The JSON says "active", but the presence of voided_at overrides it.
    EXPECT_EQ(a.items[1].status, QStringLiteral("voided"));
    EXPECT_TRUE(a.items[1].voided());
    EXPECT_EQ(a.items[2].category, (Ref{6, QString()}));
    // There is no voided_at here; the status "rejected" by itself makes the item count as voided.
    EXPECT_TRUE(a.items[2].voided());
    ASSERT_EQ(a.moves.size(), 3u);
    EXPECT_EQ(a.moves[0].account, (Ref{2, QStringLiteral("Kassa")}));
    EXPECT_EQ(a.moves[1].account, (Ref{3, QString()}));
    // A move's account is read as an object or an id. The "cashbox:2" text form, the kind the
    // advance's own account accepts, gives nothing here.
    EXPECT_EQ(a.moves[2].account, std::nullopt);
}

TEST(AccountableAdvance, UnreadableAmountsFailTheAdvance)
{
    // An unreadable amount throws instead of turning into zero, and one bad entry inside items or
    // moves fails the whole advance. Otherwise a damaged figure could pass for a real balance.
    for (const char *json : {R"({"reimbursed": "?"})", R"({"balance": "?"})",
                             R"({"items": [{"amount": "?"}]})", R"({"moves": [{"amount": false}]})"})
        EXPECT_THROW(AccountableAdvance::fromJson(parse(json)), BadAmountException) << json;
}

TEST(CashHandover, OrderReference)
{
    const struct
    {
        const char *json;
        // A reference needs a label as well as an id, so a bare order 12 gives nothing. In the
        // object form the number is preferred, a null number falls back to the name, and the
        // object's id 5 wins over order_id 6.
        std::optional<Ref> order;
    } cases[] = {
        {R"({"order": 12, "order_id": 12, "order_number": "B-12"})", Ref{12, QStringLiteral("B-12")}},
        {R"({"order": {"id": 5, "number": "B-5", "name": "x"}})", Ref{5, QStringLiteral("B-5")}},
        {R"({"order": {"id": 5, "number": null, "name": "Order 5"}, "order_id": 6})",
         Ref{5, QStringLiteral("Order 5")}},
        {R"({"order": 12})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CashHandover::fromJson(parse(c.json)).order, c.order) << c.json;
}

TEST(CashHandover, DecodesTheRest)
{
    const CashHandover h = CashHandover::fromJson(parse(R"({
        "id": 2, "received_by": {"id": 9, "full_name": "Bek"}, "customer": 4, "customer_name": "Orzu",
        "amount": "350.00", "received_at": "2025-03-14", "age_days": 3, "debt_policy": "on_accept",
        "debt_reduced": 1, "cashbox_id": 1, "cashbox_name": "Main", "counted_amount": "349.00",
        "accepted_by": 3, "status_label": "x"
    })"));
    EXPECT_EQ(h.holder, (Ref{9, QStringLiteral("Bek")}));
    EXPECT_EQ(h.customer, (Ref{4, QStringLiteral("Orzu")}));
    EXPECT_EQ(h.amount, som("350"));
    EXPECT_EQ(h.receivedAt, localDay(2025, 3, 14));
    // No status was sent, so it falls back to "pending"; neither accepted_by nor status_label
    // changes that.
    EXPECT_EQ(h.status, QStringLiteral("pending"));
    EXPECT_TRUE(h.pending());
    EXPECT_TRUE(h.debtReduced);
    EXPECT_EQ(h.cashbox, (Ref{1, QStringLiteral("Main")}));
    EXPECT_EQ(h.counted, som("349"));
    // A cash count that was not given stays absent, which keeps it apart from a count of zero. One
    // that is given but unreadable throws, as checked below.
    EXPECT_EQ(CashHandover::fromJson(parse(R"({})")).counted, std::nullopt);
    EXPECT_FALSE(CashHandover::fromJson(parse(R"({"status": "accepted"})")).pending());
    EXPECT_THROW(CashHandover::fromJson(parse(R"({"counted_amount": "?"})")), BadAmountException);
}

TEST(AdvanceBodies, AreExact)
{
    // Filled by position, so reordering the fields of AccountableDraft would shift these values.
    // The spaces around the purpose and the blank comment are deliberate input: the first are sent
    // as typed, the second leaves its key out.
    const AccountableDraft advance{7,
                                   som("1500"),
                                   QStringLiteral(" Fuel "),
                                   firmMoment(QDate(2025, 6, 30), QTime(23, 59)),
                                   AccountRef{AccountType::Cashbox, 2, QStringLiteral("Main")},
                                   QStringLiteral("  ")};
    // Comparing the dumped text also fixes the order of the keys and the form of the values: two
    // decimals for money, the date without its 23:59, and the account as "type:id" without its
    // name.
    EXPECT_EQ(
        advance.toJson().dump(),
        R"({"employee_id":7,"amount":"1500.00","purpose":" Fuel ","due_date":"2025-06-30","account":"cashbox:2"})");
    AccountableDraft withComment = advance;
    withComment.comment = QStringLiteral(" trip to Samarqand ");
    withComment.account = AccountRef{AccountType::Bank, 12, {}};
    EXPECT_EQ(
        withComment.toJson().dump(),
        R"({"employee_id":7,"amount":"1500.00","purpose":" Fuel ","due_date":"2025-06-30","account":"bank:12","comment":"trip to Samarqand"})");

    // A description of white space only is left out, while " taxi " below is sent trimmed. The
    // amount 30.5 is padded to "30.50".
    EXPECT_EQ((AccountableReportItem{4, som("30.5"), QStringLiteral(" \n"), QStringLiteral("asset")}
                   .toJson()
                   .dump()),
              R"({"expense_category_id":4,"amount":"30.50","kind":"asset"})");
    EXPECT_EQ((AccountableReportItem{4, som("30.5"), QStringLiteral(" taxi "), QStringLiteral("expense")}
                   .toJson()
                   .dump()),
              R"({"expense_category_id":4,"amount":"30.50","description":"taxi","kind":"expense"})");

    // received_at carries no zone offset and always three digits of milliseconds: 09:05 goes out
    // as 09:05:00.000, and 42 ms later as 09:05:00.042.
    const QDateTime at = firmMoment(QDate(2025, 3, 14), QTime(9, 5));
    EXPECT_EQ((HandoverDraft{3, std::nullopt, som("350"), at, QStringLiteral("   ")}.toJson().dump()),
              R"({"customer_id":3,"amount":"350.00","received_at":"2025-03-14T09:05:00.000"})");
    EXPECT_EQ(
        (HandoverDraft{3, 12, som("350"), at.addMSecs(42), QStringLiteral(" cash ")}.toJson().dump()),
        R"({"customer_id":3,"order_id":12,"amount":"350.00","received_at":"2025-03-14T09:05:00.042","comment":"cash"})");
    // A time given in UTC is sent as the firm's wall-clock time.
    EXPECT_EQ((HandoverDraft{3, std::nullopt, som("1"), at.toUTC(), {}}.toJson().dump()),
              R"({"customer_id":3,"amount":"1.00","received_at":"2025-03-14T09:05:00.000"})");
}

} // namespace accountable_advances_test
