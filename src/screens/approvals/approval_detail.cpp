/*
 * Shows one approval request and carries out approving, rejecting or cancelling it. The AsyncView
 * loads the record and draws its body through build(), and each render also rebuilds the header,
 * buttons and notes above it. The three actions start coroutines that ask the user first and then
 * meet in runDecision(), which sends through the shared KeyedWrite. A success, or a refusal
 * showing that the request has moved on, sets the changed flag, tells the shell and reloads the
 * record. Leaving the page hands that flag to whoever opened it.
 */
#include "screens/approvals/approval_detail.h"

#include "api/api_error.h"
#include "api/models/money_record.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "screens/approvals/approvals_rules.h"
#include "screens/approvals/pin_confirm.h"
#include "screens/money/entry_detail.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/field_box.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/key_value.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/money_text.h"
#include "widgets/orv_dialog.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// A booked entry's button reads the entry's number once the entry is read; without an answer it keeps
// the plain "money record" label.
QCoro::Task<> nameEntryButton(QPointer<Btn> button, OrvApi *api, qint64 id)
{
    // A failed read ends here without a message, because the button works with its general label
    // too.
    try {
        auto reading = api->moneyDetail(id);
        const MoneyRecord entry = co_await std::move(reading);
        // The button may have been deleted by a reload of the page while the entry was being read,
        // so the QPointer is checked after the wait.
        if (button && !entry.number.isEmpty())
            button->setLabel(entry.number);
    } catch (const std::exception &) {
    }
}

// What a decision's answer leaves for the page: the executed command's result, when it gave one.
QCoro::Task<std::optional<Json>> decisionResult(QCoro::Task<ApprovalDecision> deciding)
{
    // Reduces the decision to its optional result, so that approving and rejecting fit the one
    // call type that runDecision() takes.
    const ApprovalDecision decision = co_await std::move(deciding);
    co_return decision.result;
}

// Gives a cancellation the same return type as a decision. The returned record is dropped, since
// the page reloads the request after a success, and nullopt leaves m_lastResult as it was.
QCoro::Task<std::optional<Json>> withoutResult(QCoro::Task<Approval> cancelling)
{
    co_await std::move(cancelling);
    co_return std::nullopt;
}

// The arguments come by value and live in the coroutine's own frame, so the load does not depend
// on the lambda that started it.
QCoro::Task<Approval> loadApproval(OrvApi *api, qint64 id)
{
    co_return co_await api->approval(id);
}

// An absent reference and one with an empty name both give the dash.
QString refName(const std::optional<Ref> &ref)
{
    return ref && !ref->name.isEmpty() ? ref->name : QStringLiteral("—");
}

QString timeOrDash(const std::optional<QDateTime> &t)
{
    return t ? Fmt::dateTime(*t) : QStringLiteral("—");
}

// A clock set in the services wins over the process-wide one.
QDateTime approvalNow(const Services &services)
{
    return services.clock ? services.clock() : Clock::current().now();
}

// The reject dialog: a comment of at least 3 characters after trimming.
class RejectDialog final : public OrvDialog
{
public:
    // `what` names the request in the text. The cancel button ends in reject(), the other goes
    // through confirm(), which checks the comment before it accepts.
    RejectDialog(QWidget *context, const QString &what)
        : OrvDialog(context, orv::tr("appr.reject.title"))
    {
        setObjectName(QStringLiteral("appr-reject-dialog"));
        auto *text = new PlainLabel(orv::tr("appr.reject.text", {{"what", what}}), Tx::bodyMuted());
        text->setWordWrap(true);
        text->setFixedWidth(460);
        content()->addWidget(text);
        m_field = new QPlainTextEdit;
        m_field->setObjectName(QStringLiteral("appr-reject-comment"));
        m_field->setFixedHeight(84);
        m_box = new FieldBox(orv::tr("appr.reject.comment"), m_field, true);
        m_box->setFixedWidth(460);
        content()->addWidget(m_box);
        addAction(Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("appr-reject-cancel"),
                                                         .onPressed = [this] { reject(); }}));
        addAction(Btn::danger(orv::tr("appr.reject"), {.key = QStringLiteral("appr-reject-ok"),
                                                       .onPressed = [this] { confirm(); }}));
        m_field->setFocus();
    }

    QPlainTextEdit *field() const { return m_field; }
    // Empty until confirm() has taken a valid text; runReject() reads it after the dialog was
    // accepted.
    const QString &comment() const { return m_comment; }
    QString errorText() const { return m_box->showsError() ? m_box->shownLine() : QString(); }

    void confirm()
    {
        const QString text = m_field->toPlainText().trimmed();
        // Counted after trimming, so "  ok  " has 2 characters and is refused while "bad" passes.
        // On a refusal the dialog stays open with the error at the field.
        if (text.size() < 3) {
            m_box->setError(orv::tr("appr.reject.required"));
            return;
        }
        // Stored before accept(), because accepting finishes the dialog, and that is what
        // runReject() waits for before it reads the comment.
        m_comment = text;
        accept();
    }

