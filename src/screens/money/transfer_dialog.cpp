/*
 * Shows the dialog that moves money between two of the user's own accounts and sends the transfer.
 * TransferDialog::run() loads the accounts, stops early when no two different ones can be paired,
 * and turns the way the dialog ended into true, false or nothing. Inside the dialog, choices and
 * amount edits end in refresh(), which redraws the widgets from the members. submit() checks the
 * input and starts runSubmit(), which sends through the keyed writer. While that writer reports
 * its inputs locked, the choices and the date stay as they were sent, so that a repeat is the same
 * transfer.
 */
#include "screens/money/transfer_dialog.h"
#include "screens/own_accounts.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "api/orv_api.h"
#include "l10n/text_rules.h"
#include "l10n/l10n.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/money/amount_input.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"
#include "widgets/error_text.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace orv {

namespace {

// Returns a copy, not a pointer, so the choice held by the dialog stays valid when the list it
// came from is refreshed. An unknown key gives nothing, which the callers store as "no account
// chosen".
std::optional<Account> transferAccountByKey(const std::vector<Account> &list, const QString &key)
{
    for (const Account &a : list) {
        if (a.ref.key() == key)
            return a;
    }
    return std::nullopt;
}

// An account without a name is shown by its key, so that it can still be told apart in the lists
// and messages.
QString transferAccountName(const Account &a)
{
    return a.ref.name.isEmpty() ? a.ref.key() : a.ref.name;
}

} // namespace

