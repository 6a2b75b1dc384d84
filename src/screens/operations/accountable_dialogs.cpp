// The forms of accountable advances: giving one, reporting receipts against it, taking the unspent
// money back and reimbursing the employee.
#include "screens/operations/accountable_dialogs.h"

#include "api/models/expenses.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/money_input.h"
#include "screens/operations/accountable_rules.h"
#include "screens/operations/ops_field_marks.h"
#include "screens/own_accounts.h"
#include "session/pack_caps.h"
#include "screens/pack/pack_parts.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace orv {

namespace {

// Without a session this gives default-constructed capabilities, so the callers need no null test
// of their own.
Capabilities accountableCaps(const Services &services)
{
    return services.session ? services.session->caps() : Capabilities();
}

// Replaces the banner in `slot` when its text or tone changed.
void accountableSetBanner(QWidget *slot, const QString &key, const QString &text, Tone tone, Glyph icon)
{
    // The slot is kept in a QPointer by the caller and arrives as null once the form has been
    // destroyed.
    if (!slot)
        return;
    // A slot holds at most one banner, and only direct children are searched, so this finds the
    // one placed by the previous call.
    auto *current = slot->findChild<InfoBanner *>(QString(), Qt::FindDirectChildrenOnly);
    // Rebuilds come with each edit of an amount; leaving an equal banner in place avoids replacing
    // the widget for nothing. Only text and tone are compared, so a change of icon alone would not
    // be shown.
    if (current && current->text() == text && current->tone() == tone)
        return;
    // Deleted at once rather than later, so that the old banner is out of the layout before the
    // new one goes in and cannot be found by the next search. With no banner yet this deletes
    // null, which does nothing.
    delete current;
    auto *banner = new InfoBanner(text, tone, icon);
    banner->setObjectName(key);
    slot->layout()->addWidget(banner);
}

// An empty widget with a column layout already set. The functions that fill a slot use its layout
// without testing for null, so slots must be made here.
QWidget *accountableSlot()
{
    auto *slot = new QWidget;
    lay::column(slot);
    return slot;
}

// What the give form holds while it is open.
struct AccountableGiveState
{
    std::optional<Counterparty> employee;
    // Kept as typed and parsed only when the form is checked or sent, so half-typed text does not
    // get lost.
    QString amount;
    QDate due;
    QString purpose;
    std::vector<Account> accounts;
    // A copy rather than a pointer into the list above, so the choice survives when the list is
    // refreshed.
    std::optional<Account> account;
    QString comment;
    OpsFieldMarks marks;
    // Weak pointers, because the field handlers share this state and may keep it alive after the
    // widgets are gone. They also let a handler reach its own field, which does not exist yet when
    // the handler is written.
    QPointer<CounterpartyField> employeeField;
    QPointer<DateField> dueField;
    QPointer<AccountPicker> picker;
};

// Builds the fields from top to bottom. Each one writes its value into the shared state, and each
// box is registered with the marks under a field name, so a problem reported for that name can be
// shown at the right box.
void accountableGiveBody(PackForm &form, std::shared_ptr<AccountableGiveState> state, OrvApi *api)
{
    auto *employee = new CounterpartyField(CounterpartyType::Employee, CounterpartyField::searchWith(*api),
                                           {.onChanged =
                                                [state](const std::optional<Counterparty> &chosen) {
                                                    // The field does not keep the choice by itself: the
                                                    // state takes it first and the field is then told to
                                                    // show it. Without setValue the new choice would not
                                                    // appear.
                                                    state->employee = chosen;
                                                    if (state->employeeField)
                                                        state->employeeField->setValue(chosen);
                                                },
                                            .autofocus = true});
    employee->setObjectName(QStringLiteral("acc-employee"));
    // Must be set before the user can choose, since the handler above finds the field through this
    // pointer.
    state->employeeField = employee;
    auto *employeeBox = new FieldBox(orv::tr("f2g.acc.employee"), employee, true);
    state->marks.add(QStringLiteral("employee_id"), employeeBox);
    form.fields()->addWidget(employeeBox);

    auto *row = new QWidget;
    auto *line = lay::row(row, Space::kL);
    auto *amount = new MoneyField({.onChanged = [state](const QString &text) { state->amount = text; }});
    amount->setObjectName(QStringLiteral("acc-amount"));
    auto *amountBox = new FieldBox(orv::tr("f2g.acc.amount"), amount, true);
    state->marks.add(QStringLiteral("amount"), amountBox);
    line->addWidget(amountBox, 1);
    // Read once, so both ends of the date range come from the same day.
    const QDate today = Services::today();
    // The range runs from today to the last day of next year: opened on 10 March 2025 it ends on
    // 31 December 2026.
    auto *due = new DateField({.value = state->due,
                               .onChanged =
                                   [state](const QDate &d) {
                                       state->due = d;
                                       if (state->dueField)
                                           state->dueField->setValue(d);
                                   },
                               .last = QDate(today.year() + 1, 12, 31),
                               .first = today});
    due->setObjectName(QStringLiteral("acc-due"));
    state->dueField = due;
    auto *dueBox = new FieldBox(orv::tr("f2g.acc.due"), due, true);
    state->marks.add(QStringLiteral("due_date"), dueBox);
    line->addWidget(dueBox, 1);
    form.fields()->addWidget(row);

    auto *purpose = packText({.hint = orv::tr("f2g.acc.purposeHint"), .key = QStringLiteral("acc-purpose")});
    // The field is its own connection context, so the connection ends with it.
    QObject::connect(purpose, &PackTextField::edited, purpose, [state](const QString &text) { state->purpose = text; });
    auto *purposeBox = new FieldBox(orv::tr("f2g.acc.purpose"), purpose, true);
    state->marks.add(QStringLiteral("purpose"), purposeBox);
    form.fields()->addWidget(purposeBox);

    // Stays empty when no account was preselected, and the picker then opens with nothing chosen.
    std::optional<AccountRef> selected;
    if (state->account)
        selected = state->account->ref;
    // Works like the employee field: the state holds the choice and the picker is told to show it.
    auto *picker = new AccountPicker(state->accounts, selected, [state](const Account &a) {
        state->account = a;
        if (state->picker)
            state->picker->setSelected(a.ref);
    });
    picker->setObjectName(QStringLiteral("acc-account"));
    state->picker = picker;
    auto *accountBox = new FieldBox(orv::tr("f2g.acc.from"), picker, true);
    state->marks.add(QStringLiteral("account"), accountBox);
    form.fields()->addWidget(accountBox);

    auto *comment = packText({.key = QStringLiteral("acc-comment")});
    QObject::connect(comment, &PackTextField::edited, comment, [state](const QString &text) { state->comment = text; });
    auto *commentBox = new FieldBox(orv::tr("f2g.comment"), comment);
    state->marks.add(QStringLiteral("comment"), commentBox);
    form.fields()->addWidget(commentBox);

    auto *note = new InfoBanner(orv::tr("f2g.acc.note"), Tone::Info, Glyph::InfoCircle);
    note->setObjectName(QStringLiteral("acc-note"));
    form.fields()->addWidget(note);

    // Runs on each rebuild of the form and puts the current errors on the registered boxes. The
    // function shares the state, which in turn holds only weak pointers to widgets, so the two do
    // not keep each other alive.
    form.onRebuild([state](const PackFieldErrors &errors) { state->marks.apply(errors); });
}

// What the report form holds while it is open.
struct AccountableReportState
{
    // Id and readable name of each category, loaded once before the form opens and shared by all
    // rows.
    std::vector<std::pair<qint64, QString>> categories;
    // The position in this list is also the number in the row's object names and the index its
    // handlers use, so the widgets must be rebuilt whenever a row is added or removed.
    std::vector<AccountableReportRow> rows;
    // The balance at the moment the dialog opened; the line under the rows is reckoned from it.
    Money balance;
    QPointer<QWidget> rowsSlot;
    QPointer<QWidget> sumSlot;
    // Lets the row handlers ask for a rebuild, which is what refreshes the sum line.
    QPointer<PackForm> form;
};

// Declared ahead because the two functions need each other: filling makes the rows, and a row's
// remove button fills again.
void accountableFillRows(std::shared_ptr<AccountableReportState> state);

QWidget *accountableReportRow(std::shared_ptr<AccountableReportState> state, int index)
{
    // Used only while the row is being built. The handlers take the index instead, because adding
    // a row may move the whole vector and leave a reference dangling.
    const AccountableReportRow &values = state->rows[std::size_t(index)];
    const QString n = QString::number(index);
    auto *row = new QWidget;
    auto *line = lay::row(row, Space::kM);

    // The owner keeps the value: the select shows what the state holds.
    auto categoryRef = std::make_shared<QPointer<SelectField<qint64>>>();
    // The handler is written before the field exists, so it reaches the field through a shared
    // holder that is filled right after construction.
    auto *category = new SelectField<qint64>(
        values.categoryId, state->categories,
        [state, index, categoryRef](const qint64 &id) {
            // Old rows stay alive for a moment after a refill, so an index may be past the end:
            // with the last of three rows removed, its widgets still hold index 2 while the list
            // has two entries.
            if (std::size_t(index) < state->rows.size())
                state->rows[std::size_t(index)].categoryId = id;
            if (*categoryRef)
                (*categoryRef)->setValue(id);
        },
        orv::tr("form.category"));
    *categoryRef = category;
    category->setObjectName(QStringLiteral("acc-cat-") + n);
    line->addWidget(category, 3);

    const std::vector<std::pair<QString, QString>> kinds{{QStringLiteral("expense"), orv::tr("f2g.acc.kind.expense")},
                                                         {QStringLiteral("asset"), orv::tr("f2g.acc.kind.asset")}};
    auto kindRef = std::make_shared<QPointer<SelectField<QString>>>();
    auto *kind = new SelectField<QString>(values.kind, kinds, [state, index, kindRef](const QString &k) {
        // An empty choice falls back to "expense", so a row does not end up without a kind.
        const QString chosen = k.isEmpty() ? QStringLiteral("expense") : k;
        if (std::size_t(index) < state->rows.size())
            state->rows[std::size_t(index)].kind = chosen;
        if (*kindRef)
            (*kindRef)->setValue(chosen);
    });
    *kindRef = kind;
    kind->setObjectName(QStringLiteral("acc-kind-") + n);
    kind->setFixedWidth(130);
    line->addWidget(kind);

    auto *amount = new MoneyField({.onChanged = [state, index](const QString &text) {
        // Writes through the index and tests it first, for the same reason as the selects.
        if (std::size_t(index) < state->rows.size())
            state->rows[std::size_t(index)].amountText = text;
        // The sum line depends on the amounts, so each edit asks for a rebuild. The handlers for
        // category, kind and description only store their value.
        if (state->form)
            state->form->rebuild();
    }});
    amount->setObjectName(QStringLiteral("acc-amount-") + n);
    // Puts back what was typed before the rows were built anew; a fresh row has empty text.
    amount->setText(values.amountText);
    line->addWidget(amount, 2);

    auto *description = packText({.hint = orv::tr("f2g.acc.receiptHint"), .key = QStringLiteral("acc-desc-") + n});
    // Filled before the signal is connected, so restoring the text does not come back as an edit.
    description->setText(values.description);
    QObject::connect(description, &PackTextField::edited, description, [state, index](const QString &text) {
        if (std::size_t(index) < state->rows.size())
            state->rows[std::size_t(index)].description = text;
    });
    line->addWidget(description, 3);

    auto *remove = new IconBtn(Glyph::Close, orv::tr("f2g.inst.removeRow"),
                               {.key = QStringLiteral("acc-remove-") + n, .onPressed = [state, index] {
                                    // The button is disabled for a single row, but the handler
                                    // tests again: a report keeps at least one row, and a button
                                    // from an old set of rows may hold an index that no longer
                                    // exists.
                                    if (state->rows.size() < 2 || std::size_t(index) >= state->rows.size())
                                        return;
                                    // The rows after this one move up by one, so row 2 becomes row
                                    // 1. Their handlers still carry the old numbers, which is why
                                    // all rows are built again at once.
                                    state->rows.erase(state->rows.begin() + index);
                                    accountableFillRows(state);
                                }});
    // Decided when the row is built. It stays right because adding or removing a row builds them
    // all again.
    remove->setEnabled(state->rows.size() >= 2);
    line->addWidget(remove);
    return row;
}

// Builds the rows anew from the state (after a row was added or removed).
void accountableFillRows(std::shared_ptr<AccountableReportState> state)
{
    // Null once the form has closed, and then there is nothing to fill.
    QWidget *slot = state->rowsSlot;
    if (!slot)
        return;
    // The old rows may hold the button that asked for this: they go once its press is over.
    for (QWidget *old : slot->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden and taken out of the layout now, because deleteLater acts only when control is
        // back in the event loop; until then old and new rows would be shown together.
        old->hide();
        slot->layout()->removeWidget(old);
        old->deleteLater();
    }
    // The rows share one container, so the next refill finds a single direct child to retire.
    auto *rows = new QWidget;
    auto *column = lay::column(rows, Space::kM);
    for (int i = 0; i < int(state->rows.size()); ++i)
        column->addWidget(accountableReportRow(state, i));
    slot->layout()->addWidget(rows);
    // The set of amounts has changed, so the sum line has to be worked out again.
    if (state->form)
        state->form->rebuild();
}

void accountableReportBody(PackForm &form, std::shared_ptr<AccountableReportState> state)
{
    // Set before the rows are filled, since filling them and editing an amount both go through
    // this pointer.
    state->form = &form;
    state->rowsSlot = accountableSlot();
    form.fields()->addWidget(state->rowsSlot);
    accountableFillRows(state);
    form.fields()->addWidget(Btn::ghost(orv::tr("f2g.acc.addReceipt"), {.dense = true,
                                                                        .icon = Glyph::Plus,
                                                                        .key = QStringLiteral("acc-add-receipt"),
                                                                        .onPressed =
                                                                            [state] {
                                                                                // Adds a default row at the end. What was typed in
                                                                                // the other rows is already in the state, so it
                                                                                // comes back when they are all rebuilt.
                                                                                state->rows.emplace_back();
                                                                                accountableFillRows(state);
                                                                            }}),
                             0, Qt::AlignLeft);
    state->sumSlot = accountableSlot();
    form.fields()->addWidget(state->sumSlot);
    // Keeps the sum line in step with the rows. The errors are not used here: this form registers
    // no marks, and its check returns one text for the whole form.
    form.onRebuild([state](const PackFieldErrors &) {
        const AccountableReportSum sum = accountableReportSum(state->rows, state->balance);
        // Total and remainder may be absent, and then a dash stands in their place instead of a
        // misleading zero.
        const auto shown = [](const std::optional<Money> &m) { return m ? Fmt::som(*m) : QStringLiteral("—"); };
        QString text = orv::tr("f2g.acc.reportSum", {{"sum", shown(sum.total)}, {"after", shown(sum.after)}});
        // True only when there is a remainder and it is below zero, that is, when the receipts
        // exceed the advance. A remainder of -200 adds the hint that the firm will owe the
        // employee and turns the banner violet.
        const bool owes = sum.after && sum.after->isNegative();
        if (owes)
            text += u' ' + orv::tr("f2g.acc.owesEmployeeHint");
        accountableSetBanner(state->sumSlot, QStringLiteral("acc-report-after"), text,
                             owes ? Tone::Violet : Tone::Info, Glyph::InfoCircle);
    });
}

// Shared by the return and the reimburse form, which differ in direction but ask for the same two
// things: an amount and an account.
struct AccountableMoneyState
{
    std::vector<Account> accounts;
    std::optional<Account> account;
    QString amount;
    OpsFieldMarks marks;
    QPointer<AccountPicker> picker;
};

void accountableMoneyBody(PackForm &form, std::shared_ptr<AccountableMoneyState> state, bool reimburse)
{
    auto *amount = new MoneyField({.onChanged = [state](const QString &text) { state->amount = text; },
                                   .autofocus = true});
    amount->setObjectName(QStringLiteral("acc-money-amount"));
    // Shows the amount that the dialog put into the state beforehand; it is empty when there was
    // nothing to suggest.
    amount->setText(state->amount);
    auto *amountBox = new FieldBox(orv::tr("f2g.col.amount"), amount, true);
    state->marks.add(QStringLiteral("amount"), amountBox);
    form.fields()->addWidget(amountBox);

    std::optional<AccountRef> selected;
    if (state->account)
        selected = state->account->ref;
    auto *picker = new AccountPicker(state->accounts, selected, [state](const Account &a) {
        state->account = a;
        if (state->picker)
            state->picker->setSelected(a.ref);
    });
    picker->setObjectName(QStringLiteral("acc-money-account"));
    state->picker = picker;
    // A reimbursement is paid from the chosen account and a return is paid into it, so only the
    // label changes.
    auto *accountBox = new FieldBox(orv::tr(reimburse ? "f2g.acc.from" : "f2g.acc.to"), picker, true);
    state->marks.add(QStringLiteral("account"), accountBox);
    form.fields()->addWidget(accountBox);
    form.onRebuild([state](const PackFieldErrors &errors) { state->marks.apply(errors); });
}

// The offered accounts' balances follow the books while the form is open; the account chosen stays.
template<class State> void accountableFollow(PackForm &form, Services &services, std::shared_ptr<State> state)
{
    // Works for both the give and the money state, as each has accounts, account and picker. The
    // form is passed along as the owner of the subscription, while the handler holds the state.
    followOwnAccounts(&form, services, [state](OwnAccounts own) {
        freshAccounts(state->accounts, own);
        // The chosen account is a copy with its own balance, so it is looked up by key and
        // replaced with the fresh one. If the key is no longer in the list, the earlier copy stays
        // chosen.
        if (state->account)
            for (const Account &a : state->accounts)
                if (a.ref.key() == state->account->ref.key())
                    state->account = a;
        if (state->picker) {
            // The list goes in before the selection, so that the selection is made among the new
            // accounts.
            state->picker->setAccounts(state->accounts);
            state->picker->setSelected(state->account ? std::optional<AccountRef>(state->account->ref) : std::nullopt);
        }
    });
}

} // namespace

