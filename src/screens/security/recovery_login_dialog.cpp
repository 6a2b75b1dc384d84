/*
 * Trades a typed recovery code and the pending challenge for a LoginResult.
 * showRecoveryLoginDialog() opens the window and waits for it to finish, while submit() runs the
 * check and leaves its result in m_login or a failure text in m_error. m_busy links the two: it
 * keeps out a second check and reject(), and it tells the waiter whether settled() is still to
 * come after the window has closed.
 */
#include "screens/security/recovery_login_dialog.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/info_banner.h"
#include "widgets/plain_label.h"

#include <QCoroSignal>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

struct RecoveryDialogDelete
{
    void operator()(RecoveryLoginDialog *dialog) const
    {
        if (dialog)
            dialog->deleteLater();
    }
};

constexpr int kRecoveryWidth = 420;

} // namespace

RecoveryLoginDialog::RecoveryLoginDialog(QWidget *context, OrvApi &api, QString challenge)
    : OrvDialog(context, orv::tr("f2g.totp.recoveryTitle"))
    , m_api(api)
    , m_challenge(std::move(challenge))
{
    setObjectName(QStringLiteral("recovery-login-dialog"));
    auto *text = new PlainLabel(orv::tr("f2g.totp.recoveryText"), Tx::bodyMuted(), this);
    text->setWordWrap(true);
    // A fixed content width: the title and a long error wrap at it instead of being squeezed.
    text->setFixedWidth(kRecoveryWidth);
    content()->addWidget(text);
    content()->addSpacing(12);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("recovery-code"));
    m_code->setPlaceholderText(QStringLiteral("XXXXX-XXXXX"));
    m_code->setMaxLength(11);
    connect(m_code, &QLineEdit::returnPressed, this, [this] { spawn(submit(), "recovery sign-in"); });
    content()->addWidget(m_code);
    content()->addSpacing(10);
    m_banner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle, nullptr, this);
    m_banner->setObjectName(QStringLiteral("recovery-error"));
    m_banner->setFixedWidth(kRecoveryWidth);
    content()->addWidget(m_banner);
    m_cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("recovery-cancel")});
    addAction(m_cancel);
    m_submit = Btn::primary(orv::tr("f2g.totp.recoveryLogin"),
                            {.key = QStringLiteral("recovery-submit"), .onPressed = [this] { spawn(submit(), "recovery sign-in"); }});
    addAction(m_submit);
    m_code->setFocus();
    refresh();
}

void RecoveryLoginDialog::refresh()
{
    m_banner->setVisible(m_error.has_value());
    if (m_error)
        m_banner->setText(*m_error);
    m_cancel->setOnPressed(m_busy ? std::function<void()>() : std::function<void()>([this] { reject(); }));
    m_submit->setBusy(m_busy);
}

QCoro::Task<> RecoveryLoginDialog::submit()
{
    // The Return key and the button both lead here, so a second press during a check is dropped
    // and the one-time code is not sent twice.
    if (m_busy)
        co_return;
    const QString code = m_code->text().trimmed();
    // The trimmed text is counted, separator included: " 12345 " has five characters and is
    // refused here without a request, while six go to the server.
    if (code.size() < 6) {
        m_error = orv::tr("f2g.totp.recoveryFormat");
        refresh();
        co_return;
    }
    // The dialog can be destroyed during the wait, so no member may be touched after it until self
    // has been tested.
    QPointer<RecoveryLoginDialog> self(this);
    m_busy = true;
    m_error.reset();
    refresh();
    std::optional<LoginResult> login;
    std::exception_ptr failure;
    try {
        QCoro::Task<LoginResult> task = m_api.verifyRecoveryCode(m_challenge, code);
        login = co_await std::move(task);
    } catch (...) {
        // Kept for later because the text may be shown only once the dialog is known to be alive
        // and visible.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Both are set before accept(), whose finished signal can resume the waiter: it reads isBusy()
    // first and then login().
    m_busy = false;
    m_login = login;
    // Queued: a waiter that resumes on it may end the dialog's life.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT settled(); }, Qt::QueuedConnection);
    // After a close from outside there is nothing to accept and nowhere to show an error; the
    // waiter gets m_login through settled().
    if (!isVisible())
        co_return;
    if (login) {
        accept();
        co_return;
    }
    m_error = errorDisplayText(failure);
    refresh();
}

void RecoveryLoginDialog::reject()
{
    if (!m_busy)
        OrvDialog::reject();
}

QCoro::Task<std::optional<LoginResult>> showRecoveryLoginDialog(QWidget *context, OrvApi &api, QString challenge)
{
    // The dialog goes with the event loop: this may resume inside the dialog's own signal.
    const std::unique_ptr<RecoveryLoginDialog, RecoveryDialogDelete> dialog(
        new RecoveryLoginDialog(context, api, std::move(challenge)));
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
    // Closed from outside while the code was checked: the sign-in it gives is still this caller's.
    if (dialog->isBusy())
        co_await qCoro(dialog.get(), &RecoveryLoginDialog::settled);
    const std::optional<LoginResult> login = dialog->login();
    co_return login;
}

} // namespace orv
