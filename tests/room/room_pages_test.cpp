/*
 * Runs the path from the camera check to a live room and out again against a fake meetings API and
 * a scripted media client, then checks where the media plugin path comes from. The first test
 * joins through the prejoin page, waits for the room page to take its place, leaves as the program
 * does on exit and closes the pages. The steps are asynchronous, so each one waits in settle for
 * its result before the next starts.
 */
#include "room/scripted_room.h"
#include "screens/meetings/room/meeting_prejoin_screen.h"
#include "screens/meetings/room/meeting_room_screen.h"
#include "screens/meetings/room/room_pages.h"
#include "widgets/modal_place.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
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
    // Hands out the same client on each call, so the log read at the end belongs to the client the
    // room used.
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
    // The flag comes in as a parameter because parameters are kept in the coroutine frame, while
    // captures would live in the lambda object.
    auto run = [](bool *flag) -> QCoro::Task<void> {
        co_await leaveOpenRoomsForExit();
        *flag = true;
    };
    auto task = run(&left);
    ASSERT_TRUE(settle([&] { return left; }));
    EXPECT_EQ(api.leaves, QList<qint64>{5});
    EXPECT_EQ(client->log->alive, 0);
    place->closeAll();
    // Deferred deletes are sent by hand, since plain event processing may hold them back and the
    // closed room page would still count as open.
    EXPECT_TRUE(settle([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !roomPageOpen();
    }));
    EXPECT_EQ(api.leaves.size(), 1) << "closing after the exit leave sends no second leave";
}

// The media plugin is native code: it is looked for only where the user says (the environment) or
// where the program is installed, never in a folder fixed when the program was built.
TEST(RoomPages, ThePluginComesOnlyFromTheUsersChoiceOrBesideTheProgram)
{
    const QByteArray saved = qgetenv("ORV_WEBROOM_PLUGIN");
    QTemporaryDir dir;
    // No such file is created in the temporary folder, so the path given by the user must come
    // back as it is, without an existence check.
    const QString named = dir.filePath(QStringLiteral("liborv_webroom.so"));
    qputenv("ORV_WEBROOM_PLUGIN", named.toLocal8Bit());
    EXPECT_EQ(webRoomPluginPath(), named);

    qunsetenv("ORV_WEBROOM_PLUGIN");
    const QString found = webRoomPluginPath();
    // An empty path is a valid result here: no plugin is installed beside the program.
    if (!found.isEmpty()) {
        const QDir program(QCoreApplication::applicationDirPath());
        const QStringList allowed{QFileInfo(program.path()).canonicalFilePath(),
                                  QFileInfo(program.filePath(QStringLiteral("plugins"))).canonicalFilePath(),
                                  QFileInfo(program.filePath(QStringLiteral("../plugins"))).canonicalFilePath()};
        EXPECT_TRUE(allowed.contains(QFileInfo(QFileInfo(found).absolutePath()).canonicalFilePath()))
            << found.toStdString();
    }
    // A null value means the variable was not set at the start; it then stays unset, as the test
    // has already removed it.
    if (!saved.isNull())
        qputenv("ORV_WEBROOM_PLUGIN", saved);
}

} // namespace room_pages_test
