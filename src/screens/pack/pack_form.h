#pragma once

#include "api/api_error.h"
#include "screens/keyed_write.h"
#include "session/pending_command.h"
#include "widgets/guard/guarded_dialog.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace orv {

class Btn;
class FieldBox;
class InfoBanner;
class PlainLabel;
class SessionController;

// The outcome of a pack form that was submitted: the submit's value when the server took the write, or
// the pending approval when it queued the write for a second person. A form closed without a
// submit that went through gives no PackResult at all.
template<class T> struct PackResult
{
    std::optional<T> value;
    std::optional<PendingApproval> pending;

    bool isPending() const { return pending.has_value(); }
};

template<> struct PackResult<void>
{
    std::optional<PendingApproval> pending;

    bool isPending() const { return pending.has_value(); }
};

// Field name (the server's body key, "amount", "customer_id") to its one message.
using PackFieldErrors = QMap<QString, QString>;

struct PackFormSetup
{
    QString title;
    QString hint{};
    QString submitLabel{};
    // Gives a message when the form may not go; runs before each submit.
    std::function<std::optional<QString>()> validate{};
    QString submitKey{};
    int width = 520;
    // The draft name the open form is counted busy under.
    QString dialogName = QStringLiteral("f2g.form");
    // The submit is destructive (a delete): a danger button.
    bool danger = false;
};

// The dialog of one opening of a pack form. Its idempotency key lives from the first submit until a
// definite answer: every retry after an unclear end (a network failure, a server error, "still in
// progress") goes under the same key and the fields stay as they were sent. The key does not die with
// the form: a write with a stored command stays held in the session, and a new opening that sends the
// same write takes the held key (another write waits until the held one is settled). While a submit
// runs, Escape, the window's close button and Cancel do nothing, so a running write is never left behind.
class PackForm final : public GuardedDialog
{
    Q_OBJECT
public:
    // The send of one submit, given the form's keyed write; it reports how the write ended.
    using Sender = std::function<QCoro::Task<WriteReport>(KeyedWrite *write)>;

    PackForm(QWidget *context, PackFormSetup setup, SessionController &session);
    ~PackForm() override;

    // Where the body builder puts its fields.
    QVBoxLayout *fields() const { return m_fields; }
    // A labelled field whose error line shows the server's message for `serverName`.
    FieldBox *field(const QString &label, QWidget *child, const QString &serverName = {}, bool required = false,
                    std::optional<QString> hint = std::nullopt);
    // Runs after every change of the form's state (error, busy, field errors) with the field errors.
    void onRebuild(std::function<void(const PackFieldErrors &)> hook);
    // Applies a change of the body's own state and rebuilds.
    void update(const std::function<void()> &change);
    // Clears a refusal shown (the check's or the server's) once the input it was about changed; the
    // words of an unclear send stay while they lock the fields.
    void dropRefusal();
    void rebuild();

    void setSender(Sender sender) { m_sender = std::move(sender); }
    // Called once the body is built: starts watching the fields for edits.
    void finishBuild();

    QString errorText() const { return m_error; }
    const PackFieldErrors &fieldErrors() const { return m_fieldErrors; }
    bool isBusy() const;
    // The keyed write of the form: it alone holds the key.
    const KeyedWrite &keyedWrite() const;
    Btn *submitButton() const { return m_submit; }
    Btn *cancelButton() const { return m_cancel; }
    // How the last submit ended; none before one ended.
    const std::optional<WriteReport> &lastEnd() const { return m_lastEnd; }
    // The submit that took the write: Done or Approval.
    bool tookWrite() const;
    // The status check found a write the server had been slow with carried out.
    bool carriedOut() const { return m_carriedOut; }

    void submit();
    // Blocked while a submit runs.
    void reject() override;

Q_SIGNALS:
    // A submit ended, whether the dialog is still shown or not.
    void settled();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> run();
    void fitHeight();

    PackFormSetup m_setup;
    KeyedWrite *m_write;
    Sender m_sender;
    QString m_error;
    PackFieldErrors m_fieldErrors;
    std::optional<WriteReport> m_lastEnd;
    // The write went to a phone for confirmation: a second press would send a second write.
    bool m_phoneSent = false;
    // The status check found the write carried out after the server had been slow with it.
    bool m_carriedOut = false;
    std::vector<std::function<void(const PackFieldErrors &)>> m_hooks;
    std::vector<std::pair<QPointer<FieldBox>, QString>> m_fieldBoxes;

    QWidget *m_body;
    QWidget *m_fieldsBox;
    QVBoxLayout *m_fields;
    QScrollArea *m_scroll;
    InfoBanner *m_banner;
    Btn *m_cancel;
    Btn *m_submit;
};

template<class T> struct PackFormArgs
{
    QString title;
    QString hint{};
    QString submitLabel{};
    // Builds the fields into the form (once; the form's rebuild hooks keep them up to date).
    std::function<void(PackForm &form)> body{};
    std::function<std::optional<QString>()> validate{};
    // Starts the write under the given idempotency key.
    std::function<QCoro::Task<T>(WriteKey key)> submit{};
    // Counted as a money write of the session (busy, and the stored command below).
    bool money = true;
    // The stored command of this write (the keyed-write piece gives it its key) with `money`; without
    // it, only its title and amount are taken: what the user is told of the write if it is found booked
    // after its answer was lost.
    std::function<PendingCommand()> pendingOf{};
    // What the write is beyond this opening: the operation and the ids of the record it acts on (never
    // a shown text). A write with a scope is held in the session when its answer is lost.
    std::function<QString()> scope{};
    // The whole request the server receives, without the key: the payload a held key is bound to.
    std::function<Json()> request{};
    QString submitKey{};
    int width = 520;
    QString dialogName = QStringLiteral("f2g.form");
    bool danger = false;
    // Runs when the form was closed while its write is held (its answer was lost, or the server was
    // still at work on it): the write may have been booked, so the calling screen reloads its list.
    std::function<void()> afterHeld{};
};

