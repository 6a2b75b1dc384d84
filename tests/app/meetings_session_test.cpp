#include "app_rig.h"

#include "api/models/meetings.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meeting_pages.h"
#include "services/meetings/meeting_routes.h"
#include "services/meetings/meetings_hub.h"
#include "session/idle_watcher.h"
#include "widgets/modal_place.h"

#include <gtest/gtest.h>

namespace meetings_session_test {

using namespace orv;
using test::AppRig;

// The window runs the invitation watcher while unlocked, a call in progress keeps the idle lock
// away, and the lock stops the watcher and closes the meeting pages.
TEST(MeetingsSession, ACallKeepsTheUserActiveAndTheLockClosesTheMeetingPages)
{
    AppRig rig;
    rig.unlock();
    ASSERT_EQ(rig.key(), QStringLiteral("shell"));
    MeetingsHub &hub = rig.entry->services().meetings.get();
    EXPECT_TRUE(hub.watcher().running());

    auto *room = hub.routes().route(new QWidget, QStringLiteral("room"));
    rig.root().modalPlace()->showPage(room);
    hub.routes().setActiveMeetingId(41);

    IdleWatcher *idle = rig.root().idleWatcher();
    ASSERT_NE(idle, nullptr);
    rig.clock.advanceMs(301 * 1000);
    idle->check();
    test::drain();
    EXPECT_EQ(rig.stage(), SessionStage::Unlocked);

    hub.routes().clearActiveMeetingId(41);
    rig.clock.advanceMs(301 * 1000);
    idle->check();
    test::drain();
    EXPECT_EQ(rig.stage(), SessionStage::Locked);
    EXPECT_FALSE(hub.watcher().running());
    EXPECT_EQ(rig.root().modalPlace()->pageCount(), 0);
    EXPECT_EQ(hub.routes().livePages(), 0);
}

// Two windows in one process (two tests, say) each keep their own call and their own meeting pages:
// the call in one keeps only that one's session awake, and the other's lock closes only its own pages.
TEST(MeetingsSession, TwoWindowsKeepTheirOwnCallAndPages)
{
    AppRig calling;
    calling.unlock();
    AppRig idle;
    idle.unlock();
    ASSERT_EQ(calling.stage(), SessionStage::Unlocked);
    ASSERT_EQ(idle.stage(), SessionStage::Unlocked);
    MeetingsHub &callingHub = calling.entry->services().meetings.get();
    MeetingsHub &idleHub = idle.entry->services().meetings.get();
    ASSERT_NE(&callingHub, &idleHub);

    calling.root().modalPlace()->showPage(callingHub.routes().route(new QWidget, QStringLiteral("room")));
    callingHub.routes().setActiveMeetingId(41);
    idle.root().modalPlace()->showPage(idleHub.routes().route(new QWidget, QStringLiteral("prejoin")));
    EXPECT_FALSE(idleHub.routes().callInProgress());

    // Both rigs read the process clock, which the rig made last set.
    idle.clock.advanceMs(301 * 1000);
    for (AppRig *rig : {&calling, &idle}) {
        ASSERT_NE(rig->root().idleWatcher(), nullptr);
        rig->root().idleWatcher()->check();
    }
    test::drain();
    EXPECT_EQ(calling.stage(), SessionStage::Unlocked) << "its own call keeps it awake";
    EXPECT_EQ(idle.stage(), SessionStage::Locked) << "the other window's call is not its own";
    EXPECT_EQ(idleHub.routes().livePages(), 0);
    EXPECT_EQ(idle.root().modalPlace()->pageCount(), 0);
    EXPECT_EQ(callingHub.routes().livePages(), 1) << "another window's lock leaves this call's pages";
    EXPECT_EQ(calling.root().modalPlace()->pageCount(), 1);
    EXPECT_EQ(callingHub.routes().activeMeetingId(), 41);
}

// The program gives the meetings services it makes the room's pre-join page; the pages go with the
// services, so no route reaches services that no longer exist.
TEST(MeetingsSession, TheProgramGivesTheMeetingsServicesTheRoomPages)
{
    AppRig rig;
    rig.unlock();
    MeetingsHub &hub = rig.entry->services().meetings.get();
    const MeetingPages::PreJoinFactory &preJoin = hub.watcher().pages().preJoin;
    ASSERT_TRUE(bool(preJoin));
    MeetingInfo meeting;
    meeting.id = 7;
    meeting.rawTitle = QStringLiteral("Haftalik yigʻilish");
    std::unique_ptr<QWidget> page(preJoin(hub.api(), meeting, &hub.watcher()));
    EXPECT_NE(page, nullptr);
}

} // namespace meetings_session_test
