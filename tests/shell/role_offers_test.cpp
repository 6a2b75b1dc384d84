// Nothing is offered that the server refuses: for every demo user and every action a screen offers,
// the action is shown exactly when the demo lets that user run the write behind it. The expectation
// is the demo's own answer to that write, sent by the user on a demo of its own, never the client's
// rule; and the cashier's filters, forms and search keep to the cash desk.
#include "demo_raw_key.h"
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/labels.h"
#include "api/models/accounts.h"
#include "api/models/bank_lines.h"
#include "api/models/accountable_advances.h"
#include "api/models/cash_handovers.h"
#include "api/models/debts.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/outflow.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"
#include "app/section_table.h"
#include "demo_session.h"
#include "frame_harness.h"
#include "lang_guard.h"
#include "screens/money/entry_detail.h"
#include "screens/money/journal.h"
#include "screens/money/money_form.h"
#include "screens/operations/accountable_screen.h"
#include "screens/operations/handover_screen.h"
#include "screens/operations/nettings_screen.h"
#include "screens/security/audit_log_section.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/nav_rail.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "wait.h"
#include "widgets/async_view.h"
#include "widgets/list/list_filter.h"
#include "widgets/list/list_toolbar.h"
#include "write_keys.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace role_offers_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// ---- The demo's answer ----

enum class Answer { Ran, Refused, Other };

// Ran, refused for rights (403), or refused for a fact of the books or of the request.
template<class T> Answer answerOf(QCoro::Task<T> task)
{
    // errorOf runs the task to its end and gives the error it failed with, or nothing when it
    // succeeded. The task's value is dropped.
    const std::optional<ApiError> e = errorOf(std::move(task));
    if (!e)
        return Answer::Ran;
    return e->status == 403 ? Answer::Refused : Answer::Other;
}

// A user of a demo of its own, sending the writes behind the actions.
struct Probe
{
    // The probe's writes really change its demo. It therefore never shares one with the screens,
    // whose offers would otherwise shift with what was posted before.
    explicit Probe(const QString &login)
        : demo(login)
    {
        for (const Account &a : awaitTask(demo.api.cashboxes()))
            accounts.push_back(a);
        for (const Account &a : awaitTask(demo.api.bankAccounts()))
            accounts.push_back(a);
    }
    // Gives probe-1, probe-2 and so on, so that no two writes of a probe share a key and a later
    // one can't pass for a repeat of an earlier one.
    WriteKey key() { return testWriteKey(QStringLiteral("probe-") + QString::number(++keys)); }
    // The demo's own day, not the computer's: the drafts are dated within the books they are
    // posted to.
    QDate today() const { return demo.api.frame().today(); }
    // The ledger itself, not what the API shows this user. It supplies ids for drafts even where
    // the user may not list customers or suppliers.
    const FakeData &books() const { return demo.api.frame().ledger; }

    DemoSession demo;
    // Every account the user is shown, the bank's too (a cashier's are masked copies).
    std::vector<Account> accounts;
    int keys = 0;
};

// A write sent on each of the user's accounts in turn: allowed when some account does not refuse it
// for rights (it runs, or fails for a fact of the books such as a closed shift: the rights checks come
// first), refused when every one does.
bool onSomeAccount(Probe &p, const std::function<Answer(const Account &)> &send)
{
    // Stops at the first account that doesn't refuse, so later accounts get no write. A user with
    // no accounts gets false.
    return std::any_of(p.accounts.begin(), p.accounts.end(),
                       [&send](const Account &a) { return send(a) != Answer::Refused; });
}

// The first active category of the direction. Without one the draft goes out with no category,
// which is no matter of rights.
std::optional<qint64> categoryOf(const Probe &p, Direction d)
{
    for (const Category &c : p.books().categories)
        if (c.isActive && c.direction == d)
            return c.id;
    return std::nullopt;
}

// Sends one operation of the given kind on the given account, with the fields that kind needs, so
// that the answer turns on the user's rights and not on a half-filled draft.
Answer postKind(Probe &p, OperationType kind, const Account &a)
{
    const Money amount = Money::som(1000);
    // The owner's money has a draft and a call of its own. Its direction is taken from the kind;
    // the other kinds go through createMoney.
    if (kind == OperationType::OwnerIn || kind == OperationType::OwnerOut) {
        OwnerMoneyDraft d;
        d.kind = kind == OperationType::OwnerIn ? Direction::Inflow : Direction::Outflow;
        d.account = a.ref;
        d.amount = amount;
        d.date = p.today();
        d.comment = QStringLiteral("sinov");
        return answerOf(p.demo.api.ownerMoney(d, p.key()));
    }
    MoneyDraft d;
    d.operationType = kind;
    d.account = a.ref;
    d.amount = amount;
    d.date = p.today();
    // The method follows the account: cash for a cashbox, bank for the rest. A mismatch could be
    // refused for a reason unrelated to the user.
    d.method = a.ref.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
    d.comment = QStringLiteral("sinov");
    // Takes the first customer in the books, so the demo must have at least one; the same holds
    // for suppliers below.
    if (kind == OperationType::CustomerIn)
        d.customerId = p.books().customers.front().id;
    if (kind == OperationType::SupplierOut || kind == OperationType::SupplierRefundIn)
        d.supplierId = p.books().suppliers.front().id;
    // An expense and other money out both take an outgoing category, other money in takes an
    // incoming one.
    if (kind == OperationType::ExpenseOut || kind == OperationType::OtherOut)
        d.expenseCategoryId = categoryOf(p, Direction::Outflow);
    if (kind == OperationType::OtherIn)
        d.expenseCategoryId = categoryOf(p, Direction::Inflow);
    return answerOf(p.demo.api.createMoney(d, p.key()));
}