// Takes over both account lists, picks the starting accounts, builds the fields and ends with a
// first refresh(). Without a session there is no draft store to hand to the base class. m_today is
// copied from m_date, and members are initialised in the order they are declared, so m_date must
// stay declared before it.
TransferDialog::TransferDialog(QWidget *context, Services &services, std::vector<Account> sources,
                               std::vector<Account> targets)
    : GuardedDialog(context, orv::tr("transfer.title"), services.session ? &services.session->drafts() : nullptr,
                    QStringLiteral("transfer"))
    , m_services(services)
    , m_context(context)
    , m_sources(std::move(sources))
    , m_targets(std::move(targets))
    , m_date(Services::today())
    , m_today(m_date)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("transfer-dialog"));
    setMinimumWidth(520);
    // The transfer starts from the first cash account, or from the first account if there is no
    // cash one: from Bank A, Till 1 and Till 2 it picks Till 1.
    for (const Account &a : m_sources) {
        if (a.isCash()) {
            m_source = a;
            break;
        }
    }
    if (!m_source && !m_sources.empty())
        m_source = m_sources.front();
    // The target starts as the first account that is not cash. There is no fallback: if cash
    // accounts are the only targets, the field starts empty and the user has to choose.
    for (const Account &a : m_targets) {
        if (!a.isCash()) {
            m_target = a;
            break;
        }
    }

    // 1. From and to.
    auto *accounts = new QHBoxLayout;
    accounts->setSpacing(10);
    // The options are keyed by the account's key, which stays the same when a balance changes. The
    // source labels carry the balance, while the target labels below are names alone.
    SelectField<QString>::Options sourceOptions;
    for (const Account &a : m_sources)
        sourceOptions.emplace_back(a.ref.key(), sourceLabel(a));
    auto *sourceSelect = new SelectField<QString>(m_source ? std::optional<QString>(m_source->ref.key()) : std::nullopt,
                                                  sourceOptions, [this](const QString &k) { chooseSource(k); });
    sourceSelect->setObjectName(QStringLiteral("transfer-from"));
    m_sourceSelect = sourceSelect;
    accounts->addWidget(new FieldBox(orv::tr("transfer.from"), sourceSelect, true), 1, Qt::AlignTop);
    auto *arrow = new TextLine(QStringLiteral("→"), Tx::bodyStrong().withColor(Pal::muted()));
    // As tall as a field and moved down by the spacing below, so that the arrow stands beside the
    // two fields and not beside their captions.
    arrow->setFixedHeight(kFieldHeight);
    auto *arrowColumn = new QVBoxLayout;
    arrowColumn->addSpacing(22);
    arrowColumn->addWidget(arrow);
    arrowColumn->addStretch(1);
    accounts->addLayout(arrowColumn);
    SelectField<QString>::Options targetOptions;
    for (const Account &a : m_targets)
        targetOptions.emplace_back(a.ref.key(), transferAccountName(a));
    auto *targetSelect = new SelectField<QString>(m_target ? std::optional<QString>(m_target->ref.key()) : std::nullopt,
                                                  targetOptions, [this](const QString &k) { chooseTarget(k); });
    targetSelect->setObjectName(QStringLiteral("transfer-to"));
    m_targetSelect = targetSelect;
    accounts->addWidget(new FieldBox(orv::tr("transfer.to"), targetSelect, true), 1, Qt::AlignTop);
    content()->addLayout(accounts);
    // The till's difference that still waits for approval, named beside the balance the choice shows.
    m_sourcePending = new PlainLabel(QString(), Tx::caption().withColor(Pal::amber()));
    m_sourcePending->setObjectName(QStringLiteral("transfer-from-pending"));
    m_sourcePending->setWordWrap(true);
    m_sourcePending->setContentsMargins(0, Space::kS, 0, 0);
    m_sourcePending->hide();
    content()->addWidget(m_sourcePending);
    content()->addSpacing(14);

    // 2. The amount and the fee.
    auto *amounts = new QHBoxLayout;
    amounts->setSpacing(Space::kL);
    m_amount = new AmountInput(false);
    m_amount->setObjectName(QStringLiteral("transfer-amount"));
    m_amountBox = new FieldBox(orv::tr("form.amount"), m_amount, true);
    amounts->addWidget(m_amountBox, 3, Qt::AlignTop);
    m_fee = new AmountInput(false);
    m_fee->setObjectName(QStringLiteral("transfer-fee"));
    m_feeBox = new FieldBox(orv::tr("line.post.fee"), m_fee, false, std::nullopt, orv::tr("a.transfer.feeHint"));
    amounts->addWidget(m_feeBox, 2, Qt::AlignTop);
    content()->addLayout(amounts);
    // The two fields share one full-width line for a text that is no amount: under the narrow fee
    // field it would not fit.
    m_amountError = new PlainLabel(QString(), Tx::caption().withColor(Pal::negativeText()));
    m_amountError->setObjectName(QStringLiteral("transfer-amount-error"));
    m_amountError->setWordWrap(true);
    m_amountError->setContentsMargins(0, Space::kS, 0, 0);
    m_amountError->hide();
    content()->addWidget(m_amountError);
    content()->addSpacing(14);

    // 3. The date.
    const QDate today = Services::today();
    // The range here is the general one for date fields, ending today. A transfer that touches
    // cash is not limited through the range: refresh() disables the field and shows today.
    m_dateField = new DateField({.value = m_date,
                                 .onChanged = [this](const QDate &d) { chooseDate(d); },
                                 .last = today,
                                 .first = DateField::defaultFirst()});
    m_dateField->setObjectName(QStringLiteral("transfer-date"));
    m_dateBox = new FieldBox(orv::tr("form.date"), m_dateField);
    content()->addWidget(m_dateBox);
    content()->addSpacing(14);

    // 4. The comment, kept whole whatever its length.
    m_comment = new QLineEdit;
    m_comment->setObjectName(QStringLiteral("transfer-comment"));
    m_comment->setMaxLength(std::numeric_limits<int>::max());
    m_comment->setFixedHeight(kFieldHeight);
    decorateField(m_comment, {.hint = orv::tr("a.transfer.commentHint")});
    content()->addWidget(new FieldBox(orv::tr("form.comment"), m_comment));

    // 5. The error.
    m_errorBanner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_errorBanner->setObjectName(QStringLiteral("transfer-error"));
    content()->addSpacing(12);
    content()->addWidget(m_errorBanner);

    addAction(Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("transfer-cancel"), .onPressed = [this] { cancel(); }}));
    m_postBtn = Btn::primary(orv::tr("btn.post"), {.icon = Glyph::Check, .key = QStringLiteral("transfer-post"),
                                              .onPressed = [this] { submit(); }});
    addAction(m_postBtn);

    // Only typed text counts as unsaved input; picking accounts or a date does not.
    connect(m_amount, &QLineEdit::textEdited, this, [this] { dirt().mark(); });
    connect(m_amount, &AmountInput::amountEdited, this, [this](const AmountReading &) { refresh(); });
    connect(m_fee, &QLineEdit::textEdited, this, [this] { dirt().mark(); });
    connect(m_fee, &AmountInput::amountEdited, this, [this](const AmountReading &) { refresh(); });
    connect(m_comment, &QLineEdit::textEdited, this, [this] { dirt().mark(); });
    connect(m_amount, &QLineEdit::returnPressed, this, &TransferDialog::submit);
    // Left open over the firm's midnight: the calendar reaches the new day, and a transfer through a
    // cash desk shows the day it will be booked on (today's), never the day before.
    FirmDayWatch::follow(this, [this](const QDate &today) {
        if (m_write->inputsLocked())
            return;
        // m_today has to change before refresh(), which takes a cash transfer's date from it. If
        // the dialog was opened on 4 May and the day turns, a cash transfer now shows 5 May, while
        // one between banks keeps the 4 May held in m_date.
        m_today = today;
        m_dateField->setRange(DateField::defaultFirst(), today);
        refresh();
    });
    // The balances follow the books while the dialog is open; the choices and what was typed stay.
    followOwnAccounts(this, services, [this](OwnAccounts own) { refitAccounts(own); });
    // Two functions are handed over: the first writes the current input as JSON, the second puts
    // such JSON back into the fields. Both use the same field names, so a name has to be changed
    // in both. Amounts are kept as the typed text, so even one that cannot be read comes back as
    // it was.
    keepInput(
        QStringLiteral("transfer"),
        [this]() -> std::optional<Json> {
            if (m_write->inputsLocked())
                return std::nullopt;
            Json j = Json::object();
            j["from"] = m_source ? Json(m_source->ref.key().toStdString()) : Json();
            j["to"] = m_target ? Json(m_target->ref.key().toStdString()) : Json();
            j["amount"] = m_amount->text().toStdString();
            j["fee"] = m_fee->text().toStdString();
            j["date"] = keptDateJson(m_date);
            j["comment"] = m_comment->text().toStdString();
            return j;
        },
        [this](const Json &j) {
            // Accounts no longer offered stay as the dialog has them now.
            if (const QString from = keptText(j, "from"); transferAccountByKey(m_sources, from))
                chooseSource(from);
            if (const QString to = keptText(j, "to"); transferAccountByKey(m_targets, to))
                chooseTarget(to);
            m_amount->setText(keptText(j, "amount"));
            m_fee->setText(keptText(j, "fee"));
            // The accounts have to be restored before the date, because chooseDate() refuses while
            // either of them is cash. The dialog usually starts on a cash source, so a kept
            // transfer between two banks would lose its date if this came first. A date later than
            // m_today is dropped.
            if (const QDate date = keptDate(j, "date"); date.isValid() && date <= m_today)
                chooseDate(date);
            m_comment->setText(keptText(j, "comment"));
            refresh();
        });
    m_amount->setFocus(Qt::OtherFocusReason);
    refresh();
}

