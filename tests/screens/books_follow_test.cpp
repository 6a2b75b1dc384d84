// Screens that show the books read them again after a confirmed write that touched them, and F5
// reads afresh: the debtors after a receipt, the customers' debts and their ageing after a netting.
#include "signed_in_demo.h"

#include "api/models/cash_reports.h"
#include "api/models/clients.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/finance_release.h"
#include "api/models/money_drafts.h"
#include "api/models/nettings.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "api/models/audit_words.h"
#include "api/models/security_records.h"
#include "screens/customers/clients_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/keyed_write.h"
#include "screens/money/amount_input.h"
#include "screens/money/cash_desk.h"
#include "screens/expenses/pay_dialog.h"
#include "screens/operations/accountable_dialogs.h"
#include "screens/pack/pack_form.h"
#include "platform/spawn.h"
#include "screens/money/money_form.h"
#include "screens/money/transfer_dialog.h"
#include "screens/own_accounts.h"
#include "screens/payroll/advance_dialog.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/select_field.h"
#include "screens/operations/management_report.h"
#include "screens/operations/recon_act_screen.h"
#include "screens/reports/extras_screens.h"
#include "screens/reports/report_cell.h"
#include "screens/reports/report_views.h"
#include "screens/reports/reports_screen.h"
#include "screens/security/audit_log_section.h"
#include "screens/suppliers/supplier_detail.h"
#include "shell/shell_scope.h"
#include "widgets/async_view.h"
#include "widgets/list/data_list_page.h"
#include "widgets/money_text.h"

#include <QVBoxLayout>

#include <type_traits>

namespace books_follow_test {

using namespace orv;
using namespace orv::test;

namespace {

// Ids of the records SetUp adds to the ledger. Drafts, screens and fresh reads all find the same
// customer, supplier and order through them.
constexpr qint64 kCustomer = 960;
constexpr qint64 kSupplier = 360;
constexpr qint64 kOrder = 96001;

// Gives each test one overdue customer order, one supplier order of the same organisation and a
// host widget for screens. Tests write through the helpers below, which send as a screen does, and
// then check that an open screen catches up by itself.
class BooksFollow : public SignedInDemoTest<>
{
protected:
    // Adds the records before signing in and before any screen exists, so the first read of a
    // screen already contains them.
    void SetUp() override
    {
        SignedInDemoTest::SetUp();
        // Dates are counted from the fixture's clock, so the order stays overdue and the periods
        // stay current whatever the day of the run.
        const QDate today = clock.now().date();
        // A reference, not a copy: what is pushed here is what the fake API answers from.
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
        // Owes more than every receipt of the tests below pays.
        o.total = Money::som(9000000);
        // 30 days after the order's date and 20 days before today, so the debt is overdue.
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
        // The most a test can net from the supplier's side. The largest netting below is 2 400
        // 000, and each test starts with a newly built fixture.
        p.total = Money::som(3000000);
        p.due = today.addDays(5);
        books.pos.push_back(p);
        signIn(QStringLiteral("zevardor"));
        // The section the screens stand in answers F5 through these actions.
        host = new QWidget;
        // Some helpers add their screen through host->layout(), so the layout must exist before
        // they run.
        lay = new QVBoxLayout(host);
        SectionActionsScope::install(host, &actions);
    }

    // A write as a screen sends it: through the keyed write, under its stored command's operation.
    template<class T, class Call> WriteEnd write(const QString &operation, const Money &amount, Call call)
    {
        // The answer type T has to be named by the caller, since it cannot be deduced from the
        // arguments; Call is deduced. The keyed write lives on this stack frame, so the answer is
        // awaited here before it goes away, and the caller gets just how the write ended.
        KeyedWrite keyed(session, nullptr);
        PendingCommand command;
        command.op = operation;
        command.title = operation;
        command.amount = amount;
        auto sending = keyed.send(operation, std::move(call), command);
        const WriteAnswer<T> answer = awaitTask(std::move(sending));
        return answer.end;
    }

    // Takes cash into the main till and allocates the whole amount to kOrder. The order drops by
    // exactly that much: 9 000 000 less 1 000 000 leaves 8 000 000. Keep the amounts of one test
    // within what the order still owes.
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
        // The call is moved into the sending and run from there, so the lambda holds its own copy
        // of the draft and a plain pointer to the API, which outlives it as a fixture member.
        OrvApi *a = &api;
        return write<MoneyRecord>(QStringLiteral("money.create"), amount,
                                  [a, d](WriteKey key) { return a->createMoney(d, std::move(key)); });
    }

    // Sets the customer's debt off against what is owed to the supplier, so one write lowers both
    // sides. The amount has to fit the smaller of the two, which is the supplier's 3 000 000 at
    // the start.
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

