// Each user action books its whole effect, and every screen reads it: a handover accepted is the
// customer's payment; a supplier payment lowers that supplier's debt and is a line of its act, as its
// bills are; a netting is a line of both parties' acts; money out of expense type and a template's
// month are expenses of the register, an accountable advance is none; a collection case stands in the
// bucket of its days; the supplier list finds every supplier.
#include "api/demo/demo_pack_state.h"
#include "api/models/accountable_advances.h"
#include "api/models/cash_handovers.h"
#include "api/models/cash_reports.h"
#include "api/models/clients.h"
#include "api/models/collections.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/nettings.h"
#include "api/models/outflow.h"
#include "api/models/supplies.h"
#include "demo_fixture.h"
#include "write_keys.h"

#include <QUuid>

#include <algorithm>
#include <map>

namespace whole_effect_test {

using namespace orv;
using namespace orv::test;

// Performs each action through the demo api and compares what the lists, cards, dashboard,
// registers and reconciliation acts show before and after it. The tests share one pattern: take
// snapshots, write, then read every screen again and expect the same difference on each.
// WholeEffect supplies the readers and the switch between users, and ExpenseBooks adds the month's
// expense register. All of it runs on the frame's ledger and clock, so a snapshot has to be taken
// before the write it is compared with. Writes that need a key get a random one from here, so no
// two of them share a key.
QString newKey()
{
    return QUuid::createUuid().toString();
}

class WholeEffect : public DemoTest
{
protected:
    // Tests act as user 1 unless a call is wrapped in as().
    void SetUp() override { frame().currentUserId = 1; }

    // Runs as another user and comes back.
    template<class F> auto as(qint64 user, F run)
    {
        // The user is put back as soon as run returns, so run must await its task inside the
        // lambda. It must also return a value, because a void result could not be stored here.
        const qint64 me = frame().currentUserId;
        frame().currentUserId = user;
        auto result = run();
        frame().currentUserId = me;
        return result;
    }

    // A customer missing from the list comes back as a row with default amounts, so callers can
    // compare a settled customer without a special case. Only the first 100 rows are searched.
    CustomerDebt customerRow(qint64 id)
    {
        for (const CustomerDebt &row : awaitTask(api.customerDebts(ListQuery(1, 100))).rows)
            if (row.customer.id == id)
                return row;
        CustomerDebt none;
        none.customer.id = id;
        return none;
    }

    // Unlike customerRow, a missing row is a test failure, because the list must hold every
    // supplier. The test still goes on with an empty row, so its later comparisons may fail too.
    SupplierDebt supplierRow(qint64 id)
    {
        for (const SupplierDebt &row : awaitTask(api.supplierDebts(ListQuery(1, 100))).rows)
            if (row.supplier.id == id)
                return row;
        ADD_FAILURE() << "supplier " << id << " is not on the list";
        return {};
    }

    // A client who is not found gives minus one, which cannot pass for a zero advance.
    Money clientAdvance(qint64 id)
    {
        ListQuery q(1, 100);
        for (const ClientRow &row : awaitTask(api.clients(q)).rows)
            if (row.id == id)
                return row.advance;
        return Money::som(-1);
    }

    // The period runs from 1 January 2026 to the demo's today. The closing balance is signed from
    // the firm's side: a customer's debt is positive, and what the firm owes a supplier is
    // negative.
    ReconAct act(const char *type, qint64 id)
    {
        return awaitTask(api.reconActPreview(QDate(2026, 1, 1), id, frame().today(), QLatin1String(type)));
    }