TransferDialog::~TransferDialog() = default;

// The text of a source option, such as "Till 1 · —" for an account whose balance the user may not
// see. The dash stands in for the amount so that a hidden balance is not taken for zero.
QString TransferDialog::sourceLabel(const Account &account)
{
    const QString balance = account.balanceHidden ? QStringLiteral("—") : Fmt::compact(account.balance);
    return transferAccountName(account) + QStringLiteral(" · ") + balance;
}

// Takes in fresh account data while the dialog is open. m_source and m_target are copies, so they
// are looked up again by key; otherwise the pending line would go on showing old figures. If an
// account is no longer in the list, its choice becomes empty, and submit() then refuses until
// another is chosen.
void TransferDialog::refitAccounts(const OwnAccounts &now)
{
    freshAccounts(m_sources, now);
    freshAccounts(m_targets, now);
    if (m_source)
        m_source = transferAccountByKey(m_sources, m_source->ref.key());
    if (m_target)
        m_target = transferAccountByKey(m_targets, m_target->ref.key());
    // The member is held as a more general widget type, hence the cast. The source options are
    // rebuilt because their labels contain the balance; the target labels do not.
    if (auto *s = dynamic_cast<SelectField<QString> *>(m_sourceSelect)) {
        SelectField<QString>::Options options;
        for (const Account &a : m_sources)
            options.emplace_back(a.ref.key(), sourceLabel(a));
        s->setOptions(std::move(options));
    }
    refresh();
}

