// What a user typed into a form survives the window closing it: the lock (and a sign-out) keeps every
// open form's input for that user, the lock screen shows nothing of the window, and the same form opened
// again after the unlock offers it back ("Restore") with the same values. A form that was sending keeps
// its send: it goes once, and nothing of it is offered as a draft.
#include "demo_rig.h"
#include "lang_guard.h"

#include "api/demo/demo_close_state.h"
#include "api/demo/demo_ledger.h"
#include "api/models/bank_lines.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/orv_api.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/bank/match/bank_match_screen.h"
#include "screens/expenses/expense_dialog.h"
#include "screens/money/amount_input.h"
#include "screens/money/money_form.h"
#include "screens/money/transfer_dialog.h"
#include "screens/operations/handover_dialogs.h"
#include "screens/operations/nettings_screen.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_parts.h"
#include "screens/payroll/advance_dialog.h"
#include "screens/settings/cashboxes_section.h"
#include "screens/settings/categories_section.h"
#include "screens/settings/pin_section.h"
#include "screens/settings/roles_section.h"
#include "shell/shell_controller.h"
#include "widgets/btn.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/guard/guarded_dialog.h"
#include "widgets/segment_tabs.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace kept_forms_test {

using namespace orv;
using namespace orv::test;

namespace {

// These ids tie the seeded records together: the order carries the customer's id, the payment case
// chooses the customer by it, and the handover case finds the customer and then the order by
// theirs.
constexpr qint64 kCustomer = 940;
constexpr qint64 kOrder = 94001;
// One PIN serves each sign-in in these tests and the lock screen alike: lockAndUnlock() types it
// back whoever was signed in, so a test that signs in with another PIN could not use that helper.
const QString kPin = QStringLiteral("582014");

// The demo application with one customer and one order of theirs added to its books. Tests make a
// new rig each, and a loop over the cases makes one per case, so what one case left behind cannot
// be offered to the next.
struct KeptRig : DemoAppRig
{
    // Seeds the books while the rig is being built, before the tests call start(), so the first
    // lists the window loads already hold the customer and the order.
    KeptRig()
    {
        FakeData &books = demo->frame().ledger;
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = kCustomer;
        c.name = QStringLiteral("Nodira Mebel");
        books.customers.push_back(c);
        FakeOrder o;
        o.id = kOrder;
        o.number = QStringLiteral("T-94001");
        // Links the order to the customer. The payment case waits for exactly one allocation row
        // after choosing this customer, so a second order still open for them would make that wait
        // fail.
        o.custId = kCustomer;
        // The dates count from the rig's own start time, not from a fixed day: ordered 20 days
        // before it and due 2 days before it, so the order stands in the same place relative to
        // the start in every run.
        o.date = startTime().date().addDays(-20);
        o.total = Money::som(900000);
        o.due = startTime().date().addDays(-2);
        books.orders.push_back(o);
    }

    // Read through the entry at each call and not stored, so a form opened after an unlock gets
    // the services the entry holds at that moment.
    Services &services() const { return entry->services(); }

    // Takes the window through one whole lock: lock, wait for the lock screen, look for leftovers,
    // type the PIN, wait for the shell. A failed ASSERT here returns from this helper only, so
    // callers check HasFatalFailure() right after it and stop there themselves.
    void lockAndUnlock()
    {
        session().lock();
        ASSERT_TRUE(waitUntil([&] { return key() == u"auth-locked"; }));
        settle();
        // Nothing of the unlocked window stands over the lock screen.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // Dialogs that still exist but are hidden are let through; only a visible one fails.
            // The check does not end the loop, so each dialog left standing is reported by its
            // object name.
            if (qobject_cast<QDialog *>(top)) {
                EXPECT_FALSE(top->isVisible()) << "a dialog over the lock screen: " << top->objectName().toStdString();
            }
        }
        // Stricter than the dialog check: findChild also finds hidden widgets, so the form has to
        // be gone from the window's tree and not merely covered by the lock screen.
        EXPECT_EQ(window->findChild<MoneyFormScreen *>(), nullptr) << "a money form under the lock screen";
        auto *lock = qobject_cast<LockScreen *>(screen());
        ASSERT_NE(lock, nullptr);
        // No Return or button press follows: the six digits alone are expected to bring the shell
        // back.
        QTest::keyClicks(lock->hiddenInput(), kPin);
        ASSERT_TRUE(waitUntil([&] { return key() == u"shell"; }));
        settle();
    }
};

// The test keyboard knows ASCII keys only: typed texts are ASCII.
void typeInto(QWidget *field, const QString &text)
{
    // Stops only this helper when the field is missing; the caller's fill runs on with the failure
    // recorded. The keys are inserted into what the field already holds, so a caller that wants to
    // replace the text selects it first.
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, text);
}

// Finds the line edit behind an object name. The name may belong to a composite field, whose inner
// edit is returned, or to a plain QLineEdit, which is tried last. Gives null when nothing matches,
// which typeInto() then reports.
QLineEdit *lineOf(QWidget *root, const QString &key)
{
    if (auto *money = root->findChild<MoneyField *>(key))
        return money->edit();
    if (auto *pack = root->findChild<PackTextField *>(key))
        return pack->lineEdit();
    return root->findChild<QLineEdit *>(key);
}

// Reads a field by name whatever its kind. A field that is not there reads as a marker, "<no
// post-fee>" for instance, while an empty one reads as an empty string, so a form that lost a
// field cannot compare equal to one where the field is blank.
QString textOf(QWidget *root, const QString &key)
{
    if (auto *pack = root->findChild<PackTextField *>(key))
        return pack->text();
    if (auto *box = root->findChild<QPlainTextEdit *>(key))
        return box->toPlainText();
    QLineEdit *line = lineOf(root, key);
    return line ? line->text() : QStringLiteral("<no %1>").arg(key);
}