private:
    QPlainTextEdit *m_field;
    FieldBox *m_box;
    QString m_comment;
};

} // namespace

ApprovalDetailScreen::ApprovalDetailScreen(Services &services, qint64 id, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_id(id)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("approval-detail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    column->setSpacing(14);
    auto *top = new QWidget;
    m_top = lay::column(top, Space::kL);
    column->addWidget(top);
    OrvApi *api = services.api;
    m_view = new AsyncView<Approval>([api, id] { return loadApproval(api, id); },
                                     [this](const Approval &a, std::function<void()>) { return build(a); });
    m_view->setObjectName(QStringLiteral("appr-view"));
    column->addWidget(m_view, 1);
    // The header reads the view's data, so it has to follow every render: after a reload the
    // status pill, the offered buttons and the notes change with the record.
    connect(m_view, &AsyncViewBase::rendered, this, [this] { rebuildChrome(); });
}

ApprovalDetailScreen::~ApprovalDetailScreen() = default;

QString ApprovalDetailScreen::actionError() const
{
    return m_error.value_or(QString());
}

// Always refuses the pop, since the changed flag has to go with the closing; leave() closes the
// page with it instead.
bool ApprovalDetailScreen::mayPop()
{
    // The page leaves itself, with whether anything changed as its result.
    QPointer<ApprovalDetailScreen> self(this);
    // Queued for a later turn of the event loop, so the page is not closed while the caller of
    // mayPop() is still running.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->leave();
    });
    return false;
}

void ApprovalDetailScreen::leave()
{
    // ApprovalsScreen::runOpen() waits for this value and refreshes its list when it is true.
    closePage(this, m_changed);
}

void ApprovalDetailScreen::reload()
{
    spawn(m_view->reload(), "reload an approval");
}

void ApprovalDetailScreen::afterChange()
{
    // Set once and not cleared again, so a change is still reported if a later action on the page
    // fails.
    m_changed = true;
    // The page may stand outside a shell, and the shell may have nothing to reload; both cases are
    // passed over. The reload runs on its own and is not waited for.
    if (ShellController *shell = ShellScope::maybeOf(this))
        if (std::optional<QCoro::Task<>> reloading = shell->approvalsChanged())
            spawn(std::move(*reloading), "reload the approvals summary");
}

bool ApprovalDetailScreen::isBusy() const
{
    // One flag for all three actions, since they share m_write: while one is being sent the others
    // are held back.
    return m_write->isBusy();
}

void ApprovalDetailScreen::failed(const WriteReport &answer)
{
    // Kept as a member, so the banner survives the reload below and stands above the fresh record
    // until the next decision is sent.
    m_error = answer.text();
    // A refusal because the request moved on (gone, not allowed any more, decided meanwhile) shows the
    // request as it now stands; any other refusal leaves the record as it is.
    const int status = answer.error ? answer.error->status : 0;
    // For example, a refusal with 409 reports a change and reloads, while one with 400 only shows
    // its text. An answer without an error object has status 0 and so does not reload.
    if (answer.end == WriteEnd::Refused && (status == 403 || status == 404 || status == 409)) {
        // Counts as a change although this user's action failed: the list that opened the page may
        // show the old state as well.
        afterChange();
        reload();
    }
    // Done at once and in every case, because without a reload no render would follow to show the
    // banner and free the buttons.
    rebuildChrome();
}

