/*
 * Checks the meetings section against a fake API, from the controllers that load data, through the
 * tabs that draw it, to the view that holds them. A test sets the fake's onMine or onHistory
 * handler, starts a load, waits for it or drains the event loop, and then reads the recorded calls
 * or finds widgets by object name. A handler has to be in place before the load that should see
 * it. Where dates or countdowns matter, a fake clock set to kNow is created first.
 */
#include "fake_meetings_api.h"
#include "l10n/tr.h"
#include "screens/meetings/meet_kit.h"
#include "screens/meetings/meeting_history_detail.h"
#include "screens/meetings/meetings_controllers.h"
#include "screens/meetings/meetings_history_tab.h"
#include "screens/meetings/meetings_upcoming_tab.h"
#include "screens/meetings/meetings_view.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meeting_routes.h"
#include "session/app_prefs.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "widgets/btn.h"
#include "widgets/period/range_dialog.h"
#include "widgets/text_line.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace meetings_section_test {

using namespace orv;
using namespace orv::test;

const QDateTime kNow(QDate(2026, 3, 15), QTime(7, 0), QTimeZone::utc());

// Runs pending events several times over, because handling one can queue another. processEvents
// leaves deferred deletions undone, so a test that needs replaced widgets gone has to flush those
// itself.
void drain()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// Builds a history answer. The page count rounds up and is at least 1: 45 in total at 20 a page
// gives (45 + 19) / 20 = 3, and a total of 0 gives 1. perPage is the divisor and must not be 0.
// The number of rows is independent of the total, and the ids start at 100, so three rows are 100,
// 101 and 102.
MeetingHistoryPage pageOf(qint64 page, qint64 perPage, qint64 total, qint64 rows)
{
    MeetingHistoryPage p;
    p.page = page;
    p.perPage = perPage;
    p.total = total;
    p.totalPages = std::max<qint64>(1, (total + perPage - 1) / perPage);
    for (qint64 i = 0; i < rows; ++i) {
        MeetingHistoryRow r;
        r.meetingId = 100 + i;
        r.rawTitle = QStringLiteral("Row %1").arg(i);
        r.result = MeetingResult::Attended;
        p.rows << r;
    }
    return p;
}

TEST(HistoryController, TheLatestLoadWinsAndEndsTheLoading)
{
    FakeMeetingsApi api;
    HistoryController history(api);
    Gate slow, fast;
    // The first request waits on slow and the second on fast, so opening fast first makes the
    // answers arrive in the reverse order of the requests.
    api.historyGates = {&slow, &fast};
    api.onHistory = [](const MeetingHistoryQuery &q) { return pageOf(q.page, q.perPage, 45, 5); };
    auto first = history.setResult(MeetingResult::Late);
    auto second = history.setResult(MeetingResult::Missed);
    fast.open();
    QCoro::waitFor(std::move(second));
    // The first request is still held at its gate here, yet the loading state has to end with the
    // newest answer.
    EXPECT_FALSE(history.loading());
    ASSERT_TRUE(history.page());
    slow.open();
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(history.query().result, MeetingResult::Missed);
    EXPECT_FALSE(history.loading());
    EXPECT_EQ(api.queries.size(), 2u);
}