QString TransferDialog::sourcePendingLine() const
{
    // isHidden() tells whether the line itself was hidden. isVisible() would also be false while
    // the dialog has not been shown yet, and the text would then be missing.
    return m_sourcePending->isHidden() ? QString() : m_sourcePending->text();
}

// Cash on either side is enough: a transfer from a bank into a till is tied to today just like one
// out of it.
bool TransferDialog::dateLocked() const
{
    return (m_source && m_source->isCash()) || (m_target && m_target->isCash());
}

// The date that is shown and sent. m_date is left alone while cash is involved, so the user's day
// returns with a bank account. With m_date on 3 May and today on 5 May, a till as source gives 5
// May, and going back to two banks gives 3 May again.
QDate TransferDialog::effectiveDate() const
{
    return dateLocked() ? m_today : m_date;
}

// A key that is not in the list clears the choice. Choosing the account that is already the target
// is accepted here; submit() is where equal accounts are refused.
void TransferDialog::chooseSource(const QString &key)
{
    if (m_write->inputsLocked())
        return;
    m_source = transferAccountByKey(m_sources, key);
    refresh();
}

void TransferDialog::chooseTarget(const QString &key)
{
    if (m_write->inputsLocked())
        return;
    m_target = transferAccountByKey(m_targets, key);
    refresh();
}

void TransferDialog::chooseDate(const QDate &date)
{
    // Refusing while cash is involved keeps m_date as the user's own choice, instead of
    // overwriting it with the day the locked field shows.
    if (dateLocked() || m_write->inputsLocked())
        return;
    m_date = date;
    refresh();
}

void TransferDialog::cancel()
{
    // Set before closing because run() reads it once the dialog has ended: it is what tells a
    // pressed Cancel from the dialog being closed in another way.
    m_cancelPressed = true;
    closeGuarded();
}

// Redraws the dialog from its members and from the writer's state. It runs after choices, amount
// edits, a new day, fresh balances and the steps of sending, so what it does must be harmless to
// repeat.
void TransferDialog::refresh()
{
    if (auto *s = dynamic_cast<SelectField<QString> *>(m_sourceSelect))
        s->setValue(m_source ? std::optional<QString>(m_source->ref.key()) : std::nullopt);
    if (auto *t = dynamic_cast<SelectField<QString> *>(m_targetSelect))
        t->setValue(m_target ? std::optional<QString>(m_target->ref.key()) : std::nullopt);
    const bool locked = dateLocked();
    m_dateField->setValue(effectiveDate());
    // After a lost answer only the same transfer may go again: the fields stay as they were sent.
    const bool editable = !m_write->inputsLocked();
    m_dateField->setFieldEnabled(!locked && editable);
    m_sourceSelect->setEnabled(editable);
    m_targetSelect->setEnabled(editable);
    m_amount->setReadOnly(!editable);
    m_fee->setReadOnly(!editable);
    m_comment->setReadOnly(!editable);
    m_dateBox->setHint(locked ? std::optional<QString>(orv::tr("a.transfer.cashToday")) : std::nullopt);
    // The waiting difference is shown for a cash source whose balance the user may see. With a
    // hidden balance it stays unsaid too, since it would reveal something about the till.
    const QString pending = m_source && m_source->isCash() && !m_source->balanceHidden
                                ? tillPendingText(transferAccountName(*m_source), m_source->pendingDiff)
                                : QString();
    m_sourcePending->setText(pending);
    m_sourcePending->setVisible(!pending.isEmpty());
    // Text that is no amount shows its error at once; nothing typed is ever changed into another amount.
    const QString amountError = m_amount->reading().errorText();
    const QString feeError = m_fee->reading().errorText();
    m_amount->setError(!amountError.isEmpty());
    m_fee->setError(!feeError.isEmpty());
    // When both texts are wrong, the shared line shows the amount's message and the fee's follows
    // once the amount is corrected. Both fields are marked meanwhile.
    const QString shown = amountError.isEmpty() ? feeError : amountError;
    m_amountError->setText(shown);
    m_amountError->setVisible(!shown.isEmpty());
    m_errorBanner->setVisible(m_error.has_value());
    if (m_error)
        m_errorBanner->setText(*m_error);
    m_postBtn->setBusy(m_write->isBusy());
    // The hint, the pending line and the error lines come and go above, so the dialog is fitted to
    // its contents again after they have been set.
    adjustSize();
    Q_EMIT stateChanged();
}

