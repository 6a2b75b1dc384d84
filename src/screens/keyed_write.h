#pragma once

#include "api/api_error.h"
#include "api/write_key.h"
#include "platform/clock.h"
#include "session/pending_command.h"
#include "session/session_controller.h"
#include "session/write_outcome.h"
#include "widgets/error_text.h"

#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <QString>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QWidget;

namespace orv {

class OrvApi;
struct DraftInfo;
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
    // Nothing was sent: an earlier write of this kind whose answer was lost turned out booked, and the
    // user did not confirm this one as a new operation.
    Booked,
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
    // The earlier writes found booked (a Booked end), by what they did.
    std::vector<WriteSummary> booked;
    // Held because the earlier writes whose answers were lost cannot be checked yet: their kept list
    // did not read. Nothing went; the next press reads it again.
    bool earlierUnchecked = false;
    // Held because the secure store did not take the record of this write before its send: a write
    // whose answer could be lost goes only once the program can find it again after a restart. Nothing
    // went; the next press tries again.
    bool notKept = false;
    // Refused before anything went because the question whether the continued draft's post was booked
    // earlier went unanswered: nothing went now, and whether the draft is on the books is not known.
    bool draftUnknown = false;

    bool sent() const { return end != WriteEnd::Skipped && end != WriteEnd::Held && end != WriteEnd::Booked; }
    bool failed() const { return end == WriteEnd::Refused || end == WriteEnd::Unclear; }
    // The words of this end, the one text every screen shows for it: why nothing went (Held, Booked),
    // that it waits for an approval or the owner's phone, the refusal, or that it is not known whether
    // it was booked (with what cut the answer); empty after a success or when nothing was pressed.
    QString text() const;
    // The same with a screen's own texts of some refusal codes (errorDisplayText with ErrorCodeTexts).
    QString text(const ErrorCodeTexts &own) const;
    // The one report of a queued write (the shell's banner, else a toast); false for other ends.
    bool showApproval(QWidget *context) const;
    // The one report of a write that waits for the owner's phone: the page that follows the
    // confirmation, pushed over `context`; false for other ends. A form that sent it closes first:
    // its write is taken, and a second press would send another under a new key.
    bool followPhone(QWidget *context) const;
    // Either of the two: the write was taken and waits for someone; false for other ends.
    bool showQueued(QWidget *context) const { return showApproval(context) || followPhone(context); }
    // Any end but a success as the page's toast: the approval report, the error, or why nothing went.
    void report(QWidget *context) const;
    void report(QWidget *context, const ErrorCodeTexts &own) const;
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
    KeyedWrite(SessionController &session, QObject *parent);
    // The session of the services; there is no write without one (throws std::logic_error).
    KeyedWrite(const Services &services, QObject *parent);

