/*
 * Builds the page where a year's months are shown as cards, one open month can be checked and
 * locked, and a locked month can be asked to be unlocked. The year view loads the data, draws the
 * cards and holds the selected month's key; from that key it creates or drops the checklist below
 * the grid. The checklist draws its form once per load and then brings it up to date through
 * refreshDerived after each change of state. Locks and unlock requests go out through a
 * KeyedWrite, whose payload text stands for what the user is sending. After a lock or an accepted
 * unlock request the year is reloaded, which feeds the cards and the checklist again.
 */
#include "screens/close/month_lock_view.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/close/period_checks_panel.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/panel.h"
#include "widgets/period/steppers.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QCoroSignal>
#include <QVBoxLayout>

namespace orv {

namespace {

// One month of the year grid; a tap runs `onTap` (open months only).
class MonthCard final : public QFrame
{
public:
    MonthCard(bool selected, std::function<void()> onTap)
        : m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        // An empty function marks a card that cannot be tapped: it keeps the normal cursor, and
        // mouseReleaseEvent ignores clicks on it.
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_selected ? Pal::accent() : Pal::line(), m_selected ? 2 : 1));
        p.setBrush(m_selected ? Pal::accentSoft() : Pal::white());
        // The frame is drawn 1 px inside the widget because the 2 px pen of a selected card
        // reaches 1 px to each side of its path and would otherwise be cut at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The tap counts on release and inside the card, so a press that is dragged off the card
        // does nothing.
        if (event->button() == Qt::LeftButton && m_onTap && rect().contains(event->position().toPoint())) {
            // The tap leads to MonthLockView::toggle, which schedules this card for deletion while
            // it refills the grid. The local copy keeps the function alive for the whole call,
            // whatever happens to the card.
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

QString lockMonthTitle(const PeriodMonth &m)
{
    return monthTitle(m.year, m.month);
}

// Text form of one lock, compared by canSubmit and sent by lockConfirmed. Both must pass the
// trimmed reason, or the same lock would look like a different one. With the acknowledgement set
// and the reason "ok" the result is the month's key followed by "|1|ok".
QString lockPayload(const PeriodMonth &month, bool ack, const QString &reason)
{
    return month.key() + (ack ? QStringLiteral("|1|") : QStringLiteral("|0|")) + reason;
}

// A result without a lock date still gives a full sentence, with a dash in place of the date.
QString lockedDoneText(const PeriodMonth &month, const PeriodLockResult &result)
{
    const QString date = result.lockedUntil ? Fmt::date(*result.lockedUntil) : QStringLiteral("—");
    return orv::tr("month.locked.done", {{"month", lockMonthTitle(month)}, {"date", date}});
}

} // namespace

// --- The checklist of one month.

MonthChecklistView::MonthChecklistView(Services &services, PeriodMonth month, bool canLock, ShellController *shell,
                                       std::function<void()> onLocked, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_month(std::move(month))
    , m_canLock(canLock)
    , m_shell(shell)
    , m_onLocked(std::move(onLocked))
    , m_write(new KeyedWrite(services, this))
{
    // Reads m_month and not the parameter, which was moved from in the initializer list.
    setObjectName(QStringLiteral("checklist-") + m_month.key());
    OrvApi *api = services.api;
    const int year = m_month.year;
    const int number = m_month.month;
    QPointer<MonthChecklistView> self(this);
    // The loader captures plain values and the builder a guarded pointer, so neither touches a
    // destroyed view; the builder then returns an empty widget.
    m_view = new AsyncView<MonthChecklist>(
        [api, year, number] { return api->monthChecklist(year, number); },
        [self](const MonthChecklist &list, std::function<void()>) -> QWidget * {
            return self ? self->build(list) : new QWidget;
        });
    auto *column = lay::column(this);
    column->addWidget(m_view);
    // build leaves the checks slot empty and the form's visibility unset, so each render has to be
    // followed by refreshDerived.
    connect(m_view, &AsyncViewBase::rendered, this, &MonthChecklistView::refreshDerived);
}

MonthChecklistView::~MonthChecklistView() = default;

// Builds the fixed parts for freshly loaded data. What the user typed lives in m_reason and m_ack,
// not in the widgets, so it survives a rebuild. The parts that depend on state are filled in later
// by refreshDerived.
QWidget *MonthChecklistView::build(const MonthChecklist &list)
{
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kXl);
    m_checksSlot = lay::column(column);
    // These pointers still refer to the previous body. They are cleared so that refreshDerived
    // does not try to take the old panel out of the new slot, and so that without the right to
    // lock it finds no form parts and skips them.
    m_checks = nullptr;
    m_ackCheck = nullptr;
    m_reasonHint = nullptr;
    m_reasonEdit = nullptr;
    m_errorBanner = nullptr;
    m_lockButton = nullptr;
    if (m_canLock) {
        auto *form = new QWidget;
        auto *f = new QVBoxLayout(form);
        f->setContentsMargins(Space::kXxl, Space::kXl, Space::kXxl, Space::kXl);
        f->setSpacing(10);
        f->addWidget(new TextLine(orv::tr("month.lock.title"), Tx::panelTitle()));
        auto *text = new PlainLabel(orv::tr("month.lock.text"));
        text->setTextStyle(Tx::bodyMuted());
        text->setWordWrap(true);
        f->addWidget(text);
        f->addWidget(new TextLine(orv::tr("month.lock.reason"), Tx::fieldLabel()));
        auto *reason = new QPlainTextEdit;
        reason->setObjectName(QStringLiteral("month-reason"));
        reason->setPlaceholderText(orv::tr("day.comment.placeholder"));
        // The saved text is put in before textChanged is connected, so restoring it does not run
        // setReason in the middle of the build.
        reason->setPlainText(m_reason);
        // Room for three lines plus 16 px: a line spacing of 17 gives a height of 67.
        reason->setFixedHeight(reason->fontMetrics().lineSpacing() * 3 + 16);
        connect(reason, &QPlainTextEdit::textChanged, this, [this, reason] { setReason(reason->toPlainText()); });
        m_reasonEdit = reason;
        f->addWidget(reason);
        auto *hint = new TextLine(orv::tr("month.lock.reason.hint"), Tx::caption());
        m_reasonHint = hint;
        f->addWidget(hint);
        auto *ack = new QCheckBox(orv::tr("month.ack"));
        ack->setObjectName(QStringLiteral("month-ack"));
        // Set before toggled is connected, for the same reason as the text above.
        ack->setChecked(m_ack);
        connect(ack, &QCheckBox::toggled, this, [this](bool on) { setAcknowledged(on); });
        m_ackCheck = ack;
        f->addWidget(ack);
        auto *error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
        error->setObjectName(QStringLiteral("month-error"));
        m_errorBanner = error;
        f->addWidget(error);
        auto *bottom = new QHBoxLayout;
        if (list.blockers >= 1) {
            auto *blocked = new TextLine(orv::tr("month.blocked", {{"n", QString::number(list.blockers)}}),
                                         Tx::bodyStrong().withColor(Pal::negativeText()));
            blocked->setObjectName(QStringLiteral("month-blocked"));
            bottom->addWidget(blocked);
        }
        bottom->addStretch(1);
        // Created without a press handler; refreshDerived attaches one when canSubmit allows it.
        m_lockButton = Btn::primary(orv::tr("month.lock"), {.icon = Glyph::Padlock, .key = QStringLiteral("month-lock")});
        bottom->addWidget(m_lockButton);
        f->addLayout(bottom);
        auto *panel = new Panel(form);
        panel->setObjectName(QStringLiteral("month-lock-form"));
        column->addWidget(panel);
    }
    return body;
}

// Counts the loaded checks together with those of the last refusal, so a warning that first came
// up in a refused lock also asks for the acknowledgement. False until data has loaded.
bool MonthChecklistView::warningsPresent() const
{
    const auto &list = m_view->data();
    return list && monthWarningsPresent(*list, m_refusal.value_or(std::vector<PeriodCheck>()));
}

// The single condition for locking, used for the button and again in lock(). It needs the right,
// loaded data, a KeyedWrite that accepts exactly this payload, and canLockMonth agreeing on the
// checks, the acknowledgement and the reason.
bool MonthChecklistView::canSubmit() const
{
    const auto &list = m_view->data();
    return m_canLock && list && m_write->accepts(lockPayload(m_month, m_ack, ecmaTrimmed(m_reason).toString())) &&
           canLockMonth(*list, warningsPresent(), m_ack, m_reason);
}

bool MonthChecklistView::isBusy() const
{
    return m_write->isBusy();
}

// Brings everything that depends on the state in line with it. Call it after any change to the
// reason, the acknowledgement, the error, the refusal or the write. It does nothing before data
// has loaded, and each form part is tested because the form may not have been built.
void MonthChecklistView::refreshDerived()
{
    const auto &list = m_view->data();
    if (!list)
        return;
    if (m_checksSlot) {
        if (m_checks) {
            m_checksSlot->removeWidget(m_checks);
            // Hidden at once because deleteLater acts when control returns to the event loop;
            // until then the old panel would show beside the new one.
            m_checks->hide();
            m_checks->deleteLater();
        }
        QPointer<MonthChecklistView> self(this);
        auto *panel = new PeriodChecksPanel(orv::tr("month.checks", {{"month", lockMonthTitle(m_month)}}), list->checks,
                                            m_refusal, [self](const PeriodCheck &c) {
                                                if (self)
                                                    self->openCheck(c);
                                            });
        panel->setObjectName(QStringLiteral("month-checks"));
        m_checks = panel;
        m_checksSlot->addWidget(panel);
    }
    const bool warnings = warningsPresent();
    // The acknowledgement and the hint about the reason matter when there are warnings, so both
    // are hidden otherwise.
    if (m_ackCheck)
        m_ackCheck->setVisible(warnings);
    if (m_reasonHint)
        m_reasonHint->setVisible(warnings);
    if (m_errorBanner) {
        m_errorBanner->setVisible(m_error.has_value());
        m_errorBanner->setText(m_error.value_or(QString()));
    }
    // After an unclear lock only the same lock may go again.
    const bool editable = !m_write->inputsLocked();
    if (m_reasonEdit)
        m_reasonEdit->setEnabled(editable);
    if (m_ackCheck)
        m_ackCheck->setEnabled(editable);
    if (m_lockButton) {
        m_lockButton->setBusy(m_write->isBusy());
        // The handler is replaced on every refresh, so a button whose conditions no longer hold
        // loses its action.
        if (canSubmit())
            m_lockButton->setOnPressed([this] { lock(); });
        else
            m_lockButton->setOnPressed({});
    }
}

// Serves both callers from code and the edit's own textChanged. m_reason is set first, and the
// edit is written only when it differs: otherwise setPlainText would signal again without end and
// throw the cursor back to the start at each key.
void MonthChecklistView::setReason(const QString &text)
{
    m_reason = text;
    if (m_reasonEdit && m_reasonEdit->toPlainText() != text)
        m_reasonEdit->setPlainText(text);
    refreshDerived();
}

// setChecked emits toggled and enters this method a second time; by then the box matches the
// value, so the recursion ends there.
void MonthChecklistView::setAcknowledged(bool ack)
{
    m_ack = ack;
    if (m_ackCheck && m_ackCheck->isChecked() != ack)
        m_ackCheck->setChecked(ack);
    refreshDerived();
}

// A check for which monthCheckLink finds no target does nothing when clicked.
void MonthChecklistView::openCheck(const PeriodCheck &check)
{
    const std::optional<CheckLink> link = monthCheckLink(check, m_month.year, m_month.month);
    if (link && m_shell)
        m_shell->open(link->section, link->filter);
}

void MonthChecklistView::lock()
{
    if (canSubmit())
        spawn(runLock(), "lock a month");
}

// Asks for confirmation, then sends. The view may be destroyed while the dialog is open, so self
// is tested before any member is used. The reason and the acknowledgement are read after the
// answer, in lockConfirmed.
QCoro::Task<> MonthChecklistView::runLock()
{
    QPointer<MonthChecklistView> self(this);
    const QString title = orv::tr("month.lock.confirm.title", {{"month", lockMonthTitle(m_month)}});
    const bool confirmed = co_await confirmDialog(this, title, orv::tr("month.lock.confirm.text"), orv::tr("month.lock"), false);
    if (!self || !confirmed)
        co_return;
    co_await lockConfirmed();
}

// Sends the lock and handles its outcomes. The values are copied first so that the payload and the
// request describe the same lock and the request does not depend on this view.
QCoro::Task<> MonthChecklistView::lockConfirmed()
{
    QPointer<MonthChecklistView> self(this);
    const int year = m_month.year;
    const int month = m_month.month;
    const bool ack = m_ack;
    const QString reason = ecmaTrimmed(m_reason).toString();
    OrvApi *api = m_services.api;
    auto call = [api, year, month, ack, reason](WriteKey key) { return api->lockMonth(year, month, ack, std::move(key), reason); };
    // send is called before refreshDerived, so the button and the fields are set from the state of
    // the write after the call, not before it. The answer is awaited after that.
    auto sending = m_write->send(lockPayload(m_month, ack, reason), std::move(call));
    m_error.reset();
    refreshDerived();
    const WriteAnswer<PeriodLockResult> answer = co_await std::move(sending);
    // self is tested first: after the wait the view may be gone, and a skipped write has no
    // outcome to show.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done) {
        Toast::show(this, lockedDoneText(m_month, *answer.value));
        refreshDerived();
        if (m_onLocked) {
            // The callback leads to afterLock, which drops this checklist. The copy outlives that,
            // and nothing of the view is used after the call.
            const auto done = m_onLocked;
            done();
        }
        co_return;
    }
    // An answer shown as an approval is not an error, so m_error stays empty then. Otherwise the
    // text goes to the banner and the checks of a refusal join the panel.
    if (!answer.showApproval(this)) {
        m_error = answer.text();
        takeRefusal(answer, m_refusal);
    }
    // Shows the error right away, without waiting for the reload. The reload then fetches the
    // month's current checks, and the view has to be tested again after it.
    refreshDerived();
    co_await m_view->reload();
    if (self)
        refreshDerived();
}

