#include "screens/meetings/room/room_pages.h"

#include "api/models/meetings.h"
#include "widgets/modal_place.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QPointer>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace orv {

namespace {

// Stands in for the media client when the plugin is missing: every connect and every source list
// fails, and the room shows its "connect failed" end.
class UnavailableRoom final : public MediaRoom
{
public:
    QCoro::Task<void> connectTo(QString, QString) override
    {
        throw std::runtime_error("media client unavailable");
        co_return;
    }
    QCoro::Task<void> setMicrophoneEnabled(bool) override { co_return; }
    QCoro::Task<void> setCameraEnabled(bool) override { co_return; }
    QCoro::Task<void> setScreenShareEnabled(bool, std::optional<ScreenShareOptions>) override { co_return; }
    QCoro::Task<void> disconnectRoom() override { co_return; }
    QCoro::Task<void> dispose() override { co_return; }
    std::optional<MediaParticipant> localParticipant() const override { return std::nullopt; }
    QList<MediaParticipant> remoteParticipants() const override { return {}; }
    QWidget *createVideoView(const QString &, bool, bool, QWidget *) override { return nullptr; }
};

class UnavailableClient final : public MediaRoomClient
{
public:
    std::unique_ptr<MediaRoom> createRoom(const MediaRoomOptions &) override
    {
        return std::make_unique<UnavailableRoom>();
    }
    QCoro::Task<QList<CaptureSource>> captureSources(QSize) override
    {
        throw std::runtime_error("media client unavailable");
        co_return {};
    }
};

} // namespace

namespace {

std::vector<QPointer<MeetingRoomScreen>> &openRooms()
{
    static std::vector<QPointer<MeetingRoomScreen>> rooms;
    std::erase_if(rooms, [](const QPointer<MeetingRoomScreen> &r) { return r.isNull(); });
    return rooms;
}

} // namespace

QString webRoomPluginPath()
{
    const QString fromEnv = qEnvironmentVariable("ORV_WEBROOM_PLUGIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Native code is loaded only from where the program is installed (beside it, or in the plugins
    // folder of its installation) or from where the user says. A folder named at build time is never
    // searched: on another machine anyone may be able to create it.
    const QString base = QCoreApplication::applicationDirPath();
    const QStringList places{base + QStringLiteral("/plugins"), base + QStringLiteral("/../plugins"), base};
    for (const QString &dir : places) {
        for (const QString &name : {QStringLiteral("liborv_webroom.so"), QStringLiteral("orv_webroom.dll")}) {
            const QFileInfo file(QDir(dir).filePath(name));
            if (file.exists())
                return file.absoluteFilePath();
        }
    }
    return {};
}

std::shared_ptr<MediaRoomClient> loadMediaRoomClient()
{
    static std::weak_ptr<MediaRoomClient> cached;
    if (auto client = cached.lock())
        return client;
    std::shared_ptr<MediaRoomClient> client;
    const QString path = webRoomPluginPath();
    if (!path.isEmpty()) {
        // The loader stays loaded for the rest of the process: the engine's threads outlive the room.
        auto *loader = new QPluginLoader(path, QCoreApplication::instance());
        if (auto *plugin = qobject_cast<MediaRoomClientPlugin *>(loader->instance()))
            client = plugin->makeClient(QString());
        else
            qWarning("media room plugin: %s", qUtf8Printable(loader->errorString()));
    }
    if (!client)
        client = std::make_shared<UnavailableClient>();
    cached = client;
    return client;
}

RoomEnv defaultRoomEnv()
{
    RoomEnv env;
    env.client = [] { return loadMediaRoomClient(); };
    return env;
}

QWidget *makeMeetingRoomPage(OrvMeetingsApi &api, const MeetingInfo &meeting, const CallStartOptions &options,
                             RoomEnv env)
{
    auto *room = new MeetingRoomScreen(api, meeting, options, std::move(env));
    openRooms().emplace_back(room);
    return room;
}

QWidget *makePrejoinPage(OrvMeetingsApi &api, const MeetingInfo &meeting, std::optional<QString> userName,
                         RoomEnv roomEnv)
{
    PrejoinEnv env;
    env.userName = std::move(userName);
    OrvMeetingsApi *apiRef = &api;
    env.openRoom = [apiRef, roomEnv](QWidget *prejoin, const MeetingInfo &m,
                                     const CallStartOptions &options) {
        ModalPlace *place = ModalPlace::of(prejoin);
        if (!place)
            return;
        place->showPage(makeMeetingRoomPage(*apiRef, m, options, roomEnv));
        place->closePage(prejoin);
    };
    env.back = [](QWidget *prejoin) { ModalPlace::finishPage(prejoin); };
    return new MeetingPrejoinScreen(api, meeting, std::move(env));
}

QCoro::Task<void> leaveOpenRoomsForExit()
{
    const std::vector<QPointer<MeetingRoomScreen>> rooms = openRooms();
    for (const QPointer<MeetingRoomScreen> &room : rooms) {
        if (room)
            co_await room->leaveForExit();
    }
}

bool roomPageOpen()
{
    return !openRooms().empty();
}

} // namespace orv