TEST(HistoryController, PagesAreClampedAndFiltersKeepWhatTheyShould)
{
    FakeClock clock(kNow);
    FakeMeetingsApi api;
    HistoryController history(api);
    // Before any page arrived, every page number gives page 1.
    QCoro::waitFor(history.goToPage(4));
    EXPECT_EQ(api.queries.back().page, 1);

    api.onHistory = [](const MeetingHistoryQuery &q) { return pageOf(q.page, q.perPage, 100, 20); };
    QCoro::waitFor(history.load());
    // At 20 rows a page, 100 rows make 5 pages, so 0 is raised to 1, 99 is lowered to 5 and 3
    // passes unchanged.
    for (const auto &[asked, got] : {std::pair{0, 1}, std::pair{99, 5}, std::pair{3, 3}}) {
        QCoro::waitFor(history.goToPage(asked));
        EXPECT_EQ(api.queries.back().page, got) << asked;
    }

    // The controller stands on page 3 when the filters change. Reading just the last query shows
    // that the period set first survives the two later changes, and that the page has gone back to
    // 1.
    QCoro::waitFor(history.setPeriod(HistoryPeriod::ThisMonth));
    QCoro::waitFor(history.setPerPage(50));
    QCoro::waitFor(history.setResult(std::nullopt));
    const MeetingHistoryQuery q = api.queries.back();
    EXPECT_EQ(q.from, QDate(2026, 3, 1));
    EXPECT_EQ(q.to, QDate(2026, 3, 15));
    EXPECT_EQ(q.perPage, 50);
    EXPECT_EQ(q.page, 1);
    EXPECT_FALSE(q.result);

    // A custom period chosen without dates sends no bounds, and the dates of the month chosen
    // before must not linger in the query.
    QCoro::waitFor(history.setPeriod(HistoryPeriod::Custom));
    EXPECT_FALSE(api.queries.back().from);
    EXPECT_FALSE(api.queries.back().to);
}

