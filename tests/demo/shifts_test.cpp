// The demo's cash shifts at the cash desk: a cashier opens a shift on their cashbox with the cash they
// counted, the shift holds what is posted while it is open, and closing it with a count that differs
// from the expected balance needs a reason and leaves the difference pending; the cashbox list, the
// shift list and the dashboard then say the same.
#include "api/models/accounts.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/period_close.h"
#include "demo_fixture.h"
#include "money/firm_clock.h"
#include "money/format.h"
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

// The main cashbox as the seed leaves it: its shift of today open, and a shortage of 15 000 counted at
// a closing six days ago still waiting for approval. The cash in the box is one figure on every screen
// and in every check: the closing's expected balance, the next opening's count, the desk's card.
class TillDay : public DemoTest
{
protected:
    static constexpr qint64 kMain = 1;

    void SetUp() override { signIn(QStringLiteral("kassir")); }

    Account main()
    {
        for (const Account &a : awaitTask(api.cashboxes()))
            if (a.ref.id == kMain)
                return a;
        ADD_FAILURE() << "the main cashbox is not listed";
        return Account();
    }
    Money books() { return ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()); }

    // Closes the open shift counting its expected balance plus `diff`; gives what was counted.
    Money closeWith(const Money &diff, const QString &k)
    {
        const Account box = main();
        EXPECT_TRUE(box.openShift);
        if (!box.openShift)
            return Money();
        const Money counted = box.openShift->expected + diff;
        const Shift closed = awaitTask(api.closeShift(
            box.openShift->id, counted,
            diff.isZero() ? std::nullopt : std::optional<QString>(QStringLiteral("Sanoqda farq chiqdi")),
            testWriteKey(k)));
        EXPECT_FALSE(closed.isOpen);
        EXPECT_EQ(closed.diff, diff);
        return counted;
    }
};

TEST_F(TillDay, TheTillOpensAgainOnTheFigureItClosedOn)
{
    const Account seeded = main();
    ASSERT_TRUE(seeded.openShift);
    EXPECT_EQ(seeded.pendingDiff, -Money::som(15000)) << "the seed's shortage still waits";
    EXPECT_EQ(seeded.openShift->expected, seeded.cashInBox())
        << "the shift expects what is in the box: the books less the shortage found before";

    struct Case
    {
        const char *name;
        Money diff;
    };
    const Case cases[] = {{"even", Money()}, {"short", -Money::som(6000)}, {"over", Money::som(4000)},
                          {"even again", Money()}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString k = QString::number(++n);
        const Money counted = closeWith(c.diff, QStringLiteral("close-") + k);
        const Account closed = main();
        ASSERT_FALSE(closed.openShift);
        EXPECT_EQ(closed.cashInBox(), counted) << "the desk shows what was counted";
        EXPECT_EQ(closed.balance, books());
        EXPECT_EQ(closed.balance + closed.pendingDiff, counted);

        // A count other than that figure is refused, and the refusal names the figure.
        const ApiError wrong =
            refusal(api.openShift(kMain, counted + Money::som(1000), testWriteKey(QStringLiteral("bad-") + k)));
        EXPECT_EQ(wrong.code, u"OPENING_COUNT_MISMATCH");
        EXPECT_EQ(moneyFromJson(wrong.details.at("system_balance")), counted);
        EXPECT_TRUE(wrong.userMessage().contains(Fmt::som(counted))) << wrong.userMessage().toStdString();

        // The same figure opens the till.
        const Shift opened = awaitTask(api.openShift(kMain, counted, testWriteKey(QStringLiteral("open-") + k)));
        EXPECT_EQ(opened.openingBalance, counted);
        EXPECT_EQ(opened.expectedBalance, counted);
        const Account open = main();
        ASSERT_TRUE(open.openShift);
        EXPECT_EQ(open.openShift->expected, counted);
        EXPECT_EQ(open.cashInBox(), counted);
    }
}

