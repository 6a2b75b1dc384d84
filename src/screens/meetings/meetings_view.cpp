/*
 * Keeps one page in step with two controllers, one for upcoming meetings and one for history,
 * which the view owns as child objects. A changed signal from either leads to render(), which
 * rebuilds the header, the tab buttons and the refusal panel, while the two tab pages stay alive
 * in a stack. User actions run the other way: they reach select(), reload() or join(), and the
 * loading they need runs in spawned coroutines. History is requested only once its tab is chosen,
 * and m_historyLoaded carries that fact to later reloads and to the refusal check.
 */
#include "screens/meetings/meetings_view.h"

#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/meetings/meet_kit.h"
#include "screens/meetings/meetings_controllers.h"
#include "screens/meetings/meetings_history_tab.h"
#include "screens/meetings/meetings_upcoming_tab.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meeting_routes.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"
#include "widgets/modal_place.h"
#include "widgets/page_header.h"
#include "widgets/state_box.h"
#include "widgets/tone.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orv {

namespace {

// The pointers are guarded because the view and its controllers can be destroyed while a load is
// awaited; they are tested again after the first wait. History starts only when the upcoming load
// has finished.
QCoro::Task<> viewReload(QPointer<MeetingsView> view, QPointer<UpcomingController> upcoming,
                         QPointer<HistoryController> history, bool silent, bool withHistory)
{
    if (!upcoming)
        co_return;
    auto first = upcoming->load(silent);
    co_await std::move(first);
    if (!view || !withHistory || !history)
        co_return;
    auto second = history->load();
    co_await std::move(second);
}

// The meeting is taken by value, so it lives in the coroutine's own frame even if a re-render
// meanwhile removes the card that started the join. The reload runs once the pre-join page is
// done, or at once when there is no watcher.
QCoro::Task<> viewJoin(QPointer<MeetingsView> view, QPointer<ModalPlace> place, MeetingsApi *api,
                       MeetingInfo meeting, QPointer<MeetingInviteWatcher> watcher)
{
    // Without the watcher there are neither meeting pages nor routes to open them on.
    if (watcher) {
        auto page =
            watcher->routes().openPrejoin(watcher->pages().preJoin, place, api, std::move(meeting), watcher);
        co_await std::move(page);
    }
    if (view)
        view->reload();
}

} // namespace

// A watcher that is not running is withheld from the upcoming controller, though m_watcher still
// keeps it for join().
MeetingsView::MeetingsView(MeetingsApi &api, MeetingInviteWatcher *watcher, int initialTab, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_watcher(watcher)
    , m_upcoming(new UpcomingController(api, watcher && watcher->running() ? watcher : nullptr, this))
    , m_history(new HistoryController(api, this))
    , m_tab(initialTab == 1 ? 1 : 0)
    , m_top(new QVBoxLayout)
    , m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("meetings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, 0);
    layout->setSpacing(14);
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(14);
    layout->addLayout(m_top);
    m_upcomingTab = new MeetingsUpcomingTab(*m_upcoming, [this](const MeetingInfo &m) { join(m); },
                                            [this] { select(1); });
    m_historyTab = new MeetingsHistoryTab(*m_history, api);
    // The order of insertion must match the tab numbers, since render() uses m_tab as the stack
    // index.
    m_pages->addWidget(m_upcomingTab);
    m_pages->addWidget(m_historyTab);
    layout->addWidget(m_pages, 1);
    // Takes the height the hidden tabs leave while meetings are refused.
    layout->addStretch(0);

    // Connected before the loads start, so a change signalled straight away already reaches
    // render().
    connect(m_upcoming, &UpcomingController::changed, this, &MeetingsView::render);
    connect(m_history, &HistoryController::changed, this, &MeetingsView::render);
    m_upcoming->start();
    if (m_tab == 1)
        loadHistory();
    render();
}

MeetingsView::~MeetingsView()
{
    // Both controllers still exist here: as children they are deleted later, by the base class
    // destructor.
    m_upcoming->dispose();
    m_history->dispose();
}

void MeetingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_actionsRegistered)
        return;
    // The flag is set only when a scope is found, so a show without one leaves the registration to
    // the next show.
    if (SectionActions *keys = SectionActionsScope::maybeOf(parentWidget() ? parentWidget() : this)) {
        keys->onRefresh.set(this, [this] { reload(); });
        m_actionsRegistered = true;
    }
}

bool MeetingsView::busy() const
{
    // Only the shown tab counts: a history load in progress does not disable the refresh button on
    // the upcoming tab.
    return m_tab == 1 ? m_history->loading() : m_upcoming->loading();
}

bool MeetingsView::isForbidden() const
{
    return m_upcoming->forbidden() || (m_historyLoaded && m_history->forbidden());
}