// --- The unlock request.

UnlockDialog::UnlockDialog(QWidget *context, Services &services, int year, int month, QStringList impact)
    : OrvDialog(context, orv::tr("month.unlock.title", {{"month", monthTitle(year, month)}}))
    , m_api(services.api)
    , m_year(year)
    , m_month(month)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("unlock-dialog"));
    setFixedWidth(500);
    auto *text = new PlainLabel(orv::tr("month.unlock.text"));
    text->setTextStyle(Tx::body());
    text->setWordWrap(true);
    content()->addWidget(text);
    // With no impact list the banner names the requested month itself, so it is never left without
    // a month.
    const QString months = impact.isEmpty() ? monthTitle(year, month) : impact.join(QStringLiteral(", "));
    auto *banner = new InfoBanner(orv::tr("month.unlock.impact", {{"months", months}}), Tone::Warning, Glyph::Padlock);
    banner->setObjectName(QStringLiteral("unlock-impact"));
    content()->addWidget(banner);
    content()->addWidget(new TextLine(orv::tr("month.unlock.reason") + QStringLiteral(" *"), Tx::fieldLabel()));
    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(QStringLiteral("unlock-reason"));
    m_reason->setPlaceholderText(orv::tr("month.unlock.reason.hint"));
    const int line = m_reason->fontMetrics().lineSpacing();
    // The field can grow from two to four lines: with a line spacing of 17, from 50 to 84 px.
    m_reason->setMinimumHeight(line * 2 + 16);
    m_reason->setMaximumHeight(line * 4 + 16);
    content()->addWidget(m_reason);
    m_error = new TextLine(QString(), Tx::caption().withColor(Pal::negativeText()));
    m_error->setObjectName(QStringLiteral("unlock-error"));
    content()->addWidget(m_error);
    m_cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("unlock-cancel")});
    m_send = Btn::primary(orv::tr("month.unlock.send"), {.icon = Glyph::ArrowForward, .key = QStringLiteral("unlock-send")});
    addAction(m_cancel);
    addAction(m_send);
    // Has to come after both buttons and the reason field exist, since refresh uses them without
    // testing for null.
    refresh();
    m_reason->setFocus();
}