void ApprovalDetailScreen::refreshButtons()
{
    // Buttons take their busy state when they are made, so showing another state means building
    // the header again.
    rebuildChrome();
}

void ApprovalDetailScreen::rebuildChrome()
{
    lay::clear(m_top, {.detach = true});
    // Before the first record arrives there is nothing to name or to decide, so the top stays
    // empty.
    if (!m_view->hasData())
        return;
    const Approval &a = *m_view->data();
    const ApprovalLook look = approvalStatus(a.status);
    auto *pill = new StatusPill(look.label, look.tone);
    pill->setObjectName(QStringLiteral("appr-status"));
    std::vector<QWidget *> actions;
    // The record's own flags decide what is offered, not its status or the user's role. They are
    // independent, so a request may offer cancelling, deciding, both or neither.
    if (a.canCancel)
        actions.push_back(Btn::secondary(orv::tr("appr.cancel"), {.busy = isBusy(),
                                                                  .icon = Glyph::ArrowBack,
                                                                  .key = QStringLiteral("appr-cancel"),
                                                                  .onPressed = [this] { cancel(); }}));
    if (a.canDecide) {
        actions.push_back(Btn::danger(orv::tr("appr.reject"), {.icon = Glyph::Close,
                                                               .key = QStringLiteral("appr-reject"),
                                                               .onPressed = [this] { reject(); }}));
        actions.push_back(Btn::primary(orv::tr("appr.approve"), {.busy = isBusy(),
                                                                 .icon = Glyph::Check,
                                                                 .key = QStringLiteral("appr-approve"),
                                                                 .onPressed = [this] { approve(); }}));
    }
    // Every action is held while one is being sent, including reject, which is given no busy mark
    // of its own.
    for (QWidget *w : actions)
        w->setEnabled(!isBusy());
    m_top->addWidget(new PageHeader(readableText(a.label()), oneLine(readableText(a.subject)), actions, pill));

    const bool pending = a.status == ApprovalStatus::Pending;
    const std::optional<UserInfo> user = m_services.session ? m_services.session->user() : std::nullopt;
    // Needs a pending request, a known requester and a signed-in user; if one is missing, the
    // request does not count as the user's own.
    const bool mine = pending && a.requestedBy && user && a.requestedBy->id == user->id;
    if (m_error) {
        auto *banner = new InfoBanner(*m_error, Tone::Warning, Glyph::WarningTriangle);
        banner->setObjectName(QStringLiteral("appr-conflict"));
        m_top->addWidget(banner);
    }
    // At most one of the two notes is shown. The requester's note comes first, so someone who may
    // not decide their own request reads that and not the note about a missing right.
    if (mine) {
        auto *note = new InfoBanner(orv::tr("appr.self.note"), Tone::Info, Glyph::InfoCircle);
        note->setObjectName(QStringLiteral("appr-self-note"));
        m_top->addWidget(note);
    } else if (pending && !a.canDecide) {
        auto *note = new InfoBanner(orv::tr("appr.noRight.note"), Tone::Neutral, Glyph::LockPerson);
        note->setObjectName(QStringLiteral("appr-noright-note"));
        m_top->addWidget(note);
    }
}