// The kinds tried for the incoming buttons. Each also gets a row of its own in offersTable, so a
// kind added here is checked in the form as well.
const std::vector<OperationType> kInKinds{OperationType::CustomerIn, OperationType::SupplierRefundIn,
                                          OperationType::OtherIn, OperationType::OwnerIn};
// The outgoing counterpart. Salaries and advances are not in it: they have their own rows, with
// their own calls.
const std::vector<OperationType> kOutKinds{OperationType::SupplierOut, OperationType::ExpenseOut,
                                           OperationType::BankFeeOut, OperationType::OtherOut,
                                           OperationType::OwnerOut};

bool mayPost(Probe &p, OperationType kind)
{
    // One account that takes the kind is enough, as the form lets the user choose the account.
    return onSomeAccount(p, [&p, kind](const Account &a) { return postKind(p, kind, a); });
}

// Tries kind after kind, each across the accounts, and stops at the first that is not refused.
// This matches a button that opens a form with several kinds: one usable kind justifies it.
bool mayPostAny(Probe &p, const std::vector<OperationType> &kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [&p](OperationType k) { return mayPost(p, k); });
}

// A transfer between two of the user's accounts, every pair in turn, by the same verdict.
bool mayTransfer(Probe &p)
{
    // Both directions of a pair are tried, since rights may differ between paying out of an
    // account and paying into it. Three accounts give up to six attempts; a single account gives
    // none, and the answer is false.
    for (const Account &from : p.accounts)
        for (const Account &to : p.accounts) {
            if (to.ref == from.ref)
                continue;
            const TransferDraft d(from.ref, to.ref, Money::som(1000), p.today(), QStringLiteral("sinov"));
            // A failure for a fact of the books also counts as allowed: the user was not turned
            // away for rights.
            if (answerOf(p.demo.api.transfer(d, p.key())) != Answer::Refused)
                return true;
        }
    return false;
}

// A write sent once: refused for rights or not.
template<class T> bool notRefused(QCoro::Task<T> task)
{
    // Anything but a 403 passes, a rejected request included. That is why some rows below can send
    // an empty draft: it tests the right to write without needing valid contents.
    return answerOf(std::move(task)) != Answer::Refused;
}

// The month the payroll screen opens on, and its first row that still has salary to pay.
std::optional<PayrollRow> payableRow(Probe &p)
{
    // Stepping back by a whole month also crosses the year: from a day in January it gives
    // December of the year before, so year and month are both taken from the result.
    const QDate previous = p.today().addMonths(-1);
    // The read is sent twice because errorOf drops the value: first to learn whether it is
    // refused, then for the rows. Either way just the first 100 rows are looked at.
    const std::optional<ApiError> refused = errorOf(p.demo.api.payrollMonth(previous.year(), previous.month(), ListQuery(1, 100)));
    if (refused)
        return std::nullopt;
    const Paged<PayrollRow> rows = awaitTask(p.demo.api.payrollMonth(previous.year(), previous.month(), ListQuery(1, 100)));
    // A month with nothing left to pay gives no row, the same answer as a refusal. In both cases
    // no pay button is expected.
    for (const PayrollRow &r : rows.rows)
        if (r.canPay())
            return r;
    return std::nullopt;
}

// The first posted customer payment the given user is shown. The result depends on whose API it
// is: two users may get different records, or none. An error of the read is not caught here.
std::optional<MoneyRecord> firstCustomerPayment(OrvApi &api)
{
    ListQuery q(1, 25);
    q.filters.insert(QStringLiteral("operation_type"), QStringLiteral("customer_in"));
    q.filters.insert(QStringLiteral("status"), QStringLiteral("posted"));
    const Paged<MoneyRecord> page = awaitTask(api.money(q));
    if (page.rows.empty())
        return std::nullopt;
    return page.rows.front();
}

// The first handover waiting to be accepted. A refused read counts as none, because a user who
// can't see handovers has none to accept.
std::optional<CashHandover> firstPendingHandover(OrvApi &api)
{
    ListQuery q(1, 25);
    q.filters.insert(QStringLiteral("status"), QStringLiteral("pending"));
    // An optional, so that the page can be filled inside the try block and still be read after it.
    std::optional<Paged<CashHandover>> page;
    try {
        page = awaitTask(api.cashHandovers(q));
    } catch (const ApiError &) {
        return std::nullopt;
    }
    if (page->rows.empty())
        return std::nullopt;
    return page->rows.front();
}

// ---- What the screens offer ----

