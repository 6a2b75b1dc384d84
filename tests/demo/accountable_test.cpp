// Accountable advances: the derived balance through give, report, void, return and reimbursement,
// each money move booked on its account; the list's filters and summary; refusals that change nothing.
#include "api/demo/demo_pack_state.h"
#include "demo_raw_key.h"
#include "api/models/accountable_advances.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "demo_fixture.h"
#include "money/format.h"
#include "write_keys.h"

namespace accountable_test {

using namespace orv;
using namespace orv::test;

namespace {

// Fixture for the tests of advances given on account. The helpers write through the API and wait
// for the answer, while box1, box2 and books read the ledger and the pack directly, so a test can
// compare what the API says with what was booked.
class DemoAccountableTest : public DemoTest
{
protected:
    // Give and list both refuse user 508 as FORBIDDEN, so a test that switches user to show this
    // must switch back to 501 before it writes again.
    void SetUp() override { frame().currentUserId = 501; }

    // A draft that passes as it stands; a test spoils one field of it to get one refusal. The
    // purpose is padded with spaces on purpose: the answer must carry it trimmed. The due date is
    // a week after the demo's today, 18 March 2026.
    AccountableDraft draft(const Money &amount, const AccountRef &account = FakeData::cashbox1())
    {
        AccountableDraft d;
        d.employeeId = 503;
        d.amount = amount;
        d.purpose = QStringLiteral("  Samarqandga safar ");
        d.dueDate = DemoFrame::midnight(QDate(2026, 3, 25));
        d.account = account;
        return d;
    }
    // The key decides whether a give is new: a repeated key answers with the earlier advance. A
    // test that needs two advances must therefore pass a key of its own instead of relying on the
    // default twice.
    AccountableAdvance give(const AccountableDraft &d, const QString &key = QStringLiteral("g1"))
    {
        return awaitTask(api.giveAccountable(d, testWriteKey(key)));
    }
    // Makes one receipt per amount, all under the same category and sent in a single write. A
    // category of 0 means "take the ledger's sixth category", so this helper cannot send a real 0;
    // the refusal test builds its receipts by hand for that.
    AccountableAdvance report(qint64 id, std::vector<Money> amounts, const QString &key, qint64 category = 0)
    {
        std::vector<AccountableReportItem> items;
        for (const Money &m : amounts) {
            AccountableReportItem item;
            item.expenseCategoryId = category ? category : ledger().categories.at(5).id;
            item.amount = m;
            item.description = QStringLiteral("Chek");
            items.push_back(item);
        }
        return awaitTask(api.reportAccountable(id, items, testWriteKey(key)));
    }
    Money box1() { return ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()); }
    Money box2() { return ledger().balanceOf(orv::test::raw(), FakeData::cashbox2()); }

    // A fingerprint of everything a refused write must leave alone.
    struct Books
    {
        std::size_t records;
        Money box1, box2, bank;
        // A refused write must not use up an id either: the tests expect exact ids and document
        // numbers, and a lost id would shift the ones after it.
        qint64 idSeq;
        std::size_t advances, events;
        Money balance;
        bool operator==(const Books &) const = default;
    };
    // Without an id, or with one no advance has, the balance stays at zero and the fingerprint
    // covers just the cashboxes, the bank and the counts. Pass the advance's id when a refusal
    // could have changed its balance.
    Books books(qint64 advanceId = 0)
    {
        const DemoAccountable *a = frame().pack.advance(advanceId);
        return Books{ledger().records(orv::test::raw()).size(),
                     box1(),
                     box2(),
                     ledger().balanceOf(orv::test::raw(), FakeData::bank3()),
                     frame().pack.idSeq,
                     frame().pack.advances.size(),
                     frame().pack.events.size(),
                     a ? a->balance() : Money()};
    }
};

} // namespace