// Draws the request panel for each status, and the decision panel once the request is no longer
// pending. The widgets are filled once from `a`, so a newer state needs a new render.
QWidget *ApprovalDetailScreen::build(const Approval &a)
{
    const ApprovalLook look = approvalStatus(a.status);
    const bool pending = a.status == ApprovalStatus::Pending;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, Space::kM, 0);
    column->setSpacing(14);

    // The request.
    auto *request = new QWidget;
    auto *rc = new QVBoxLayout(request);
    rc->setContentsMargins(Space::kXxl, Space::kXl, Space::kXxl, Space::kXl);
    rc->setSpacing(Space::kL);
    rc->addWidget(new TextLine(orv::tr("appr.section.request"), Tx::panelTitle()));
    auto *pairs = new QWidget;
    auto *flow = new FlowLayout(pairs);
    // Adds one label with a text or a child widget, at a fixed width so that the pairs line up as
    // the flow wraps.
    const auto pair = [flow](const QString &label, const QString &text, QWidget *child = nullptr,
                             const QString &key = {}) {
        auto *kv = new KeyValue(label, text, child);
        kv->setFixedWidth(220);
        if (!key.isEmpty())
            kv->setObjectName(key);
        flow->addWidget(kv);
    };
    // With a hidden amount the page says so and leaves a.amount unread, so a figure standing there
    // is not taken for the real one.
    if (a.amountHidden) {
        pair(orv::tr("appr.col.amount"), orv::tr("appr.amount.hidden"), nullptr, QStringLiteral("appr-amount"));
    } else {
        auto *money = new MoneyText(a.amount, {.currency = true, .align = Qt::AlignLeft | Qt::AlignVCenter});
        pair(orv::tr("appr.col.amount"), QString(), money, QStringLiteral("appr-amount"));
    }
    QString account = QStringLiteral("—");
    // Name first, then key, then the dash: an account with an empty name and the key "K1" shows
    // "K1".
    if (a.account)
        account = a.account->name && !a.account->name->isEmpty() ? *a.account->name
                                                               : (a.account->key.isEmpty() ? account : a.account->key);
    pair(orv::tr("appr.f.account"), account);
    pair(orv::tr("appr.f.counterparty"),
         a.counterparty && !a.counterparty->name.isEmpty() ? a.counterparty->name : QStringLiteral("—"));
    pair(orv::tr("appr.col.requester"), refName(a.requestedBy));
    pair(orv::tr("appr.f.requestedAt"), timeOrDash(a.requestedAt));
    QString expires = timeOrDash(a.expiresAt);
    // The time left is added only while a decision is still open; afterwards the bare date stays.
    // It is worked out at render time and does not count down by itself.
    if (a.expiresAt && pending)
        expires += QStringLiteral(" · ") + approvalExpiry(a, approvalNow(m_services));
    pair(orv::tr("appr.f.expiresAt"), expires, nullptr, QStringLiteral("appr-expires"));
    // A request that replaces an earlier one shows that one's id beside its own revision number.
    pair(orv::tr("appr.f.revision"),
         a.supersedesId ? orv::tr("appr.f.revision.prev",
                                  {{"n", QString::number(a.revision)}, {"id", QString::number(*a.supersedesId)}})
                        : orv::tr("b.appr.revision", {{"n", QString::number(a.revision)}}),
         nullptr, QStringLiteral("appr-revision"));
    rc->addWidget(pairs);
    auto *reason =
        new KeyValue(orv::tr("appr.col.reason"), a.reason.isEmpty() ? QStringLiteral("—") : readableText(a.reason));
    reason->setObjectName(QStringLiteral("appr-reason"));
    rc->addWidget(reason);
    if (!a.details.isEmpty()) {
        rc->addWidget(new TextLine(orv::tr("appr.f.details"), Tx::fieldLabel()));
        for (const QString &d : a.details) {
            auto *line = new PlainLabel(QStringLiteral("• ") + readableText(d), Tx::body());
            line->setWordWrap(true);
            rc->addWidget(line);
        }
    }
    // Only the start of a long hash is shown, so two hashes that differ after their first 16
    // characters look the same here.
    auto *hash = new TextLine(orv::tr("appr.f.hash") + QStringLiteral(": ") + shortHash(a.payloadHash), Tx::caption());
    hash->setToolTip(orv::tr("appr.f.hash.tip"));
    hash->setObjectName(QStringLiteral("appr-hash"));
    rc->addWidget(hash);
    column->addWidget(new Panel(request));

    if (!pending) {
        auto *decision = new QWidget;
        auto *dc = new QVBoxLayout(decision);
        dc->setContentsMargins(Space::kXxl, Space::kXl, Space::kXxl, Space::kXl);
        dc->setSpacing(Space::kL);
        dc->addWidget(new TextLine(orv::tr("appr.section.decision"), Tx::panelTitle()));
        auto *dpairs = new QWidget;
        auto *dflow = new FlowLayout(dpairs);
        auto *statusBox = new QWidget;
        auto *sb = lay::row(statusBox);
        sb->addWidget(new StatusPill(look.label, look.tone, false, true));
        sb->addStretch(1);
        for (auto *kv : {new KeyValue(orv::tr("appr.f.decision"), QString(), statusBox),
                         new KeyValue(orv::tr("appr.f.decidedBy"), refName(a.decidedBy)),
                         new KeyValue(orv::tr("appr.f.decidedAt"), timeOrDash(a.decidedAt))}) {
            kv->setFixedWidth(220);
            dflow->addWidget(kv);
        }
        dc->addWidget(dpairs);
        if (a.decisionComment && !a.decisionComment->isEmpty())
            dc->addWidget(new KeyValue(orv::tr("appr.f.comment"), readableText(*a.decisionComment)));
        // The record's own result is preferred when it is a JSON object. Otherwise the result kept
        // from a decision sent on this page fills in, so the outcome shows even if the reloaded
        // record does not carry it.
        const std::optional<Json> result = a.result && a.result->is_object() ? a.result : m_lastResult;
        // The status check keeps a stored result from appearing under a rejected, cancelled or
        // expired request.
        if (a.status == ApprovalStatus::Approved && result) {
            auto *block = new QWidget;
            block->setObjectName(QStringLiteral("appr-result"));
            auto *bc = lay::column(block, Space::kS);
            bc->addWidget(new TextLine(orv::tr("appr.f.result"), Tx::fieldLabel()));
            const std::vector<qint64> ids = resultPaymentIds(*result);
            const QStringList months = resultReopenedMonths(*result);
            if (!ids.empty()) {
                auto *row = new QWidget;
                auto *rf = new FlowLayout(row);
                for (qint64 pid : ids) {
                    // Named by the entry's number once it is read, as the journal names it; an internal id
                    // means nothing to the reader.
                    Btn *open = Btn::ghost(orv::tr("appr.result.money"),
                                           {.dense = true,
                                            .icon = Glyph::PdfDocument,
                                            .key = QStringLiteral("appr-result-") + QString::number(pid),
                                            .onPressed = [this, pid] {
                                                spawn(pushPageRaw(this, orv::tr("appr.result.money"),
                                                                  new MoneyDetailScreen(m_services, pid)),
                                                      "open a payment");
                                            }});
                    rf->addWidget(open);
                    // Runs beside the page and changes only the label, so the button can be used
                    // before the number arrives.
                    if (m_services.api)
                        spawn(nameEntryButton(QPointer<Btn>(open), m_services.api, pid), "name a booked entry");
                }
                bc->addWidget(row);
            }
            if (!months.isEmpty())
                bc->addWidget(new PlainLabel(orv::tr("appr.result.reopened", {{"months", months.join(QStringLiteral(", "))}})));
            // A result with neither ids nor months still gets a line, so the block does not end
            // after its title.
            if (ids.empty() && months.isEmpty()) {
                auto *done = new TextLine(orv::tr("appr.result.done"), Tx::body());
                done->setObjectName(QStringLiteral("appr-result-done"));
                bc->addWidget(done);
            }
            dc->addWidget(block);
        }
        auto *panel = new Panel(decision);
        panel->setObjectName(QStringLiteral("appr-decision"));
        column->addWidget(panel);
    }
    column->addStretch(1);
    auto *scroll = lay::scrollArea(content);
    return scroll;
}