QString UnlockDialog::errorText() const
{
    return m_error->text();
}

bool UnlockDialog::isBusy() const
{
    return m_write->isBusy();
}

// While the write is busy both buttons lose their actions, so neither a second request nor a
// cancel can start from them. The reason is made read-only rather than disabled, which leaves its
// text selectable.
void UnlockDialog::refresh()
{
    const bool busy = m_write->isBusy();
    m_reason->setReadOnly(m_write->inputsLocked());
    m_send->setBusy(busy);
    m_send->setOnPressed(busy ? std::function<void()>() : [this] { send(); });
    m_cancel->setOnPressed(busy ? std::function<void()>() : [this] { reject(); });
}

void UnlockDialog::send()
{
    if (!m_write->isBusy())
        spawn(runSend(), "request a month unlock");
}

QCoro::Task<> UnlockDialog::runSend()
{
    QPointer<UnlockDialog> self(this);
    const QString reason = ecmaTrimmed(m_reason->toPlainText()).toString();
    // The length is taken after trimming, so "  abc  " counts as 3 and is refused here without a
    // request, while "abcde" passes. The message is the one known for the REASON_REQUIRED code.
    if (reason.size() < 5) {
        m_error->setText(ApiError::known(QStringLiteral("REASON_REQUIRED")).value_or(QString()));
        co_return;
    }
    OrvApi *api = m_api;
    const int year = m_year;
    const int month = m_month;
    auto call = [api, year, month, reason](WriteKey key) { return api->requestUnlock(year, month, std::move(key), reason); };
    // The reason alone is enough as the payload, because the year and the month are fixed for the
    // life of the dialog.
    auto sending = m_write->send(reason, std::move(call));
    m_error->setText(QString());
    refresh();
    const WriteAnswer<void> answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Approval) {
        // The id is stored before m_onPending runs, so the callback can already rely on it.
        m_approvalId = answer.approval->id;
        if (m_onPending)
            m_onPending();
        // The approval is shown over the host and not over this dialog, which closes just below.
        if (QWidget *context = host())
            answer.showApproval(context);
    }
    // A direct success and a request waiting for approval both end as Accepted, and runUnlock
    // reloads the year for either.
    if (answer.end == WriteEnd::Done || answer.end == WriteEnd::Approval) {
        done(QDialog::Accepted);
        co_return;
    }
    // On other outcomes the dialog stays open with the typed reason, so the user can try again.
    m_error->setText(answer.text());
    refresh();
}