// The flag tells which way the money goes: true for a return, which comes into the account, false
// for giving and reimbursing. A failed load is not caught here and reaches the dialog that awaits
// this.
QCoro::Task<std::vector<Account>> accountableAccounts(OrvApi *api, Capabilities caps, bool incoming)
{
    auto loading = loadOwnAccounts(*api);
    const OwnAccounts own = co_await std::move(loading);
    // An accountable advance moves money by its own right, which the director holds without posting.
    co_return selectableAccounts(caps, own.cashboxes, own.banks, incoming, false, PackCaps::accountableOn(caps));
}

QCoro::Task<std::optional<PackResult<AccountableAdvance>>> showGiveAccountableDialog(QWidget *context,
                                                                                    Services &services)
{
    // The widget that asked may be closed while the accounts load, and the pointer tells so
    // afterwards.
    QPointer<QWidget> ctx(context);
    OrvApi *api = services.api;
    std::vector<Account> accounts;
    // The failure is carried out of the catch block, so that the context can be tested before a
    // toast is shown on it.
    std::exception_ptr failure;
    try {
        auto loading = accountableAccounts(api, accountableCaps(services), false);
        accounts = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ctx)
        co_return std::nullopt;
    if (failure) {
        Toast::error(ctx, failure);
        co_return std::nullopt;
    }
    // The form's functions below all share this one state, which lives as long as any of them
    // does.
    auto state = std::make_shared<AccountableGiveState>();
    // Suggests a week: opened on 10 March, the field shows 17 March. That lies inside the range
    // the date field allows.
    state->due = Services::today().addDays(7);
    // Must come before the next line, which moves the list away and would leave nothing to choose
    // from.
    state->account = accountableGiveAccount(accounts);
    state->accounts = std::move(accounts);

    PackFormArgs<AccountableAdvance> args;
    args.title = orv::tr("f2g.acc.give");
    args.hint = orv::tr("f2g.acc.giveHint");
    args.submitLabel = orv::tr("f2g.acc.giveSubmit");
    // Captures the address of the services, so they have to outlive the form. The fields are built
    // first, then the accounts start to follow the books.
    args.body = [state, api, services = &services](PackForm &form) {
        accountableGiveBody(form, state, api);
        accountableFollow(form, *services, state);
    };
    args.validate = [state] {
        // The due date is not among the checked values: it starts filled in and the field limits
        // the range.
        return state->marks.take(accountableGiveProblems(state->employee.has_value(), state->amount, state->purpose,
                                                         state->account.has_value(), state->comment));
    };
    // Used for both the request that is sent and the JSON that describes it, so the two cannot
    // drift apart. The fallbacks, id 0 and zero money, keep it callable on an unfinished form; the
    // check above asks for employee, amount and account.
    const auto draftOf = [state] {
        AccountableDraft draft;
        draft.employeeId = state->employee ? state->employee->id : 0;
        draft.amount = MoneyInputFormatter::parse(state->amount).value_or(Money());
        draft.purpose = state->purpose.trimmed();
        // The chosen day goes out as a moment, 00:00 on that day, made by the firm's clock helper.
        draft.dueDate = firmMoment(state->due, QTime(0, 0));
        if (state->account)
            draft.account = state->account->ref;
        draft.comment = state->comment;
        return draft;
    };
    args.submit = [api, draftOf](WriteKey key) { return api->giveAccountable(draftOf(), std::move(key)); };
    // Separates the writes by employee: "accountable.give:17" for employee 17, and ":0" at the end
    // while nobody is chosen.
    args.scope = [state] {
        return QStringLiteral("accountable.give:") +
               QString::number(state->employee ? state->employee->id : 0);
    };
    args.request = [draftOf] { return draftOf().toJson(); };
    args.pendingOf = [state] {
        PendingCommand command;
        command.op = QStringLiteral("accountable.give");
        command.title =
            orv::tr("f2g.acc.pendingTitle", {{"name", state->employee ? state->employee->name : QString()}});
        // Left without a value when the text cannot be parsed, unlike the draft, which falls back
        // to zero.
        command.amount = MoneyInputFormatter::parse(state->amount);
        return command;
    };
    args.submitKey = QStringLiteral("acc-give-submit");
    args.width = 600;
    args.dialogName = QStringLiteral("accountable.give");
    auto showing = showPackForm<AccountableAdvance>(ctx, std::move(args));
    std::optional<PackResult<AccountableAdvance>> result = co_await std::move(showing);
    // Gives the caller the whole result, whereas the other two dialogs unwrap it to the updated
    // advance.
    co_return result;
}

