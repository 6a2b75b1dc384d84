#include "screens/keyed_write.h"

#include "api/models/session.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "session/books_touched.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "shell/phone_confirm_screen.h"
#include "shell/shell_scope.h"
#include "widgets/confirm_dialog.h"
#include "widgets/error_text.h"
#include "widgets/reason_dialog.h"
#include "widgets/toast.h"

#include <QCoro/QCoroTimer>

#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace orv {

namespace {

std::chrono::milliseconds s_checkInterval{2000};

} // namespace

void KeyedWrite::setCheckInterval(std::chrono::milliseconds interval)
{
    s_checkInterval = interval;
}

std::vector<WriteSummary> summariesOf(const std::vector<HeldWrite> &writes)
{
    std::vector<WriteSummary> out;
    out.reserve(writes.size());
    for (const HeldWrite &w : writes)
        out.push_back(w.summary());
    return out;
}

QString bookedWritesText(const std::vector<WriteSummary> &booked)
{
    QStringList lines;
    for (const WriteSummary &w : booked) {
        QString what = w.title.isEmpty() ? orv::tr("c.write.bookedOperation") : w.title;
        if (w.amount)
            what += QStringLiteral(" · ") + Fmt::som(*w.amount);
        // One queued for an approval or a phone confirmation is not booked yet: it is said so. A write
        // known only by the server's word (a draft's post found booked) has no time of its own here.
        if (!w.sentAt.isValid()) {
            lines << orv::tr(w.queued ? "c.write.queuedUntimed" : "c.write.bookedUntimed", {{"what", what}});
            continue;
        }
        const bool today = firmDay(w.sentAt) == firmToday();
        lines << orv::tr(w.queued ? "c.write.queued" : "c.write.booked",
                         {{"what", what}, {"time", today ? Fmt::time(w.sentAt) : Fmt::dateTime(w.sentAt)}});
    }
    return lines.join(QLatin1Char('\n'));
}

QString WriteReport::text() const
{
    return text(ErrorCodeTexts{});
}

QString WriteReport::text(const ErrorCodeTexts &own) const
{
    switch (end) {
    case WriteEnd::Skipped:
    case WriteEnd::Done:
        return {};
    case WriteEnd::Held:
        return orv::tr(notKept ? "c.write.notKept" : earlierUnchecked ? "c.write.keptUnread" : "c.write.held");
    case WriteEnd::Booked:
        return bookedWritesText(booked);
    case WriteEnd::Approval:
        return orv::tr("c.err.PENDING_APPROVAL");
    case WriteEnd::PhoneConfirm:
        return orv::tr("acc.pc.sent");
    case WriteEnd::Refused:
        // Nothing went now, but the draft's earlier post may be on the books: said as a lost answer is.
        if (!draftUnknown)
            return failure ? errorDisplayText(failure, own) : QString();
        break;
    case WriteEnd::Unclear:
        break;
    }
    // The server still works on it: no failure yet, and the status check follows it.
    if (inProgress)
        return orv::tr("c.write.checking");
    // Whatever cut the answer, the user must not take it for a refusal and do the same another way: the
    // write may be on the books, and only the same send under its key finds out without a second one.
    const QString why = failure ? errorDisplayText(failure, own) : QString();
    const QString unknown = orv::tr("c.write.unknown");
    return why.isEmpty() ? unknown : why + QLatin1Char('\n') + unknown;
}

bool WriteReport::showApproval(QWidget *context) const
{
    if (end != WriteEnd::Approval || !approval || !context)
        return false;
    showApprovalSent(context, *approval);
    return true;
}

bool WriteReport::followPhone(QWidget *context) const
{
    if (end != WriteEnd::PhoneConfirm || !phone || !context)
        return false;
    // The page goes on the page stack that holds `context`. A context outside every stack (a window) can
    // hold no page: the user is still told the write waits for the phone, never left with a form that
    // closed without a word.
    if (!PageStack::of(context) || !ServicesScope::find(context)) {
        Toast::show(context, text(), Tone::Info, Toast::kErrorDuration);
        return true;
    }
    spawn(awaitPhoneConfirm(context, *phone), "follow a write waiting for the phone");
    return true;
}

void WriteReport::report(QWidget *context) const
{
    report(context, ErrorCodeTexts{});
}