    // An expense paid from the till on the spot, under the first expense category.
    WriteEnd spend(const Money &amount)
    {
        MoneyDraft d;
        d.operationType = OperationType::ExpenseOut;
        d.account = FakeData::cashbox1();
        d.method = PayMethod::Cash;
        d.amount = amount;
        d.date = firmDay(clock.now());
        // The check on expenseCategoryId makes the first outflow category win; later ones are
        // passed over. With no such category the draft is sent without one.
        for (const Category &c : api.frame().ledger.categories)
            if (c.direction == Direction::Outflow && !d.expenseCategoryId)
                d.expenseCategoryId = c.id;
        d.comment = QStringLiteral("Qogʻoz");
        OrvApi *a = &api;
        return write<MoneyRecord>(QStringLiteral("money.create"), amount,
                                  [a, d](WriteKey key) { return a->createMoney(d, std::move(key)); });
    }

    // The difference waiting at the main till, approved as the cash desk sends it.
    WriteEnd approveWaitingDiff()
    {
        // Goes through the till's shifts and approves the first whose difference is pending, then
        // returns, so one call settles one difference. The command carries the size without its
        // sign, or zero if the shift has no figure.
        for (const Shift &shift : awaitTask(api.cashShifts(FakeData::cashbox1().id, ListQuery(1, 100))).rows)
            if (shift.diffStatus == u"pending") {
                OrvApi *a = &api;
                const qint64 id = shift.id;
                return write<Shift>(QStringLiteral("shift.diff_approve"), shift.diff.value_or(Money()).abs(),
                                    [a, id](WriteKey key) {
                                        return a->approveShiftDiff(id, QStringLiteral("Tasdiq"), std::move(key));
                                    });
            }
        // Reached when no shift is pending. The failure is recorded here, and Refused makes the
        // caller's check for Done fail as well, so the case stops.
        ADD_FAILURE() << "no difference waits at the main till";
        return WriteEnd::Refused;
    }

    // Reads the ledger directly instead of asking through the API, which makes it a check on the
    // write itself, apart from any screen. Gives zero if the order is not found.
    Money debtOfOrder()
    {
        for (const FakeOrder &o : api.frame().ledger.orders)
            if (o.id == kOrder)
                return o.open();
        return Money();
    }

    // Parent of the screens under test. It also carries the scope through which they reach
    // actions, so a screen built outside it would not be found by the refresh below.
    QWidget *host = nullptr;
    QVBoxLayout *lay = nullptr;
    // Tests call onRefresh on this in place of pressing F5.
    SectionActions actions;
};

// Returns the text as displayed, or an empty string while the total's cell does not exist, so a
// wait can poll it before the table is built.
QString debtorsTotal(const DebtorsScreen *screen)
{
    const auto *cell = screen->findChild<ReportCell *>(QStringLiteral("ex-deb-total-debt"));
    return cell ? cell->text() : QString();
}

// What the debtors' total line says once the books are read afresh.
QString freshDebtorsTotal(FakeOrvApi &api)
{
    // Goes through the same fetch and the same totals and text helpers as the screen's figures
    // use, so both sides can be compared as strings without formatting differences.
    const DebtorsList list = awaitTask(fetchDebtors(&api, QStringLiteral("all"), QString()));
    return extras::sumText(extras::debtorsTotals(list.fetch).debt);
}

} // namespace

// Covers two ways to catch up: by the notice of a write made in this session, and by F5 for a
// change nobody announced.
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
    EXPECT_EQ(debtOfOrder(), Money::som(8000000));
    // The expected text is read from the API before looking at the screen. The check that it
    // differs from the old text matters: without it, a screen that never read again would pass the
    // wait.
    const QString afterReceipt = freshDebtorsTotal(api);
    ASSERT_NE(afterReceipt, before);
    EXPECT_TRUE(waitUntil([&] { return debtorsTotal(screen) == afterReceipt; }))
        << "read again after the receipt";

    // A change no write announced (another user's, on the server) shows after F5: no answer is kept.
    for (FakeOrder &o : api.frame().ledger.orders)
        if (o.id == kOrder)
            o.paid += Money::som(500000);
    // With 500 000 more paid straight in the ledger the order now owes 7 500 000. No notice was
    // sent, so F5 is what brings this figure to the screen.
    const QString afterOther = freshDebtorsTotal(api);
    ASSERT_NE(afterOther, afterReceipt);
    ASSERT_TRUE(actions.onRefresh());
    EXPECT_TRUE(waitUntil([&] { return debtorsTotal(screen) == afterOther; })) << "F5 reads afresh";
}

