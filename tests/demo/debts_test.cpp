// The demo's debts: customer and supplier lists and details, the order list, the aging report and
// changes of an order's due date, over small customers and suppliers added to the seeded books.
#include "api/models/debts.h"
#include "demo_fixture.h"
#include "write_keys.h"

namespace debts_test {

using namespace orv;
using namespace orv::test;

// Each test writes small customers, suppliers, orders or bills straight into the demo ledger, then
// reads them back through the same API calls the screens use and checks the derived figures.
// GoogleTest builds a new fixture for every test, so rows added here do not reach the next one.
// The helpers create the input and a search that narrows a list to it; the demo server does the
// debt, ageing and due-state arithmetic from those rows and the fixed clock.
class DemoDebts : public DemoTest
{
protected:
    // Must stay the same day as the fixture clock, which starts at 18 March 2026, 10:30. Due dates
    // are counted from this value while the server judges them by its clock, so moving one without
    // the other shifts every expected bucket.
    const QDate today{2026, 3, 18};

    void addCustomer(qint64 id, const char *name)
    {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = id;
        c.name = QString::fromUtf8(name);
        frame().ledger.customers.push_back(c);
    }
    // Returns a reference to the stored order, not a copy. Take what you need from it before
    // adding another order, since growing the container may move its elements.
    FakeOrder &addOrder(qint64 custId, qint64 total, qint64 paid, std::optional<int> dueInDays)
    {
        FakeOrder o;
        // The id grows with the list, so orders added one after another get different ids: with 40
        // orders present the next is 90040, then 90041.
        o.id = 90000 + qint64(frame().ledger.orders.size());
        o.number = QStringLiteral("T-") + QString::number(o.id);
        o.custId = custId;
        // Ninety days back keeps the order date before every due date used here, the earliest
        // being 61 days ago.
        o.date = today.addDays(-90);
        o.total = Money::som(total);
        o.paid = Money::som(paid);
        // This tests whether a number was given, not its value: 0 means due today, while nullopt
        // leaves the order undated with the source "unknown".
        if (dueInDays)
            o.due = today.addDays(*dueInDays);
        o.dueSource = dueInDays ? QStringLiteral("auto") : QStringLiteral("unknown");
        frame().ledger.orders.push_back(o);
        return frame().ledger.orders.back();
    }
    ListQuery search(const char *text)
    {
        ListQuery q(1, 100);
        q.search = QString::fromUtf8(text);
        return q;
    }
};

// An overpayment is split differently at the two levels. With 1000 billed and 1500 paid, the
// customer's row shows debt 0 and advance 500, while the order itself keeps the signed debt of
// -500.
TEST_F(DemoDebts, OverpaidOnlyCustomerHoldsAnAdvance)
{
    addCustomer(900, "Qurbon Avans");
    addOrder(900, 1000, 1500, 5);
    ListQuery q = search("Qurbon Avans");
    q.filters.insert(QStringLiteral("has_advance"), QStringLiteral("1"));
    const Paged<CustomerDebt> page = awaitTask(api.customerDebts(q));
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].debt, Money());
    EXPECT_EQ(page.rows[0].advance, Money::som(500));
    EXPECT_EQ(page.counts.value(QStringLiteral("customers")), 1);

    const CustomerDebtDetail detail = awaitTask(api.customerDebt(900));
    ASSERT_EQ(detail.orders.size(), 1u);
    EXPECT_EQ(detail.orders[0].paymentStatus, SettleStatus::Overpaid);
    EXPECT_EQ(detail.orders[0].dueState, DueState::NotDue);
    EXPECT_EQ(detail.orders[0].debt, -Money::som(500));
}

