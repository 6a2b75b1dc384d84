// The expenses register with its payments, and salary advances: giving, returning, voiding, lists.
#include "api/models/expenses.h"
#include "demo_raw_key.h"
#include "api/models/money_drafts.h"
#include "api/models/payroll.h"
#include "demo_fixture.h"
#include "money/format.h"
#include "write_keys.h"

#include <QUuid>

namespace expenses_test {

using namespace orv;
using namespace orv::test;

// Runs the demo's bill, payment and salary-advance calls and compares what they return with the
// ledger behind them. A test builds a draft with one of the helpers, sends it with a write key and
// waits for the answer, or takes the error with refusal. It then reads balances, entry counts and
// paid sums straight from the ledger, since a refused or repeated write must leave those as they
// were. Steps inside a test build on each other: a later amount is often what earlier payments or
// returns left open, so their order matters.
class DemoExpenses : public DemoTest
{
protected:
    // Tests start as this user, whose payments go through; the same kind of payment sent by kassir
    // comes back as FORBIDDEN.
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    // Must be the demo's current day: cash dated today is accepted, while one day earlier is
    // refused as CASH_DATE_NOT_TODAY.
    const QDate today{2026, 3, 18};

    // A fresh key makes a call a new write. Tests that resend a request use a fixed key such as p1
    // or g1, because the key is what ties the two calls together.
    static QString key() { return QUuid::createUuid().toString(); }

    // Posts a bill dated 16 March and due 28 March, with the ledger's first supplier. The ledger
    // must hold the category Elektr and at least one supplier.
    Expense newBill(const Money &amount, const QString &text = QStringLiteral("Svet uchun schyot"))
    {
        ExpenseDraft d;
        d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Elektr"))->id;
        d.amount = amount;
        d.date = today.addDays(-2);
        d.dueDate = today.addDays(10);
        d.supplierId = ledger().suppliers.front().id;
        d.description = text;
        return awaitTask(api.createExpense(d, testWriteKey(key())));
    }

    // Leaves the method and the comment as the draft has them by default; the tests then see Bank
    // for a payment from bank3 and a comment the demo wrote itself. Serves bill payments, advance
    // returns and salary payments alike.
    PayDraft pay(const AccountRef &account, const Money &amount, const QDate &date)
    {
        PayDraft d;
        d.account = account;
        d.amount = amount;
        d.date = date;
        return d;
    }

    // Looks the bill up in the live ledger, so it shows what a payment changed since the Expense
    // was returned. The id must be one the ledger holds; the reference points into its list and
    // should be read before more bills are added.
    const FakeExpense &bill(qint64 id)
    {
        return *std::find_if(ledger().expenses.begin(), ledger().expenses.end(),
                             [id](const FakeExpense &e) { return e.id == id; });
    }

    // The period stays March 2026 whatever the date is, so a test can move the payment day, say to
    // 1 February, without moving the month the advance counts for. Employee 503 must be in the
    // books and still employed.
    AdvanceDraft advance(const AccountRef &account, const Money &amount, const QDate &date)
    {
        AdvanceDraft d;
        d.userId = 503;
        d.amount = amount;
        d.account = account;
        d.date = date;
        d.periodYear = 2026;
        d.periodMonth = 3;
        return d;
    }
};

TEST_F(DemoExpenses, BillIsPaidDownToNothing)
{
    const Expense e = newBill(Money::som(1000));
    EXPECT_EQ(e.id, ledger().expenses.back().id);
    EXPECT_GT(e.id, 6000);
    EXPECT_EQ(e.status, u"approved");
    EXPECT_TRUE(e.payable);
    EXPECT_EQ(e.paymentStatus, SettleStatus::Unpaid);
    ASSERT_TRUE(e.supplier);
    EXPECT_EQ(e.supplier->name, ledger().suppliers.front().name);

    // Taken before any payment. Of the 1000, 400 leaves the bank and 600 leaves the cashbox, so
    // the closing check expects exactly 400 less here.
    const Money bank = ledger().balanceOf(orv::test::raw(), FakeData::bank3());
    const MoneyRecord first = awaitTask(api.payExpense(e.id, pay(FakeData::bank3(), Money::som(400), today),
                                                       testWriteKey(QStringLiteral("p1"))));
    EXPECT_EQ(first.operationType, OperationType::ExpenseOut);
    EXPECT_EQ(uz(first.comment),
              QStringLiteral("XAR-") + QString::number(e.id) + QStringLiteral(" · Svet uchun schyot"));
    EXPECT_EQ(first.link("expense_id"), e.id);
    EXPECT_EQ(first.method, PayMethod::Bank);
    EXPECT_EQ(uz(first.category->name), u"Elektr");
    EXPECT_EQ(first.counterparty->type, CounterpartyType::Supplier);
    // Counted after the first payment, so the resend, the mismatched resend and the overpayment
    // below must all leave this number alone.
    const std::size_t records = ledger().records(orv::test::raw()).size();
    // The same key with the same draft replays the first answer: the id is the first entry's.
    EXPECT_EQ(awaitTask(api.payExpense(e.id, pay(FakeData::bank3(), Money::som(400), today),
                                       testWriteKey(QStringLiteral("p1"))))
                  .id,
              first.id);
    // A key belongs to the draft it was first sent with. With another amount the call is neither
    // replayed nor paid.
    EXPECT_EQ(refusal(api.payExpense(e.id, pay(FakeData::bank3(), Money::som(1), today),
                                     testWriteKey(QStringLiteral("p1"))))
                  .code,
              u"IDEMPOTENCY_PAYLOAD_MISMATCH");
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records) << "a resent key pays nothing again";
    EXPECT_EQ(bill(e.id).paid, Money::som(400));