// The daily report names beside each day's closing the differences counted up to that day's end that
// still wait: a shortage counted today is on today's report (the desk's figure) and on no earlier day's,
// and the seed's, counted six days ago, is on the days from then on only.
TEST_F(TillDay, TheDailyReportNamesTheDifferencesCountedUpToItsDay)
{
    const Money seeded = main().pendingDiff;
    ASSERT_EQ(seeded, -Money::som(15000));
    closeWith(-Money::som(6000), QStringLiteral("today"));
    const Money desk = main().pendingDiff;
    ASSERT_EQ(desk, -Money::som(21000));
    const QDate today = frame().today();
    signIn(QStringLiteral("direktor"));
    const auto reported = [this](const QDate &day) {
        for (const ReportAccount &a : awaitTask(api.dailyReport(day)).accounts)
            if (a.account.key() == FakeData::cashbox1().key())
                return a.pendingDiff;
        ADD_FAILURE() << "the main till is not on the report of " << day.toString(Qt::ISODate).toStdString();
        return Money();
    };
    const struct
    {
        int daysBack;
        Money pending;
    } days[] = {{0, desk}, {1, seeded}, {6, seeded}, {7, Money()}};
    for (const auto &d : days) {
        SCOPED_TRACE(d.daysBack);
        EXPECT_EQ(reported(today.addDays(-d.daysBack)), d.pending);
    }
}

TEST_F(TillDay, AnApprovedDifferenceMovesTheBooksAndNotTheCashInTheBox)
{
    const Account before = main();
    ASSERT_TRUE(before.openShift);
    const Money inBox = before.openShift->expected;

    // The seed's shortage approved by the accountant while today's shift is open.
    qint64 seededShort = 0;
    for (const FakeShift &s : ledger().shifts(orv::test::raw()))
        if (s.diffStatus == QStringLiteral("pending"))
            seededShort = s.id;
    ASSERT_NE(seededShort, 0);
    signIn(QStringLiteral("zevardor"));
    awaitTask(api.approveShiftDiff(seededShort, std::nullopt, testWriteKey(QStringLiteral("approve-1"))));
    signIn(QStringLiteral("kassir"));
    Account after = main();
    ASSERT_TRUE(after.openShift);
    EXPECT_EQ(after.openShift->expected, inBox) << "the adjustment is no cash out of the shift";
    EXPECT_EQ(after.openShift->cashOut, before.openShift->cashOut);
    EXPECT_EQ(after.cashInBox(), inBox);
    EXPECT_EQ(after.pendingDiff, Money());
    EXPECT_EQ(after.balance, inBox) << "the books now hold the shortage";

    // A shortage of today's closing, approved after the next opening: the same.
    const Money counted = closeWith(-Money::som(2500), QStringLiteral("close-1"));
    awaitTask(api.openShift(kMain, counted, testWriteKey(QStringLiteral("open-1"))));
    const qint64 today = ledger().shifts(orv::test::raw()).end()[-2].id;
    signIn(QStringLiteral("zevardor"));
    awaitTask(api.approveShiftDiff(today, std::nullopt, testWriteKey(QStringLiteral("approve-2"))));
    signIn(QStringLiteral("kassir"));
    after = main();
    ASSERT_TRUE(after.openShift);
    EXPECT_EQ(after.openShift->expected, counted);
    EXPECT_EQ(after.balance, counted);
    EXPECT_EQ(after.pendingDiff, Money());
}

