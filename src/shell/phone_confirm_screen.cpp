/*
 * Shows the state of one confirmation that is decided on a phone, and lets a caller await the
 * outcome as a bool. The first show starts a timer; each tick runs poll(), whose answer goes
 * through apply() into m_confirmation, and render() rebuilds the card from the fields. Cancelling
 * takes its own request but ends in the same fields and the same render(). A final status stops
 * the timer and swaps the cancel button for one that closes the page with the result. Requests can
 * overlap, so answers are numbered and late ones dropped.
 */
#include "shell/phone_confirm_screen.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/back_row.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/spinner.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

class StateIcon final : public QWidget
{
public:
    StateIcon(Glyph glyph, const QColor &color, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_color(color)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintGlyph(p, m_glyph, rect(), m_color);
    }

private:
    Glyph m_glyph;
    QColor m_color;
};

Tone statusTone(const QString &status)
{
    if (status == u"approved")
        return Tone::Success;
    if (status == u"pending")
        return Tone::Warning;
    return Tone::Danger;
}

} // namespace

// The API is kept by reference and must outlive the screen. Nothing is requested here: polling
// waits for the first show, so a page that is built but not shown sends nothing.
PhoneConfirmScreen::PhoneConfirmScreen(OrvApi &api, qint64 confirmationId,
                                       std::chrono::milliseconds pollInterval, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_id(confirmationId)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("phone-confirm"));
    m_timer->setInterval(pollInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { spawn(poll(), "phone confirmation poll"); });

    auto *column = new QWidget;
    auto *layout = lay::column(column, Space::kXl);
    layout->addWidget(new BackRow, 0, Qt::AlignLeft);
    layout->addWidget(new PageHeader(orv::tr("acc.pc.title"), orv::tr("acc.pc.text")));
    auto *holder = new QWidget;
    m_panelColumn = new QVBoxLayout(holder);
    m_panelColumn->setContentsMargins(Space::kXxl, Space::kXxl, Space::kXxl, Space::kXxl);
    auto *panel = new Panel(holder);
    panel->setMaximumWidth(640);
    layout->addWidget(panel);

    auto *outer = lay::column(this);
    outer->addWidget(new PageBody(column, true));
    render();
}

PhoneConfirmScreen::~PhoneConfirmScreen()
{
    // Leaving the page stops polling; the server keeps the confirmation's course.
    m_timer->stop();
}

QString PhoneConfirmScreen::statusText(const std::optional<OutflowConfirmation> &c)
{
    if (!c)
        return orv::tr("acc.pc.waiting");
    const QString &s = c->status;
    if (s == u"approved")
        return orv::tr("acc.pc.approved");
    if (s == u"rejected")
        return orv::tr("acc.pc.rejected");
    if (s == u"cancelled")
        return orv::tr("acc.pc.cancelled");
    if (s == u"expired")
        return orv::tr("acc.pc.expired");
    // The detail is the note, else the error code, else an empty string.
    if (s == u"failed")
        return orv::tr("acc.pc.failed",
                       {{QStringLiteral("m"), c->note.value_or(c->errorCode.value_or(QString()))}});
    return orv::tr("acc.pc.waiting");
}

QString PhoneConfirmScreen::timeLeft(qint64 seconds)
{
    // Minutes are not folded into hours: 125 gives "2:05" and 3700 gives "61:40". A negative count
    // is shown as "0:00".
    const qint64 s = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool PhoneConfirmScreen::isPolling() const
{
    return m_timer->isActive();
}

void PhoneConfirmScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page is shown again whenever one pushed over it closes; without this flag each return
    // would add another connection and restart the timer.
    if (m_started)
        return;
    m_started = true;
    // The page lives on while it slides out, so the destructor alone would stop the timer too
    // late. The stack is found here because push() has set the parent before it shows the page.
    if (PageStack *stack = PageStack::of(this))
        connect(stack, &PageStack::pageClosed, this, [this](QWidget *page) {
            if (page == this)
                m_timer->stop();
        });
    // The first poll goes out right after the first frame, then one every interval.
    QTimer::singleShot(0, this, [this] { spawn(poll(), "phone confirmation poll"); });
    m_timer->start();
}