// Clicks a button by its object name and fails when there is none. Tests rely on that: pressing
// the restore button is also the check that the offer exists.
void press(QWidget *root, const QString &key)
{
    auto *button = root->findChild<QAbstractButton *>(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    // mouseClick aims at the middle of the button, so waiting layout requests are delivered first
    // to give it its final place. The rounds repeat because laying out one level can raise a
    // request at another, as when a banner has just appeared above the fields.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::mouseClick(button, Qt::LeftButton);
}

// One form the shell opens: how it is opened, filled as a user fills it, and read back as the user
// reads it; the button that offers its kept input.
struct FormCase
{
    // Shown in the trace when a case fails, and also the key by which the language test picks its
    // cases: a case renamed here must be renamed in that test's list too.
    const char *name;
    // Run once before the lock and again after it on the same rig, so it has to work from a shell
    // in either state and must not seed the same data twice. Gives null when the form does not
    // appear.
    std::function<QWidget *(KeptRig &)> open;
    // Returns void so that ASSERT macros can be used inside. A fatal failure leaves the fill but
    // not the test that called it.
    std::function<void(KeptRig &, QWidget *)> fill;
    // Gives the form's values as strings in a fixed order, so two readings compare as whole lists.
    // It is polled while a restore is under way, so it must only read and must bear a form that is
    // half filled.
    std::function<QStringList(QWidget *)> read;
    // Object name of the button that offers the input back.
    QString restore;
};

// Opens a dialog over the current screen and waits for one of class D. The callback has to return
// at once, which is why the cases spawn the dialog's coroutine and do not wait for it: a dialog's
// task ends only when the dialog does.
template<class D> QWidget *openDialog(KeptRig &rig, std::function<void(QWidget *, Services &)> show)
{
    show(rig.screen(), rig.services());
    return waitDialog<D>();
}

// Goes the user's way: the money page, its button, then the form. Null comes back early when the
// page never shows the button.
QWidget *openMoneyForm(KeptRig &rig, const QString &button)
{
    rig.root().shell().open(QStringLiteral("money"));
    if (!waitUntil([&] { return rig.find<QAbstractButton>(button) != nullptr; }))
        return nullptr;
    settle();
    rig.click(button);
    MoneyFormScreen *form = nullptr;
    waitUntil([&] {
        // Looked up again on each round, because the form appears some time after the click.
        // Waiting for the end of its loading matters: values read earlier would lack what the load
        // fills in.
        form = rig.window->findChild<MoneyFormScreen *>();
        return form && !form->isLoading() && form->isVisible();
    });
    return form;
}

// Expects a MoneyFormScreen and casts without a check. Fields a test never touches, such as the
// account and the date, are read as well, so a restore that disturbs them is noticed.
QStringList readMoneyForm(QWidget *w)
{
    auto *f = static_cast<MoneyFormScreen *>(w);
    QStringList out{code(f->type()), f->counterparty() ? f->counterparty()->name : QString(),
                    f->amountField()->text(), f->account() ? f->account()->ref.key() : QString(),
                    f->commentField()->toPlainText(), f->docField()->text(), f->date().toString(Qt::ISODate)};
    // Rows are appended after the seven fixed values, so the list's length counts too: a payment
    // with one order reads as eight strings, and a restore that has not loaded the order yet reads
    // as seven and is not equal.
    for (int i = 0; i < f->allocationRowCount(); ++i)
        out << f->allocationField(i)->text();
    return out;
}

// A choice in a drop-down as the user makes it: the shown item, then the signal.
void pick(QComboBox *box, int index)
{
    // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand. Without it, code listening to activated would never learn of the choice.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// The settings forms are write dialogs the sections open as here.
template<class D, class... Args> QCoro::Task<> showWrite(QWidget *context, Services *services, Args... args)
{
    // The dialog is owned by the coroutine's frame and lives until showWriteDialog ends. The extra
    // arguments are taken by value for the same reason: the coroutine outlasts the expression that
    // started it, and references to that expression's temporaries would dangle.
    const WriteDialogPtr<D> dialog(new D(context, *services, std::move(args)...));
    co_await showWriteDialog(dialog.get());
}

// A user holding the one role "cashier". The roles case depends on that: its fill takes the
// role-cashier box as the one that is ticked at the start. The same id each time means the dialog
// opened after the unlock is about the same user.
AccountingUser roleUser()
{
    AccountingUser u;
    u.id = 94077;
    u.name = QStringLiteral("Malika Karimova");
    u.accountingRoles = QStringList{QStringLiteral("cashier")};
    return u;
}

// The cashbox handed to the cashiers dialog. It is built alike at each call, so both openings are
// about one and the same cashbox.
Account cashboxOf()
{
    Account a;
    a.ref.id = 94078;
    a.ref.name = QStringLiteral("Filial kassa");
    a.kind = QStringLiteral("cash");
    return a;
}

// Three candidates, of whom the fill ticks the first and the third. The one left out in the middle
// shows that a restore brings back the choice itself and not simply everyone or the first few.
std::vector<AccountingUser> cashierCandidates()
{
    std::vector<AccountingUser> out;
    // The first pair is spelled out in full so that the loop can deduce the element type of the
    // list; the shorter ones follow it.
    for (const auto &[id, name] : {std::pair<qint64, const char *>{94101, "Aziz Tursunov"},
                                   {94102, "Bekzod Aliev"},
                                   {94103, "Dilnoza Rahimova"}}) {
        AccountingUser u;
        u.id = id;
        u.name = QString::fromLatin1(name);
        out.push_back(u);
    }
    return out;
}

// Names of the ticked boxes under a common prefix. Sorted, so that two openings of a form compare
// equal even if their boxes were created in a different order.
QStringList checkedBoxes(QWidget *w, const QString &prefix)
{
    QStringList out;
    for (QCheckBox *box : w->findChildren<QCheckBox *>())
        if (box->objectName().startsWith(prefix) && box->isChecked())
            out << box->objectName();
    out.sort();
    return out;
}

// Also the mark by which openBankLine() sees that its line has already been added.
constexpr qint64 kBankLine = 94200;

// A committed bank line of 1 250 000 come in, none of it matched, and its page pushed over the bank.
QWidget *openBankLine(KeptRig &rig)
{
    DemoCloseState &f = rig.demo->frame().closing;
    // The case opens this page twice on one rig, before and after the lock. Without the check, the
    // second opening would add a second line with the same id.
    if (std::none_of(f.lines.begin(), f.lines.end(),
                     [](const DemoBankLine &l) { return l.id == kBankLine; })) {
        DemoBankLine line;
        line.id = kBankLine;
        line.accountId = 3;
        line.date = AppRig::startTime().date().addDays(-1);
        line.direction = Direction::Inflow;
        line.amount = Money::som(1250000);
        line.rowNo = 1;
        line.counterparty = QStringLiteral("OOO Qurilish");
        line.purpose = QStringLiteral("Ijara uchun");
        line.dedupeKey = QStringLiteral("kept:94200");
        f.lines.push_back(line);
    }
    rig.root().shell().open(QStringLiteral("bank"));
    QWidget *bank = nullptr;
    if (!waitUntil([&] { return (bank = rig.find<QWidget>(QStringLiteral("bank-screen"))) != nullptr; }))
        return nullptr;
    settle();
    // The page takes the line as the API hands it out, so it is asked for afresh at each opening
    // and not built from the record above.
    const BankLine line = awaitTask(rig.demo->bankLine(kBankLine));
    // The lambda captures nothing and takes what it needs as parameters. The lambda object is gone
    // once this statement ends while its coroutine still runs; parameters are kept in the
    // coroutine's frame, captures would not be.
    spawn(
        [](QWidget *host, Services *s, BankLine l) -> QCoro::Task<> {
            co_await BankMatchScreen::open(host, *s, l);
        }(bank, &rig.services(), line),
        "bank line");
    BankMatchScreen *page = nullptr;
    waitUntil([&] {
        // The suggestions load after the page is shown. Waiting for them keeps a late answer from
        // changing the page while the test fills or reads it.
        page = rig.window->findChild<BankMatchScreen *>();
        return page && page->suggestionsLoaded() && page->isVisible();
    });
    settle();
    return page;
}

// The category is read by its place in the list and not by its label, because the language test
// compares a reading made in one language with one made in the other. With no category field on
// the page the value is an empty string.
QStringList readBankLine(QWidget *w)
{
    auto *page = static_cast<BankMatchScreen *>(w);
    auto *category = w->findChild<SelectField<qint64> *>(QStringLiteral("post-category"));
    QStringList out{page->postType(), category ? QString::number(category->currentIndex()) : QString(),
                    textOf(w, QStringLiteral("post-gross")), textOf(w, QStringLiteral("post-fee")),
                    textOf(w, QStringLiteral("post-comment"))};
    return out;
}

// Builds the table of forms, afresh at each call. Its order matters: several tests take the case
// at index 1, "money out", so a new case belongs after it. Each entry lists its values in the
// order FormCase declares them: name, open, fill, read, restore.
std::vector<FormCase> formCases()
{
    return {
        {"a customer payment with part of it put against an order",
         [](KeptRig &rig) { return openMoneyForm(rig, QStringLiteral("money-new-in")); },
         [](KeptRig &, QWidget *w) {
             auto *f = static_cast<MoneyFormScreen *>(w);
             // The order of steps follows what depends on what: the type first, then the customer,
             // then the wait for that customer's orders, and only then the amounts.
             f->chooseType(OperationType::CustomerIn);
             Counterparty c;
             c.type = CounterpartyType::Customer;
             c.id = kCustomer;
             c.name = QStringLiteral("Nodira Mebel");
             f->chooseCounterparty(c);
             // allocationField(0) exists only once the customer's orders have loaded. The one row
             // expected is the order the rig seeded.
             ASSERT_TRUE(waitUntil([f] { return !f->isLoadingItems() && f->allocationRowCount() == 1; }));
             typeInto(f->amountField(), QStringLiteral("120000"));
             // Whatever the row already shows is replaced; typed without the selection, the digits
             // would land beside the old ones. 50000 of the 120000 goes to the order, so the two
             // amounts differ and neither can pass for the other after a restore.
             f->allocationField(0)->selectAll();
             typeInto(f->allocationField(0), QStringLiteral("50000"));
             typeInto(f->commentField(), QStringLiteral("Oldindan tolov"));
         },
         readMoneyForm, QStringLiteral("kept-restore")},
        {"money out", [](KeptRig &rig) { return openMoneyForm(rig, QStringLiteral("money-new-out")); },
         [](KeptRig &, QWidget *w) {
             // The type is left as the form opens with it. The amount, the comment and the
             // document number are enough to tell the filled form from a new one.
             auto *f = static_cast<MoneyFormScreen *>(w);
             typeInto(f->amountField(), QStringLiteral("73500"));
             typeInto(f->commentField(), QStringLiteral("Qogoz va siyoh"));
             typeInto(f->docField(), QStringLiteral("CH-17"));
         },
         readMoneyForm, QStringLiteral("kept-restore")},
        {"a transfer",
         [](KeptRig &rig) {
             return openDialog<TransferDialog>(
                 rig, [](QWidget *c, Services &s) { spawn(showTransferDialog(c, s), "transfer"); });
         },
         [](KeptRig &, QWidget *w) {
             auto *d = static_cast<TransferDialog *>(w);
             // Accounts load after the dialog opens. At least two are needed for the last one to
             // be a different choice from the first.
             ASSERT_TRUE(waitUntil([d] { return d->sources().size() >= 2; }));
             d->chooseSource(d->sources().back().ref.key());
             typeInto(d->amountField(), QStringLiteral("310000"));
             typeInto(d->commentField(), QStringLiteral("Kassaga"));
         },
         [](QWidget *w) {
             auto *d = static_cast<TransferDialog *>(w);
             // The target is never chosen by the fill, yet it is read, so whatever the dialog set
             // there beside the chosen source has to come back too.
             return QStringList{d->source() ? d->source()->ref.key() : QString(),
                                d->target() ? d->target()->ref.key() : QString(), d->amountField()->text(),
                                d->commentField()->text()};
         },
         QStringLiteral("kept-restore")},
        {"an expense",
         [](KeptRig &rig) {
             // The expense dialog is given its categories ready made, so they are fetched before
             // it opens and copied into the callback.
             std::vector<Category> categories = awaitTask(rig.demo->categories());
             return openDialog<ExpenseDialog>(rig, [categories](QWidget *c, Services &s) {
                 spawn(showExpenseDialog(c, s, categories), "expense");
             });
         },
         [](KeptRig &rig, QWidget *w) {
             auto *d = static_cast<ExpenseDialog *>(w);
             // Takes the first category for money going out. It is chosen and read back by id,
             // which does not depend on the language of its name.
             for (const Category &c : awaitTask(rig.demo->categories()))
                 if (c.direction == Direction::Outflow) {
                     d->chooseCategory(c.id);
                     break;
                 }
             typeInto(d->amountField()->edit(), QStringLiteral("215000"));
             typeInto(d->descriptionField(), QStringLiteral("Ofis uchun stullar"));
         },
         [](QWidget *w) {
             auto *d = static_cast<ExpenseDialog *>(w);
             const auto &category = d->categoryField()->value();
             // A date field without a value turns into an invalid QDate, whose text is empty, so
             // an unset date reads as an empty string.
             return QStringList{category ? QString::number(*category) : QString(), d->amountField()->text(),
                                d->descriptionField()->toPlainText(),
                                d->dateField()->value().value_or(QDate()).toString(Qt::ISODate)};
         },
         QStringLiteral("kept-restore")},
        {"an advance",
         [](KeptRig &rig) {
             return openDialog<GiveAdvanceDialog>(
                 rig, [](QWidget *c, Services &s) { spawn(showGiveAdvanceDialog(c, s), "advance"); });
         },
         [](KeptRig &rig, QWidget *w) {
             auto *d = static_cast<GiveAdvanceDialog *>(w);
             // Borrows an employee the demo's books already hold, since the rig adds none of its
             // own; the list must not be empty for front().
             const EmployeeRef &e = rig.demo->frame().ledger.employees.front();
             Counterparty c;
             c.type = CounterpartyType::Employee;
             c.id = e.id;
             c.name = e.name;
             d->chooseEmployee(c);
             typeInto(d->amountField()->edit(), QStringLiteral("400000"));
             typeInto(d->commentField(), QStringLiteral("Mart uchun"));
         },
         [](QWidget *w) {
             auto *d = static_cast<GiveAdvanceDialog *>(w);
             // The account and the period are read although the fill leaves them alone. The period
             // is packed into one number, year times 100 plus month: March 2025 reads as 202503.
             return QStringList{d->employeeField()->value() ? d->employeeField()->value()->name : QString(),
                                d->amountField()->text(), d->commentField()->text(),
                                d->account() ? d->account()->ref.key() : QString(),
                                QString::number(d->period().year * 100 + d->period().month)};
         },
         QStringLiteral("kept-restore")},
        {"a handover",
         [](KeptRig &rig) {
             // Handover and netting both appear as a PackForm, so waiting by class cannot tell
             // them apart; the function called here decides which one opens.
             return openDialog<PackForm>(
                 rig, [](QWidget *c, Services &s) { spawn(showHandoverRecordDialog(c, s), "handover"); });
         },
         [](KeptRig &, QWidget *w) {
             // The customer and the order the cash came for.
             auto *customer = w->findChild<CounterpartyField *>(QStringLiteral("ho-customer"));
             ASSERT_NE(customer, nullptr);
             // The name narrows the list, but the customer is then recognised by id: another
             // customer with a similar name would not be picked by mistake.
             customer->searchField()->setText(QStringLiteral("Nodira"));
             int index = -1;
             // Options are looked through only while the field is not loading, so an index into an
             // outdated list is not taken. The index stays at -1, and the wait goes on, until the
             // seeded customer is among them.
             ASSERT_TRUE(waitUntil([customer, &index] {
                 for (int i = 0; !customer->isLoading() && i < int(customer->options().size()); ++i)
                     if (customer->options()[std::size_t(i)].id == kCustomer)
                         index = i;
                 return index >= 0;
             }));
             customer->pick(index);
             settle();
             auto *orders = w->findChild<SelectField<qint64> *>(QStringLiteral("ho-order"));
             ASSERT_NE(orders, nullptr);
             // The orders offered depend on the customer just picked, so the list fills some time
             // after the pick.
             ASSERT_TRUE(waitUntil([orders] { return !orders->options().empty(); }));
             settle();
             // Only the signal is sent, with the first position. The check that follows proves
             // both that the field took the choice and that the first order is the seeded one.
             Q_EMIT orders->activated(0);
             settle();
             ASSERT_EQ(orders->value(), std::optional<qint64>(kOrder));
             typeInto(lineOf(w, QStringLiteral("ho-amount")), QStringLiteral("640000"));
             typeInto(lineOf(w, QStringLiteral("ho-comment")), QStringLiteral("Kuryer olib keldi"));
         },
         [](QWidget *w) {
             auto *customer = w->findChild<CounterpartyField *>(QStringLiteral("ho-customer"));
             auto *orders = w->findChild<SelectField<qint64> *>(QStringLiteral("ho-order"));
             return QStringList{customer && customer->value() ? customer->value()->name : QString(),
                                orders && orders->value() ? QString::number(*orders->value()) : QString(),
                                textOf(w, QStringLiteral("ho-amount")), textOf(w, QStringLiteral("ho-comment"))};
         },
         QStringLiteral("kept-restore")},
        {"a netting",
         [](KeptRig &rig) {
             return openDialog<PackForm>(rig, [](QWidget *c, Services &s) {
                 spawn(showNettingDialog(c, s, std::nullopt), "netting");
             });
         },
         [](KeptRig &, QWidget *w) {
             typeInto(lineOf(w, QStringLiteral("net-amount")), QStringLiteral("150000"));
             // The reason may be a box of several lines or a single line, so both kinds are tried.
             // If neither is there, typeInto() gets null and fails.
             QWidget *reason = w->findChild<QPlainTextEdit *>(QStringLiteral("net-reason"));
             if (!reason)
                 reason = w->findChild<QLineEdit *>(QStringLiteral("net-reason"));
             typeInto(reason, QStringLiteral("Ozaro hisob"));
         },
         [](QWidget *w) {
             return QStringList{textOf(w, QStringLiteral("net-amount")), textOf(w, QStringLiteral("net-reason"))};
         },
         QStringLiteral("kept-restore")},
        {"a new money category",
         [](KeptRig &rig) {
             return openDialog<CategoryEditor>(rig, [](QWidget *c, Services &s) {
                 // An empty optional opens the editor with no category to edit.
                 spawn(showWrite<CategoryEditor>(c, &s, std::optional<Category>()), "category");
             });
         },
         [](KeptRig &, QWidget *w) {
             auto *d = static_cast<CategoryEditor *>(w);
             typeInto(d->nameField(), QStringLiteral("Ijara tushumi"));
             auto *direction = w->findChild<SegmentTabsBase *>(QStringLiteral("category-direction"));
             ASSERT_NE(direction, nullptr);
             // Stands for a press on the second segment. Pressing needs only the untyped base with
             // an index; the reading below uses the typed tabs because it wants the Direction
             // selected.
             Q_EMIT direction->segmentPressed(1);
             auto *group = w->findChild<SelectField<QString> *>(QStringLiteral("category-group"));
             ASSERT_NE(group, nullptr);
             // The third group, a place further down than the first, so a list that merely fell
             // back to its start would not pass as restored. The list has to hold at least three.
             pick(group, 2);
             w->findChild<QCheckBox *>(QStringLiteral("category-comment"))->click();
         },
         [](QWidget *w) {
             auto *d = static_cast<CategoryEditor *>(w);
             auto *direction = w->findChild<SegmentTabs<Direction> *>(QStringLiteral("category-direction"));
             auto *group = w->findChild<SelectField<QString> *>(QStringLiteral("category-group"));
             return QStringList{d->nameField()->text(),
                                direction && direction->selected() ? code(*direction->selected()) : QString(),
                                group ? QString::number(group->currentIndex()) : QString(),
                                checkedBoxes(w, QStringLiteral("category-")).join(u',')};
         },
         QStringLiteral("kept-restore")},
        {"a user's roles",
         [](KeptRig &rig) {
             return openDialog<RoleEditor>(rig, [](QWidget *c, Services &s) {
                 spawn(showWrite<RoleEditor>(c, &s, roleUser(), AccountingRole::defaults()), "roles");
             });
         },
         [](KeptRig &, QWidget *w) {
             // The role held goes, two others come.
             int added = 0;
             for (QCheckBox *box : w->findChildren<QCheckBox *>()) {
                 const bool held = box->objectName() == u"role-cashier";
                 // The box of the held role is clicked wherever it stands and does not count; of
                 // the others the first two are clicked. With boxes a, cashier, b, c this clicks
                 // a, cashier and b, and leaves c alone.
                 if (held || (box->objectName().startsWith(QStringLiteral("role-")) && added < 2)) {
                     added += held ? 0 : 1;
                     box->click();
                 }
             }
             // Fails when the form shows fewer than two roles besides the held one, since the case
             // would then test less than it claims.
             ASSERT_EQ(added, 2);
         },
         [](QWidget *w) {
             QStringList working = static_cast<RoleEditor *>(w)->working();
             working.sort();
             // Both the ticks on the screen and the dialog's own list are compared: a restore that
             // set the boxes without the roles behind them, or the other way round, would differ
             // here.
             return QStringList{checkedBoxes(w, QStringLiteral("role-")).join(u','), working.join(u',')};
         },
         QStringLiteral("kept-restore")},
        {"a cashbox's cashiers",
         [](KeptRig &rig) {
             return openDialog<CashiersDialog>(rig, [](QWidget *c, Services &s) {
                 spawn(showWrite<CashiersDialog>(c, &s, cashboxOf(), cashierCandidates()), "cashiers");
             });
         },
         [](KeptRig &, QWidget *w) {
             // click() toggles, and the dialog opens with these candidates unticked only as long
             // as the cashbox has no cashiers, as cashboxOf() makes it.
             w->findChild<QCheckBox *>(QStringLiteral("cashier-94101"))->click();
             w->findChild<QCheckBox *>(QStringLiteral("cashier-94103"))->click();
         },
         [](QWidget *w) {
             QStringList chosen;
             for (qint64 id : static_cast<CashiersDialog *>(w)->chosen())
                 chosen << QString::number(id);
             chosen.sort();
             return QStringList{chosen.join(u','), checkedBoxes(w, QStringLiteral("cashier-")).join(u',')};
         },
         QStringLiteral("kept-restore")},
        {"a bank line's posting", openBankLine,
         [](KeptRig &rig, QWidget *w) {
             // The type comes first, and the page settles after it, because the fields looked up
             // next depend on the type chosen.
             press(w, QStringLiteral("post-type-other_in"));
             settle();
             auto *category = w->findChild<SelectField<qint64> *>(QStringLiteral("post-category"));
             ASSERT_NE(category, nullptr);
             // The last category is chosen by size minus one, which for an empty list would be -1,
             // no choice at all.
             ASSERT_FALSE(category->options().empty());
             pick(category, int(category->options().size()) - 1);
             settle();
             QLineEdit *gross = lineOf(w, QStringLiteral("post-gross"));
             ASSERT_NE(gross, nullptr);
             // Replaces the amount standing in the field. 1200000 is not the line's own 1250000,
             // so a field merely filled again from the line cannot pass for a restored one.
             gross->selectAll();
             typeInto(gross, QStringLiteral("1200000"));
             typeInto(lineOf(w, QStringLiteral("post-fee")), QStringLiteral("50000"));
             typeInto(w->findChild<QLineEdit *>(QStringLiteral("post-comment")),
                      QStringLiteral("Mart ijarasi"));
             (void)rig;
         },
         readBankLine, QStringLiteral("kept-restore")},
    };
}

} // namespace

// Every form: typed into, the window locked and unlocked, the same form opened again at its place offers
// what was typed, and "Restore" brings back the same values.
TEST(KeptForms, WhatAFormHeldIsOfferedAgainAfterTheLock)
{
    for (const FormCase &c : formCases()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own application and demo, so no draft or page of the case before it
        // is left.
        KeptRig rig;
        rig.start();
        ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
        settle();
        QWidget *form = c.open(rig);
        ASSERT_NE(form, nullptr) << "the form does not open";
        settle();
        // The reading of an untouched form serves twice: it proves that the fill changed
        // something, and after the unlock that the form opens as new.
        const QStringList before = c.read(form);
        c.fill(rig, form);
        settle();
        const QStringList typed = c.read(form);
        // Without this a fill that did nothing would make the whole case pass, since restoring
        // nothing equals having typed nothing. It also stops a case whose fill gave up before its
        // first change.
        ASSERT_NE(typed, before) << "the fill typed nothing";

        rig.lockAndUnlock();
        // Ends the whole test and not just this case: with the window stuck in the lock, the steps
        // below have no shell to open a form in.
        if (HasFatalFailure())
            return;

        QWidget *again = c.open(rig);
        ASSERT_NE(again, nullptr) << "the form does not open after the unlock";
        settle();
        // Kept input must not go into the fields by itself; it waits for the button. This also
        // requires that defaults, such as today's date, come out the same at both openings.
        EXPECT_EQ(c.read(again), before) << "the form opens as new, with the offer beside it";
        press(again, c.restore);
        // Polled, because a restore may have to load before it is complete: a payment needs its
        // customer's orders again before the allocated amount has a row to go to.
        EXPECT_TRUE(waitUntil([&] { return c.read(again) == typed; }))
            << "Restore gives back what was typed: " << c.read(again).join(u'/').toStdString() << " for "
            << typed.join(u'/').toStdString();
        // Once taken back it is the form's own input again: nothing more is offered.
        const auto *offer = again->findChild<QWidget *>(c.restore);
        // Either ending is accepted, the button destroyed or only hidden, since both leave nothing
        // to press.
        EXPECT_TRUE(!offer || !offer->isVisible()) << "the offer stays after Restore";
    }
}

// A change of language builds the shell again: the pages go, and so do the dialogs asked from them.
// What they held is offered when they are opened again, in the new language, with the same values.
TEST(KeptForms, AChangeOfLanguageKeepsWhatTheFormsHeld)
{
    // One case for each way a form is opened here: from the money page, by its own show function,
    // as a write dialog through showWrite(), and as a page pushed over the bank. The names must
    // match those in formCases() letter for letter.
    const QStringList names{QStringLiteral("money out"), QStringLiteral("an expense"),
                            QStringLiteral("a new money category"), QStringLiteral("a bank line's posting")};
    for (const FormCase &c : formCases()) {
        if (!names.contains(QString::fromLatin1(c.name)))
            continue;
        SCOPED_TRACE(c.name);
        const AppLang before = L10n::lang();
        KeptRig rig;
        rig.start();
        ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
        settle();
        QWidget *form = c.open(rig);
        ASSERT_NE(form, nullptr);
        settle();
        c.fill(rig, form);
        settle();
        const QStringList typed = c.read(form);

        // The screen's key is "shell" both before and after the change, so the key alone cannot
        // tell that anything happened. This pointer turns null when the old shell is destroyed,
        // and only then does the key speak of the new one.
        const QPointer<QWidget> shell(rig.screen());
        {
            // Switches to the other language whichever one the run began with: Russian goes to
            // Uzbek, anything else to Russian. The guard lives in this block only, so it ends
            // while the rig is still there.
            test::LangGuard lang(before == AppLang::Ru ? AppLang::Uz : AppLang::Ru);
            ASSERT_TRUE(waitUntil([&] { return !shell && rig.key() == u"shell"; }))
                << "the shell is not built again";
            settle();
            QWidget *again = c.open(rig);
            ASSERT_NE(again, nullptr);
            settle();
            press(again, c.restore);
            // The typed values were read in the first language and these in the second, so what a
            // case reads must not contain translated labels.
            EXPECT_TRUE(waitUntil([&] { return c.read(again) == typed; }))
                << c.read(again).join(u'/').toStdString() << " for " << typed.join(u'/').toStdString();
        }
        settle();
    }
}

// The kept input belongs to the user who typed it: it survives signing out and in again, and another
// user signing in on this computer is offered nothing.
TEST(KeptForms, ASignOutKeepsTheInputForItsUserOnly)
{
    KeptRig rig;
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
    // Index 1 is the "money out" case. It is copied because the table is a temporary that is gone
    // after this line.
    const FormCase c = formCases()[1];
    QWidget *form = c.open(rig);
    ASSERT_NE(form, nullptr);
    c.fill(rig, form);
    settle();
    const QStringList typed = c.read(form);

    // The form is left open with its input when the session ends; nothing saves it by hand.
    rig.session().logout();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-loggedOut"; }));
    drain();

    ASSERT_TRUE(rig.signInAs(QStringLiteral("direktor"), kPin));
    QWidget *other = c.open(rig);
    ASSERT_NE(other, nullptr);
    settle();
    // The button must not exist at all: a hidden one would be found as well and fail the check.
    EXPECT_EQ(other->findChild<QWidget *>(c.restore), nullptr) << "another user is offered the input";
    rig.session().logout();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-loggedOut"; }));
    drain();

    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
    QWidget *again = nullptr;
    // The kept input is read from the store after the unlock.
    ASSERT_TRUE(waitUntil([&] {
        // A form opened before the store has been read carries no offer, so each round opens the
        // form anew, and the last one, which has the offer, is used below.
        again = c.open(rig);
        return again && again->findChild<QWidget *>(c.restore);
    }));
    press(again, c.restore);
    EXPECT_TRUE(waitUntil([&] { return c.read(again) == typed; }));
}

// A form that was sending when the lock came keeps its send: the entry is booked once, and the form's
// input is not offered as a draft of an entry that may be on the books.
TEST(KeptForms, AFormThatWasSendingSendsOnce)
{
    KeptRig rig;
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
    QWidget *w = openMoneyForm(rig, QStringLiteral("money-new-out"));
    ASSERT_NE(w, nullptr);
    auto *form = static_cast<MoneyFormScreen *>(w);
    form->chooseType(OperationType::ExpenseOut);
    // Takes the first active category for money going out, so the form has one that goes with the
    // expense type chosen above.
    for (const Category &c : awaitTask(rig.demo->categories()))
        if (c.direction == Direction::Outflow && c.isActive) {
            form->chooseCategory(c.id);
            break;
        }
    typeInto(form->amountField(), QStringLiteral("61700"));
    // The form shows this field only in some states, so it is filled only when the user would see
    // it.
    if (form->freeNameField()->isVisible())
        typeInto(form->freeNameField(), QStringLiteral("Bozor"));
    typeInto(form->commentField(), QStringLiteral("Bir marta"));
    // Counts entries by their amount, which therefore has to be one that no seeded entry has. The
    // check for zero before sending makes sure of it.
    const auto booked = [&] {
        int n = 0;
        for (const MoneyRecord &r : awaitTask(rig.demo->money(ListQuery(1, 200))).rows)
            n += r.amount == Money::som(61700) ? 1 : 0;
        return n;
    };
    ASSERT_EQ(booked(), 0);
    // Slows the server only after the form is filled. The 300 ms keep the send on its way long
    // enough for the lock to come in the middle of it.
    rig.demo->frame().options.latency = std::chrono::milliseconds(300);
    form->post();
    // The lock must meet a form that is really sending. If validation stopped it instead, the
    // message shows the form's error and the first field at fault.
    ASSERT_TRUE(waitUntil([&] { return form->isBusy(); }))
        << "not sent: " << form->formError().value_or(QString()).toStdString() << " "
        << (form->fieldErrors().empty() ? std::string() : form->fieldErrors().begin()->first.toStdString());
    rig.lockAndUnlock();
    if (HasFatalFailure())
        return;
    // Back to instant answers, so that the counting below is not slowed by the delay meant for the
    // send.
    rig.demo->frame().options.latency = std::chrono::milliseconds(0);
    ASSERT_TRUE(waitUntil([&] { return booked() == 1; }, 5000)) << "the send was dropped";
    drain();
    // The wait above ends at the first entry. Counting again once remaining work has run catches a
    // second send that arrives late.
    EXPECT_EQ(booked(), 1);
    // Two places are looked at, because the form has two keys: "money.out" holds a draft saved by
    // hand, "kept.money.out" what a closing window kept.
    EXPECT_FALSE(rig.session().drafts().peek(QStringLiteral("money.out")).has_value())
        << "a sent entry is offered as a draft";
    EXPECT_FALSE(rig.session().drafts().peek(QStringLiteral("kept.money.out")).has_value())
        << "a sent entry is offered as kept input";
}

// A settings form that was saving when the lock came keeps its save: the category is made once, and
// nothing of the form is offered again as kept input.
TEST(KeptForms, ASettingsFormThatWasSavingSavesOnce)
{
    KeptRig rig;
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("direktor"), kPin));
    // Counts categories by name, which is why the test uses a name of its own that nothing else
    // creates.
    const auto made = [&] {
        int n = 0;
        for (const Category &c : awaitTask(rig.demo->categories(std::nullopt, true)))
            n += c.name == u"Bir marta saqlash" ? 1 : 0;
        return n;
    };
    auto *editor = static_cast<CategoryEditor *>(openDialog<CategoryEditor>(rig, [](QWidget *c, Services &s) {
        spawn(showWrite<CategoryEditor>(c, &s, std::optional<Category>()), "category");
    }));
    ASSERT_NE(editor, nullptr);
    typeInto(editor->nameField(), QStringLiteral("Bir marta saqlash"));
    settle();
    // Set just before saving, so the dialog opens and is filled at full speed and only the save is
    // still under way when the lock comes.
    rig.demo->frame().options.latency = std::chrono::milliseconds(300);
    editor->save();
    // Checked without waiting: save() has to mark the dialog busy before it returns, otherwise the
    // lock could come between the two.
    ASSERT_TRUE(editor->isBusy()) << editor->error().toStdString();
    rig.lockAndUnlock();
    if (HasFatalFailure())
        return;
    rig.demo->frame().options.latency = std::chrono::milliseconds(0);
    ASSERT_TRUE(waitUntil([&] { return made() == 1; }, 5000)) << "the save was dropped";
    drain();
    EXPECT_EQ(made(), 1);
    // The key is built by the dialog's own helper, so this check looks where the dialog would have
    // kept its input even if the form of such keys changes.
    EXPECT_FALSE(
        rig.session().drafts().peek(GuardedDialog::keptKey(QStringLiteral("category.new"))).has_value())
        << "a saved form is offered as kept input";
}