    bool isBusy() const { return m_busy; }
    // What this write is beyond the object that sends it (an operation, with its record where it has
    // one). An unclear end is held in the session under it, so a form opened later takes the held key
    // for the same payload, and another payload waits until the held write is settled. A send with a
    // stored command is scoped by the command's operation when no scope is set.
    //
    // Writes sent without a scope or stored command are held by their form only. Each is one the
    // server cannot book twice:
    // - storno, voids, reversals and rejections (entry detail, advances, accountable items, nettings,
    //   handovers, recurring templates): the server refuses an action on a record already reversed,
    //   voided or decided;
    // - month lock and unlock requests, the day close, the bank reconciliation approval, the opening
    //   balance approval, approval decisions: a state the server moves once, refusing the second move;
    // - the opening balance draft, due dates, production release block and unblock:
    //   a server-side set, the same value set twice leaves the same books;
    // - bank line match and unmatch, the bank statement steps: refused for a line or import already in
    //   that state.
    void setScope(QString scope) { m_scope = std::move(scope); }
    // What the user is told of the next send if it is found booked after its answer was lost: for a write
    // that stores no command (a stored command's title and amount name it otherwise). Without it a write
    // of a scope several records share could not be told from another of its kind.
    void describe(QString title, std::optional<Money> amount)
    {
        m_title = std::move(title);
        m_amount = std::move(amount);
    }
    // Asks the user whether a write goes as a new operation after earlier writes of its scope, whose
    // answers were lost, turned out booked. Without one the question is a dialog over the nearest
    // widget this write belongs to (and nothing goes when there is none).
    using ConfirmNew = std::function<QCoro::Task<bool>(std::vector<WriteSummary> booked)>;
    void setConfirmNew(ConfirmNew confirm) { m_confirmNew = std::move(confirm); }
    // The command-status check follows a write the server still works on.
    bool isChecking() const { return m_checking; }
    // The wait between two questions of that check.
    static void setCheckInterval(std::chrono::milliseconds interval);
    // An unclear send holds the key: only the same payload may go again.
    bool isLocked() const { return m_key.isLocked(); }
    // The server took a payload under the kept key (it waits for the owner's phone or an approval): only
    // that payload goes under it until renewKey().
    bool isBound() const { return m_key.isBound(); }
    // The inputs that make the payload are read-only now: a send runs, an unclear send holds the key, or
    // the server took a payload under a kept key (it waits for the owner's phone or an approval) and the
    // user has not started a new one (renewKey).
    bool inputsLocked() const { return m_busy || m_key.isLocked() || m_key.isBound(); }
    // Keeps the key over every end until renewKey(), for a screen whose sends of one thing go under one
    // key whatever the server answered: the transfer to a cashier (the same key after a refusal and
    // while the owner's phone confirms) and a reconciliation act saved again on its page (the server
    // answers the act it made). An unclear end binds the key to its payload, and so does a send the
    // server took: only that payload goes under the key until renewKey().
    void keepKey() { m_key.keepUntilRenewed(); }
    // The next send gets a new key: the kept key's thing was accepted, or the user starts a new one.
    void renewKey() { m_key.renew(); }
    // A draft the server keeps for this form (saved with sendCarryingKey): its post goes under the key
    // the draft was saved with, so the server knows the post as that draft's. Before the first send this
    // write reads the draft from the server and takes the key the server kept with it; a read that fails
    // sends nothing (a Refused end with the read's failure) and the next send reads again. A key the
    // server already booked a write under (the draft's post went, and the deletion that was to retire
    // the draft was lost) is spent: the draft's post is shown as booked, and the post goes only as a new
    // operation the user confirms, under a new key; a save of the draft likewise goes (under a new key)
    // only once the user confirms it as a new operation. A key the server never saw stays the key of the
    // draft's posts until one is booked, whatever ended the presses before (a refusal, a send never seen).
    void continueDraft(QString draftId);
    // The payload an unclear send holds the key for: the only one that may go now. With a scope, also
    // one held in the session by a form closed since.
    std::optional<QString> heldPayload() const;
    // A press with this payload would send now (nothing in flight, and no unclear send of another
    // payload holds the key).
    bool accepts(const QString &payload) const { return !m_busy && m_key.accepts(payload); }

    // Sends `call(key)` for the payload (its text form). `command`, when given, is stored under the
    // key before the send (its `key` is set here, whatever it held). The call is the one place the
    // write's key exists: a contract write takes a WriteKey, only this piece makes one, and the one it
    // hands the call cannot be copied.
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
        return sendCarrying<T>(std::function<QCoro::Task<T>(WriteKey)>(std::move(call)));
    }
    // A write the server takes without a key (a new customer, a new category): sent once, never
    // while one is in flight.
    template<class Call> auto sendOnce(Call call)
    {
        using T = typename detail::TaskValue<std::invoke_result_t<Call &>>::type;
        return sendKeyless<T>(std::function<QCoro::Task<T>()>(std::move(call)));
    }

    // Sends a stored command again (the unsent operations after an unlock). Only a command the session
    // offered its signed-in user goes, as it is kept: its key and its arguments are read from the store.
    // Throws PendingCommandError before anything is sent when there is no such command, it cannot be
    // resent or its arguments do not read.
    QCoro::Task<WriteAnswer<void>> resend(OfferedCommand command);

    // The command-status check of an unclear send, asked once: true when the server carried it out or
    // queued it for an approval (the key is retired), false when it did not (the inputs are free again),
    // none while that is still unknown or another check of this write runs.
    QCoro::Task<std::optional<bool>> checkStatus();
    // Asks the server about an unclear send until it says done or not done (none when a question fails
    // or this write goes away first; the write then stays held in the session).
    QCoro::Task<std::optional<bool>> settle();

Q_SIGNALS:
    void changed();
    // The status check settled an unclear send: carried out or not.
    void settled(bool carriedOut);