// --- The year.

MonthLockView::MonthLockView(Services &services, ShellController *shell, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_year(kitEnvOf(services).todayDate().year())
{
    setObjectName(QStringLiteral("month-lock"));
    auto *column = lay::column(this, Space::kXl);
    QPointer<MonthLockView> self(this);
    m_stepper = new YearStepper(
        m_year,
        [self](int year) {
            if (self)
                self->setYear(year);
        },
        kitEnvOf(services).todayDate().year());
    m_stepper->setObjectName(QStringLiteral("month-year"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_stepper);
    bar->addStretch(1);
    column->addLayout(bar);
    OrvApi *api = services.api;
    m_view = new AsyncView<PeriodYear>(
        [api, self] { return api->periodYear(self ? self->m_year : 2000); },
        [self](const PeriodYear &year, std::function<void()>) -> QWidget * {
            return self ? self->buildYear(year) : new QWidget;
        },
        {.reloadKey = m_year});
    m_view->setObjectName(QStringLiteral("month-view"));
    column->addWidget(m_view);
    m_checklistSlot = lay::column(column);
    column->addStretch(1);
    connect(m_view, &AsyncViewBase::rendered, this, &MonthLockView::syncChecklist);
    // At the firm's new year the stepper reaches it; the year moves to it only when nobody reads the
    // page then.
    FirmDayWatch::follow(this, [self](const QDate &) {
        if (!self)
            return;
        const int year = kitEnvOf(self->m_services).todayDate().year();
        self->m_stepper->setLatestYear(year);
        // A day change while the page is visible counts as a choice of the shown year, so later
        // changes leave it alone. A hidden page showing 2030, never stepped by the user, moves to
        // 2031 at the new year.
        if (self->isVisible())
            self->m_yearChosen = true;
        if (!self->m_yearChosen && year != self->m_year) {
            self->setYear(year);
            // setYear marks the year as chosen by the user. This move was automatic, so the mark
            // is taken back and the next new year can be followed too.
            self->m_yearChosen = false;
        }
    });
}

MonthLockView::~MonthLockView() = default;

// Without a session there is no right to lock.
bool MonthLockView::canLock() const
{
    return m_services.session &&
           m_services.session->caps().flag(QStringLiteral("period_close"), QStringLiteral("can_lock_month"));
}

QCoro::Task<> MonthLockView::reload()
{
    return m_view->reload();
}

void MonthLockView::setYear(int year)
{
    m_yearChosen = true;
    m_year = year;
    // The stepper shows the year whose months stand below it.
    m_stepper->setYear(year);
    // The selection belongs to the old year. Clearing it lets syncChecklist remove the open
    // checklist at once, without waiting for the new data.
    m_selected.reset();
    m_view->setReloadKey(year);
    syncChecklist();
}

// A second tap on the selected month closes it. The cards are refilled to move the highlight, and
// syncChecklist then swaps the checklist.
void MonthLockView::toggle(const QString &key)
{
    if (m_selected == key)
        m_selected.reset();
    else
        m_selected = key;
    fillCards();
    syncChecklist();
}

void MonthLockView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grid is rebuilt when the number of columns changes, not at each pixel of a resize.
    if (monthColumns(width()) != m_columns)
        fillCards();
}

QWidget *MonthLockView::buildYear(const PeriodYear &year)
{
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kL);
    InfoBanner *until = year.lockedUntil
                            ? new InfoBanner(orv::tr("month.lockedUntil", {{"date", Fmt::date(*year.lockedUntil)}}),
                                             Tone::Violet, Glyph::Padlock)
                            : new InfoBanner(orv::tr("month.lockedUntil.none"), Tone::Info, Glyph::Padlock);
    until->setObjectName(QStringLiteral("lock-until"));
    column->addWidget(until);
    if (year.pendingUnlock) {
        const qint64 id = year.pendingUnlock->approvalId;
        // The button holds its own guarded pointer to the shell, so it does not need this view.
        QPointer<ShellController> shell = m_shell;
        auto *open = Btn::secondary(orv::tr("appr.open"), {.dense = true, .key = QStringLiteral("pending-open"),
                                                         .onPressed = [shell, id] {
                                                             if (shell)
                                                                 shell->openApproval(id);
                                                         }});
        auto *pending = new InfoBanner(orv::tr("month.pendingUnlock", {{"subject", readableText(year.pendingUnlock->subject)},
                                                                       {"id", QString::number(id)}}),
                                       Tone::Warning, Glyph::Hourglass, open);
        pending->setObjectName(QStringLiteral("pending-unlock"));
        column->addWidget(pending);
    }
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("month-cards"));
    m_cardsHost = cards;
    column->addWidget(cards);
    // Zero marks the new host as unfilled: should fillCards return early, the next resize sees a
    // different column count and tries again.
    m_columns = 0;
    fillCards();
    return body;
}