bool offers(const QWidget *root, const QString &key)
{
    // Callers may pass a null host; it offers nothing.
    if (!root)
        return false;
    // A key ending in a dash stands for a family of names, such as one button per row: salary-pay-
    // matches each name that begins with it, while money-transfer must match in full.
    const bool prefix = key.endsWith(u'-');
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        // Visibility is asked relative to the window. A button inside a hidden parent counts as
        // not offered, even though it exists and was not hidden itself.
        if (prefix ? w->objectName().startsWith(key) : w->objectName() == key)
            if (w->isVisibleTo(root->window()))
                return true;
    }
    return false;
}

// Tells when the views on screen have finished loading. Hidden views are ignored, and a visible
// one must have started at least one load, so a view that hasn't begun yet isn't taken for a
// finished one. With no views the answer is true at once.
bool settled(const QWidget *root)
{
    const QList<AsyncViewBase *> views = root->findChildren<AsyncViewBase *>();
    return std::all_of(views.begin(), views.end(), [](const AsyncViewBase *v) {
        return !v->isVisible() || (v->generation() > 0 && !v->isLoading());
    });
}

// Looks at existence alone, not visibility, unlike offers(). It serves to wait until rows are
// built, before asking what is shown on them.
bool hasChild(const QWidget *root, const QString &prefix)
{
    if (!root)
        return false;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    return std::any_of(all.begin(), all.end(), [&](const QWidget *w) { return w->objectName().startsWith(prefix); });
}

// The direction goes in front because both money forms name their buttons type-…: customer_in in
// the incoming form becomes in:type-customer_in.
QString formKey(Direction d, OperationType t)
{
    return code(d) + QStringLiteral(":type-") + code(t);
}

// Every offer the user's screens show, by key ("in:type-…" for the kinds of the money forms).
std::set<QString> shownOffers(const QString &login, OperationType *defaultIn, OperationType *defaultOut)
{
    std::set<QString> shown;
    DemoSession demo(login);
    EXPECT_EQ(demo.session.stage(), SessionStage::Unlocked) << login.toStdString();
    ShellController controller(false);
    // The builder holds references to the controller and the demo. Both are declared before the
    // shell, so they outlive it.
    ShellScreen shell(demo.services, controller, [&](QWidget *host, const QString &id) {
        return buildAppSection(SectionEnv{controller, demo.services}, id, host);
    });
    shell.resize(1366, 800);
    shell.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&shell));
    // Opens one section, waits until it stands still and records which of the given keys are on
    // show. A section that is missing from the rail adds nothing, which is what a user without it
    // would see.
    const auto visit = [&](const char *section, const QStringList &keys,
                           const std::function<bool(QWidget *)> &ready = {}) {
        const QString id = QString::fromLatin1(section);
        // Checked before switching: the set of sections differs from user to user, and an absent
        // one is a valid result, not a failure.
        if (!shell.rail()->item(id))
            return;
        shell.switchSection(id);
        EXPECT_TRUE(waitUntil([&] { return settled(&shell); })) << section;
        QWidget *host = shell.host(id);
        // An extra condition for content that the views' own loading state doesn't cover.
        if (ready) {
            EXPECT_TRUE(waitUntil([&] { return ready(host); })) << section;
        }
        settle();
        for (const QString &key : keys)
            if (offers(host, key))
                shown.insert(key);
    };
    visit("dashboard", {"dash-new-in", "dash-new-out"});
    visit("money", {"money-new-in", "money-new-out", "money-transfer", "money-drafts"});
    visit("bank", {"bank-new-in", "bank-new-out", "bank-transfer"});
    visit("customers", {"cust-receive"});
    visit("expenses", {"exp-new", "exp-out-form"});
    visit("suppliers", {"sup-pay", "sup-add"});
    // The payslip rows must exist before the keys are read. Otherwise the salary-pay- buttons
    // could be missed and reported as not offered.
    visit("payroll", {"advance-give", "batch-open", "salary-pay-"},
          [](QWidget *host) { return hasChild(host, QStringLiteral("payslip-")); });

    // The money forms, each with the kinds it offers and the kind it opens on.
    for (Direction d : {Direction::Inflow, Direction::Outflow}) {
        // A new window for each direction. The form is its child and goes with it at the end of
        // the round.
        QWidget window;
        window.resize(1366, 800);
        auto *form = new MoneyFormScreen(demo.services, d, MoneyFormPreset(), &window);
        form->resize(window.size());
        window.show();
        // A form still loading may not have its final kinds yet, and its type() is read below as
        // the kind it opens on.
        EXPECT_TRUE(waitUntil([form] { return !form->isLoading(); })) << login.toStdString();
        settle();
        // Goes through all kinds of the enum instead of the lists above, so what is recorded comes
        // from the form and not from the test's own idea of it.
        for (OperationType t : enumValues<OperationType>())
            if (offers(form, QStringLiteral("type-") + code(t)))
                shown.insert(formKey(d, t));
        (d == Direction::Inflow ? *defaultIn : *defaultOut) = form->type();
    }

    // The cash handovers page, where its entry points lead.
    if (PackCaps::handoversOn(demo.session.caps())) {
        QWidget window;
        window.resize(1366, 800);
        auto *page = new CashHandoversScreen(demo.services, &window);
        page->resize(window.size());
        window.show();
        // Asked of the API first: with no pending handover no row is required, and waiting for one
        // would end in a false failure.
        const bool pending = firstPendingHandover(demo.api).has_value();
        EXPECT_TRUE(waitUntil([&] { return !pending || hasChild(page, QStringLiteral("ho-row-")); }));
        settle();
        for (const QString &key : {QStringLiteral("ho-record"), QStringLiteral("ho-accept-")})
            if (offers(page, key))
                shown.insert(key);
    }

    // The pack's pages of accountable advances and nettings, where their entry points lead.
    const auto page = [&shown](bool reachable, const std::function<QWidget *(QWidget *)> &make, const QString &key) {
        // A page whose entry points are closed to the user is not built. Its key stays out of the
        // set, just as the user could never reach it.
        if (!reachable)
            return;
        QWidget window;
        window.resize(1366, 800);
        QWidget *screen = make(&window);
        screen->resize(window.size());
        window.show();
        EXPECT_TRUE(waitUntil([&] { return settled(screen); })) << key.toStdString();
        settle();
        if (offers(screen, key))
            shown.insert(key);
    };
    // The pack's caps decide whether the page can be reached at all; what is on it is then read
    // from the page itself.
    page(PackCaps::accountableOn(demo.session.caps()),
         [&](QWidget *host) { return new AccountableScreen(demo.services, host); }, QStringLiteral("acc-give"));
    page(PackCaps::nettingOn(demo.session.caps()),
         [&](QWidget *host) { return new NettingsScreen(demo.services, std::nullopt, host); },
         QStringLiteral("net-new"));

    // A customer's payment the user is shown, on its page.
    if (const std::optional<MoneyRecord> payment = firstCustomerPayment(demo.api)) {
        QWidget window;
        window.resize(1366, 800);
        auto *detail = new MoneyDetailScreen(demo.services, payment->id, &window);
        detail->resize(window.size());
        window.show();
        // The buttons depend on the record, so they are read only after it has arrived.
        EXPECT_TRUE(waitUntil([detail] { return detail->record() != nullptr; }));
        settle();
        for (const QString &key : {QStringLiteral("money-storno"), QStringLiteral("money-refund"),
                                  QStringLiteral("ec-ask-delete")})
            if (offers(detail, key))
                shown.insert(key);
    }
    return shown;
}

