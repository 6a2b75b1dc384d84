/*
 * Shows one row per stored money command and lets the user resend or discard those that were not
 * carried out. Rows are keyed by command id: state, errors, sends in flight and discards sit in
 * separate containers, and rebuild() draws the whole list from them after a change. Two coroutines
 * can change a row's state: followProcessing() polls commands still being worked on, and resend()
 * maps the answer of a new send. Both, like discard(), hold a QPointer across their waits, because
 * the dialog can be closed from outside meanwhile.
 */
#include "app/pending_dialog.h"

#include "api/api_error.h"
#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "session/session_controller.h"
#include "session/write_outcome.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/layout_kit.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// Shared by every dialog and read anew before each wait, so a new value counts from the next round
// on, also in a dialog already open.
std::chrono::milliseconds s_recheckInterval{3000};

struct RowLook
{
    GlyphPainter icon;
    Tone tone;
    QString text;
};

// A discarded command keeps its NotDone entry in m_state, so the discard flag has to be tested
// before the state.
RowLook lookOf(PendingState state, bool discarded)
{
    if (discarded)
        return {glyphPainter(AuthGlyph::Blocked), Tone::Neutral, orv::tr("pending.discard")};
    // There is no default case, which lets compilers warn when an enumerator is added; a value
    // outside the enum falls through to the unknown look below.
    switch (state) {
    case PendingState::Done: return {glyphPainter(Glyph::CheckCircle), Tone::Success, orv::tr("pending.done")};
    case PendingState::NotDone: return {glyphPainter(Glyph::WarningTriangle), Tone::Warning, orv::tr("pending.notDone")};
    case PendingState::Unknown: return {glyphPainter(Glyph::CloudOff), Tone::Neutral, orv::tr("pending.unknown")};
    case PendingState::Approval: return {glyphPainter(AuthGlyph::Checklist), Tone::Info, orv::tr("pending.approval")};
    case PendingState::Processing: return {glyphPainter(Glyph::Hourglass), Tone::Info, orv::tr("pending.processing")};
    }
    return {glyphPainter(Glyph::CloudOff), Tone::Neutral, orv::tr("pending.unknown")};
}

} // namespace

// m_rowsLayout is built on m_rows, so m_rows must stay declared before it in the class: members
// are initialised in declaration order.
PendingDialog::PendingDialog(QWidget *context, SessionController &session, std::vector<PendingOutcome> outcomes)
    : OrvDialog(context, orv::tr("pending.title"))
    , m_session(session)
    , m_outcomes(std::move(outcomes))
    , m_rows(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rows))
    , m_close(Btn::primary(orv::tr("btn.close"), {.key = QStringLiteral("pending-close")}))
{
    setObjectName(QStringLiteral("pending-dialog"));
    // Later changes go to m_state only; m_outcomes keeps the first answers and serves as the
    // ordered list of commands.
    for (const PendingOutcome &o : m_outcomes)
        m_state.emplace(o.command.id, o.state);

    auto *subtitle = new PlainLabel(orv::tr("pending.subtitle"), Tx::bodyMuted());
    subtitle->setFixedWidth(560);
    content()->addWidget(subtitle);
    content()->addSpacing(Space::kL);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    auto *scroll = lay::scrollArea(m_rows, lay::ScrollBars::VerticalOnly);
    scroll->setObjectName(QStringLiteral("pending-list"));
    scroll->setFixedWidth(560);
    scroll->setMaximumHeight(420);
    content()->addWidget(scroll);
    // The button is also disabled while something is being sent; this test holds the same rule
    // where the dialog really closes.
    m_close->setOnPressed([this] {
        if (m_sending.empty())
            done(QDialog::Accepted);
    });
    addAction(m_close);
    rebuild();
    // Runs up to its first wait right here, and ends at once when no row is in the Processing
    // state.
    spawn(followProcessing(), "check the commands the server still works on");
}

PendingDialog::~PendingDialog() = default;

void PendingDialog::setRecheckInterval(std::chrono::milliseconds interval)
{
    s_recheckInterval = interval;
}

