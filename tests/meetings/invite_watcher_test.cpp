/*
 * Checks which alerts the invite watcher raises from successive meeting lists, how often it polls,
 * and how it behaves across stop, reset and a change of user. Rig scripts the list the fake server
 * returns, runs one tick() to its end, and the test then reads the banners, the sound count, the
 * seen set and the period. That state carries over from poll to poll, so the order of polls within
 * a test matters. The last tests cover MeetingsHub's watcher and the MeetingRoutes bookkeeping of
 * open pages and the active call.
 */
#include "fake_meetings_api.h"
#include "screens/meetings/meeting_banners.h"
#include "services/meetings/meeting_pages.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meeting_routes.h"
#include "services/meetings/meetings_hub.h"
#include "session/app_prefs.h"
#include "support/fake_clock.h"
#include "widgets/modal_place.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>

namespace invite_watcher_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

// The fake clocks start here and the meetings' start times are offsets from it, so distances to a
// start are exact and do not depend on when the tests run.
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());

// The window's banner cards, as the program gives them.
MeetingPages withBanners(MeetingPages pages)
{
    // Replaces whatever banner factory the caller's pages had; the other pages pass through
    // unchanged.
    pages.banners = [] { return std::make_unique<MeetingBannerHost>(); };
    return pages;
}

// A window with its modal place, a scripted server and a watcher that counts its alert sounds.
struct Rig
{
    FakeClock clock{kNow};
    AppPrefs prefs;
    FakeMeetingsApi api;
    QWidget root;
    ModalPlace *place = new ModalPlace(&root);
    MeetingRoutes routes;
    // Declared after prefs, api and routes, which its constructor takes, so it is built after them
    // and destroyed before them. Keep this order when adding members.
    MeetingInviteWatcher watcher;
    int sounds = 0;

    explicit Rig(MeetingPages pages = {})
        : watcher(api, routes, &prefs, withBanners(std::move(pages)))
    {
        root.resize(1366, 800);
        watcher.setAlertSound([this] { ++sounds; });
    }

    void start()
    {
        // Blocks in an event loop until start() finishes, and start() includes a first poll. With
        // the default handler that poll sees an empty list, so it raises nothing.
        QCoro::waitFor(watcher.start([this] { return place; }, [] {}));
    }
    // The list stays installed as the server's answer after this poll, so a later start() or
    // tick() sees it again unless the test replaces it.
    void poll(std::vector<MeetingInfo> list)
    {
        api.onMine = [list] { return list; };
        QCoro::waitFor(watcher.tick());
    }
    // Topmost banner first, which is the one presented last. The result is also empty when there
    // is no banner host, so a test that cares about the difference checks banners() itself.
    std::vector<MeetingAlertKind> kinds() const
    {
        std::vector<MeetingAlertKind> out;
        if (watcher.banners())
            for (const MeetingAlert &a : watcher.banners()->alerts())
                out.push_back(a.kind);
        return out;
    }
    std::vector<qint64> ids() const
    {
        std::vector<qint64> out;
        if (watcher.banners())
            for (const MeetingAlert &a : watcher.banners()->alerts())
                out.push_back(a.meeting.id);
        return out;
    }
};

// Counts from the fixed kNow, not from the rig's clock, so advancing the clock brings the same
// start nearer. Negative seconds give a meeting that is past its start but still Scheduled.
MeetingInfo scheduledIn(qint64 id, qint64 seconds)
{
    return meetingAt(id, MeetingStatus::Scheduled, kNow.addSecs(seconds));
}