// The list's debt total and the ageing card are two separate figures on one screen. Both must move
// by the netted amount, stay put for a write on unrelated books, and move again on F5.
TEST_F(BooksFollow, CustomersDebtsAndTheirAgeingFollowANettingAndF5)
{
    auto *screen = new CustomersScreen(services, nullptr, {}, host);
    lay->addWidget(screen);
    showRoot(host);
    // Ageing totals are waited for separately, since a loaded list does not show that they have
    // arrived.
    ASSERT_TRUE(waitUntil([screen] {
        return screen->list()->hasPage() && !screen->list()->isLoading() && screen->agingTotals().has_value();
    }));
    const auto total = [screen] {
        return screen->list()->page()->totals.value(QStringLiteral("debt")).value_or(Money());
    };
    // Adds up the amounts of the ageing groups, so the test does not depend on which group the
    // order falls into.
    const auto ageing = [screen] {
        Money sum;
        if (screen->agingTotals())
            for (const auto &[key, amount] : *screen->agingTotals())
                sum += amount;
        return sum;
    };
    // Demo data has debts of its own, so the checks compare with these starting figures and not
    // with fixed sums.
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
    // Still measured from the start: 2 400 000 netted plus 100 000 paid makes 2 500 000.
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
    // Gives zero while the card has no data, so the lambda can be polled during a reload.
    const auto debt = [screen] { return screen->view()->data() ? screen->view()->data()->summary.debt : Money(); };
    const Money before = debt();
    // The card must show at least what is about to be netted, otherwise the expected figure below
    // would be negative.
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
    // Taken after hiding and after things have settled, so a read started by opening the screen is
    // not counted.
    const quint64 loads = screen->view()->generation();
    // Two writes rather than one, to show that notices missed while hidden are merged into a
    // single read.
    ASSERT_EQ(receive(Money::som(300000)), WriteEnd::Done);
    ASSERT_EQ(receive(Money::som(200000)), WriteEnd::Done);
    settle();
    EXPECT_EQ(screen->view()->generation(), loads) << "nothing is read for a screen nobody sees";
    screen->show();
    EXPECT_TRUE(waitUntil([&] { return debtorsTotal(screen) == freshDebtorsTotal(api); }));
    settle();
    // The settle before this line gives a second read time to start; checking right after the
    // figure appeared could miss it.
    EXPECT_EQ(screen->view()->generation(), loads + 1) << "two writes, one read";
}

namespace {

// The figure a screen shows as the user reads it, none while it has none; the same figure read afresh
// from the server. An amount is read as its text; other figures (a list's newest entry) as their own.
struct ShownFigure
{
    // An empty optional means the screen is not ready, either still loading or without the widget
    // asked for. The test polls until there is a value.
    std::function<std::optional<QString>()> read;

    // Lets the loop declare the figure first and pass it to open, which fills it in. Until then a
    // call answers with nothing.
    ShownFigure() = default;
    // Accepts a function giving either an amount or a text. The constraint keeps ShownFigure
    // itself out, so copying a figure stays with the copy constructor.
    template<class F>
        requires(!std::is_same_v<std::decay_t<F>, ShownFigure>)
    ShownFigure(F f)
    {
        // Decided at compile time, because an optional amount does not convert to an optional text
        // and the plain assignment would not compile for it. Amounts are formatted here with
        // Fmt::som, so all cases end up comparing text.
        if constexpr (std::is_same_v<std::invoke_result_t<F>, std::optional<Money>>)
            read = [f]() -> std::optional<QString> {
                const std::optional<Money> m = f();
                return m ? std::optional<QString>(Fmt::som(*m)) : std::nullopt;
            };
        else
            read = std::move(f);
    }
    std::optional<QString> operator()() const { return read ? read() : std::nullopt; }
};
struct FreshFigure
{
    std::function<QString(FakeOrvApi &)> read;

    // The counterpart for the expected side. An amount goes through the same Fmt::som as in
    // ShownFigure, so the two texts match exactly when the amounts are written alike.
    template<class F>
        requires(!std::is_same_v<std::decay_t<F>, FreshFigure>)
    FreshFigure(F f)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<F, FakeOrvApi &>, Money>)
            read = [f](FakeOrvApi &a) { return Fmt::som(f(a)); };
        else
            read = std::move(f);
    }
    QString operator()(FakeOrvApi &a) const { return read(a); }
};

// Says which helper the loop in the test calls: receive, net, spend or approveWaitingDiff.
enum class Write { Receipt, Netting, Expense, ApproveDiff };