    // 1000 less 400 leaves 600, so this asks for one minor unit more than is open, the smallest
    // overpayment there can be.
    const ApiError over = refusal(api.payExpense(
        e.id, pay(FakeData::bank3(), Money::som(600) + Money::fromMinor(1), today), testWriteKey(key())));
    EXPECT_EQ(over.code, u"EXPENSE_OVERPAYMENT");
    EXPECT_EQ(fieldErrors(over, QStringLiteral("amount")),
              QStringList{QStringLiteral("Summa qoldiqdan oshmasin")});
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);

    // Exactly the open 600, which closes the bill. A comment given in the draft is kept as it
    // stands instead of the generated XAR text.
    PayDraft rest = pay(FakeData::cashbox1(), Money::som(600), today);
    rest.comment = QStringLiteral("qolgani naqd");
    EXPECT_EQ(awaitTask(api.payExpense(e.id, rest, testWriteKey(key()))).comment, u"qolgani naqd");
    ListQuery q;
    // The number is searched in lower case though the demo writes it as XAR-, so the search has to
    // ignore case.
    q.search = QStringLiteral("xar-") + QString::number(e.id);
    const Paged<Expense> found = awaitTask(api.expenses(q));
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].status, u"paid");
    EXPECT_FALSE(found.rows[0].payable);
    EXPECT_EQ(found.rows[0].paymentStatus, SettleStatus::Paid);
    // With nothing open the refusal is about the bill's state and no longer about the amount, even
    // for 1 som.
    EXPECT_EQ(
        refusal(api.payExpense(e.id, pay(FakeData::bank3(), Money::som(1), today), testWriteKey(key()))).code,
        u"EXPENSE_ALREADY_PAID");
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), bank - Money::som(400));
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoExpenses, PaymentRefusalsChangeNothing)
{
    const Expense e = newBill(Money::som(1000));
    // Closes February for the locked-month case alone; the other drafts carry March dates, so this
    // lock can't be what refuses them.
    frame().closing.lockedUntil = QDate(2026, 2, 28);
    const struct
    {
        // Each draft is wrong in one way and otherwise payable, so the code returned names that
        // fault. Amounts stay far below the 1000 open, which keeps overpayment out of it.
        const char *what;
        PayDraft draft;
        const char *code;
    } cases[] = {
        {"negative amount", pay(FakeData::bank3(), -Money::som(5), today), "INVALID_AMOUNT"},
        {"locked month", pay(FakeData::bank3(), Money::som(5), QDate(2026, 2, 20)), "PERIOD_LOCKED"},
        {"cash dated back", pay(FakeData::cashbox1(), Money::som(5), today.addDays(-1)),
         "CASH_DATE_NOT_TODAY"},
        {"cashbox without shift", pay(FakeData::cashbox2(), Money::som(5), today), "SHIFT_REQUIRED"},
        {"unknown account", pay(AccountRef{AccountType::Bank, 8, {}}, Money::som(5), today), "NOT_FOUND"},
    };
    const std::size_t records = ledger().records(orv::test::raw()).size();
    for (const auto &c : cases)
        EXPECT_EQ(refusal(api.payExpense(e.id, c.draft, testWriteKey(key()))).code,
                  QString::fromLatin1(c.code))
            << c.what;
    EXPECT_EQ(
        refusal(api.payExpense(424242, pay(FakeData::bank3(), Money::som(5), today), testWriteKey(key())))
            .code,
        u"NOT_FOUND");
    // The draft is one zevardor could pay, so the change of user is the sole reason left for the
    // refusal.
    signIn(QStringLiteral("kassir"));
    EXPECT_EQ(
        refusal(api.payExpense(e.id, pay(FakeData::bank3(), Money::som(5), today), testWriteKey(key()))).code,
        u"FORBIDDEN");
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
    EXPECT_TRUE(bill(e.id).paid.isZero());
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoExpenses, CreateRefusesUnknownReferences)
{
    const std::size_t count = ledger().expenses.size();
    // One draft is broken and repaired step by step: before each new fault the previous one is put
    // right, so a single thing is wrong at each call. Leaving a repair out would let an earlier
    // fault answer first.
    ExpenseDraft d;
    d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Elektr"))->id;
    d.date = today;
    d.amount = Money();
    EXPECT_EQ(refusal(api.createExpense(d, testWriteKey(key()))).code, u"INVALID_AMOUNT");
    d.amount = Money::som(1);
    d.expenseCategoryId = 99999;
    EXPECT_EQ(refusal(api.createExpense(d, testWriteKey(key()))).code, u"NOT_FOUND");
    // A bill is money owed out: an income's category is the other way.
    d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
    EXPECT_EQ(refusal(api.createExpense(d, testWriteKey(key()))).code, u"CATEGORY_DIRECTION_MISMATCH");
    d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Elektr"))->id;
    d.supplierId = 99999;
    EXPECT_EQ(refusal(api.createExpense(d, testWriteKey(key()))).code, u"NOT_FOUND");
    d.supplierId.reset();
    d.description = QString(501, u'x');
    EXPECT_EQ(refusal(api.createExpense(d, testWriteKey(key()))).code, u"VALIDATION_FAILED");
    EXPECT_EQ(ledger().expenses.size(), count);

    d.description = QStringLiteral("Bir martalik");
    // The repaired draft goes through, and sending it twice under c1 adds one bill, not two. With
    // the supplier reset the bill has none.
    const Expense made = awaitTask(api.createExpense(d, testWriteKey(QStringLiteral("c1"))));
    EXPECT_EQ(awaitTask(api.createExpense(d, testWriteKey(QStringLiteral("c1")))).id, made.id);
    EXPECT_EQ(ledger().expenses.size(), count + 1);
    EXPECT_FALSE(made.supplier);
}

