#include "screens/write_dialog.h"

#include "session/services.h"
#include "widgets/btn.h"
#include "widgets/toast.h"

#include <QCoroSignal>
#include <QMetaObject>

namespace orv {

WriteDialog::WriteDialog(QWidget *context, const QString &title, SessionController &session)
    : GuardedDialog(context, title, &session.drafts(), QStringLiteral("write"))
    , m_write(new KeyedWrite(session, this))
{
    connect(m_write, &KeyedWrite::changed, this, [this] {
        if (m_cancel)
            m_cancel->setEnabled(!m_write->isBusy());
    });
}

WriteDialog::WriteDialog(QWidget *context, const QString &title, const Services &services)
    : GuardedDialog(context, title, services.session ? &services.session->drafts() : nullptr,
                    QStringLiteral("write"))
    , m_write(new KeyedWrite(services, this))
{
    connect(m_write, &KeyedWrite::changed, this, [this] {
        if (m_cancel)
            m_cancel->setEnabled(!m_write->isBusy());
    });
}

WriteDialog::~WriteDialog() = default;

void WriteDialog::reject()
{
    // A running send keeps the dialog: its end must reach the user.
    if (m_write->isBusy())
        return;
    GuardedDialog::reject();
}

std::optional<KeptForm::Input> WriteDialog::keptInput() const
{
    // A send on its way, or one whose end is unclear, is settled by its own key: a draft of it would
    // be a trap.
    if (m_write->inputsLocked())
        return std::nullopt;
    return GuardedDialog::keptInput();
}

void WriteDialog::guardCancel(Btn *cancel)
{
    m_cancel = cancel;
    if (m_cancel)
        m_cancel->setEnabled(!m_write->isBusy());
}

void WriteDialog::settle(const WriteReport &end)
{
    if (end.end == WriteEnd::Skipped)
        return;
    m_lastEnd = end;
    // Queued: a waiter that resumes on it may delete the dialog, which must not happen inside the send.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT settled(); }, Qt::QueuedConnection);
}

std::optional<QString> WriteDialog::finish(const WriteReport &end)
{
    settle(end);
    if (!isVisible())
        return std::nullopt;
    if (end.end == WriteEnd::Done) {
        done(QDialog::Accepted);
        return std::nullopt;
    }
    if (end.showApproval(host())) {
        done(QDialog::Rejected);
        return std::nullopt;
    }
    return end.text();
}

void WriteDialogDeleter::operator()(WriteDialog *dialog) const
{
    if (dialog)
        dialog->deleteLater();
}

bool WriteDialogEnd::took() const
{
    return last && (last->end == WriteEnd::Done || last->end == WriteEnd::Approval);
}

QCoro::Task<WriteDialogEnd> showWriteDialog(WriteDialog *dialog)
{
    WriteDialogEnd end;
    dialog->dirt().hold();
    dialog->open();
    end.result = co_await qCoro(dialog, &QDialog::finished);
    dialog->dirt().clear();
    // The caller owns the dialog, so it lives while this waits for the send it still runs.
    if (dialog->isBusy()) {
        end.closedWhileBusy = true;
        co_await qCoro(dialog, &WriteDialog::settled);
    }
    end.last = dialog->lastEnd();
    co_return end;
}

void reportUnseenEnd(QWidget *context, const WriteDialogEnd &end, const QString &doneText)
{
    if (!context || !end.last || !end.closedWhileBusy)
        return;
    if (end.done()) {
        if (!doneText.isEmpty())
            Toast::show(context, doneText);
        return;
    }
    end.last->report(context);
}

} // namespace orv