QCoro::Task<> PhoneConfirmScreen::poll()
{
    // A tick may still arrive once the outcome is known, or after the stack has disabled the
    // closing page; neither needs a request.
    if ((m_confirmation && m_confirmation->isFinal()) || !isEnabled())
        co_return;
    const QPointer<PhoneConfirmScreen> self(this);
    // The timer does not wait for answers, so several polls can be under way. If poll 5 is
    // answered before poll 4, m_shownPoll becomes 5 and the older answer, 4 < 5, is dropped
    // instead of putting back an earlier state.
    const quint64 number = ++m_polls;
    OrvApi &api = m_api;
    const qint64 id = m_id;
    try {
        OutflowConfirmation answer = co_await api.outflowConfirmation(id);
        // The screen may have been deleted during the wait, so no member may be touched before
        // this check.
        if (!self)
            co_return;
        if ((m_confirmation && m_confirmation->isFinal()) || number < m_shownPoll)
            co_return;
        m_shownPoll = number;
        apply(std::move(answer));
    } catch (...) {
        if (!self)
            co_return;
        if ((m_confirmation && m_confirmation->isFinal()) || number < m_shownPoll)
            co_return;
        // A failed poll keeps the last known confirmation and leaves the timer running; the next
        // answer accepted by apply() clears the message.
        m_error = errorDisplayText(std::current_exception());
        render();
    }
}

void PhoneConfirmScreen::apply(OutflowConfirmation confirmation)
{
    m_confirmation = std::move(confirmation);
    m_error.reset();
    if (m_confirmation->isFinal())
        m_timer->stop();
    render();
}

void PhoneConfirmScreen::cancel()
{
    // One cancel request at a time: the flag is set before the wait and cleared when the answer or
    // the error is in.
    if (m_busy)
        return;
    spawn(runCancel(), "phone confirmation cancel");
}

QCoro::Task<> PhoneConfirmScreen::runCancel()
{
    const QPointer<PhoneConfirmScreen> self(this);
    m_busy = true;
    // Redraws at once so the cancel button shows as busy during the request.
    render();
    OrvApi &api = m_api;
    const qint64 id = m_id;
    try {
        OutflowConfirmation answer = co_await api.cancelOutflowConfirmation(id);
        if (!self)
            co_return;
        m_timer->stop();
        // Every poll sent before this answer is older than it.
        m_shownPoll = m_polls + 1;
        // A poll may have brought a final status while the cancel was on its way; that outcome is
        // kept over this answer.
        if (!m_confirmation || !m_confirmation->isFinal())
            m_confirmation = std::move(answer);
        m_error.reset();
    } catch (...) {
        if (!self)
            co_return;
        // The timer is left alone here, so after a failed cancel polling goes on and the button
        // can be pressed again.
        m_error = errorDisplayText(std::current_exception());
    }
    m_busy = false;
    render();
}

void PhoneConfirmScreen::closeWithResult()
{
    // True only for an approved confirmation. The value is a valid bool in either case, unlike the
    // invalid one a caller gets when the page is left another way.
    closePage(this, QVariant(m_confirmation && m_confirmation->isApproved()));
}