private:
    // Every key of the program is made here, from this piece's own key state or a kept record of it.
    static WriteKey mint(QString text) { return WriteKey(std::move(text)); }
    // The tests' one way in: keys of their choosing for a contract called straight, and a look at the
    // keys this piece and the session keep. It is defined in tests/support only.
    friend struct KeyedWriteTestAccess;

    // The session's parts this piece alone works with (SessionController's one friend).
    static PendingCommands &storeOf(SessionController &session) { return session.pending(); }
    static HeldWrites &heldOf(SessionController &session) { return session.heldWrites(); }
    static QCoro::Task<PendingCommand> storedOf(SessionController &session, OfferedCommand offered)
    {
        return session.storedCommand(std::move(offered));
    }
    static QCoro::Task<PendingState> askAbout(SessionController &session, QString key)
    {
        return session.checkCommand(std::move(key));
    }
    template<class T>
    static QCoro::Task<T> moneyOf(SessionController &session, std::function<QCoro::Task<T>()> call,
                                  std::optional<PendingCommand> command)
    {
        return session.money(std::move(call), std::move(command));
    }
    const std::optional<QString> &currentKey() const { return m_key.current(); }
    static std::optional<QString> offeredKeyOf(const SessionController &session, int id)
    {
        const auto it = session.m_offered.find(id);
        return it == session.m_offered.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    // Takes the key of the draft this write continues, once, before its first send: no failure when it
    // was taken or there was none to take, else the failure of the draft's read.
    struct DraftRead
    {
        std::exception_ptr failure;
        // The draft's key was spent: what its booked post was, and the key (none when it was free or
        // taken).
        std::optional<WriteSummary> spent;
        QString spentKey;
        // The failure is that the server could not be asked about the draft's key: its post may be booked.
        bool unknown = false;
    };
    QCoro::Task<DraftRead> takeDraftKey();
    template<class T> QCoro::Task<WriteAnswer<T>> sendCarrying(std::function<QCoro::Task<T>(WriteKey)> call);

    template<class T>
    QCoro::Task<WriteAnswer<T>> sendKeyed(QString payload, std::function<QCoro::Task<T>(WriteKey)> call,
                                          std::optional<PendingCommand> command);
    template<class T> QCoro::Task<WriteAnswer<T>> sendKeyless(std::function<QCoro::Task<T>()> call);
    template<class T>
    QCoro::Task<WriteAnswer<T>> run(std::function<QCoro::Task<T>()> call,
                                    std::optional<PendingCommand> command, std::optional<HeldWrite> held);

    enum class Meet { Go, Wait, Booked, Unread };
    struct Met
    {
        Meet meet = Meet::Go;
        // The earlier writes found booked (Booked).
        std::vector<HeldWrite> booked;
    };
    // Before a send under `scope`: takes the session's held key for the same payload; the other unclear
    // writes of the scope are settled through the command status first (Wait while one stays unclear).
    // Booked: earlier writes of the scope (or this write's own, sent before) were found booked.
    // Unread: the kept list of held writes could not be read, so they cannot be met yet.
    QCoro::Task<Met> meetHeld(QString scope, QString payload);
    QCoro::Task<bool> confirmNew(std::vector<WriteSummary> booked);
    void forgetBooked(const std::vector<HeldWrite> &booked);
    void setBusy(bool busy);
    // `sameSession`: the session that sent it is still the one open (no sign-out came in between).
    void finish(const WriteReport &report, const std::optional<HeldWrite> &held, bool sameSession);
    // The status check's answer for `key`: the key and the session's hold go; a queued write (approval,
    // phone confirmation) is no booking.
    void resolved(const QString &key, bool carriedOut, bool queued);
    // The one status check behind settle (follow: ask again while the server works on it) and checkStatus.
    QCoro::Task<std::optional<bool>> ask(bool follow);
    static void sort(WriteReport &report, std::exception_ptr failure);
    // A refusal before anything went (the draft did not read or could not be asked about).
    static void refuseUnsent(WriteReport &report, std::exception_ptr failure);
    // An unclear end stays held in the session (also when its owner is gone); a definite one lets go.
    static void keepHeld(SessionController &session, const WriteReport &report,
                         const std::optional<HeldWrite> &held);
    // The same for a write whose owner went away before it ended.
    static void keepOrphaned(SessionController &session, const WriteReport &report,
                             const std::optional<HeldWrite> &held);
    // Every view of the books the write touched reads again (session/books_touched.h).
    static void announceBooks(SessionController &session, const QString &operation);

    SessionController *m_session;
    IdempotencyKey m_key;
    QString m_scope;
    QString m_title;
    std::optional<Money> m_amount;
    ConfirmNew m_confirmNew;
    // The last write sent; a scope-less write found booked is kept here (it has no session hold).
    std::optional<HeldWrite> m_last;
    std::optional<HeldWrite> m_booked;
    // The server draft this write continues, until its key was taken.
    std::optional<QString> m_draftId;
    bool m_busy = false;
    bool m_meeting = false;
    bool m_checking = false;
};