// One action a screen offers and the demo's verdict on the write behind it.
struct Offer
{
    // Must equal a string that shownOffers records, form prefix or final dash included. A misspelt
    // key would read as not shown.
    QString key;
    // Runs against the shared probe of the user and may change its books, so a row must not rely
    // on the state that another row found.
    std::function<bool(Probe &)> allowed;
};

// An action of a section is there only when the section is: when the demo answers the read the
// section opens with.
std::function<bool(Probe &)> within(std::function<bool(Probe &)> section, std::function<bool(Probe &)> write)
{
    // The write is sent only when the section's read is not refused. A user may have the right to
    // a write but no section to do it from, and then no button is expected.
    return [section = std::move(section), write = std::move(write)](Probe &p) { return section(p) && write(p); };
}

// This and the four functions below send the first read of a section and look only at whether it
// is refused. What it returns, even an empty list, has no part in the answer.
bool readsBankLines(Probe &p)
{
    return notRefused(p.demo.api.bankLines(ListQuery(1, 25)));
}
bool readsCustomerDebts(Probe &p)
{
    return notRefused(p.demo.api.customerDebts(ListQuery(1, 25)));
}
bool readsExpenses(Probe &p)
{
    return notRefused(p.demo.api.expenses(ListQuery(1, 25)));
}
bool readsSupplierDebts(Probe &p)
{
    return notRefused(p.demo.api.supplierDebts(ListQuery(1, 25)));
}
// Payroll opens with the months of the year, so that is the read asked here and not one month's
// rows.
bool readsPayroll(Probe &p)
{
    return notRefused(p.demo.api.payrollMonths(p.today().year()));
}