TEST_F(DemoExpenses, ABillInALockedMonthIsRefused)
{
    frame().closing.lockedUntil = QDate(2026, 2, 28);
    const std::size_t count = ledger().expenses.size();
    ExpenseDraft d;
    d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Elektr"))->id;
    d.amount = Money::som(1000);
    // The lock includes its last day: 28 February is refused, 1 March is accepted.
    d.date = QDate(2026, 2, 28);
    const ApiError locked = refusal(api.createExpense(d, testWriteKey(key())));
    EXPECT_EQ(locked.code, u"PERIOD_LOCKED");
    EXPECT_EQ(locked.status, 409);
    EXPECT_EQ(locked.details.value("what", ""), "expense");
    EXPECT_EQ(ledger().expenses.size(), count);

    d.date = QDate(2026, 3, 1); // the first open day
    EXPECT_EQ(awaitTask(api.createExpense(d, testWriteKey(key()))).date.date(), QDate(2026, 3, 1));
    EXPECT_EQ(ledger().expenses.size(), count + 1);
}

TEST_F(DemoExpenses, RegisterFiltersSearchesAndSorts)
{
    // An amount no other bill has, so the search by amount further down can expect exactly one
    // row.
    const Expense odd = newBill(Money::parse(u"1234567.50"), QStringLiteral("Generator taʼmiri"));
    ListQuery all;
    all.perPage = 100;
    const Paged<Expense> page = awaitTask(api.expenses(all));
    EXPECT_EQ(page.total, qint64(ledger().expenses.size()));
    // Neighbouring rows are compared, which means newest first with equal dates allowed in any
    // order.
    for (std::size_t i = 1; i < page.rows.size(); ++i)
        EXPECT_GE(page.rows[i - 1].date, page.rows[i].date);
    // The total covers the whole register, so it is added up from the ledger and not from the
    // page's rows.
    Money amount;
    for (const FakeExpense &e : ledger().expenses)
        amount += e.total;
    EXPECT_EQ(*page.totals.find(QStringLiteral("amount")), amount);

    ListQuery byAmount = all;
    // Typed as the amount is shown, with spaces between thousands and a comma, and still finds
    // 1234567.50.
    byAmount.search = QStringLiteral("1 234 567,50");
    const Paged<Expense> found = awaitTask(api.expenses(byAmount));
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].id, odd.id);

    ListQuery unpaid = all;
    unpaid.filters.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid"));
    unpaid.filters.insert(QStringLiteral("expense_category_id"), QString::number(odd.category.id));
    for (const Expense &e : awaitTask(api.expenses(unpaid)).rows) {
        EXPECT_EQ(e.paymentStatus, SettleStatus::Unpaid);
        EXPECT_EQ(e.category.id, odd.category.id);
    }
    // Makes the register's read fail with this error; its code must reach the caller unchanged.
    frame().inject(QStringLiteral("expenses"), ApiError(QStringLiteral("BOOM"), QString(), 500));
    EXPECT_EQ(refusal(api.expenses(all)).code, u"BOOM");
}