    // A customer's open orders in the order a payment settles them: the earliest due first, those with
    // no due date last, then by date and id.
    std::vector<FakeOrder> openOrdersInOrder(qint64 customerId)
    {
        std::vector<FakeOrder> out;
        for (const FakeOrder &o : ledger().orders)
            if (o.custId == customerId && o.total > o.paid)
                out.push_back(o);
        std::stable_sort(out.begin(), out.end(), [](const FakeOrder &a, const FakeOrder &b) {
            // A far date stands in for a missing due date, which puts such orders last without a
            // separate branch.
            const QDate far(2100, 1, 1);
            if (a.due.value_or(far) != b.due.value_or(far))
                return a.due.value_or(far) < b.due.value_or(far);
            if (a.date != b.date)
                return a.date < b.date;
            return a.id < b.id;
        });
        return out;
    }
};

TEST_F(WholeEffect, AnAcceptedHandoverIsTheCustomersPaymentOnEveryScreen)
{
    awaitTask(api.cashHandovers(ListQuery(1, 25))); // seeds the three pending handovers
    // A copy: each acceptance replaces its handover in the table.
    const std::vector<CashHandover> handovers = frame().pack.handovers.raw(orv::test::raw());
    for (const CashHandover &h : handovers) {
        if (!h.pending())
            continue;
        SCOPED_TRACE(h.number.toStdString());
        const qint64 customer = h.customer->id;
        const CustomerDebt before = customerRow(customer);
        // The dashboard figure covers all customers, so it is compared by difference: it must fall
        // by exactly what this handover settles.
        const Money dashboardBefore = *awaitTask(api.dashboard(std::nullopt)).customersDebt;

        // What it must settle: the order it names, then the rest earliest due first; only the rest
        // of that is an advance.
        std::vector<FakeOrder> open = openOrdersInOrder(customer);
        // Moves the named order to the front and keeps the others in due-date order, which a plain
        // partition would not promise.
        if (h.order)
            std::stable_partition(open.begin(), open.end(), [&h](const FakeOrder &o) { return o.id == h.order->id; });
        std::vector<std::pair<qint64, Money>> expected;
        // Works out the split independently of the ledger. With 1000 received against open orders
        // of 500 and 400, the parts are 500 and 400 and 100 is left as an advance; with 700 they
        // are 500 and 200, and nothing is left.
        Money left = h.amount;
        for (const FakeOrder &o : open) {
            // Stopping at zero keeps empty parts out of the list, which is compared entry by entry
            // below.
            if (!left.isPositive())
                break;
            const Money part = std::min(left, o.total - o.paid);
            expected.emplace_back(o.id, part);
            left -= part;
        }
        // Only this part lowers the debt. What is left raises the advance instead.
        const Money settled = h.amount - left;

        awaitTask(api.acceptHandover(h.id, 1, h.amount, testWriteKey(newKey())));

        // The acceptance has just posted its record, so it is the last one in the journal. Nothing
        // else may be posted between the two lines.
        const MoneyRecord &r = ledger().records(orv::test::raw()).back();
        std::vector<std::pair<qint64, Money>> allocated;
        for (const Allocation &a : r.allocations)
            allocated.emplace_back(a.orderId, a.amount);
        // The order of the parts counts as well as their amounts, so this also checks which order
        // was paid first.
        EXPECT_EQ(allocated, expected);
        // A record without an unallocated amount counts as having none left over.
        EXPECT_EQ(r.unallocated.value_or(Money()), left);

        const CustomerDebt after = customerRow(customer);
        EXPECT_EQ(after.debt, before.debt - settled) << "debt list";
        EXPECT_EQ(after.advance, before.advance + left) << "debt list";
        EXPECT_EQ(awaitTask(api.customerDebt(customer)).summary.debt, before.debt - settled) << "card";
        EXPECT_EQ(*awaitTask(api.dashboard(std::nullopt)).customersDebt, dashboardBefore - settled) << "dashboard";
        EXPECT_EQ(clientAdvance(customer), after.advance) << "client register";
        // The act has a single signed balance where the list has two columns, so debt and advance
        // are netted before comparing.
        EXPECT_EQ(act("customer", customer).closing, after.debt - after.advance) << "act";

        // The payment is the handover's own: a storno would leave the handover saying the debt went
        // down. It is refused and changes nothing.
        const std::size_t journal = ledger().records(orv::test::raw()).size();
        // The accountant may reverse an ordinary payment, as the supplier payment test does, so
        // this refusal is about the entry and not about the user's rights.
        EXPECT_EQ(as(FakeData::kAccountantId,
                     [&] { return refusal(api.storno(r.id, testWriteKey(newKey()), QStringLiteral("Xato kiritilgan"))); })
                      .code,
                  u"HANDOVER_ENTRY");
        EXPECT_EQ(ledger().records(orv::test::raw()).size(), journal);
    }
}

TEST_F(WholeEffect, AHandoverOfACustomerWithNothingOpenIsAnAdvanceEverywhere)
{
    awaitTask(api.cashHandovers(ListQuery(1, 25)));
    qint64 settledCustomer = 0;
    // Takes the first customer without debt. One who is absent from the debt list qualifies too,
    // because customerRow gives zero for them.
    for (const Counterparty &c : ledger().customers)
        if (customerRow(c.id).debt.isZero()) {
            settledCustomer = c.id;
            break;
        }
    // Zero means the loop found nobody, and going on would create a handover for no customer.
    ASSERT_NE(settledCustomer, 0);
    HandoverDraft draft;
    draft.customerId = settledCustomer;
    draft.amount = Money::som(700000);
    draft.receivedAt = frame().now();
    // The cashier records the handover and the accountant accepts it.
    const CashHandover made =
        as(FakeData::kCashierId, [&] { return awaitTask(api.createHandover(draft, testWriteKey(newKey()))); });
    const Money before = customerRow(settledCustomer).advance;
    as(FakeData::kAccountantId,
       [&] { return awaitTask(api.acceptHandover(made.id, 1, made.amount, testWriteKey(newKey()))); });
    const CustomerDebt after = customerRow(settledCustomer);
    EXPECT_EQ(after.debt, Money());
    EXPECT_EQ(after.advance, before + Money::som(700000)) << "debt list";
    EXPECT_EQ(awaitTask(api.customerDebt(settledCustomer)).summary.advance, after.advance) << "card";
    EXPECT_EQ(clientAdvance(settledCustomer), after.advance) << "client register";
    // With no debt the act closes at minus the advance: a customer who had none before ends at
    // -700 000.
    EXPECT_EQ(act("customer", settledCustomer).closing, -after.advance) << "act";
}

TEST_F(WholeEffect, ASupplierPaymentLowersThatSuppliersDebtAndIsALineOfItsAct)
{
    // Pichoq va Klishe: one bill of 3 800 000, 1 500 000 of it paid.
    constexpr qint64 knives = 308;
    // Added up from the ledger's own bills, so the screens are checked against their source and
    // not against each other.
    Money billed, paidOnBills;
    for (const FakeExpense &e : ledger().expenses)
        if (e.suppId == knives) {
            billed += e.total;
            paidOnBills += e.paid;
        }
    // Pins the seed's figure. If the seed changes, the test stops here instead of failing on every
    // sum below.
    ASSERT_EQ(billed, Money::som(3800000));
    const SupplierDebt before = supplierRow(knives);
    // By the seed's figures this is 3 800 000 - 1 500 000 = 2 300 000.
    EXPECT_EQ(before.debt, billed - paidOnBills);
    EXPECT_EQ(before.received - before.paid, before.debt) << "the card's terms add up";
    const Money dashboardBefore = *awaitTask(api.dashboard(std::nullopt)).suppliersDebt;

    // No bill is named, so the ledger itself has to find the one this money settles.
    MoneyDraft pay;
    pay.operationType = OperationType::SupplierOut;
    pay.account = FakeData::bank3();
    pay.method = PayMethod::Bank;
    pay.amount = Money::som(1000000);
    pay.date = frame().today();
    pay.supplierId = knives;
    const MoneyRecord posted =
        as(FakeData::kAccountantId, [&] { return awaitTask(api.createMoney(pay, testWriteKey(newKey()))); });

    const SupplierDebt after = supplierRow(knives);
    EXPECT_EQ(after.debt, before.debt - Money::som(1000000)) << "debt list";
    // Received stays at 3 800 000 while paid rises from 1 500 000 to 2 500 000, which leaves a
    // debt of 1 300 000.
    EXPECT_EQ(after.paid, paidOnBills + Money::som(1000000)) << "the card's paid";
    EXPECT_EQ(after.received - after.paid, after.debt);
    const SupplierDebtDetail card = awaitTask(api.supplierDebt(knives));
    EXPECT_EQ(card.summary.debt, after.debt) << "card";
    EXPECT_EQ(*awaitTask(api.dashboard(std::nullopt)).suppliersDebt, dashboardBefore - Money::som(1000000));

    // The act: the bill as a supply, the payments, closing at what the firm owes.
    const ReconAct a = act("supplier", knives);
    // In a supplier's act the bills stand on the credit side and the payments on the debit side.
    Money supplies, payments;
    for (const ReconLine &line : a.lines) {
        supplies += line.credit;
        payments += line.debit;
    }
    EXPECT_EQ(supplies, billed);
    EXPECT_EQ(payments, paidOnBills + Money::som(1000000));
    // The sign is turned because the firm is the debtor: 2 500 000 paid less 3 800 000 supplied
    // closes at -1 300 000.
    EXPECT_EQ(a.closing, -(after.debt - after.advance));

    // Reversed, the payment gives the debt back.
    as(FakeData::kAccountantId, [&] {
        return awaitTask(api.storno(posted.id, testWriteKey(newKey()), QStringLiteral("Xato kiritilgan")));
    });
    // A storno must reopen the bill as well as return the money, or the debt would stay at 1 300
    // 000.
    EXPECT_EQ(supplierRow(knives).debt, before.debt);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(WholeEffect, APaymentBeyondWhatIsOwedIsPaidAheadAndTheActSaysSo)
{
    constexpr qint64 knives = 308;
    const SupplierDebt before = supplierRow(knives);
    MoneyDraft pay;
    pay.operationType = OperationType::SupplierOut;
    pay.account = FakeData::bank3();
    pay.method = PayMethod::Bank;
    // Built from the current debt, so exactly 300 000 is left over whatever the seed holds.
    pay.amount = before.debt + Money::som(300000);
    pay.date = frame().today();
    pay.supplierId = knives;
    as(FakeData::kAccountantId, [&] { return awaitTask(api.createMoney(pay, testWriteKey(newKey()))); });
    const SupplierDebt after = supplierRow(knives);
    EXPECT_EQ(after.debt, Money());
    EXPECT_EQ(after.advance, Money::som(300000));
    // The balance is positive here, the opposite of a debt to the supplier, because the firm has
    // paid ahead.
    EXPECT_EQ(act("supplier", knives).closing, Money::som(300000)) << "the supplier owes the firm";

    // Given back, the money ahead comes off first, then the last payments on its documents.
    MoneyDraft back = pay;
    back.operationType = OperationType::SupplierRefundIn;
    back.amount = Money::som(500000);
    as(FakeData::kAccountantId, [&] { return awaitTask(api.createMoney(back, testWriteKey(newKey()))); });
    const SupplierDebt refunded = supplierRow(knives);
    EXPECT_EQ(refunded.advance, Money());
    // Of the 500 000 returned, 300 000 uses up the advance and the other 200 000 reopens the debt.
    EXPECT_EQ(refunded.debt, Money::som(200000));
    EXPECT_EQ(act("supplier", knives).closing, -Money::som(200000));
    // Far more than was ever paid to this supplier, so there are no payments left to take it from.
    back.amount = Money::som(1000000000);
    EXPECT_EQ(as(FakeData::kAccountantId, [&] { return refusal(api.createMoney(back, testWriteKey(newKey()))); }).code,
              u"REFUND_EXCEEDS_PAYMENT");
}

TEST_F(WholeEffect, ANettingIsALineOfBothPartiesActs)
{
    // Relies on the seed having at least one candidate: front() on an empty list is undefined.
    const NettingCandidate c = awaitTask(api.nettingCandidates()).front();
    const qint64 customer = c.customer.id;
    const qint64 supplier = c.supplier.id;
    NettingDraft draft;
    draft.customerId = customer;
    draft.supplierId = supplier;
    draft.amount = Money::som(1000000);
    draft.date = DemoFrame::midnight(frame().today());
    draft.reason = QStringLiteral("Oʻzaro kelishuv");
    // Both acts are read before the netting, because the checks compare closings as differences
    // and the reversal must bring them back.
    const ReconAct customerBefore = act("customer", customer);
    const ReconAct supplierBefore = act("supplier", supplier);
    const Netting n = awaitTask(api.createNetting(draft, testWriteKey(newKey())));

    // Finds the netting's line by its document number. It returns a copy, so the result stays
    // valid when the act passed in is a temporary, as in the last check.
    const auto lineOf = [&n](const ReconAct &a) {
        const auto it = std::find_if(a.lines.begin(), a.lines.end(), [&n](const ReconLine &l) { return l.doc == n.number; });
        return it == a.lines.end() ? std::optional<ReconLine>() : std::optional<ReconLine>(*it);
    };
    const ReconAct customerAfter = act("customer", customer);
    const ReconAct supplierAfter = act("supplier", supplier);
    // These must stop the test, since the checks below dereference the lines.
    ASSERT_TRUE(lineOf(customerAfter));
    ASSERT_TRUE(lineOf(supplierAfter));
    EXPECT_EQ(lineOf(customerAfter)->credit, Money::som(1000000)) << "the customer owes less";
    EXPECT_EQ(lineOf(supplierAfter)->debit, Money::som(1000000)) << "the firm owes the supplier less";
    // The two closings move in opposite directions because of their signs. The customer's debt
    // falls by 1 000 000, while the supplier's negative balance rises by the same amount towards
    // zero.
    EXPECT_EQ(customerAfter.closing, customerBefore.closing - Money::som(1000000));
    EXPECT_EQ(supplierAfter.closing, supplierBefore.closing + Money::som(1000000));
    const CustomerDebt row = customerRow(customer);
    // Ties the act to the debt list, so the netting cannot be on one screen and missing from the
    // other.
    EXPECT_EQ(customerAfter.closing, row.debt - row.advance);
    const SupplierDebt srow = supplierRow(supplier);
    EXPECT_EQ(supplierAfter.closing, -(srow.debt - srow.advance));

    // A reversed netting and its reversal leave both acts as they were.
    awaitTask(api.reverseNetting(n.id, testWriteKey(newKey()), QStringLiteral("Xato kiritilgan")));
    EXPECT_EQ(act("customer", customer).closing, customerBefore.closing);
    EXPECT_EQ(act("supplier", supplier).closing, supplierBefore.closing);
    // The reversed netting's line disappears from the act and is not just offset by a second one.
    EXPECT_FALSE(lineOf(act("customer", customer)));
}

class ExpenseBooks : public WholeEffect
{
protected:
    // Covers the first of the month up to the demo's today, both read on each call, so the range
    // follows the clock when a test moves it. The count and totals come from the reply, but a
    // search through the rows sees only the first 100.
    Paged<Expense> monthsExpenses()
    {
        ListQuery q(1, 100);
        q.from = QDate(frame().today().year(), frame().today().month(), 1);
        q.to = frame().today();
        return awaitTask(api.expenses(q));
    }
};

TEST_F(ExpenseBooks, MoneyOutOfExpenseTypeIsAnExpenseOfTheRegister)
{
    // Every money out of expense type the books hold names its expense, the seed's included.
    for (const MoneyRecord &r : ledger().records(orv::test::raw()))
        if (r.operationType == OperationType::ExpenseOut && r.status == MoneyStatus::Posted) {
            EXPECT_TRUE(r.link("expense_id")) << r.number.toStdString();
        }

    const Paged<Expense> before = monthsExpenses();
    std::vector<MoneyRecord> posted;
    // Two entries in one category must give two expenses and not be merged: 350 000 + 420 000 =
    // 770 000.
    for (const qint64 som : {350000, 420000}) {
        MoneyDraft d;
        d.operationType = OperationType::ExpenseOut;
        d.account = FakeData::cashbox1();
        d.amount = Money::som(som);
        d.date = frame().today();
        d.expenseCategoryId = orv::test::categoryNamed(ledger(), QStringLiteral("Transport"))->id;
        d.comment = QStringLiteral("Yetkazib berish");
        posted.push_back(
            as(FakeData::kAccountantId, [&] { return awaitTask(api.createMoney(d, testWriteKey(newKey()))); }));
    }
    const Paged<Expense> after = monthsExpenses();
    EXPECT_EQ(after.total, before.total + 2);
    EXPECT_EQ(after.totals.valueOr(QStringLiteral("amount"), Money()),
              before.totals.valueOr(QStringLiteral("amount"), Money()) + Money::som(770000));
    for (const MoneyRecord &r : posted) {
        // The link stored on the money record is the only tie to the expense, so the row is looked
        // up by it and not by amount or category.
        const auto row = std::find_if(after.rows.begin(), after.rows.end(),
                                      [&r](const Expense &e) { return e.id == r.link("expense_id"); });
        ASSERT_NE(row, after.rows.end()) << r.number.toStdString();
        EXPECT_EQ(row->amount, r.amount);
        // The money has already left, so the expense must not show up as a debt as well.
        EXPECT_EQ(row->remaining, Money()) << "paid on the spot";
    }

    // Reversed, the entry takes its expense with it, and no debt is left behind.
    as(FakeData::kAccountantId, [&] {
        return awaitTask(api.storno(posted[0].id, testWriteKey(newKey()), QStringLiteral("Xato kiritilgan")));
    });
    const Paged<Expense> undone = monthsExpenses();
    // Only the first entry was reversed, so the 420 000 one remains and the count is one above the
    // start.
    EXPECT_EQ(undone.total, before.total + 1);
    // If the storno undid only the payment, its 350 000 would appear here as still owed.
    EXPECT_EQ(undone.totals.valueOr(QStringLiteral("remaining"), Money()),
              before.totals.valueOr(QStringLiteral("remaining"), Money()));
}

TEST_F(ExpenseBooks, ARecurringTemplatesRecordedMonthIsAnExpense)
{
    const QDate today = frame().today();
    const Paged<Expense> before = monthsExpenses();
    // Both debt and advance are needed from this snapshot, because the new bill may change either.
    const SupplierDebt owedBefore = supplierRow(304);
    ExpenseTemplateDraft d;
    d.name = QStringLiteral("Qoʻriqlash");
    d.categoryId = orv::test::categoryNamed(ledger(), QStringLiteral("Boshqa chiqim"))->id;
    d.supplierId = 304;
    d.amount = Money::som(450000);
    // With today as the day of the month, the first month is already due and is recorded during
    // creation.
    d.dayOfMonth = today.day();
    d.startMonth = today.toString(QStringLiteral("yyyy-MM"));
    const ExpenseTemplate t = as(FakeData::kAccountantId,
                                 [&] { return awaitTask(api.createExpenseTemplate(d, testWriteKey(newKey()))); });
    ASSERT_EQ(t.postedCount, 1) << "Recorded 1";
    // The id is dereferenced below, so a month without an expense must stop the test.
    ASSERT_TRUE(t.schedule[0].expenseId);

    const Paged<Expense> after = monthsExpenses();
    EXPECT_EQ(after.total, before.total + 1);
    const auto row = std::find_if(after.rows.begin(), after.rows.end(),
                                  [&t](const Expense &e) { return e.id == *t.schedule[0].expenseId; });
    ASSERT_NE(row, after.rows.end());
    EXPECT_EQ(row->amount, Money::som(450000));
    EXPECT_EQ(row->supplier->id, 304);
    // A bill owed to its supplier: the landlord holds the workshop's rent paid ahead, which settles it.
    const SupplierDebt owedAfter = supplierRow(304);
    // Compares debt less advance, because money paid ahead can absorb the bill. With 1 000 000
    // ahead, a bill of 450 000 leaves no debt but lowers the advance to 550 000, and the net still
    // rises by 450 000.
    EXPECT_EQ(owedAfter.debt - owedAfter.advance, owedBefore.debt - owedBefore.advance + Money::som(450000))
        << "a bill owed to its supplier";
    // The same answer on every read: the list and the template agree.
    EXPECT_EQ(awaitTask(api.expenseTemplate(t.id)).postedCount, 1);
}

TEST_F(ExpenseBooks, AMonthRecordsItselfWhenItsDayComes)
{
    const QDate today = frame().today();
    ExpenseTemplateDraft d;
    d.name = QStringLiteral("Internet");
    d.categoryId = orv::test::categoryNamed(ledger(), QStringLiteral("Aloqa va internet"))->id;
    d.amount = Money::som(300000);
    // Tomorrow's day, so nothing is due when the template is created and the count starts at zero.
    d.dayOfMonth = today.day() + 1;
    d.startMonth = today.toString(QStringLiteral("yyyy-MM"));
    const ExpenseTemplate t = as(FakeData::kAccountantId,
                                 [&] { return awaitTask(api.createExpenseTemplate(d, testWriteKey(newKey()))); });
    EXPECT_EQ(t.postedCount, 0);
    // Read before the clock moves, so that the one extra expense can only come from the day that
    // follows.
    const qint64 before = monthsExpenses().total;

    // Nothing is posted by hand after this: the passing of the day alone must record the month.
    clock.set(clock.now().addDays(1));
    // Whatever is read first sees it recorded.
    EXPECT_EQ(monthsExpenses().total, before + 1);
    // The register was read first, so this checks that the template reports the same single
    // recording and that a second read does not add another.
    EXPECT_EQ(awaitTask(api.expenseTemplate(t.id)).postedCount, 1);
}

TEST_F(ExpenseBooks, AnAccountableAdvanceIsAnAdvanceNotAnExpense)
{
    const QDate today = frame().today();
    const Paged<Expense> expensesBefore = monthsExpenses();
    // Runs from January to the current month, so the new advance would fall inside it if it were
    // counted.
    const ExpenseAnalysis analysisBefore = awaitTask(api.expenseAnalysis(today.year(), 1, today.year(), today.month()));
    // The report may have no line for this operation, which counts as zero, so the comparison
    // works either way.
    const auto otherOut = [this, today] {
        for (const NameAmount &line : awaitTask(api.dailyReport(today)).byOperation)
            if (line.key == u"other_out")
                return line.amount;
        return Money();
    };
    const Money otherBefore = otherOut();

    AccountableDraft d;
    d.employeeId = 505;
    d.amount = Money::som(800000);
    d.purpose = QStringLiteral("Material olib kelish");
    d.dueDate = DemoFrame::midnight(today.addDays(5));
    d.account = FakeData::cashbox1();
    // Read straight from the ledger: the cash must really go down even though no expense appears.
    const Money cashBefore = ledger().balanceOf(orv::test::raw(), FakeData::cashbox1());
    const AccountableAdvance a = awaitTask(api.giveAccountable(d, testWriteKey(newKey())));
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()), cashBefore - Money::som(800000)) << "the cash leaves";
    // The separate operation type is what tells an advance from an expense or from other money
    // out.
    EXPECT_EQ(ledger().records(orv::test::raw()).back().operationType, OperationType::AdvanceOut);
    // Returns 100 000 of the 800 000, so the advance stays open and has both kinds of entry.
    awaitTask(api.returnAccountable(a.id, FakeData::cashbox1(), Money::som(100000), testWriteKey(newKey())));
    const MoneyRecord returned = ledger().records(orv::test::raw()).back();
    EXPECT_EQ(returned.operationType, OperationType::AdvanceReturnIn);
    // Its moves are the advance's: a storno of one would leave the advance's balance counting it.
    for (const MoneyRecord &move : {ledger().records(orv::test::raw())[ledger().records(orv::test::raw()).size() - 2], returned}) {
        // Checks the last two journal records, the one giving the money and the one returning part
        // of it. The accountant may reverse ordinary entries, so the refusal comes from their tie
        // to the advance.
        EXPECT_EQ(as(FakeData::kAccountantId,
                     [&] {
                         return refusal(api.storno(move.id, testWriteKey(newKey()), QStringLiteral("Xato kiritilgan")));
                     })
                      .code,
                  u"ACCOUNTABLE_ENTRY");
    }

