/*
 * Takes a refund of one customer payment from the first account load to the server's answer.
 * showRefundDialog loads the accounts, opens the dialog and waits for it to close; submit checks
 * the fields and packs them into a draft, and run sends that draft through the keyed write. The
 * write holds the busy and locked state, which sync copies onto the widgets, so sync has to follow
 * a change of the write. The caller learns the outcome from m_succeeded, which is set when the
 * answer is Done.
 */
#include "screens/money/entry_detail_refund.h"

#include "screens/own_accounts.h"
#include "session/pending_command.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QPlainTextEdit>
#include <QCoroSignal>
#include <QVBoxLayout>

#include <memory>

namespace orv {

RefundDialog::RefundDialog(QWidget *context, Services &services, MoneyRecord record, std::vector<Account> accounts)
    : OrvDialog(context, orv::tr("op.customer_refund"))
    , m_services(services)
    , m_record(std::move(record))
    , m_accounts(std::move(accounts))
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("refund-dialog"));
    setFixedWidth(480);
    // A refund is held beyond this dialog: reopened after a lost answer, the same refund goes under the
    // key it first went with, and another refund of this payment waits until that one is settled.
    m_write->setScope(QStringLiteral("refund:") + QString::number(m_record.id));
    content()->setSpacing(14);
    // The account the payment went into is preselected when it is among those offered, otherwise
    // the first one. With no accounts at all m_chosen stays empty, and submit refuses to send.
    for (const Account &a : m_accounts)
        if (a.ref == m_record.account)
            m_chosen = a.ref;
    if (!m_chosen && !m_accounts.empty())
        m_chosen = m_accounts.front().ref;

    const QString who = m_record.counterparty ? m_record.counterparty->name : QString();
    content()->addWidget(new PlainLabel(who + QStringLiteral(" · ") + m_record.number + QStringLiteral(" · ") +
                                            Fmt::som(m_record.amount.abs()),
                                        Tx::bodyMuted()));
    m_amount = new MoneyField({.autofocus = true});
    m_amount->setText(MoneyInputFormatter::textOf(m_record.amount.abs()));
    m_amount->setObjectName(QStringLiteral("refund-amount"));
    content()->addWidget(new FieldBox(orv::tr("a.refund.amount"), m_amount));
    SelectField<QString>::Options options;
    for (const Account &a : m_accounts)
        options.emplace_back(a.ref.key(), a.ref.name);
    // The callback writes the picked key to both m_chosen, which submit reads, and the field, so
    // the account shown and the account sent are the same.
    m_account = new SelectField<QString>(
        m_chosen ? std::optional<QString>(m_chosen->key()) : std::nullopt, std::move(options),
        [this](const QString &key) {
            m_chosen = AccountRef::parseKey(key);
            m_account->setValue(key);
        });
    m_account->setObjectName(QStringLiteral("refund-account"));
    content()->addWidget(new FieldBox(orv::tr("transfer.from"), m_account));
    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(QStringLiteral("refund-reason"));
    m_reason->setPlaceholderText(orv::tr("a.refund.reasonHint"));
    m_reason->setFixedHeight(72);
    content()->addWidget(new FieldBox(orv::tr("storno.reason"), m_reason));
    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("refund-error"));
    m_error->hide();
    content()->addWidget(m_error);
    addAction(Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("refund-cancel"),
                                                     .onPressed = [this] { reject(); }}));
    m_go = Btn::primary(orv::tr("a.refund.go"), {.key = QStringLiteral("refund-go"), .onPressed = [this] { submit(); }});
    addAction(m_go);
}

const KeyedWrite &RefundDialog::keyedWrite() const
{
    return *m_write;
}

bool RefundDialog::isBusy() const
{
    return m_write->isBusy();
}

void RefundDialog::sync()
{
    m_go->setBusy(m_write->isBusy());
    // Busy and locked are asked separately: after a lost answer the write is no longer running,
    // yet the fields stay shut so that the same refund goes again. The reason becomes read-only
    // rather than disabled.
    const bool editable = !m_write->inputsLocked();
    m_amount->setEnabled(editable);
    m_account->setEnabled(editable);
    m_reason->setReadOnly(!editable);
}