TEST_F(DemoExpenses, AdvanceWindowWhenEnforced)
{
    frame().settings.advanceWindow = PayWindow{10, 15, true};
    ASSERT_TRUE(frame().settings.advanceWindow);
    const std::size_t count = ledger().advances.size();
    // Both ends of the window count: the 10th and the 15th are accepted and the 16th is refused.
    const Advance tenth = awaitTask(api.giveAdvance(
        advance(FakeData::bank3(), Money::som(100), QDate(2026, 3, 10)), testWriteKey(key())));
    // The new id follows from how many advances the ledger held before: count + 40.
    EXPECT_EQ(tenth.id, qint64(count) + 40);
    awaitTask(api.giveAdvance(advance(FakeData::bank3(), Money::som(100), QDate(2026, 3, 15)),
                              testWriteKey(key())));
    const ApiError closed = refusal(api.giveAdvance(
        advance(FakeData::bank3(), Money::som(100), QDate(2026, 3, 16)), testWriteKey(key())));
    EXPECT_EQ(closed.code, u"ADVANCE_WINDOW_CLOSED");
    EXPECT_EQ(closed.status, 409);
    const PayWindow window{10, 15, true};
    EXPECT_EQ(closed.message,
              QStringLiteral("Avans faqat ") + window.label() + QStringLiteral(" oralig‘ida beriladi"));
    // The same 16 March passes once the window is not enforced, and with no window at all 2 March
    // passes too.
    frame().settings.advanceWindow->enforced = false;
    awaitTask(api.giveAdvance(advance(FakeData::bank3(), Money::som(100), QDate(2026, 3, 16)),
                              testWriteKey(key())));
    frame().settings.advanceWindow.reset();
    awaitTask(
        api.giveAdvance(advance(FakeData::bank3(), Money::som(100), QDate(2026, 3, 2)), testWriteKey(key())));
    EXPECT_EQ(ledger().advances.size(), count + 4);
}

