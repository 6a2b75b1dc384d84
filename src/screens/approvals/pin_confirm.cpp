/*
 * Asks for the device PIN in a dialog and resolves to whether it was accepted. confirmWithPin
 * opens the dialog and waits for it to finish; submit() checks the typed text locally, then run()
 * sends it through the session and turns the outcome into a closed dialog or an error line. m_busy
 * admits one check at a time. sync() carries m_error and m_busy to the widgets, so it must follow
 * a change to either while the dialog stays open.
 */
#include "screens/approvals/pin_confirm.h"

#include "api/models/capabilities.h"
#include "api/models/session.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/approvals/approvals_rules.h"
#include "session/session_controller.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/plain_label.h"

#include <QCoroSignal>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace orv {

// The policy's PIN length is clamped to 4 to 12 before it is narrowed to int: a policy value of 0
// gives 4, one of 20 gives 12. The field, its placeholder and the check in submit() share this
// m_length.
PinConfirmDialog::PinConfirmDialog(QWidget *context, SessionController &session, const QString &title,
                                   const QString &text, const QString &confirmLabel)
    : OrvDialog(context, title)
    , m_session(session)
    , m_length(int(std::clamp<qint64>(session.caps().policy.pinLength, 4, 12)))
{
    setObjectName(QStringLiteral("pin-confirm"));
    auto *intro = new PlainLabel(text, Tx::bodyMuted());
    intro->setWordWrap(true);
    // A fixed content width lets the wrapped text take its real height above the field.
    intro->setFixedWidth(420);
    // The dialog sizes its column before the wrapped lines are known: without its height kept, the
    // text ran on over the field's label below it.
    intro->setMinimumHeight(intro->heightForWidth(420));
    content()->addWidget(intro);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("pin-confirm-field"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMaxLength(m_length);
    m_field->setPlaceholderText(QString(m_length, QChar(0x2022)));
    // The pattern also accepts an empty or short text, so Return still emits returnPressed and
    // submit() can answer with the needed length.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_field));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    m_field->setFixedHeight(40);
    m_box = new FieldBox(orv::tr("appr.pin.label"), m_field, true);
    m_box->setFixedWidth(420);
    content()->addWidget(m_box);
    m_cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("pin-confirm-cancel"),
                                                      .onPressed = [this] {
                                                          if (!m_busy)
                                                              reject();
                                                      }});
    m_ok = Btn::primary(confirmLabel, {.icon = Glyph::Padlock,
                                       .key = QStringLiteral("pin-confirm-ok"),
                                       .onPressed = [this] { submit(); }});
    addAction(m_cancel);
    addAction(m_ok);
    m_field->setFocus();
    sync();
}

void PinConfirmDialog::sync()
{
    m_box->setError(m_error);
    m_cancel->setEnabled(!m_busy);
    m_ok->setBusy(m_busy);
}

void PinConfirmDialog::submit()
{
    // Return in the field comes here without passing the button, so the busy state is checked here
    // too.
    if (m_busy)
        return;
    const QString pin = m_field->text();
    if (!isPinText(pin, m_length)) {
        m_error = orv::tr("appr.pin.len", {{"n", QString::number(m_length)}});
        sync();
        return;
    }
    spawn(run(pin), "check the PIN");
}

QCoro::Task<> PinConfirmDialog::run(QString pin)
{
    QPointer<PinConfirmDialog> self(this);
    m_busy = true;
    m_error.reset();
    sync();
    std::optional<UnlockResult> result;
    try {
        result.emplace(co_await m_session.confirmPin(std::move(pin)));
    } catch (const std::exception &) {
        result.reset();
    }
    // The dialog may be closed or destroyed during the wait; self is tested first because
    // isVisible() needs a living object.
    if (!self || !isVisible())
        co_return;
    m_busy = false;
    if (!result) {
        // A failure that is no outcome (a server error): the dialog stays usable.
        m_error = orv::tr("appr.pin.offline");
        sync();
        co_return;
    }
    switch (result->outcome) {
    case UnlockOutcome::Ok:
        // Set before accept(), whose finished signal lets confirmWithPin go on and read it.
        m_confirmed = true;
        accept();
        co_return;
    case UnlockOutcome::WrongPin:
        m_field->clear();
        m_error = result->attemptsLeft ? orv::tr("appr.pin.wrongLeft", {{"n", QString::number(*result->attemptsLeft)}})
                                       : orv::tr("appr.pin.wrong");
        sync();
        co_return;
    case UnlockOutcome::Offline:
        m_error = orv::tr("appr.pin.offline");
        sync();
        co_return;
    // Any other outcome closes the dialog with m_confirmed still false, so the caller gets false.
    default:
        done(QDialog::Rejected);
        co_return;
    }
}

QCoro::Task<bool> confirmWithPin(QWidget *context, SessionController &session, QString title, QString text,
                                 QString confirmLabel)
{
    auto dialog = std::make_unique<PinConfirmDialog>(context, session, title, text, confirmLabel);
    dialog->open();
    // open() returns at once; the coroutine's frame owns the dialog and keeps it until this wait
    // ends and the answer is read.
    co_await qCoro(dialog.get(), &QDialog::finished);
    co_return dialog->confirmed();
}

} // namespace orv