// The order's due date passed three days ago, but it is paid in full, so lateness alone must not
// put the customer in the list. The detail still answers for such a customer, with zeros.
TEST_F(DemoDebts, SettledCustomerIsNotListedAndHasAZeroSummary)
{
    addCustomer(901, "Toʻla Toʻlovchi");
    addOrder(901, 1000, 1000, -3);
    EXPECT_TRUE(awaitTask(api.customerDebts(search("Toʻla Toʻlovchi"))).rows.empty());
    const CustomerDebtDetail detail = awaitTask(api.customerDebt(901));
    EXPECT_EQ(detail.summary.customer.id, 901);
    EXPECT_EQ(detail.summary.debt, Money());
    EXPECT_FALSE(detail.summary.creditLimit);
    // All eight buckets are present even when nothing is owed, so a reader of the detail need not
    // handle missing keys.
    EXPECT_EQ(detail.aging.size(), 8u);
    for (const auto &[key, amount] : detail.aging)
        EXPECT_EQ(amount, Money()) << key.toStdString();
    EXPECT_EQ(detail.orders.at(0).paymentStatus, SettleStatus::Paid);
}

// The cases stand on both edges of the closed ranges, such as 1 and 7 days late for d1_7, then 8
// for d8_14. Amounts are successive powers of two, so a bucket's sum tells exactly which orders
// fell into it: d1_7 must be 4 + 8 = 12, and an order in the wrong bucket cannot cancel out.
TEST_F(DemoDebts, AgesFallIntoTheirBuckets)
{
    addCustomer(902, "Yosh Tekshiruv");
    const struct
    {
        std::optional<int> dueInDays;
        qint64 amount;
        const char *bucket;
        DueState state;
        qint64 daysOverdue;
    } cases[] = {
        {1, 1, "not_due", DueState::NotDue, 0},         {0, 2, "today", DueState::DueToday, 0},
        {-1, 4, "d1_7", DueState::Overdue, 1},          {-7, 8, "d1_7", DueState::Overdue, 7},
        {-8, 16, "d8_14", DueState::Overdue, 8},        {-14, 32, "d8_14", DueState::Overdue, 14},
        {-15, 64, "d15_30", DueState::Overdue, 15},     {-30, 128, "d15_30", DueState::Overdue, 30},
        {-31, 256, "d31_60", DueState::Overdue, 31},    {-60, 512, "d31_60", DueState::Overdue, 60},
        {-61, 1024, "d61_plus", DueState::Overdue, 61}, {std::nullopt, 2048, "unknown", DueState::Unknown, 0},
    };
    std::map<QString, Money> expected;
    for (const auto &c : cases) {
        addOrder(902, c.amount, 0, c.dueInDays);
        // The map starts each bucket at zero, so two cases naming the same bucket add up.
        expected[QString::fromLatin1(c.bucket)] += Money::som(c.amount);
    }
    const CustomerDebtDetail detail = awaitTask(api.customerDebt(902));
    QStringList keys;
    for (const auto &entry : detail.aging)
        keys.append(entry.first);
    // Comparing the lists checks the order of the buckets as well as their names.
    EXPECT_EQ(keys, Aging::currentKeys());
    for (const QString &key : Aging::currentKeys())
        EXPECT_EQ(detail.aging.value(key), expected[key]) << key.toStdString();
    for (const auto &c : cases) {
        // The total identifies the order because no two cases share an amount.
        const auto order = std::find_if(detail.orders.begin(), detail.orders.end(),
                                        [&c](const DebtOrder &o) { return o.total == Money::som(c.amount); });
        ASSERT_NE(order, detail.orders.end());
        EXPECT_EQ(order->dueState, c.state) << c.amount;
        EXPECT_EQ(order->daysOverdue, c.daysOverdue) << c.amount;
    }
    EXPECT_EQ(detail.summary.daysOverdueMax, 61);
    // All twelve orders count towards the debt, the undated one included: 1 + 2 + 4 and so on up
    // to 2048 gives 4095.
    EXPECT_EQ(detail.summary.debt, Money::som(4095));
    // Leaves out 1 (due tomorrow), 2 (due today) and 2048 (undated), which makes 2044. An order
    // due today is not overdue yet.
    EXPECT_EQ(detail.summary.overdue, Money::som(4 + 8 + 16 + 32 + 64 + 128 + 256 + 512 + 1024));
    // The next due date looks forward from today, inclusive: the earlier dates already missed do
    // not count, and today comes before tomorrow's order.
    EXPECT_EQ(detail.summary.nextDueDate, DemoFrame::midnight(today));

    // The aging report agrees, and its meta carries the bucket totals as decimal texts.
    const Paged<AgingRow> aging = awaitTask(api.agingReport(search("Yosh Tekshiruv"), today));
    ASSERT_EQ(aging.rows.size(), 1u);
    EXPECT_EQ(aging.rows[0].total, Money::som(4095));
    for (const QString &key : Aging::currentKeys())
        EXPECT_EQ(aging.rows[0].bucket(key), expected[key]) << key.toStdString();
    EXPECT_EQ(aging.meta["totals"]["total"], "4095.00");
    EXPECT_EQ(aging.meta["totals"]["aging_buckets"]["d61_plus"], "1024.00");
    EXPECT_EQ(aging.asOf, DemoFrame::midnight(today));

    // As of a past day, an order due after it is not due yet.
    const Paged<AgingRow> earlier = awaitTask(api.agingReport(search("Yosh Tekshiruv"), today.addDays(-2)));
    // Seen from 16 March, the orders due on the 17th, 18th and 19th all lie ahead, so 1 + 2 + 4 =
    // 7. The one due on 11 March is already late.
    EXPECT_EQ(earlier.rows[0].bucket(QStringLiteral("not_due")), Money::som(1 + 2 + 4));
}