// Polls in rounds until no row is left in Processing. The list is collected afresh each round, so
// a command that enters that state through resend() joins the loop already running.
QCoro::Task<> PendingDialog::followProcessing()
{
    // Both the constructor and resend() start this; the flag keeps it to one loop per dialog, so
    // no command is asked about twice in a round.
    if (m_following)
        co_return;
    QPointer<PendingDialog> self(this);
    SessionController *session = &m_session;
    m_following = true;
    for (;;) {
        // Copies of the commands, kept in the coroutine's own frame: the loop below waits between
        // them and must not depend on m_outcomes.
        std::vector<OfferedCommand> running;
        for (const PendingOutcome &o : m_outcomes)
            if (state(o.command.id) == PendingState::Processing && !isDiscarded(o.command.id))
                running.push_back(o.command);
        if (running.empty())
            break;
        co_await QCoro::sleepFor(s_recheckInterval);
        if (!self)
            co_return;
        // A command the server still works on is asked about again until it says how it ended; it is
        // never offered for a resend meanwhile.
        for (const OfferedCommand &command : running) {
            auto asking = session->recheckPending(command);
            const PendingState next = co_await std::move(asking);
            // Has to be tested after every wait, before state() or m_state is touched, since the
            // dialog may be gone by then.
            if (!self)
                co_return;
            // An Unknown answer leaves the row in Processing, so it is asked about again next
            // round. The second test keeps a state that was set during the wait from being
            // overwritten.
            if (next != PendingState::Unknown && state(command.id) == PendingState::Processing)
                m_state[command.id] = next;
        }
        rebuild();
    }
    // Reached only through the break above; the early returns skip it because the flag is gone
    // together with the dialog.
    m_following = false;
}

// QDialog sends Escape and the window's close event through reject(), so the empty body stops
// both. The close button calls done() itself and does not pass through here.
void PendingDialog::reject() {}

PendingState PendingDialog::state(int id) const
{
    const auto it = m_state.find(id);
    return it == m_state.end() ? PendingState::Unknown : it->second;
}

std::optional<QString> PendingDialog::errorText(int id) const
{
    const auto it = m_errors.find(id);
    return it == m_errors.end() ? std::nullopt : std::optional<QString>(it->second);
}

// Draws the list from scratch out of the members, so each change to them must be followed by a
// call. With three commands it makes three rows, two rules between them and a stretch at the end.
void PendingDialog::rebuild()
{
    // Old rows leave the tree at once and are deleted later: a rebuild starts inside a row's button.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        // The closing stretch is an item without a widget; takeAt() hands over ownership of either
        // kind, hence the delete below.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    bool first = true;
    for (const PendingOutcome &o : m_outcomes) {
        const OfferedCommand &c = o.command;
        const QString name = QString::number(c.id);
        if (!first) {
            auto *rule = new QFrame;
            rule->setFixedHeight(1);
            rule->setStyleSheet(QStringLiteral("background: %1;").arg(Pal::lightLine().name()));
            m_rowsLayout->addWidget(rule);
        }
        first = false;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("pending-") + name);
        auto *col = new QVBoxLayout(row);
        col->setContentsMargins(0, Space::kL, 0, Space::kL);
        col->setSpacing(Space::kS);

        const bool discarded = isDiscarded(c.id);
        const PendingState st = state(c.id);
        const RowLook look = lookOf(st, discarded);
        auto *line = new QHBoxLayout;
        line->setSpacing(Space::kL);
        line->addWidget(new GlyphView(look.icon, toneStrong(look.tone), 20), 0, Qt::AlignTop);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(new PlainLabel(c.title, Tx::bodyStrong()));
        if (c.createdAt)
            names->addWidget(new PlainLabel(Fmt::dateTime(*c.createdAt), Tx::caption().withColor(Pal::muted())));
        line->addLayout(names, 1);
        if (c.amount)
            line->addWidget(new MoneyText(c.amount, {.style = Tx::tnum(Tx::moneyStrong())}));
        auto *pill = new StatusPill(look.text, look.tone, false, true);
        pill->setObjectName(QStringLiteral("pending-state-") + name);
        line->addWidget(pill, 0, Qt::AlignTop);
        col->addLayout(line);

        // Only this state offers actions: in Processing, Approval or Unknown the server may
        // already have the command, and a second send or a discard could go wrong.
        if (st == PendingState::NotDone && !discarded) {
            auto *buttons = new QHBoxLayout;
            buttons->addStretch(1);
            const bool sending = isSending(c.id);
            auto *discard = Btn::secondary(orv::tr("pending.discard"), {.dense = true, .key = QStringLiteral("pending-discard-") + name});
            // While its resend runs, the button gets no handler, so the command cannot be dropped
            // under a send in flight.
            if (!sending)
                discard->setOnPressed([this, c] { spawn(this->discard(c), "discard a stored command"); });
            buttons->addWidget(discard);
            if (c.resendable) {
                auto *resend = Btn::primary(orv::tr("pending.resend"),
                                            {.busy = sending, .dense = true, .key = QStringLiteral("pending-resend-") + name,
                                             .onPressed = [this, c] { spawn(this->resend(c), "resend a stored command"); }});
                buttons->addWidget(resend);
            }
            col->addLayout(buttons);
        }
        // Independent of the state: a lost answer leaves the row Unknown with its error text
        // beneath, and a failed discard shows its text under the buttons.
        if (const std::optional<QString> error = errorText(c.id)) {
            auto *text = new PlainLabel(*error, Tx::body().withColor(Pal::negativeText()));
            text->setObjectName(QStringLiteral("pending-error-") + name);
            col->addWidget(text);
        }
        m_rowsLayout->addWidget(row);
    }
    m_rowsLayout->addStretch(1);
    // Open again only when the last send has ended; with two commands in flight the first answer
    // is not enough.
    m_close->setEnabled(m_sending.empty());
}

