// Screens that show the books read them again after a confirmed write that touched them, and F5
// reads afresh: the debtors after a receipt, the customers' debts and their ageing after a netting.
#include "signed_in_demo.h"

#include "api/models/debts.h"
#include "api/models/money_drafts.h"
#include "api/models/nettings.h"
#include "money/format.h"
#include "screens/customers/customers_screen.h"
#include "screens/keyed_write.h"
#include "screens/reports/extras_screens.h"
#include "screens/reports/report_cell.h"
#include "screens/suppliers/supplier_detail.h"
#include "shell/shell_scope.h"
#include "widgets/async_view.h"

#include <QVBoxLayout>

namespace books_follow_test {

using namespace orv;
using namespace orv::test;

namespace {

constexpr qint64 kCustomer = 960;
constexpr qint64 kSupplier = 360;
constexpr qint64 kOrder = 96001;

class BooksFollow : public SignedInDemoTest<>
{
protected:
    void SetUp() override
    {
        SignedInDemoTest::SetUp();
        const QDate today = clock.now().date();
        FakeData &books = api.frame().ledger;
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = kCustomer;
        c.name = QStringLiteral("Sardor Savdo");
        // One organisation that both buys and supplies: only such a pair nets.
        c.inn = QStringLiteral("309876543");
        books.customers.push_back(c);
        FakeOrder o;
        o.id = kOrder;
        o.number = QStringLiteral("T-96001");
        o.custId = kCustomer;
        o.date = today.addDays(-50);
        o.total = Money::som(5000000);
        o.due = today.addDays(-20);
        books.orders.push_back(o);
        Counterparty s;
        s.type = CounterpartyType::Supplier;
        s.id = kSupplier;
        s.name = QStringLiteral("Yogʻoch Taʼminot");
        s.inn = c.inn;
        books.suppliers.push_back(s);
        FakePo p;
        p.id = 36001;
        p.number = QStringLiteral("PO-36001");
        p.suppId = kSupplier;
        p.date = today.addDays(-15);
        p.total = Money::som(3000000);
        p.due = today.addDays(5);
        books.pos.push_back(p);
        signIn(QStringLiteral("zevardor"));
        // The section the screens stand in answers F5 through these actions.
        host = new QWidget;
        lay = new QVBoxLayout(host);
        SectionActionsScope::install(host, &actions);
    }

    // A write as a screen sends it: through the keyed write, under its stored command's operation.
    template<class T, class Call> WriteEnd write(const QString &operation, const Money &amount, Call call)
    {
        KeyedWrite keyed(session, nullptr);
        PendingCommand command;
        command.op = operation;
        command.title = operation;
        command.amount = amount;
        auto sending = keyed.send(operation, std::move(call), command);
        const WriteAnswer<T> answer = awaitTask(std::move(sending));
        return answer.end;
    }

    WriteEnd receive(const Money &amount)
    {
        MoneyDraft d;
        d.operationType = OperationType::CustomerIn;
        d.account = FakeData::cashbox1();
        d.method = PayMethod::Cash;
        d.amount = amount;
        d.date = clock.now().date();
        d.customerId = kCustomer;
        d.allocations = {Allocation{kOrder, {}, amount}};
        OrvApi *a = &api;
        return write<MoneyRecord>(QStringLiteral("money.create"), amount,
                                  [a, d](WriteKey key) { return a->createMoney(d, std::move(key)); });
    }

    WriteEnd net(const Money &amount)
    {
        NettingDraft n;
        n.customerId = kCustomer;
        n.supplierId = kSupplier;
        n.amount = amount;
        n.date = QDateTime(clock.now().date(), QTime(0, 0));
        n.reason = QStringLiteral("Oʻzaro kelishuv");
        OrvApi *a = &api;
        return write<Netting>(QStringLiteral("netting.create"), amount,
                              [a, n](WriteKey key) { return a->createNetting(n, std::move(key)); });
    }

    Money debtOfOrder()
    {
        for (const FakeOrder &o : api.frame().ledger.orders)
            if (o.id == kOrder)
                return o.open();
        return Money();
    }

