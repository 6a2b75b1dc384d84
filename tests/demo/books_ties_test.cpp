// What ties one entry of the books to another: money paid ahead to a supplier settles the supplier's
// later bills; money a supplier gives back names the payments it returns; a prepaid template's months
// are owed until money settles them; every paid amount of a document has money (or a netting) behind
// it, the seeded accepted handover included; an accountable advance is named as its own kind.
#include "api/demo/demo_pack_state.h"
#include "api/models/accountable_advances.h"
#include "api/models/cash_handovers.h"
#include "api/models/cash_reports.h"
#include "api/models/debts.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/nettings.h"
#include "api/models/outflow.h"
#include "api/models/payroll.h"
#include "demo_fixture.h"
#include "lang_guard.h"
#include "write_keys.h"

#include <QUuid>

#include <map>

namespace books_ties_test {

using namespace orv;
using namespace orv::test;

QString newKey()
{
    return QUuid::createUuid().toString();
}

class BooksTies : public DemoTest
{
protected:
    void SetUp() override { frame().currentUserId = FakeData::kAccountantId; }

    qint64 newSupplier(const QString &name)
    {
        SupplierDraft d;
        d.name = name;
        return awaitTask(api.createSupplier(d)).id;
    }

    SupplierDebt supplierRow(qint64 id)
    {
        const qint64 me = frame().currentUserId;
        frame().currentUserId = 1;
        ListQuery q(1, 100);
        q.search = ledger().supplier(id)->name;
        SupplierDebt found;
        found.supplier.id = id;
        for (const SupplierDebt &row : awaitTask(api.supplierDebts(q)).rows)
            if (row.supplier.id == id)
                found = row;
        frame().currentUserId = me;
        return found;
    }

    Money actClosing(qint64 supplierId)
    {
        return awaitTask(
                   api.reconActPreview(QDate(2026, 1, 1), supplierId, frame().today(), QStringLiteral("supplier")))
            .closing;
    }

    MoneyRecord pay(qint64 supplierId, const Money &amount, OperationType type = OperationType::SupplierOut)
    {
        MoneyDraft d;
        d.operationType = type;
        d.account = FakeData::bank3();
        d.method = PayMethod::Bank;
        d.amount = amount;
        d.date = frame().today();
        d.supplierId = supplierId;
        return awaitTask(api.createMoney(d, testWriteKey(newKey())));
    }

    qint64 bill(qint64 supplierId, const Money &amount, int dueInDays)
    {
        ExpenseDraft d;
        d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Taʼmirlash"))->id;
        d.amount = amount;
        d.date = frame().today();
        d.dueDate = frame().today().addDays(dueInDays);
        d.supplierId = supplierId;
        d.description = QStringLiteral("Taʼmir");
        return awaitTask(api.createExpense(d, testWriteKey(newKey()))).id;
    }

    const FakeExpense &expense(qint64 id) { return *ledger().expense(id); }

    ApiError stornoRefusal(qint64 id)
    {
        return refusal(api.storno(id, testWriteKey(newKey()), QStringLiteral("Xato kiritilgan")));
    }

    void storno(qint64 id) { awaitTask(api.storno(id, testWriteKey(newKey()), QStringLiteral("Xato kiritilgan"))); }