TEST(InviteWatcher, NewInvitationsGiveOneBannerEachUpToThreeAndOneGroupedBannerFromFour)
{
    {
        // Two hours ahead is well outside the reminder window, so only the invitation rule is at
        // work. Each block has its own Rig because seen ids and banners would carry over.
        Rig rig;
        rig.start();
        rig.poll({scheduledIn(1, 7200), scheduledIn(2, 7200), scheduledIn(3, 7200)});
        EXPECT_EQ(rig.kinds(), (std::vector{MeetingAlertKind::Invited, MeetingAlertKind::Invited,
                                            MeetingAlertKind::Invited}));
        EXPECT_EQ(rig.sounds, 3);
    }
    {
        Rig rig;
        // Key 0 is the one in use while no user key is set. With id 9 stored as seen, the meeting
        // 120 s ahead earns a reminder instead of joining the new ones.
        rig.prefs.setMeetingsSeen(0, {9});
        rig.start();
        // Four new ones, a live one and a seen one about to start, in one poll: the grouped banner is
        // presented first, so the other two stand above it.
        rig.poll({scheduledIn(1, 7200), scheduledIn(2, 7200), meetingAt(8, MeetingStatus::Live, kNow),
                  scheduledIn(3, 7200), scheduledIn(4, 7200), scheduledIn(9, 120)});
        const auto alerts = rig.watcher.banners()->alerts();
        ASSERT_EQ(alerts.size(), 3u);
        EXPECT_EQ(alerts[0].kind, MeetingAlertKind::Reminder);
        EXPECT_EQ(alerts[1].kind, MeetingAlertKind::Started);
        EXPECT_EQ(alerts[2].kind, MeetingAlertKind::Invited);
        // The four new meetings (1 to 4) share one banner, whose own meeting is the first of them;
        // live meeting 8 stays out of the batch.
        EXPECT_EQ(alerts[2].batch.size(), 4);
        EXPECT_EQ(alerts[2].meeting.id, 1);
    }
}

TEST(InviteWatcher, RemindersComeOnceInsideFiveMinutesAndNeverAfterAnInvitation)
{
    Rig rig;
    rig.prefs.setMeetingsSeen(0, {10, 11, 12});
    rig.start();
    // Seen meetings: 300 s ahead is reminded, 301 s ahead not yet, one that began a second ago not
    // at all. The new one 3 minutes ahead is an invitation only.
    rig.poll({scheduledIn(10, 300), scheduledIn(11, 301), scheduledIn(12, -1), scheduledIn(20, 180)});
    EXPECT_EQ(rig.ids(), (std::vector<qint64>{20, 10}));
    EXPECT_EQ(rig.kinds(), (std::vector{MeetingAlertKind::Invited, MeetingAlertKind::Reminder}));

    // The clock moves 2 s and the starts are also given 2 s earlier, so meeting 11, at kNow + 299
    // s, is 297 s ahead and now inside the five minutes.
    rig.clock.advanceMs(2000);
    // Emptied so that ids() shows only what the second poll presents: 10 has had its reminder and
    // 20 its invitation, so 11 stands alone.
    rig.watcher.banners()->clear();
    rig.poll({scheduledIn(10, 298), scheduledIn(11, 299), scheduledIn(12, -3), scheduledIn(20, 178)});
    EXPECT_EQ(rig.ids(), (std::vector<qint64>{11}));
    // Two sounds from the first poll and one from the second.
    EXPECT_EQ(rig.sounds, 3);
}

TEST(InviteWatcher, ALiveMeetingIsAnnouncedOnceUntilTheWatcherIsReset)
{
    Rig rig;
    rig.start();
    const auto live = meetingAt(5, MeetingStatus::Live, kNow.addSecs(-60));
    rig.poll({live});
    rig.poll({live});
    EXPECT_EQ(rig.sounds, 1);
    rig.watcher.resetState();
    EXPECT_TRUE(rig.watcher.meetings().empty());
    // Polls again with the same live list, so the second sound shows that the reset forgot the
    // announcement. It also left the watcher not running, since start() on a running one does not
    // poll.
    rig.start();
    EXPECT_EQ(rig.sounds, 2);
}

TEST(InviteWatcher, TheMeetingWhoseRoomIsOpenGetsNoStartedBannerNeitherNowNorAfter)
{
    Rig rig;
    rig.start();
    rig.routes.setActiveMeetingId(5);
    const auto live = meetingAt(5, MeetingStatus::Live, kNow.addSecs(-60));
    rig.poll({live});
    // The first poll already used up the announcement while the room was open, so leaving the room
    // does not bring a late banner.
    rig.routes.clearActiveMeetingId(5);
    rig.poll({live});
    EXPECT_EQ(rig.sounds, 0);
    EXPECT_TRUE(rig.watcher.seen().contains(5));
}