const KeyedWrite &TransferDialog::keyedWrite() const
{
    return *m_write;
}

bool TransferDialog::isBusy() const
{
    return m_write->isBusy();
}

// Checks the input and either stores one message or starts the sending. The guard asks whether a
// send is running, not whether the inputs are locked: after a lost answer they are locked, and yet
// the same transfer must be allowed to go again.
void TransferDialog::submit()
{
    if (m_write->isBusy())
        return;
    const AmountReading amount = m_amount->reading();
    const AmountReading fee = m_fee->reading();
    // The checks run in order and the first failure is the one shown. Passing this one is what
    // lets runSubmit() read both accounts without a check. An amount of 0 is readable but not
    // positive, so it gets the same message as an empty field, while unreadable text gets the
    // reading's own.
    if (!m_source || !m_target || m_source->ref == m_target->ref) {
        m_error = orv::tr("transfer.same");
    } else if (amount.state == AmountReading::State::Empty ||
               (amount.state == AmountReading::State::Ok && !amount.value.isPositive())) {
        m_error = orv::tr("form.amount.positive");
    } else if (!amount.ok()) {
        m_error = amount.errorText();
    } else if (fee.state != AmountReading::State::Empty && !fee.ok()) {
        // An unreadable fee is refused, not sent as no fee.
        m_error = fee.errorText();
    } else {
        // An old error is cleared before sending. The return skips the refresh() below because
        // runSubmit() does its own, once the writer has been started.
        m_error.reset();
        spawn(runSubmit(), "transfer");
        return;
    }
    refresh();
}