void MeetingsView::select(int tab)
{
    m_tab = tab == 1 ? 1 : 0;
    // The first visit to history loads it; later visits show what the controller already holds
    // until a reload.
    if (m_tab == 1 && !m_historyLoaded)
        loadHistory();
    render();
}

void MeetingsView::loadHistory()
{
    // Set before the load starts, so a select() that arrives while it runs does not start a second
    // one.
    m_historyLoaded = true;
    spawn(m_history->load(), "meetings history");
}

void MeetingsView::reload()
{
    // The upcoming load is asked to be silent once that controller reports itself loaded.
    spawn(viewReload(this, m_upcoming, m_history, m_upcoming->loaded(), m_historyLoaded), "meetings reload");
}

void MeetingsView::join(const MeetingInfo &meeting)
{
    if (meeting.status != MeetingStatus::Live)
        return;
    spawn(viewJoin(this, ModalPlace::of(this), &m_api, meeting, m_watcher), "meeting pre-join");
}

void MeetingsView::render()
{
    const bool forbidden = isForbidden();
    const bool isBusy = busy();
    // A click on one of these buttons can lead back here through select() or reload(), so the old
    // widgets must outlive the call: they are hidden at once and deleted later by the event loop.
    // m_header needs no reset because it is replaced below on every path.
    for (QWidget *old : {m_header, m_forbidden, m_tabs}) {
        if (old) {
            m_top->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    m_forbidden = nullptr;
    m_tabs = nullptr;

    std::vector<QWidget *> actions;
    if (!forbidden && m_tab == 0 && m_upcoming->error() && m_upcoming->loaded()) {
        auto *stale = new MeetPill(orv::tr("meet.offlineStale"), meetcolor::red(), Glyph::CloudOff);
        stale->setObjectName(QStringLiteral("meetings-stale"));
        actions.push_back(stale);
    }
    auto *refresh = new IconBtn(Glyph::Refresh, orv::tr("btn.refresh") + QStringLiteral(" (F5)"),
                                {.key = QStringLiteral("meetings-refresh"), .onPressed = [this] { reload(); }});
    refresh->setEnabled(!isBusy);
    actions.push_back(refresh);
    m_header = new PageHeader(orv::tr("meet.title"), orv::tr("meet.subtitle"), actions);
    m_top->addWidget(m_header);

    // This branch returns before the tab row is built, so m_tabs stays null and the pages stay
    // hidden until a render without refusal shows them again.
    if (forbidden) {
        auto *retry = Btn::secondary(orv::tr("btn.retry"), {.dense = true, .icon = Glyph::Refresh,
                                                       .key = QStringLiteral("meetings-retry"),
                                                       .onPressed = [this] { reload(); }});
        retry->setEnabled(!isBusy);
        auto *box = new StateBox(Glyph::Padlock, orv::tr("meet.forbidden"), orv::tr("meet.forbidden.hint"), retry,
                                 Tone::Warning);
        m_forbidden = new MeetCard(box, 24);
        m_forbidden->setObjectName(QStringLiteral("meetings-forbidden"));
        m_forbidden->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_top->addWidget(m_forbidden);
        m_pages->hide();
        return;
    }

    m_tabs = new QWidget;
    auto *row = lay::row(m_tabs, Space::kM);
    const int liveCount = int(m_upcoming->live().size());
    const QStringList labels{orv::tr("meet.tab.upcoming"), orv::tr("meet.tab.history")};
    for (int i = 0; i < 2; ++i) {
        BtnArgs args{.icon = i == 0 ? Glyph::Calendar : Glyph::History,
                     .key = QStringLiteral("meetings-tab-") + QString::number(i),
                     .onPressed = [this, i] { select(i); }};
        auto *segment = i == m_tab ? Btn::primary(labels[i], args) : Btn::secondary(labels[i], args);
        segment->setAccessibleDescription(i == m_tab ? QStringLiteral("selected") : QString());
        row->addWidget(segment);
        if (i == 0) {
            // A live count takes precedence over the total: with 2 live among 5 meetings the badge
            // speaks of 2, with none live it shows 5, and with no meetings there is no badge.
            if (liveCount > 0) {
                auto *badge = new MeetPill(orv::tr("meet.tab.live", {{QStringLiteral("n"), liveCount}}),
                                           meetcolor::green(), std::nullopt, true);
                badge->setObjectName(QStringLiteral("meetings-tab-badge"));
                row->addWidget(badge);
            } else if (!m_upcoming->meetings().empty()) {
                auto *badge = new MeetPill(QString::number(m_upcoming->meetings().size()), meetcolor::blue(),
                                           std::nullopt, true);
                badge->setObjectName(QStringLiteral("meetings-tab-badge"));
                row->addWidget(badge);
            }
        }
    }
    row->addStretch(1);
    m_top->addWidget(m_tabs);
    m_pages->setCurrentIndex(m_tab);
    m_pages->show();
}

} // namespace orv