TEST_F(DemoExpenses, AdvanceGivenReturnedAndVoided)
{
    // The cashbox has to end where it started: 500 out, 500 back, 500 out when the return is
    // reversed, 500 back when the advance is voided.
    const Money cash = ledger().balanceOf(orv::test::raw(), FakeData::cashbox1());
    const Advance given = awaitTask(api.giveAdvance(advance(FakeData::cashbox1(), Money::som(500), today),
                                                    testWriteKey(QStringLiteral("g1"))));
    EXPECT_EQ(awaitTask(api.giveAdvance(advance(FakeData::cashbox1(), Money::som(500), today),
                                        testWriteKey(QStringLiteral("g1"))))
                  .id,
              given.id);
    EXPECT_EQ(given.status, u"active");
    EXPECT_EQ(given.open, Money::som(500));
    EXPECT_EQ(given.method, PayMethod::Cash);
    EXPECT_EQ(given.createdBy, ledger().accountantName());
    const MoneyRecord &paid = ledger().records(orv::test::raw()).back();
    EXPECT_EQ(paid.operationType, OperationType::AdvanceOut);
    // No comment was given, so it is written from the period: month 3 reads as Mart.
    EXPECT_EQ(uz(paid.comment), QStringLiteral("Mart avansi"));
    EXPECT_EQ(paid.link("salary_advance_id"), given.id);
    EXPECT_EQ(paid.counterparty->type, CounterpartyType::Employee);
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()), cash - Money::som(500));

    const ApiError beyond = refusal(
        api.returnAdvance(given.id, pay(FakeData::cashbox1(), Money::som(500) + Money::fromMinor(1), today),
                          testWriteKey(key())));
    EXPECT_EQ(beyond.code, u"RETURN_EXCEEDS_OPEN");
    EXPECT_EQ(fieldErrors(beyond, QStringLiteral("amount")),
              QStringList{QStringLiteral("Ochiq avansdan oshmasin")});
    EXPECT_EQ(refusal(api.returnAdvance(given.id, pay(FakeData::cashbox1(), -Money::som(1), today),
                                        testWriteKey(key())))
                  .code,
              u"INVALID_AMOUNT");
    PayDraft wrongMethod = pay(FakeData::cashbox1(), Money::som(1), today);
    wrongMethod.method = PayMethod::Card;
    EXPECT_EQ(refusal(api.returnAdvance(given.id, wrongMethod, testWriteKey(key()))).code,
              u"METHOD_ACCOUNT_MISMATCH");

    const Advance back = awaitTask(
        api.returnAdvance(given.id, pay(FakeData::cashbox1(), Money::som(500), today), testWriteKey(key())));
    EXPECT_TRUE(back.open.isZero());
    EXPECT_EQ(back.returned, Money::som(500));
    // A copy, because its id is needed again after further calls, when this return is reversed.
    const MoneyRecord returned = ledger().records(orv::test::raw()).back();
    EXPECT_EQ(uz(returned.comment),
              QStringLiteral("AVN-") + QString::number(given.id) + QStringLiteral(" qaytarildi"));

    // A return that still stands blocks the void, so the return has to be reversed first; with the
    // two steps swapped the advance would stay active.
    const ApiError hasReturns =
        refusal(api.voidAdvance(given.id, testWriteKey(key()), QStringLiteral("xato")));
    EXPECT_EQ(hasReturns.code, u"ADVANCE_HAS_RETURNS");
    EXPECT_EQ(hasReturns.message, u"Avansning bir qismi qaytarilgan — bekor qilib boʻlmaydi");
    awaitTask(api.storno(returned.id, testWriteKey(key()), QStringLiteral("xato qaytarish")));
    // The key v1 replays the finished void, while a new key is a second void and is refused. A
    // return on the voided advance gets the same refusal.
    const Advance voided =
        awaitTask(api.voidAdvance(given.id, testWriteKey(QStringLiteral("v1")), QStringLiteral("xato")));
    EXPECT_EQ(voided.status, u"voided");
    EXPECT_EQ(awaitTask(api.voidAdvance(given.id, testWriteKey(QStringLiteral("v1")), QStringLiteral("xato")))
                  .status,
              u"voided");
    EXPECT_EQ(refusal(api.voidAdvance(given.id, testWriteKey(key()), QStringLiteral("xato"))).code,
              u"PAYMENT_ALREADY_REVERSED");
    EXPECT_EQ(refusal(api.returnAdvance(given.id, pay(FakeData::cashbox1(), Money::som(1), today),
                                        testWriteKey(key())))
                  .code,
              u"PAYMENT_ALREADY_REVERSED");
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()), cash) << "given, returned, return reversed, voided";
    EXPECT_TRUE(booksBalance(ledger()));
}