// The table pairs each key with the write behind it. The rows run in order on one probe and each
// looks up its own records when it runs, because earlier rows may have posted or reversed
// something.
std::vector<Offer> offersTable()
{
    std::vector<Offer> out;
    // The general buttons lead to a form with several kinds, so one permitted kind is enough to
    // expect them.
    const auto in = [](Probe &p) { return mayPostAny(p, kInKinds); };
    const auto outs = [](Probe &p) { return mayPostAny(p, kOutKinds); };
    for (const char *key : {"dash-new-in", "money-new-in"})
        out.push_back({QString::fromLatin1(key), in});
    for (const char *key : {"dash-new-out", "money-new-out"})
        out.push_back({QString::fromLatin1(key), outs});
    out.push_back({QStringLiteral("money-transfer"), mayTransfer});
    // The bank's buttons need the same writes as the journal's, and on top of them the right to
    // read bank lines, without which the section isn't there.
    out.push_back({QStringLiteral("bank-new-in"), within(readsBankLines, in)});
    out.push_back({QStringLiteral("bank-new-out"), within(readsBankLines, outs)});
    out.push_back({QStringLiteral("bank-transfer"), within(readsBankLines, mayTransfer)});
    // The one row whose verdict is a read alone: the button opens the list of drafts.
    out.push_back({QStringLiteral("money-drafts"),
                   [](Probe &p) { return notRefused(p.demo.api.drafts(QStringLiteral("money"), 50)); }});
    // One row per kind, the kind captured by value because the loop variable is gone when the row
    // runs.
    for (OperationType t : kInKinds)
        out.push_back({formKey(Direction::Inflow, t), [t](Probe &p) { return mayPost(p, t); }});
    for (OperationType t : kOutKinds)
        out.push_back({formKey(Direction::Outflow, t), [t](Probe &p) { return mayPost(p, t); }});
    out.push_back({QStringLiteral("cust-receive"),
                   within(readsCustomerDebts, [](Probe &p) { return mayPost(p, OperationType::CustomerIn); })});
    out.push_back({QStringLiteral("exp-out-form"),
                   within(readsExpenses, [](Probe &p) { return mayPost(p, OperationType::ExpenseOut); })});
    // An empty draft is enough: it may fail as a request, but a user without the right gets 403,
    // and that is the only difference looked at.
    out.push_back({QStringLiteral("exp-new"), within(readsExpenses, [](Probe &p) {
                       return notRefused(p.demo.api.createExpense(ExpenseDraft(), p.key()));
                   })});
    out.push_back({QStringLiteral("sup-pay"),
                   within(readsSupplierDebts, [](Probe &p) { return mayPost(p, OperationType::SupplierOut); })});
    out.push_back({QStringLiteral("sup-add"), within(readsSupplierDebts, [](Probe &p) {
                       SupplierDraft d;
                       d.name = QStringLiteral("Sinov taʼminotchi");
                       return notRefused(p.demo.api.createSupplier(d));
                   })});
    out.push_back({QStringLiteral("advance-give"), within(readsPayroll, [](Probe &p) {
                       return notRefused(p.demo.api.giveAdvance(AdvanceDraft(), p.key()));
                   })});
    // Pays from the user's first account, so the probe must have at least one. It takes the same
    // month as payableRow, the one before the demo's today.
    out.push_back({QStringLiteral("batch-open"), within(readsPayroll, [](Probe &p) {
                       const QDate previous = p.today().addMonths(-1);
                       return notRefused(p.demo.api.payBatch(previous.year(), previous.month(),
                                                             p.accounts.front().ref, p.today(), std::nullopt, {},
                                                             true, p.key()));
                   })});
    // Needs no within(): payableRow already gives nothing when the payroll can't be read, and
    // without a payable row there is no button to expect.
    out.push_back({QStringLiteral("salary-pay-"), [](Probe &p) {
                       const std::optional<PayrollRow> row = payableRow(p);
                       if (!row)
                           return false;
                       PayDraft d;
                       d.account = p.accounts.front().ref;
                       // The smallest whole amount, so that a row with little left to pay can
                       // still take it.
                       d.amount = Money::som(1);
                       d.date = p.today();
                       return notRefused(p.demo.api.paySalary(row->salaryId, d, p.key()));
                   }});
    out.push_back({QStringLiteral("ho-record"),
                   [](Probe &p) { return notRefused(p.demo.api.createHandover(HandoverDraft(), p.key())); }});
    // Accepting needs a pending handover and a cashbox to put it in. With none pending the answer
    // is false, in step with a page that has no rows.
    out.push_back({QStringLiteral("ho-accept-"), [](Probe &p) {
                       const std::optional<CashHandover> h = firstPendingHandover(p.demo.api);
                       if (!h)
                           return false;
                       return onSomeAccount(p, [&p, &h](const Account &a) {
                           // A bank account is not sent but counted as refused, so it can't make
                           // the action look allowed. The user's cashboxes alone decide.
                           if (a.ref.type != AccountType::Cashbox)
                               return Answer::Refused;
                           // The counted sum equals the handed over one, so no difference between
                           // the two gets into the answer.
                           return answerOf(p.demo.api.acceptHandover(h->id, a.ref.id, h->amount, p.key()));
                       });
                   }});
    out.push_back({QStringLiteral("acc-give"), [](Probe &p) {
                       return notRefused(p.demo.api.giveAccountable(AccountableDraft(), p.key()));
                   }});
    // The page opens with the list of nettings, so that read stands for the section and the empty
    // draft for the write.
    out.push_back({QStringLiteral("net-new"), within(
                                                  [](Probe &p) { return notRefused(p.demo.api.nettings(ListQuery(1, 25))); },
                                                  [](Probe &p) {
                                                      return notRefused(p.demo.api.createNetting(NettingDraft(), p.key()));
                                                  })});
    // Reverses a real payment of the probe's books. Without a payment there is no page with this
    // button, and the answer is false.
    out.push_back({QStringLiteral("money-storno"), [](Probe &p) {
                       const std::optional<MoneyRecord> r = firstCustomerPayment(p.demo.api);
                       return r && notRefused(p.demo.api.storno(r->id, p.key(), QStringLiteral("sinov xatosi")));
                   }});
    // Looks the payment up again instead of reusing the one above, since the storno before it may
    // have changed that record.
    out.push_back({QStringLiteral("money-refund"), [](Probe &p) {
                       const std::optional<MoneyRecord> r = firstCustomerPayment(p.demo.api);
                       if (!r)
                           return false;
                       RefundDraft d;
                       d.paymentId = r->id;
                       // A token sum paid back from the account the payment came into, so neither
                       // the size nor the account is a likely ground for refusal.
                       d.amount = Money::som(1);
                       d.account = r->account;
                       d.date = p.today();
                       d.reason = QStringLiteral("sinov");
                       return notRefused(p.demo.api.refund(d, p.key()));
                   }});
    // Asks for a deletion instead of deleting. It is a right of its own, so a user may have this
    // button and not the storno.
    out.push_back({QStringLiteral("ec-ask-delete"), [](Probe &p) {
                       const std::optional<MoneyRecord> r = firstCustomerPayment(p.demo.api);
                       return r && notRefused(p.demo.api.requestEntryChange(QStringLiteral("delete"), r->id,
                                                                            QStringLiteral("payments"), std::nullopt,
                                                                            QStringLiteral("sinov sababi")));
                   }});
    return out;
}

} // namespace

