// The ledger's two writes and its queries: numbering, defaults, reversal and what it unwinds,
// balances at the start of a day, advance netting.
#include "money/firm_clock.h"
#include "demo_fixture.h"
#include "demo_raw_key.h"

namespace ledger_test {

using namespace orv;
using namespace orv::test;

namespace {

// Each test runs on its own fixture object, so it gets a freshly seeded ledger and may change
// orders, payroll and advances without undoing it. The ledger's clock stands at 10:30 on the same
// day that "today" names; the two dates must be moved together.
class DemoLedger : public ::testing::Test
{
protected:
    FakeData ledger{firmMoment(QDate(2026, 3, 18), QTime(10, 30))};
    const QDate today{2026, 3, 18};

    // Builds the one-key object that ties a record to a payroll row or an advance. The reversal
    // tests rely on it: the record's id alone does not say which row the money belongs to.
    Json link(const char *key, qint64 id)
    {
        Json j = Json::object();
        j[key] = id;
        return j;
    }
};

} // namespace

TEST_F(DemoLedger, NumbersRunOnAcrossAThousand)
{
    // A clock at the year's end gives a seed long enough to cross a thousand records. The size
    // check has to stop the test, because the lines after it index up to position 1000.
    const FakeData year(firmMoment(QDate(2026, 12, 31), QTime(12, 0)));
    ASSERT_GT(year.records(raw()).size(), 1000u);
    EXPECT_TRUE(year.records(raw())[998].number.endsWith(u"-999"));
    // Only the printed suffix wraps: the record at position 999 is the thousandth, its number ends
    // in -000, and its id runs on to 2000.
    EXPECT_EQ(year.records(raw())[999].id, 2000);
    EXPECT_TRUE(year.records(raw())[999].number.endsWith(u"-000"));
    EXPECT_TRUE(year.records(raw())[1000].number.endsWith(u"-001"));
}

TEST_F(DemoLedger, MethodDefaultsToTheAccountsKind)
{
    // No extras are passed, so the method has to come from the account, while the direction comes
    // from the operation type.
    const MoneyRecord cash = ledger.addRecord(orv::test::raw(), FakeData::cashbox2(), Money::som(10), QStringLiteral("x"),
                                              today, OperationType::OtherIn);
    const MoneyRecord bank = ledger.addRecord(orv::test::raw(), FakeData::bank4(), Money::som(10), QStringLiteral("x"), today,
                                              OperationType::OtherOut);
    EXPECT_EQ(cash.method, PayMethod::Cash);
    EXPECT_EQ(bank.method, PayMethod::Bank);
    EXPECT_EQ(cash.direction, Direction::Inflow);
    EXPECT_EQ(bank.direction, Direction::Outflow);
    EXPECT_EQ(uz(cash.operationLabel), u"Boshqa kirim");
    EXPECT_EQ(uz(cash.audit.at(0).action), u"Hisobga olindi");
    // A record given only a day is stored at that day's midnight in firm time, not at the clock's
    // 10:30.
    EXPECT_EQ(cash.date, firmMoment(today, QTime(0, 0)));
    EXPECT_TRUE(booksBalance(ledger));
}

TEST_F(DemoLedger, ReversingAPaymentOfTwoOrdersUnwindsBoth)
{
    FakeOrder &a = ledger.orders[0];
    FakeOrder &b = ledger.orders[1];
    const Money paidA = a.paid;
    const Money paidB = b.paid;
    const Money balanceBefore = ledger.balanceOf(orv::test::raw(), FakeData::bank3());
    PostingExtras extras;
    // The shares add up to the payment, 300 + 200 = 500, and each names its order, which is what
    // lets the reversal split the sum again.
    extras.allocations = {Allocation{a.id, a.number, Money::som(300)},
                          Allocation{b.id, b.number, Money::som(200)}};
    const MoneyRecord paid = ledger.addRecord(orv::test::raw(), FakeData::bank3(), Money::som(500), QStringLiteral("pay"),
                                              today, OperationType::CustomerIn, extras);
    // The test raises the orders' paid sums itself after posting. The reversal then takes 300 and
    // 200 off, which brings both back to the sums saved above.
    a.paid += Money::som(300);
    b.paid += Money::som(200);
    // The position is kept because "paid" is a copy that the reversal does not touch; the changed
    // original must be read from the ledger again.
    const std::size_t position = ledger.records(orv::test::raw()).size() - 1;

    const std::optional<MoneyRecord> reversal = ledger.reverse(orv::test::raw(), paid.id, QStringLiteral("xato"));
    ASSERT_TRUE(reversal);
    EXPECT_EQ(ledger.orders[0].paid, paidA);
    EXPECT_EQ(ledger.orders[1].paid, paidB);
    EXPECT_EQ(ledger.balanceOf(orv::test::raw(), FakeData::bank3()), balanceBefore);

    const MoneyRecord &kept = ledger.records(orv::test::raw())[position];
    EXPECT_EQ(kept.id, paid.id);
    EXPECT_EQ(kept.number, paid.number);
    EXPECT_EQ(kept.status, MoneyStatus::Reversed);
    // The pair is linked both ways: the original carries the reversal's number, and the reversal
    // carries the original's id.
    EXPECT_EQ(kept.reversal->number, reversal->number);
    EXPECT_EQ(uz(kept.audit.back().action),
              QStringLiteral("Bekor qilindi (teskari yozuv ") + reversal->number + u')');

    // A reversal keeps the original's direction and negates the amount, so inflows net to 500 -
    // 500 = 0 and no outflow appears.
    EXPECT_EQ(reversal->amount, -Money::som(500));
    EXPECT_EQ(reversal->direction, Direction::Inflow);
    EXPECT_EQ(reversal->status, MoneyStatus::Reversal);
    EXPECT_EQ(reversal->reversalOfId, paid.id);
    EXPECT_EQ(uz(reversal->comment), QStringLiteral("Storno: ") + paid.number + QStringLiteral(" — xato"));
    EXPECT_EQ(uz(reversal->audit.at(0).action), u"Teskari yozuv yaratildi");
    EXPECT_TRUE(booksBalance(ledger));
    EXPECT_FALSE(ledger.reverse(orv::test::raw(), 999999, QStringLiteral("none"))) << "an unknown id changes nothing";
}

TEST_F(DemoLedger, ReversingSalaryPaymentsSetsTheRowsStatus)
{
    FakePayroll &row = ledger.payroll.back(); // March, employee 513: nothing paid yet
    const qint64 rowId = row.id;
    // Posts a salary payment linked to the row and adds it to the row's paid sum, so that a later
    // reversal has something to take off.
    const auto pay = [&](qint64 som) {
        PostingExtras extras;
        extras.links = link("salary_id", rowId);
        const MoneyRecord r = ledger.addRecord(orv::test::raw(), FakeData::bank3(), Money::som(som), QStringLiteral("oylik"),
                                               today, OperationType::SalaryOut, extras);
        ledger.payroll.back().paid += Money::som(som);
        return r;
    };
    const MoneyRecord only = pay(1000);
    ledger.reverse(orv::test::raw(), only.id, QStringLiteral("xato"));
    EXPECT_EQ(ledger.payroll.back().status, u"approved");
    EXPECT_TRUE(ledger.payroll.back().paid.isZero());

    // With 1000 and 500 paid, reversing the first leaves 500, so the row becomes partially paid;
    // in the case above nothing was left and it fell back to approved.
    const MoneyRecord first = pay(1000);
    pay(500);
    ledger.reverse(orv::test::raw(), first.id, QStringLiteral("xato"));
    EXPECT_EQ(ledger.payroll.back().status, u"partially_paid");
    EXPECT_EQ(ledger.payroll.back().paid, Money::som(500));
    EXPECT_TRUE(booksBalance(ledger));
}

TEST_F(DemoLedger, ReversingAnAdvanceVoidsItButNotItsReturn)
{
    // A copy, so the total can be compared with its value before the reversal: voiding changes the
    // status and leaves the sum.
    const FakeAdvance advance = ledger.advances.front();
    ledger.reverse(orv::test::raw(), *advance.payRecordId, QStringLiteral("xato"));
    EXPECT_EQ(ledger.advances.front().status, u"voided");
    EXPECT_EQ(ledger.advances.front().total, advance.total);

    FakeAdvance &other = ledger.advances[1];
    PostingExtras extras;
    // This record is money coming back, not the payout, so reversing it must leave the advance
    // active.
    extras.links = link("salary_advance_id", other.id);
    const MoneyRecord back = ledger.addRecord(orv::test::raw(), FakeData::cashbox1(), Money::som(100), QStringLiteral("qaytdi"),
                                              today, OperationType::AdvanceReturnIn, extras);
    other.returned += Money::som(100);
    ledger.reverse(orv::test::raw(), back.id, QStringLiteral("xato"));
    EXPECT_EQ(ledger.advances[1].status, u"active");
    // The money went back to the employee with the reversal: it is no longer returned.
    EXPECT_EQ(ledger.advances[1].returned, Money());
}

TEST_F(DemoLedger, OpeningAtADayLeavesOutThatDaysRecords)
{
    const QDate day(2026, 3, 17);
    // The opening balance covers only what came before the day: the 700 posted on 17 March is
    // missing from that day's opening and present in the next day's.
    const Money before = ledger.accountOpeningAt(orv::test::raw(), FakeData::cashbox2(), day);
    ledger.addRecord(orv::test::raw(), FakeData::cashbox2(), Money::som(700), QStringLiteral("x"), day, OperationType::OtherIn);
    EXPECT_EQ(ledger.accountOpeningAt(orv::test::raw(), FakeData::cashbox2(), day), before);
    EXPECT_EQ(ledger.accountOpeningAt(orv::test::raw(), FakeData::cashbox2(), day.addDays(1)), before + Money::som(700));
    EXPECT_EQ(ledger.openingAt(orv::test::raw(), QDate(2026, 1, 1), AccountType::Bank), Money::som(32000000));
    EXPECT_EQ(ledger.openingAt(orv::test::raw(), QDate(2026, 1, 1), AccountType::Cashbox), Money::som(5300000));
    EXPECT_TRUE(ledger.accountOpeningAt(orv::test::raw(), AccountRef{AccountType::Cashbox, 9, {}}, day).isZero());
}

TEST_F(DemoLedger, AdvancesNetOnlyAgainstTheirOwnOrLaterMonths)
{
    FakePayroll row;
    row.id = 9000;
    row.empId = 504; // no advances in the seed
    row.year = 2026;
    row.month = 2;
    row.accrued = Money::som(1000);
    FakeAdvance later;
    later.id = 900;
    later.empId = 504;
    later.year = 2026;
    later.month = 3;
    later.total = Money::som(400);
    // The ledger stores its own copy, so the netting shows in the ledger's last advance and not in
    // "later". The first two calls must take nothing from it, or the sums at the end would not
    // hold.
    ledger.advances.push_back(later);
    ledger.applyAdvances(row);
    EXPECT_TRUE(row.deducted.isZero()) << "a March advance is not netted against February";

    row.month = 3;
    row.paid = Money::som(1000);
    ledger.applyAdvances(row);
    EXPECT_TRUE(row.deducted.isZero()) << "nothing left to pay takes nothing";

    // Of 1000 accrued, 800 is paid, so 200 can still be netted. The 400 advance gives 200 and
    // keeps 200 open, which is carried into April, while March still reports the full 400.
    row.paid = Money::som(800);
    ledger.applyAdvances(row);
    EXPECT_EQ(row.deducted, Money::som(200));
    EXPECT_EQ(ledger.advances.back().open(), Money::som(200));
    EXPECT_EQ(ledger.carriedIn(504, 2026, 4), Money::som(200));
    EXPECT_EQ(ledger.advancesFor(504, 2026, 3), Money::som(400));
}

TEST_F(DemoLedger, MonthNamesWrapAround)
{
    // Month numbers wrap by twelve, so 0 gives December's name and 13 gives January's, and
    // stepping one month over a year's edge still finds a name.
    EXPECT_EQ(FakeData::monthName(12), FakeData::monthName(0));
    EXPECT_EQ(FakeData::monthName(13), FakeData::monthName(1));
    EXPECT_EQ(FakeData::monthName(1), u"Yanvar");
}

} // namespace ledger_test