// Opens the money form of `c`, types an amount and a comment and saves it as a Ctrl+S draft: what the
// form held when saved, or nothing when the form did not open or did not close on saving.
static std::optional<Json> saveMoneyDraft(KeptRig &rig, const FormCase &c, const QString &amount,
                                         const QString &comment)
{
    // The case must be one that opens a MoneyFormScreen, as the cast is not checked. A null from
    // open() stays null through the cast and is caught next.
    auto *saved = static_cast<MoneyFormScreen *>(c.open(rig));
    if (!saved) {
        // ASSERT macros work only in functions returning void. This one returns a value, so it
        // records the failure and hands back nothing for the caller to assert on.
        ADD_FAILURE() << "the money form did not open";
        return std::nullopt;
    }
    typeInto(saved->amountField(), amount);
    typeInto(saved->commentField(), comment);
    settle();
    // Taken before saving, because saving closes the form and the pointer must not be used after
    // that.
    const Json snapshot = saved->snapshot();
    saved->saveDraft();
    if (!waitUntil([&] { return rig.window->findChild<MoneyFormScreen *>() == nullptr; })) {
        ADD_FAILURE() << "the saved form stays open";
        return std::nullopt;
    }
    drain();
    return snapshot;
}

// A draft saved with Ctrl+S and not yet taken back, then a new form of the same direction typed into and
// closed by the lock: both are offered after the unlock, each with every value as it was.
TEST(KeptForms, TheLockKeepsANewFormBesideAnOlderSavedDraft)
{
    KeptRig rig;
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
    const FormCase c = formCases()[1];
    const std::optional<Json> saved =
        saveMoneyDraft(rig, c, QStringLiteral("41000"), QStringLiteral("Saqlangan qoralama"));
    ASSERT_TRUE(saved.has_value());
    const Json savedSnapshot = *saved;
    // Makes sure the draft is there before the lock, so that finding it afterwards says something
    // about the lock.
    ASSERT_TRUE(rig.session().drafts().peek(QStringLiteral("money.out")).has_value());

    // This form also has the older draft on offer, but the offer is left alone and the fields are
    // typed into from new. That makes it a separate entry, to be kept beside the draft.
    QWidget *form = c.open(rig);
    ASSERT_NE(form, nullptr);
    c.fill(rig, form);
    settle();
    const QStringList typed = c.read(form);

    rig.lockAndUnlock();
    if (HasFatalFailure())
        return;
    const std::optional<Json> draft = rig.session().drafts().peek(QStringLiteral("money.out"));
    ASSERT_TRUE(draft.has_value()) << "the lock's input replaced the saved draft";
    // Compared as dumped text, so a change to any value of the draft is noticed, not just its
    // loss.
    EXPECT_EQ(draft->dump(), savedSnapshot.dump());

    QWidget *again = c.open(rig);
    ASSERT_NE(again, nullptr);
    settle();
    EXPECT_NE(again->findChild<QWidget *>(QStringLiteral("draft-restore")), nullptr)
        << "the saved draft is not offered";
    // Of the two offers the kept one is taken, and the form must then hold what was typed last and
    // nothing of the draft's 41000.
    press(again, QStringLiteral("kept-restore"));
    EXPECT_TRUE(waitUntil([&] { return c.read(again) == typed; }))
        << c.read(again).join(u'/').toStdString() << " for " << typed.join(u'/').toStdString();
    // The saved draft is still there to take back another time.
    const std::optional<Json> still = rig.session().drafts().peek(QStringLiteral("money.out"));
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(still->dump(), savedSnapshot.dump());
}

