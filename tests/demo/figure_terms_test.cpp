// What each figure of the demo's reads counts, recomputed from the raw books: the payroll month's
// terms (accrued − deductions − advance applied − paid = to pay) and its net, the payroll fund's "paid"
// as one figure by month and by department, the management report's cut customer list with the
// totals of all customers, the collections stage of the days shown, a supplier found by name whatever
// its debt, and the dashboard's open shifts counted on the cashboxes it shows.
#include "api/demo/demo_receivables_api.h"
#include "api/models/collections.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/finance_release.h"
#include "api/models/payroll.h"
#include "demo_fixture.h"

#include <map>

namespace figure_terms_test {

using namespace orv;
using namespace orv::test;

class DemoFigureTerms : public DemoTest
{
protected:
    const QDate today{2026, 3, 18};

    // 2 % of the accrual in whole soʻm (half away from zero), cut down to a multiple of 1 000 soʻm.
    static Money twoPercentCut(const Money &accrued)
    {
        // Whole soʻm of 2 %: tiyin × 2 / 10 000, rounded half up (accruals are positive).
        const BigInt whole = (accrued.minor() * 2 + 5000) / 10000;
        return Money::fromMinor((whole - whole % 1000) * 100);
    }
};

// The month's page totals read as one subtraction, and each of its terms is the raw rows' sum.
TEST_F(DemoFigureTerms, PayrollMonthTermsAddUpToWhatIsLeftToPay)
{
    for (int month : {1, 2, 3}) {
        Money accrued, deductions, paid;
        qint64 rows = 0;
        for (const FakePayroll &p : ledger().payroll) {
            if (p.year != 2026 || p.month != month)
                continue;
            ++rows;
            accrued += p.accrued;
            deductions += twoPercentCut(p.accrued);
            paid += p.paid;
        }
        ASSERT_GT(rows, 0) << month;
        const Paged<PayrollRow> page = awaitTask(api.payrollMonth(2026, month, ListQuery(1, 100)));
        ASSERT_EQ(qint64(page.rows.size()), rows);
        const auto total = [&page](const char *key) { return page.totals.value(QString::fromLatin1(key)); };
        EXPECT_EQ(total("accrued"), accrued) << month;
        EXPECT_EQ(total("deductions"), deductions) << month;
        EXPECT_EQ(total("net"), accrued - deductions) << month;
        EXPECT_EQ(total("paid"), paid) << month;
        ASSERT_TRUE(total("advance_applied") && total("remaining"));
        EXPECT_EQ(accrued - deductions - *total("advance_applied") - paid, *total("remaining")) << month;
        for (const PayrollRow &r : page.rows) {
            EXPECT_EQ(r.net(), *r.accrued - *r.deductions);
            EXPECT_EQ(*r.net() - *r.advanceApplied - *r.paid, *r.remaining) << r.employee.name.toStdString();
        }
    }
}

// The year's "paid" is the salaries paid out, month by month; a department's "paid" is what its
// salaries were settled with, the advances set against them included, so each department reads
// net − paid = to pay. The fund's totals are the server's documented ones: no total of the advances
// applied beside "advances" (given in the year).
TEST_F(DemoFigureTerms, PayrollFundPaidByMonthAndByDepartment)
{
    Money paid;
    for (const FakePayroll &p : ledger().payroll)
        if (p.year == 2026)
            paid += p.paid;
    ASSERT_TRUE(paid.isPositive());
    const PayrollFund fund = awaitTask(api.payrollFund(2026));
    Money monthsPaid, monthsApplied, departmentsPaid;
    for (const PayrollMonth &m : fund.months) {
        monthsPaid += *m.paid;
        monthsApplied += *m.advanceApplied;
    }
    ASSERT_TRUE(monthsApplied.isPositive()) << "the seed sets advances against salaries";
    for (const FundDepartment &dep : fund.byDepartment) {
        departmentsPaid += *dep.paid;
        EXPECT_EQ(*dep.net - *dep.paid, *dep.remaining) << dep.name.toStdString();
    }
    EXPECT_EQ(fund.totals.value(QStringLiteral("paid")), paid);
    EXPECT_EQ(monthsPaid, paid);
    EXPECT_EQ(departmentsPaid, paid + monthsApplied);
    EXPECT_FALSE(fund.totals.contains(QStringLiteral("advance_applied")));
}

class DemoManagementCut : public DemoFigureTerms
{
protected:
    static constexpr int kCustomers = 20;

