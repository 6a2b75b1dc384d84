// The demo's cash shifts at the cash desk: a cashier opens a shift on their cashbox with the cash they
// counted, the shift holds what is posted while it is open, and closing it with a count that differs
// from the expected balance needs a reason and leaves the difference pending; the cashbox list, the
// shift list and the dashboard then say the same.
#include "api/models/accounts.h"
#include "api/models/dashboard.h"
#include "demo_fixture.h"
#include "write_keys.h"

#include <algorithm>

namespace shifts_test {

using namespace orv;
using namespace orv::test;

class DemoShifts : public DemoTest
{
protected:
    // Cashbox 2 is kassir2's and has no shift in the seed.
    static constexpr qint64 kBox = 2;

    void SetUp() override { signIn(QStringLiteral("kassir2")); }

    std::optional<Account> box()
    {
        for (const Account &a : awaitTask(api.cashboxes()))
            if (a.ref.id == kBox)
                return a;
        return std::nullopt;
    }
    MoneyRecord post(Direction direction, qint64 som)
    {
        return frame().ledger.addRecord(orv::test::raw(), AccountRef{AccountType::Cashbox, kBox, QString()}, Money::som(som),
                                        QStringLiteral("t"), clock.now().date(),
                                        direction == Direction::Inflow ? OperationType::OtherIn
                                                                       : OperationType::OtherOut);
    }
};

TEST_F(DemoShifts, ACountedOpeningHoldsWhatIsPostedAndACountedClosingKeepsItsDifference)
{
    ASSERT_TRUE(box());
    ASSERT_FALSE(box()->openShift);
    const Money balance = ledger().balanceOf(orv::test::raw(), AccountRef{AccountType::Cashbox, kBox, QString()});
    const std::size_t shiftsBefore = ledger().shifts(orv::test::raw()).size();

    // A count other than the cash in the box opens nothing.
    const ApiError wrong =
        refusal(api.openShift(kBox, balance + Money::som(1000), testWriteKey(QStringLiteral("o-1"))));
    EXPECT_EQ(wrong.code, u"OPENING_COUNT_MISMATCH");
    EXPECT_EQ(ledger().shifts(orv::test::raw()).size(), shiftsBefore);

    const Shift opened = awaitTask(api.openShift(kBox, balance, testWriteKey(QStringLiteral("o-1"))));
    EXPECT_TRUE(opened.isOpen);
    EXPECT_EQ(opened.openingBalance, balance);
    EXPECT_EQ(opened.cashboxId, kBox);
    // The same key answers the same shift; a second shift is refused.
    EXPECT_EQ(awaitTask(api.openShift(kBox, balance, testWriteKey(QStringLiteral("o-1")))).id, opened.id);
    EXPECT_EQ(refusal(api.openShift(kBox, balance, testWriteKey(QStringLiteral("o-2")))).code,
              u"SHIFT_ALREADY_OPEN");
    // Not another cashier's cashbox.
    EXPECT_EQ(refusal(api.openShift(1, Money(), testWriteKey(QStringLiteral("o-3")))).code, u"CASHBOX_FORBIDDEN");

    clock.advanceMs(60'000);
    post(Direction::Inflow, 500000);
    post(Direction::Outflow, 120000);
    const Money expected = balance + Money::som(500000) - Money::som(120000);
    const std::optional<Account> open = box();
    ASSERT_TRUE(open && open->openShift);
    EXPECT_EQ(open->openShift->openingBalance, balance);
    EXPECT_EQ(open->openShift->cashIn, Money::som(500000));
    EXPECT_EQ(open->openShift->cashOut, Money::som(120000));
    EXPECT_EQ(open->openShift->expected, expected);
    EXPECT_EQ(open->balance, expected) << "what the shift expects is what the books hold";

    const Dashboard dash = awaitTask(api.dashboard(std::nullopt));
    EXPECT_EQ(dash.openShifts.size(), 1u);
    ASSERT_EQ(dash.accounts.size(), 1u);
    EXPECT_TRUE(dash.accounts[0].shiftOpen);

    // 5 000 short: no closing without its reason, then the difference waits for approval.
    const Money counted = expected - Money::som(5000);
    const ApiError noReason =
        refusal(api.closeShift(opened.id, counted, QStringLiteral(" kam "), testWriteKey(QStringLiteral("c-1"))));
    EXPECT_EQ(noReason.code, u"DIFF_REASON_REQUIRED");
    ASSERT_TRUE(box()->openShift) << "a refused closing leaves the shift open";
    const Shift closed = awaitTask(
        api.closeShift(opened.id, counted, QStringLiteral("Mayda pul kam"), testWriteKey(QStringLiteral("c-1"))));
    EXPECT_FALSE(closed.isOpen);
    EXPECT_EQ(closed.expectedBalance, expected);
    EXPECT_EQ(closed.actualBalance, counted);
    EXPECT_EQ(closed.diff, Money::som(-5000));
    EXPECT_EQ(closed.diffStatus, u"pending");
    EXPECT_EQ(closed.diffReason, u"Mayda pul kam");
    EXPECT_FALSE(box()->openShift);
    EXPECT_EQ(refusal(api.closeShift(opened.id, counted, std::nullopt, testWriteKey(QStringLiteral("c-2")))).code,
              u"SHIFT_NOT_OPEN");
    EXPECT_TRUE(awaitTask(api.dashboard(std::nullopt)).openShifts.empty());

    const Paged<Shift> list = awaitTask(api.cashShifts(kBox, ListQuery(1, 25)));
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].id, opened.id);

    // The next opening counts the cash in the box: the books' balance less the 5 000 found missing.
    const Money inBox = ledger().balanceOf(orv::test::raw(), AccountRef{AccountType::Cashbox, kBox, QString()}) - Money::som(5000);
    EXPECT_EQ(refusal(api.openShift(kBox, inBox + Money::som(5000), testWriteKey(QStringLiteral("o-4")))).code,
              u"OPENING_COUNT_MISMATCH");
    const Shift next = awaitTask(api.openShift(kBox, inBox, testWriteKey(QStringLiteral("o-5"))));
    EXPECT_EQ(next.expectedBalance, inBox);
}

TEST_F(DemoShifts, AClosingThatMatchesNeedsNoReason)
{
    const Money balance = ledger().balanceOf(orv::test::raw(), AccountRef{AccountType::Cashbox, kBox, QString()});
    const Shift opened = awaitTask(api.openShift(kBox, balance, testWriteKey(QStringLiteral("o-1"))));
    const Shift closed =
        awaitTask(api.closeShift(opened.id, balance, std::nullopt, testWriteKey(QStringLiteral("c-1"))));
    EXPECT_FALSE(closed.isOpen);
    EXPECT_EQ(closed.diff, Money());
    EXPECT_TRUE(closed.diffStatus.isEmpty());
}

} // namespace shifts_test