void ApprovalDetailScreen::approve()
{
    // This method is public and can be called without the button, so the disabled button alone is
    // not enough of a guard. The record is copied into the coroutine and stays the one the user
    // was asked about, even if the view reloads meanwhile.
    if (isBusy() || !m_view->hasData())
        return;
    spawn(runApprove(*m_view->data()), "approve a request");
}

void ApprovalDetailScreen::reject()
{
    if (isBusy() || !m_view->hasData())
        return;
    spawn(runReject(*m_view->data()), "reject a request");
}

void ApprovalDetailScreen::cancel()
{
    if (isBusy() || !m_view->hasData())
        return;
    spawn(runCancel(*m_view->data()), "cancel a request");
}

QCoro::Task<> ApprovalDetailScreen::runApprove(Approval approval)
{
    // The page may be destroyed while the question is open, so `self` is checked before a member
    // is touched again.
    QPointer<ApprovalDetailScreen> self(this);
    // The PIN check needs the session; without one nothing is asked and nothing is sent.
    if (!m_services.session)
        co_return;
    const QString what = readableText(approval.label()) + QStringLiteral(" — ") + readableText(approval.subject);
    TrParams params{{"what", what}};
    const QString text = orv::tr("appr.approve.text", params);
    QCoro::Task<bool> asking = confirmWithPin(this, *m_services.session, orv::tr("appr.approve.title"), text,
                                              orv::tr("appr.approve"));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    OrvApi *api = m_services.api;
    const qint64 id = m_id;
    // Holds the api and the id by value and not the page. The key is handed in when the write
    // makes the call; `true` approves, and no comment goes with it.
    auto call = [api, id](WriteKey key) { return decisionResult(api->decideApproval(id, true, std::move(key), std::nullopt)); };
    auto deciding = runDecision(QStringLiteral("approve"), std::move(call),
                                orv::tr("appr.approved.done", {{"subject", readableText(approval.subject)}}),
                                Tone::Success);
    co_await std::move(deciding);
}