TEST_F(DemoAccountableTest, BalanceThroughGiveReportReimburseAndReturn)
{
    // The list is read before the starting balances are taken, so anything that read does to the
    // state is already in them.
    awaitTask(api.accountableAdvances(ListQuery()));
    const Money start1 = box1();
    const Money start2 = box2();

    const AccountableAdvance given = give(draft(Money::som(1000000)));
    // Ids come from one sequence, and the exact values below depend on it: 7011 is the advance,
    // 7012 and 7013 its two receipts, 7014 the reimbursement and 7015 the return. The refusals and
    // the void in between take none.
    EXPECT_EQ(given.id, 7011);
    EXPECT_EQ(given.number, u"HA-07011");
    EXPECT_EQ(given.purpose, u"Samarqandga safar");
    EXPECT_EQ(given.balance, Money::som(1000000));
    EXPECT_EQ(given.status, u"open");
    ASSERT_EQ(given.moves.size(), 1u);
    // The first money move shares the advance's id. Its number has no zero padding, unlike
    // HA-07011, which is filled to five digits.
    EXPECT_EQ(given.moves[0].number, u"CHQ-7011");
    EXPECT_EQ(box1(), start1 - Money::som(1000000));
    EXPECT_EQ(box2(), start2);
    EXPECT_TRUE(booksBalance(ledger()));
    EXPECT_EQ(frame().pack.events.back(), u"acc.give:1000000.00");

    // Receipts beyond the advance: the firm owes the employee.
    AccountableAdvance a = report(7011, {Money::som(700000), Money::som(500000)}, QStringLiteral("r1"));
    // 700 000 + 500 000 = 1 200 000 reported against 1 000 000 given, so the balance is -200 000
    // and the status turns to overspent.
    EXPECT_EQ(a.reported, Money::som(1200000));
    EXPECT_EQ(a.balance, Money::som(-200000));
    EXPECT_EQ(a.status, u"overspent");
    EXPECT_EQ(box1(), start1 - Money::som(1000000)) << "receipts move no money";
    EXPECT_EQ(frame().pack.events.back(), u"acc.report:7011:1200000.00");

    // With a negative balance there is nothing to bring back, so even 1 soʻm is too much. The
    // message shows the remainder as zero, while the details keep the true balance of -200000.00.
    const ApiError overReturn = refusal(
        api.returnAccountable(7011, FakeData::cashbox1(), Money::som(1), testWriteKey(QStringLiteral("x1"))));
    EXPECT_EQ(overReturn.code, u"ACCOUNTABLE_RETURN_EXCEEDS");
    EXPECT_EQ(overReturn.message, QStringLiteral("Qaytim hisobdor qoldiqdan (") + Fmt::som(Money()) +
                                      QStringLiteral(") oshib ketdi"));
    EXPECT_EQ(overReturn.details["balance"], "-200000.00");

    // Both amounts are below the 200 000 owed, so a check against the debt alone would let them
    // through; the amount's own check has to stop them.
    for (const Money &bad : {Money(), Money::som(-5)}) {
        const ApiError e = refusal(
            api.reimburseAccountable(7011, FakeData::cashbox1(), bad, testWriteKey(QStringLiteral("x2"))));
        EXPECT_EQ(e.code, u"INVALID_AMOUNT") << "a reimbursement of nothing or less";
        EXPECT_EQ(fieldErrors(e, QStringLiteral("amount")),
                  QStringList{QStringLiteral("Summa musbat boʻlsin")});
    }
    // 300 000 is more than the 200 000 owed. The details give the debt as a positive number,
    // although the balance itself is negative.
    const ApiError tooMuch = refusal(api.reimburseAccountable(7011, FakeData::cashbox1(), Money::som(300000),
                                                              testWriteKey(QStringLiteral("x3"))));
    EXPECT_EQ(tooMuch.code, u"ACCOUNTABLE_REIMBURSE_EXCEEDS");
    EXPECT_EQ(tooMuch.details["owed"], "200000.00");
    EXPECT_EQ(box1(), start1 - Money::som(1000000));

    // Paid from the bank, not the cashbox that funded the advance: the account of a reimbursement
    // is chosen anew. The balance goes from -200 000 to zero, which closes the advance.
    a = awaitTask(api.reimburseAccountable(7011, FakeData::bank3(), Money::som(200000),
                                           testWriteKey(QStringLiteral("m1"))));
    EXPECT_EQ(a.balance, Money());
    EXPECT_EQ(a.status, u"closed");
    EXPECT_EQ(a.moves.back().kind, u"reimburse");
    EXPECT_EQ(a.moves.back().number, u"CHQ-7014");
    EXPECT_EQ(a.moves.back().account->id, FakeData::bank3().id);
    EXPECT_TRUE(booksBalance(ledger()));
    // Once nothing is owed the refusal has a code of its own, distinct from asking for more than
    // the debt.
    EXPECT_EQ(refusal(api.reimburseAccountable(7011, FakeData::bank3(), Money::som(1),
                                               testWriteKey(QStringLiteral("m2"))))
                  .code,
              u"ACCOUNTABLE_NOTHING_TO_REIMBURSE");

    // Voiding a receipt opens it again; the rest comes back in cash.
    a = awaitTask(api.voidAccountableItem(7011, 7013, testWriteKey(QStringLiteral("v1")),
                                          QStringLiteral("Chek soxta")));
    // Given 1 000 000, reimbursed 200 000, and only the 700 000 receipt still counts: 1 000 000 +
    // 200 000 - 700 000 = 500 000.
    EXPECT_EQ(a.balance, Money::som(500000));
    EXPECT_EQ(a.status, u"open");
    // A voided receipt stays in the list with its reason; it just stops counting in the balance.
    EXPECT_EQ(a.items[1].status, u"voided");
    EXPECT_EQ(a.items[1].voidReason, u"Chek soxta");
    a = awaitTask(api.returnAccountable(7011, FakeData::cashbox1(), Money::som(500000),
                                        testWriteKey(QStringLiteral("ret"))));
    EXPECT_EQ(a.balance, Money());
    EXPECT_EQ(a.returned, Money::som(500000));
    // Money coming in is numbered KRM, money going out CHQ, from the same sequence. The number
    // follows 7014 directly because the void took no id.
    EXPECT_EQ(a.moves.back().number, u"KRM-7015");
    // The cashbox gave 1 000 000 and got 500 000 back; the reimbursement went through the bank and
    // does not show here.
    EXPECT_EQ(box1(), start1 - Money::som(500000));
    EXPECT_EQ(box2(), start2);
    EXPECT_TRUE(booksBalance(ledger()));
    EXPECT_EQ(frame().pack.events.back(), u"acc.return:7011:500000.00");
}

