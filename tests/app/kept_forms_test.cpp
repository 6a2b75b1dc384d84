// What a user typed into a form survives the window closing it: the lock (and a sign-out) keeps every
// open form's input for that user, the lock screen shows nothing of the window, and the same form opened
// again after the unlock offers it back ("Restore") with the same values. A form that was sending keeps
// its send: it goes once, and nothing of it is offered as a draft.
#include "demo_rig.h"

#include "api/demo/demo_ledger.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/orv_api.h"
#include "platform/spawn.h"
#include "screens/expenses/expense_dialog.h"
#include "screens/money/amount_input.h"
#include "screens/money/money_form.h"
#include "screens/money/transfer_dialog.h"
#include "screens/operations/handover_dialogs.h"
#include "screens/operations/nettings_screen.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_parts.h"
#include "screens/payroll/advance_dialog.h"
#include "shell/shell_controller.h"
#include "widgets/btn.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/guard/guarded_dialog.h"

#include <QPlainTextEdit>

namespace kept_forms_test {

using namespace orv;
using namespace orv::test;

namespace {

constexpr qint64 kCustomer = 940;
constexpr qint64 kOrder = 94001;
const QString kPin = QStringLiteral("582014");

struct KeptRig : DemoAppRig
{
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
        o.custId = kCustomer;
        o.date = startTime().date().addDays(-20);
        o.total = Money::som(900000);
        o.due = startTime().date().addDays(-2);
        books.orders.push_back(o);
    }

    Services &services() const { return entry->services(); }

    void lockAndUnlock()
    {
        session().lock();
        ASSERT_TRUE(waitUntil([&] { return key() == u"auth-locked"; }));
        settle();
        // Nothing of the unlocked window stands over the lock screen.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(top)) {
                EXPECT_FALSE(top->isVisible()) << "a dialog over the lock screen: " << top->objectName().toStdString();
            }
        }
        EXPECT_EQ(window->findChild<MoneyFormScreen *>(), nullptr) << "a money form under the lock screen";
        auto *lock = qobject_cast<LockScreen *>(screen());
        ASSERT_NE(lock, nullptr);
        QTest::keyClicks(lock->hiddenInput(), kPin);
        ASSERT_TRUE(waitUntil([&] { return key() == u"shell"; }));
        settle();
    }
};

// The test keyboard knows ASCII keys only: typed texts are ASCII.
void typeInto(QWidget *field, const QString &text)
{
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, text);
}

QLineEdit *lineOf(QWidget *root, const QString &key)
{
    if (auto *money = root->findChild<MoneyField *>(key))
        return money->edit();
    if (auto *pack = root->findChild<PackTextField *>(key))
        return pack->lineEdit();
    return root->findChild<QLineEdit *>(key);
}

QString textOf(QWidget *root, const QString &key)
{
    if (auto *pack = root->findChild<PackTextField *>(key))
        return pack->text();
    if (auto *box = root->findChild<QPlainTextEdit *>(key))
        return box->toPlainText();
    QLineEdit *line = lineOf(root, key);
    return line ? line->text() : QStringLiteral("<no %1>").arg(key);
}