namespace packdetail {

// The form may still be inside its own signal when the waiting frame ends: it goes with the event loop.
struct LaterDelete
{
    void operator()(PackForm *form) const;
};

template<class T> using Holder = std::conditional_t<std::is_void_v<T>, bool, T>;

SessionController *sessionFor(QWidget *context);
// After the dialog closed: the approval notice on the calling screen, and the report of a submit that
// ended after the dialog was closed from outside.
void reportEnd(QWidget *context, const WriteReport &end, bool closedWhileBusy);
// After a form closed with its write held: where the write is kept (when it stores a command).
void reportHeld(QWidget *context, bool stored);

template<class T>
QCoro::Task<WriteReport> sendAs(QPointer<KeyedWrite> write, std::function<QCoro::Task<T>(WriteKey)> submit,
                                std::optional<PendingCommand> command, QString scope,
                                std::optional<Json> request, std::shared_ptr<std::optional<Holder<T>>> out)
{
    if (!write)
        co_return WriteReport{};
    // After an unclear end the fields are locked, so one opening sends one payload. A held write is
    // named by what it does: its operation and record name it, the whole request is its payload.
    const QString op = command ? command->op : scope.section(QLatin1Char(':'), 0, 0);
    if (scope.isEmpty() && command)
        scope = command->op;
    write->setScope(scope);
    QString payload = QStringLiteral("f2g.form");
    if (request)
        payload = requestPayload(op, *request);
    else if (command)
        payload = requestPayload(op, command->args);
    auto sending = write->send(std::move(payload), std::move(submit), std::move(command));
    WriteAnswer<T> answer = co_await std::move(sending);
    if constexpr (!std::is_void_v<T>) {
        if (answer.value && out)
            *out = std::move(answer.value);
    }
    co_return static_cast<WriteReport>(answer);
}

} // namespace packdetail

// Opens a pack form over `context` and waits until it closes: an PackResult when a submit went through
// (the value, or the pending approval, which is also reported on the calling screen), none when it was
// cancelled or dismissed. A form closed from outside while its submit runs waits for that submit and
// reports how it ended.
template<class T>
QCoro::Task<std::optional<PackResult<T>>> showPackForm(QWidget *context, PackFormArgs<T> args,
                                                      SessionController *session = nullptr)
{
    QPointer<QWidget> ctx(context);
    if (!session)
        session = packdetail::sessionFor(context);
    if (!session || !context)
        co_return std::nullopt;
    auto holder = std::make_shared<std::optional<packdetail::Holder<T>>>();
    std::unique_ptr<PackForm, packdetail::LaterDelete> form(new PackForm(context,
                                          PackFormSetup{.title = args.title,
                                                       .hint = args.hint,
                                                       .submitLabel = args.submitLabel,
                                                       .validate = args.validate,
                                                       .submitKey = args.submitKey,
                                                       .width = args.width,
                                                       .dialogName = args.dialogName,
                                                       .danger = args.danger},
                                          *session));
    const bool money = args.money;
    auto pendingOf = args.pendingOf;
    auto submit = args.submit;
    auto scopeOf = args.scope;
    auto requestOf = args.request;
    form->setSender([submit, pendingOf, scopeOf, requestOf, money,
                     holder](KeyedWrite *write) -> QCoro::Task<WriteReport> {
        std::optional<PendingCommand> command;
        if (money && pendingOf)
            command = pendingOf();
        else if (pendingOf && write) {
            const PendingCommand about = pendingOf();
            write->describe(about.title, about.amount);
        }
        QString scope = scopeOf ? scopeOf() : QString();
        std::optional<Json> request;
        if (requestOf)
            request = requestOf();
        return packdetail::sendAs<T>(write, submit, std::move(command), std::move(scope), std::move(request),
                                     holder);
    });
    if (args.body)
        args.body(*form);
    form->finishBuild();
    auto showing = showGuardedDialog(form.get());
    co_await std::move(showing);
    const bool closedWhileBusy = form->isBusy();
    if (closedWhileBusy)
        co_await qCoro(form.get(), &PackForm::settled);
    const std::optional<WriteReport> end = form->lastEnd();
    if (end && end->end == WriteEnd::Unclear) {
        if (!form->carriedOut())
            packdetail::reportHeld(ctx, money && pendingOf);
        if (ctx && args.afterHeld)
            args.afterHeld();
    }
    if (!end || !form->tookWrite()) {
        if (end && closedWhileBusy)
            packdetail::reportEnd(ctx, *end, true);
        co_return std::nullopt;
    }
    packdetail::reportEnd(ctx, *end, closedWhileBusy);
    PackResult<T> result;
    if (end->end == WriteEnd::Approval)
        result.pending = end->approval;
    else if constexpr (!std::is_void_v<T>)
        result.value = **holder;
    co_return result;
}

} // namespace orv