TEST_F(DemoAccountableTest, GiveRefusalsChangeNothing)
{
    awaitTask(api.accountableAdvances(ListQuery()));
    // Taken once, before the loop, and compared after each case, so a change left by one refusal
    // is reported under that case's label.
    const Books before = books();
    struct Case
    {
        const char *what;
        // Applied to a fresh valid draft, so a case breaks one thing and its refusal can have one
        // cause.
        std::function<void(AccountableDraft &)> change;
        const char *code;
        // Null when the refusal belongs to no field of the form, as with an unknown account or a
        // lack of cash; the field check is then skipped.
        const char *field;
    };
    // The cases sit close to their limits: " ab " has two letters once trimmed, 17 March is the
    // day before the demo's today, and the last one asks for a single minor unit more than the
    // cashbox holds. That last lambda reads the balance when it runs, not when the table is built.
    const std::vector<Case> cases{
        {"zero", [](AccountableDraft &d) { d.amount = Money(); }, "INVALID_AMOUNT", "amount"},
        {"negative", [](AccountableDraft &d) { d.amount = Money::som(-1); }, "INVALID_AMOUNT", "amount"},
        {"short purpose", [](AccountableDraft &d) { d.purpose = QStringLiteral(" ab "); }, "PURPOSE_REQUIRED",
         "purpose"},
        {"long purpose", [](AccountableDraft &d) { d.purpose = QString(501, u'a'); }, "VALIDATION_FAILED",
         "purpose"},
        {"yesterday", [](AccountableDraft &d) { d.dueDate = DemoFrame::midnight(QDate(2026, 3, 17)); },
         "VALIDATION_FAILED", "due_date"},
        {"no date", [](AccountableDraft &d) { d.dueDate = QDateTime(); }, "VALIDATION_FAILED", "due_date"},
        {"employee", [](AccountableDraft &d) { d.employeeId = 9999; }, "VALIDATION_FAILED", "employee_id"},
        {"account",
         [](AccountableDraft &d) {
             d.account = AccountRef{AccountType::Bank, 99, {}};
         },
         "NOT_FOUND", nullptr},
        {"cash", [this](AccountableDraft &d) { d.amount = box1() + Money::fromMinor(1); },
         "INSUFFICIENT_FUNDS", nullptr},
    };
    for (const Case &c : cases) {
        AccountableDraft d = draft(Money::som(100000));
        c.change(d);
        // The refused writes share one key deliberately. The successful give further down uses it
        // too, which shows that a refusal does not use a key up.
        const ApiError e = refusal(api.giveAccountable(d, testWriteKey(QStringLiteral("same"))));
        EXPECT_EQ(e.code, QLatin1String(c.code)) << c.what;
        if (c.field) {
            EXPECT_FALSE(fieldErrors(e, QString::fromLatin1(c.field)).isEmpty()) << c.what;
        }
        EXPECT_TRUE(books() == before) << c.what;
    }
    // The draft is a valid one of 1 soʻm, so nothing but the user can be the reason for this
    // refusal.
    frame().currentUserId = 508;
    EXPECT_EQ(refusal(api.giveAccountable(draft(Money::som(1)), testWriteKey(QStringLiteral("same")))).code,
              u"FORBIDDEN");
    frame().currentUserId = 501;

    // Due today passes; the whole cashbox may go; a refused key runs again; a repeated key gives one advance.
    AccountableDraft today = draft(box1());
    today.dueDate = DemoFrame::midnight(QDate(2026, 3, 18));
    const AccountableAdvance first = give(today, QStringLiteral("same"));
    EXPECT_EQ(box1(), Money());
    // The first give emptied the cashbox, so running this one anew would lack the funds. It
    // succeeds because the repeated key returns the advance already made, and the count below
    // grows by one, not two.
    const AccountableAdvance again = give(today, QStringLiteral("same"));
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(frame().pack.advances.size(), before.advances + 1);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoAccountableTest, GivingFromABankMovesTheBank)
{
    awaitTask(api.accountableAdvances(ListQuery()));
    const Money bank = ledger().balanceOf(orv::test::raw(), FakeData::bank3());
    // One soʻm more than the cashbox holds: the give can pass only if the funds are checked on the
    // bank account it names.
    const Money huge = box1() + Money::som(1);
    // The amount depends on the seeded cashbox, so the test is skipped rather than failed when the
    // bank could not cover it.
    if (bank < huge)
        GTEST_SKIP() << "the seeded bank holds less than the cashbox";
    give(draft(huge, FakeData::bank3()));
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), bank - huge);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoAccountableTest, ReportAndVoidRefusals)
{
    // The seeded advances are in the books from the start, as the receipt one of them reports is among
    // the expenses: an id no advance has is refused.
    const ApiError unknown = refusal(api.reportAccountable(7999, {}, testWriteKey(QStringLiteral("k"))));
    // The receipt list was empty as well, yet the answer is about the advance: it is looked up
    // before the receipts are checked.
    EXPECT_EQ(unknown.code, u"NOT_FOUND");
    EXPECT_EQ(unknown.message, u"Hisobdor avans topilmadi");
    awaitTask(api.accountableAdvance(7004));
    const Books before = books(7004);

    EXPECT_EQ(fieldErrors(refusal(api.reportAccountable(7004, {}, testWriteKey(QStringLiteral("k")))),
                          QStringLiteral("items")),
              QStringList{QStringLiteral("Kamida bitta chek kiriting")});
    // A bad receipt after good ones records none of them.
    std::vector<AccountableReportItem> items(3);
    // The zero comes last on purpose. If receipts were booked one by one, the 10 and the 20 would
    // already be recorded when it is refused. No category is set on them, yet the refusal names
    // the amount.
    items[0].amount = Money::som(10);
    items[1].amount = Money::som(20);
    items[2].amount = Money();
    const ApiError bad = refusal(api.reportAccountable(7004, items, testWriteKey(QStringLiteral("k"))));
    EXPECT_EQ(bad.code, u"INVALID_AMOUNT");
    EXPECT_EQ(fieldErrors(bad, QStringLiteral("items")),
              QStringList{QStringLiteral("Chek summasi musbat boʻlsin")});
    EXPECT_TRUE(books(7004) == before);
    EXPECT_TRUE(frame().pack.advance(7004)->items.empty());
    // A receipt of a category the books do not hold would be an expense of none: refused under its
    // field, and the good receipt beside it is not recorded either.
    const std::size_t expenses = ledger().expenses.size();
    // One id that no category has, and 0 for none chosen; both must give the same message under
    // the same field.
    for (const qint64 category : {qint64(123456), qint64(0)}) {
        std::vector<AccountableReportItem> receipts(2);
        receipts[0].expenseCategoryId = ledger().categories.at(5).id;
        receipts[0].amount = Money::som(10);
        receipts[1].expenseCategoryId = category;
        receipts[1].amount = Money::som(5);
        const ApiError none = refusal(api.reportAccountable(7004, receipts, testWriteKey(QStringLiteral("k"))));
        EXPECT_EQ(none.status, 422) << category;
        EXPECT_EQ(fieldErrors(none, QStringLiteral("expense_category_id")), QStringList{QStringLiteral("Moddani tanlang")})
            << category;
        EXPECT_TRUE(books(7004) == before) << category;
        EXPECT_TRUE(frame().pack.advance(7004)->items.empty()) << category;
        // The fingerprint does not count expenses, so a receipt wrongly left among them would show
        // up only here.
        EXPECT_EQ(ledger().expenses.size(), expenses) << category;
    }
    // A receipt is money spent: a category of income is the other way, and nothing is recorded.
    {
        std::vector<AccountableReportItem> receipts(1);
        receipts[0].expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
        receipts[0].amount = Money::som(10);
        const ApiError other = refusal(api.reportAccountable(7004, receipts, testWriteKey(QStringLiteral("k"))));
        // The category exists but runs the wrong way, so the code differs from that of an unknown
        // one while the error stays on the same field.
        EXPECT_EQ(other.code, u"CATEGORY_DIRECTION_MISMATCH");
        EXPECT_FALSE(fieldErrors(other, QStringLiteral("expense_category_id")).isEmpty());
        EXPECT_TRUE(frame().pack.advance(7004)->items.empty());
        EXPECT_EQ(ledger().expenses.size(), expenses);
    }

    struct Case
    {
        qint64 advance;
        qint64 item;
        QString reason;
        const char *code;
    };
    // Receipt 7006 belongs to advance 7005. The last case pairs it with 7004, which also exists: a
    // receipt must be found within its own advance, not merely somewhere. In the first case the
    // reason is four letters once trimmed.
    const std::vector<Case> cases{
        {7005, 7006, QStringLiteral(" abcd "), "REASON_REQUIRED"},
        {7777, 7006, QStringLiteral("Xato chek"), "NOT_FOUND"},
        {7005, 7777, QStringLiteral("Xato chek"), "NOT_FOUND"},
        {7004, 7006, QStringLiteral("Xato chek"), "NOT_FOUND"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            refusal(api.voidAccountableItem(c.advance, c.item, testWriteKey(QStringLiteral("v")), c.reason))
                .code,
            QLatin1String(c.code))
            << c.advance << "/" << c.item;
    // An unknown advance and an unknown receipt share the code NOT_FOUND; the message is what
    // tells them apart.
    EXPECT_EQ(refusal(api.voidAccountableItem(7005, 7777, testWriteKey(QStringLiteral("v")),
                                              QStringLiteral("Xato chek")))
                  .message,
              u"Chek topilmadi");
    const AccountableAdvance voided = awaitTask(
        api.voidAccountableItem(7005, 7006, testWriteKey(QStringLiteral("v")), QStringLiteral("Xato chek")));
    // The advance was 600 000 with a receipt of 420 000, leaving 180 000. Voiding the receipt puts
    // the whole 600 000 back on the employee.
    EXPECT_EQ(voided.balance, Money::som(600000));
    // The fresh key makes this a second void rather than a repeat of the first write.
    EXPECT_EQ(refusal(api.voidAccountableItem(7005, 7006, testWriteKey(QStringLiteral("v2")),
                                              QStringLiteral("Xato chek")))
                  .code,
              u"ITEM_ALREADY_VOIDED");

    const AccountableAdvance r = report(7004, {Money::som(5)}, QStringLiteral("r"));
    EXPECT_EQ(r.items.at(0).category->id, ledger().categories.at(5).id);
    // The helper sets no date on a receipt, so it is dated on the demo's today.
    EXPECT_EQ(r.items.at(0).date->date(), QDate(2026, 3, 18));
}

// What the employee reports spent is the firm's expense, in the month's expenses and their analysis
// under its category; the money given on account is none, so the expense counts once. A voided receipt
// is an expense no more. The seeded receipt is among the expenses before any screen of the advances.
TEST_F(DemoAccountableTest, AReportedReceiptIsAnExpenseOfItsCategory)
{
    const Category *transport = categoryNamed(ledger(), QStringLiteral("Transport"));
    // Stops the test here if the category is missing, because the lambda below dereferences the
    // pointer.
    ASSERT_TRUE(transport);
    struct Figures
    {
        // Four readings of the same spending: the total of the expense list, the analysis' accrued
        // and paid totals, and Transport's own March figure. Comparing them together shows a
        // receipt that reaches one view and not another. The underscore keeps the name clear of
        // the C++ keyword.
        Money register_, accrued, paid, category;
        bool operator==(const Figures &) const = default;
    };
    // Asks the API again on each call, so the same lambda serves before and after a write.
    const auto figures = [this, transport] {
        ListQuery march(1, 100);
        march.from = QDate(2026, 3, 1);
        march.to = QDate(2026, 3, 31);
        Figures f;
        // If the list gave no total, the figure would be -1 both times and the later check for a
        // rise of 800 000 would fail instead of passing on zeros.
        f.register_ = awaitTask(api.expenses(march)).totals.valueOr(QStringLiteral("amount"), Money::som(-1));
        const ExpenseAnalysis a = awaitTask(api.expenseAnalysis(2026, 3, 2026, 3));
        f.accrued = a.total.accrued;
        f.paid = a.total.paid;
        // With no Transport row in the answer the figure keeps its default.
        for (const ExpenseAnalysisRow &row : a.rows)
            if (row.categoryId == transport->id)
                f.category = row.month(QStringLiteral("2026-03")).accrued;
        return f;
    };

    bool seededReceipt = false;
    // Looks straight into the ledger before the first API call, since a read could otherwise be
    // what puts the receipt there.
    for (const FakeExpense &e : ledger().expenses)
        seededReceipt = seededReceipt || (e.total == Money::som(420000) && e.date == QDate(2026, 3, 10) && !e.cancelled());
    EXPECT_TRUE(seededReceipt) << "the seeded advance's receipt is an expense before any read";

    const Figures before = figures();
    const AccountableAdvance given = give(draft(Money::som(1000000)));
    EXPECT_TRUE(figures() == before) << "money given on account is no expense";
    const AccountableAdvance reported = report(given.id, {Money::som(800000)}, QStringLiteral("r"), transport->id);
    const Figures after = figures();
    EXPECT_EQ(after.register_, before.register_ + Money::som(800000));
    EXPECT_EQ(after.accrued, before.accrued + Money::som(800000));
    // Paid rises together with accrued: the employee has already spent the money, so the firm has
    // no bill left to pay.
    EXPECT_EQ(after.paid, before.paid + Money::som(800000)) << "paid out of the advance";
    EXPECT_EQ(after.category, before.category + Money::som(800000));

    awaitTask(api.voidAccountableItem(given.id, reported.items.at(0).id.value_or(0), testWriteKey(QStringLiteral("v")),
                                      QStringLiteral("Chek soxta")));
    EXPECT_TRUE(figures() == before) << "a voided receipt is no expense";
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoAccountableTest, ListFiltersAndSummary)
{
    const Paged<AccountableAdvance> all = awaitTask(api.accountableAdvances(ListQuery()));
    ASSERT_EQ(all.rows.size(), 2u);
    EXPECT_EQ(all.rows[0].id, 7005) << "newest first";
    EXPECT_TRUE(all.rows[0].items.empty()) << "the list carries summary rows";
    EXPECT_TRUE(all.rows[0].overdue);
    EXPECT_EQ(all.rows[0].daysOverdue, 2);
    EXPECT_FALSE(all.rows[1].overdue);
    const Json &s = all.meta["summary"];
    EXPECT_EQ(s["open_count"], 2);
    // 1 000 000 still out on 7004 plus 180 000 on 7005. The issued total below is 1 000 000 + 600
    // 000, before any receipts.
    EXPECT_EQ(s["debt_total"], "1180000.00");
    EXPECT_EQ(s["overdue_count"], 1);
    EXPECT_EQ(s["overdue_total"], "180000.00");
    EXPECT_EQ(s["owed_total"], "0.00");
    EXPECT_EQ(all.totals.valueOr(QStringLiteral("issued"), {}), Money::som(1600000));

    // Overspend the first, close the second.
    report(7004, {Money::som(1200000)}, QStringLiteral("r"));
    // Returns exactly what is left on 7005, 600 000 - 420 000, which closes it. Advance 7004 now
    // stands at 1 000 000 - 1 200 000 = -200 000.
    awaitTask(api.returnAccountable(7005, FakeData::cashbox1(), Money::som(180000),
                                    testWriteKey(QStringLiteral("ret"))));

    struct Case
    {
        QString status;
        QString overdue;
        QString search;
        std::vector<qint64> ids;
    };
    const EmployeeRef *e505 = ledger().employee(505);
    // A status filter may list several values, and empty parts between commas are ignored. The
    // overdue filter finds nothing, as 7005 is settled now. The search matches the number, the
    // amount given and the employee's name regardless of case.
    const std::vector<Case> cases{
        {QStringLiteral("open,overspent"), {}, {}, {7004}},
        {QStringLiteral(",closed,"), {}, {}, {7005}},
        {{}, QStringLiteral("1"), {}, {}},
        {{}, {}, QStringLiteral("HA-07005"), {7005}},
        {{}, {}, QStringLiteral("600000"), {7005}},
        {{}, {}, e505->name.toLower(), {7004}},
    };
    for (const Case &c : cases) {
        ListQuery q;
        q.search = c.search;
        // An empty value leaves the filter out altogether instead of sending it blank.
        if (!c.status.isEmpty())
            q.filters.insert(QStringLiteral("status"), c.status);
        if (!c.overdue.isEmpty())
            q.filters.insert(QStringLiteral("overdue"), c.overdue);
        const Paged<AccountableAdvance> p = awaitTask(api.accountableAdvances(q));
        std::vector<qint64> ids;
        for (const AccountableAdvance &a : p.rows)
            ids.push_back(a.id);
        EXPECT_EQ(ids, c.ids) << c.status.toStdString() << c.search.toStdString();
        // The same in all the cases, even where the rows show just 7005: the summary covers the
        // advances as a whole, not the filtered rows.
        EXPECT_EQ(p.meta["summary"]["owed_total"], "200000.00");
        EXPECT_EQ(p.meta["summary"]["overdue_count"], 0) << "a settled advance is not overdue";
    }
    frame().currentUserId = 508;
    EXPECT_EQ(refusal(api.accountableAdvances(ListQuery())).code, u"FORBIDDEN");
}

TEST_F(DemoAccountableTest, LongIdsAreWrittenInFull)
{
    awaitTask(api.accountableAdvances(ListQuery()));
    // The next id is this value plus one. Five digits is the least width of the number, so 123456
    // must come out whole, not cut to fit.
    frame().pack.idSeq = 123455;
    const AccountableAdvance a = give(draft(Money::som(1)));
    EXPECT_EQ(a.number, u"HA-123456");
}

} // namespace accountable_test