// Rebuilds all cards from the loaded year. It runs for a new body, a changed selection and a
// changed column count, and does nothing without a host or data.
void MonthLockView::fillCards()
{
    QWidget *host = m_cardsHost;
    const auto &data = m_view->data();
    if (!host || !data)
        return;
    m_columns = monthColumns(width());
    // The call can come from a tap on one of these cards, so they must outlive the current event;
    // deleteLater allows that.
    for (QObject *child : host->children())
        if (child->isWidgetType())
            static_cast<QWidget *>(child)->deleteLater();
    // A widget can have just one layout, so the old one goes at once, before the new grid is
    // created. Deleting a layout does not delete the widgets in it.
    delete host->layout();
    auto *grid = lay::grid(host, Space::kL);
    for (int c = 0; c < m_columns; ++c)
        grid->setColumnStretch(c, 1);
    const bool right = canLock();
    const bool pending = data->pendingUnlock.has_value();
    QPointer<MonthLockView> self(this);
    int i = 0;
    for (const PeriodMonth &m : data->months) {
        const QString key = m.key();
        const bool open = m.status == MonthStatus::Open;
        const bool selected = open && m_selected == key;
        std::function<void()> tap;
        // Each open month can be tapped, also without the right to lock; its checklist then
        // appears without the form.
        if (open)
            tap = [self, key] {
                if (self)
                    self->toggle(key);
            };
        auto *card = new MonthCard(selected, tap);
        card->setObjectName(QStringLiteral("month-") + key);
        auto *c = new QVBoxLayout(card);
        c->setContentsMargins(14, 12, 14, 12);
        c->setSpacing(Space::kS);
        auto *head = new QHBoxLayout;
        head->addWidget(new TextLine(monthTitle(m.year, m.month), Tx::bodyStrong()), 1);
        const auto [label, tone] = monthStatus(m.status);
        auto *pill = new StatusPill(orv::tr(label.toStdString()), tone, false, true);
        pill->setObjectName(QStringLiteral("month-status-") + key);
        head->addWidget(pill);
        c->addLayout(head);
        QString line;
        switch (m.status) {
        case MonthStatus::Locked:
            line = orv::tr("month.card.locked", {{"by", m.lockedBy && !m.lockedBy->isEmpty() ? *m.lockedBy : QStringLiteral("—")},
                                                 {"at", m.lockedAt ? Fmt::date(*m.lockedAt) : QStringLiteral("—")}});
            break;
        case MonthStatus::Open:
            line = orv::tr("month.card.open");
            break;
        case MonthStatus::Current:
            line = orv::tr("month.card.current");
            break;
        case MonthStatus::Future:
            line = orv::tr("month.card.future");
            break;
        }
        auto *text = new PlainLabel(line);
        text->setTextStyle(Tx::caption());
        text->setWordWrap(true);
        // Limits the text to two lines plus 2 px, which keeps a long name from stretching the
        // card: 36 px at a line spacing of 17.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
        c->addWidget(text);
        // While an unlock request is pending, no month of the year offers another one.
        if (m.status == MonthStatus::Locked && m.canRequestUnlock && right && !pending) {
            // The numbers are copied because m refers into the loaded data, which a reload can
            // replace before the button is pressed.
            const int y = m.year, mo = m.month;
            c->addWidget(Btn::secondary(orv::tr("month.unlock"), {.dense = true,
                                                                 .icon = Glyph::Padlock,
                                                                 .key = QStringLiteral("month-unlock-") + key,
                                                                 .onPressed =
                                                                     [self, y, mo] {
                                                                         if (self)
                                                                             self->requestUnlock(y, mo);
                                                                     }}),
                         0, Qt::AlignLeft);
        }
        if (open && m.canLock && right) {
            c->addWidget(Btn::ghost(orv::tr(selected ? "month.hideCheck" : "month.check"),
                                    {.dense = true, .key = QStringLiteral("month-check-") + key, .onPressed = tap}),
                         0, Qt::AlignLeft);
        }
        c->addStretch(1);
        // Fills row by row: with 3 columns the card with index 7 goes to row 2, column 1, both
        // counted from 0.
        grid->addWidget(card, i / m_columns, i % m_columns);
        ++i;
    }
}