// The entry that books an approved difference reversed: the books let go of the shortage, so it waits
// for a decision again, the shift says so, and the till closes and opens again on the cash it holds.
TEST_F(TillDay, AReversedDifferenceWaitsAgainAndTheTillStillOpensOnItsCash)
{
    const Account before = main();
    ASSERT_TRUE(before.openShift);
    const Money inBox = before.cashInBox();
    qint64 seededShort = 0;
    for (const FakeShift &s : ledger().shifts(orv::test::raw()))
        if (s.diffStatus == QStringLiteral("pending"))
            seededShort = s.id;
    ASSERT_NE(seededShort, 0);
    const auto shift = [this, seededShort]() -> const FakeShift & {
        for (const FakeShift &s : ledger().shifts(orv::test::raw()))
            if (s.id == seededShort)
                return s;
        return ledger().shifts(orv::test::raw()).front();
    };

    const auto listedPending = [this, seededShort] {
        for (const Shift &s : awaitTask(api.cashShifts(kMain, ListQuery(1, 50))).rows)
            if (s.id == seededShort)
                return s.diffStatus == u"pending" && s.diff == -Money::som(15000);
        return false;
    };
    EXPECT_TRUE(listedPending()) << "the shift's history shows the difference it counted";

    signIn(QStringLiteral("zevardor"));
    awaitTask(api.approveShiftDiff(seededShort, QStringLiteral("tushuntirildi"), testWriteKey(QStringLiteral("a-1"))));
    ASSERT_TRUE(shift().adjustmentId);
    const qint64 adjustment = *shift().adjustmentId;
    signIn(QStringLiteral("direktor"));
    const MoneyRecord reversal =
        awaitTask(api.storno(adjustment, testWriteKey(QStringLiteral("s-1")), QStringLiteral("Notoʻgʻri tasdiqlangan")));
    EXPECT_EQ(reversal.reversalOfId, adjustment);
    EXPECT_EQ(shift().diffStatus, QStringLiteral("pending")) << "the difference the books let go of waits again";
    EXPECT_FALSE(shift().adjustmentId);
    EXPECT_FALSE(shift().reviewedBy);

    signIn(QStringLiteral("kassir"));
    const Account after = main();
    EXPECT_EQ(after.pendingDiff, -Money::som(15000));
    EXPECT_EQ(after.balance, before.balance) << "the books are back where they stood before the approval";
    EXPECT_EQ(after.cashInBox(), inBox) << "the cash in the box is what was counted";
    ASSERT_TRUE(after.openShift);
    EXPECT_EQ(after.openShift->expected, inBox);
    EXPECT_TRUE(listedPending()) << "the shift's history shows its difference waiting again";

    // The till closes on its cash and opens on it again.
    const Money counted = closeWith(Money(), QStringLiteral("close-1"));
    EXPECT_EQ(counted, inBox);
    const Shift reopened = awaitTask(api.openShift(kMain, counted, testWriteKey(QStringLiteral("open-1"))));
    EXPECT_EQ(reopened.openingBalance, inBox);

    // Approved again, the books hold it once more.
    signIn(QStringLiteral("zevardor"));
    awaitTask(api.approveShiftDiff(seededShort, std::nullopt, testWriteKey(QStringLiteral("a-2"))));
    EXPECT_EQ(books(), inBox);
    EXPECT_EQ(shift().diffStatus, QStringLiteral("approved"));
}

TEST_F(TillDay, TheOpenShiftHoldsEveryEntryPostedWhileItIsOpenWhateverItsDay)
{
    const Account before = main();
    ASSERT_TRUE(before.openShift);
    // Past the firm's midnight, the seeded shift of yesterday still open: what is posted now is its.
    clock.advanceMs(qint64(14) * 3600 * 1000);
    ASSERT_EQ(firmClock(clock.now()).date(), QDate(2026, 3, 19));
    frame().ledger.addRecord(orv::test::raw(), FakeData::cashbox1(), Money::som(100000), QStringLiteral("t"),
                             QDate(2026, 3, 19), OperationType::OtherIn);
    const Account after = main();
    ASSERT_TRUE(after.openShift);
    EXPECT_EQ(after.openShift->cashIn, before.openShift->cashIn + Money::som(100000));
    EXPECT_EQ(after.openShift->expected, before.openShift->expected + Money::som(100000));
    EXPECT_EQ(after.openShift->expected, after.cashInBox()) << "the shift and the desk say one figure";
}

// The day close compares the books with the cash counted at the day's last closing: its difference is
// the count less the books in that instant, the differences that still wait for approval.
TEST_F(TillDay, TheDayCloseRowAddsUp)
{
    closeWith(Money(), QStringLiteral("close-1"));
    const Money counted = main().cashInBox();
    awaitTask(api.openShift(kMain, counted, testWriteKey(QStringLiteral("open-1"))));
    clock.advanceMs(60'000);
    frame().ledger.addRecord(orv::test::raw(), FakeData::cashbox1(), Money::som(300000), QStringLiteral("t"),
                             clock.now().date(), OperationType::OtherIn);
    const Money last = closeWith(-Money::som(1000), QStringLiteral("close-2"));

    signIn(QStringLiteral("zevardor"));
    const DayClose day = awaitTask(api.periodDay(QDate(2026, 3, 18)));
    const DayCashbox *row = nullptr;
    for (const DayCashbox &c : day.cashboxes)
        if (c.id == kMain)
            row = &c;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->counted, last);
    EXPECT_EQ(row->bookEod, books());
    ASSERT_TRUE(row->countedDiff);
    EXPECT_EQ(*row->countedDiff, *row->counted - row->bookEod) << "the row's terms add up";
    EXPECT_EQ(*row->countedDiff, -Money::som(16000)) << "the seed's shortage and today's";
    EXPECT_EQ(row->pendingDiffs, 2) << "both still wait, and the note says so";
}

} // namespace shifts_test