void WriteReport::report(QWidget *context, const ErrorCodeTexts &own) const
{
    if (!context || end == WriteEnd::Done || end == WriteEnd::Skipped || showQueued(context))
        return;
    if (end == WriteEnd::Refused && failure && !draftUnknown)
        Toast::error(context, failure, own);
    else
        Toast::show(context, text(own), Tone::Warning, Toast::kErrorDuration);
}

KeyedWrite::KeyedWrite(SessionController &session, QObject *parent)
    : QObject(parent)
    , m_session(&session)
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

KeyedWrite::KeyedWrite(const Services &services, QObject *parent)
    : KeyedWrite(writeSessionOf(services), parent)
{}

void KeyedWrite::continueDraft(QString draftId)
{
    // Before the first send only: a key in use is never exchanged.
    if (m_busy || m_key.current() || draftId.isEmpty())
        return;
    m_draftId = std::move(draftId);
}

QCoro::Task<KeyedWrite::DraftRead> KeyedWrite::takeDraftKey()
{
    if (!m_draftId)
        co_return DraftRead{};
    if (m_key.current()) {
        m_draftId.reset();
        co_return DraftRead{};
    }
    QPointer<KeyedWrite> self(this);
    const QPointer<SessionController> session(m_session);
    OrvApi &api = m_session->api();
    const QString id = *m_draftId;
    // The key comes from the server's record of the draft, never from what a screen holds of it.
    std::optional<QString> kept;
    WriteSummary posted;
    try {
        auto reading = api.draft(id);
        const DraftInfo draft = co_await std::move(reading);
        kept = draft.idempotencyKey ? std::optional<QString>(draft.idempotencyKey->m_text) : std::nullopt;
        posted.title = draft.title;
        posted.amount = draft.amount;
    } catch (...) {
        co_return DraftRead{std::current_exception(), std::nullopt, QString()};
    }
    if (!self || !session || m_draftId != id)
        co_return DraftRead{};
    if (!kept || kept->isEmpty() || m_key.current()) {
        m_draftId.reset();
        co_return DraftRead{};
    }
    // A draft outlives its post when the deletion that was to retire it is lost: its key then names a
    // write the server booked, and a post under it would be answered with that one (or refused as
    // another request under a used key). The server is asked before the key is taken.
    auto asking = askAbout(*session, *kept);
    const PendingState state = co_await std::move(asking);
    if (!self || !session || m_draftId != id || m_key.current())
        co_return DraftRead{};
    if (state == PendingState::Done || state == PendingState::Approval) {
        posted.scope = m_scope;
        posted.queued = state == PendingState::Approval;
        // Kept until the caller decides: a press the user did not confirm reads the draft again.
        co_return DraftRead{nullptr, posted, *kept};
    }
    // Not known yet: nothing goes under the key. A send with other input whose answer is lost would
    // leave a question about the key that the draft's earlier post answers "booked"; the next press
    // asks again.
    if (state == PendingState::Unknown || state == PendingState::Processing) {
        const bool processing = state == PendingState::Processing;
        const QString code = processing ? QStringLiteral("IDEMPOTENCY_IN_PROGRESS") : QStringLiteral("NETWORK");
        co_return DraftRead{std::make_exception_ptr(ApiError(code, QString())), std::nullopt, QString(), !processing};
    }
    // Never seen: the draft's post goes under the key its record keeps, and keeps going under it after a
    // press that booked nothing (refused, or never seen): only a post under the draft's key spends the
    // draft in the step that books it, so a draft left behind by a lost deletion is found spent.
    m_draftId.reset();
    m_key = IdempotencyKey(*kept);
    m_key.keepUntilRenewed();
    co_return DraftRead{};
}

