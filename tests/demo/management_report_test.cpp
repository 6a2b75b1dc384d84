// The demo's management report over books narrowed to one customer: debts at the period's edges,
// receipts without cancelled payments, refunds raising the debt, the manager's commission and DSO.
#include "money/firm_clock.h"
#include "api/demo/demo_pack_state.h"
#include "demo_raw_key.h"
#include "api/demo/demo_receivables_api.h"
#include "api/models/cash_reports.h"
#include "api/models/finance_release.h"
#include "demo_fixture.h"


namespace management_report_test {

using namespace orv;
using namespace orv::test;

class DemoManagementReport : public DemoTest
{
protected:
    static constexpr qint64 kCustomer = 995;
    const QDate from{2026, 3, 1};
    const QDate to{2026, 3, 10};

    void SetUp() override
    {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = kCustomer;
        c.name = QStringLiteral("Hisobot Mijoz");
        frame().ledger.customers = {c};
        frame().ledger.orders.clear();
        addOrder(99501, QDate(2026, 2, 20), 2000000);
        addOrder(99502, QDate(2026, 3, 5), 3000000);
        manager = ledger().employees.at(2).name;
        frame().ledger.customerManager = {{kCustomer, manager}};

        pay(OperationType::CustomerIn, 1000000, QDate(2026, 3, 6));
        const MoneyRecord cancelled = pay(OperationType::CustomerIn, 400000, QDate(2026, 3, 7));
        frame().ledger.reverse(orv::test::raw(), cancelled.id, QStringLiteral("Xato"), firmMoment(QDate(2026, 3, 9), QTime(12, 0)));
        pay(OperationType::CustomerRefund, 100000, QDate(2026, 3, 8));
        // The payment settled 1 000 000 of the March order.
        frame().ledger.orders.back().paid = Money::som(1000000);
    }
    void addOrder(qint64 id, QDate date, qint64 total)
    {
        FakeOrder o;
        o.id = id;
        o.number = QStringLiteral("T-") + QString::number(id);
        o.custId = kCustomer;
        o.date = date;
        o.total = Money::som(total);
        frame().ledger.orders.push_back(o);
    }
    MoneyRecord pay(OperationType type, qint64 som, QDate date)
    {
        PostingExtras x;
        CounterpartyRef ref;
        ref.type = CounterpartyType::Customer;
        ref.id = kCustomer;
        x.counterparty = ref;
        x.method = PayMethod::Click;
        return frame().ledger.addRecord(orv::test::raw(), FakeData::bank3(), Money::som(som), QStringLiteral("t"), date, type, x);
    }
    QString manager;
};

TEST_F(DemoManagementReport, DebtsReceiptsCommissionAndDso)
{
    const ManagementReport r = awaitTask(api.managementReport(from, to));
    ASSERT_EQ(r.byCustomer.size(), 1u);
    const CustomerDynamicsRow &c = r.byCustomer[0];
    EXPECT_EQ(c.debtStart, Money::som(2000000));
    // Orders 5 000 000, less the payment, plus the refund; the cancelled payment counts for nothing.
    EXPECT_EQ(c.debtEnd, Money::som(4100000));
    EXPECT_EQ(c.receipts, Money::som(1000000));
    EXPECT_EQ(r.sales, Money::som(3000000));

    ASSERT_EQ(r.byManager.size(), 1u);
    ASSERT_TRUE(r.byManager[0].manager);
    EXPECT_EQ(r.byManager[0].manager->name, manager);
    EXPECT_EQ(r.byManager[0].orders, 1);
    // The manager's bonus on the period's orders: 3 % of the 1 000 000 paid of them, the bonuses
    // page's rate and base.
    EXPECT_EQ(r.byManager[0].commission, Money::som(30000));
    EXPECT_FALSE(r.byManager[0].commissionHidden);

    // Average debt 3 050 000 over sales of 3 000 000 for 10 days: 10.17 → 10.2.
    EXPECT_EQ(r.dso.days, 10);
    EXPECT_EQ(r.dso.avgAr, Money::som(3050000));
    EXPECT_EQ(r.dso.creditSales, Money::som(3000000));
    EXPECT_EQ(r.dso.value, QStringLiteral("10.2"));
}

TEST_F(DemoManagementReport, ANettingLowersTheDebtFromItsDayUntilItIsReversed)
{
    // 500 000 of the March order netted on 9 March: the debt at the period's end is the debt list's.
    Netting n;
    n.id = 7701;
    n.customer.id = kCustomer;
    n.amount = Money::som(500000);
    n.date = DemoFrame::midnight(QDate(2026, 3, 9));
    frame().pack.nettings.push_back(n);
    frame().pack.nettingShares[n.id] = {DemoNettingShare{QStringLiteral("order"), 99502, Money::som(500000)}};

    const struct
    {
        QDate to;
        qint64 debtEnd;
    } cases[] = {{QDate(2026, 3, 8), 4100000}, {QDate(2026, 3, 9), 3600000}, {to, 3600000}};
    for (const auto &c : cases) {
        const ManagementReport r = awaitTask(api.managementReport(from, c.to));
        ASSERT_EQ(r.byCustomer.size(), 1u);
        EXPECT_EQ(r.byCustomer[0].debtEnd, Money::som(c.debtEnd)) << c.to.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(r.byManager.size(), 1u);
        EXPECT_EQ(r.byManager[0].debt, Money::som(c.debtEnd));
    }

    // Reversed, the netting settles nothing any more.
    frame().pack.nettingShares.erase(n.id);
    EXPECT_EQ(awaitTask(api.managementReport(from, to)).byCustomer.at(0).debtEnd, Money::som(4100000));
}

TEST_F(DemoManagementReport, APeriodWithoutSalesHasNoDso)
{
    const ManagementReport r = awaitTask(api.managementReport(QDate(2026, 3, 6), QDate(2026, 3, 6)));
    EXPECT_EQ(r.dso.days, 1);
    EXPECT_FALSE(r.dso.value);
    EXPECT_EQ(r.dso.note, QStringLiteral("Davrda nasiya sotuv yoʻq — hisoblanmaydi"));
    ASSERT_FALSE(r.byMethod.empty());
    const auto click = std::find_if(r.byMethod.begin(), r.byMethod.end(),
                                    [](const MethodReceiptRow &m) { return m.method == u"click"; });
    ASSERT_NE(click, r.byMethod.end());
    EXPECT_EQ(click->label, QStringLiteral("Click"));
    EXPECT_GE(click->amount, Money::som(1000000));

    EXPECT_EQ(refusal(api.managementReport(QDate(), to)).status, 422);
    frame().currentUserId = FakeData::kCashierId;
    EXPECT_EQ(refusal(api.managementReport(from, to)).status, 403);
}

} // namespace management_report_test