// Marks the row as sending, waits for the answer, then turns it into a new state, an error, both
// or neither. The command is taken by value because rebuild() deletes the button whose handler
// held it.
QCoro::Task<> PendingDialog::resend(OfferedCommand command)
{
    const int key = command.id;
    if (isSending(key))
        co_return;
    m_sending.insert(key);
    m_errors.erase(key);
    rebuild();
    QPointer<PendingDialog> self(this);
    std::optional<PendingState> next;
    std::optional<QString> error;
    // The keyed-write piece sends it again, under the key the store kept it with.
    KeyedWrite write(m_session, nullptr);
    try {
        auto sending = write.resend(command);
        const WriteAnswer<void> answer = co_await std::move(sending);
        // Skipped matches no branch here: the row keeps NotDone and gets its buttons back without
        // an error.
        if (answer.end == WriteEnd::Done)
            next = PendingState::Done;
        else if (answer.end == WriteEnd::Approval || answer.end == WriteEnd::PhoneConfirm)
            // Queued for a second person or a phone: the server has it, so it is neither sent nor dropped.
            next = PendingState::Approval;
        else if (answer.end == WriteEnd::Unclear && answer.inProgress)
            // The server took the resend and is still working on the first send: follow it, offer nothing.
            next = PendingState::Processing;
        else if (answer.end != WriteEnd::Skipped)
            error = answer.text();
        // A resend whose answer was lost may have been booked: it is no longer "not done", and is never
        // offered for discarding (that would forget its key). It stays kept and is asked about at the next
        // unlock.
        if (answer.end == WriteEnd::Unclear && !answer.inProgress)
            next = PendingState::Unknown;
    } catch (const PendingCommandError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The order matters: isVisible() reads the dialog itself, so the pointer has to be tested
    // first.
    if (!self || !isVisible())
        co_return;
    // Empty after an exception or a plain failure, so the row stays NotDone and can be tried
    // again.
    if (next)
        m_state[key] = *next;
    if (error)
        m_errors[key] = *error;
    // Must come before rebuild(), which reads m_sending for the busy mark and the close button.
    m_sending.erase(key);
    rebuild();
    // The earlier loop may have ended for lack of running commands; if it still runs, this call
    // returns at once.
    if (next == PendingState::Processing)
        spawn(followProcessing(), "check the commands the server still works on");
}

// The row turns to discarded only after the session has finished without throwing; on failure it
// stays NotDone with the error shown.
QCoro::Task<> PendingDialog::discard(OfferedCommand command)
{
    const int key = command.id;
    QPointer<PendingDialog> self(this);
    std::optional<QString> error;
    try {
        co_await m_session.discardPending(command);
    } catch (const PendingCommandError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || !isVisible())
        co_return;
    if (error)
        m_errors[key] = *error;
    else
        m_discarded.insert(key);
    rebuild();
}

// The coroutine's frame owns the dialog: open() returns at once, the wait ends with finished, and
// the dialog is destroyed as the coroutine completes.
QCoro::Task<> showPendingDialog(QWidget *context, SessionController &session, std::vector<PendingOutcome> outcomes)
{
    auto dialog = std::make_unique<PendingDialog>(context, session, std::move(outcomes));
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
}

} // namespace orv