QCoro::Task<WriteAnswer<void>> KeyedWrite::resend(OfferedCommand command)
{
    if (m_busy || m_meeting)
        co_return WriteAnswer<void>{};
    QPointer<KeyedWrite> self(this);
    // The session may go while this waits (the program ends under it): every step after a wait checks.
    const QPointer<SessionController> session(m_session);
    // The store names the key and the arguments: a command that is not kept there for this user goes
    // nowhere, whatever key text it carries.
    m_meeting = true;
    setBusy(true);
    const auto idle = [this] {
        m_meeting = false;
        setBusy(false);
    };
    std::optional<PendingCommand> stored;
    std::function<QCoro::Task<void>(WriteKey)> call;
    std::exception_ptr refused;
    try {
        auto finding = session->storedCommand(std::move(command));
        stored = co_await std::move(finding);
        if (self && session)
            call = PendingCommands::rebuild(session->api(), *stored);
    } catch (...) {
        refused = std::current_exception();
    }
    if (!self)
        co_return WriteAnswer<void>{};
    if (!session) {
        idle();
        co_return WriteAnswer<void>{};
    }
    if (refused) {
        idle();
        std::rethrow_exception(refused);
    }
    // The kept list is read before the command goes, as for a form's send: its scope is there, and an
    // unclear end of this send must be written to it, which only a list that was read can be.
    auto loading = session->loadHeld();
    const bool known = co_await std::move(loading);
    if (!self)
        co_return WriteAnswer<void>{};
    if (!session) {
        idle();
        co_return WriteAnswer<void>{};
    }
    if (!known) {
        idle();
        WriteAnswer<void> held;
        held.end = WriteEnd::Held;
        held.earlierUnchecked = true;
        co_return held;
    }
    const QString payload = requestPayload(stored->op, stored->args);
    // A held write of this key keeps the scope its form gave it.
    QString scope = stored->op;
    for (const HeldWrite &w : session->heldWrites().all())
        if (w.key == stored->key)
            scope = w.scope;
    m_key.adopt(stored->key, payload);
    HeldWrite held{scope, payload, stored->key, stored->title, stored->amount, Clock::current().now()};
    // Known while it flies and kept before it goes: a form of its kind opened after a restart under this
    // send finds the key, instead of sending the same write under a new one.
    session->heldWrites().fly(held);
    auto keeping = session->keepHeldNow();
    const bool kept = co_await std::move(keeping);
    if (!self || !session) {
        // Gone before anything went: nothing flies under the key.
        if (session)
            session->heldWrites().unfly(held.key);
        if (self)
            idle();
        co_return WriteAnswer<void>{};
    }
    if (!kept) {
        session->heldWrites().unfly(held.key);
        idle();
        WriteAnswer<void> notKept;
        notKept.end = WriteEnd::Held;
        notKept.notKept = true;
        co_return notKept;
    }
    m_meeting = false;
    std::function<QCoro::Task<void>()> bound = [call = std::move(call), text = stored->key] {
        return call(mint(text));
    };
    auto task = run<void>(std::move(bound), std::move(stored), std::move(held));
    WriteAnswer<void> answer = co_await std::move(task);
    co_return answer;
}

void KeyedWrite::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

void KeyedWrite::refuseUnsent(WriteReport &report, std::exception_ptr failure)
{
    report.end = WriteEnd::Refused;
    report.failure = failure;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        report.error = e;
    } catch (...) {
    }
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

void KeyedWrite::keepOrphaned(SessionController &session, const WriteReport &report,
                              const std::optional<HeldWrite> &held)
{
    keepHeld(session, report, held);
    // Its form went away while it ran, so nobody may have seen that it went through (or was queued for an
    // approval or a phone confirmation): a later form of its kind shows it before sending anything,
    // instead of sending the same again.
    if (!held || held->scope.isEmpty())
        return;
    if (report.end == WriteEnd::Done || report.end == WriteEnd::Approval || report.end == WriteEnd::PhoneConfirm) {
        HeldWrite noted = *held;
        noted.queued = report.end != WriteEnd::Done;
        session.heldWrites().noteBooked(std::move(noted));
    }
}

