/*
 * Builds the form for a new expense, checks what was entered and sends it through a KeyedWrite.
 * The fields report changes into members such as m_date and m_supplierValue, while amount and
 * description are read from their widgets on saving. save() validates and packs an ExpenseDraft,
 * run() sends it and turns the answer into a result, a queued message or an error. The state of
 * m_write decides whether fields may change, so choosing, keeping input and the midnight update
 * all ask it first. showExpenseDialog() owns the dialog and reads its result after it closes.
 */
#include "screens/expenses/expense_dialog.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "money/firm_day_watch.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QCoroSignal>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace orv {

namespace {

// Gives the session's draft store, or null when nobody is signed in to a session.
DraftStore *expenseDialogStore(Services &services)
{
    return services.session ? &services.session->drafts() : nullptr;
}

} // namespace

// m_dueDate is computed from m_date, which works because m_date is declared before it in the
// class; keep that order.
ExpenseDialog::ExpenseDialog(QWidget *context, Services &services, std::vector<Category> categories)
    : GuardedDialog(context, orv::tr("exp.new"), expenseDialogStore(services), QStringLiteral("expense.create"))
    , m_services(services)
    , m_categories(std::move(categories))
    , m_write(new KeyedWrite(services, this))
    , m_date(kitEnvOf(services).todayDate())
    , m_dueDate(m_date.addDays(5))
{
    setObjectName(QStringLiteral("expense-dialog"));
    setFixedWidth(560);
    content()->setSpacing(14);
    // The option's value is the category id and its label the readable name, so two categories
    // with the same name stay distinct.
    SelectField<qint64>::Options options;
    for (const Category &c : m_categories)
        options.emplace_back(c.id, readableText(c.name));
    m_category = new SelectField<qint64>(std::nullopt, std::move(options),
                                         [this](const qint64 &id) { chooseCategory(id); }, orv::tr("f2g.tpl.catHint"));
    m_category->setObjectName(QStringLiteral("expense-category"));
    content()->addWidget(new FieldBox(orv::tr("form.category"), m_category, true));

    auto *row = new QWidget;
    auto *line = lay::row(row, Space::kL);
    m_amount = new MoneyField({.onChanged = [this](const QString &) { dirt().mark(); }, .autofocus = true});
    m_amount->setObjectName(QStringLiteral("expense-amount"));
    line->addWidget(new FieldBox(orv::tr("form.amount"), m_amount, true), 2);
    m_dateField = new DateField({.value = m_date,
                                 .onChanged =
                                     [this](const QDate &d) {
                                         // The chosen day goes into the member, which save()
                                         // reads, and back into the field, so the two agree.
                                         m_date = d;
                                         m_dateField->setValue(d);
                                         dirt().mark();
                                     },
                                 .last = m_date});
    m_dateField->setObjectName(QStringLiteral("expense-date"));
    m_dateField->setMinimumWidth(150);
    line->addWidget(new FieldBox(orv::tr("form.date"), m_dateField), 1);
    // The picker reaches 1 January of next year, and never ends before the default due date (the last
    // days of December), so it always opens.
    const QDate nextYear(m_date.year() + 1, 1, 1);
    // Opened on 28 December 2024, the due date is 2 January 2025, one day past nextYear, so the
    // range ends on 2 January. Opened on 10 March 2024, it ends on 1 January 2025.
    m_due = new DateField({.value = m_dueDate,
                           .onChanged =
                               [this](const QDate &d) {
                                   m_dueDate = d;
                                   m_due->setValue(d);
                                   dirt().mark();
                               },
                           .last = std::max(nextYear, m_dueDate)});
    m_due->setObjectName(QStringLiteral("expense-due"));
    m_due->setMinimumWidth(150);
    line->addWidget(new FieldBox(orv::tr("exp.form.due"), m_due), 1);
    content()->addWidget(row);
    // Left open over the firm's midnight: the calendar reaches the new day, and the dates still as the
    // dialog proposed them (today, due five days on) move with it; dates the user chose stay, and what
    // was typed stays. An expense already sent keeps what it was sent with.
    FirmDayWatch::follow(this, [this, lastToday = m_date](const QDate &) mutable {
        // Opened on 9 March, the form proposes 9 and 14 March. After midnight before is the 9th
        // and today the 10th, so they become 10 and 15 March; a due date the user had set to the
        // 20th matches neither and stays.
        const QDate today = kitEnvOf(m_services).todayDate();
        const QDate before = std::exchange(lastToday, today);
        if (m_write->inputsLocked())
            return;
        // The range grows before the value is set, so the new day is already one the calendar
        // offers. It grows even when the user chose another date.
        m_dateField->setRange(std::nullopt, today);
        if (m_date == before) {
            m_date = today;
            m_dateField->setValue(today);
        }
        if (m_dueDate == before.addDays(5)) {
            m_dueDate = today.addDays(5);
            // At the turn of 2024 to 2025 the proposed due date becomes 6 January 2025 and the
            // range now runs to 1 January 2026.
            m_due->setRange(std::nullopt, std::max(QDate(today.year() + 1, 1, 1), m_dueDate));
            m_due->setValue(m_dueDate);
        }
    });

    OrvApi *api = services.api;
    // The API pointer is dereferenced here, so services.api must be set before a dialog is built.
    m_supplier = new CounterpartyField(CounterpartyType::Supplier, CounterpartyField::searchWith(*api),
                                       {.onChanged = [this](const std::optional<Counterparty> &c) {
                                           m_supplierValue = c;
                                           m_supplier->setValue(c);
                                           dirt().mark();
                                       }});
    m_supplier->setObjectName(QStringLiteral("expense-supplier"));
    content()->addWidget(new FieldBox(orv::tr("exp.form.supplier"), m_supplier));

    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("expense-description"));
    m_description->setPlaceholderText(orv::tr("a.exp.descHint"));
    m_description->setFixedHeight(72);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] { dirt().mark(); });
    content()->addWidget(new FieldBox(orv::tr("f2g.col.description"), m_description, true));

    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("expense-error"));
    m_error->hide();
    content()->addWidget(m_error);

    addAction(Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("expense-cancel"),
                                                     .onPressed = [this] { cancel(); }}));
    m_save = Btn::primary(orv::tr("btn.save"), {.key = QStringLiteral("expense-save"), .onPressed = [this] { save(); }});
    addAction(m_save);

    // The first function writes the form into JSON, the second fills it from such JSON. Both must
    // use the same field names, and a new field needs a line in each.
    keepInput(
        QStringLiteral("expense.create"),
        [this]() -> std::optional<Json> {
            // Once the inputs are locked there is nothing to offer as a draft, since the values
            // belong to the expense already sent.
            if (m_write->inputsLocked())
                return std::nullopt;
            Json j = Json::object();
            j["category"] = m_categoryId ? Json(*m_categoryId) : Json();
            // The amount is kept as typed, not parsed, so a half-finished entry comes back
            // unchanged.
            j["amount"] = m_amount->text().toStdString();
            j["date"] = keptDateJson(m_date);
            j["due"] = keptDateJson(m_dueDate);
            j["supplier"] = keptCounterparty(m_supplierValue);
            j["description"] = m_description->toPlainText().toStdString();
            return j;
        },
        [this](const Json &j) {
            // The kept category is chosen only if it is still among those given to this dialog;
            // otherwise the form's choice is left alone.
            if (const std::optional<qint64> id = keptInt(j, "category"))
                for (const Category &c : m_categories)
                    if (c.id == *id)
                        chooseCategory(c.id);
            m_amount->setText(keptText(j, "amount"));
            // A day the calendar no longer offers stays as the form has it now.
            if (const QDate date = keptDate(j, "date"); date.isValid() && date <= kitEnvOf(m_services).todayDate()) {
                m_date = date;
                m_dateField->setValue(date);
            }
            if (const QDate due = keptDate(j, "due"); due.isValid()) {
                m_dueDate = due;
                // The range is stretched to a kept due date beyond the usual end: with a form date
                // in March 2024 and a due date of 15 February 2025, it ends on that 15 February.
                m_due->setRange(std::nullopt, std::max(QDate(m_date.year() + 1, 1, 1), due));
                m_due->setValue(due);
            }
            m_supplierValue = counterpartyFromKept(j, "supplier");
            m_supplier->setValue(m_supplierValue);
            m_description->setPlainText(keptText(j, "description"));
        });
}

