#include "api/models/meetings.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "room/scripted_room.h"
#include "screens/meetings/room/media_room_client.h"
#include "screens/meetings/room/meeting_room_screen.h"
#include "screens/meetings/room/room_pages.h"
#include "support/lang_guard.h"
#include "widgets/toast.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPluginLoader>
#include <QTcpServer>
#include <QWidget>
#include <cstdio>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The web engine (not instrumented) frees some of its objects with a sized delete of another size than
// the one it allocated them with; ASan reports that as a type mismatch deep inside the engine when a
// page closes. The check stays on everywhere else; only this program turns it off.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

namespace web_room_test {

using namespace orv;
using namespace orv::test;

// The real client: the plugin, its page, the bundled media client and the bridge.
// What the process has mapped and its resident memory in KiB.
bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The engine's own fake devices: two cameras ("fake_device_0", "fake_device_1"), microphones ("Fake
// Default Audio Input", "Fake Audio Input 1" and 2) and outputs ("Fake Default Audio Output", "Fake Audio
// Output 1" and 2), each with the engine's own ids, labels shown only after the permission. The engine
// reads its switches once, when it starts: before the first room of the process.
bool useFakeDevices()
{
    static const bool ready = [] {
        if (webEngineMapped())
            return qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
                .contains(u"use-fake-device-for-media-stream");
        QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
        if (flags.isEmpty())
            flags = QStringLiteral("--disable-gpu");
        flags += QStringLiteral(" --use-fake-device-for-media-stream=device-count=2");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.toUtf8());
        return true;
    }();
    return ready;
}

// What the page opened and plays, as the scripted room writes it into the page's title.
QJsonObject pageReport(MediaRoom *room)
{
    const QList<QObject *> children = room->findChildren<QObject *>();
    for (QObject *o : children)
        if (o->inherits("QWebEnginePage"))
            return QJsonDocument::fromJson(o->property("title").toString().toUtf8()).object();
    return {};
}

// The element playing the remote track `track`, if any.
QJsonObject audioOf(const QJsonObject &report, const QString &track)
{
    for (const QJsonValue &v : report.value(u"audio").toArray())
        if (!track.isEmpty() && v.toObject().value(u"track").toString() == track)
            return v.toObject();
    return {};
}

class WebRoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!useFakeDevices())
            GTEST_SKIP() << "the web engine of this process started without its fake devices";
        const QString path = webRoomPluginPath();
        if (path.isEmpty())
            GTEST_SKIP() << "the media room plugin is not built here (no Qt WebEngine)";
        static QPluginLoader *loader = new QPluginLoader(path);
        plugin = qobject_cast<MediaRoomClientPlugin *>(loader->instance());
        ASSERT_TRUE(plugin) << loader->errorString().toStdString();
    }
    static QString scriptedRoom()
    {
        QFile file(qEnvironmentVariable("ORV_SOURCE_DIR") +
                   QStringLiteral("/tests/room/data/scripted_room.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    template<typename T> static std::optional<T> run(QCoro::Task<T> task, int limitMs = 20000)
    {
        std::optional<T> result;
        std::optional<std::string> error;
        auto wrap = [](QCoro::Task<T> t, std::optional<T> *out,
                       std::optional<std::string> *err) -> QCoro::Task<void> {
            try {
                *out = co_await std::move(t);
            } catch (const std::exception &e) {
                *err = e.what();
            }
        };
        auto w = wrap(std::move(task), &result, &error);
        settle([&] { return result || error; }, limitMs);
        if (error)
            throw std::runtime_error(*error);
        return result;
    }
    static bool runVoid(QCoro::Task<void> task, std::string *error, int limitMs = 20000)
    {
        auto asBool = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        };
        try {
            return run(asBool(std::move(task)), limitMs).value_or(false);
        } catch (const std::exception &e) {
            *error = e.what();
            return false;
        }
    }

    MediaRoomClientPlugin *plugin = nullptr;
};

TEST_F(WebRoom, TheBridgeCarriesEveryCallAndEventOfAScriptedRoom)
{
    const QString script = scriptedRoom();
    ASSERT_FALSE(script.isEmpty()) << "ORV_SOURCE_DIR must point at the sources";
    auto client = plugin->makeClient(script);
    MediaRoomOptions options;
    std::unique_ptr<MediaRoom> room = client->createRoom(options);
    QStringList events;
    QObject::connect(room.get(), &MediaRoom::reconnecting, [&] { events << QStringLiteral("reconnecting"); });
    QObject::connect(room.get(), &MediaRoom::attemptingReconnect,
                     [&] { events << QStringLiteral("attempting"); });
    QObject::connect(room.get(), &MediaRoom::reconnected, [&] { events << QStringLiteral("reconnected"); });
    QObject::connect(room.get(), &MediaRoom::disconnected,
                     [&](const QString &reason) { events << QStringLiteral("disconnected ") + reason; });

    std::string error;
    ASSERT_TRUE(
        runVoid(room->connectTo(QStringLiteral("wss://media.example.uz"), QStringLiteral("tok")), &error))
        << error;
    ASSERT_TRUE(settle([&] { return events.size() >= 3 && room->remoteParticipants().size() == 1; }, 10000))
        << events.join(u',').toStdString();
    EXPECT_EQ(events, (QStringList{QStringLiteral("reconnecting"), QStringLiteral("attempting"),
                                   QStringLiteral("reconnected")}));
    auto local = room->localParticipant();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->name, QStringLiteral("lk 2.15.8")) << "the bundled client is loaded in the page";
    EXPECT_EQ(local->sid, QStringLiteral("user|true|vp8|true|true")) << "the room options reach the client";
    EXPECT_EQ(local->quality, MediaQuality::Excellent);
    const MediaParticipant ann = room->remoteParticipants().first();
    EXPECT_EQ(ann.name, QStringLiteral("Ann"));
    EXPECT_TRUE(ann.speaking);
    EXPECT_EQ(ann.quality, MediaQuality::Poor);
    ASSERT_EQ(ann.video.size(), 1);
    EXPECT_EQ(ann.video[0].source, VideoSource::Camera);
    EXPECT_TRUE(ann.video[0].subscribed);

    ASSERT_TRUE(runVoid(room->setMicrophoneEnabled(true), &error)) << error;
    ASSERT_TRUE(runVoid(room->setCameraEnabled(true), &error)) << error;
    ScreenShareOptions share;
    share.sourceId = QStringLiteral("screen:0");
    ASSERT_TRUE(runVoid(room->setScreenShareEnabled(true, share), &error)) << error;
    ASSERT_TRUE(settle([&] {
        local = room->localParticipant();
        return local && local->micOn && local->cameraOn && local->sharing;
    }));
    ASSERT_TRUE(runVoid(room->setMicrophoneEnabled(false), &error)) << error;
    ASSERT_TRUE(settle([&] { return !room->localParticipant()->micOn; }));

    // A video view shows the frames of its track: Ann's camera is painted green.
    auto *view = room->createVideoView(ann.video[0].trackSid, true, false, nullptr);
    ASSERT_TRUE(view);
    view->resize(160, 90);
    QImage seen;
    ASSERT_TRUE(settle(
        [&] {
            seen = view->grab().toImage();
            const QColor c = seen.pixelColor(80, 45);
            return c.green() > 180 && c.red() < 80;
        },
        15000))
        << "no frame of the remote camera arrived: " << seen.pixelColor(80, 45).name().toStdString();
    delete view;

    ASSERT_TRUE(runVoid(room->disconnectRoom(), &error)) << error;
    ASSERT_TRUE(settle([&] { return events.size() == 4; }));
    EXPECT_EQ(events.last(), QStringLiteral("disconnected CLIENT_INITIATED"));
    ASSERT_TRUE(runVoid(room->dispose(), &error)) << error;
    ASSERT_TRUE(runVoid(room->dispose(), &error)) << "a second dispose is harmless: " << error;
}