// A form taken back from the saved draft and changed, then closed by the lock: it goes on from that
// draft, so it is kept over it. One entry is offered once after the unlock, as it was typed last; offered
// twice, the draft booked once would stay offered as kept input and be booked again.
TEST(KeptForms, TheLockKeepsAFormTakenFromTheSavedDraftOverIt)
{
    KeptRig rig;
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
    const FormCase c = formCases()[1];
    ASSERT_TRUE(saveMoneyDraft(rig, c, QStringLiteral("52000"), QStringLiteral("Qoralama")).has_value());

    auto *form = static_cast<MoneyFormScreen *>(c.open(rig));
    ASSERT_NE(form, nullptr);
    settle();
    press(form, QStringLiteral("draft-restore"));
    ASSERT_TRUE(waitUntil([&] {
        // The field's text is parsed and compared as money, so the way it groups digits on the
        // screen does not matter.
        return MoneyInputFormatter::parse(form->amountField()->text()) == Money::som(52000);
    })) << form->amountField()->text().toStdString();
    typeInto(form->commentField(), QStringLiteral(" va tuzatish"));
    settle();
    // Read after the change, so it holds the draft's amount together with the altered comment; it
    // does not matter where in the comment the new text landed.
    const QStringList typed = c.read(form);

    rig.lockAndUnlock();
    if (HasFatalFailure())
        return;
    // The changed form went back under the draft's own key, so the second key must be empty.
    EXPECT_FALSE(rig.session().drafts().peek(QStringLiteral("kept.money.out")).has_value())
        << "the draft's entry is kept a second time beside the draft";
    QWidget *again = c.open(rig);
    ASSERT_NE(again, nullptr);
    settle();
    EXPECT_EQ(again->findChild<QWidget *>(QStringLiteral("kept-restore")), nullptr)
        << "one entry offered twice";
    // The draft's button now gives back the later text: it matches the reading taken after the
    // change, not the comment "Qoralama" as first saved.
    press(again, QStringLiteral("draft-restore"));
    EXPECT_TRUE(waitUntil([&] { return c.read(again) == typed; }))
        << c.read(again).join(u'/').toStdString() << " for " << typed.join(u'/').toStdString();
}