// One open screen whose figure a write moves: how it is opened (and left, e.g. on another tab), what it
// shows, what the server says afresh, and what is done after the write (coming back to the tab).
struct Follows
{
    const char *name;
    Write write;
    // Builds the screen under host, sets shown, and returns the widget the loop deletes at the end
    // of the case. Deleting that widget must therefore close whatever the case opened.
    std::function<QWidget *(QWidget *host, ShownFigure &shown)> open;
    // Must spell the figure exactly as the screen does, separators and typed text included, since
    // the two are compared as strings.
    FreshFigure fresh;
    // May be left empty; the loop tests it before calling. It is used for the cases that stand on
    // another tab while the write happens.
    std::function<void(QWidget *)> afterWrite = {};
};

// The audit log as its reader sees it: how many entries, and what the newest one did to what.
QString newestAudit(const Paged<AuditLogRow> &page)
{
    // The total comes first because two receipts in a row can give newest entries that read alike;
    // the count still tells them apart. For an empty page the text is the total alone.
    if (page.rows.empty())
        return QString::number(page.total);
    return QString::number(page.total) + u'|' + auditActionLabel(page.rows.front()) + u'|' +
           auditObject(page.rows.front());
}

// A till's waiting difference as its line reads, spelled from the texts: empty when none waits.
QString spelledPending(const QString &till, const Money &pending)
{
    // The sign picks the wording, short or surplus, and the amount is then written without it.
    // Zero gives an empty text, which is what is expected once the difference is approved.
    if (pending.isZero())
        return QString();
    return till + QStringLiteral(" · ") +
           orv::tr(pending.isNegative() ? "a.cash.pending.short" : "a.cash.pending.surplus",
                   {{"amount", Fmt::som(pending.abs())}});
}

// A report that lacks the line counts as zero, so the figure can be compared before the first such
// payment.
Money yearLine(const YearlyReport &r, const char *key)
{
    const YearLine *l = r.line(QString::fromLatin1(key));
    return l ? l->yearTotal : Money();
}

// Needs a host that already has a layout; the fixture's SetUp provides one.
ReportsScreen *openReports(Services &services, QWidget *host, ReportTab tab)
{
    auto *screen = new ReportsScreen(services, nullptr, host);
    host->layout()->addWidget(screen);
    screen->show();
    screen->setTab(tab);
    return screen;
}

} // namespace