// The devices chosen before joining are opened by the engine's own ids, and the others are heard: their
// audio is attached to an element that plays on the chosen output.
TEST_F(WebRoom, TheChosenDevicesAreOpenedAndTheOthersPlayOnTheChosenOutput)
{
    auto client = plugin->makeClient(QStringLiteral("window.OrvRemoteAudio = true;\n") + scriptedRoom());
    MediaRoomOptions options;
    options.camera = DeviceChoice{QStringLiteral("fake_device_1"), 0};
    options.mic = DeviceChoice{QStringLiteral("Fake Audio Input 2"), 0};
    options.speaker = DeviceChoice{QStringLiteral("Fake Audio Output 1"), 0};
    std::unique_ptr<MediaRoom> room = client->createRoom(options);
    QList<MediaDeviceKind> missing;
    QObject::connect(room.get(), &MediaRoom::deviceMissing, [&](MediaDeviceKind k) { missing << k; });
    std::string error;
    ASSERT_TRUE(
        runVoid(room->connectTo(QStringLiteral("wss://media.example.uz"), QStringLiteral("tok")), &error))
        << error;
    ASSERT_TRUE(runVoid(room->setMicrophoneEnabled(true), &error)) << error;
    ASSERT_TRUE(runVoid(room->setCameraEnabled(true), &error)) << error;
    QJsonObject report;
    EXPECT_TRUE(settle(
        [&] {
            report = pageReport(room.get());
            return report.value(u"camera").toString() == u"fake_device_1" &&
                   report.value(u"mic").toString() == u"Fake Audio Input 2";
        },
        10000))
        << QJsonDocument(report).toJson().toStdString();
    EXPECT_TRUE(missing.isEmpty());

    // Bob's microphone arrives as a remote track over a peer connection inside the page.
    QJsonObject bob;
    EXPECT_TRUE(settle(
        [&] {
            report = pageReport(room.get());
            bob = audioOf(report, report.value(u"remoteTrack").toString());
            return !bob.value(u"paused").toBool(true) && bob.value(u"time").toDouble() > 0.3 &&
                   !bob.value(u"sink").toString().isEmpty();
        },
        15000))
        << "the remote audio is not attached and playing: " << QJsonDocument(report).toJson().toStdString();
    EXPECT_EQ(bob.value(u"sink").toString(), QStringLiteral("Fake Audio Output 1"));

    ASSERT_TRUE(runVoid(room->dispose(), &error)) << error;
}

// A chosen device that is not connected is said, and the engine's default is used instead.
TEST_F(WebRoom, ChosenDevicesThatAreGoneAreReportedAndTheDefaultsOpen)
{
    auto client = plugin->makeClient(scriptedRoom());
    MediaRoomOptions options;
    options.camera = DeviceChoice{QStringLiteral("fake_device_1"), 1}; // a second camera of that name
    options.mic = DeviceChoice{QStringLiteral("Jabra Evolve"), 0};
    options.speaker = DeviceChoice{QStringLiteral("HDMI"), 0};
    std::unique_ptr<MediaRoom> room = client->createRoom(options);
    QList<MediaDeviceKind> missing;
    QObject::connect(room.get(), &MediaRoom::deviceMissing, [&](MediaDeviceKind k) { missing << k; });
    std::string error;
    ASSERT_TRUE(
        runVoid(room->connectTo(QStringLiteral("wss://media.example.uz"), QStringLiteral("tok")), &error))
        << error;
    ASSERT_TRUE(runVoid(room->setMicrophoneEnabled(true), &error)) << error;
    ASSERT_TRUE(runVoid(room->setCameraEnabled(true), &error)) << error;
    EXPECT_EQ(missing, (QList<MediaDeviceKind>{MediaDeviceKind::Speaker, MediaDeviceKind::Microphone,
                                               MediaDeviceKind::Camera}));
    QJsonObject report;
    EXPECT_TRUE(settle(
        [&] {
            report = pageReport(room.get());
            return report.value(u"camera").toString() == u"fake_device_0" &&
                   report.value(u"mic").toString() == u"Fake Default Audio Input";
        },
        10000))
        << QJsonDocument(report).toJson().toStdString();
    // Switching off and on again reports nothing new.
    ASSERT_TRUE(runVoid(room->setCameraEnabled(false), &error)) << error;
    ASSERT_TRUE(runVoid(room->setCameraEnabled(true), &error)) << error;
    EXPECT_EQ(missing.size(), 3);
    ASSERT_TRUE(runVoid(room->dispose(), &error)) << error;
}