void KeyedWrite::finish(const WriteReport &report, const std::optional<HeldWrite> &held, bool sameSession)
{
    if (held) {
        WriteOutcome outcome = WriteOutcome::Done;
        if (report.end == WriteEnd::Refused)
            outcome = WriteOutcome::Refused;
        else if (report.end == WriteEnd::Unclear)
            outcome = WriteOutcome::Unclear;
        m_key.settle(outcome);
        // Another request holds the key on the server: it can carry nothing of this write any more.
        if (report.error && isKeySpent(*report.error))
            m_key.renew();
        if (sameSession)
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
    const std::vector<HeldWrite> held = m_session->heldWrites().inScope(m_scope);
    if (!held.empty())
        return held.front().payload;
    return std::nullopt;
}

QCoro::Task<KeyedWrite::Met> KeyedWrite::meetHeld(QString scope, QString payload)
{
    // This write's own unclear send: only its payload goes, under its key.
    if (m_key.isLocked())
        co_return Met{Meet::Go, {}};
    if (scope.isEmpty()) {
        if (m_booked && m_booked->payload == payload)
            co_return Met{Meet::Booked, {*m_booked}};
        co_return Met{Meet::Go, {}};
    }
    QPointer<KeyedWrite> self(this);
    SessionController *session = m_session;
    // Writes held before a restart count as much as those of this run.
    auto loading = session->loadHeld();
    const bool known = co_await std::move(loading);
    if (!self)
        co_return Met{Meet::Wait, {}};
    // A write that may have been booked in an earlier run is not known now: nothing of this kind goes
    // until the kept list reads, or it could go twice.
    if (!known)
        co_return Met{Meet::Unread, {}};
    HeldWrites &writes = session->heldWrites();
    if (const std::optional<HeldWrite> same = writes.find(scope, payload)) {
        // The same write again: it goes under the key it first went with, so the server answers that.
        m_key.adopt(same->key, payload);
        co_return Met{Meet::Go, {}};
    }
    const std::vector<HeldWrite> others = writes.inScope(scope);
    if (!others.empty()) {
        // Other writes of this kind may have been booked: settle each before a new one goes, so the
        // user learns what became of them first (the press keeps the form busy meanwhile).
        bool unclear = false;
        for (const HeldWrite &other : others) {
            const int flightsBefore = session->heldWrites().flights(other.key);
            auto asking = session->checkCommand(other.key);
            const PendingState state = co_await std::move(asking);
            if (!self)
                co_return Met{Meet::Wait, {}};
            // A send under that key since the question (another form's, ended or on its way): the answer
            // says nothing of it, so the write stays held and this one waits.
            if (session->heldWrites().isFlying(other.key) || session->heldWrites().flights(other.key) != flightsBefore) {
                unclear = true;
                continue;
            }
            if (state == PendingState::NotDone) {
                auto forgetting = session->forgetCommand(other.key);
                co_await std::move(forgetting);
            } else if (state == PendingState::Done || state == PendingState::Approval) {
                session->heldWrites().booked(other.key, state == PendingState::Approval);
            } else {
                unclear = true;
            }
            if (!self)
                co_return Met{Meet::Wait, {}};
        }
        if (unclear)
            co_return Met{Meet::Wait, {}};
    }
    std::vector<HeldWrite> booked = m_session->heldWrites().bookedInScope(scope);
    const Meet meet = booked.empty() ? Meet::Go : Meet::Booked;
    co_return Met{meet, std::move(booked)};
}

QCoro::Task<bool> KeyedWrite::confirmNew(std::vector<WriteSummary> booked)
{
    if (m_confirmNew) {
        auto asking = m_confirmNew(std::move(booked));
        const bool fresh = co_await std::move(asking);
        co_return fresh;
    }
    QWidget *context = nullptr;
    for (QObject *o = parent(); o && !context; o = o->parent())
        context = qobject_cast<QWidget *>(o);
    if (!context)
        co_return false;
    auto asking = askSendAfterBooked(context, std::move(booked));
    const bool fresh = co_await std::move(asking);
    co_return fresh;
}

QCoro::Task<bool> askSendAfterBooked(QWidget *context, std::vector<WriteSummary> booked)
{
    const bool allQueued = std::ranges::all_of(booked, [](const WriteSummary &w) { return w.queued; });
    const QString text = bookedWritesText(booked) + QStringLiteral("\n\n") + orv::tr("c.write.bookedAsk");
    auto asking = confirmDialog(context, orv::tr(allQueued ? "c.write.queuedTitle" : "c.write.bookedTitle"), text,
                                orv::tr("c.write.sendNew"));
    const bool fresh = co_await std::move(asking);
    co_return fresh;
}

void KeyedWrite::forgetBooked(const std::vector<HeldWrite> &booked)
{
    for (const HeldWrite &w : booked) {
        m_session->heldWrites().forgetBooked(w.key);
        if (m_booked && m_booked->key == w.key)
            m_booked.reset();
    }
}

void KeyedWrite::announceBooks(SessionController &session, const QString &operation)
{
    session.books().announce(booksTouchedBy(operation));
}

void KeyedWrite::resolved(const QString &key, bool carriedOut, bool queued)
{
    if (m_key.current() == key)
        m_key.resolve(carriedOut);
    if (!carriedOut) {
        m_session->heldWrites().release(key);
        return;
    }
    if (!queued)
        announceBooks(*m_session, m_scope);
    // Booked or queued: this write is never sent again unasked, from this form or a later one of its scope.
    if (m_session->heldWrites().holdsKey(key)) {
        m_session->heldWrites().booked(key, queued);
    } else if (m_last && m_last->key == key) {
        HeldWrite noted = *m_last;
        noted.queued = queued;
        if (noted.scope.isEmpty())
            m_booked = std::move(noted);
        else
            m_session->heldWrites().noteBooked(std::move(noted));
    }
}

QCoro::Task<std::optional<bool>> KeyedWrite::settle()
{
    auto following = ask(true);
    const std::optional<bool> carriedOut = co_await std::move(following);
    co_return carriedOut;
}

QCoro::Task<std::optional<bool>> KeyedWrite::checkStatus()
{
    auto asking = ask(false);
    const std::optional<bool> carriedOut = co_await std::move(asking);
    co_return carriedOut;
}

QCoro::Task<std::optional<bool>> KeyedWrite::ask(bool follow)
{
    // One question at a time: a check beside another would settle and announce the same write twice.
    if (m_busy || m_checking || !m_key.isLocked() || !m_key.current())
        co_return std::nullopt;
    QPointer<KeyedWrite> self(this);
    SessionController *session = m_session;
    const QString key = *m_key.current();
    m_checking = true;
    Q_EMIT changed();
    std::optional<bool> carriedOut;
    bool queued = false;
    // An answer speaks of the sends made before its question: one made under the key since (from this
    // form or another, ended or still on its way) is not in it, and that send's own end decides.
    const auto sentSince = [this, session, key](int flightsBefore) {
        return m_busy || session->heldWrites().isFlying(key) || session->heldWrites().flights(key) != flightsBefore;
    };
    for (;;) {
        const int flightsBefore = session->heldWrites().flights(key);
        auto asking = session->checkCommand(key);
        const PendingState state = co_await std::move(asking);
        if (!self)
            co_return std::nullopt;
        // A press of the same write settled it meanwhile, or a send went under the key since the question.
        if (!m_key.isLocked() || m_key.current() != key || sentSince(flightsBefore))
            break;
        if (state == PendingState::Done || state == PendingState::Approval) {
            carriedOut = true;
            queued = state == PendingState::Approval;
        } else if (state == PendingState::NotDone) {
            carriedOut = false;
            auto forgetting = session->forgetCommand(key);
            co_await std::move(forgetting);
            if (!self)
                co_return std::nullopt;
            if (sentSince(flightsBefore))
                carriedOut.reset();
        }
        if (carriedOut || state == PendingState::Unknown || !follow)
            break;
        co_await QCoro::sleepFor(s_checkInterval);
        if (!self)
            co_return std::nullopt;
    }
    m_checking = false;
    // Settled meanwhile by another answer to the same key (that answer was the one told), or sent again
    // under it while the question ran (that send's end decides).
    if (carriedOut && (!m_key.isLocked() || m_key.current() != key || m_busy || session->heldWrites().isFlying(key)))
        carriedOut.reset();
    if (carriedOut)
        resolved(key, *carriedOut, queued);
    Q_EMIT changed();
    // A queued write is not booked: the form is not told "done", the user is told it waits for approval.
    if (carriedOut && queued) {
        QWidget *context = nullptr;
        for (QObject *o = parent(); o && !context; o = o->parent())
            context = qobject_cast<QWidget *>(o);
        if (context)
            Toast::show(context, orv::tr("pending.approval"), Tone::Info);
    } else if (carriedOut) {
        Q_EMIT settled(*carriedOut);
    }
    co_return carriedOut;
}

namespace {

Json sortedKeys(const Json &value)
{
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &item : value)
            out.push_back(sortedKeys(item));
        return out;
    }
    if (!value.is_object())
        return value;
    std::vector<std::string> names;
    for (auto it = value.begin(); it != value.end(); ++it)
        names.push_back(it.key());
    std::ranges::sort(names);
    Json out = Json::object();
    for (const std::string &name : names)
        out[name] = sortedKeys(value.at(name));
    return out;
}

} // namespace

QString requestPayload(const QString &operation, const Json &request)
{
    Json whole = Json::object();
    whole["op"] = operation.toStdString();
    whole["request"] = sortedKeys(request);
    return QString::fromStdString(whole.dump());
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