TEST(RoleOffers, EveryActionIsShownExactlyWhenTheDemoRunsItsWrite)
{
    LangGuard lang(AppLang::En);
    for (const char *login : {"zevardor", "direktor", "kassir", "kassir2"}) {
        const QString user = QString::fromLatin1(login);
        OperationType defaultIn{};
        OperationType defaultOut{};
        // The screens are read first, on a demo that is gone when this returns. The probe below
        // starts from a demo of its own.
        const std::set<QString> shown = shownOffers(user, &defaultIn, &defaultOut);
        int allowedCount = 0;
        Probe probe(user);
        for (const Offer &offer : offersTable()) {
            const bool allowed = offer.allowed(probe);
            // Adds 1 for an allowed action and 0 for a refused one.
            allowedCount += allowed;
            // Works both ways: a button shown for a refused write fails, and so does an allowed
            // write whose button is missing.
            EXPECT_EQ(shown.count(offer.key) == 1, allowed)
                << login << ": " << offer.key.toStdString() << (allowed ? " is allowed" : " is refused");
        }
        // The forms open on a kind they offer.
        if (shown.count(QStringLiteral("money-new-in"))) {
            // Asked only when the button that leads to the form is shown; a user without it has no
            // opening kind to check.
            EXPECT_EQ(shown.count(formKey(Direction::Inflow, defaultIn)), 1u) << login;
        }
        if (shown.count(QStringLiteral("money-new-out"))) {
            EXPECT_EQ(shown.count(formKey(Direction::Outflow, defaultOut)), 1u) << login;
        }
        EXPECT_GT(allowedCount, 0) << login << ": a probe that allows nothing proves nothing";
    }
}

namespace {

// The cashboxes the demo gives a user, from its own table of cashiers.
std::set<qint64> cashboxesOf(const DemoFrame &frame, const QString &login)
{
    // The table runs from cashbox to cashiers, so it is searched the other way round. A user may
    // have several boxes; one who is no cashier gets an empty set.
    const qint64 user = frame.userIdFor(login);
    std::set<qint64> out;
    for (const auto &[box, cashiers] : frame.ledger.cashboxCashiers)
        if (std::find(cashiers.begin(), cashiers.end(), user) != cashiers.end())
            out.insert(box);
    return out;
}

// The records of those cashboxes, straight from the books: what the cashier's journal holds.
std::vector<const MoneyRecord *> tillRecords(const DemoFrame &frame, const std::set<qint64> &boxes)
{
    // The pointers lead into the demo's ledger, so they are good only while that demo lives and
    // its records stay where they are.
    std::vector<const MoneyRecord *> out;
    // The type is compared as well as the id, because a bank account may have the same number as a
    // cashbox.
    for (const MoneyRecord &r : frame.ledger.records(orv::test::raw()))
        if (r.account.type == AccountType::Cashbox && boxes.count(r.account.id))
            out.push_back(&r);
    return out;
}

// Collects the values of the filter with the given key, without their labels. A filter that isn't
// there gives an empty list.
QStringList optionValues(const std::vector<ListFilter> &filters, const char *key)
{
    QStringList out;
    for (const ListFilter &f : filters)
        if (f.key == QLatin1String(key))
            for (const auto &[value, label] : f.options)
                out << value;
    return out;
}

} // namespace

