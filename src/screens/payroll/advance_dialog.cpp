/*
 * Collects an employee, an amount, a month, an account and an optional comment, and sends them as
 * one salary advance. showGiveAdvanceDialog loads the accounts and opens the dialog; submit checks
 * the input and fills a draft; run sends it through m_write and turns the answer into a close or
 * an error line. The chosen employee, account and month are held in members beside their widgets,
 * so chooseEmployee, chooseAccount and the stepper's callback update both sides. sync brings the
 * shift warning, the busy button and the enabled fields in line with the account and the state of
 * the write.
 */
#include "screens/payroll/advance_dialog.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "api/models/payroll.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/own_accounts.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/period/steppers.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orv {

namespace {

// Prefers the first cash account with an open shift, then falls back to the first account of the
// list whatever its state. With a bank account first and an open cashbox second, the cashbox is
// chosen; an empty list gives none.
std::optional<Account> firstAdvanceAccount(const std::vector<Account> &accounts)
{
    for (const Account &a : accounts)
        if (a.isCash() && a.openShift)
            return a;
    if (!accounts.empty())
        return accounts.front();
    return std::nullopt;
}

} // namespace

// The widgets are built before followOwnAccounts and keepInput are attached, because the callbacks
// of both read and write them. The last sync() sets the state that depends on the preselected
// account.
GiveAdvanceDialog::GiveAdvanceDialog(QWidget *context, Services &services, std::vector<Account> accounts)
    : GuardedDialog(context, orv::tr("advance.form.title"), services.session ? &services.session->drafts() : nullptr,
                    QStringLiteral("advance.give"))
    , m_services(services)
    , m_accounts(std::move(accounts))
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("advance-dialog"));
    setFixedWidth(560);
    const QDate today = kitEnvOf(services).todayDate();
    m_period = {today.year(), today.month()};
    m_account = firstAdvanceAccount(m_accounts);

    m_employee = new CounterpartyField(CounterpartyType::Employee, CounterpartyField::searchWith(*services.api),
                                       {.onChanged = [this](const std::optional<Counterparty> &c) { chooseEmployee(c); },
                                        .autofocus = true});
    m_employee->setObjectName(QStringLiteral("advance-employee"));
    content()->addWidget(new FieldBox(orv::tr("cp.employee"), m_employee, true));

    auto *row = new QWidget;
    auto *line = lay::row(row, Space::kL);
    // Typing only marks the dialog as changed; the text is not parsed until submit().
    m_amount = new MoneyField({.onChanged = [this](const QString &) { dirt().mark(); }});
    m_amount->setObjectName(QStringLiteral("advance-amount"));
    line->addWidget(new FieldBox(orv::tr("form.amount"), m_amount, true), 1);
    // The advance may be given for next month at most.
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
    // The limit is the first day of next month: opened on 15 December, the stepper ends at January
    // of the next year. Kept months are compared as first days too, so next month itself still
    // passes.
    m_month = new MonthStepper(
        m_period.year, m_period.month,
        [this](int y, int m) {
            m_period = {y, m};
            m_month->setMonth(y, m);
        },
        nextMonth);
    m_month->setObjectName(QStringLiteral("advance-month"));
    line->addWidget(new FieldBox(orv::tr("b.pay.adv.month"), m_month), 1);
    content()->addWidget(row);

    // With no accounts m_account is empty, and the picker starts without a selection; submit()
    // then refuses to send.
    std::optional<AccountRef> selected;
    if (m_account)
        selected = m_account->ref;
    m_picker = new AccountPicker(m_accounts, selected, [this](const Account &a) { chooseAccount(a); });
    m_picker->setObjectName(QStringLiteral("advance-account"));
    content()->addWidget(new FieldBox(orv::tr("form.account"), m_picker, true));

    m_comment = new QLineEdit;
    m_comment->setObjectName(QStringLiteral("advance-comment"));
    m_comment->setPlaceholderText(orv::tr("b.optional"));
    // textEdited is emitted for typing and not for setText, so putting a kept comment back does
    // not mark the dialog from here.
    connect(m_comment, &QLineEdit::textEdited, this, [this] { dirt().mark(); });
    content()->addWidget(new FieldBox(orv::tr("form.comment"), m_comment));

    m_shift = new InfoBanner(orv::tr("form.preview.shift"), Tone::Warning, Glyph::WarningTriangle);
    m_shift->setObjectName(QStringLiteral("advance-shift"));
    content()->addWidget(m_shift);
    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("advance-error"));
    m_error->hide();
    content()->addWidget(m_error);

    // The result is set before the close is asked for. If the dialog stays open after all, a later
    // successful send still overwrites it with true.
    m_cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("advance-cancel"), .onPressed = [this] {
                                                          m_result = false;
                                                          closeGuarded();
                                                      }});
    addAction(m_cancel);
    m_submit = Btn::primary(orv::tr("advance.give"), {.key = QStringLiteral("advance-submit"),
                                                      .onPressed = [this] { submit(); }});
    addAction(m_submit);
    // The balances follow the books while the dialog is open; the account chosen stays chosen.
    followOwnAccounts(this, services, [this](OwnAccounts own) {
        // m_account is a copy, so refreshing the list alone would leave its old balance and shift
        // state. The entry with the same key is copied over it; when there is none, the earlier
        // copy stays.
        freshAccounts(m_accounts, own);
        if (m_account)
            for (const Account &a : m_accounts)
                if (a.ref.key() == m_account->ref.key())
                    m_account = a;
        m_picker->setAccounts(m_accounts);
        // The selection is given again after the list was replaced. sync() follows because the
        // shift of the chosen account may have opened or closed meanwhile.
        m_picker->setSelected(m_account ? std::optional<AccountRef>(m_account->ref) : std::nullopt);
        sync();
    });
    keepInput(
        QStringLiteral("advance.give"),
        [this]() -> std::optional<Json> {
            // While the inputs are locked nothing is handed over to keep, so an advance that may
            // already have reached the server does not come back as a fresh form.
            if (m_write->inputsLocked())
                return std::nullopt;
            Json j = Json::object();
            j["employee"] = keptCounterparty(m_employeeValue);
            // The amount is kept as typed, not as parsed money, so a half-typed value survives as
            // well.
            j["amount"] = m_amount->text().toStdString();
            j["year"] = m_period.year;
            j["month"] = m_period.month;
            j["account"] = m_account ? Json(m_account->ref.key().toStdString()) : Json();
            j["comment"] = m_comment->text().toStdString();
            return j;
        },
        [this, nextMonth](const Json &j) {
            if (std::optional<Counterparty> employee = counterpartyFromKept(j, "employee"))
                chooseEmployee(employee);
            m_amount->setText(keptText(j, "amount"));
            const std::optional<qint64> year = keptInt(j, "year");
            const std::optional<qint64> month = keptInt(j, "month");
            // A month the stepper no longer offers stays as the dialog has it now.
            if (year && month && QDate(int(*year), int(*month), 1).isValid() &&
                QDate(int(*year), int(*month), 1) <= nextMonth) {
                // With February 2026 as next month, a kept 2026-02 is taken and 2026-03 is not; a
                // month of 13 gives an invalid date and is passed over too.
                m_period = {int(*year), int(*month)};
                m_month->setMonth(m_period.year, m_period.month);
            }
            const QString account = keptText(j, "account");
            // An account that is no longer in the list matches nothing, and the preselected one
            // stays.
            for (const Account &a : m_accounts)
                if (a.ref.key() == account)
                    chooseAccount(a);
            m_comment->setText(keptText(j, "comment"));
            sync();
        });
    sync();
}