// A return reversed puts the money back with the employee: the advance is open by it again, and the
// open part is what the journal's standing entries say (given, less every return still standing).
TEST_F(DemoExpenses, AReversedReturnLeavesTheAdvanceOpenAgain)
{
    const Advance given = awaitTask(
        api.giveAdvance(advance(FakeData::cashbox1(), Money::som(500), today), testWriteKey(key())));
    awaitTask(api.returnAdvance(given.id, pay(FakeData::cashbox1(), Money::som(200), today), testWriteKey(key())));
    // Read before the next return is posted, while the 200 is still the last entry.
    const qint64 first = ledger().records(orv::test::raw()).back().id;
    awaitTask(api.returnAdvance(given.id, pay(FakeData::cashbox1(), Money::som(100), today), testWriteKey(key())));
    awaitTask(api.storno(first, testWriteKey(key()), QStringLiteral("xato qaytarish")));

    // Adds up the returns still posted for this advance. The reversed 200 has to drop out, leaving
    // 100.
    Money standingBack;
    for (const MoneyRecord &r : ledger().records(orv::test::raw()))
        if (r.operationType == OperationType::AdvanceReturnIn && r.status == MoneyStatus::Posted &&
            r.link("salary_advance_id") == given.id)
            standingBack += r.amount;
    ASSERT_EQ(standingBack, Money::som(100));
    std::optional<Advance> shown;
    for (const Advance &a : awaitTask(api.advances(ListQuery(1, 100))).rows)
        if (a.id == given.id)
            shown = a;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->returned, standingBack);
    // 500 less 100 leaves 400, which is why 401 is refused below and 400 is accepted.
    EXPECT_EQ(shown->open, Money::som(500) - standingBack);
    // What is still open can come back, and no more.
    EXPECT_EQ(refusal(api.returnAdvance(given.id, pay(FakeData::cashbox1(), Money::som(401), today),
                                        testWriteKey(key())))
                  .code,
              u"RETURN_EXCEEDS_OPEN");
    awaitTask(api.returnAdvance(given.id, pay(FakeData::cashbox1(), Money::som(400), today), testWriteKey(key())));
    EXPECT_TRUE(booksBalance(ledger()));
}