// Takes the advance by value, so the coroutine has its own copy across the awaits, whatever the
// caller does with its own.
QCoro::Task<std::optional<AccountableAdvance>> showAccountableReportDialog(QWidget *context, Services &services,
                                                                           AccountableAdvance advance)
{
    QPointer<QWidget> ctx(context);
    OrvApi *api = services.api;
    std::vector<Category> categories;
    std::exception_ptr failure;
    try {
        // Only outflow categories are offered, since a receipt records money spent.
        auto loading = api->categories(Direction::Outflow);
        categories = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested before the failure, because the toast needs a living widget.
    if (!ctx)
        co_return std::nullopt;
    if (failure) {
        Toast::error(ctx, failure);
        co_return std::nullopt;
    }
    auto state = std::make_shared<AccountableReportState>();
    for (const Category &c : categories)
        state->categories.emplace_back(c.id, readableText(c.name));
    // Starts with one empty row. Together with the guard in the remove button this means the form
    // has at least one row.
    state->rows.emplace_back();
    state->balance = advance.balance;

    // Copied out so that the functions below hold a plain number and not the coroutine's
    // parameter.
    const qint64 id = advance.id;
    PackFormArgs<AccountableAdvance> args;
    args.title = orv::tr("f2g.acc.reportTitle");
    args.hint = advance.employee.name + QStringLiteral(" · ") + advance.number + QStringLiteral(" · ") +
                orv::tr("f2g.acc.debt") + QStringLiteral(": ") + Fmt::som(advance.debt());
    args.submitLabel = orv::tr("f2g.acc.reportSubmit");
    args.body = [state](PackForm &form) { accountableReportBody(form, state); };
    // The problem is a pair, and only its text is shown; the first part is not used here.
    args.validate = [state] {
        const auto problem = accountableReportProblem(state->rows);
        return problem ? std::optional<QString>(problem->second) : std::nullopt;
    };
    args.submit = [state, api, id](WriteKey key) {
        return api->reportAccountable(id, accountableReportItems(state->rows), std::move(key));
    };
    args.scope = [id] { return QStringLiteral("accountable.report:") + QString::number(id); };
    // Built from the same item list as the submit call, so the description matches what is sent
    // for the same rows.
    args.request = [state] {
        Json items = Json::array();
        for (const AccountableReportItem &item : accountableReportItems(state->rows))
            items.push_back(item.toJson());
        return Json{{"items", std::move(items)}};
    };
    args.submitKey = QStringLiteral("acc-report-submit");
    args.width = 760;
    args.dialogName = QStringLiteral("accountable.report");
    auto showing = showPackForm<AccountableAdvance>(ctx, std::move(args));
    const std::optional<PackResult<AccountableAdvance>> result = co_await std::move(showing);
    // Two cases end alike: no result, as when the dialog is cancelled, and a result without a
    // value, as when the write waits for approval. The page treats both as no change.
    if (!result || !result->value)
        co_return std::nullopt;
    co_return *result->value;
}

QCoro::Task<std::optional<AccountableAdvance>> showAccountableMoneyDialog(QWidget *context, Services &services,
                                                                          AccountableAdvance advance, bool reimburse)
{
    QPointer<QWidget> ctx(context);
    OrvApi *api = services.api;
    std::vector<Account> accounts;
    std::exception_ptr failure;
    try {
        // The flag is turned round: a return brings money into an account, so it asks for incoming
        // accounts, and a reimbursement for outgoing ones.
        auto loading = accountableAccounts(api, accountableCaps(services), !reimburse);
        accounts = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ctx)
        co_return std::nullopt;
    if (failure) {
        Toast::error(ctx, failure);
        co_return std::nullopt;
    }
    // The most that may be moved: what the firm owes for a reimbursement, what the employee still
    // holds for a return. It is fixed when the dialog opens and serves the hint, the suggested
    // amount and the check.
    const Money limit = reimburse ? advance.owedToEmployee() : advance.debt();
    auto state = std::make_shared<AccountableMoneyState>();
    // Takes the advance's own account into consideration for the default, and has to run before
    // the list is moved into the state.
    state->account = accountableMoneyAccount(accounts, advance.account);
    state->accounts = std::move(accounts);
    // Suggests settling the whole sum. With nothing to settle the field stays empty instead of
    // showing zero.
    if (limit.isPositive())
        state->amount = MoneyInputFormatter::textOf(limit);

    const qint64 id = advance.id;
    const QString name = advance.employee.name;
    PackFormArgs<AccountableAdvance> args;
    args.title = orv::tr(reimburse ? "f2g.acc.reimburseTitle" : "f2g.acc.returnTitle");
    args.hint = name + QStringLiteral(" · ") + orv::tr(reimburse ? "f2g.acc.owesEmployee" : "f2g.acc.debt") +
                QStringLiteral(": ") + Fmt::som(limit);
    args.submitLabel = orv::tr(reimburse ? "f2g.acc.reimburseSubmit" : "f2g.acc.returnSubmit");
    args.body = [state, reimburse, services = &services](PackForm &form) {
        accountableMoneyBody(form, state, reimburse);
        accountableFollow(form, *services, state);
    };
    args.validate = [state, limit] {
        return state->marks.take(accountableMoneyProblem(state->amount, limit, state->account.has_value()));
    };
    args.submit = [state, api, id, reimburse](WriteKey key) {
        // The empty account and the zero amount are only fallbacks for the types; the check above
        // covers both values.
        const AccountRef account = state->account ? state->account->ref : AccountRef();
        const Money amount = MoneyInputFormatter::parse(state->amount).value_or(Money());
        return reimburse ? api->reimburseAccountable(id, account, amount, std::move(key))
                         : api->returnAccountable(id, account, amount, std::move(key));
    };
    // Also part of the scope, so a return and a reimbursement on the same advance 15 are kept
    // apart as "accountable.return:15" and "accountable.reimburse:15".
    const QString op =
        reimburse ? QStringLiteral("accountable.reimburse") : QStringLiteral("accountable.return");
    args.scope = [op, id] { return op + u':' + QString::number(id); };
    // Uses the parsed amount in decimal form and not the typed text, so two spellings of the same
    // sum describe the same request.
    args.request = [state] {
        return Json{
            {"account", state->account ? state->account->ref.key().toStdString() : std::string()},
            {"amount",
             MoneyInputFormatter::parse(state->amount).value_or(Money()).toDecimalString().toStdString()}};
    };
    args.pendingOf = [state, name, reimburse] {
        PendingCommand command;
        command.op = reimburse ? QStringLiteral("accountable.reimburse") : QStringLiteral("accountable.return");
        command.title = orv::tr("f2g.acc.returnPending", {{"name", name}});
        command.amount = MoneyInputFormatter::parse(state->amount);
        return command;
    };
    args.submitKey = reimburse ? QStringLiteral("acc-reimburse-submit") : QStringLiteral("acc-return-submit");
    args.dialogName = reimburse ? QStringLiteral("accountable.reimburse") : QStringLiteral("accountable.return");
    auto showing = showPackForm<AccountableAdvance>(ctx, std::move(args));
    const std::optional<PackResult<AccountableAdvance>> result = co_await std::move(showing);
    // As in the report dialog, a cancelled form and a write without a value both give nothing
    // back.
    if (!result || !result->value)
        co_return std::nullopt;
    co_return *result->value;
}

} // namespace orv
