/*
 * Pins the exact JSON bodies that the money forms send, one test for each kind of draft. A draft
 * is filled by position, turned into JSON with toJson and dumped, and the text is compared as a
 * whole, so a missing key, a changed order or another amount format fails the test. Drafts differ
 * in how they treat absent values: some send every key with null or an empty text, while the
 * advance and pay drafts leave out an absent method and an empty comment.
 */
#include "api/models/money_drafts.h"

#include <gtest/gtest.h>

namespace money_drafts_test {

using namespace orv;

namespace {

// The account's name never shows up in the expected bodies; only its key does, as "cashbox:1" or
// "bank:12".
const AccountRef kCash{AccountType::Cashbox, 1, QStringLiteral("Asosiy")};
const AccountRef kBank{AccountType::Bank, 12, QStringLiteral("Asaka")};
const QDate kDay(2024, 3, 5);

} // namespace

TEST(MoneyDraft, SendsAllFourteenKeysInOrder)
{
    // The fields are filled by position, and their order differs from the order of the keys: the
    // method comes after the date here but before the amount in the body. The second case gives
    // the neighbouring optional ids the values 5, 6, 7 and 8, so two swapped fields would show.
    // Minor units are hundredths: 5000050 is sent as "50000.50". An allocation sends its order id
    // but not its order number.
    const struct
    {
        MoneyDraft draft;
        const char *body;
    } cases[] = {
        {MoneyDraft{OperationType::CustomerIn,
                    kCash,
                    Money::som(150000),
                    kDay,
                    PayMethod::Cash,
                    77,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    QStringLiteral("PP-7"),
                    QStringLiteral("mart"),
                    {Allocation{9, QStringLiteral("B-9"), Money::som(100000)},
                     Allocation{10, QStringLiteral("B-10"), Money::fromMinor(5000050)}}},
         R"({"operation_type":"customer_in","account":"cashbox:1","method":"cash","amount":"150000.00",)"
         R"("date":"2024-03-05","customer_id":77,"allocations":[{"order_id":9,"amount":"100000.00"},)"
         R"({"order_id":10,"amount":"50000.50"}],"supplier_id":null,"purchase_order_id":null,)"
         R"("expense_category_id":null,"expense_id":null,"counterparty_name":null,"doc_number":"PP-7",)"
         R"("comment":"mart"})"},
        // No customer, no allocations, an empty comment: the keys are still there.
        {MoneyDraft{OperationType::OtherOut,
                    kBank,
                    Money::fromMinor(1),
                    QDate(2025, 12, 31),
                    PayMethod::Bank,
                    std::nullopt,
                    5,
                    6,
                    7,
                    8,
                    QStringLiteral("Soliq"),
                    std::nullopt,
                    QString(),
                    {}},
         R"({"operation_type":"other_out","account":"bank:12","method":"bank","amount":"0.01",)"
         R"("date":"2025-12-31","customer_id":null,"allocations":[],"supplier_id":5,"purchase_order_id":6,)"
         R"("expense_category_id":7,"expense_id":8,"counterparty_name":"Soliq","doc_number":null,"comment":""})"},
        // A rebuilt draft sends the allocations it holds, zero ones included; texts are sent as they are.
        {MoneyDraft{OperationType::CustomerIn,
                    kCash,
                    Money::zero(),
                    QDate(2024, 1, 9),
                    PayMethod::Click,
                    1,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    QString(),
                    QString(),
                    QStringLiteral("\"qoʻl\" \\ yozuv"),
                    {Allocation{3, {}, Money::zero()}}},
         R"({"operation_type":"customer_in","account":"cashbox:1","method":"click","amount":"0.00",)"
         R"("date":"2024-01-09","customer_id":1,"allocations":[{"order_id":3,"amount":"0.00"}],)"
         R"("supplier_id":null,"purchase_order_id":null,"expense_category_id":null,"expense_id":null,)"
         R"("counterparty_name":"","doc_number":"","comment":"\"qoʻl\" \\ yozuv"})"},
    };
    // Comparing the dumped text, not parsed values, makes the key order count. dump leaves ʻ as
    // raw UTF-8 and escapes just the quotes and the backslash. An unset optional text is sent as
    // null, while one that holds an empty string is sent as "".
    for (const auto &c : cases)
        EXPECT_EQ(c.draft.toJson().dump(), c.body);
}

TEST(ExpenseDraft, SendsAllSevenKeys)
{
    // Every optional field is set here, and the due date differs from the expense date, so mixing
    // up the two would show.
    const ExpenseDraft full{3, Money::fromMinor(1250000050), kDay, QDate(2024, 4, 1), 8,
                            9, QStringLiteral("ijara")};
    EXPECT_EQ(
        full.toJson().dump(),
        R"({"expense_category_id":3,"amount":"12500000.50","date":"2024-03-05","due_date":"2024-04-01",)"
        R"("supplier_id":8,"order_id":9,"description":"ijara"})");
    // Absent optional fields are sent as null and their keys stay. The description is a plain text
    // and not an optional, so it is sent as "" when empty.
    const ExpenseDraft bare{3, Money::som(10), kDay, std::nullopt, std::nullopt, std::nullopt, QString()};
    EXPECT_EQ(bare.toJson().dump(),
              R"({"expense_category_id":3,"amount":"10.00","date":"2024-03-05","due_date":null,)"
              R"("supplier_id":null,"order_id":null,"description":""})");
}

