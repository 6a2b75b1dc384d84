#include "room/scripted_room.h"
#include "screens/meetings/room/meeting_prejoin_screen.h"
#include "screens/meetings/room/meeting_room_screen.h"
#include "screens/meetings/room/room_pages.h"
#include "widgets/modal_place.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace room_pages_test {

using namespace orv;
using namespace orv::test;

TEST(RoomPages, JoiningReplacesTheCheckByTheRoomAndExitLeavesTheCall)
{
    QWidget root;
    root.resize(1366, 800);
    auto *place = new ModalPlace(&root);
    root.show();
    FakeMeetingsApi api;
    MeetingInfo meeting;
    meeting.id = 5;
    meeting.status = MeetingStatus::Live;
    meeting.requireCamera = false;
    auto client = std::make_shared<ScriptedMediaClient>();
    RoomEnv env;
    env.client = [client] { return client; };
    QWidget *prejoin = makePrejoinPage(api, meeting, QStringLiteral("Aziz"), env);
    place->showPage(prejoin);
    auto *check = qobject_cast<MeetingPrejoinScreen *>(prejoin);
    ASSERT_TRUE(check);
    check->join();
    ASSERT_TRUE(settle([&] { return qobject_cast<MeetingRoomScreen *>(place->topPage()) != nullptr; }));
    EXPECT_EQ(place->pageCount(), 1) << "the check is gone";
    auto *room = qobject_cast<MeetingRoomScreen *>(place->topPage());
    ASSERT_TRUE(settle([&] { return room->viewState().phase == CallPhase::Connected; }));
    EXPECT_TRUE(roomPageOpen());

    bool left = false;
    auto run = [](bool *flag) -> QCoro::Task<void> {
        co_await leaveOpenRoomsForExit();
        *flag = true;
    };
    auto task = run(&left);
    ASSERT_TRUE(settle([&] { return left; }));
    EXPECT_EQ(api.leaves, QList<qint64>{5});
    EXPECT_EQ(client->log->alive, 0);
    place->closeAll();
    settle([] { return false; }, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(roomPageOpen());
    EXPECT_EQ(api.leaves.size(), 1) << "closing after the exit leave sends no second leave";
}

} // namespace room_pages_test