TEST(InviteWatcher, SeenIdsAreStoredAsTheLargestThreeHundredAscending)
{
    Rig rig;
    rig.start();
    std::vector<MeetingInfo> many;
    // Given in descending order, so the ascending result below comes from sorting and not from the
    // order of the list. Three days ahead keeps reminders out.
    for (qint64 id = 350; id >= 1; --id)
        many.push_back(scheduledIn(id, 86400 * 3));
    rig.poll(many);
    const QList<qint64> stored = rig.prefs.meetingsSeen(0);
    ASSERT_EQ(stored.size(), 300);
    // 350 ids cut to the largest 300 leave 51 to 350. The cut applies to the stored list only; the
    // set in memory keeps all 350.
    EXPECT_EQ(stored.first(), 51);
    EXPECT_EQ(stored.last(), 350);
    EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end()));
    EXPECT_EQ(rig.watcher.seen().size(), 350u);
}

TEST(InviteWatcher, PollPeriodFollowsNearnessAndRefusal)
{
    Rig rig;
    rig.start();
    EXPECT_EQ(rig.watcher.period(), MeetingInviteWatcher::kIdlePeriod);
    struct Case
    {
        const char *what;
        std::vector<MeetingInfo> list;
        std::chrono::seconds period;
    };
    // The edges fall on whole minutes: 959 s ahead counts as 15 minutes and is near, 960 s is 16
    // and idle; 3659 s after the start is still near, 3660 s is not. A live meeting is near
    // however long ago it began.
    const std::vector<Case> cases{
        {"live", {meetingAt(1, MeetingStatus::Live, kNow.addDays(-1))}, 5s},
        {"starts in 15 min 59 s", {scheduledIn(2, 15 * 60 + 59)}, 5s},
        {"starts in 16 min", {scheduledIn(3, 16 * 60)}, 15s},
        {"started 60 min 59 s ago", {scheduledIn(4, -(60 * 60 + 59))}, 5s},
        {"started 61 min ago", {scheduledIn(5, -61 * 60)}, 15s},
        {"nothing", {}, 15s},
    };
    for (const Case &c : cases) {
        rig.poll(c.list);
        EXPECT_EQ(rig.watcher.period(), c.period) << c.what;
    }

    // A live meeting first, so that the refusal has a list and a live count to clear.
    rig.poll({meetingAt(1, MeetingStatus::Live, kNow)});
    int forbiddenSignals = 0;
    QObject::connect(&rig.watcher, &MeetingInviteWatcher::forbiddenChanged, [&] { ++forbiddenSignals; });
    rig.api.onMine = []() -> std::vector<MeetingInfo> {
        throw ApiError(QStringLiteral("FORBIDDEN"), QStringLiteral("no"), 403);
    };
    // The refusal does not come out of tick() as an exception; it shows only in the watcher's
    // state and signal.
    QCoro::waitFor(rig.watcher.tick());
    EXPECT_TRUE(rig.watcher.forbidden());
    EXPECT_TRUE(rig.watcher.meetings().empty());
    EXPECT_EQ(rig.watcher.liveCount(), 0);
    EXPECT_EQ(rig.watcher.banners()->alerts().size(), 0u);
    EXPECT_EQ(rig.watcher.period(), MeetingInviteWatcher::kForbiddenPeriod);

    rig.poll({scheduledIn(7, 7200)});
    EXPECT_FALSE(rig.watcher.forbidden());
    EXPECT_EQ(rig.watcher.meetings().size(), 1u);
    EXPECT_EQ(rig.watcher.period(), MeetingInviteWatcher::kIdlePeriod);
    // One signal when the refusal begins and one when the next good answer ends it.
    EXPECT_EQ(forbiddenSignals, 2);
}