// What the user is told of earlier writes found booked: "Your earlier … was booked at 14:02", one a line.
QString bookedWritesText(const std::vector<WriteSummary> &booked);
// Asks over `context` whether a write goes as a new operation after the earlier ones of its kind, whose
// answers were lost, turned out booked or waiting for an approval; true to send it.
QCoro::Task<bool> askSendAfterBooked(QWidget *context, std::vector<WriteSummary> booked);

// What the user is told of each write.
std::vector<WriteSummary> summariesOf(const std::vector<HeldWrite> &writes);

// The canonical text of a whole request (without its key): object keys sorted at every depth, so the
// same request always gives the same text whatever order its fields were set in.
QString requestPayload(const QString &operation, const Json &request);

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
    if (m_busy || m_meeting)
        co_return WriteAnswer<T>{};
    const QString scope = m_scope.isEmpty() && command ? command->op : m_scope;
    QPointer<KeyedWrite> self(this);
    // From the press on the form is busy and the session counts the write, while the held writes are
    // met as well: a second press is no second send, and nothing signs out under it.
    m_meeting = true;
    setBusy(true);
    const QPointer<SessionController> session(m_session);
    session->holdBusy();
    const auto release = qScopeGuard([session] {
        if (session)
            session->releaseBusy();
    });
    const auto idle = [this] {
        m_meeting = false;
        setBusy(false);
    };
    auto meeting = meetHeld(scope, payload);
    Met met = co_await std::move(meeting);
    if (!self)
        co_return WriteAnswer<T>{};
    const Meet meet = met.meet;
    const std::vector<HeldWrite> booked = std::move(met.booked);
    bool fresh = true;
    if (meet == Meet::Booked) {
        // A write found booked is never sent again unasked: only as a new operation the user confirms.
        auto asking = confirmNew(summariesOf(booked));
        fresh = co_await std::move(asking);
        if (!self)
            co_return WriteAnswer<T>{};
    }
    if (meet == Meet::Wait || meet == Meet::Unread) {
        idle();
        WriteAnswer<T> held;
        held.end = WriteEnd::Held;
        held.earlierUnchecked = meet == Meet::Unread;
        co_return held;
    }
    if (meet == Meet::Booked) {
        if (!fresh) {
            idle();
            WriteAnswer<T> refused;
            refused.end = WriteEnd::Booked;
            refused.booked = summariesOf(booked);
            co_return refused;
        }
    }
    auto taking = takeDraftKey();
    const DraftRead read = co_await std::move(taking);
    if (const std::exception_ptr unread = read.failure) {
        if (!self)
            co_return WriteAnswer<T>{};
        idle();
        WriteAnswer<T> refused;
        refuseUnsent(refused, unread);
        refused.draftUnknown = read.unknown;
        co_return refused;
    }
    if (!self)
        co_return WriteAnswer<T>{};
    if (read.spent) {
        // The draft's post was booked before: this one goes only as a new operation the user confirms
        // (the user did so above when it was among the earlier writes found booked).
        bool asNew = std::ranges::any_of(booked, [&](const HeldWrite &w) { return w.key == read.spentKey; });
        if (!asNew) {
            auto asking = confirmNew({*read.spent});
            asNew = co_await std::move(asking);
            if (!self)
                co_return WriteAnswer<T>{};
        }
        if (!asNew) {
            idle();
            WriteAnswer<T> refused;
            refused.end = WriteEnd::Booked;
            refused.booked = {*read.spent};
            co_return refused;
        }
        // Confirmed: under a key of its own from now on, and never asked again.
        m_draftId.reset();
    }
    // A key found booked is spent, whether this form kept it or a continued draft carries it: the new
    // operation the user confirmed goes under a new one, or the server would answer the booked one.
    if (const std::optional<QString> &current = m_key.current();
        current && std::ranges::any_of(booked, [&](const HeldWrite &w) { return w.key == *current; }))
        m_key.renew();
    // Seen only now: a draft that did not read leaves them booked, so the next press asks again rather
    // than take the draft's key unchecked.
    if (meet == Meet::Booked)
        forgetBooked(booked);
    const std::optional<QString> key = m_key.keyFor(payload);
    if (!key) {
        idle();
        WriteAnswer<T> held;
        held.end = WriteEnd::Held;
        co_return held;
    }
    // The form stays busy: the send below takes it over.
    m_meeting = false;
    HeldWrite write{scope,
                    payload,
                    *key,
                    command ? command->title : m_title,
                    command ? command->amount : m_amount,
                    Clock::current().now()};
    if (command)
        command->key = *key;
    // Known while it flies: a form of its kind opened meanwhile with the same input, or after the program
    // ended under it, sends it under this key. It goes only once the store keeps that: a write whose
    // answer is lost and whose key the program forgot in a restart would go again under a new key.
    if (!write.scope.isEmpty()) {
        m_session->heldWrites().fly(write);
        auto keeping = m_session->keepHeldNow();
        const bool kept = co_await std::move(keeping);
        if (!self) {
            // Gone before anything went: nothing flies under the key.
            if (session)
                session->heldWrites().unfly(write.key);
            co_return WriteAnswer<T>{};
        }
        if (!kept) {
            // Nothing went: the key stays this form's for the same payload, as before the press.
            m_session->heldWrites().unfly(write.key);
            idle();
            WriteAnswer<T> held;
            held.end = WriteEnd::Held;
            held.notKept = true;
            co_return held;
        }
    }
    std::function<QCoro::Task<T>()> bound = [call = std::move(call), text = *key] { return call(mint(text)); };
    auto task = run<T>(std::move(bound), std::move(command), std::move(write));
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
QCoro::Task<WriteAnswer<T>> KeyedWrite::sendCarrying(std::function<QCoro::Task<T>(WriteKey)> call)
{
    if (m_busy || m_meeting)
        co_return WriteAnswer<T>{};
    QPointer<KeyedWrite> self(this);
    m_meeting = true;
    auto taking = takeDraftKey();
    const DraftRead read = co_await std::move(taking);
    const std::exception_ptr unread = read.failure;
    if (!self)
        co_return WriteAnswer<T>{};
    if (unread) {
        m_meeting = false;
        WriteAnswer<T> refused;
        refuseUnsent(refused, unread);
        refused.draftUnknown = read.unknown;
        co_return refused;
    }
    // A draft whose key was spent by its booked post, saved under a new key, no longer shows that post,
    // and its next post is a new operation: only the user decides that. Declined, nothing is saved.
    if (read.spent) {
        auto asking = confirmNew({*read.spent});
        const bool asNew = co_await std::move(asking);
        if (!self)
            co_return WriteAnswer<T>{};
        if (!asNew) {
            m_meeting = false;
            WriteAnswer<T> refused;
            refused.end = WriteEnd::Booked;
            refused.booked = {*read.spent};
            co_return refused;
        }
        m_draftId.reset();
    }
    m_meeting = false;
    std::function<QCoro::Task<T>()> bound = [call = std::move(call), text = m_key.reserve()] {
        return call(mint(text));
    };
    auto task = sendKeyless<T>(std::move(bound));
    WriteAnswer<T> answer = co_await std::move(task);
    co_return answer;
}

template<class T>
QCoro::Task<WriteAnswer<T>> KeyedWrite::run(std::function<QCoro::Task<T>()> call,
                                            std::optional<PendingCommand> command, std::optional<HeldWrite> held)
{
    QPointer<KeyedWrite> self(this);
    const QPointer<SessionController> session(m_session);
    // A sign-out (or another user signing in) while it flies: its records stay kept for its own user, as
    // they were before it went, and nothing of it enters the session open at its end.
    const quint64 epoch = session->m_epoch;
    const QString operation = command ? command->op : m_scope;
    if (!m_busy)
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
    const bool sameSession = session && session->m_epoch == epoch;
    if (answer.end == WriteEnd::Done && sameSession)
        announceBooks(*session, operation);
    // The owner went away with its screen: the answer is still the caller's to drop.
    if (self && held && sameSession)
        m_last = held;
    if (self)
        finish(answer, held, sameSession);
    else if (sameSession)
        keepOrphaned(*session, answer, held);
    co_return answer;
}

} // namespace orv