void press(QWidget *root, const QString &key)
{
    auto *button = root->findChild<QAbstractButton *>(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::mouseClick(button, Qt::LeftButton);
}

// One form the shell opens: how it is opened, filled as a user fills it, and read back as the user
// reads it; the button that offers its kept input.
struct FormCase
{
    const char *name;
    std::function<QWidget *(KeptRig &)> open;
    std::function<void(KeptRig &, QWidget *)> fill;
    std::function<QStringList(QWidget *)> read;
    QString restore;
};

template<class D> QWidget *openDialog(KeptRig &rig, std::function<void(QWidget *, Services &)> show)
{
    show(rig.screen(), rig.services());
    return waitDialog<D>();
}

QWidget *openMoneyForm(KeptRig &rig, const QString &button)
{
    rig.root().shell().open(QStringLiteral("money"));
    if (!waitUntil([&] { return rig.find<QAbstractButton>(button) != nullptr; }))
        return nullptr;
    settle();
    rig.click(button);
    MoneyFormScreen *form = nullptr;
    waitUntil([&] {
        form = rig.window->findChild<MoneyFormScreen *>();
        return form && !form->isLoading() && form->isVisible();
    });
    return form;
}

QStringList readMoneyForm(QWidget *w)
{
    auto *f = static_cast<MoneyFormScreen *>(w);
    QStringList out{code(f->type()), f->counterparty() ? f->counterparty()->name : QString(),
                    f->amountField()->text(), f->account() ? f->account()->ref.key() : QString(),
                    f->commentField()->toPlainText(), f->docField()->text(), f->date().toString(Qt::ISODate)};
    for (int i = 0; i < f->allocationRowCount(); ++i)
        out << f->allocationField(i)->text();
    return out;
}

std::vector<FormCase> formCases()
{
    return {
        {"a customer payment with part of it put against an order",
         [](KeptRig &rig) { return openMoneyForm(rig, QStringLiteral("money-new-in")); },
         [](KeptRig &, QWidget *w) {
             auto *f = static_cast<MoneyFormScreen *>(w);
             f->chooseType(OperationType::CustomerIn);
             Counterparty c;
             c.type = CounterpartyType::Customer;
             c.id = kCustomer;
             c.name = QStringLiteral("Nodira Mebel");
             f->chooseCounterparty(c);
             ASSERT_TRUE(waitUntil([f] { return !f->isLoadingItems() && f->allocationRowCount() == 1; }));
             typeInto(f->amountField(), QStringLiteral("120000"));
             f->allocationField(0)->selectAll();
             typeInto(f->allocationField(0), QStringLiteral("50000"));
             typeInto(f->commentField(), QStringLiteral("Oldindan tolov"));
         },
         readMoneyForm, QStringLiteral("draft-restore")},
        {"money out", [](KeptRig &rig) { return openMoneyForm(rig, QStringLiteral("money-new-out")); },
         [](KeptRig &, QWidget *w) {
             auto *f = static_cast<MoneyFormScreen *>(w);
             typeInto(f->amountField(), QStringLiteral("73500"));
             typeInto(f->commentField(), QStringLiteral("Qogoz va siyoh"));
             typeInto(f->docField(), QStringLiteral("CH-17"));
         },
         readMoneyForm, QStringLiteral("draft-restore")},
        {"a transfer",
         [](KeptRig &rig) {
             return openDialog<TransferDialog>(
                 rig, [](QWidget *c, Services &s) { spawn(showTransferDialog(c, s), "transfer"); });
         },
         [](KeptRig &, QWidget *w) {
             auto *d = static_cast<TransferDialog *>(w);
             ASSERT_TRUE(waitUntil([d] { return d->sources().size() >= 2; }));
             d->chooseSource(d->sources().back().ref.key());
             typeInto(d->amountField(), QStringLiteral("310000"));
             typeInto(d->commentField(), QStringLiteral("Kassaga"));
         },
         [](QWidget *w) {
             auto *d = static_cast<TransferDialog *>(w);
             return QStringList{d->source() ? d->source()->ref.key() : QString(),
                                d->target() ? d->target()->ref.key() : QString(), d->amountField()->text(),
                                d->commentField()->text()};
         },
         QStringLiteral("kept-restore")},
        {"an expense",
         [](KeptRig &rig) {
             std::vector<Category> categories = awaitTask(rig.demo->categories());
             return openDialog<ExpenseDialog>(rig, [categories](QWidget *c, Services &s) {
                 spawn(showExpenseDialog(c, s, categories), "expense");
             });
         },
         [](KeptRig &rig, QWidget *w) {
             auto *d = static_cast<ExpenseDialog *>(w);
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
             return QStringList{d->employeeField()->value() ? d->employeeField()->value()->name : QString(),
                                d->amountField()->text(), d->commentField()->text(),
                                d->account() ? d->account()->ref.key() : QString(),
                                QString::number(d->period().year * 100 + d->period().month)};
         },
         QStringLiteral("kept-restore")},
        {"a handover",
         [](KeptRig &rig) {
             return openDialog<PackForm>(
                 rig, [](QWidget *c, Services &s) { spawn(showHandoverRecordDialog(c, s), "handover"); });
         },
         [](KeptRig &, QWidget *w) {
             // The customer and the order the cash came for.
             auto *customer = w->findChild<CounterpartyField *>(QStringLiteral("ho-customer"));
             ASSERT_NE(customer, nullptr);
             customer->searchField()->setText(QStringLiteral("Nodira"));
             int index = -1;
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
             ASSERT_TRUE(waitUntil([orders] { return !orders->options().empty(); }));
             settle();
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
             QWidget *reason = w->findChild<QPlainTextEdit *>(QStringLiteral("net-reason"));
             if (!reason)
                 reason = w->findChild<QLineEdit *>(QStringLiteral("net-reason"));
             typeInto(reason, QStringLiteral("Ozaro hisob"));
         },
         [](QWidget *w) {
             return QStringList{textOf(w, QStringLiteral("net-amount")), textOf(w, QStringLiteral("net-reason"))};
         },
         QStringLiteral("kept-restore")},
    };
}

} // namespace