TEST_F(DemoDebts, SortsKeepTiesInCatalogueOrder)
{
    addCustomer(903, "Teng Bir");
    addCustomer(904, "Teng Ikki");
    // The order of customer 904 goes in first on purpose. Both owe 777, so a tie settled by order
    // position would put 904 on top, while the customer list puts 903 first.
    addOrder(904, 777, 0, -5);
    addOrder(903, 777, 0, -9);
    const Paged<CustomerDebt> byDebt = awaitTask(api.customerDebts(search("Teng")));
    ASSERT_EQ(byDebt.rows.size(), 2u);
    EXPECT_EQ(byDebt.rows[0].customer.id, 903);

    ListQuery q = search("Teng");
    q.sort = QStringLiteral("-days_overdue");
    EXPECT_EQ(awaitTask(api.customerDebts(q)).rows[0].customer.id, 903);
    q.sort = QStringLiteral("name");
    EXPECT_EQ(awaitTask(api.customerDebts(q)).rows[0].customer.id, 903);

    ListQuery all(1, 100);
    all.sort = QStringLiteral("-days_overdue");
    const Paged<CustomerDebt> everyone = awaitTask(api.customerDebts(all));
    // Starting at 1 compares each row with the one before it and is safe on an empty page, where a
    // bound of size minus one would wrap around.
    for (std::size_t i = 1; i < everyone.rows.size(); ++i)
        EXPECT_GE(everyone.rows[i - 1].daysOverdueMax, everyone.rows[i].daysOverdueMax);
    all.sort = QStringLiteral("name");
    const Paged<CustomerDebt> named = awaitTask(api.customerDebts(all));
    for (std::size_t i = 1; i < named.rows.size(); ++i)
        EXPECT_FALSE(named.rows[i].customer.name < named.rows[i - 1].customer.name);
}

// The settled order has the earliest due date, so it would lead the list if the payment filter
// failed. The remaining debts are 300, 150 and 100, and the total of 550 counts what is left to
// pay, not the order amounts.
TEST_F(DemoDebts, OpenOrdersOfACustomerEarliestDueFirst)
{
    addCustomer(905, "Buyurtmachi");
    addOrder(905, 100, 0, std::nullopt);
    addOrder(905, 200, 50, 10);
    addOrder(905, 300, 0, -4);
    addOrder(905, 400, 400, -20);
    ListQuery q(1, 50);
    q.filters.insert(QStringLiteral("customer_id"), QStringLiteral("905"));
    q.filters.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid,partial"));
    const Paged<DebtOrder> open = awaitTask(api.debtOrders(q));
    ASSERT_EQ(open.rows.size(), 3u);
    EXPECT_EQ(open.rows[0].total, Money::som(300));
    EXPECT_EQ(open.rows[1].total, Money::som(200));
    EXPECT_EQ(open.rows[2].total, Money::som(100)) << "undated last";
    EXPECT_EQ(open.totals.value(QStringLiteral("debt")), Money::som(550));

    // Setting the same key again replaces the payment filter, while the customer filter stays in
    // force.
    q.filters.insert(QStringLiteral("payment_status"), QStringLiteral("paid,overpaid"));
    const Paged<DebtOrder> settled = awaitTask(api.debtOrders(q));
    ASSERT_EQ(settled.rows.size(), 1u);
    EXPECT_EQ(settled.rows[0].paymentStatus, SettleStatus::Paid);
}