// A chosen device unplugged during the call: the next switch-on says so once and opens the default,
// where it used to fail on every try; plugged in again, the chosen device is the one opened once more,
// and gone again, it is said again.
TEST_F(WebRoom, AChosenDeviceUnpluggedAndPluggedInAgainDuringTheCall)
{
    struct Case
    {
        MediaDeviceKind kind;
        const char *chosen;
        const char *fallback;
    };
    const Case cases[] = {
        {MediaDeviceKind::Camera, "fake_device_1", "fake_device_0"},
        {MediaDeviceKind::Microphone, "Fake Audio Input 2", "Fake Default Audio Input"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        const bool camera = c.kind == MediaDeviceKind::Camera;
        const QString chosen = QString::fromUtf8(c.chosen);
        // Unplugged right after it is first opened, plugged in again after the third opening and unplugged
        // once more after the fourth.
        const QString timeline = QStringLiteral("window.OrvUnplugged = new Set();\n"
                                                "(() => { let n = 0; window.OrvOpened = () => {\n"
                                                "  n += 1;\n"
                                                "  if (n === 1 || n === 4) window.OrvUnplugged.add('%1');\n"
                                                "  if (n === 3) window.OrvUnplugged.delete('%1');\n"
                                                "}; })();\n")
                                     .arg(chosen);
        auto client = plugin->makeClient(timeline + scriptedRoom());
        MediaRoomOptions options;
        (camera ? options.camera : options.mic) = DeviceChoice{chosen, 0};
        std::unique_ptr<MediaRoom> room = client->createRoom(options);
        QList<MediaDeviceKind> missing;
        QObject::connect(room.get(), &MediaRoom::deviceMissing, [&](MediaDeviceKind k) { missing << k; });
        std::string error;
        ASSERT_TRUE(
            runVoid(room->connectTo(QStringLiteral("wss://media.example.uz"), QStringLiteral("tok")), &error))
            << error;
        const auto opened = [&] {
            return pageReport(room.get()).value(camera ? u"camera" : u"mic").toString();
        };
        const QString fallback = QString::fromUtf8(c.fallback);
        struct Step
        {
            QString opens;
            qsizetype notices;
        };
        const Step steps[] = {{chosen, 0}, {fallback, 1}, {fallback, 1}, {chosen, 1}, {fallback, 2}};
        for (const Step &step : steps) {
            SCOPED_TRACE(step.opens.toStdString());
            ASSERT_TRUE(
                runVoid(camera ? room->setCameraEnabled(true) : room->setMicrophoneEnabled(true), &error))
                << error;
            EXPECT_TRUE(settle([&] { return opened() == step.opens; }, 10000)) << opened().toStdString();
            EXPECT_EQ(missing, QList<MediaDeviceKind>(step.notices, c.kind));
            ASSERT_TRUE(
                runVoid(camera ? room->setCameraEnabled(false) : room->setMicrophoneEnabled(false), &error))
                << error;
            ASSERT_TRUE(settle([&] { return opened().isEmpty(); }, 10000));
        }
        ASSERT_TRUE(runVoid(room->dispose(), &error)) << error;
    }
}

// The room page says so when the camera chosen before joining is not connected, and the chosen
// microphone is the one it opens.
TEST_F(WebRoom, TheRoomSaysTheChosenCameraIsGone)
{
    LangGuard lang(AppLang::En);
    Toast::hide();
    FakeMeetingsApi api;
    MeetingInfo meeting;
    meeting.id = 8;
    meeting.rawTitle = QStringLiteral("Devices");
    RoomEnv env;
    MediaRoomClientPlugin *p = plugin;
    const QString script = scriptedRoom();
    env.client = [p, script] { return p->makeClient(script); };
    CallStartOptions options;
    options.camera = DeviceChoice{QStringLiteral("Logitech C920"), 0};
    options.mic = DeviceChoice{QStringLiteral("Fake Audio Input 1"), 0};
    auto *page = new MeetingRoomScreen(api, meeting, options, env);
    page->resize(1366, 800);
    page->show();
    ASSERT_TRUE(settle([&] { return page->viewState().phase == CallPhase::Connected; }, 30000));
    // The camera is opened once the call stands, so its absence is told a moment after: the test waits
    // for the page's own notice, however slow the engine is on a loaded machine.
    const auto said = [] {
        QWidget *toast = Toast::current();
        auto *label = toast ? toast->findChild<QLabel *>(QStringLiteral("toast-message")) : nullptr;
        return label ? label->text() : QString();
    };
    EXPECT_TRUE(settle([&] { return said() == orv::tr("meet.room.camGone"); }, 30000)) << said().toStdString();
    QJsonObject report;
    EXPECT_TRUE(settle(
        [&] {
            report = pageReport(page->mediaRoom());
            return report.value(u"mic").toString() == u"Fake Audio Input 1" &&
                   report.value(u"camera").toString() == u"fake_device_0";
        },
        10000))
        << QJsonDocument(report).toJson().toStdString();
    delete page;
    Toast::hide();
}

TEST_F(WebRoom, AFailingCallCarriesTheClientsErrorBack)
{
    auto client = plugin->makeClient(scriptedRoom());
    std::unique_ptr<MediaRoom> room = client->createRoom({});
    std::string error;
    EXPECT_FALSE(
        runVoid(room->connectTo(QStringLiteral("wss://media.example.uz"), QStringLiteral("other")), &error));
    EXPECT_NE(error.find("bad token"), std::string::npos) << error;
    std::string disposeError;
    EXPECT_TRUE(runVoid(room->dispose(), &disposeError)) << disposeError;
}

TEST_F(WebRoom, JoiningAPortWhereNoServerListensEndsInConnectFailed)
{
    LangGuard lang(AppLang::En);
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    FakeMeetingsApi api;
    api.join.url = QStringLiteral("wss://127.0.0.1:%1").arg(port);
    MeetingInfo meeting;
    meeting.id = 7;
    meeting.rawTitle = QStringLiteral("Close");
    RoomEnv env;
    MediaRoomClientPlugin *p = plugin;
    env.client = [p] { return p->makeClient(QString()); };
    auto *page = new MeetingRoomScreen(api, meeting, CallStartOptions{}, env);
    ASSERT_TRUE(settle([&] { return page->viewState().phase == CallPhase::Ended; }, 60000));
    EXPECT_EQ(page->viewState().endReason, CallEndReason::JoinFailed);
    EXPECT_EQ(page->viewState().errorText, orv::tr("meet.room.connectFailed"));
    EXPECT_EQ(api.leaves, QList<qint64>{7});
    delete page;
}

// The web engine is mapped only once a room is joined; the figures are written to the test's record.
TEST(WebRoomMemory, TheEngineIsMappedOnlyWhenARoomOpens)
{
    useFakeDevices();
    const QString path = webRoomPluginPath();
    if (path.isEmpty())
        GTEST_SKIP() << "the media room plugin is not built here (no Qt WebEngine)";
    if (webEngineMapped())
        GTEST_SKIP() << "another test of this process already opened a room";
    const qint64 before = residentKiB();
    FakeMeetingsApi api;
    // No server answers at this address: the room opens its page, fails to connect and closes.
    api.join.url = QStringLiteral("wss://127.0.0.1:9");
    MeetingInfo meeting;
    meeting.id = 3;
    auto *page = new MeetingRoomScreen(api, meeting, CallStartOptions{}, defaultRoomEnv());
    ASSERT_TRUE(settle([&] { return page->viewState().phase == CallPhase::Ended; }, 60000));
    EXPECT_TRUE(webEngineMapped());
    const qint64 opened = residentKiB();
    delete page;
    settleRounds(50);
    const qint64 closed = residentKiB();
    ::testing::Test::RecordProperty("rss_before_kib", QString::number(before).toStdString());
    ::testing::Test::RecordProperty("rss_room_kib", QString::number(opened).toStdString());
    ::testing::Test::RecordProperty("rss_closed_kib", QString::number(closed).toStdString());
    std::printf("memory: before %lld KiB, room opened %lld KiB, room closed %lld KiB\n", before, opened,
                closed);
}

} // namespace web_room_test
