#include "screens/keyed_write.h"

#include "api/models/session.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "session/services.h"
#include "shell/shell_scope.h"
#include "widgets/error_text.h"
#include "widgets/reason_dialog.h"
#include "widgets/toast.h"

#include <stdexcept>

namespace orv {

QString WriteReport::text() const
{
    if (end == WriteEnd::Held)
        return orv::tr("c.write.held");
    return end != WriteEnd::Done && failure ? errorDisplayText(failure) : QString();
}

bool WriteReport::showApproval(QWidget *context) const
{
    if (end != WriteEnd::Approval || !approval || !context)
        return false;
    showApprovalSent(context, *approval);
    return true;
}

void WriteReport::report(QWidget *context) const
{
    if (!context || end == WriteEnd::Done || end == WriteEnd::Skipped || showApproval(context))
        return;
    if (end == WriteEnd::Held)
        Toast::show(context, text(), Tone::Warning);
    else if (failure)
        Toast::error(context, failure);
}

KeyedWrite::KeyedWrite(SessionController &session, QObject *parent, QString presetKey)
    : QObject(parent)
    , m_session(&session)
    , m_key(std::move(presetKey))
{}

namespace {

SessionController &writeSessionOf(const Services &services)
{
    // Every write runs the program's own path: busy marking and the stored command need the session.
    if (!services.session)
        throw std::logic_error("a write needs the session");
    return *services.session;
}

} // namespace

KeyedWrite::KeyedWrite(const Services &services, QObject *parent, QString presetKey)
    : KeyedWrite(writeSessionOf(services), parent, std::move(presetKey))
{}

void KeyedWrite::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

void KeyedWrite::sort(WriteReport &report, std::exception_ptr failure)
{
    if (!failure) {
        report.end = WriteEnd::Done;
        return;
    }
    report.failure = failure;
    try {
        std::rethrow_exception(failure);
    } catch (const PendingApproval &e) {
        report.end = WriteEnd::Approval;
        report.approval = e;
        return;
    } catch (const PendingPhoneConfirm &e) {
        report.end = WriteEnd::PhoneConfirm;
        report.phone = e;
        return;
    } catch (const ApiError &e) {
        report.error = e;
    } catch (...) {
    }
    report.end = writeOutcome(failure) == WriteOutcome::Refused ? WriteEnd::Refused : WriteEnd::Unclear;
}

void KeyedWrite::finish(const WriteReport &report, bool keyed)
{
    if (keyed) {
        WriteOutcome outcome = WriteOutcome::Done;
        if (report.end == WriteEnd::Refused)
            outcome = WriteOutcome::Refused;
        else if (report.end == WriteEnd::Unclear)
            outcome = WriteOutcome::Unclear;
        m_key.settle(outcome);
    }
    setBusy(false);
}

QCoro::Task<std::optional<bool>> KeyedWrite::checkStatus(OrvApi &api)
{
    if (m_busy || !m_key.isLocked() || !m_key.current())
        co_return std::nullopt;
    QPointer<KeyedWrite> self(this);
    const QString key = *m_key.current();
    setBusy(true);
    std::optional<bool> carriedOut;
    try {
        auto task = api.commandStatus(key);
        const CommandStatus status = co_await std::move(task);
        carriedOut = status.succeeded;
    } catch (const ApiError &e) {
        // The server keeps no record of the key: the write never arrived.
        if (e.status == 404)
            carriedOut = false;
    } catch (...) {
    }
    if (!self)
        co_return carriedOut;
    if (carriedOut)
        m_key.resolve(*carriedOut);
    setBusy(false);
    co_return carriedOut;
}

QString reasonPayload(const QString &subject, const QString &reason)
{
    return subject + QChar(0x1F) + reason;
}

QCoro::Task<std::optional<QString>> reasonFor(QPointer<KeyedWrite> write, QWidget *context, QString subject,
                                              QString title, QString text, QString confirmLabel, bool danger)
{
    if (!write)
        co_return std::nullopt;
    if (const std::optional<QString> held = write->heldPayload()) {
        const QString prefix = subject + QChar(0x1F);
        if (held->startsWith(prefix))
            co_return held->mid(prefix.size());
        Toast::show(context, orv::tr("c.write.held"), Tone::Warning);
        co_return std::nullopt;
    }
    auto asking = reasonDialog(context, std::move(title), std::move(text), std::move(confirmLabel), danger);
    std::optional<QString> reason = co_await std::move(asking);
    co_return reason;
}

} // namespace orv