TEST(InviteWatcher, AFailureOtherThanRefusalChangesNothing)
{
    Rig rig;
    rig.start();
    rig.poll({meetingAt(1, MeetingStatus::Live, kNow)});
    int signals = 0;
    QObject::connect(&rig.watcher, &MeetingInviteWatcher::meetingsChanged, [&] { ++signals; });
    // Only the status varies. After each failure the list, the live count and the near period from
    // the last good poll must still stand, with no signal sent.
    for (int status : {0, 500, 401}) {
        rig.api.onMine = [status]() -> std::vector<MeetingInfo> {
            throw ApiError(QStringLiteral("NETWORK"), QString(), status);
        };
        QCoro::waitFor(rig.watcher.tick());
        EXPECT_EQ(rig.watcher.meetings().size(), 1u) << status;
        EXPECT_EQ(rig.watcher.liveCount(), 1) << status;
        EXPECT_FALSE(rig.watcher.forbidden()) << status;
        EXPECT_EQ(rig.watcher.period(), MeetingInviteWatcher::kNearPeriod) << status;
    }
    EXPECT_EQ(signals, 0);
}

TEST(InviteWatcher, StartWhileRunningOnlyRenewsTheActionsAndAPollAfterStopPresentsNothing)
{
    Rig rig;
    rig.start();
    rig.start();
    // The one call is the first start()'s own poll; the second start() adds none.
    EXPECT_EQ(rig.api.calls.count(QStringLiteral("mine")), 1);

    // A poll in flight when the watcher stops still takes the list, but neither schedules nor presents.
    rig.api.onMine = [] { return std::vector<MeetingInfo>{scheduledIn(3, 7200)}; };
    // tick() runs at once as far as the fake's timer and suspends there, so stop() lands between
    // the request and its answer.
    auto poll = rig.watcher.tick();
    rig.watcher.stop();
    QCoro::waitFor(std::move(poll));
    EXPECT_EQ(rig.watcher.meetings().size(), 1u);
    EXPECT_EQ(rig.watcher.period(), std::nullopt);
    EXPECT_EQ(rig.sounds, 0);
    // Not marked as seen, so its invitation is not used up by a poll that could not present it.
    EXPECT_FALSE(rig.watcher.seen().contains(3));
}

TEST(InviteWatcher, WithoutAWindowTheAlertsAreLostButTheirMeetingsStayMarked)
{
    Rig rig;
    // A null place stands for having no window: no banner host is made and no sound plays, yet
    // both ids are marked.
    QCoro::waitFor(rig.watcher.start([] { return nullptr; }, [] {}));
    rig.poll({scheduledIn(1, 7200), meetingAt(2, MeetingStatus::Live, kNow)});
    EXPECT_EQ(rig.sounds, 0);
    EXPECT_EQ(rig.watcher.banners(), nullptr);
    EXPECT_TRUE(rig.watcher.seen().contains(1));
    EXPECT_TRUE(rig.watcher.seen().contains(2));
}

// The hub on session changes: a lock keeps what the watcher has seen, another user resets it.
TEST(MeetingsHub, SameUserKeepsTheSeenSetAnotherUserStartsAfresh)
{
    FakeClock clock{kNow};
    AppPrefs prefs;
    prefs.setMeetingsSeen(7, {1});
    prefs.setMeetingsSeen(8, {2});
    auto owned = std::make_unique<FakeMeetingsApi>();
    // Taken before the move below: the hub then owns the fake, and the reference stays good for as
    // long as the hub keeps it.
    FakeMeetingsApi &api = *owned;
    MeetingsHub hub(std::move(owned), &prefs);
    MeetingInviteWatcher &w = hub.watcher();

    w.setUserKey(7);
    QCoro::waitFor(w.start([] { return nullptr; }, [] {}));
    EXPECT_TRUE(w.seen().contains(1));
    api.onMine = [] { return std::vector<MeetingInfo>{scheduledIn(3, 7200)}; };
    QCoro::waitFor(w.tick());
    EXPECT_TRUE(w.seen().contains(3));

    // A lock: stopped, not reset; unlocking again keeps the set.
    w.stop();
    EXPECT_FALSE(w.running());
    EXPECT_TRUE(w.seen().contains(3));

    // Another user: reset before the start, then that user's stored ids.
    w.resetState();
    w.setUserKey(8);
    // start() polls at once, so an answer still holding meeting 3 would mark it as seen for user 8
    // too and defeat the check below.
    api.onMine = [] { return std::vector<MeetingInfo>{}; };
    QCoro::waitFor(w.start([] { return nullptr; }, [] {}));
    EXPECT_FALSE(w.seen().contains(1));
    EXPECT_FALSE(w.seen().contains(3));
    EXPECT_TRUE(w.seen().contains(2));
}

