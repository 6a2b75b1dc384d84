#pragma once

#include "api/api_error.h"
#include "api/write_key.h"
#include "session/pending_command.h"
#include "session/session_controller.h"
#include "session/write_outcome.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace orv {

class OrvApi;
struct Services;

// What became of one press, as the screen shows it.
enum class WriteEnd {
    // Nothing was sent: a send was in flight.
    Skipped,
    // Nothing was sent: an unclear send of another payload holds the key.
    Held,
    Done,
    // 202: queued for a second person's approval.
    Approval,
    // 202: waits for the confirmation on the owner's phone.
    PhoneConfirm,
    // The server refused; the inputs are free again and the next send gets a new key.
    Refused,
    // No trustworthy answer; the inputs stay locked to what was sent until the outcome is known.
    Unclear,
};

struct WriteReport
{
    WriteEnd end = WriteEnd::Skipped;
    std::optional<PendingApproval> approval;
    std::optional<PendingPhoneConfirm> phone;
    // What was thrown (every end but Done); the API error of a Refused or Unclear end when it was one.
    std::exception_ptr failure;
    std::optional<ApiError> error;
    // Unclear because the server said it still works on the write: the status check follows it.
    bool inProgress = false;

    bool sent() const { return end != WriteEnd::Skipped && end != WriteEnd::Held; }
    bool failed() const { return end == WriteEnd::Refused || end == WriteEnd::Unclear; }
    // The display text of what was thrown, or why nothing went (Held); empty after a success.
    QString text() const;
    // The one report of a queued write (the shell's banner, else a toast); false for other ends.
    bool showApproval(QWidget *context) const;
    // Any end but a success as the page's toast: the approval report, the error, or why nothing went.
    void report(QWidget *context) const;
};

template<class T> struct WriteAnswer : WriteReport
{
    std::optional<T> value;
};

template<> struct WriteAnswer<void> : WriteReport
{
};

// The one way a screen sends a write. It holds the write's idempotency key (see IdempotencyKey),
// lets one send fly at a time, runs every send through SessionController::money (busy while it
// runs; the stored command where the write moves money) and sorts the end into a WriteEnd.
// `changed()` tells the screen to redraw its busy button and to lock or free its inputs.
class KeyedWrite final : public QObject
{
    Q_OBJECT
public:
    KeyedWrite(SessionController &session, QObject *parent, QString presetKey = QString());
    // The session of the services; there is no write without one (throws std::logic_error).
    KeyedWrite(const Services &services, QObject *parent, QString presetKey = QString());

    bool isBusy() const { return m_busy; }
    // What this write is beyond the object that sends it (an operation, with its record where it has
    // one). An unclear end is held in the session under it, so a form opened later takes the held key
    // for the same payload, and another payload waits until the held write is settled. A send with a
    // stored command is scoped by the command's operation when no scope is set.
    void setScope(QString scope) { m_scope = std::move(scope); }
    // The command-status check follows a write the server still works on.
    bool isChecking() const { return m_checking; }
    // The wait between two questions of that check.
    static void setCheckInterval(std::chrono::milliseconds interval);
    // An unclear send holds the key: only the same payload may go again.
    bool isLocked() const { return m_key.isLocked(); }
    // The inputs that make the payload are read-only now.
    bool inputsLocked() const { return m_busy || m_key.isLocked(); }
    const std::optional<QString> &key() const { return m_key.current(); }
    // The key the next send will carry (see IdempotencyKey::reserve).
    QString reserveKey() { return m_key.reserve(); }
    // The payload an unclear send holds the key for: the only one that may go now. With a scope, also
    // one held in the session by a form closed since.
    std::optional<QString> heldPayload() const;
    // A press with this payload would send now (nothing in flight, and no unclear send of another
    // payload holds the key).
    bool accepts(const QString &payload) const { return !m_busy && m_key.accepts(payload); }

    // Sends `call(key)` for the payload (its text form). `command`, when given, is stored under the
    // key before the send (its `key` is filled in here). The call is the one place the write's key
    // exists: a contract write takes a WriteKey, and only this piece makes one.
    template<class Call>
    auto send(QString payload, Call call, std::optional<PendingCommand> command = std::nullopt)
    {
        using T = typename detail::TaskValue<std::invoke_result_t<Call &, WriteKey>>::type;
        return sendKeyed<T>(std::move(payload), std::function<QCoro::Task<T>(WriteKey)>(std::move(call)),
                            std::move(command));
    }
    // A write that carries the key the next send will go under without going under it itself (a
    // draft saved before its post stores that key in its body): sent once, like sendOnce, and the
    // key stays reserved.
    template<class Call> auto sendCarryingKey(Call call)
    {
        using T = typename detail::TaskValue<std::invoke_result_t<Call &, WriteKey>>::type;
        std::function<QCoro::Task<T>()> bound = [call = std::move(call), k = WriteKey(m_key.reserve())] {
            return call(k);
        };
        return sendKeyless<T>(std::move(bound));
    }
    // A write the server takes without a key (a new customer, a new category): sent once, never
    // while one is in flight.
    template<class Call> auto sendOnce(Call call)
    {
        using T = typename detail::TaskValue<std::invoke_result_t<Call &>>::type;
        return sendKeyless<T>(std::function<QCoro::Task<T>()>(std::move(call)));
    }