// The PIN change asks before its input is thrown away, but a lock keeps nothing of it: no PIN and no
// password in the drafts, in the secure store or offered again.
TEST(KeptForms, NothingOfThePinChangeIsKept)
{
    KeptRig rig;
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
    // Used before and after the lock, so both dialogs are opened in exactly the same way.
    const auto open = [&] {
        return openDialog<PinChangeDialog>(
            rig, [](QWidget *c, Services &s) { spawn(showWrite<PinChangeDialog>(c, &s), "pin change"); });
    };
    auto *dialog = static_cast<PinChangeDialog *>(open());
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->pinField(), QStringLiteral("730461"));
    typeInto(dialog->repeatField(), QStringLiteral("730461"));
    typeInto(dialog->passwordField(), QStringLiteral("tog-yoli-77"));
    settle();
    // The dialog must know that it holds unsaved input. Otherwise the checks below could pass
    // merely because the dialog thought there was nothing to keep.
    EXPECT_TRUE(dialog->dirt().isDirty()) << "typed input carries no unsaved-changes mark";
    rig.lockAndUnlock();
    if (HasFatalFailure())
        return;
    drain();
    // Puts every draft, whatever its key, into one JSON text to search. The two secrets hold only
    // characters that JSON writes unchanged, so a plain search finds them wherever they are
    // nested.
    const QString drafts = QString::fromStdString([&] {
        Json all = Json::object();
        for (const auto &[key, map] : rig.session().drafts().all())
            all[key.toStdString()] = map;
        return all.dump();
    }());
    for (const QString &secret : {QStringLiteral("730461"), QStringLiteral("tog-yoli-77")}) {
        EXPECT_FALSE(drafts.contains(secret)) << "kept in the drafts: " << secret.toStdString();
        // The store is searched apart from the drafts in memory, since a value could have been
        // written there and already be gone from the session. Only entries under the drafts'
        // prefix are looked at.
        for (const auto &[key, value] : rig.memory->values())
            if (key.startsWith(QStringLiteral("orv.drafts."))) {
                EXPECT_FALSE(value.contains(secret)) << "kept in the secure store: " << secret.toStdString();
            }
    }
    QWidget *again = open();
    ASSERT_NE(again, nullptr);
    settle();
    // Neither the banner nor any filled field may come back: the dialog opens as on its first use.
    EXPECT_EQ(again->findChild<QWidget *>(QStringLiteral("kept-banner")), nullptr);
    EXPECT_TRUE(static_cast<PinChangeDialog *>(again)->pinField()->text().isEmpty());
}

} // namespace kept_forms_test