    // Every account's balance, to see that a refused write moved nothing.
    std::map<QString, Money> balances()
    {
        std::map<QString, Money> out;
        for (const AccountRef &a : ledger().accountRefs(raw()))
            out[a.key()] = ledger().balanceOf(raw(), a);
        return out;
    }
};

// A supplier paid ahead never shows a debt beside the money it holds of ours: its later bills are
// settled from that money, the oldest payment first, and undone with it.
TEST_F(BooksTies, MoneyPaidAheadSettlesTheSuppliersLaterBills)
{
    const qint64 s = newSupplier(QStringLiteral("Ahead Servis"));
    const MoneyRecord ahead = pay(s, Money::som(1000000));
    EXPECT_EQ(supplierRow(s).advance, Money::som(1000000));

    const qint64 first = bill(s, Money::som(600000), 5);
    EXPECT_EQ(expense(first).paid, Money::som(600000)) << "the bill is settled from the money ahead";
    SupplierDebt row = supplierRow(s);
    EXPECT_EQ(row.debt, Money());
    EXPECT_EQ(row.advance, Money::som(400000));

    const qint64 second = bill(s, Money::som(700000), 3);
    row = supplierRow(s);
    // 600 000 + 700 000 billed, 1 000 000 paid.
    EXPECT_EQ(row.debt, Money::som(300000));
    EXPECT_EQ(row.advance, Money());
    EXPECT_EQ(expense(second).remaining(), Money::som(300000));
    EXPECT_EQ(actClosing(s), -Money::som(300000));
    EXPECT_EQ(row.received - row.paid, row.debt - row.advance) << "the card's terms add up";

    // The payment names both bills it settled, and nothing of it is left ahead.
    const MoneyRecord *posted = ledger().find(raw(), ahead.id);
    ASSERT_TRUE(posted);
    Money named;
    for (const DocShare &share : FakeData::sharesOf(posted->links.value("supplier_docs", Json::array())))
        named += share.amount;
    EXPECT_EQ(named, Money::som(1000000));
    EXPECT_EQ(posted->unallocated.value_or(Money::som(-1)), Money());

    // Undone, the payment gives both bills back.
    storno(ahead.id);
    row = supplierRow(s);
    EXPECT_EQ(row.debt, Money::som(1300000));
    EXPECT_EQ(row.advance, Money());
    EXPECT_EQ(expense(first).paid, Money());
    EXPECT_EQ(expense(second).paid, Money());

    // A template's month is a bill like any other: money ahead settles it when it is recorded.
    const qint64 landlord = newSupplier(QStringLiteral("Ijara Uy"));
    pay(landlord, Money::som(500000));
    ExpenseTemplateDraft t;
    t.name = QStringLiteral("Ombor ijarasi");
    t.categoryId = categoryNamed(ledger(), QStringLiteral("Boshqa chiqim"))->id;
    t.supplierId = landlord;
    t.amount = Money::som(450000);
    t.dayOfMonth = frame().today().day();
    t.startMonth = frame().today().toString(QStringLiteral("yyyy-MM"));
    const ExpenseTemplate made = awaitTask(api.createExpenseTemplate(t, testWriteKey(newKey())));
    ASSERT_EQ(made.postedCount, 1);
    EXPECT_EQ(expense(*made.schedule.at(0).expenseId).paid, Money::som(450000));
    EXPECT_EQ(supplierRow(landlord).advance, Money::som(50000));
    EXPECT_EQ(supplierRow(landlord).debt, Money());
    EXPECT_TRUE(booksBalance(ledger()));
}

// Money back from a supplier names the payments it returns: first what they left ahead, then what they
// paid on bills, the latest first. A payment with a standing refund cannot be undone alone, and a refund
// undone gives back what it took, also when the bill it reopened was paid again.
TEST_F(BooksTies, ASupplierRefundIsTiedToThePaymentItGivesBack)
{
    const qint64 s = newSupplier(QStringLiteral("Qaytim Savdo"));
    const qint64 b = bill(s, Money::som(800000), 10);
    const MoneyRecord p = pay(s, Money::som(1000000));
    EXPECT_EQ(supplierRow(s).advance, Money::som(200000));

    const MoneyRecord r = pay(s, Money::som(300000), OperationType::SupplierRefundIn);
    const MoneyRecord *refund = ledger().find(raw(), r.id);
    ASSERT_TRUE(refund);
    ASSERT_TRUE(refund->links.contains("refund_of")) << "the refund names the payment it returns";
    Money tied;
    for (const Json &e : refund->links.at("refund_of")) {
        EXPECT_EQ(e.value("payment", qint64(0)), p.id);
        tied += Money::fromMinor(BigInt(e.value("tiyin", qint64(0))));
    }
    EXPECT_EQ(tied, Money::som(300000));
    // 800 000 billed, 1 000 000 paid, 300 000 back: 100 000 owed on the bill.
    EXPECT_EQ(expense(b).remaining(), Money::som(100000));
    SupplierDebt row = supplierRow(s);
    EXPECT_EQ(row.debt, Money::som(100000));
    EXPECT_EQ(row.advance, Money());
    EXPECT_EQ(actClosing(s), -Money::som(100000));
    // The act's line of the refund names the payment it gives back.
    const ReconAct act =
        awaitTask(api.reconActPreview(QDate(2026, 1, 1), s, frame().today(), QStringLiteral("supplier")));
    bool named = false;
    for (const ReconLine &line : act.lines)
        if (line.doc == r.number)
            named = line.description.contains(p.number);
    EXPECT_TRUE(named) << "the refund's line of the act names " << p.number.toStdString();

    // The payment stays while its refund stands.
    const std::map<QString, Money> before = balances();
    EXPECT_EQ(stornoRefusal(p.id).code, u"HAS_SUPPLIER_REFUNDS");
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(expense(b).remaining(), Money::som(100000));

    // The bill is paid again, then the refund turns out never to have come: what it took back of the
    // bill is now beyond the bill, so it is paid ahead again.
    PayDraft again;
    again.account = FakeData::bank3();
    again.amount = Money::som(100000);
    again.date = frame().today();
    awaitTask(api.payExpense(b, again, testWriteKey(newKey())));
    storno(r.id);
    EXPECT_EQ(expense(b).paid, Money::som(800000)) << "a bill is never paid beyond its total";
    row = supplierRow(s);
    // 800 000 billed, 1 000 000 + 100 000 paid, nothing back.
    EXPECT_EQ(row.debt, Money());
    EXPECT_EQ(row.advance, Money::som(300000));
    EXPECT_EQ(actClosing(s), Money::som(300000));

    // A new bill takes that money ahead, and the payment can be undone now.
    bill(s, Money::som(250000), 4);
    EXPECT_EQ(supplierRow(s).advance, Money::som(50000));
    storno(p.id);
    row = supplierRow(s);
    // 800 000 + 250 000 billed, 100 000 paid.
    EXPECT_EQ(row.debt - row.advance, Money::som(950000));
    EXPECT_EQ(actClosing(s), -Money::som(950000));
    EXPECT_TRUE(booksBalance(ledger()));
}

// A prepaid template spreads a prepayment over its months; the prepayment is money the firm pays the
// supplier, so until that money is in the books every recorded month is owed, and once it is, the months
// are settled from it, the later ones too.
TEST_F(BooksTies, APrepaidTemplatesMonthsAreOwedUntilMoneySettlesThem)
{
    const QDate today = frame().today();
    const qint64 s = newSupplier(QStringLiteral("Oldindan Ijara"));
    const std::map<QString, Money> accountsBefore = balances();
    const std::size_t journalBefore = ledger().records(raw()).size();

    ExpenseTemplateDraft t;
    t.name = QStringLiteral("Sklad ijarasi");
    t.categoryId = categoryNamed(ledger(), QStringLiteral("Boshqa chiqim"))->id;
    t.supplierId = s;
    t.prepaidTotal = Money::som(3000000);
    t.prepaidMonths = 3;
    t.amount = Money::som(1000000);
    t.dayOfMonth = 1;
    const QDate start = QDate(today.year(), today.month(), 1).addMonths(-1);
    t.startMonth = start.toString(QStringLiteral("yyyy-MM"));
    const ExpenseTemplate made = awaitTask(api.createExpenseTemplate(t, testWriteKey(newKey())));

    // Last month's and this month's first days have come: two months of 3 000 000 / 3.
    ASSERT_EQ(made.postedCount, 2);
    EXPECT_EQ(made.recognizedTotal.value_or(Money()), Money::som(2000000));
    EXPECT_EQ(made.prepaidRemaining.value_or(Money()), Money::som(1000000));
    EXPECT_EQ(ledger().records(raw()).size(), journalBefore) << "no money moved";
    EXPECT_EQ(balances(), accountsBefore);
    for (const TemplatePeriod &p : made.schedule)
        if (p.status == u"posted") {
            ASSERT_TRUE(p.expenseId);
            EXPECT_EQ(expense(*p.expenseId).paid, Money()) << "a month with no money behind it is not paid";
        }
    SupplierDebt row = supplierRow(s);
    EXPECT_EQ(row.debt, Money::som(2000000));
    EXPECT_EQ(actClosing(s), -Money::som(2000000));

    // The prepayment paid: both months settled, the third month's share waits ahead.
    pay(s, Money::som(3000000));
    row = supplierRow(s);
    EXPECT_EQ(row.debt, Money());
    EXPECT_EQ(row.advance, Money::som(1000000));
    EXPECT_EQ(actClosing(s), Money::som(1000000));

    // Next month's first day records the third month, settled from the money ahead.
    clock.set(clock.now().addMonths(1).addDays(1 - clock.now().date().day()));
    const ExpenseTemplate later = awaitTask(api.expenseTemplate(made.id));
    ASSERT_EQ(later.postedCount, 3);
    EXPECT_EQ(later.prepaidRemaining.value_or(Money::som(-1)), Money());
    row = supplierRow(s);
    EXPECT_EQ(row.debt, Money());
    EXPECT_EQ(row.advance, Money());
    for (const TemplatePeriod &p : later.schedule) {
        if (p.status == u"posted") {
            EXPECT_EQ(expense(*p.expenseId).remaining(), Money());
        }
    }
    EXPECT_TRUE(booksBalance(ledger()));
}

// The seed keeps the rule every write keeps: what a document shows paid is the money posted for it
// (its share of each standing payment, refund and netting), never a figure with nothing behind it.
// Recomputed here from the journal's links, allocations and the nettings' shares.
TEST_F(BooksTies, EverySeededPaidAmountHasMoneyBehindIt)
{
    awaitTask(api.cashHandovers(ListQuery(1, 25)));
    std::vector<qint64> unshared;
    const MoneyBehind behind = moneyBehindDocuments(frame(), &unshared);
    EXPECT_TRUE(unshared.empty()) << "a posted netting has no shares";
    const auto money = [&behind](const char *doc, qint64 id) { return moneyBehind(behind, doc, id); };
    for (const FakeOrder &o : ledger().orders)
        EXPECT_EQ(o.paid, money("order", o.id)) << o.number.toStdString();
    for (const FakePo &p : ledger().pos)
        EXPECT_EQ(p.paid, money("po", p.id)) << p.number.toStdString();
    for (const FakeExpense &e : ledger().expenses) {
        if (!e.cancelled()) {
            EXPECT_EQ(e.paid, money("expense", e.id)) << "XAR-" << e.id;
        }
    }
}

// The seeded handover that is already accepted booked what an acceptance books: the customer's payment
// into the cashbox it names, on a day its cashbox had a shift, so its debt and the cash agree.
TEST_F(BooksTies, TheSeededAcceptedHandoverIsBooked)
{
    const Paged<CashHandover> all = awaitTask(api.cashHandovers(ListQuery(1, 25)));
    const auto done = std::find_if(all.rows.begin(), all.rows.end(),
                                   [](const CashHandover &h) { return h.number == u"NT-00098"; });
    ASSERT_NE(done, all.rows.end());
    ASSERT_EQ(done->status, u"accepted");
    ASSERT_TRUE(done->cashbox && done->customer && done->receivedAt);

    const MoneyRecord *paid = nullptr;
    for (const MoneyRecord &r : ledger().records(raw()))
        if (r.link("cash_handover_id") == done->id)
            paid = &r;
    ASSERT_TRUE(paid) << "no entry behind the accepted handover";
    EXPECT_EQ(paid->status, MoneyStatus::Posted);
    EXPECT_EQ(paid->operationType, OperationType::CustomerIn);
    EXPECT_EQ(paid->amount, done->amount);
    EXPECT_EQ(paid->account.type, AccountType::Cashbox);
    EXPECT_EQ(paid->account.id, done->cashbox->id);
    ASSERT_TRUE(paid->counterparty && paid->counterparty->id);
    EXPECT_EQ(*paid->counterparty->id, done->customer->id);
    EXPECT_GE(paid->date.date(), DemoFrame::day(*done->receivedAt).date());
    EXPECT_LE(paid->date.date(), frame().today());
    // Cash came in on a day its cashbox's shift counted it: the shift closed without a difference.
    bool counted = false;
    for (const FakeShift &shift : ledger().shifts(raw()))
        if (shift.boxId == paid->account.id && shift.openTime.date() == paid->date.date() && shift.closeTime) {
            counted = true;
            const Shift model = ledger().shiftModel(shift);
            EXPECT_EQ(model.diff.value_or(Money()), Money()) << "the shift of the acceptance's day";
        }
    EXPECT_TRUE(counted);

    // The customer's balance on the debt list: its orders less its money, by the journal.
    const qint64 customer = done->customer->id;
    Money owed;
    for (const FakeOrder &o : ledger().orders)
        if (o.custId == customer)
            owed += o.total;
    for (const MoneyRecord &r : ledger().records(raw()))
        if ((r.operationType == OperationType::CustomerIn || r.operationType == OperationType::CustomerRefund) &&
            r.counterparty && r.counterparty->type == CounterpartyType::Customer && r.counterparty->id == customer)
            owed -= r.signedAmount();
    for (const Netting &n : frame().pack.nettings)
        if (!n.isReversal() && n.status == u"posted" && n.customer.id == customer)
            owed -= n.amount;
    frame().currentUserId = 1;
    Money listed;
    for (const CustomerDebt &row : awaitTask(api.customerDebts(ListQuery(1, 100))).rows)
        if (row.customer.id == customer)
            listed = row.debt - row.advance;
    EXPECT_EQ(listed, owed);
    frame().currentUserId = FakeData::kAccountantId;
    EXPECT_EQ(stornoRefusal(paid->id).code, u"HANDOVER_ENTRY");
}

// The seeded advances on account gave out their money as any advance does: an entry of its amount from
// the account it names, on its day, that the advance counts and that is not reversed alone.
TEST_F(BooksTies, TheSeededAdvancesOnAccountGaveOutTheirMoney)
{
    const Paged<AccountableAdvance> all = awaitTask(api.accountableAdvances(ListQuery(1, 25)));
    ASSERT_EQ(all.rows.size(), 2u);
    for (const AccountableAdvance &a : all.rows) {
        SCOPED_TRACE(a.number.toStdString());
        const MoneyRecord *given = nullptr;
        for (const MoneyRecord &r : ledger().records(raw()))
            if (r.link("accountable_advance_id") == a.id)
                given = &r;
        ASSERT_TRUE(given) << "no money behind the advance";
        EXPECT_EQ(given->status, MoneyStatus::Posted);
        EXPECT_EQ(given->operationType, OperationType::AdvanceOut);
        EXPECT_EQ(given->direction, Direction::Outflow);
        EXPECT_EQ(given->amount, a.amount);
        ASSERT_TRUE(a.account && a.date);
        EXPECT_EQ(given->account.key(), a.account->key());
        EXPECT_EQ(given->date.date(), DemoFrame::day(*a.date).date());
        ASSERT_TRUE(given->counterparty && given->counterparty->id);
        EXPECT_EQ(*given->counterparty->id, a.employee.id);
        EXPECT_EQ(readableTextIn(AppLang::En, given->operationLabel), u"Money given on account");
        EXPECT_EQ(stornoRefusal(given->id).code, u"ACCOUNTABLE_ENTRY");
    }
    EXPECT_TRUE(booksBalance(ledger()));
}

// Money given to an employee to account for is no salary advance: the journal, the day's report and the
// employee's pay history name it as its own kind, in every language.
TEST_F(BooksTies, AnAccountableAdvanceIsNamedAsItsOwnKind)
{
    const QDate today = frame().today();
    AccountableDraft d;
    d.employeeId = 505;
    d.amount = Money::som(700000);
    d.purpose = QStringLiteral("Material olib kelish");
    d.dueDate = DemoFrame::midnight(today.addDays(5));
    d.account = FakeData::cashbox1();
    const AccountableAdvance a = awaitTask(api.giveAccountable(d, testWriteKey(newKey())));
    awaitTask(api.returnAccountable(a.id, FakeData::cashbox1(), Money::som(200000), testWriteKey(newKey())));
    const std::vector<MoneyRecord> &journal = ledger().records(raw());
    const qint64 given = journal[journal.size() - 2].id;
    const qint64 back = journal.back().id;

    struct Words
    {
        AppLang lang;
        const char *given;
        const char *back;
        const char *salaryAdvance;
    };
    const std::vector<Words> table{
        {AppLang::Uz, "Hisobdor pul berildi", "Hisobdor pul qaytarildi", "Xodimga avans"},
        {AppLang::Ru, "Выдача под отчёт", "Возврат подотчётных денег", "Аванс сотруднику"},
        {AppLang::En, "Money given on account", "Money on account returned", "Salary advance"},
    };
    frame().currentUserId = 1;
    for (const Words &w : table) {
        LangGuard lang(w.lang);
        SCOPED_TRACE(w.given);
        std::map<qint64, std::string> shown;
        for (const MoneyRecord &r : awaitTask(api.money(ListQuery(1, 25))).rows)
            shown[r.id] = readableText(r.operationLabel).toStdString();
        EXPECT_EQ(shown[given], w.given);
        EXPECT_EQ(shown[back], w.back);

        // The day's report keeps it apart from salary advances: their line holds today's salary
        // advances alone.
        Money salaryAdvances;
        for (const MoneyRecord &r : ledger().records(raw()))
            if (r.operationType == OperationType::AdvanceOut && r.link("salary_advance_id") && r.date.date() == today)
                salaryAdvances += r.amount;
        Money salaryLine, givenLine, backLine;
        for (const NameAmount &line : awaitTask(api.dailyReport(today)).byOperation) {
            if (line.name == QString::fromUtf8(w.salaryAdvance))
                salaryLine += line.amount;
            if (line.name == QString::fromUtf8(w.given))
                givenLine += line.amount;
            if (line.name == QString::fromUtf8(w.back))
                backLine += line.amount;
        }
        EXPECT_EQ(salaryLine, salaryAdvances);
        EXPECT_EQ(givenLine, Money::som(700000));
        EXPECT_EQ(backLine, Money::som(200000));
    }
    // The employee's pay history holds no event of it.
    for (const PayrollEvent &e : awaitTask(api.employeeHistory(505, today.year())).events)
        EXPECT_FALSE(e.date.date() == today && (e.amount == Money::som(700000) || e.amount == Money::som(200000)))
            << e.kind.toStdString();
}

} // namespace books_ties_test