    EXPECT_EQ(otherOut(), otherBefore) << "no \"Other expense\" today";
    EXPECT_EQ(monthsExpenses().totals.valueOr(QStringLiteral("amount"), Money()),
              expensesBefore.totals.valueOr(QStringLiteral("amount"), Money()));
    const ExpenseAnalysis analysisAfter = awaitTask(api.expenseAnalysis(today.year(), 1, today.year(), today.month()));
    // Paid and accrued are checked separately, because an advance could slip into one of them
    // without the other.
    EXPECT_EQ(analysisAfter.total.paid, analysisBefore.total.paid);
    EXPECT_EQ(analysisAfter.total.accrued, analysisBefore.total.accrued);
}

TEST_F(WholeEffect, ACollectionCaseStandsInTheBucketOfItsDays)
{
    ListQuery all(1, 100);
    // Asks for cases of every status, so the bucket rule is checked on more than the default
    // selection.
    all.filters.insert(QStringLiteral("status"), QStringLiteral("all"));
    const Paged<CollectionItem> cases = awaitTask(api.collections(all));
    ASSERT_FALSE(cases.rows.empty());
    // The buckets of the debts' ageing, by days overdue.
    const auto bucket = [](qint64 days) {
        // Each upper limit belongs to its own bucket: 7 days is d1_7 and 8 is d8_14, 60 days is
        // d31_60 and 61 is d61_plus.
        return days <= 7 ? "d1_7" : days <= 14 ? "d8_14" : days <= 30 ? "d15_30" : days <= 60 ? "d31_60" : "d61_plus";
    };
    for (const CollectionItem &c : cases.rows) {
        EXPECT_EQ(c.stage, QLatin1String(bucket(c.daysOverdue))) << c.customer.name.toStdString();
    }

    // Paying a case's older overdue orders moves it to the bucket of the one left: a case of more
    // than a week gets an order three days overdue, then everything older is paid.
    const CollectionItem *old = nullptr;
    // More than a week overdue means a bucket other than the first, so the move to d1_7 can be
    // seen.
    for (const CollectionItem &c : cases.rows)
        if (c.daysOverdue > 7) {
            old = &c;
            break;
        }
    ASSERT_NE(old, nullptr) << "the seed has a case more than a week overdue";
    const QDate today = frame().today();
    FakeOrder fresh;
    fresh.id = 870001;
    fresh.number = QStringLiteral("T-870001");
    fresh.custId = old->customer.id;
    fresh.date = today.addDays(-20);
    fresh.total = Money::som(1000000);
    fresh.due = today.addDays(-3);
    fresh.dueSource = QStringLiteral("auto");
    // Goes straight into the ledger, before the payments, so that the customer still has an
    // overdue order once the older ones are settled.
    frame().ledger.orders.push_back(fresh);
    // Loops over a copy because each payment changes the ledger's orders.
    for (const FakeOrder &o : std::vector<FakeOrder>(ledger().orders)) {
        // Leaves out other customers, the new order, settled orders, and those with no due date or
        // not yet overdue. An order due today is not overdue.
        if (o.custId != old->customer.id || o.id == fresh.id || !o.open().isPositive() || !o.due || *o.due >= today)
            continue;
        MoneyDraft pay;
        pay.operationType = OperationType::CustomerIn;
        pay.account = FakeData::bank3();
        pay.method = PayMethod::Bank;
        pay.amount = o.open();
        pay.date = today;
        pay.customerId = o.custId;
        // Names the order it pays, so the money cannot be spread by due date or reach the new
        // order.
        pay.allocations = {Allocation{o.id, o.number, pay.amount}};
        as(FakeData::kAccountantId, [&] { return awaitTask(api.createMoney(pay, testWriteKey(newKey()))); });
    }
    const CollectionItem after = awaitTask(api.collection(old->id));
    // Only the new order is overdue now, and it was due three days ago. The case is looked up by
    // its old id, so it must have moved bucket and not been replaced.
    EXPECT_EQ(after.daysOverdue, 3);
    EXPECT_EQ(after.stage.toStdString(), "d1_7");
}