    // The command-status check of an unclear send: true when the server carried it out (the key is
    // retired), false when it did not (the inputs are free again), none while that is still unknown.
    QCoro::Task<std::optional<bool>> checkStatus(OrvApi &api);
    // Asks the server about an unclear send until it says done or not done (none when a question fails
    // or this write goes away first; the write then stays held in the session).
    QCoro::Task<std::optional<bool>> settle();

Q_SIGNALS:
    void changed();
    // The status check settled an unclear send: carried out or not.
    void settled(bool carriedOut);

private:
    template<class T>
    QCoro::Task<WriteAnswer<T>> sendKeyed(QString payload, std::function<QCoro::Task<T>(WriteKey)> call,
                                          std::optional<PendingCommand> command);
    template<class T> QCoro::Task<WriteAnswer<T>> sendKeyless(std::function<QCoro::Task<T>()> call);
    template<class T>
    QCoro::Task<WriteAnswer<T>> run(std::function<QCoro::Task<T>()> call,
                                    std::optional<PendingCommand> command, std::optional<HeldWrite> held);

    // Before a send under `scope`: takes the session's held key for the same payload; for another
    // payload asks once whether the held write is settled. False while it is still held.
    QCoro::Task<bool> meetHeld(QString scope, QString payload);
    void setBusy(bool busy);
    void finish(const WriteReport &report, const std::optional<HeldWrite> &held);
    // The status check answered for `key`: the key and the session's hold go.
    void resolved(const QString &key, bool carriedOut);
    static void sort(WriteReport &report, std::exception_ptr failure);
    // An unclear end stays held in the session (also when its owner is gone); a definite one lets go.
    static void keepHeld(SessionController &session, const WriteReport &report,
                         const std::optional<HeldWrite> &held);

    SessionController *m_session;
    IdempotencyKey m_key;
    QString m_scope;
    bool m_busy = false;
    bool m_checking = false;
};

// The payload of an action on one record (`subject`, e.g. "storno:42") that carries a written reason.
QString reasonPayload(const QString &subject, const QString &reason);
// The reason of such an action. A new action asks for it (none when the user cancels). After an
// unclear send of the same action it is the reason that went, without asking, so the action goes
// again as it was; while an unclear send of another action holds the key it says so and gives none.
QCoro::Task<std::optional<QString>> reasonFor(QPointer<KeyedWrite> write, QWidget *context, QString subject,
                                              QString title, QString text, QString confirmLabel,
                                              bool danger = true);

template<class T>
QCoro::Task<WriteAnswer<T>> KeyedWrite::sendKeyed(QString payload,
                                                  std::function<QCoro::Task<T>(WriteKey)> call,
                                                  std::optional<PendingCommand> command)
{
    if (m_busy)
        co_return WriteAnswer<T>{};
    const QString scope = m_scope.isEmpty() && command ? command->op : m_scope;
    if (!scope.isEmpty()) {
        QPointer<KeyedWrite> self(this);
        auto meeting = meetHeld(scope, payload);
        const bool mayGo = co_await std::move(meeting);
        if (!self || m_busy)
            co_return WriteAnswer<T>{};
        if (!mayGo) {
            WriteAnswer<T> held;
            held.end = WriteEnd::Held;
            co_return held;
        }
    }
    const std::optional<QString> key = m_key.keyFor(payload);
    if (!key) {
        WriteAnswer<T> held;
        held.end = WriteEnd::Held;
        co_return held;
    }
    if (command)
        command->key = *key;
    std::function<QCoro::Task<T>()> bound = [call = std::move(call), k = WriteKey(*key)] { return call(k); };
    auto task = run<T>(std::move(bound), std::move(command), HeldWrite{scope, payload, *key});
    WriteAnswer<T> answer = co_await std::move(task);
    co_return answer;
}

template<class T> QCoro::Task<WriteAnswer<T>> KeyedWrite::sendKeyless(std::function<QCoro::Task<T>()> call)
{
    if (m_busy)
        co_return WriteAnswer<T>{};
    auto task = run<T>(std::move(call), std::nullopt, std::nullopt);
    WriteAnswer<T> answer = co_await std::move(task);
    co_return answer;
}

template<class T>
QCoro::Task<WriteAnswer<T>> KeyedWrite::run(std::function<QCoro::Task<T>()> call,
                                            std::optional<PendingCommand> command, std::optional<HeldWrite> held)
{
    QPointer<KeyedWrite> self(this);
    SessionController *session = m_session;
    setBusy(true);
    WriteAnswer<T> answer;
    std::exception_ptr failure;
    try {
        // The task is a local: GCC 12 destroys temporaries of a co_await expression twice.
        auto task = m_session->money(std::move(call), std::move(command));
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            answer.value.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    sort(answer, failure);
    // The owner went away with its screen: the answer is still the caller's to drop.
    if (self)
        finish(answer, held);
    else
        keepHeld(*session, answer, held);
    co_return answer;
}

} // namespace orv
