/*
 * Collects one payment in or out of an account and sends it as a keyed write. showPayDialog()
 * loads the accounts, builds the dialog and waits for it to close. The choose functions only
 * change the stored account, method and date, and sync() then redraws the fields from them.
 * submit() checks the input and freezes it into a PayDraft, which run() sends through m_write.
 * Edits are refused while m_write reports the inputs locked, so a repeat after a lost answer
 * carries the same data. result() turns the way the dialog ended into yes, no or none.
 */
#include "screens/expenses/pay_dialog.h"
#include "screens/kit_env_of.h"
#include "screens/own_accounts.h"

#include "api/api_error.h"
#include "api/labels.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/l10n.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/money_line_edit.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QCoroSignal>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

// Null without a session; the base class then gets no draft store.
DraftStore *payDialogStore(Services &services)
{
    return services.session ? &services.session->drafts() : nullptr;
}

} // namespace

// The base class is built first, so it reads the title and op before args is moved into m_args.
// m_date copies m_today, which relies on m_today being declared before it in the class.
PayDialog::PayDialog(QWidget *context, Services &services, PayDialogArgs args, std::vector<Account> accounts)
    : GuardedDialog(context, args.title, payDialogStore(services), args.op)
    , m_services(services)
    , m_args(std::move(args))
    , m_accounts(std::move(accounts))
    , m_write(new KeyedWrite(services, this))
    , m_today(kitEnvOf(services).todayDate())
    , m_date(m_today)
{
    setObjectName(QStringLiteral("pay-dialog"));
    setFixedWidth(520);
    content()->setSpacing(14);
    // Kept for two uses: the amount counts as edited only when it differs from this text, and
    // fillMaximum() puts it back.
    m_startText = MoneyInputFormatter::textOf(m_args.maximum);
    // Default account: the first cashbox with an open shift, otherwise the first account that is
    // not cash. With a closed cashbox, an open cashbox and a bank, the open cashbox wins; with
    // only closed cashboxes nothing is chosen, and submit() asks for an account.
    for (const Account &a : m_accounts)
        if (a.isCash() && a.openShift) {
            m_account = a.ref;
            break;
        }
    if (!m_account)
        for (const Account &a : m_accounts)
            if (!a.isCash()) {
                m_account = a.ref;
                break;
            }

    // The label ends with its own colon in every language.
    auto *remaining = new PlainLabel(orv::tr("pay.remaining") + u' ' + Fmt::som(m_args.maximum),
                                     Tx::bodyStrong());
    remaining->setObjectName(QStringLiteral("pay-remaining"));
    content()->addWidget(remaining);

    auto *amountRow = new QWidget;
    auto *amountLine = lay::row(amountRow, Space::kM);
    m_amount = new MoneyField({.onChanged =
                                   [this](const QString &text) {
                                       if (m_ready && text != m_startText)
                                           dirt().mark();
                                       sync();
                                   },
                               .autofocus = true});
    m_amount->setObjectName(QStringLiteral("pay-amount"));
    m_amount->setText(m_startText);
    amountLine->addWidget(m_amount, 1);
    amountLine->addWidget(Btn::ghost(orv::tr("pay.full"), {.dense = true, .key = QStringLiteral("pay-full"),
                                                           .onPressed = [this] { fillMaximum(); }}));
    m_amountBox = new FieldBox(m_args.amountLabel.isEmpty() ? orv::tr("pay.amount") : m_args.amountLabel, amountRow,
                               true);
    content()->addWidget(m_amountBox);

    m_picker = new AccountPicker(m_accounts, m_account, [this](const Account &a) { chooseAccount(a.ref); });
    m_picker->setObjectName(QStringLiteral("pay-accounts"));
    content()->addWidget(new FieldBox(orv::tr("form.account"), m_picker, true));

    // Cash is not offered here because it follows from the account: submit() sets it for a
    // cashbox.
    m_methodField = new SelectField<PayMethod>(
        m_method,
        {{PayMethod::Bank, label(PayMethod::Bank)},
         {PayMethod::Card, label(PayMethod::Card)},
         {PayMethod::Click, label(PayMethod::Click)}},
        [this](const PayMethod &m) { chooseMethod(m); });
    m_methodField->setObjectName(QStringLiteral("pay-method"));
    m_methodBox = new FieldBox(orv::tr("form.method"), m_methodField);
    content()->addWidget(m_methodBox);

    m_dateField = new DateField({.value = m_date, .onChanged = [this](const QDate &d) { chooseDate(d); }, .last = m_today});
    m_dateField->setObjectName(QStringLiteral("pay-date"));
    m_dateBox = new FieldBox(orv::tr("form.date"), m_dateField);
    content()->addWidget(m_dateBox);
    // Left open over the firm's midnight: a cash payment goes with the new day (yesterday's would be
    // refused) and the calendar reaches it. A payment whose answer was lost goes again as it was sent.
    FirmDayWatch::follow(this, [this](const QDate &today) {
        // m_today goes into a cash draft, so moving it while the inputs are locked would turn the
        // repeat into a different payment.
        if (m_write->inputsLocked())
            return;
        // Only the limit and the cash date move on. In a dialog opened on the 14th, a cashbox
        // payment after midnight is dated the 15th, while a bank payment keeps the 14th until the
        // user picks another day.
        m_today = today;
        m_dateField->setRange(std::nullopt, today);
        sync();
    });

    m_comment = new QLineEdit;
    m_comment->setObjectName(QStringLiteral("pay-comment"));
    m_comment->setPlaceholderText(orv::tr("a.pay.optional"));
    connect(m_comment, &QLineEdit::textEdited, this, [this] { dirt().mark(); });
    content()->addWidget(new FieldBox(orv::tr("form.comment"), m_comment));

    m_shiftWarning = new InfoBanner(orv::tr("form.preview.shift"), Tone::Warning, Glyph::WarningTriangle);
    m_shiftWarning->setObjectName(QStringLiteral("pay-shift-warning"));
    content()->addWidget(m_shiftWarning);
    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("pay-error"));
    m_error->hide();
    content()->addWidget(m_error);

    addAction(Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("pay-cancel"), .onPressed = [this] { cancel(); }}));
    m_submit = Btn::primary(orv::tr(m_args.incoming ? "btn.post" : "btn.pay"),
                            {.icon = Glyph::Check, .key = QStringLiteral("pay-submit"), .onPressed = [this] { submit(); }});
    addAction(m_submit);
    // The balances follow the books while the dialog is open; the account chosen stays chosen.
    followOwnAccounts(this, services, [this](OwnAccounts own) {
        freshAccounts(m_accounts, own);
        m_picker->setAccounts(m_accounts);
        m_picker->setSelected(m_account);
        sync();
    });
    // Set once every field exists, because sync() touches them all; the call after it gives them
    // their first state.
    m_ready = true;
    sync();
}