// A cashier's journal filters hold every kind and method of the entries of their till (the salaries and
// advances paid out of it included) and none of the bank's or a supplier's; the audit trail offers no
// bank area. The accountant's offer every kind, method and area.
TEST(CashierOffers, FiltersHoldTheTillsEntriesAndNothingOfTheBank)
{
    LangGuard lang(AppLang::En);
    for (const char *login : {"kassir", "kassir2", "zevardor"}) {
        DemoSession demo(QString::fromLatin1(login));
        ASSERT_EQ(demo.session.stage(), SessionStage::Unlocked) << login;
        // Taken from the session's caps and not from the login, so the expectations below follow
        // the role.
        const bool cashier = demo.session.caps().restrictedCashier();
        ShellController controller(false);
        ShellScreen shell(demo.services, controller, [&](QWidget *host, const QString &id) {
            return buildAppSection(SectionEnv{controller, demo.services}, id, host);
        });
        shell.resize(1366, 800);
        shell.show();
        shell.switchSection(QStringLiteral("money"));
        MoneyScreen *journal = shell.findChild<MoneyScreen *>();
        ASSERT_NE(journal, nullptr) << login;
        // The filters are read only after the accounts have arrived, so that they are not taken
        // from a journal still being filled.
        ASSERT_TRUE(waitUntil([&] { return !journal->accounts().empty(); })) << login;
        const std::vector<ListFilter> filters = journal->filters();
        const QStringList kinds = optionValues(filters, "operation_type");
        const QStringList methods = optionValues(filters, "method");

        const DemoFrame &frame = demo.api.frame();
        const std::set<qint64> boxes = cashboxesOf(frame, QString::fromLatin1(login));
        std::set<QString> seenKinds;
        std::set<QString> seenMethods;
        // For a cashier this walks the entries of their boxes. For others it gets an empty list,
        // and the loop below goes through all records instead.
        for (const MoneyRecord *r : cashier ? tillRecords(frame, boxes) : std::vector<const MoneyRecord *>{}) {
            seenKinds.insert(code(r->operationType));
            seenMethods.insert(code(r->method));
        }
        if (!cashier)
            for (const MoneyRecord &r : frame.ledger.records(orv::test::raw())) {
                seenKinds.insert(code(r.operationType));
                seenMethods.insert(code(r.method));
            }
        if (QLatin1String(login) == QLatin1String("kassir")) {
            // Keeps the check below from passing for want of data: the salary and advance kinds
            // must really occur in this till.
            EXPECT_TRUE(seenKinds.count(QStringLiteral("salary_out")) && seenKinds.count(QStringLiteral("advance_out")))
                << login << ": the main till pays salaries and advances";
        }
        // Each kind that occurs must be in the filter. The reverse is not asked: a filter may
        // offer a kind with no entries yet.
        for (const QString &kind : seenKinds)
            EXPECT_TRUE(kinds.contains(kind)) << login << ": an entry of kind " << kind.toStdString()
                                              << " cannot be filtered";
        for (const QString &method : seenMethods)
            EXPECT_TRUE(methods.contains(method)) << login << ": method " << method.toStdString();
        // Compared with !cashier, so one line checks both sides: the cashiers must not have these
        // kinds and the accountant must.
        for (const char *bankish : {"supplier_out", "supplier_refund_in", "bank_fee_out"})
            EXPECT_EQ(kinds.contains(QLatin1String(bankish)), !cashier) << login << ": " << bankish;
        for (const char *bankish : {"bank", "card", "click"})
            EXPECT_EQ(methods.contains(QLatin1String(bankish)), !cashier) << login << ": " << bankish;

        QWidget host;
        QWidget *audit = makeAuditLogSection(demo.services, &host);
        host.resize(1200, 760);
        host.show();
        QStringList areas;
        // The section has several filter buttons; the areas are the options of the one whose key
        // is action.
        for (FilterButton *button : audit->findChildren<FilterButton *>())
            if (button->filter().key == u"action")
                for (const auto &[value, label] : button->filter().options)
                    areas << value;
        // Fatal when empty: without options the missing bank area would prove nothing.
        ASSERT_FALSE(areas.isEmpty()) << login;
        EXPECT_EQ(areas.contains(QStringLiteral("bank.*")), !cashier) << login;
        // The cash desk's own area stays on offer for each role, so the bank isn't left out by
        // dropping areas wholesale.
        EXPECT_TRUE(areas.contains(QStringLiteral("money.*"))) << login;
    }
}

// The cashier's search finds the entries of their till by the employee paid out of it, opens them in
// the cash book, and offers no supplier, customer or order to open.
TEST(CashierOffers, TheSearchFindsTheTillsPayoutsAndNothingElse)
{
    LangGuard lang(AppLang::En);
    for (const char *login : {"kassir", "kassir2"}) {
        DemoSession demo(QString::fromLatin1(login));
        ASSERT_EQ(demo.session.stage(), SessionStage::Unlocked) << login;
        const DemoFrame &frame = demo.api.frame();
        const std::set<qint64> boxes = cashboxesOf(frame, QString::fromLatin1(login));
        const std::vector<const MoneyRecord *> till = tillRecords(frame, boxes);
        // Ids of the entries that the cashier may be shown; each hit below is held against this
        // set.
        std::set<qint64> tillIds;
        for (const MoneyRecord *r : till)
            tillIds.insert(r->id);
        // A supplier's name finds no supplier, only entries of the till, if any.
        const QString supplier = frame.ledger.suppliers.front().name;
        // No hits at all is fine here. Those that come must be money entries of this till.
        for (const SearchGroup &g : awaitTask(demo.api.search(supplier)).groups)
            for (const SearchHit &hit : g.items) {
                EXPECT_EQ(hit.type, QStringLiteral("money")) << login << ": " << hit.title.toStdString();
                EXPECT_TRUE(tillIds.count(hit.id)) << login;
            }
        // Ends up as the last matching payout, since the loop doesn't stop at the first. It has to
        // name a counterparty, because that name is what is searched for.
        const MoneyRecord *payout = nullptr;
        for (const MoneyRecord *r : till)
            if ((r->operationType == OperationType::SalaryOut || r->operationType == OperationType::AdvanceOut) &&
                r->counterparty && r->status == MoneyStatus::Posted)
                payout = r;
        // The main till pays salaries and advances; the second one pays none.
        if (!payout) {
            // Having no payout is acceptable for the second till only. For kassir it means that
            // the demo's data no longer supports this test.
            EXPECT_NE(QLatin1String(login), QLatin1String("kassir")) << "the main till pays no one";
            continue;
        }
        const QString name = payout->counterparty->name;

        const SearchResult found = awaitTask(demo.api.search(name));
        int payouts = 0;
        for (const SearchGroup &g : found.groups)
            for (const SearchHit &hit : g.items) {
                // The same name may also bring other entries, but each hit must be money, open in
                // the money section and belong to the till.
                EXPECT_EQ(hit.type, QStringLiteral("money")) << login << ": " << hit.title.toStdString();
                EXPECT_EQ(hit.screen, QStringLiteral("money")) << login;
                EXPECT_TRUE(tillIds.count(hit.id)) << login << ": hit " << hit.id << " is not of this till";
                // Read from the books and not through the user's API, to learn the kind and
                // counterparty, which the test doesn't take from the hit. It may be null, so it is
                // tested first.
                const MoneyRecord *r = frame.ledger.find(orv::test::raw(), hit.id);
                if (r && r->counterparty && r->counterparty->name == name &&
                    (r->operationType == OperationType::SalaryOut || r->operationType == OperationType::AdvanceOut))
                    ++payouts;
            }
        // The loop above would also pass with no hits, so at least one real payout to this person
        // is demanded.
        EXPECT_GT(payouts, 0) << login << ": " << name.toStdString();
    }
}

