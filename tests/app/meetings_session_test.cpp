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

    auto *room = MeetingRoutes::route(new QWidget, QStringLiteral("room"));
    rig.root().modalPlace()->showPage(room);
    MeetingRoutes::setActiveMeetingId(41);

    IdleWatcher *idle = rig.root().idleWatcher();
    ASSERT_NE(idle, nullptr);
    rig.clock.advanceMs(301 * 1000);
    idle->check();
    test::drain();
    EXPECT_EQ(rig.stage(), SessionStage::Unlocked);

    MeetingRoutes::clearActiveMeetingId(41);
    rig.clock.advanceMs(301 * 1000);
    idle->check();
    test::drain();
    EXPECT_EQ(rig.stage(), SessionStage::Locked);
    EXPECT_FALSE(hub.watcher().running());
    EXPECT_EQ(rig.root().modalPlace()->pageCount(), 0);
    EXPECT_EQ(MeetingRoutes::livePages(), 0);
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