// Points into m_accounts, so use it at once and don't keep it across a refresh of the list. Null
// when nothing is chosen or the chosen account is not in the list.
const Account *PayDialog::chosenAccount() const
{
    if (!m_account)
        return nullptr;
    for (const Account &a : m_accounts)
        if (a.ref == *m_account)
            return &a;
    return nullptr;
}

// Reads the type from the reference itself, so the answer does not depend on the account still
// being in m_accounts.
bool PayDialog::isCash() const
{
    return m_account && m_account->type == AccountType::Cashbox;
}

const KeyedWrite &PayDialog::keyedWrite() const
{
    return *m_write;
}

bool PayDialog::isBusy() const
{
    return m_write->isBusy();
}

QString PayDialog::errorText() const
{
    // isHidden() looks at the banner's own flag, so the text is reported even when the dialog
    // itself is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

QString PayDialog::amountLine() const
{
    return m_amountBox->shownLine();
}

void PayDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Derives the state of the fields from the members and the write, so it can be called again after
// any change.
void PayDialog::sync()
{
    if (!m_ready)
        return;
    // Text that does not parse shows no error while typing; submit() refuses it.
    const std::optional<Money> amount = MoneyInputFormatter::parse(m_amount->text());
    const bool exceeds = amount && *amount > m_args.maximum;
    m_amountBox->setError(exceeds ? std::optional<QString>(orv::tr("pay.exceeds")) : std::nullopt);
    m_picker->setSelected(m_account);
    const bool cash = isCash();
    m_methodBox->setVisible(m_account && !cash);
    m_methodField->setValue(m_method);
    // A cashbox pays today; the chosen date comes back with a bank account.
    m_dateField->setValue(cash ? m_today : m_date);
    // After a lost answer only the same payment may go again: the fields stay as they were sent.
    const bool editable = !m_write->inputsLocked();
    m_dateField->setFieldEnabled(!cash && editable);
    m_amount->setEnabled(editable);
    m_picker->setEnabled(editable);
    m_methodField->setEnabled(editable);
    m_comment->setEnabled(editable);
    m_dateBox->setHint(cash ? std::optional<QString>(orv::tr("a.pay.cashToday")) : std::nullopt);
    const Account *chosen = chosenAccount();
    // A warning only: submit() does not check the shift.
    m_shiftWarning->setVisible(chosen && chosen->shiftClosed());
    m_submit->setBusy(m_write->isBusy());
}

void PayDialog::chooseAccount(const AccountRef &ref)
{
    if (m_write->inputsLocked())
        return;
    m_account = ref;
    dirt().mark();
    sync();
}

void PayDialog::chooseMethod(PayMethod method)
{
    if (m_write->inputsLocked())
        return;
    // m_method holds the choice for non-cash accounts. Switching to a cashbox leaves it alone, so
    // Card is still selected on returning to a bank account.
    m_method = method;
    dirt().mark();
    sync();
}

void PayDialog::chooseDate(const QDate &date)
{
    if (m_write->inputsLocked())
        return;
    m_date = date;
    dirt().mark();
    sync();
}

void PayDialog::fillMaximum()
{
    if (m_write->inputsLocked())
        return;
    // Restoring the starting text does not mark the dialog as edited, and does not clear a mark
    // made earlier.
    m_amount->setText(m_startText);
    sync();
}

void PayDialog::cancel()
{
    // Lets result() tell the cancel button from other ways of dismissing the dialog.
    m_cancelPressed = true;
    closeGuarded();
}

// The order matters: a successful payment outranks everything, and a queued one gives none even if
// cancel was pressed earlier.
std::optional<bool> PayDialog::result() const
{
    if (m_result)
        return m_result;
    if (m_approval)
        return std::nullopt;
    return m_cancelPressed ? std::optional<bool>(false) : std::nullopt;
}

// Only a busy write stops a press. Locked inputs do not, since pressing again is how the same
// payment is repeated after a lost answer.
void PayDialog::submit()
{
    if (m_write->isBusy())
        return;
    if (!m_account) {
        showError(orv::tr("c.err.ACCOUNT_REQUIRED"));
        return;
    }
    // Empty or unreadable text becomes zero and fails the positive check below.
    const Money amount = MoneyInputFormatter::parse(m_amount->text()).value_or(Money::zero());
    if (!amount.isPositive()) {
        showError(orv::tr("form.amount.positive"));
        return;
    }
    // Exact tiyin: one tiyin above what is open is refused.
    if (amount > m_args.maximum) {
        showError(orv::tr("pay.exceeds"));
        return;
    }
    PayDraft draft;
    draft.account = *m_account;
    draft.amount = amount;
    // A cashbox overrides the stored choices: with Bank and the 3rd selected earlier, a cash
    // payment on the 5th goes as Cash dated the 5th.
    draft.date = isCash() ? m_today : m_date;
    draft.comment = m_comment->text().trimmed();
    draft.method = isCash() ? PayMethod::Cash : m_method;
    spawn(run(std::move(draft)), "payment");
}

QCoro::Task<> PayDialog::run(PayDraft draft)
{
    // The dialog can be destroyed while the answer is awaited, so no member may be touched after
    // the wait until this is checked.
    QPointer<PayDialog> self(this);
    PendingCommand command;
    command.op = m_args.op;
    command.title = m_args.commandTitle;
    command.amount = draft.amount;
    command.args = Json::object();
    command.args["id"] = m_args.recordId;
    command.args["pay"] = draft.toJson();
    // Identifies the payment by operation, record and draft. requestPayload() sorts the keys, so
    // an unchanged draft gives the same text on a repeat. It must be built before command is moved
    // away.
    const QString payload = requestPayload(command.op, command.args);
    // Captures copies and not the dialog, so the call stays valid if the dialog goes away.
    auto call = [submit = m_args.submit, id = m_args.recordId, draft](WriteKey key) {
        return submit(id, draft, std::move(key));
    };
    // A QCoro task starts running when called, so the write is under way before sync() below reads
    // its state; the answer is awaited only after that.
    auto paying = m_write->send(payload, std::move(call), std::move(command));
    showError(QString());
    sync();
    const WriteAnswer<void> answer = co_await std::move(paying);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done) {
        // Set before closing, because showPayDialog() reads result() once the dialog has ended.
        m_result = true;
        closeSaved(QDialog::Accepted);
    } else if (answer.end == WriteEnd::Approval || answer.end == WriteEnd::PhoneConfirm) {
        // Taken, to be carried out after a second person or the owner's phone: the dialog has done its
        // part, and left open it would send the payment again under a new key.
        QWidget *context = opener() ? opener() : host();
        // Makes result() return none: the payment is neither done nor cancelled. The context was
        // taken beforehand, so after closing only locals are used.
        m_approval = true;
        closeSaved(QDialog::Rejected);
        answer.showQueued(context);
    } else {
        // The dialog stays open with the reason, and sync() frees the fields or keeps them locked,
        // depending on the write.
        showError(answer.text());
        sync();
    }
}

QCoro::Task<std::optional<bool>> showPayDialog(QWidget *context, Services &services, PayDialogArgs args)
{
    QPointer<QWidget> ctx(context);
    OwnAccounts own;
    std::exception_ptr failure;
    try {
        own = co_await loadOwnAccounts(*services.api);
    } catch (...) {
        // Held back until the page is known to be alive, since the toast needs it.
        failure = std::current_exception();
    }
    const std::vector<Account> &cash = own.cashboxes;
    const std::vector<Account> &banks = own.banks;
    if (!ctx)
        co_return false;
    if (failure) {
        Toast::error(ctx, failure);
        co_return false;
    }
    const Capabilities caps = services.session ? services.session->caps() : Capabilities();
    // Copied out first: args is moved in the same call that needs these flags, and the order in
    // which arguments are evaluated is not fixed.
    const bool incoming = args.incoming;
    const bool cashOnly = args.cashOnly;
    // Owned here so that the dialog outlives its closing and result() can still be read.
    auto dialog = std::make_unique<PayDialog>(ctx, services, std::move(args),
                                              selectableAccounts(caps, cash, banks, incoming, cashOnly));
    co_await showGuardedDialog(dialog.get());
    co_return dialog->result();
}

} // namespace orv