// Every open screen whose figures a write moves shows the new figure without F5: at once while it is
// in view, and on coming back to it when it stood behind another tab.
TEST_F(BooksFollow, OpenScreensShowTheFiguresAWriteMoved)
{
    // Attached before any case opens its screen, so that widgets under host can find the services
    // from the start.
    ServicesScope::attach(host, &services);
    showRoot(host);
    const QDate today = firmDay(clock.now());
    // A difference waits at the main till, so the forms' lines naming it are read with its balance.
    for (const Account &box : awaitTask(api.cashboxes())) {
        if (box.ref.key() == FakeData::cashbox1().key()) {
            ASSERT_FALSE(box.pendingDiff.isZero()) << "no difference waits at the main till";
        }
    }
    // An act left open in view: its closing balance against a fresh preview of the same period.
    const auto actCase = [this, today](const char *name, Write write, QString side, qint64 id, QString letter) {
        // Used for both sides of the act. The parameters are captured by value because open and
        // fresh run later, from the loop, when this call has long returned.
        return Follows{name, write,
                       [this, side, id, letter](QWidget *h, ShownFigure &shown) -> QWidget * {
                           auto *s = new ReconActScreen(services, side, id, letter, h);
                           h->layout()->addWidget(s);
                           s->show();
                           // Nothing is reported while a preview is being made, so a closing
                           // balance from before the write is not taken for the new one.
                           shown = [s]() -> std::optional<Money> {
                               return s->act() && !s->isPreviewing() ? std::optional(s->act()->closing) : std::nullopt;
                           };
                           return s;
                       },
                       [today, side, id](FakeOrvApi &a) {
                           // Asks for the whole calendar year. The check before the write would
                           // fail if the screen covered another period with a different closing
                           // balance.
                           return awaitTask(a.reconActPreview(QDate(today.year(), 1, 1), id,
                                                              QDate(today.year(), 12, 31), side))
                               .closing;
                       }};
    };
    // The open transfer dialog's till as its source field and the line under it read it, the typed amount
    // beside them.
    const auto transferCase = [this](const char *name, Write write) {
        // Shared by two cases: a receipt, which moves the balance, and the approval, which also
        // makes the waiting line disappear.
        return Follows{name, write,
         [this](QWidget *h, ShownFigure &shown) {
             // The last argument of selectableAccounts is false for the accounts money leaves and
             // true for those it enters, the same way the advance dialogs below use it.
             const OwnAccounts own = awaitTask(loadOwnAccounts(api));
             auto *d = new TransferDialog(h, services, selectableAccounts(session.caps(), own.cashboxes, own.banks, false),
                                          selectableAccounts(session.caps(), own.cashboxes, own.banks, true));
             d->chooseSource(FakeData::cashbox1().key());
             d->amountField()->setText(QStringLiteral("125 000"));
             d->show();
             // Joins the source field, the pending line and the typed amount with bars, so one
             // comparison checks that the first two are renewed and the third is kept.
             shown = [d]() -> std::optional<QString> {
                 auto *from = d->findChild<SelectFieldBase *>(QStringLiteral("transfer-from"));
                 if (!from)
                     return std::nullopt;
                 // What the user typed stays as it was while the balance beside it moves.
                 return from->currentText() + u'|' + d->sourcePendingLine() + u'|' + d->amountField()->text();
             };
             return d;
         },
         [](FakeOrvApi &a) {
             // Builds the same three parts from a fresh read. The source field uses the compact
             // balance, so the write has to be large enough to change the short form too.
             for (const Account &box : awaitTask(a.cashboxes()))
                 if (box.ref.key() == FakeData::cashbox1().key())
                     return box.ref.name + QStringLiteral(" · ") + Fmt::compact(box.balance) + u'|' +
                            spelledPending(box.ref.name, box.pendingDiff) + QStringLiteral("|125 000");
             return QString();
         }};
    };
    // The cases share one ledger and run in this order, each starting from what the one before
    // left. Eleven of them take a receipt of 700 000, together 7 700 000, and the netting adds 300
    // 000; that fits in the order's 9 000 000. Count again before adding a case.
    const std::vector<Follows> cases{
        // First, while the order still owes more than a receipt pays.
        {"the open money form's order debt, with what was typed kept", Write::Receipt,
         [this](QWidget *h, ShownFigure &shown) {
             auto *f = new MoneyFormScreen(services, Direction::Inflow, {}, h);
             h->layout()->addWidget(f);
             f->show();
             // The type and the customer are chosen after the form has loaded, and the amounts are
             // typed after the order row has appeared, because the allocation field belongs to
             // that row.
             waitUntil([f] { return !f->isLoading(); });
             f->chooseType(OperationType::CustomerIn);
             Counterparty c;
             c.type = CounterpartyType::Customer;
             c.id = kCustomer;
             c.name = QStringLiteral("Sardor Savdo");
             f->chooseCounterparty(c);
             // Exactly one row is expected, since SetUp gives this customer a single order.
             waitUntil([f] { return !f->isLoadingItems() && f->allocationRowCount() == 1; });
             f->amountField()->setText(QStringLiteral("50 000"));
             f->allocationField(0)->setText(QStringLiteral("50 000"));
             shown = [f]() -> std::optional<QString> {
                 // A reload of the items counts as not ready, so the row is never read while it is
                 // being replaced.
                 if (f->isLoadingItems() || f->allocationRowCount() != 1)
                     return std::nullopt;
                 // What the user typed stays as it was while the debt beside it moves.
                 return Fmt::som(f->allocationDebt(0)) + u'|' + f->amountField()->text() + u'|' +
                        f->allocationField(0)->text();
             };
             return f;
         },
         [](FakeOrvApi &a) {
             for (const FakeOrder &o : a.frame().ledger.orders)
                 if (o.id == kOrder)
                     return Fmt::som(o.open()) + QStringLiteral("|50 000|50 000");
             return QString();
         }},
        {"the reports' monthly tab in view", Write::Receipt,
         [this](QWidget *h, ShownFigure &shown) {
             ReportsScreen *s = openReports(services, h, ReportTab::Monthly);
             shown = [s]() -> std::optional<Money> {
                 const auto &d = s->monthlyView()->data();
                 return d && !s->monthlyView()->isLoading() ? std::optional(d->resultIn) : std::nullopt;
             };
             return s;
         },
         [today](FakeOrvApi &a) { return awaitTask(a.monthlyReport(today.year(), today.month())).resultIn; }},
        {"the reports' yearly tab, behind the monthly one at the write", Write::Receipt,
         [this](QWidget *h, ShownFigure &shown) {
             // Monthly is in front, yet the figure is read from the yearly view. The case
             // therefore also needs that view to have data while its tab is out of sight, or the
             // first wait fails.
             ReportsScreen *s = openReports(services, h, ReportTab::Monthly);
             shown = [s]() -> std::optional<Money> {
                 const auto &d = s->yearlyView()->data();
                 return d && !s->yearlyView()->isLoading() ? std::optional(yearLine(*d, "customer_in")) : std::nullopt;
             };
             return s;
         },
         [today](FakeOrvApi &a) { return yearLine(awaitTask(a.yearlyReport(today.year())), "customer_in"); },
         [](QWidget *w) { static_cast<ReportsScreen *>(w)->setTab(ReportTab::Yearly); }},
        {"the reports' daily tab, behind the monthly one at the write", Write::Receipt,
         [this](QWidget *h, ShownFigure &shown) {
             ReportsScreen *s = openReports(services, h, ReportTab::Monthly);
             shown = [s]() -> std::optional<Money> {
                 const auto &d = s->dailyView()->data();
                 return d && !s->dailyView()->isLoading() ? std::optional(d->moneyIn) : std::nullopt;
             };
             return s;
         },
         [today](FakeOrvApi &a) { return awaitTask(a.dailyReport(today)).moneyIn; },
         [](QWidget *w) { static_cast<ReportsScreen *>(w)->setTab(ReportTab::Daily); }},
        {"the reports' expenses tab, behind the monthly one at the write", Write::Expense,
         [this](QWidget *h, ShownFigure &shown) {
             ReportsScreen *s = openReports(services, h, ReportTab::Monthly);
             AsyncView<ExpenseAnalysis> *v = s->expenseView()->view();
             // Holds the inner view's pointer, which belongs to the screen; the figure is not used
             // after the loop deletes that screen.
             shown = [v]() -> std::optional<Money> {
                 return v->data() && !v->isLoading() ? std::optional(v->data()->total.paid) : std::nullopt;
             };
             return s;
         },
         [today](FakeOrvApi &a) {
             // Three months ending with the current one. Stepping back from the first of the month
             // avoids trouble with short months, and crosses the year properly: in January it
             // gives November of the year before, which is why the year is passed with each month.
             const QDate first = QDate(today.year(), today.month(), 1).addMonths(-2);
             return awaitTask(a.expenseAnalysis(first.year(), first.month(), today.year(), today.month())).total.paid;
         },
         [](QWidget *w) { static_cast<ReportsScreen *>(w)->setTab(ReportTab::Expenses); }},
        {"the management report on its own page", Write::Receipt,
         [this](QWidget *h, ShownFigure &shown) {
             auto *s = new ManagementReportScreen(services, h);
             h->layout()->addWidget(s);
             s->show();
             AsyncView<ManagementReport> *v = s->view()->view();
             shown = [v]() -> std::optional<Money> {
                 // Receipts are optional in the report itself, so a report without them counts as
                 // not ready, while the fresh side turns the same absence into zero.
                 return v->data() && !v->isLoading() ? v->data()->receipts : std::nullopt;
             };
             return s;
         },
         [today](FakeOrvApi &a) {
             return awaitTask(a.managementReport(QDate(today.year(), today.month(), 1), today)).receipts.value_or(Money());
         }},
        {"the clients' list and its debt", Write::Receipt,
         [this](QWidget *h, ShownFigure &shown) {
             auto *s = new ClientsScreen(services, nullptr, {}, h);
             h->layout()->addWidget(s);
             s->show();
             shown = [s]() -> std::optional<Money> {
                 const auto p = s->list()->page();
                 return p && !s->list()->isLoading() ? p->totals.value(QStringLiteral("debt")) : std::nullopt;
             };
             return s;
         },
         [](FakeOrvApi &a) {
             ListQuery q(1, 25);
             // The total depends on the day asked for, so the fresh read names the firm's today.
             q.params.insert(QStringLiteral("as_of"), Fmt::iso(firmDay(a.frame().now())));
             return awaitTask(a.clients(q)).totals.value(QStringLiteral("debt")).value_or(Money());
         }},
        {"the audit log in view", Write::Receipt,
         [this](QWidget *h, ShownFigure &shown) {
             QWidget *s = makeAuditLogSection(services, h);
             h->layout()->addWidget(s);
             s->show();
             auto *list = s->findChild<DataListPage<AuditLogRow> *>();
             shown = [list]() -> std::optional<QString> {
                 // An empty log counts as not ready here, because the newest row is part of the
                 // figure.
                 if (!list || !list->page() || list->isLoading() || list->page()->rows.empty())
                     return std::nullopt;
                 return newestAudit(*list->page());
             };
             return s;
         },
         [](FakeOrvApi &a) { return newestAudit(awaitTask(a.auditLog(ListQuery(1, 25)))); }},
        {"the open money form's till balance", Write::Receipt,
         [this](QWidget *h, ShownFigure &shown) {
             auto *f = new MoneyFormScreen(services, Direction::Outflow, {}, h);
             h->layout()->addWidget(f);
             f->show();
             shown = [f]() -> std::optional<Money> {
                 if (f->isLoading())
                     return std::nullopt;
                 // Looks in the accounts the form shows, not in a list read on the side, so it
                 // proves that the form itself took the new balance.
                 for (const Account &a : f->shownAccounts())
                     if (a.ref.key() == FakeData::cashbox1().key())
                         return a.balance;
                 return std::nullopt;
             };
             return f;
         },
         [](FakeOrvApi &a) {
             for (const Account &box : awaitTask(a.cashboxes()))
                 if (box.ref.key() == FakeData::cashbox1().key())
                     return box.balance;
             return Money();
         }},
        {"the cash desk's card of the till", Write::Receipt,
         [this](QWidget *h, ShownFigure &shown) {
             auto *s = new CashDeskScreen(services, nullptr, h);
             h->layout()->addWidget(s);
             s->show();
             shown = [s]() -> std::optional<Money> {
                 // The label is looked up again on each poll by the till's id, so no pointer is
                 // kept to a card that a reload may replace.
                 auto *figure = s->findChild<MoneyText *>(QStringLiteral("cashdesk-figure-") +
                                                          QString::number(FakeData::cashbox1().id));
                 return figure && !s->isLoading() ? figure->money() : std::nullopt;
             };
             return s;
         },
         [](FakeOrvApi &a) {
             for (const Account &box : awaitTask(a.cashboxes()))
                 if (box.ref.key() == FakeData::cashbox1().key())
                     return box.balance; // the till's one figure; a waiting difference stands on its own line
             return Money();
         }},
        transferCase("the open transfer dialog's till, as its source field reads it", Write::Receipt),
        {"the open advance dialog's till card", Write::Expense,
         [this](QWidget *h, ShownFigure &shown) {
             const OwnAccounts own = awaitTask(loadOwnAccounts(api));
             auto *d = new GiveAdvanceDialog(h, services, selectableAccounts(session.caps(), own.cashboxes, own.banks, false));
             d->show();
             // Card and pending line are fetched anew at each poll. The expected text uses the
             // full amount with the currency, unlike the transfer dialog's compact one.
             shown = [d]() -> std::optional<QString> {
                 AccountCard *card = d->picker()->card(FakeData::cashbox1());
                 if (!card)
                     return std::nullopt;
                 return AccountCard::balanceLine(card->account()) + u'|' + d->picker()->pendingLine(FakeData::cashbox1());
             };
             return d;
         },
         [](FakeOrvApi &a) {
             for (const Account &box : awaitTask(a.cashboxes()))
                 if (box.ref.key() == FakeData::cashbox1().key())
                     return Fmt::amount(box.balance) + u' ' + Fmt::currency() + u'|' +
                            spelledPending(box.ref.name, box.pendingDiff);
             return QString();
         }},
        {"the open dialog taking an advance back, its till card", Write::Expense,
         [this](QWidget *h, ShownFigure &shown) {
             const OwnAccounts own = awaitTask(loadOwnAccounts(api));
             // The dialog is just held open and never submitted; the write of this case comes from
             // spend. The arguments have to be complete enough for it to open.
             PayDialogArgs args;
             args.op = QStringLiteral("advance.return");
             args.recordId = 1;
             args.commandTitle = QStringLiteral("advance.return");
             args.maximum = Money::som(400000);
             args.submit = payOperation(&api, &OrvApi::returnAdvance);
             args.title = QStringLiteral("advance.return");
             args.incoming = true;
             auto *d = new PayDialog(h, services, std::move(args),
                                     selectableAccounts(session.caps(), own.cashboxes, own.banks, true));
             d->chooseAccount(FakeData::cashbox1());
             d->show();
             shown = [d]() -> std::optional<QString> {
                 AccountCard *card = d->picker()->card(FakeData::cashbox1());
                 if (!card || !d->account())
                     return std::nullopt;
                 // The chosen account's key is the third part, so a refresh that renewed the
                 // balance but dropped the user's choice would be noticed.
                 return AccountCard::balanceLine(card->account()) + u'|' +
                        d->picker()->pendingLine(FakeData::cashbox1()) + u'|' + d->account()->key();
             };
             return d;
         },
         [](FakeOrvApi &a) {
             for (const Account &box : awaitTask(a.cashboxes()))
                 if (box.ref.key() == FakeData::cashbox1().key())
                     return Fmt::amount(box.balance) + u' ' + Fmt::currency() + u'|' +
                            spelledPending(box.ref.name, box.pendingDiff) + u'|' + box.ref.key();
             return QString();
         }},
        {"the open form giving an accountable advance, its till card", Write::Expense,
         [this](QWidget *h, ShownFigure &shown) -> QWidget * {
             // The function shows its dialog and runs until it is closed, so it is started on its
             // own and the form is then picked up from outside.
             spawn(showGiveAccountableDialog(h, services), "accountable advance");
             PackForm *form = waitDialog<PackForm>();
             // shown stays unset on this path, so the loop reports that the screen does not load
             // instead of using a null form.
             if (!form)
                 return new QWidget(h);
             // Closed as the window closes it when the case ends: the opening's frame goes on to its end.
             auto *closer = new QWidget(h);
             // Becomes null by itself when the form is destroyed, so both the reader and the
             // closing below can tell that it has gone.
             QPointer<PackForm> held(form);
             QObject::connect(closer, &QObject::destroyed, [held] {
                 if (held)
                     held->reject();
             });
             shown = [held]() -> std::optional<QString> {
                 auto *picker = held ? held->findChild<AccountPicker *>(QStringLiteral("acc-account")) : nullptr;
                 AccountCard *card = picker ? picker->card(FakeData::cashbox1()) : nullptr;
                 if (!card)
                     return std::nullopt;
                 return AccountCard::balanceLine(card->account()) + u'|' + picker->pendingLine(FakeData::cashbox1());
             };
             return closer;
         },
         [](FakeOrvApi &a) {
             for (const Account &box : awaitTask(a.cashboxes()))
                 if (box.ref.key() == FakeData::cashbox1().key())
                     return Fmt::amount(box.balance) + u' ' + Fmt::currency() + u'|' +
                            spelledPending(box.ref.name, box.pendingDiff);
             return QString();
         }},
        actCase("the supplier's act in view", Write::Netting, QStringLiteral("supplier"), kSupplier, QStringLiteral("Y")),
        actCase("the customer's act in view", Write::Receipt, QStringLiteral("customer"), kCustomer, QStringLiteral("S")),
        // Last, since it leaves no difference waiting for the cases above: the till's waiting difference
        // approved, the line naming it goes and the balance beside it moves.
        transferCase("the open transfer dialog's till, its waiting difference approved", Write::ApproveDiff),
    };
    // Each case passes through the same steps: open, wait, compare with the server, write, make
    // sure the server's figure moved, come back to the tab if needed, wait for the new figure,
    // close.
    for (const Follows &c : cases) {
        SCOPED_TRACE(c.name);
        ShownFigure shown;
        QWidget *screen = c.open(host, shown);
        ASSERT_TRUE(waitUntil([&] { return shown().has_value(); })) << "the screen does not load";
        settle();
        const QString before = *shown();
        // Shows that the two spellings agree before the write; a mismatch later then means a stale
        // screen and not a difference in format.
        ASSERT_EQ(before, c.fresh(api)) << "the screen does not show the server's figure";
        const WriteEnd end = c.write == Write::Receipt       ? receive(Money::som(700000))
                             : c.write == Write::Netting     ? net(Money::som(300000))
                             : c.write == Write::ApproveDiff ? approveWaitingDiff()
                                                             : spend(Money::som(90000));
        ASSERT_EQ(end, WriteEnd::Done);
        const QString after = c.fresh(api);
        // Guards against an empty proof: if the write left the figure alone, a screen that never
        // reads again would pass.
        ASSERT_NE(after, before) << "the write does not move this figure";
        // The notice has gone round before the user comes back to a tab.
        settle();
        if (c.afterWrite)
            c.afterWrite(screen);
        // The old value or no value keeps the wait going, so a reload in progress is not taken for
        // a failure until the time runs out.
        EXPECT_TRUE(waitUntil([&] { return shown() == after; }))
            << "shows " << (shown() ? shown()->toStdString() : std::string("nothing")) << ", the books say "
            << after.toStdString();
        // Closed before the next case, so an old screen does not react to later writes and a
        // search for an open dialog does not find the previous one.
        delete screen;
        settle();
    }
}

// An act opened after a write is made from the books as they are: the netting is a line of it.
TEST_F(BooksFollow, AnActOpenedAfterANettingHoldsIt)
{
    ServicesScope::attach(host, &services);
    showRoot(host);
    // Written before the screen is built, so this checks the act's first read and not its reaction
    // to a notice.
    ASSERT_EQ(net(Money::som(450000)), WriteEnd::Done);
    auto *screen = new ReconActScreen(services, QStringLiteral("supplier"), kSupplier, QStringLiteral("Y"), host);
    lay->addWidget(screen);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->act().has_value() && !screen->isPreviewing(); }));
    bool netted = false;
    // Either column will do, since the point is that the netting has a line at all. The amount
    // differs from the supplier order's 3 000 000, so that line cannot be mistaken for it.
    for (const ReconLine &l : screen->act()->lines)
        netted = netted || l.debit == Money::som(450000) || l.credit == Money::som(450000);
    EXPECT_TRUE(netted) << "the act has no line for the netting";
}

} // namespace books_follow_test