const KeyedWrite &ExpenseDialog::keyedWrite() const
{
    return *m_write;
}

bool ExpenseDialog::isBusy() const
{
    return m_write->isBusy();
}

// Brings the widgets in line with m_write, so run() calls it when a write starts and again when
// one ends in an error.
void ExpenseDialog::sync()
{
    m_save->setBusy(m_write->isBusy());
    // After a lost answer only the same expense may go again: the fields stay as they were sent.
    const bool editable = !m_write->inputsLocked();
    m_category->setEnabled(editable);
    m_amount->setEnabled(editable);
    m_dateField->setEnabled(editable);
    m_due->setEnabled(editable);
    m_supplier->setEnabled(editable);
    // The description turns read-only, not disabled, so its text can still be selected and copied.
    m_description->setReadOnly(!editable);
}

// isHidden() asks about the banner itself and not its window, so a message is reported even while
// the dialog is off screen.
QString ExpenseDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

// An empty text hides the banner, which is how run() clears an earlier message.
void ExpenseDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Shared by the select field and the restoring of kept input. It sets the member and the field
// together and does not check that the id is in m_categories.
void ExpenseDialog::chooseCategory(qint64 id)
{
    if (m_write->inputsLocked())
        return;
    m_categoryId = id;
    m_category->setValue(id);
    dirt().mark();
}