namespace management_report_test {

// The seed's books with a February payment reversed in March: the monthly cash report counts the money as
// it moved (the storno on its own day takes the payment back in March), the management report counts
// the payments that stand (a reversed one in no period). Each figure recomputed from the raw records by
// what its screen says it counts; the two differ by the reversed payment exactly.
class DemoReceiptsTwoWays : public DemoTest
{};

TEST_F(DemoReceiptsTwoWays, EachReportsReceiptsAreWhatItSaysItCounts)
{
    const QDate today(2026, 3, 18);
    const FakeOrder *order = nullptr;
    for (const FakeOrder &o : ledger().orders)
        if (!order && o.date.month() == 2 && o.open() > Money::som(100000))
            order = &o;
    ASSERT_TRUE(order);
    MoneyDraft paid;
    paid.operationType = OperationType::CustomerIn;
    paid.account = FakeData::bank3();
    paid.method = PayMethod::Bank;
    paid.amount = Money::som(5680000);
    paid.date = QDate(2026, 2, 25);
    paid.customerId = order->custId;
    const MoneyRecord payment = awaitTask(api.createMoney(paid, testWriteKey(QStringLiteral("feb-in"))));
    awaitTask(api.storno(payment.id, testWriteKey(QStringLiteral("mar-storno")), QStringLiteral("Xato mijoz")));

    Money moved, standing;
    for (const MoneyRecord &r : ledger().records(raw())) {
        const QDate day = r.date.date();
        if (r.operationType != OperationType::CustomerIn || day.month() != 3 || day.year() != 2026)
            continue;
        moved += r.amount; // a reversal carries its minus
        if (r.status == MoneyStatus::Posted)
            standing += r.amount;
    }
    Money monthLine;
    for (const NameAmount &l : awaitTask(api.monthlyReport(2026, 3)).byOperation)
        if (l.key == u"customer_in")
            monthLine = l.amount;
    const ManagementReport mgr = awaitTask(api.managementReport(QDate(2026, 3, 1), today));
    EXPECT_EQ(monthLine, moved) << "the cash report: money in as it moved, the storno on its day";
    EXPECT_EQ(mgr.receipts, standing) << "the management report: the payments that stand";
    EXPECT_EQ(standing - moved, paid.amount) << "apart by the February payment reversed in March";
}

} // namespace management_report_test