TEST_F(WholeEffect, AllSuppliersAreListedSettledAndNewOnesIncluded)
{
    // A supplier without a single bill, the one most easily lost from a list built from debts.
    SupplierDraft draft;
    draft.name = QStringLiteral("Yangi Qogʻoz MChJ");
    const Counterparty made = awaitTask(api.createSupplier(draft));

    const Paged<SupplierDebt> all = awaitTask(api.supplierDebts(ListQuery(1, 100)));
    EXPECT_EQ(all.total, qint64(ledger().suppliers.size())) << "no filter: every supplier";
    Money owed;
    // Adding up the rows gives the full debt only if the page of 100 holds every supplier.
    for (const SupplierDebt &row : all.rows)
        owed += row.debt;
    EXPECT_EQ(all.totals.valueOr(QStringLiteral("debt"), Money()), owed);
    EXPECT_EQ(*awaitTask(api.dashboard(std::nullopt)).suppliersDebt, owed) << "settled ones add nothing";

    ListQuery byName(1, 25);
    byName.search = QStringLiteral("Yangi Qogʻoz");
    const Paged<SupplierDebt> found = awaitTask(api.supplierDebts(byName));
    // Must stop the test, because the next lines read the first row.
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].supplier.id, made.id);
    EXPECT_EQ(found.rows[0].debt, Money());

    // Listing every supplier by default must not weaken the filter: a settled one has nothing
    // overdue and may not appear here.
    ListQuery overdue(1, 100);
    overdue.filters.insert(QStringLiteral("due_state"), QStringLiteral("overdue"));
    for (const SupplierDebt &row : awaitTask(api.supplierDebts(overdue)).rows) {
        EXPECT_TRUE(row.overdue.isPositive()) << row.supplier.name.toStdString();
    }
}

} // namespace whole_effect_test