    // Twenty customers, each with one order of the period: customer i owes (i + 1) million and paid
    // 100 000 of it in the period; their totals are the test's own sums.
    void SetUp() override
    {
        FakeData &books = frame().ledger;
        books.customers.clear();
        books.orders.clear();
        books.customerManager.clear();
        for (int i = 0; i < kCustomers; ++i) {
            Counterparty c;
            c.type = CounterpartyType::Customer;
            c.id = 7000 + i;
            c.name = QStringLiteral("Mijoz %1").arg(i);
            books.customers.push_back(c);
            FakeOrder o;
            o.id = 70000 + i;
            o.number = QStringLiteral("K-%1").arg(i);
            o.custId = c.id;
            o.date = QDate(2026, 3, 2);
            o.total = Money::som((i + 1) * 1000000);
            books.orders.push_back(o);
            PostingExtras x;
            CounterpartyRef ref;
            ref.type = CounterpartyType::Customer;
            ref.id = c.id;
            x.counterparty = ref;
            x.method = PayMethod::Cash;
            books.addRecord(orv::test::raw(), FakeData::bank3(), Money::som(100000), QStringLiteral("t"), QDate(2026, 3, 5),
                            OperationType::CustomerIn, x);
            endDebt += Money::som((i + 1) * 1000000 - 100000);
            receipts += Money::som(100000);
        }
    }
    // Nothing was owed before the period's orders.
    const Money startDebt;
    Money endDebt, receipts;
};

// The customer breakdown keeps the fifteen largest debts and says how many customers there were; the
// report's totals are every customer's.
TEST_F(DemoManagementCut, CutCustomerListCarriesTheCountAndTheTotalsOfAll)
{
    const ManagementReport r = awaitTask(api.managementReport(QDate(2026, 3, 1), QDate(2026, 3, 10)));
    ASSERT_EQ(r.byCustomer.size(), 15u);
    EXPECT_EQ(r.customersTotal, kCustomers);
    EXPECT_EQ(r.receipts, receipts);
    EXPECT_EQ(r.debtStart, startDebt);
    EXPECT_EQ(r.debtEnd, endDebt);
    Money shown;
    for (const CustomerDynamicsRow &c : r.byCustomer)
        shown += c.debtEnd;
    // The five smallest debts (1..5 million less the 100 000 paid) are the part the list leaves out.
    Money left;
    for (int i = 0; i < 5; ++i)
        left += Money::som((i + 1) * 1000000 - 100000);
    EXPECT_EQ(shown + left, endDebt);
    // The managers' debts are the same debts at the end, added up by manager.
    Money managers;
    for (const ManagerFinanceRow &m : r.byManager)
        managers += m.debt;
    EXPECT_EQ(managers, endDebt);
}

// The stage of a case is the ageing bucket of the days it shows, also after the books moved them.
TEST_F(DemoFigureTerms, CollectionStageFollowsTheDaysOverdue)
{
    const Paged<CollectionItem> before = awaitTask(api.collections(ListQuery(1, 100)));
    ASSERT_FALSE(before.rows.empty());
    const qint64 customer = before.rows.front().customer.id;
    // Every open order of that customer falls due nine days ago: the oldest payment is nine days late.
    for (FakeOrder &o : frame().ledger.orders)
        if (o.custId == customer && o.total > o.paid)
            o.due = today.addDays(-9);
    const Paged<CollectionItem> after = awaitTask(api.collections(ListQuery(1, 100)));
    const auto found = std::find_if(after.rows.begin(), after.rows.end(),
                                    [customer](const CollectionItem &c) { return c.customer.id == customer; });
    ASSERT_NE(found, after.rows.end());
    EXPECT_EQ(found->daysOverdue, 9);
    EXPECT_EQ(found->stage, u"d8_14");
    // Every case: its stage is the bucket of its days, by the table 1–7, 8–14, 15–30, 31–60, 61+.
    const auto bucket = [](qint64 days) {
        const std::pair<qint64, const char *> limits[] = {{7, "d1_7"}, {14, "d8_14"}, {30, "d15_30"}, {60, "d31_60"}};
        for (const auto &[limit, code] : limits)
            if (days <= limit)
                return QString::fromLatin1(code);
        return QStringLiteral("d61_plus");
    };
    for (const CollectionItem &c : after.rows)
        EXPECT_EQ(c.stage, bucket(c.daysOverdue)) << c.customer.name.toStdString();
}

// A supplier that owes nothing, or one just made, is found by a name search; the list without a
// search stays the list of payables.
TEST_F(DemoFigureTerms, SuppliersWithoutDebtAreFoundByName)
{
    Counterparty fresh;
    fresh.type = CounterpartyType::Supplier;
    fresh.id = 3999;
    fresh.name = QStringLiteral("Yangi Qogʻoz MChJ");
    frame().ledger.suppliers.push_back(fresh);
    const auto search = [this](const QString &text) {
        ListQuery q(1, 100);
        q.search = text;
        return awaitTask(api.supplierDebts(q));
    };
    const Paged<SupplierDebt> found = search(QStringLiteral("yangi qogʻoz"));
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].supplier.id, fresh.id);
    EXPECT_EQ(found.rows[0].debt, Money());

    // Every supplier whose name holds "a" is found, owing or not; the plain list ("All", no due-state
    // filter) holds every supplier, and the owing ones come first.
    std::map<qint64, Money> owed;
    for (const FakePo &p : ledger().pos)
        if (p.total > p.paid)
            owed[p.suppId] += p.total - p.paid;
    for (const FakeExpense &e : ledger().expenses)
        if (e.total > e.paid)
            owed[e.suppId] += e.total - e.paid;
    qint64 named = 0;
    qint64 owing = 0;
    for (const Counterparty &s : ledger().suppliers) {
        if (s.name.contains(u'a', Qt::CaseInsensitive))
            ++named;
        if (owed[s.id].isPositive())
            ++owing;
    }
    EXPECT_EQ(search(QStringLiteral("a")).total, named);
    const Paged<SupplierDebt> all = awaitTask(api.supplierDebts(ListQuery(1, 100)));
    EXPECT_EQ(all.total, qint64(ledger().suppliers.size()));
    ASSERT_GE(all.rows.size(), size_t(owing));
    for (qint64 i = 0; i < owing; ++i)
        EXPECT_TRUE(owed[all.rows[size_t(i)].supplier.id].isPositive()) << i;
}

// The open shifts are counted on the cashboxes the dashboard shows: a cashier whose cashbox has no
// open shift sees none, and every count equals the chips shown open.
TEST_F(DemoFigureTerms, OpenShiftsAreThoseOfTheCashboxesShown)
{
    const struct
    {
        const char *login;
    } users[] = {{"direktor"}, {"kassir"}, {"kassir2"}};
    for (const auto &u : users) {
        signIn(QString::fromLatin1(u.login));
        const Dashboard d = awaitTask(api.dashboard(std::nullopt));
        qint64 open = 0;
        for (const DashAccount &a : d.accounts)
            if (a.account.type == AccountType::Cashbox) {
                bool hasOpen = false;
                for (const FakeShift &s : ledger().shifts(orv::test::raw()))
                    hasOpen = hasOpen || (s.boxId == a.account.id && !s.closeTime);
                EXPECT_EQ(a.shiftOpen, hasOpen) << u.login;
                open += hasOpen ? 1 : 0;
            }
        EXPECT_EQ(qint64(d.openShifts.size()), open) << u.login;
    }
}

} // namespace figure_terms_test