void ExpenseDialog::cancel()
{
    m_result = false;
    closeGuarded();
}

// The checks run in order and the first that fails shows its message and stops, so nothing is sent
// until category, amount and description all pass. Saving again after a lost answer reads the
// locked fields and so builds the same draft.
void ExpenseDialog::save()
{
    if (m_write->isBusy())
        return;
    if (!m_categoryId) {
        showError(orv::tr("form.category.required"));
        return;
    }
    const std::optional<Money> amount = MoneyInputFormatter::parse(m_amount->text());
    // Text that is no amount, zero and negative amounts all get the same message.
    if (!amount || !amount->isPositive()) {
        showError(orv::tr("form.amount.positive"));
        return;
    }
    // Trimming makes a description of blanks count as empty, and the trimmed text is what is sent.
    const QString description = m_description->toPlainText().trimmed();
    if (description.isEmpty()) {
        showError(orv::tr("a.exp.descRequired"));
        return;
    }
    ExpenseDraft draft;
    draft.expenseCategoryId = *m_categoryId;
    draft.amount = *amount;
    draft.date = m_date;
    draft.dueDate = m_dueDate;
    if (m_supplierValue)
        draft.supplierId = m_supplierValue->id;
    draft.description = description;
    // The draft moves into the coroutine's own parameter, so it outlives this call.
    spawn(run(std::move(draft)), "create an expense");
}

QCoro::Task<> ExpenseDialog::run(ExpenseDraft draft)
{
    // The dialog can be destroyed while the answer is awaited, so self is tested before a member
    // is touched again.
    QPointer<ExpenseDialog> self(this);
    OrvApi *api = m_services.api;
    PendingCommand command;
    command.op = QStringLiteral("expense.create");
    command.title = orv::tr("a.exp.createPending", {{"desc", draft.description}});
    command.amount = draft.amount;
    command.args = draft.toJson();
    // The payload is taken from the command before the command is moved into send().
    const QString payload = requestPayload(command.op, command.args);
    auto call = [api, draft](WriteKey key) { return api->createExpense(draft, std::move(key)); };
    auto creating = m_write->send(payload, std::move(call), std::move(command));
    showError(QString());
    // Called after send(), so that the fields and the save button show the state of the write just
    // begun.
    sync();
    const WriteAnswer<Expense> answer = co_await std::move(creating);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done) {
        // The result is set before closing, because showExpenseDialog() reads it as soon as the
        // dialog has ended.
        m_result = true;
        closeSaved(QDialog::Accepted);
    } else if (answer.end == WriteEnd::Approval || answer.end == WriteEnd::PhoneConfirm) {
        // Taken, to be carried out after a second person or the owner's phone: the dialog has done its
        // part, and left open it would send the same again under a new key.
        QWidget *context = opener() ? opener() : host();
        m_result = false;
        closeSaved(QDialog::Rejected);
        // The message goes to the widget picked before closing, not to the dialog, which is no
        // longer on screen.
        answer.showQueued(context);
    } else {
        showError(answer.text());
        sync();
    }
}

QCoro::Task<std::optional<bool>> showExpenseDialog(QWidget *context, Services &services,
                                                   std::vector<Category> categories)
{
    // The coroutine owns the dialog, which therefore lives until its result has been read and is
    // destroyed on return.
    auto dialog = std::make_unique<ExpenseDialog>(context, services, std::move(categories));
    co_await showGuardedDialog(dialog.get());
    co_return dialog->result();
}

} // namespace orv