// An advance already withheld from a salary cannot vanish on its own: voided, the salary is owed in
// full again; refused, the advance and the salary stay as they were.
TEST_F(DemoExpenses, AVoidedAdvanceLeavesNoSalaryWithheld)
{
    // Drops any advance window, so the day of the month can't refuse the advance.
    frame().settings.advanceWindow.reset();
    const QDate february(2026, 2, 1);
    const FakePayroll *row = nullptr;
    // The last match is kept. More than 1000000 must be left to pay, so that 300000 withheld and
    // 100000 paid fit with room to spare.
    for (const FakePayroll &p : ledger().payroll)
        if (p.year == 2026 && p.month == 2 && p.status != u"draft" && p.remaining() > Money::som(1000000))
            row = &p;
    ASSERT_TRUE(row) << "a February salary with money left to pay";
    const qint64 salaryId = row->id;
    // Asks the payroll list anew at each call. A salary not found, or one with no remaining
    // figure, gives -1 som instead of a zero that could pass for paid off.
    const auto toPay = [&] {
        for (const PayrollRow &r : awaitTask(api.payrollMonth(2026, 2, ListQuery(1, 100))).rows)
            if (r.salaryId == salaryId)
                return r.remaining.value_or(Money::som(-1));
        return Money::som(-1);
    };
    const Money before = toPay();
    AdvanceDraft d = advance(FakeData::bank3(), Money::som(300000), today);
    d.userId = row->empId;
    d.periodYear = february.year();
    d.periodMonth = february.month();
    const Advance given = awaitTask(api.giveAdvance(d, testWriteKey(key())));
    // Paying the salary withholds the advance from it.
    awaitTask(api.paySalary(salaryId, pay(FakeData::bank3(), Money::som(100000), today), testWriteKey(key())));
    ASSERT_EQ(toPay(), before - Money::som(100000) - Money::som(300000));
    // Taken after the advance and the salary were paid, so a void that succeeds must raise it by
    // exactly 300000.
    const Money bank = ledger().balanceOf(orv::test::raw(), FakeData::bank3());

    // Either outcome is accepted; what matters is that salary and bank agree with it. Refused:
    // still 400000 less to pay and the bank unchanged. Voided: 100000 less to pay and 300000 back
    // in the bank.
    const std::optional<ApiError> refused =
        errorOf(api.voidAdvance(given.id, testWriteKey(key()), QStringLiteral("xato kiritilgan")));
    if (refused) {
        EXPECT_EQ(toPay(), before - Money::som(100000) - Money::som(300000)) << refused->code.toStdString();
        EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), bank);
    } else {
        // The advance's money came back to the bank: nothing of it may stay withheld.
        EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), bank + Money::som(300000));
        EXPECT_EQ(toPay(), before - Money::som(100000)) << "the salary still withholds a voided advance";
    }
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoExpenses, AdvanceRefusals)
{
    const std::size_t records = ledger().records(orv::test::raw()).size();
    AdvanceDraft cashOnBank = advance(FakeData::bank3(), Money::som(5), today);
    cashOnBank.method = PayMethod::Cash;
    AdvanceDraft stranger = advance(FakeData::bank3(), Money::som(5), today);
    stranger.userId = 4242;
    AdvanceDraft noPeriod = advance(FakeData::bank3(), Money::som(5), today);
    noPeriod.periodMonth = 13;
    const struct
    {
        // Each draft differs from a payable one in a single field, so the expected code can have
        // one cause.
        const char *what;
        AdvanceDraft draft;
        const char *code;
    } cases[] = {
        {"zero", advance(FakeData::bank3(), Money(), today), "INVALID_AMOUNT"},
        {"cash on a bank account", cashOnBank, "METHOD_ACCOUNT_MISMATCH"},
        {"unknown employee", stranger, "NOT_FOUND"},
        {"month 13", noPeriod, "VALIDATION_FAILED"},
        {"cash dated back", advance(FakeData::cashbox1(), Money::som(5), today.addDays(-1)),
         "CASH_DATE_NOT_TODAY"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal(api.giveAdvance(c.draft, testWriteKey(key()))).code, QString::fromLatin1(c.code))
            << c.what;
    // Done after the table, since its drafts use 503 as a working employee; from here an otherwise
    // good advance is refused for the status alone.
    for (EmployeeRef &e : frame().ledger.employees) {
        if (e.id == 503)
            e.status = QStringLiteral("fired");
    }
    EXPECT_EQ(
        refusal(api.giveAdvance(advance(FakeData::bank3(), Money::som(5), today), testWriteKey(key()))).code,
        u"EMPLOYEE_INACTIVE");
    EXPECT_EQ(refusal(api.voidAdvance(4242, testWriteKey(key()), QStringLiteral("x"))).code, u"NOT_FOUND");
    EXPECT_EQ(
        refusal(api.returnAdvance(4242, pay(FakeData::cashbox1(), Money::som(1), today), testWriteKey(key())))
            .code,
        u"NOT_FOUND");
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
}

TEST_F(DemoExpenses, AdvanceListLatestEnteredFirst)
{
    // Entered first but with the later date, 1 March against 1 February, so the order of the list
    // shows that it goes by entry and not by date.
    const Advance older = awaitTask(
        api.giveAdvance(advance(FakeData::bank3(), Money::som(70), QDate(2026, 3, 1)), testWriteKey(key())));
    const Advance bankPaid = awaitTask(
        api.giveAdvance(advance(FakeData::bank3(), Money::som(80), QDate(2026, 2, 1)), testWriteKey(key())));
    EXPECT_EQ(bankPaid.method, PayMethod::Card) << "a bank advance reads card whatever the payment used";
    EXPECT_EQ(ledger().records(orv::test::raw()).back().method, PayMethod::Bank);

    ListQuery all;
    all.perPage = 100;
    const Paged<Advance> page = awaitTask(api.advances(all));
    ASSERT_GE(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].id, bankPaid.id);
    EXPECT_EQ(page.rows[1].id, older.id);
    Money total;
    // The list's total covers every advance in the ledger, not just the page.
    for (const FakeAdvance &a : ledger().advances)
        total += a.total;
    EXPECT_EQ(*page.totals.find(QStringLiteral("amount")), total);

    ListQuery mine = all;
    mine.filters.insert(QStringLiteral("user_id"), QStringLiteral("503"));
    // The period filter is year and month as text and goes by the month the advance counts for,
    // not by its date: bankPaid is dated February and belongs to March.
    mine.filters.insert(QStringLiteral("period_month"), QStringLiteral("2026-03"));
    mine.filters.insert(QStringLiteral("status"), QStringLiteral("active"));
    for (const Advance &a : awaitTask(api.advances(mine)).rows) {
        EXPECT_EQ(a.user.id, 503);
        EXPECT_EQ(a.periodMonth, 3);
    }
    ListQuery byNumber = all;
    byNumber.search = QStringLiteral("avn-") + QString::number(older.id);
    const Paged<Advance> found = awaitTask(api.advances(byNumber));
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].id, older.id);
}

} // namespace expenses_test
