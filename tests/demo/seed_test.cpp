// The seeded books: facts pinned for a fixed day (the generator and its draws are our own, so they
// are the same on every platform), the seed's rules on other days, and the balance invariant.
#include "money/firm_clock.h"
#include "demo_fixture.h"
#include "demo_raw_key.h"

namespace seed_test {

using namespace orv;
using namespace orv::test;

namespace {

FakeData seedOn(const QDate &day)
{
    return FakeData(firmMoment(day, QTime(10, 30)));
}

std::vector<const MoneyRecord *> recordsOn(const FakeData &ledger, const QDate &day)
{
    std::vector<const MoneyRecord *> out;
    for (const MoneyRecord &r : ledger.records(orv::test::raw()))
        if (r.date.date() == day)
            out.push_back(&r);
    return out;
}

} // namespace

TEST(DemoSeed, PinnedFactsOfAFixedDay)
{
    const FakeData ledger = seedOn(QDate(2026, 3, 18));
    ASSERT_TRUE(booksBalance(ledger));

    const MoneyRecord &first = ledger.records(orv::test::raw()).front();
    EXPECT_EQ(first.id, 1001);
    EXPECT_EQ(first.number, u"PAY-20260101-001");
    EXPECT_EQ(first.operationType, OperationType::CustomerIn);
    EXPECT_EQ(first.amount, Money::som(7010000));
    EXPECT_EQ(first.account, FakeData::bank3());
    EXPECT_EQ(first.method, PayMethod::Click);
    EXPECT_EQ(uz(first.comment), u"QSM-2601-00100 · Click · qisman")
        << "a payment that leaves its order owing says so";
    EXPECT_EQ(first.createdBy, u"Click");
    EXPECT_EQ(first.source, u"click");
    EXPECT_EQ(*first.paidAt, firmMoment(QDate(2026, 1, 1), QTime(18, 44)));
    ASSERT_EQ(first.allocations.size(), 1u);
    EXPECT_EQ(first.allocations[0].orderId, 7000);

    // Beside the generated year: the accepted handover's 350 000 counted into the main cashbox two days
    // ago, 1 000 000 and 600 000 given on account from it four and ten days ago, and the workshop's
    // 12 000 000 rent for the year paid ahead from the main bank account.
    EXPECT_EQ(ledger.records(orv::test::raw()).size(), 231u + 4u);
    EXPECT_EQ(ledger.balanceOf(orv::test::raw(), FakeData::cashbox1()),
              Money::som(16645000 + 350000 - 1000000 - 600000));
    EXPECT_EQ(ledger.balanceOf(orv::test::raw(), FakeData::cashbox2()), Money::som(800000));
    EXPECT_EQ(ledger.balanceOf(orv::test::raw(), FakeData::bank3()), Money::parse(u"130762168.87") - Money::som(12000000));
    EXPECT_EQ(ledger.balanceOf(orv::test::raw(), FakeData::bank4()), Money::som(41480000));

    // Payroll: 14 rows a month from id 300; February's paid on 16 March (the 15th was a Sunday),
    // employees 500 and 507 only in part.
    ASSERT_EQ(ledger.payroll.size(), 42u);
    EXPECT_EQ(ledger.payroll.front().id, 300);
    EXPECT_EQ(ledger.payroll.back().id, 341);
    const FakePayroll &feb500 = ledger.payroll[14];
    EXPECT_EQ(feb500.id, 314);
    EXPECT_EQ(feb500.accrued, Money::som(7500000));
    EXPECT_EQ(feb500.deducted, Money::som(1500000));
    // 60 % of the net (7 500 000 less 150 000 deductions less the advances), cut to 100 000.
    EXPECT_EQ(feb500.paid, Money::som(3500000));
    EXPECT_EQ(feb500.status, u"partially_paid");
    EXPECT_EQ(ledger.payroll[21].status, u"partially_paid"); // 507
    EXPECT_EQ(ledger.payroll[15].status, u"paid");           // 501
    for (const FakePayroll &row : ledger.payroll)
        if (row.month == 3) {
            EXPECT_EQ(row.status, row.empId % 2 == 0 ? u"approved" : u"draft") << row.id;
        }

    // Shifts: the twenty days before today without its Sundays, then today's open shift.
    ASSERT_EQ(ledger.shifts(orv::test::raw()).size(), 18u);
    EXPECT_EQ(ledger.shifts(orv::test::raw()).front().openTime, firmMoment(QDate(2026, 2, 26), QTime(8, 45)));
    const FakeShift &short6 = ledger.shifts(orv::test::raw())[12];
    EXPECT_EQ(short6.openTime.date(), QDate(2026, 3, 12));
    EXPECT_EQ(ledger.shiftModel(short6).diff, -Money::som(15000));
    EXPECT_EQ(short6.diffStatus, u"pending");
    const FakeShift &open = ledger.shifts(orv::test::raw()).back();
    EXPECT_EQ(open.id, 18);
    EXPECT_FALSE(open.closeTime);
    // It opened on the cash in the box: the books less the shortage of 12 March, still pending.
    EXPECT_EQ(open.openingCash, Money::som(7910000 + 350000 - 1000000 - 600000 - 15000));
    EXPECT_EQ(ledger.shiftModel(open).expectedBalance,
              ledger.balanceOf(orv::test::raw(), FakeData::cashbox1()) - Money::som(15000));

    // The reversals: of the customer payments before twelve days back, the third from the end (the
    // eleventh from the end stays: its reversal would leave its account short).
    std::vector<qint64> reversed;
    for (const MoneyRecord &r : ledger.records(orv::test::raw()))
        if (r.status == MoneyStatus::Reversed)
            reversed.push_back(r.id);
    EXPECT_EQ(reversed, (std::vector<qint64>{1158}));
}

TEST(DemoSeed, SameDaySameBooks)
{
    const FakeData a = seedOn(QDate(2026, 7, 9));
    const FakeData b = seedOn(QDate(2026, 7, 9));
    ASSERT_EQ(a.records(raw()).size(), b.records(raw()).size());
    for (std::size_t i = 0; i < a.records(raw()).size(); ++i) {
        EXPECT_EQ(a.records(raw())[i].number, b.records(raw())[i].number);
        EXPECT_EQ(a.records(raw())[i].amount, b.records(raw())[i].amount);
        EXPECT_EQ(a.records(raw())[i].paidAt, b.records(raw())[i].paidAt);
    }
}

TEST(DemoSeed, BooksBalanceOnEveryKindOfDay)
{
    // A first of January, a Sunday, a payday after a Sunday, a late day with the bank fee, the day after
    // a December payday, New Year's Eve.
    for (const QDate day : {QDate(2026, 1, 1), QDate(2026, 3, 15), QDate(2026, 3, 16), QDate(2026, 6, 27),
                            QDate(2026, 12, 16), QDate(2026, 12, 31)}) {
        const FakeData ledger = seedOn(day);
        EXPECT_TRUE(booksBalance(ledger)) << day.toString(Qt::ISODate).toStdString();
        for (const FakeOrder &o : ledger.orders)
            EXPECT_FALSE(o.paid.isNegative()) << o.number.toStdString();
        // The seed keeps the money form's rule: no account ends any day below zero.
        for (const AccountRef &account : ledger.accountRefs(orv::test::raw()))
            for (QDate d(day.year(), 1, 1); d <= day; d = d.addDays(1))
                EXPECT_FALSE(ledger.accountOpeningAt(orv::test::raw(), account, d.addDays(1)).isNegative())
                    << account.key().toStdString() << " at the end of "
                    << d.toString(Qt::ISODate).toStdString() << " (seeded on "
                    << day.toString(Qt::ISODate).toStdString() << ')';
    }
}

// Seed days that try the till: the first working day of the year, a Sunday, a payday after a Sunday,
// two days whose money given on account left the box at 09:30 of a day its takings came later, a
// month's end, the day the fault was seen on and the year's last day.
const QDate kTillDays[] = {QDate(2026, 1, 2),  QDate(2026, 3, 15), QDate(2026, 3, 16), QDate(2026, 3, 21),
                           QDate(2026, 6, 30), QDate(2026, 7, 27), QDate(2026, 12, 17), QDate(2026, 12, 31)};

// The seed keeps the server's overdraft rule at every entry, not only at the day's end: replayed in the
// order the entries happened (the cash book's order: time, then posting), no cashbox ever holds less
// than nothing, an outflow early in the day included.
TEST(DemoSeed, NoCashboxGoesBelowZeroAtAnyMoment)
{
    for (const QDate day : kTillDays) {
        const FakeData ledger = seedOn(day);
        for (const AccountRef &box : ledger.cashboxRefs(raw())) {
            std::vector<const MoneyRecord *> moves;
            for (const MoneyRecord &r : ledger.records(raw()))
                if (r.account == box)
                    moves.push_back(&r);
            std::stable_sort(moves.begin(), moves.end(), [](const MoneyRecord *a, const MoneyRecord *b) {
                return a->paidAt.value_or(a->date) < b->paidAt.value_or(b->date);
            });
            Money running = ledger.openingOf(raw(), box);
            int below = 0;
            for (const MoneyRecord *r : moves) {
                running += r->signedAmount();
                if (running.isNegative() && ++below <= 3)
                    ADD_FAILURE() << box.key().toStdString() << " at "
                                  << r->paidAt.value_or(r->date).toString(Qt::ISODate).toStdString() << " holds "
                                  << running.toStdString() << " after " << r->number.toStdString()
                                  << " (seeded on " << day.toString(Qt::ISODate).toStdString() << ')';
            }
        }
    }
}

// Each seeded shift opens on what the one before left in the box: its count, with what came and went
// between the two (nothing but an approval's adjustment, which moves the books to the box).
TEST(DemoSeed, EachShiftOpensOnTheCountTheLastOneClosedOn)
{
    for (const QDate day : kTillDays) {
        const FakeData ledger = seedOn(day);
        const std::vector<FakeShift> &shifts = ledger.shifts(raw());
        int pending = 0;
        for (std::size_t i = 1; i < shifts.size(); ++i) {
            const FakeShift &last = shifts[i - 1];
            const FakeShift &next = shifts[i];
            ASSERT_TRUE(last.closeTime && last.countedCash);
            Money between;
            for (const MoneyRecord &r : ledger.records(raw()))
                if (r.account.type == AccountType::Cashbox && r.account.id == next.boxId &&
                    r.paidAt.value_or(r.date) > *last.closeTime && r.paidAt.value_or(r.date) < next.openTime)
                    between += r.signedAmount();
            EXPECT_EQ(next.openingCash, *last.countedCash + between)
                << "shift " << next.id << " seeded on " << day.toString(Qt::ISODate).toStdString();
            pending += last.diffStatus == QStringLiteral("pending");
        }
        // Today's shift expects what is in the box: the books with the shortage still waiting.
        const Shift open = ledger.shiftModel(shifts.back());
        EXPECT_EQ(open.expectedBalance, ledger.cashInBox(1)) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(ledger.cashInBox(1) - ledger.balanceOf(raw(), FakeData::cashbox1()),
                  pending ? -Money::som(15000) : Money());
    }
}

TEST(DemoSeed, FirstOfJanuary)
{
    const FakeData ledger = seedOn(QDate(2026, 1, 1));
    ASSERT_EQ(ledger.orders.size(), 1u);
    EXPECT_EQ(ledger.orders[0].id, 7000);
    EXPECT_EQ(ledger.orders[0].number, u"QSM-2601-00100");
    EXPECT_TRUE(ledger.pos.empty());
    ASSERT_EQ(ledger.payroll.size(), 14u);
    for (const FakePayroll &row : ledger.payroll)
        EXPECT_EQ(row.status, row.empId % 2 == 0 ? u"approved" : u"draft");
    bool delivery = false;
    for (const MoneyRecord *r : recordsOn(ledger, QDate(2026, 1, 1)))
        delivery = delivery || uz(r->comment) == u"Yetkazib berish · Chilonzor, Sergeli";
    EXPECT_TRUE(delivery) << "today's activity";
}

TEST(DemoSeed, SundaysHaveNoDailyFlows)
{
    const QDate today(2026, 3, 15); // a Sunday
    const FakeData ledger = seedOn(today);
    for (const MoneyRecord &r : ledger.records(orv::test::raw())) {
        if (r.date.date().dayOfWeek() != Qt::Sunday || r.date.date() == today)
            continue;
        const bool billPayment = r.operationType == OperationType::ExpenseOut && r.link("expense_id");
        EXPECT_TRUE(billPayment || r.status == MoneyStatus::Reversal) << r.number.toStdString();
    }
    EXPECT_FALSE(recordsOn(ledger, today).empty()) << "today's activity";
    EXPECT_FALSE(ledger.shifts(orv::test::raw()).back().closeTime) << "today's shift is open";
}

TEST(DemoSeed, SundayPaydaysMoveToMonday)
{
    const FakeData ledger = seedOn(QDate(2026, 3, 18));
    // 15 March 2026 is a Sunday: February's salaries go out on the 16th, two of them in part.
    int partial = 0;
    for (const MoneyRecord &r : ledger.records(orv::test::raw())) {
        if (r.operationType != OperationType::SalaryOut)
            continue;
        if (r.date.date().month() == 3) {
            EXPECT_EQ(r.date.date(), QDate(2026, 3, 16));
        }
        if (uz(r.comment).endsWith(u" · qisman")) {
            ++partial;
            EXPECT_TRUE(r.counterparty->id == 500 || r.counterparty->id == 507);
        }
    }
    EXPECT_EQ(partial, 2);
}

TEST(DemoSeed, NoShiftDifferenceWhenItsDayIsASunday)
{
    const FakeData ledger = seedOn(QDate(2026, 3, 21)); // six days back is Sunday 15 March
    for (const FakeShift &s : ledger.shifts(orv::test::raw()))
        EXPECT_FALSE(s.diffStatus) << s.id;
}

TEST(DemoSeed, CatalogRules)
{
    const FakeData ledger = seedOn(QDate(2026, 3, 18));
    for (const Counterparty &c : ledger.customers) {
        const bool individual =
            c.id == 103 || c.id == 107 || c.id == 111 || c.id == 115 || c.id == 119 || c.id == 123;
        EXPECT_EQ(c.kind, individual ? u"individual" : u"company") << c.id;
        EXPECT_EQ(c.inn.size(), 9);
    }
    EXPECT_EQ(ledger.supplier(300)->inn, u"604000000");
    EXPECT_EQ(ledger.supplier(309)->inn, u"604247878");
    ASSERT_EQ(ledger.stock.size(), 26u);
    for (const StockValueRow &row : ledger.stock) {
        EXPECT_LE(row.outQty, row.openQty + row.inQty) << row.code.toStdString();
        EXPECT_EQ(row.openSum, Money::fromMinor(row.price.minor() * qint64(row.openQty)));
        EXPECT_EQ(row.outSum, Money::fromMinor(row.price.minor() * qint64(row.outQty)));
    }
    EXPECT_EQ(ledger.ownerName(), u"Rahimov A. (egasi)");
}

TEST(DemoSeed, CashCollectionsLeaveFiveMillionAndCancelOut)
{
    const FakeData ledger = seedOn(QDate(2026, 12, 31));
    Money cash = ledger.openingOf(orv::test::raw(), FakeData::cashbox1());
    std::map<std::string, Money> groups;
    int collections = 0;
    for (const MoneyRecord &r : ledger.records(orv::test::raw())) {
        if (r.account == FakeData::cashbox1())
            cash += r.signedAmount();
        const auto group = r.links.find("transfer_group_id");
        if (group == r.links.end())
            continue;
        groups[group->get<std::string>()] += r.signedAmount();
        if (r.operationType == OperationType::TransferOut) {
            ++collections;
            EXPECT_GE(cash, Money::som(5000000)) << r.number.toStdString();
            EXPECT_LT(cash, Money::som(5500000)) << r.number.toStdString();
        }
    }
    EXPECT_GT(collections, 0);
    for (const auto &[group, sum] : groups)
        EXPECT_TRUE(sum.isZero()) << group;
}

TEST(DemoSeed, LateInTheMonthTodayHasTheBankFeeOnce)
{
    for (const QDate day : {QDate(2026, 3, 27), QDate(2026, 3, 31)}) {
        const FakeData ledger = seedOn(day);
        int fees = 0;
        for (const MoneyRecord *r : recordsOn(ledger, day))
            fees += r->operationType == OperationType::BankFeeOut ? 1 : 0;
        EXPECT_EQ(fees, 1) << day.toString(Qt::ISODate).toStdString();
    }
}

TEST(DemoSeed, RecentBillsStayOpen)
{
    const FakeData ledger = seedOn(QDate(2026, 3, 18));
    for (const FakeExpense &e : ledger.expenses)
        // A bill of the month (not an expense a money-out entry paid on the spot).
        if (e.date.daysTo(QDate(2026, 3, 18)) <= 5 && e.text.contains(u" · ") && !e.entryId) {
            EXPECT_TRUE(e.paid.isZero()) << e.text.toStdString();
        }
}

} // namespace seed_test