    QWidget *host = nullptr;
    QVBoxLayout *lay = nullptr;
    SectionActions actions;
};

QString debtorsTotal(const DebtorsScreen *screen)
{
    const auto *cell = screen->findChild<ReportCell *>(QStringLiteral("ex-deb-total-debt"));
    return cell ? cell->text() : QString();
}

// What the debtors' total line says once the books are read afresh.
QString freshDebtorsTotal(FakeOrvApi &api)
{
    const DebtorsList list = awaitTask(fetchDebtors(&api, QStringLiteral("all"), QString()));
    return extras::sumText(extras::debtorsTotals(list.fetch).debt);
}

} // namespace

TEST_F(BooksFollow, DebtorsReadAgainAfterAReceiptAndOnF5)
{
    auto *screen = new DebtorsScreen(&api, env, host);
    lay->addWidget(screen);
    showRoot(host);
    ASSERT_TRUE(waitUntil([screen] { return screen->view()->hasData() && !screen->view()->isLoading(); }));
    settle();
    const QString before = debtorsTotal(screen);
    ASSERT_FALSE(before.isEmpty());

    ASSERT_EQ(receive(Money::som(1000000)), WriteEnd::Done);
    EXPECT_EQ(debtOfOrder(), Money::som(4000000));
    const QString afterReceipt = freshDebtorsTotal(api);
    ASSERT_NE(afterReceipt, before);
    EXPECT_TRUE(waitUntil([&] { return debtorsTotal(screen) == afterReceipt; }))
        << "read again after the receipt";

    // A change no write announced (another user's, on the server) shows after F5: no answer is kept.
    for (FakeOrder &o : api.frame().ledger.orders)
        if (o.id == kOrder)
            o.paid += Money::som(500000);
    const QString afterOther = freshDebtorsTotal(api);
    ASSERT_NE(afterOther, afterReceipt);
    ASSERT_TRUE(actions.onRefresh());
    EXPECT_TRUE(waitUntil([&] { return debtorsTotal(screen) == afterOther; })) << "F5 reads afresh";
}

TEST_F(BooksFollow, CustomersDebtsAndTheirAgeingFollowANettingAndF5)
{
    auto *screen = new CustomersScreen(services, nullptr, {}, host);
    lay->addWidget(screen);
    showRoot(host);
    ASSERT_TRUE(waitUntil([screen] {
        return screen->list()->hasPage() && !screen->list()->isLoading() && screen->agingTotals().has_value();
    }));
    const auto total = [screen] {
        return screen->list()->page()->totals.value(QStringLiteral("debt")).value_or(Money());
    };
    const auto ageing = [screen] {
        Money sum;
        if (screen->agingTotals())
            for (const auto &[key, amount] : *screen->agingTotals())
                sum += amount;
        return sum;
    };
    const Money debtBefore = total();
    const Money ageingBefore = ageing();

    ASSERT_EQ(net(Money::som(2400000)), WriteEnd::Done);
    EXPECT_TRUE(waitUntil([&] { return total() == debtBefore - Money::som(2400000); }))
        << Fmt::som(total()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return ageing() == ageingBefore - Money::som(2400000); }))
        << "the ageing card follows without leaving the screen: " << Fmt::som(ageing()).toStdString();

    // A write on other books leaves the screen alone.
    const quint64 loads = screen->list()->generation();
    session.books().announce(Book::Payroll);
    settle();
    EXPECT_EQ(screen->list()->generation(), loads);

    // F5 reads the list and the ageing afresh.
    for (FakeOrder &o : api.frame().ledger.orders)
        if (o.id == kOrder)
            o.paid += Money::som(100000);
    ASSERT_TRUE(actions.onRefresh());
    EXPECT_TRUE(waitUntil([&] { return total() == debtBefore - Money::som(2500000); }));
    EXPECT_TRUE(waitUntil([&] { return ageing() == ageingBefore - Money::som(2500000); }));
}

// The open supplier card reads again after a netting written elsewhere: its debt is the list's.
TEST_F(BooksFollow, AnOpenSupplierCardFollowsANetting)
{
    auto *screen = new SupplierDetailScreen(services, kSupplier, {}, nullptr, {}, host);
    lay->addWidget(screen);
    showRoot(host);
    ASSERT_TRUE(waitUntil([screen] { return screen->view()->hasData() && !screen->view()->isLoading(); }));
    const auto debt = [screen] { return screen->view()->data() ? screen->view()->data()->summary.debt : Money(); };
    const Money before = debt();
    ASSERT_TRUE(before >= Money::som(1000000)) << Fmt::som(before).toStdString();

    ASSERT_EQ(net(Money::som(1000000)), WriteEnd::Done);
    EXPECT_TRUE(waitUntil([&] { return debt() == before - Money::som(1000000); }))
        << "the card follows without F5: " << Fmt::som(debt()).toStdString();
}

// A hidden screen does not read while it is away; it reads once when it is shown again.
TEST_F(BooksFollow, AHiddenScreenReadsOnceWhenShownAgain)
{
    auto *screen = new DebtorsScreen(&api, env, host);
    lay->addWidget(screen);
    showRoot(host);
    ASSERT_TRUE(waitUntil([screen] { return screen->view()->hasData() && !screen->view()->isLoading(); }));
    settle();
    screen->hide();
    const quint64 loads = screen->view()->generation();
    ASSERT_EQ(receive(Money::som(300000)), WriteEnd::Done);
    ASSERT_EQ(receive(Money::som(200000)), WriteEnd::Done);
    settle();
    EXPECT_EQ(screen->view()->generation(), loads) << "nothing is read for a screen nobody sees";
    screen->show();
    EXPECT_TRUE(waitUntil([&] { return debtorsTotal(screen) == freshDebtorsTotal(api); }));
    settle();
    EXPECT_EQ(screen->view()->generation(), loads + 1) << "two writes, one read";
}

} // namespace books_follow_test