// Each role's money, debts, payroll and handover screens, and its money forms, in each language,
// written to ORV_SNAP_DIR for a person to look at: only what the role may do is on them.
class RoleOfferSnapshots : public ::testing::TestWithParam<AppLang>
{
};

TEST_P(RoleOfferSnapshots, MoneyDebtsPayrollAndHandoversOfEachRole)
{
    // The pictures are made on request only: without the folder the test is skipped and writes
    // nothing.
    const QString root = qEnvironmentVariable("ORV_SNAP_DIR");
    if (root.isEmpty())
        GTEST_SKIP() << "ORV_SNAP_DIR is not set";
    LangGuard lang(GetParam());
    // One folder per language below offers, so the three runs don't overwrite each other's files.
    // mkpath also creates the folders above it.
    const QDir dir(QDir(root).filePath(QStringLiteral("offers/") + code(GetParam())));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    for (const char *login : {"direktor", "zevardor", "kassir"}) {
        DemoSession demo(QString::fromLatin1(login));
        ASSERT_EQ(demo.session.stage(), SessionStage::Unlocked) << login;
        ShellController controller(false);
        ShellScreen shell(demo.services, controller, [&](QWidget *host, const QString &id) {
            return buildAppSection(SectionEnv{controller, demo.services}, id, host);
        });
        shell.resize(1366, 800);
        shell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
        // Waits until the window stands still and saves it as login and name joined by a dash,
        // such as kassir-money.png.
        const auto shoot = [&](QWidget &w, const QString &name) {
            EXPECT_TRUE(waitUntil([&] { return settled(&w); })) << name.toStdString();
            // Laying out a child can make its parent ask for a new layout, so a single round may
            // leave the window half arranged. Three rounds bound the work.
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            // Grabbed earlier, the picture could show a half-faded state and differ from run to
            // run.
            waitForAnimations();
            EXPECT_TRUE(w.grab().save(dir.filePath(QLatin1String(login) + u'-' + name + QStringLiteral(".png"))));
        };
        for (const char *section : {"money", "customers", "payroll"}) {
            const QString id = QString::fromLatin1(section);
            // Roles have different sections; one that is missing gives no picture and no failure.
            if (!shell.rail()->item(id))
                continue;
            shell.switchSection(id);
            // The outcome isn't asserted: if no payslip appears in time the picture is taken
            // anyway, and the person looking sees the empty month.
            if (id == u"payroll")
                waitUntil([&] { return hasChild(shell.host(id), QStringLiteral("payslip-")); });
            shoot(shell, id);
        }
        for (Direction d : {Direction::Inflow, Direction::Outflow}) {
            // A role with no kinds in this direction has no such form to open, so none is built
            // for it.
            if (demo.session.caps().moneyKinds(d).empty())
                continue;
            QWidget window;
            window.resize(1366, 800);
            auto *form = new MoneyFormScreen(demo.services, d, MoneyFormPreset(), &window);
            form->resize(window.size());
            window.show();
            EXPECT_TRUE(waitUntil([form] { return !form->isLoading(); })) << login;
            shoot(window, QStringLiteral("form-") + code(d));
        }
        if (PackCaps::handoversOn(demo.session.caps())) {
            QWidget window;
            window.resize(1366, 800);
            auto *page = new CashHandoversScreen(demo.services, &window);
            page->resize(window.size());
            window.show();
            // Not asserted either, since a role may have no handovers at all; the page is then
            // saved without rows.
            waitUntil([&] { return hasChild(page, QStringLiteral("ho-row-")); });
            shoot(window, QStringLiteral("handovers"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Langs, RoleOfferSnapshots, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) {
                             // Names each run after its language instead of a number, so that one
                             // language can be picked with a test filter.
                             return code(info.param).toStdString();
                         });

} // namespace role_offers_test