QCoro::Task<> ApprovalDetailScreen::runReject(Approval approval)
{
    QPointer<ApprovalDetailScreen> self(this);
    const QString what = readableText(approval.label()) + QStringLiteral(" — ") + readableText(approval.subject);
    // The coroutine owns the dialog, so its result and comment can still be read after it has
    // closed.
    auto dialog = std::make_unique<RejectDialog>(this, what);
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
    if (!self || dialog->result() != QDialog::Accepted)
        co_return;
    const QString comment = dialog->comment();
    OrvApi *api = m_services.api;
    const qint64 id = m_id;
    auto call = [api, id, comment](WriteKey key) { return decisionResult(api->decideApproval(id, false, std::move(key), comment)); };
    // The comment goes into the payload as well as into the call, because the payload is what
    // names the decision for the shared key.
    auto deciding = runDecision(reasonPayload(QStringLiteral("reject"), comment), std::move(call),
                                orv::tr("appr.rejected.done"), Tone::Info);
    co_await std::move(deciding);
}

QCoro::Task<> ApprovalDetailScreen::runCancel(Approval approval)
{
    // The question is a fixed text and the id comes from m_id, so the copied record is not needed.
    Q_UNUSED(approval);
    QPointer<ApprovalDetailScreen> self(this);
    const bool yes = co_await confirmDialog(this, orv::tr("appr.cancel.title"), orv::tr("appr.cancel.text"),
                                            orv::tr("appr.cancel"), true);
    if (!self || !yes)
        co_return;
    OrvApi *api = m_services.api;
    const qint64 id = m_id;
    auto call = [api, id](WriteKey key) { return withoutResult(api->cancelApproval(id, std::move(key))); };
    auto cancelling = runDecision(QStringLiteral("cancel"), std::move(call), orv::tr("appr.cancelled.done"), Tone::Info);
    co_await std::move(cancelling);
}

QCoro::Task<> ApprovalDetailScreen::runDecision(QString payload,
                                                std::function<QCoro::Task<std::optional<Json>>(WriteKey)> call,
                                                QString done, Tone tone)
{
    QPointer<ApprovalDetailScreen> self(this);
    // The send starts before the header is rebuilt. A QCoro task runs at once up to its first
    // wait, so isBusy() can already report the write when the buttons are made.
    auto sending = m_write->send(std::move(payload), std::move(call));
    // An older message belongs to an earlier attempt and would mislead beside a new one.
    m_error.reset();
    refreshButtons();
    const WriteAnswer<std::optional<Json>> answer = co_await std::move(sending);
    // A skipped write is neither a success nor a failure, so it ends without toast, banner or
    // reload.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end != WriteEnd::Done) {
        failed(answer);
        co_return;
    }
    // There are two levels: the outer value is the answer of a finished write, the inner one says
    // whether the command gave a result. An answer without a result keeps the earlier one.
    if (*answer.value)
        m_lastResult = *answer.value;
    // The flag is set before the reload, so leaving the page while the record is still loading
    // already reports the change.
    afterChange();
    Toast::show(this, done, tone);
    // The render that follows rebuilds the header too, which takes the buttons out of their busy
    // state.
    reload();
}

} // namespace orv