// Makes the checklist match the selection and the loaded data. A checklist for the same month is
// kept, so a reload does not lose a typed reason.
void MonthLockView::syncChecklist()
{
    const auto &data = m_view->data();
    std::optional<PeriodMonth> month;
    // After a change of year the view can still hold the previous year's data, so the data's key
    // has to match m_year before its months are trusted to answer the selection.
    if (data && m_selected && m_view->dataKey() == QVariant(m_year))
        for (const PeriodMonth &m : data->months)
            if (m.key() == *m_selected && m.status == MonthStatus::Open)
                month = m;
    // The right year is loaded but the selected month is missing or no longer open, so the
    // selection is dropped and the cards are redrawn without the highlight.
    if (!month && data && m_view->dataKey() == QVariant(m_year) && m_selected) {
        m_selected.reset();
        fillCards();
    }
    if (m_checklist && (!month || m_checklist->month().key() != month->key())) {
        m_checklistSlot->removeWidget(m_checklist);
        m_checklist->hide();
        m_checklist->deleteLater();
        m_checklist = nullptr;
    }
    if (month && !m_checklist) {
        QPointer<MonthLockView> self(this);
        m_checklist = new MonthChecklistView(m_services, *month, canLock(), m_shell, [self] {
            if (self)
                spawn(self->afterLock(), "reload the year after a lock");
        });
        m_checklistSlot->addWidget(m_checklist);
    }
}