// A bill without a due date counts in full towards the debt, 5000 - 1200 = 3800, but can never be
// overdue or supply a next due date, so the row's state is Unknown.
TEST_F(DemoDebts, SupplierWithAnUndatedBillOnly)
{
    Counterparty s;
    s.type = CounterpartyType::Supplier;
    s.id = 950;
    s.name = QStringLiteral("Sanasiz Hisob");
    frame().ledger.suppliers.push_back(s);
    FakeExpense bill;
    bill.id = 99001;
    bill.suppId = 950;
    bill.total = Money::som(5000);
    bill.paid = Money::som(1200);
    bill.date = today;
    frame().ledger.expenses.push_back(bill);
    ListQuery q(1, 50);
    q.search = QStringLiteral("Sanasiz");
    const Paged<SupplierDebt> page = awaitTask(api.supplierDebts(q));
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].debt, Money::som(3800));
    EXPECT_EQ(page.rows[0].unpaidExpenses, Money::som(3800));
    EXPECT_EQ(page.rows[0].overdue, Money());
    EXPECT_FALSE(page.rows[0].nextDueDate);
    EXPECT_EQ(page.rows[0].dueState(), DueState::Unknown);

    const SupplierDebtDetail detail = awaitTask(api.supplierDebt(950));
    EXPECT_TRUE(detail.pos.empty());
    ASSERT_EQ(detail.expenses.size(), 1u);
    EXPECT_FALSE(detail.expenses[0].dueDate);

    const Paged<SupplierDebt> all = awaitTask(api.supplierDebts(ListQuery(1, 100)));
    for (std::size_t i = 1; i < all.rows.size(); ++i) {
        const SupplierDebt &a = all.rows[i - 1];
        const SupplierDebt &b = all.rows[i];
        // The larger overdue amount comes first, and the debt decides between equal ones.
        EXPECT_TRUE(a.overdue > b.overdue || (a.overdue == b.overdue && a.debt >= b.debt));
    }
}

// A supplier's card reads the same figures as its row of the list, a supplier with nothing owed too:
// what was received and paid does not vanish once the debt is settled.
TEST_F(DemoDebts, ASupplierCardShowsItsRowOfTheList)
{
    const Paged<SupplierDebt> all = awaitTask(api.supplierDebts(ListQuery(1, 200)));
    bool settledSeen = false;
    for (const SupplierDebt &row : all.rows) {
        const SupplierDebtDetail card = awaitTask(api.supplierDebt(row.supplier.id));
        SCOPED_TRACE(row.supplier.name.toStdString());
        EXPECT_EQ(card.summary.received, row.received);
        EXPECT_EQ(card.summary.paid, row.paid);
        EXPECT_EQ(card.summary.debt, row.debt);
        // Remembers whether some row had goods received and nothing owed. Without such a row the
        // comparisons above would pass without testing the settled case.
        settledSeen = settledSeen || (row.debt.isZero() && row.received.isPositive());
    }
    EXPECT_TRUE(settledSeen) << "the seed holds a supplier with nothing owed";
}