// Sends the transfer and deals with the answer. The dialog may be destroyed while the answer is
// awaited, so what is needed afterwards is held in local copies and in guarded pointers to the
// dialog and to the widget behind it. submit() must have checked the input first: the accounts and
// the amount are read here without a test.
QCoro::Task<> TransferDialog::runSubmit()
{
    QPointer<TransferDialog> self(this);
    QPointer<QWidget> context = m_context;
    OrvApi &api = *m_services.api;
    const Account from = *m_source;
    const Account to = *m_target;
    const Money amount = *m_amount->reading().amount();
    // An empty fee becomes a zero amount. A fee that cannot be read does not get this far, because
    // submit() refuses it.
    const Money fee = m_fee->reading().amount().value_or(Money());
    // The draft takes effectiveDate() and not m_date, so a transfer touching cash is sent with the
    // day the dialog shows.
    const TransferDraft draft(from.ref, to.ref, amount, effectiveDate(), ecmaTrimmed(m_comment->text()).toString(), fee);
    PendingCommand pending;
    pending.op = QStringLiteral("transfer");
    pending.title = orv::tr("a.transfer.pending", {{QStringLiteral("from"), transferAccountName(from)},
                                              {QStringLiteral("to"), transferAccountName(to)}});
    pending.amount = amount;
    pending.args = draft.toJson();
    // Made from the operation and its arguments, so pressing again with the same fields gives the
    // same payload. It is computed before pending is moved away in the call to send().
    const QString payload = requestPayload(pending.op, pending.args);
    // The draft is captured by value, so the call does not depend on the fields or on the dialog
    // still being there.
    auto call = [&api, draft](WriteKey key) { return api.transfer(draft, std::move(key)); };
    // The writer is started before refresh() and awaited after it, so the redraw in between can
    // show the button as busy and the fields as locked.
    auto sending = m_write->send(payload, std::move(call), std::move(pending));
    refresh();
    // From here on the dialog may be gone. self has to be tested before any member is used, and
    // isVisible() is one too, which is why self stands first in the conditions below.
    const WriteAnswer<void> answer = co_await std::move(sending);
    if (answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Approval || answer.end == WriteEnd::PhoneConfirm) {
        // Taken, to be carried out after a second person or the owner's phone: left open, the dialog
        // would send the transfer again under a new key.
        if (self && isVisible())
            closeSaved(SentForApproval);
        answer.showQueued(context);
        co_return;
    }
    if (answer.end != WriteEnd::Done) {
        // Without the dialog there is no banner to put the message in, and m_error must not be
        // touched.
        if (!self)
            co_return;
        // Everything stays as entered; after a lost answer so does the key: posting again repeats this
        // command.
        m_error = answer.text();
        refresh();
        co_return;
    }
    if (self && isVisible())
        closeSaved(Posted);
    // Shown over the widget behind the dialog, since the dialog is closed by now. It appears even
    // if the dialog was gone before the answer came, because the transfer has been made. The names
    // and the amount come from the local copies.
    if (context)
        Toast::show(context, orv::tr("transfer.done") + QStringLiteral(": ") + transferAccountName(from) +
                                 QStringLiteral(" → ") + transferAccountName(to) + QStringLiteral(" · ") + Fmt::som(amount));
}

// Gives true when the transfer was posted, and nothing when the dialog was closed without Cancel
// and without a result. False covers the rest: a failed load, a vanished context, no possible
// pair, a transfer sent for approval and a pressed Cancel. A caller that treats false as "nothing
// happened" would be wrong about the approval case.
QCoro::Task<std::optional<bool>> TransferDialog::run(QWidget *context, Services &services)
{
    QPointer<QWidget> ctx(context);
    OwnAccounts own;
    std::exception_ptr failure;
    try {
        own = co_await loadOwnAccounts(*services.api);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::vector<Account> &cashboxes = own.cashboxes;
    const std::vector<Account> &banks = own.banks;
    if (failure) {
        if (ctx)
            Toast::error(ctx, failure);
        co_return false;
    }
    // The widget may have been closed while the accounts were loading, and then there is nothing
    // to open the dialog over.
    if (!ctx)
        co_return false;
    const Capabilities caps = services.session ? services.session->caps() : Capabilities();
    std::vector<Account> sources = selectableAccounts(caps, cashboxes, banks, false);
    std::vector<Account> targets = selectableAccounts(caps, cashboxes, banks, true);
    // A transfer needs two accounts the user may reach (a cashier with one cashbox has one): say so
    // instead of a form whose only target is its source.
    const bool possible = std::any_of(sources.begin(), sources.end(), [&targets](const Account &from) {
        return std::any_of(targets.begin(), targets.end(),
                           [&from](const Account &to) { return !(to.ref == from.ref); });
    });
    // One usable pair is enough. With Till 1 as the sole source and the sole target there is none;
    // if Bank A is also a target, Till 1 to Bank A counts and the dialog opens.
    if (!possible) {
        Toast::show(ctx, orv::tr("transfer.none"), Tone::Warning);
        co_return false;
    }
    // The coroutine owns the dialog, so it still exists after it has been closed and
    // m_cancelPressed can be read below.
    auto dialog = std::make_unique<TransferDialog>(ctx, services, std::move(sources), std::move(targets));
    const int result = co_await showGuardedDialog(dialog.get());
    if (result == Posted)
        co_return true;
    if (result == SentForApproval || dialog->m_cancelPressed)
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> showTransferDialog(QWidget *context, Services &services)
{
    return TransferDialog::run(context, services);
}

} // namespace orv