void PhoneConfirmScreen::render()
{
    // The new body is built in full from the fields before the old one is taken out, so whoever
    // changes a field only has to call render() afterwards.
    auto *body = new QWidget;
    auto *col = lay::column(body, Space::kL);

    // No answer yet counts as waiting, so the branches after the first can rely on m_confirmation
    // having a value.
    const bool waiting = !m_confirmation || m_confirmation->isPending();
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(Space::kM + 2);
    if (waiting) {
        statusRow->addWidget(new Spinner(20), 0, Qt::AlignVCenter);
    } else if (m_confirmation->isApproved()) {
        statusRow->addWidget(new StateIcon(Glyph::CheckCircle, toneStrong(Tone::Success)), 0,
                             Qt::AlignVCenter);
    } else {
        statusRow->addWidget(new StateIcon(Glyph::ErrorCircle, toneStrong(Tone::Danger)), 0,
                             Qt::AlignVCenter);
    }
    auto *status = new PlainLabel(statusText(m_confirmation), Tx::bodyStrong());
    status->setObjectName(QStringLiteral("pc-status"));
    statusRow->addWidget(status, 1, Qt::AlignVCenter);
    if (m_confirmation) {
        auto *pill = new StatusPill(m_confirmation->status, statusTone(m_confirmation->status), true, true);
        pill->setObjectName(QStringLiteral("pc-pill"));
        statusRow->addWidget(pill, 0, Qt::AlignVCenter);
    }
    col->addLayout(statusRow);

    if (m_confirmation) {
        const OutflowConfirmation &c = *m_confirmation;
        QString what = readableText(c.opLabel);
        // The subject is added only when it says more than the label: "Transfer" with subject
        // "Rent" reads "Transfer — Rent", while two equal texts are shown once.
        if (!c.subject.isEmpty() && c.subject != c.opLabel)
            what += QStringLiteral(" — ") + readableText(c.subject);
        auto *label = new PlainLabel(what, Tx::body());
        label->setObjectName(QStringLiteral("pc-what"));
        col->addWidget(label);
        if (c.amount) {
            auto *amount = new TextLine(Fmt::som(*c.amount), Tx::tnum(Tx::bodyStrong().withSize(18)));
            amount->setObjectName(QStringLiteral("pc-amount"));
            col->addWidget(amount);
        }
        if (c.account) {
            auto *account = new PlainLabel(c.account->name, Tx::bodyMuted());
            account->setObjectName(QStringLiteral("pc-account"));
            col->addWidget(account);
        }
        // The time left comes from the last answer and is not counted down locally, so it moves
        // only when a new answer is rendered.
        if (c.isPending()) {
            auto *left =
                new TextLine(orv::tr("acc.pc.left", {{QStringLiteral("s"), timeLeft(c.secondsLeft)}}),
                             Tx::tnum(Tx::bodyMuted()));
            left->setObjectName(QStringLiteral("pc-left"));
            col->addWidget(left);
        }
    }
    // Stands apart from the confirmation block, so a failed request shows its message under the
    // last known details, or alone when no answer has come yet.
    if (m_error) {
        auto *banner = new InfoBanner(*m_error, Tone::Danger, Glyph::ErrorCircle);
        banner->setObjectName(QStringLiteral("pc-error"));
        col->addWidget(banner);
    }
    // Until the first answer there is no button here; after it there is cancel while pending and
    // close in any other state.
    if (m_confirmation) {
        auto *buttons = new QHBoxLayout;
        if (m_confirmation->isPending()) {
            buttons->addWidget(Btn::danger(orv::tr("acc.pc.cancel"), {.busy = m_busy,
                                                                      .icon = Glyph::Close,
                                                                      .key = QStringLiteral("pc-cancel"),
                                                                      .onPressed = [this] { cancel(); }}));
        } else {
            buttons->addWidget(
                Btn::primary(orv::tr("acc.pc.close"), {.icon = Glyph::Check,
                                                       .key = QStringLiteral("pc-close"),
                                                       .onPressed = [this] { closeWithResult(); }}));
        }
        buttons->addStretch(1);
        col->addLayout(buttons);
    }

    if (m_panelBody) {
        m_panelColumn->removeWidget(m_panelBody);
        // render() can run inside a click on a button of this old body, as cancelling does, so
        // deleting it directly would destroy the button in the middle of its own handler. Hiding
        // it keeps the two bodies from showing together until the event loop removes it.
        m_panelBody->hide();
        m_panelBody->deleteLater();
    }
    m_panelBody = body;
    m_panelColumn->addWidget(body);
    Q_EMIT stateChanged();
}

namespace {

// Read when awaitPhoneConfirm() creates a screen without an interval of its own; a change does not
// reach screens already open.
std::chrono::milliseconds s_defaultPollInterval = PhoneConfirmScreen::kPollInterval;

} // namespace

void PhoneConfirmScreen::setDefaultPollInterval(std::chrono::milliseconds interval)
{
    s_defaultPollInterval = interval;
}

std::chrono::milliseconds PhoneConfirmScreen::defaultPollInterval()
{
    return s_defaultPollInterval;
}

QCoro::Task<bool> awaitPhoneConfirm(QWidget *context, OrvApi &api, PendingPhoneConfirm pending,
                                    std::optional<std::chrono::milliseconds> pollInterval)
{
    // The page has no parent until pushPage() puts it on the stack, which takes it over; without a
    // stack it is deleted there and the result is empty. Empty becomes false, so a caller cannot
    // tell a refusal from a page that was simply left.
    auto *page = new PhoneConfirmScreen(api, pending.confirmationId, pollInterval.value_or(s_defaultPollInterval));
    const std::optional<bool> approved = co_await pushPage<bool>(context, orv::tr("acc.pc.title"), page);
    co_return approved.value_or(false);
}

QCoro::Task<bool> awaitPhoneConfirm(QWidget *context, PendingPhoneConfirm pending)
{
    Services *services = ServicesScope::find(context);
    // Without services around the context no page is opened and the answer is false at once, the
    // same as for a confirmation that was not approved.
    if (!services || !services->api)
        co_return false;
    co_return co_await awaitPhoneConfirm(context, *services->api, std::move(pending));
}

} // namespace orv