TEST_F(DemoDebts, DueDateChangeNeedsAReasonAndIsKeptOnce)
{
    addCustomer(906, "Muddat Oʻzgardi");
    // Copies the id at once instead of holding the reference to the order.
    const qint64 id = addOrder(906, 1000, 0, -10).id;
    // The padding does not count towards the length: "abc   " has three characters that matter and
    // is refused.
    const ApiError shortReason = refusal(api.changePaymentDue(
        id, today.addDays(5), testWriteKey(QStringLiteral("k1")), QStringLiteral("abc   ")));
    EXPECT_EQ(shortReason.code, u"REASON_REQUIRED");
    EXPECT_EQ(shortReason.status, 422);
    EXPECT_TRUE(shortReason.message.isEmpty());
    EXPECT_EQ(fieldErrors(shortReason, QStringLiteral("reason")), QStringList{QStringLiteral("Sababni yozing")});
    EXPECT_TRUE(awaitTask(api.paymentDueHistory(id)).empty());

    // The same key works after the refusal, so a refused change does not use it up.
    const DebtOrder moved = awaitTask(api.changePaymentDue(
        id, today.addDays(5), testWriteKey(QStringLiteral("k1")), QStringLiteral(" abcde ")));
    EXPECT_EQ(moved.dueSource, u"manual");
    EXPECT_EQ(moved.dueState, DueState::NotDue);
    // An exact repeat under the same key succeeds but records no second change.
    awaitTask(api.changePaymentDue(id, today.addDays(5), testWriteKey(QStringLiteral("k1")),
                                   QStringLiteral(" abcde ")));
    awaitTask(api.changePaymentDue(id, today.addDays(9), testWriteKey(QStringLiteral("k2")),
                                   QStringLiteral("ikkinchi")));
    const std::vector<DueChange> history = awaitTask(api.paymentDueHistory(id));
    ASSERT_EQ(history.size(), 2u) << "the replayed key added nothing";
    EXPECT_EQ(history[0].reason, u"ikkinchi");
    // History runs newest first, and the reason is kept with its spaces although they are ignored
    // when its length is judged.
    EXPECT_EQ(history[1].reason, u" abcde ");
    EXPECT_EQ(history[1].oldDate, DemoFrame::midnight(today.addDays(-10)));
    EXPECT_EQ(history[1].changedBy, ledger().accountantName());

    const Paged<CustomerDebt> row = awaitTask(api.customerDebts(search("Muddat Oʻzgardi")));
    ASSERT_EQ(row.rows.size(), 1u);
    // The order was ten days late; with its date moved ahead, the whole 1000 passes from overdue
    // to not due.
    EXPECT_EQ(row.rows[0].overdue, Money());
    EXPECT_EQ(row.rows[0].notDue, Money::som(1000));
}

TEST_F(DemoDebts, UnknownIdsAreRefusedAndChangeNothing)
{
    const std::size_t orders = ledger().orders.size();
    EXPECT_EQ(refusal(api.customerDebt(77)).code, u"NOT_FOUND");
    EXPECT_EQ(refusal(api.supplierDebt(77)).code, u"NOT_FOUND");
    EXPECT_EQ(refusal(api.paymentDueHistory(77)).code, u"NOT_FOUND");
    EXPECT_EQ(refusal(api.changePaymentDue(77, today, testWriteKey(QStringLiteral("k")),
                                           QStringLiteral("sabab bor")))
                  .status,
              404);
    EXPECT_EQ(ledger().orders.size(), orders);
    // Page 99 at 25 rows would begin at row 2451, past the end. That is an empty page rather than
    // an error, and the total still counts the whole list.
    const Paged<CustomerDebt> far = awaitTask(api.customerDebts(ListQuery(99, 25)));
    EXPECT_TRUE(far.rows.empty());
    EXPECT_GT(far.total, 0);
}

// The injected error is used up by the first call to that operation, so the identical second call
// must succeed.
TEST_F(DemoDebts, InjectedErrorComesOnce)
{
    frame().inject(QStringLiteral("customer_debts"), ApiError(QStringLiteral("BOOM"), QString(), 500));
    EXPECT_EQ(refusal(api.customerDebts(ListQuery())).code, u"BOOM");
    EXPECT_NO_THROW(awaitTask(api.customerDebts(ListQuery())));
}

} // namespace debts_test