namespace kept_forms_test {

namespace {

// Sends a key where the keyboard is: the focused widget, else the window.
void keyAtFocus(QWidget *window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // focusWidget() is null when nothing has the focus; the window then takes the key, as it would
    // for shortcuts.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key, mods);
    settle();
}

} // namespace

// The list's "new" pressed from the keyboard opens one form; Space, Return, N and Ctrl+N pressed again
// while it is open do not stack a second one over it, so one Back or Escape leaves the form.
TEST(OneFormPerPress, KeysOnAListPageDoNotStackASecondForm)
{
    KeptRig rig;
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
    rig.root().shell().open(QStringLiteral("money"));
    QAbstractButton *button = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (button = rig.find<QAbstractButton>(QStringLiteral("money-new-in"))) != nullptr; }));
    settle();
    button->setFocus(Qt::TabFocusReason);
    // keyAtFocus() sends to whatever holds the focus, so without this the first Space could go
    // elsewhere and the test would fail for the wrong reason.
    ASSERT_EQ(QApplication::focusWidget(), button);
    // Counts hidden forms too, so one stacked underneath or not yet shown is not missed.
    const auto forms = [&] { return rig.window->findChildren<MoneyFormScreen *>().size(); };
    // The form loads as slowly as the demo's server answers: keys come faster than it.
    rig.demo->frame().options.latency = std::chrono::milliseconds(400);
    keyAtFocus(rig.window.get(), Qt::Key_Space);
    // Waits only for the form to exist, not for its load to end, so that the next keys fall into
    // the time while it is loading.
    ASSERT_TRUE(waitUntil([&] { return forms() == 1; })) << "the keyboard's press opens no form";
    // Space and Return would press the "new" button again if it had kept the focus; N with and
    // without Ctrl try the way by shortcut. They run one after another on the same open form, so
    // the count must hold through all four.
    for (const auto &[key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Space, Qt::NoModifier},
             {Qt::Key_Return, Qt::NoModifier},
             {Qt::Key_N, Qt::ControlModifier},
             {Qt::Key_N, Qt::NoModifier}}) {
        keyAtFocus(rig.window.get(), key, mods);
        // A stacked form might come in with an animation, so the count is taken only after things
        // have come to rest.
        waitForAnimations();
        settle();
        EXPECT_EQ(forms(), 1) << "key " << key << " stacked a form";
    }
    // The form ends its slow load before the rig goes: nothing it waits on outlives the demo.
    rig.demo->frame().options.latency = std::chrono::milliseconds(0);
    // Each form still in the window must be done with its load, its items and any send; with no
    // form left the condition holds at once.
    EXPECT_TRUE(waitUntil([&] {
        for (MoneyFormScreen *form : rig.window->findChildren<MoneyFormScreen *>())
            if (form->isLoading() || form->isLoadingItems() || form->isBusy())
                return false;
        return true;
    }));
    settle();
}

} // namespace kept_forms_test