QString RefundDialog::errorText() const
{
    // isHidden reads the banner's own flag, while isVisible would also be false whenever the
    // dialog itself is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void RefundDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void RefundDialog::submit()
{
    if (m_write->isBusy())
        return;
    const std::optional<Money> amount = MoneyInputFormatter::parse(m_amount->text());
    if (!amount || !amount->isPositive() || !m_chosen) {
        showError(orv::tr("form.amount.positive"));
        return;
    }
    const QString reason = m_reason->toPlainText().trimmed();
    // Measured after trimming, so blanks at the ends do not count: "  abc  " has 3 characters left
    // and is refused, "abcde" has 5 and passes.
    if (reason.size() < 5) {
        showError(orv::tr("c.err.REASON_REQUIRED"));
        return;
    }
    RefundDraft draft;
    draft.paymentId = m_record.id;
    draft.amount = *amount;
    draft.account = *m_chosen;
    draft.date = Services::today();
    draft.reason = reason;
    spawn(run(std::move(draft)), "refund");
}

QCoro::Task<> RefundDialog::run(RefundDraft draft)
{
    QPointer<RefundDialog> self(this);
    OrvApi *api = m_services.api;
    const QString payload = requestPayload(QStringLiteral("refund"), draft.toJson());
    // Stored, so a refund whose answer was lost is among the unsent operations, checked after a restart.
    PendingCommand command;
    command.op = QStringLiteral("refund");
    command.title = orv::tr("op.customer_refund") + QStringLiteral(" · ") + m_record.number;
    command.amount = draft.amount;
    command.args = draft.toJson();
    // The draft is captured by value because the call may run after the coroutine's own variables
    // have moved on; the key is supplied by the write at the moment of sending.
    auto call = [api, draft](WriteKey key) { return api->refund(draft, std::move(key)); };
    // A QCoro task starts running when it is called, so the send is already under way when sync
    // reads the write's state below. Awaiting it here at once would leave the old error and the
    // open fields on screen until the answer.
    auto refunding = m_write->send(payload, std::move(call), std::move(command));
    showError(QString());
    sync();
    const WriteAnswer<MoneyRecord> answer = co_await std::move(refunding);
    // The dialog may have been destroyed during the wait, so self is tested before any member is
    // touched.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done) {
        // Set before accept, because accept emits finished and showRefundDialog then reads
        // succeeded().
        m_succeeded = true;
        accept();
    } else if (answer.end == WriteEnd::Approval || answer.end == WriteEnd::PhoneConfirm) {
        // Taken, to be carried out after a second person or the owner's phone: left open, the dialog
        // would send the refund again under a new key.
        QWidget *context = opener() ? opener() : host();
        // A queued refund closes as rejected, so showRefundDialog gives false for it. After this
        // call only the local answer and context are used, since the dialog's owner is free to
        // destroy it once it has finished.
        reject();
        answer.showQueued(context);
    } else {
        showError(answer.text());
        sync();
    }
}

QCoro::Task<bool> showRefundDialog(QWidget *context, Services &services, MoneyRecord record)
{
    QPointer<QWidget> ctx(context);
    OwnAccounts own;
    std::exception_ptr failure;
    try {
        own = co_await loadOwnAccounts(*services.api);
    } catch (...) {
        // Kept rather than shown in the handler: the context may have gone while the accounts
        // loaded, and that is checked before a toast is put on it.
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
    // A refund goes with the right to correct entries, which the director holds without posting.
    const Capabilities caps = services.session ? services.session->caps() : Capabilities();
    auto dialog = std::make_unique<RefundDialog>(ctx, services, std::move(record),
                                                 selectableAccounts(caps, cash, banks, false, false,
                                                                    caps.canRefund()));
    // open returns at once, and the coroutine waits for finished, which both accept and reject
    // emit. The dialog belongs to this coroutine, so its result can still be read afterwards.
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
    co_return dialog->succeeded();
}

} // namespace orv