TEST(TransferDraft, SendsAZeroFeeWhenNoneIsGiven)
{
    // This constructor call leaves out the fee, and the body still has to carry it, as "0.00" and
    // not as null.
    const TransferDraft noFee(kCash, kBank, Money::som(500), kDay, QString());
    EXPECT_EQ(
        noFee.toJson().dump(),
        R"({"from":"cashbox:1","to":"bank:12","amount":"500.00","fee":"0.00","date":"2024-03-05","comment":""})");
    // The accounts are swapped compared with the case above, so "from" and "to" are each seen with
    // both account types. A fee of 250 minor units is sent as "2.50".
    const TransferDraft withFee(kBank, kCash, Money::som(500), kDay, QStringLiteral("inkassa"),
                                Money::fromMinor(250));
    EXPECT_EQ(withFee.toJson().dump(),
              R"({"from":"bank:12","to":"cashbox:1","amount":"500.00","fee":"2.50","date":"2024-03-05",)"
              R"("comment":"inkassa"})");
}

TEST(OwnerMoneyDraft, SendsKindAndNullStakeholder)
{
    // The direction is sent as "out" or "in" under the key "kind". Without a stakeholder the id is
    // null, and the key stays in its place.
    const OwnerMoneyDraft out{Direction::Outflow, kCash, Money::som(1000), kDay, std::nullopt, QString()};
    EXPECT_EQ(
        out.toJson().dump(),
        R"({"kind":"out","stakeholder_id":null,"account":"cashbox:1","amount":"1000.00","date":"2024-03-05",)"
        R"("comment":""})");
    const OwnerMoneyDraft in{Direction::Inflow, kBank, Money::som(1000), kDay, 4, QStringLiteral("ulush")};
    EXPECT_EQ(in.toJson().dump(),
              R"({"kind":"in","stakeholder_id":4,"account":"bank:12","amount":"1000.00","date":"2024-03-05",)"
              R"("comment":"ulush"})");
}

TEST(RefundDraft, SendsAllFiveKeys)
{
    // The draft does not judge the amount: one minor unit below zero is sent as "-0.01", with the
    // sign in front of the zero. An empty reason is sent too, as "".
    const RefundDraft r{501, Money::fromMinor(-1), kCash, kDay, QString()};
    EXPECT_EQ(r.toJson().dump(),
              R"({"payment_id":501,"amount":"-0.01","account":"cashbox:1","date":"2024-03-05","reason":""})");
}

TEST(AdvanceDraft, LeavesOutAnAbsentMethodAndAnEmptyComment)
{
    // The method, when present, goes between the account and the date; when absent its key is
    // gone, not null. The period comes from its own year and month fields and not from the date:
    // 2025 and 3 give "2025-03", with the month padded to two digits, although the date lies in
    // 2024.
    const struct
    {
        AdvanceDraft draft;
        const char *body;
    } cases[] = {
        {AdvanceDraft{5, Money::som(300000), kCash, kDay, 2025, 3, QString(), std::nullopt},
         R"({"user_id":5,"amount":"300000.00","account":"cashbox:1","date":"2024-03-05","period_month":"2025-03"})"},
        {AdvanceDraft{5, Money::som(300000), kBank, kDay, 2025, 12, QStringLiteral("avans"), PayMethod::Card},
         R"({"user_id":5,"amount":"300000.00","account":"bank:12","method":"card","date":"2024-03-05",)"
         R"("period_month":"2025-12","comment":"avans"})"},
        // A blank comment is the form's to trim; the draft sends what it holds.
        {AdvanceDraft{5, Money::som(1), kCash, kDay, 2024, 1, QStringLiteral(" "), PayMethod::Cash},
         R"({"user_id":5,"amount":"1.00","account":"cashbox:1","method":"cash","date":"2024-03-05",)"
         R"("period_month":"2024-01","comment":" "})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.draft.toJson().dump(), c.body);
}

TEST(PayDraft, LeavesOutAnAbsentMethodAndAnEmptyComment)
{
    // Here the method goes after the amount, unlike in the advance draft, where it comes between
    // the account and the date. Each optional key is seen both present and left out, and the last
    // case has neither. Five minor units are sent as "0.05", with the zero kept in the tenths.
    const struct
    {
        PayDraft draft;
        const char *body;
    } cases[] = {
        {PayDraft{kCash, Money::som(50), kDay, QString(), PayMethod::Cash},
         R"({"account":"cashbox:1","amount":"50.00","method":"cash","date":"2024-03-05"})"},
        {PayDraft{kBank, Money::som(50), kDay, QStringLiteral("mart oyligi"), std::nullopt},
         R"({"account":"bank:12","amount":"50.00","date":"2024-03-05","comment":"mart oyligi"})"},
        {PayDraft{kBank, Money::fromMinor(5), QDate(2024, 11, 30), QString(), std::nullopt},
         R"({"account":"bank:12","amount":"0.05","date":"2024-11-30"})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.draft.toJson().dump(), c.body);
}

} // namespace money_drafts_test