const KeyedWrite &GiveAdvanceDialog::keyedWrite() const
{
    return *m_write;
}

bool GiveAdvanceDialog::isBusy() const
{
    return m_write->isBusy();
}

bool GiveAdvanceDialog::isLocked() const
{
    return m_write->isLocked();
}

QString GiveAdvanceDialog::errorText() const
{
    // isHidden() looks at the banner's own hidden flag, so an error is reported even while the
    // dialog itself is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

// An empty text hides the banner, which also makes errorText() empty.
void GiveAdvanceDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Changes only what is derived from m_account and m_write, so it can be called again at any time
// once the widgets exist.
void GiveAdvanceDialog::sync()
{
    m_shift->setVisible(m_account && m_account->shiftClosed());
    m_submit->setBusy(m_write->isBusy());
    // After a lost answer only the same advance may go again: the fields stay as they were sent.
    const bool editable = !m_write->inputsLocked();
    m_employee->setEnabled(editable);
    m_amount->setEnabled(editable);
    m_month->setEnabled(editable);
    m_picker->setEnabled(editable);
    m_comment->setEnabled(editable);
}

// Serves both the field's callback and the restoring of kept input. No value clears the choice,
// and submit() then asks for an employee.
void GiveAdvanceDialog::chooseEmployee(const std::optional<Counterparty> &employee)
{
    m_employeeValue = employee;
    m_employee->setValue(employee);
    dirt().mark();
}

void GiveAdvanceDialog::chooseAccount(const Account &account)
{
    m_account = account;
    m_picker->setSelected(account.ref);
    dirt().mark();
    // The shift warning depends on the account, so it has to be worked out again here.
    sync();
}

// Checks the employee, the amount and the account in that order and stops at the first that fails,
// so one error is shown at a time.
void GiveAdvanceDialog::submit()
{
    // A second press while the write is under way must not start another one.
    if (m_write->isBusy())
        return;
    const std::optional<Money> amount = MoneyInputFormatter::parse(m_amount->text());
    if (!m_employeeValue) {
        showError(orv::tr("payroll.history.pick"));
        return;
    }
    // Text that does not parse, zero and negative amounts all end in the same message.
    if (!amount || !amount->isPositive()) {
        showError(orv::tr("form.amount.positive"));
        return;
    }
    if (!m_account) {
        // When no message is known for the code, the code itself is shown.
        showError(ApiError::knownMessages().value(QStringLiteral("ACCOUNT_REQUIRED")).value_or(QStringLiteral("ACCOUNT_REQUIRED")));
        return;
    }
    AdvanceDraft draft;
    draft.userId = m_employeeValue->id;
    draft.amount = *amount;
    draft.account = m_account->ref;
    draft.date = kitEnvOf(m_services).todayDate();
    draft.periodYear = m_period.year;
    draft.periodMonth = m_period.month;
    draft.comment = m_comment->text().trimmed();
    // The name travels beside the draft, which carries only the employee's id, because run() needs
    // it for the title of the pending command.
    spawn(run(std::move(draft), m_employeeValue->name), "give an advance");
}

// Both parameters are taken by value: they live in the coroutine's frame after submit() has
// returned.
QCoro::Task<> GiveAdvanceDialog::run(AdvanceDraft draft, QString name)
{
    // The dialog can be destroyed while the answer is awaited, so self has to be tested before a
    // member is touched again. The call below captures api and draft rather than the dialog for
    // the same reason.
    QPointer<GiveAdvanceDialog> self(this);
    OrvApi *api = m_services.api;
    PendingCommand command;
    command.op = QStringLiteral("advance.give");
    command.title = orv::tr("b.pay.pending.advance", {{"name", name}});
    command.amount = draft.amount;
    command.args = draft.toJson();
    // Has to be computed before command is moved into send().
    const QString payload = requestPayload(command.op, command.args);
    auto call = [api, draft](WriteKey key) { return api->giveAdvance(draft, std::move(key)); };
    auto giving = m_write->send(payload, std::move(call), std::move(command));
    // The task starts running when it is created, so the write has begun by now, and sync() can
    // show it as busy before the wait.
    sync();
    const WriteAnswer<Advance> answer = co_await std::move(giving);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done) {
        m_result = true;
        closeSaved(QDialog::Accepted);
    } else if (answer.end == WriteEnd::Approval || answer.end == WriteEnd::PhoneConfirm) {
        // Taken, to be carried out after a second person or the owner's phone: the dialog has done its
        // part, and left open it would send the same again under a new key.
        QWidget *context = opener() ? opener() : host();
        // The widget for the notice was picked before closing, the opener first and the host
        // otherwise, so that the notice does not hang on a dialog that is going away.
        m_result = false;
        closeSaved(QDialog::Rejected);
        answer.showQueued(context);
    } else {
        // The dialog stays open with the error. sync() ends the busy look and leaves the fields
        // disabled if the write still locks them.
        showError(answer.text());
        sync();
    }
}

// The context is watched by a QPointer, but services is held by reference across both waits and
// must outlive them.
QCoro::Task<bool> showGiveAdvanceDialog(QWidget *context, Services &services)
{
    QPointer<QWidget> ctx(context);
    OwnAccounts own;
    // The failure is stored rather than shown in the handler, so the context is tested once,
    // before either path uses it.
    std::exception_ptr failure;
    try {
        own = co_await loadOwnAccounts(*services.api);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ctx)
        co_return false;
    if (failure) {
        Toast::error(ctx, failure);
        co_return false;
    }
    const Capabilities caps = services.session ? services.session->caps() : Capabilities();
    // The coroutine owns the dialog and keeps it until the result has been read.
    auto dialog = std::make_unique<GiveAdvanceDialog>(ctx, services,
                                                      selectableAccounts(caps, own.cashboxes, own.banks, false));
    co_await showGuardedDialog(dialog.get());
    // A dialog that ended without setting a result counts as no advance given.
    co_return dialog->result().value_or(false);
}

} // namespace orv