TEST(HistoryController, RangesOfThePeriodsCrossYearEnds)
{
    struct Case
    {
        HistoryPeriod period;
        QDate today;
        std::optional<DateRange> range;
    };
    // The day is passed in, so no fake clock is needed. Last month is the whole calendar month, up
    // to 29 February in a leap year. Three months means the current one and the two before: 10
    // January 2026 goes back to 1 November 2025.
    const std::vector<Case> cases{
        {HistoryPeriod::LastMonth, {2024, 3, 15}, DateRange{{2024, 2, 1}, {2024, 2, 29}}},
        {HistoryPeriod::LastMonth, {2026, 1, 10}, DateRange{{2025, 12, 1}, {2025, 12, 31}}},
        {HistoryPeriod::Last3Months, {2026, 1, 10}, DateRange{{2025, 11, 1}, {2026, 1, 10}}},
        {HistoryPeriod::ThisMonth, {2026, 3, 15}, DateRange{{2026, 3, 1}, {2026, 3, 15}}},
        {HistoryPeriod::ThisYear, {2026, 3, 15}, DateRange{{2026, 1, 1}, {2026, 3, 15}}},
        {HistoryPeriod::All, {2026, 3, 15}, std::nullopt},
        {HistoryPeriod::Custom, {2026, 3, 15}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryController::rangeFor(c.period, c.today), c.range) << historyPeriodName(c.period).toStdString();
}

TEST(UpcomingController, OnARunningWatcherItLoadsOnceThenFollowsThePolls)
{
    FakeClock clock(kNow);
    FakeMeetingsApi api;
    AppPrefs prefs;
    MeetingRoutes routes;
    MeetingInviteWatcher watcher(api, routes, &prefs);
    watcher.setAlertSound([] {});
    QCoro::waitFor(watcher.start([] { return nullptr; }, [] {}));
    // Starting the watcher may already have called the API, so the record is cleared to count just
    // what the controller asks for.
    api.calls.clear();

    UpcomingController upcoming(api, &watcher);
    upcoming.start();
    drain();
    EXPECT_EQ(api.calls.count(QStringLiteral("mine")), 1);
    EXPECT_EQ(api.calls.count(QStringLiteral("history")), 1);
    EXPECT_FALSE(upcoming.polling());

    api.onMine = [] {
        return std::vector<MeetingInfo>{meetingAt(2, MeetingStatus::Scheduled, kNow.addSecs(600)),
                                        meetingAt(1, MeetingStatus::Live, kNow.addSecs(-60)),
                                        meetingAt(3, MeetingStatus::Scheduled, kNow.addSecs(60)),
                                        meetingAt(4, MeetingStatus::Ended, kNow.addSecs(-6000))};
    };
    // The watcher's tick makes the second request for the meetings, and its answer reaches the
    // controller without another request. All four meetings are kept, but the ended one is in
    // neither list, and the one starting in 60 seconds comes before the one in 600.
    QCoro::waitFor(watcher.tick());
    EXPECT_EQ(upcoming.meetings().size(), 4u);
    ASSERT_EQ(upcoming.live().size(), 1u);
    ASSERT_EQ(upcoming.upcoming().size(), 2u);
    EXPECT_EQ(upcoming.upcoming()[0].id, 3);
    EXPECT_EQ(api.calls.count(QStringLiteral("mine")), 2);

    // Without a running watcher it polls on its own.
    UpcomingController alone(api, nullptr);
    alone.start();
    EXPECT_TRUE(alone.polling());
    drain();
}

TEST(MeetingsHistoryTab, PageWindowAndPagerText)
{
    using W = std::vector<qint64>;
    // A 0 stands for a gap between page numbers. Ten pages are cut down to seven entries with the
    // first and last page kept; seven pages fit whole and need no gap.
    EXPECT_EQ(MeetingsHistoryTab::pageWindow(1, 10), (W{1, 2, 3, 4, 5, 0, 10}));
    EXPECT_EQ(MeetingsHistoryTab::pageWindow(5, 10), (W{1, 0, 4, 5, 6, 0, 10}));
    EXPECT_EQ(MeetingsHistoryTab::pageWindow(10, 10), (W{1, 0, 6, 7, 8, 9, 10}));
    EXPECT_EQ(MeetingsHistoryTab::pageWindow(3, 7), (W{1, 2, 3, 4, 5, 6, 7}));

    FakeMeetingsApi api;
    // The fake answers page 3 whatever is asked, so the text has to come from the answer. With 20
    // a page the first row is 2 * 20 + 1 = 41, and the last is 45, since the total ends before 60.
    api.onHistory = [](const MeetingHistoryQuery &) { return pageOf(3, 20, 45, 5); };
    HistoryController history(api);
    MeetingsHistoryTab tab(history, api);
    tab.resize(1200, 800);
    QCoro::waitFor(history.goToPage(3));
    drain();
    auto *text = tab.findChild<TextLine *>(QStringLiteral("pager-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), tr("meet.pager", {{QStringLiteral("a"), 41}, {QStringLiteral("b"), 45}, {QStringLiteral("t"), 45}}));
}

TEST(MeetingsHistoryTab, EmptyFailedAndStaleStates)
{
    FakeMeetingsApi api;
    HistoryController history(api);
    MeetingsHistoryTab tab(history, api);
    tab.resize(1200, 800);

    api.onHistory = [](const MeetingHistoryQuery &) -> MeetingHistoryPage {
        throw ApiError(QStringLiteral("SERVER"), QStringLiteral("Down"), 500);
    };
    // No page has arrived yet, so the failure has no rows to keep on screen and the error state is
    // expected.
    QCoro::waitFor(history.load());
    drain();
    EXPECT_NE(tab.findChild<QWidget *>(QStringLiteral("history-error")), nullptr);

    api.onHistory = [](const MeetingHistoryQuery &q) { return pageOf(q.page, q.perPage, 0, 0); };
    QCoro::waitFor(history.setResult(MeetingResult::Late));
    drain();
    auto *empty = tab.findChild<MeetStateMessage *>(QStringLiteral("history-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), tr("meet.hist.emptyFiltered"));

    api.onHistory = [](const MeetingHistoryQuery &q) { return pageOf(q.page, q.perPage, 3, 3); };
    QCoro::waitFor(history.setResult(std::nullopt));
    api.onHistory = [](const MeetingHistoryQuery &) -> MeetingHistoryPage {
        throw ApiError(QStringLiteral("SERVER"), QStringLiteral("Down"), 500);
    };
    QCoro::waitFor(history.load());
    drain();
    // The rows of the last good page stay under the refresh-failed strip.
    EXPECT_NE(tab.findChild<QWidget *>(QStringLiteral("history-refresh-failed")), nullptr);
    EXPECT_NE(tab.findChild<QWidget *>(QStringLiteral("history-row-102")), nullptr);
}

// The custom range of the history offers the days from 1 January 2024 on, under the history's own
// texts; cancelling changes nothing.
TEST(MeetingsHistoryTab, TheCustomRangeStartsIn2024)
{
    FakeMeetingsApi api;
    HistoryController history(api);
    MeetingsHistoryTab tab(history, api);
    tab.resize(1200, 800);
    tab.show();
    api.onHistory = [](const MeetingHistoryQuery &q) { return pageOf(q.page, q.perPage, 3, 3); };
    QCoro::waitFor(history.load());
    drain();
    auto *chip = tab.findChild<QWidget *>(QStringLiteral("period-custom"));
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    drain();
    auto *dialog = qobject_cast<RangeDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->earliest(), QDate(2024, 1, 1));
    EXPECT_EQ(dialog->fromCalendar()->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(dialog->windowTitle(), tr("meet.period.pick"));
    auto *confirm = dialog->findChild<Btn *>(QStringLiteral("dialog-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->label(), tr("meet.period.select"));
    // This is one day before the earliest day, and the dialog must not take it as the start.
    dialog->pickFrom(QDate(2023, 12, 31));
    EXPECT_GE(dialog->from(), QDate(2024, 1, 1));
    QTest::mouseClick(dialog->findChild<Btn *>(QStringLiteral("dialog-cancel")), Qt::LeftButton);
    drain();
    EXPECT_NE(history.period(), HistoryPeriod::Custom);
}

TEST(MeetingHistoryDetail, TheRecordingOpensOnlyWhenItsAddressIsHttps)
{
    FakePlatform platform;
    FakeMeetingsApi api;
    MeetingHistoryRow row;
    row.meetingId = 9;
    row.hasRecording = true;
    row.canViewRecording = true;
    QWidget context;
    struct Case
    {
        QString address;
        bool opened;
    };
    const std::vector<Case> cases{
        {QStringLiteral("https://media.example/rec/9"), true},
        {QStringLiteral("http://media.example/rec/9"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https:///no-host"), false},
    };
    for (const Case &c : cases) {
        // The platform is shared by the cases, so what an earlier one opened is cleared. The
        // dialog is new for each case, which keeps an old error text from counting.
        platform.opened.clear();
        api.onRecording = [a = c.address] { return a; };
        MeetingHistoryDetailDialog dialog(&context, row, api);
        QCoro::waitFor(dialog.openRecording());
        EXPECT_EQ(!platform.opened.isEmpty(), c.opened) << c.address.toStdString();
        EXPECT_EQ(dialog.errorText().isEmpty(), c.opened) << c.address.toStdString();
        EXPECT_FALSE(dialog.opening());
    }

    api.onRecording = []() -> QString { throw ApiError(QStringLiteral("NO_RECORDING"), QStringLiteral("No recording"), 404); };
    MeetingHistoryDetailDialog dialog(&context, row, api);
    QCoro::waitFor(dialog.openRecording());
    EXPECT_EQ(dialog.errorText(), ApiError(QStringLiteral("NO_RECORDING"), QStringLiteral("No recording"), 404).userMessage());
}

TEST(MeetingsView, RefusalTurnsTheSectionIntoTheForbiddenPanel)
{
    FakeClock clock(kNow);
    FakeMeetingsApi api;
    // The view starts loading without being told to, so the refusal has to be set up before it is
    // built.
    api.onMine = []() -> std::vector<MeetingInfo> { throw ApiError(QStringLiteral("FORBIDDEN"), QString(), 403); };
    MeetingsView view(api, nullptr);
    view.resize(1200, 800);
    drain();
    EXPECT_TRUE(view.upcoming().forbidden());
    EXPECT_NE(view.findChild<QWidget *>(QStringLiteral("meetings-forbidden")), nullptr);
    EXPECT_FALSE(view.historyLoaded());
}

TEST(MeetingsView, LiveMeetingsJoinAndScheduledCountDown)
{
    FakeClock clock(kNow);
    FakeMeetingsApi api;
    auto live = meetingAt(1, MeetingStatus::Live, kNow.addSecs(-600));
    // The start is 899 seconds ahead of kNow. Five seconds later 894 are left, and after 20 more
    // minutes the start is 306 seconds past.
    auto soon = meetingAt(2, MeetingStatus::Scheduled, kNow.addSecs(14 * 60 + 59));
    api.onMine = [live, soon] { return std::vector<MeetingInfo>{live, soon}; };
    MeetingsView view(api, nullptr);
    view.resize(1300, 800);
    drain();
    auto *join = view.findChild<Btn *>(QStringLiteral("join-1"));
    ASSERT_NE(join, nullptr);
    EXPECT_TRUE(join->isEnabled());
    auto *disabledJoin = view.findChild<Btn *>(QStringLiteral("join-2"));
    ASSERT_NE(disabledJoin, nullptr);
    EXPECT_FALSE(disabledJoin->isEnabled());
    auto *countdown = view.findChild<TextLine *>(QStringLiteral("countdown-2"));
    ASSERT_NE(countdown, nullptr);
    const QString before = countdown->text();
    // Within the same look the countdown moves in place.
    clock.advanceMs(5000);
    view.findChild<MeetingsUpcomingTab *>()->tickClocks();
    // The label found earlier is read again without a new lookup, so this holds if the tick
    // changed its text and did not build a new card.
    EXPECT_NE(countdown->text(), before);
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("upcoming-2")), countdown->parentWidget()->parentWidget());

    // Past its start the card is drawn again, amber, with the overdue text.
    clock.advanceMs(20 * 60 * 1000);
    view.findChild<MeetingsUpcomingTab *>()->tickClocks();
    // The redraw leaves the old card to deferred deletion. Until that is flushed, findChild could
    // still return the old card or its label; afterwards the earlier pointer is no longer valid,
    // hence the new lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    countdown = view.findChild<TextLine *>(QStringLiteral("countdown-2"));
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->text(), tr("meet.overdue"));
    auto *card = view.findChild<MeetCard *>(QStringLiteral("upcoming-2"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->border().rgb(), meetcolor::amber().rgb());
    EXPECT_EQ(api.calls.count(QStringLiteral("mine")), 1);

    view.select(1);
    drain();
    EXPECT_TRUE(view.historyLoaded());
}

TEST(MeetingsView, RefreshIsSilentOnceLoadedAndReloadsTheHistoryOnlyAfterItWasOpened)
{
    FakeClock clock(kNow);
    FakeMeetingsApi api;
    MeetingsView view(api, nullptr);
    drain();
    ASSERT_TRUE(view.upcoming().loaded());
    const qsizetype historyCalls = api.calls.count(QStringLiteral("history")); // the month summary
    view.reload();
    // Checked before the events run, while the reload is still under way; after drain the loading
    // state would have ended anyway.
    EXPECT_FALSE(view.upcoming().loading());
    drain();
    EXPECT_EQ(api.calls.count(QStringLiteral("mine")), 2);
    EXPECT_EQ(api.calls.count(QStringLiteral("history")), historyCalls);

    view.select(1);
    drain();
    view.reload();
    drain();
    EXPECT_EQ(api.calls.count(QStringLiteral("mine")), 3);
    // Opening the history makes one request and the reload another, which gives the two extra.
    EXPECT_EQ(api.calls.count(QStringLiteral("history")), historyCalls + 2);

    // A refusal of the history, once it was loaded, turns the section into the forbidden panel.
    api.onHistory = [](const MeetingHistoryQuery &) -> MeetingHistoryPage {
        throw ApiError(QStringLiteral("FORBIDDEN"), QString(), 403);
    };
    // The meetings still load here, so the forbidden panel has to come from the history's refusal.
    view.reload();
    drain();
    EXPECT_NE(view.findChild<QWidget *>(QStringLiteral("meetings-forbidden")), nullptr);
}

} // namespace meetings_section_test
