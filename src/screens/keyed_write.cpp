#include "screens/keyed_write.h"

#include "api/models/session.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "session/books_touched.h"
#include "session/services.h"
#include "shell/shell_scope.h"
#include "widgets/error_text.h"
#include "widgets/reason_dialog.h"
#include "widgets/toast.h"

#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace orv {

namespace {

std::chrono::milliseconds s_checkInterval{2000};

} // namespace

void KeyedWrite::setCheckInterval(std::chrono::milliseconds interval)
{
    s_checkInterval = interval;
}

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
        report.inProgress = isUndecided(e);
    } catch (...) {
    }
    report.end = writeOutcome(failure) == WriteOutcome::Refused ? WriteEnd::Refused : WriteEnd::Unclear;
}

void KeyedWrite::keepHeld(SessionController &session, const WriteReport &report,
                          const std::optional<HeldWrite> &held)
{
    if (!held || held->key.isEmpty())
        return;
    if (report.end == WriteEnd::Unclear) {
        if (!held->scope.isEmpty())
            session.heldWrites().hold(*held);
    } else {
        session.heldWrites().release(held->key);
    }
}

void KeyedWrite::finish(const WriteReport &report, const std::optional<HeldWrite> &held)
{
    if (held) {
        WriteOutcome outcome = WriteOutcome::Done;
        if (report.end == WriteEnd::Refused)
            outcome = WriteOutcome::Refused;
        else if (report.end == WriteEnd::Unclear)
            outcome = WriteOutcome::Unclear;
        m_key.settle(outcome);
        keepHeld(*m_session, report, held);
    }
    setBusy(false);
    // The server has the write and has not decided: follow it until it does.
    if (report.end == WriteEnd::Unclear && report.inProgress && !m_checking)
        spawn(settle(), "follow a write the server still works on");
}

std::optional<QString> KeyedWrite::heldPayload() const
{
    if (std::optional<QString> own = m_key.heldPayload())
        return own;
    if (m_scope.isEmpty())
        return std::nullopt;
    if (const std::optional<HeldWrite> held = m_session->heldWrites().find(m_scope))
        return held->payload;
    return std::nullopt;
}

QCoro::Task<bool> KeyedWrite::meetHeld(QString scope, QString payload)
{
    if (m_key.isLocked())
        co_return true;
    std::optional<HeldWrite> held = m_session->heldWrites().find(scope);
    if (!held)
        co_return true;
    if (held->payload == payload) {
        // The same write again: it goes under the key it first went with, so the server answers that.
        m_key.adopt(held->key, payload);
        co_return true;
    }
    QPointer<KeyedWrite> self(this);
    SessionController *session = m_session;
    setBusy(true);
    auto asking = session->checkCommand(held->key);
    const PendingState state = co_await std::move(asking);
    if (state == PendingState::NotDone) {
        auto forgetting = session->forgetCommand(held->key);
        co_await std::move(forgetting);
    }
    if (!self)
        co_return false;
    setBusy(false);
    // Done or not done, the held write is settled; still running or unknown, it holds its scope.
    const bool settledNow = state == PendingState::Done || state == PendingState::Approval ||
                            state == PendingState::NotDone;
    if (settledNow)
        session->heldWrites().release(held->key);
    co_return settledNow;
}

void KeyedWrite::announceBooks(SessionController &session, const QString &operation)
{
    session.books().announce(booksTouchedBy(operation));
}

void KeyedWrite::resolved(const QString &key, bool carriedOut)
{
    if (m_key.current() == key)
        m_key.resolve(carriedOut);
    m_session->heldWrites().release(key);
    if (carriedOut)
        announceBooks(*m_session, m_scope);
}

QCoro::Task<std::optional<bool>> KeyedWrite::settle()
{
    if (m_busy || m_checking || !m_key.isLocked() || !m_key.current())
        co_return std::nullopt;
    QPointer<KeyedWrite> self(this);
    SessionController *session = m_session;
    const QString key = *m_key.current();
    m_checking = true;
    Q_EMIT changed();
    std::optional<bool> carriedOut;
    for (;;) {
        auto asking = session->checkCommand(key);
        const PendingState state = co_await std::move(asking);
        if (!self)
            co_return std::nullopt;
        // A press of the same write settled it meanwhile.
        if (!m_key.isLocked() || m_key.current() != key)
            break;
        if (state == PendingState::Done || state == PendingState::Approval) {
            carriedOut = true;
        } else if (state == PendingState::NotDone) {
            carriedOut = false;
            auto forgetting = session->forgetCommand(key);
            co_await std::move(forgetting);
            if (!self)
                co_return carriedOut;
        }
        if (carriedOut || state == PendingState::Unknown)
            break;
        co_await QCoro::sleepFor(s_checkInterval);
        if (!self)
            co_return std::nullopt;
    }
    m_checking = false;
    if (carriedOut)
        resolved(key, *carriedOut);
    Q_EMIT changed();
    if (carriedOut)
        Q_EMIT settled(*carriedOut);
    co_return carriedOut;
}

QCoro::Task<std::optional<bool>> KeyedWrite::checkStatus(OrvApi &api)
{
    if (m_busy || !m_key.isLocked() || !m_key.current())
        co_return std::nullopt;
    QPointer<KeyedWrite> self(this);
    SessionController *session = m_session;
    const QString key = *m_key.current();
    setBusy(true);
    std::optional<bool> carriedOut;
    try {
        auto task = api.commandStatus(key);
        const CommandStatus status = co_await std::move(task);
        // Still running is no answer: the write may yet be booked.
        if (!status.inProgress)
            carriedOut = status.succeeded;
    } catch (const ApiError &e) {
        // The server keeps no record of the key: the write never arrived.
        if (e.status == 404)
            carriedOut = false;
    } catch (...) {
    }
    if (carriedOut && !*carriedOut) {
        // Not carried out and let go: the next press is a new write, so the old one is offered nowhere.
        auto forgetting = session->forgetCommand(key);
        co_await std::move(forgetting);
    }
    if (!self)
        co_return carriedOut;
    if (carriedOut)
        resolved(key, *carriedOut);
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