// Closes the checklist before the reload, so the form of the month just locked does not stay on
// screen meanwhile. The capabilities are refreshed last, once the year is up to date.
QCoro::Task<> MonthLockView::afterLock()
{
    QPointer<MonthLockView> self(this);
    m_selected.reset();
    syncChecklist();
    co_await m_view->reload();
    if (!self)
        co_return;
    if (m_services.session)
        co_await m_services.session->refreshCapabilities();
}

void MonthLockView::requestUnlock(int year, int month)
{
    spawn(runUnlock(year, month), "request a month unlock");
}

// Opens the unlock dialog and waits for it without blocking the event loop. The coroutine owns the
// dialog, which therefore lives until the method ends.
QCoro::Task<> MonthLockView::runUnlock(int year, int month)
{
    QPointer<MonthLockView> self(this);
    QStringList impact;
    // Without loaded data the list stays empty, and the dialog falls back to the requested month.
    if (const auto &data = m_view->data())
        for (const auto &[y, m] : unlockImpact(data->months, year, month))
            impact << monthTitle(y, m);
    auto dialog = std::make_unique<UnlockDialog>(this, m_services, year, month, impact);
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (!self || result != QDialog::Accepted)
        co_return;
    // The reload brings in the new state, such as the pending request, which buildYear shows as a
    // banner.
    co_await m_view->reload();
}

} // namespace orv