TEST(MeetingRoutes, CloseAllClosesEveryMeetingPageAndIsIdempotent)
{
    QWidget root;
    auto *place = new ModalPlace(&root);
    MeetingRoutes routes;
    // Closing with no page open must do nothing, on the first call and when repeated.
    routes.closeAll();
    routes.closeAll();
    for (const char *name : {"prejoin", "room"}) {
        auto *page = routes.route(new QWidget, QString::fromLatin1(name));
        place->showPage(page);
    }
    EXPECT_EQ(place->pageCount(), 2);
    EXPECT_EQ(routes.livePages(), 2);
    routes.closeAll();
    // Checked without running the event loop, so the pages have to leave the place during
    // closeAll() itself.
    EXPECT_EQ(place->pageCount(), 0);
    routes.closeAll();
    EXPECT_EQ(place->pageCount(), 0);
    EXPECT_EQ(routes.livePages(), 0);
}

TEST(InviteWatcher, JoinOpensThePreJoinPageOfALiveMeetingElseTheSection)
{
    // Declared before the rig because the page factory holds a reference to it.
    QStringList pages;
    MeetingPages withPreJoin;
    withPreJoin.preJoin = [&pages](MeetingsApi &, const MeetingInfo &m, MeetingInviteWatcher *) {
        pages << m.rawTitle;
        return new QWidget;
    };
    Rig rig(withPreJoin);
    int sectionOpened = 0;
    QCoro::waitFor(rig.watcher.start([&rig] { return rig.place; }, [&] { ++sectionOpened; }));
    rig.watcher.openJoin(meetingAt(1, MeetingStatus::Live, kNow, QStringLiteral("live")));
    // An ended meeting has no room to join, so the section callback runs and the pre-join factory
    // is not called.
    rig.watcher.openJoin(meetingAt(2, MeetingStatus::Ended, kNow, QStringLiteral("ended")));
    EXPECT_EQ(pages, QStringList{QStringLiteral("live")});
    EXPECT_EQ(rig.place->pageCount(), 1);
    EXPECT_EQ(rig.place->topPage()->objectName(), QStringLiteral("meeting/prejoin"));
    EXPECT_EQ(sectionOpened, 1);

    rig.routes.closeAll();
    EXPECT_EQ(rig.place->pageCount(), 0);

    // Without a pre-join page the section opens instead.
    Rig bare;
    int bareSectionOpened = 0;
    QCoro::waitFor(bare.watcher.start([&bare] { return bare.place; }, [&] { ++bareSectionOpened; }));
    bare.watcher.openJoin(meetingAt(1, MeetingStatus::Live, kNow));
    EXPECT_EQ(bareSectionOpened, 1);
    EXPECT_EQ(bare.place->pageCount(), 0);
}

TEST(MeetingRoutes, TheActiveMeetingIsClearedOnlyByItsOwnRoom)
{
    MeetingRoutes routes;
    routes.setActiveMeetingId(4);
    // A room that closes late, after another call has taken over, must not end that call: clearing
    // 5 leaves 4 active.
    routes.clearActiveMeetingId(5);
    EXPECT_TRUE(routes.callInProgress());
    routes.clearActiveMeetingId(4);
    EXPECT_FALSE(routes.callInProgress());
}

} // namespace invite_watcher_test