// Every form: typed into, the window locked and unlocked, the same form opened again at its place offers
// what was typed, and "Restore" brings back the same values.
TEST(KeptForms, WhatAFormHeldIsOfferedAgainAfterTheLock)
{
    for (const FormCase &c : formCases()) {
        SCOPED_TRACE(c.name);
        KeptRig rig;
        rig.start();
        ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
        settle();
        QWidget *form = c.open(rig);
        ASSERT_NE(form, nullptr) << "the form does not open";
        settle();
        const QStringList before = c.read(form);
        c.fill(rig, form);
        settle();
        const QStringList typed = c.read(form);
        ASSERT_NE(typed, before) << "the fill typed nothing";

        rig.lockAndUnlock();
        if (HasFatalFailure())
            return;

        QWidget *again = c.open(rig);
        ASSERT_NE(again, nullptr) << "the form does not open after the unlock";
        settle();
        EXPECT_EQ(c.read(again), before) << "the form opens as new, with the offer beside it";
        press(again, c.restore);
        EXPECT_TRUE(waitUntil([&] { return c.read(again) == typed; }))
            << "Restore gives back what was typed: " << c.read(again).join(u'/').toStdString() << " for "
            << typed.join(u'/').toStdString();
        // Once taken back it is the form's own input again: nothing more is offered.
        const auto *offer = again->findChild<QWidget *>(c.restore);
        EXPECT_TRUE(!offer || !offer->isVisible()) << "the offer stays after Restore";
    }
}

// The kept input belongs to the user who typed it: it survives signing out and in again, and another
// user signing in on this computer is offered nothing.
TEST(KeptForms, ASignOutKeepsTheInputForItsUserOnly)
{
    KeptRig rig;
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
    const FormCase c = formCases()[1];
    QWidget *form = c.open(rig);
    ASSERT_NE(form, nullptr);
    c.fill(rig, form);
    settle();
    const QStringList typed = c.read(form);

    rig.session().logout();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-loggedOut"; }));
    drain();

    ASSERT_TRUE(rig.signInAs(QStringLiteral("direktor"), kPin));
    QWidget *other = c.open(rig);
    ASSERT_NE(other, nullptr);
    settle();
    EXPECT_EQ(other->findChild<QWidget *>(c.restore), nullptr) << "another user is offered the input";
    rig.session().logout();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-loggedOut"; }));
    drain();

    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor"), kPin));
    QWidget *again = nullptr;
    // The kept input is read from the store after the unlock.
    ASSERT_TRUE(waitUntil([&] {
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
    for (const Category &c : awaitTask(rig.demo->categories()))
        if (c.direction == Direction::Outflow && c.isActive) {
            form->chooseCategory(c.id);
            break;
        }
    typeInto(form->amountField(), QStringLiteral("61700"));
    if (form->freeNameField()->isVisible())
        typeInto(form->freeNameField(), QStringLiteral("Bozor"));
    typeInto(form->commentField(), QStringLiteral("Bir marta"));
    const auto booked = [&] {
        int n = 0;
        for (const MoneyRecord &r : awaitTask(rig.demo->money(ListQuery(1, 200))).rows)
            n += r.amount == Money::som(61700) ? 1 : 0;
        return n;
    };
    ASSERT_EQ(booked(), 0);
    rig.demo->frame().options.latency = std::chrono::milliseconds(300);
    form->post();
    ASSERT_TRUE(waitUntil([&] { return form->isBusy(); }))
        << "not sent: " << form->formError().value_or(QString()).toStdString() << " "
        << (form->fieldErrors().empty() ? std::string() : form->fieldErrors().begin()->first.toStdString());
    rig.lockAndUnlock();
    if (HasFatalFailure())
        return;
    rig.demo->frame().options.latency = std::chrono::milliseconds(0);
    ASSERT_TRUE(waitUntil([&] { return booked() == 1; }, 5000)) << "the send was dropped";
    drain();
    EXPECT_EQ(booked(), 1);
    EXPECT_FALSE(rig.session().drafts().peek(QStringLiteral("money.out")).has_value())
        << "a sent entry is offered as a draft";
}

} // namespace kept_forms_test

namespace kept_forms_test {

namespace {

// Sends a key where the keyboard is: the focused widget, else the window.
void keyAtFocus(QWidget *window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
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
    ASSERT_EQ(QApplication::focusWidget(), button);
    const auto forms = [&] { return rig.window->findChildren<MoneyFormScreen *>().size(); };
    // The form loads as slowly as the demo's server answers: keys come faster than it.
    rig.demo->frame().options.latency = std::chrono::milliseconds(400);
    keyAtFocus(rig.window.get(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return forms() == 1; })) << "the keyboard's press opens no form";
    for (const auto &[key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Space, Qt::NoModifier},
             {Qt::Key_Return, Qt::NoModifier},
             {Qt::Key_N, Qt::ControlModifier},
             {Qt::Key_N, Qt::NoModifier}}) {
        keyAtFocus(rig.window.get(), key, mods);
        waitForAnimations();
        settle();
        EXPECT_EQ(forms(), 1) << "key " << key << " stacked a form";
    }
    // The form ends its slow load before the rig goes: nothing it waits on outlives the demo.
    rig.demo->frame().options.latency = std::chrono::milliseconds(0);
    EXPECT_TRUE(waitUntil([&] {
        for (MoneyFormScreen *form : rig.window->findChildren<MoneyFormScreen *>())
            if (form->isLoading() || form->isLoadingItems() || form->isBusy())
                return false;
        return true;
    }));
    settle();
}

} // namespace kept_forms_test
