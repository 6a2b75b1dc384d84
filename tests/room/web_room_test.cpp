#include "api/models/meetings.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "room/page_answers.h"
#include "room/scripted_room.h"
#include "screens/meetings/room/media_room_client.h"
#include "screens/meetings/room/meeting_room_screen.h"
#include "screens/meetings/room/room_pages.h"
#include "support/lang_guard.h"
#include "widgets/toast.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMetaObject>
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

bool webRoomConfigured()
{
#ifdef ORV_WEBROOM_BUILT
    return true;
#else
    return false;
#endif
}

// Calls `method` of the page's loopback stand-in ("test:<method>") over the room's own bridge; its JSON
// answer. Throws what the page throws.
QJsonValue pageCall(MediaRoom *room, const QString &method, const QJsonArray &args = {})
{
    QObject *bridge = nullptr;
    for (QObject *o : room->findChildren<QObject *>())
        if (qstrcmp(o->metaObject()->className(), "orv::WebRoomBridge") == 0)
            bridge = o;
    if (!bridge)
        throw std::runtime_error("no bridge");
    orv::test::PageAnswers answers;
    QObject::connect(bridge, SIGNAL(replied(int, bool, QString, QString)), &answers,
                     SLOT(take(int, bool, QString, QString)));
    static int nextId = 1'000'000; // far above the room's own calls
    const int id = ++nextId;
    QMetaObject::invokeMethod(
        bridge, "call", Qt::DirectConnection, Q_ARG(int, id),
        Q_ARG(QString, QStringLiteral("test:") + method),
        Q_ARG(QString, QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))));
    if (!settle([&] { return answers.answers.contains(id); }, 20000))
        throw std::runtime_error("the page did not answer " + method.toStdString());
    const auto [ok, text] = answers.answers.value(id);
    if (!ok)
        throw std::runtime_error(text.toStdString());
    return QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8()).array().at(0);
}

QJsonObject pageState(MediaRoom *room)
{
    return pageCall(room, QStringLiteral("state")).toObject();
}

QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &e : v.toArray())
        out << e.toString();
    return out;
}

const QString kServer = QStringLiteral("wss://media.example.uz");

class WebRoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!useFakeDevices())
            GTEST_SKIP() << "the web engine of this process started without its fake devices";
        const QString path = webRoomPluginPath();
        if (path.isEmpty()) {
            // A build configured without Qt WebEngine has no plugin to test; one configured with it, and
            // every CI run (which installs the engine), must have built it.
            if (!webRoomConfigured() && !qEnvironmentVariableIsSet("CI"))
                GTEST_SKIP() << "this build was configured without Qt WebEngine: no media room plugin";
            FAIL() << "the media room plugin was not found beside the test program (build orv_webroom)";
        }
        ++s_tests;
        static QPluginLoader *loader = new QPluginLoader(path);
        plugin = qobject_cast<MediaRoomClientPlugin *>(loader->instance());
        ASSERT_TRUE(plugin) << loader->errorString().toStdString();
    }
    // The bundled media client with only the media server stood in (and the engine's devices made
    // pluggable): see data/loopback_media_server.js. `setup` runs in the page first.
    static QString loopback(const QString &setup = QString())
    {
        QFile file(qEnvironmentVariable("ORV_SOURCE_DIR") +
                   QStringLiteral("/tests/room/data/loopback_media_server.js"));
        const QString script = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        EXPECT_FALSE(script.isEmpty()) << "ORV_SOURCE_DIR must point at the sources";
        return setup + u'\n' + script;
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
    // The tests of this fixture run in this process so far; each opens rooms, whose pages share the
    // engine's profile and with it the capture permissions granted.
    static inline int s_tests = 0;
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

// The devices chosen before joining are opened by the engine's own ids and sent, and the others are heard:
// their audio is attached to an element that plays on the chosen output.
TEST_F(WebRoom, TheChosenDevicesAreOpenedAndTheOthersPlayOnTheChosenOutput)
{
    auto client = plugin->makeClient(loopback());
    MediaRoomOptions options;
    options.camera = DeviceChoice{QStringLiteral("fake_device_1"), 0};
    options.mic = DeviceChoice{QStringLiteral("Fake Audio Input 2"), 0};
    options.speaker = DeviceChoice{QStringLiteral("Fake Audio Output 1"), 0};
    std::unique_ptr<MediaRoom> room = client->createRoom(options);
    QList<MediaDeviceKind> missing;
    QObject::connect(room.get(), &MediaRoom::deviceMissing, [&](MediaDeviceKind k) { missing << k; });
    std::string error;
    ASSERT_TRUE(runVoid(room->connectTo(kServer, QStringLiteral("tok")), &error)) << error;
    ASSERT_TRUE(runVoid(room->setMicrophoneEnabled(true), &error)) << error;
    ASSERT_TRUE(runVoid(room->setCameraEnabled(true), &error)) << error;
    QJsonObject state;
    EXPECT_TRUE(settle(
        [&] {
            state = pageState(room.get());
            return strings(state.value(u"cameras")) == QStringList{QStringLiteral("fake_device_1")} &&
                   strings(state.value(u"mics")) == QStringList{QStringLiteral("Fake Audio Input 2")} &&
                   strings(state.value(u"sent")).size() == 2;
        },
        10000))
        << QJsonDocument(state).toJson().toStdString();
    EXPECT_TRUE(missing.isEmpty());

    // Bob joins; his microphone arrives through the client's subscriber connection.
    pageCall(room.get(), QStringLiteral("addRemote"),
             {QStringLiteral("bob"), QStringLiteral("Bob"), QJsonObject{{QStringLiteral("audio"), true}}});
    QJsonObject bob;
    EXPECT_TRUE(settle(
        [&] {
            state = pageState(room.get());
            const QJsonArray audio = state.value(u"audio").toArray();
            bob = audio.size() == 1 ? audio.at(0).toObject() : QJsonObject();
            return !bob.value(u"paused").toBool(true) && bob.value(u"time").toDouble() > 0.3 &&
                   !bob.value(u"sink").toString().isEmpty();
        },
        20000))
        << "the remote audio is not attached and playing: " << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(bob.value(u"sink").toString(), QStringLiteral("Fake Audio Output 1"));
    ASSERT_TRUE(room->remoteParticipants().size() == 1 ||
                settle([&] { return room->remoteParticipants().size() == 1; }));
    EXPECT_EQ(room->remoteParticipants().first().name, QStringLiteral("Bob"));

    ASSERT_TRUE(runVoid(room->dispose(), &error)) << error;
}

// A chosen device that is not connected is said, and the engine's default is used instead.
TEST_F(WebRoom, ChosenDevicesThatAreGoneAreReportedAndTheDefaultsOpen)
{
    auto client = plugin->makeClient(loopback());
    MediaRoomOptions options;
    options.camera = DeviceChoice{QStringLiteral("fake_device_1"), 1}; // a second camera of that name
    options.mic = DeviceChoice{QStringLiteral("Jabra Evolve"), 0};
    options.speaker = DeviceChoice{QStringLiteral("HDMI"), 0};
    std::unique_ptr<MediaRoom> room = client->createRoom(options);
    QList<MediaDeviceKind> missing;
    QObject::connect(room.get(), &MediaRoom::deviceMissing, [&](MediaDeviceKind k) { missing << k; });
    std::string error;
    ASSERT_TRUE(runVoid(room->connectTo(kServer, QStringLiteral("tok")), &error)) << error;
    ASSERT_TRUE(runVoid(room->setMicrophoneEnabled(true), &error)) << error;
    ASSERT_TRUE(runVoid(room->setCameraEnabled(true), &error)) << error;
    EXPECT_EQ(missing, (QList<MediaDeviceKind>{MediaDeviceKind::Speaker, MediaDeviceKind::Microphone,
                                               MediaDeviceKind::Camera}));
    QJsonObject state;
    EXPECT_TRUE(settle(
        [&] {
            state = pageState(room.get());
            return strings(state.value(u"sent")) ==
                   QStringList{QStringLiteral("Fake Default Audio Input"), QStringLiteral("fake_device_0")};
        },
        10000))
        << QJsonDocument(state).toJson().toStdString();
    // Switching off and on again reports nothing new.
    ASSERT_TRUE(runVoid(room->setCameraEnabled(false), &error)) << error;
    ASSERT_TRUE(runVoid(room->setCameraEnabled(true), &error)) << error;
    EXPECT_EQ(missing.size(), 3);
    ASSERT_TRUE(runVoid(room->dispose(), &error)) << error;
}

// A chosen device unplugged during the call, switched on or off: the loss is said once and the device
// found now is the one captured and sent (the default), where the media client would reopen the lost
// device and leave the camera dead, or move the microphone without a word; plugged in again, that is said
// once and the chosen device is captured and sent once more, whether it was on or was switched on later.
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
        const QString fallback = QString::fromUtf8(c.fallback);
        auto client = plugin->makeClient(loopback());
        MediaRoomOptions options;
        (camera ? options.camera : options.mic) = DeviceChoice{chosen, 0};
        std::unique_ptr<MediaRoom> room = client->createRoom(options);
        QList<MediaDeviceKind> missing, back, failed;
        QObject::connect(room.get(), &MediaRoom::deviceMissing, [&](MediaDeviceKind k) { missing << k; });
        QObject::connect(room.get(), &MediaRoom::deviceBack, [&](MediaDeviceKind k) { back << k; });
        QObject::connect(room.get(), &MediaRoom::deviceFailed, [&](MediaDeviceKind k) { failed << k; });
        std::string error;
        ASSERT_TRUE(runVoid(room->connectTo(kServer, QStringLiteral("tok")), &error)) << error;
        const auto switchTo = [&](bool on) {
            return runVoid(camera ? room->setCameraEnabled(on) : room->setMicrophoneEnabled(on), &error);
        };
        // What is sent of this kind, and while on, the one device captured (a microphone switched off stays
        // open, silent, as the client keeps it).
        QJsonObject state;
        const auto holds = [&](const QStringList &expected) {
            return settle(
                [&] {
                    state = pageState(room.get());
                    return (expected.isEmpty() ||
                            strings(state.value(camera ? u"cameras" : u"mics")) == expected) &&
                           strings(state.value(u"sent")) == expected;
                },
                15000);
        };
        const auto dump = [&] { return QJsonDocument(state).toJson().toStdString(); };
        const auto page = [&](const char *what, const QString &label) {
            pageCall(room.get(), QString::fromUtf8(what), {label});
        };

        EXPECT_TRUE(switchTo(true)) << error;
        EXPECT_TRUE(holds({chosen})) << dump();
        page("unplug", chosen);
        EXPECT_TRUE(holds({fallback})) << "on, unplugged: the default takes over " << dump();
        EXPECT_TRUE(settle([&] { return !missing.isEmpty(); }, 10000));
        page("plug", chosen);
        EXPECT_TRUE(holds({chosen})) << "on, plugged in again: the chosen device is back " << dump();
        EXPECT_TRUE(settle([&] { return !back.isEmpty(); }, 10000));

        EXPECT_TRUE(switchTo(false)) << error;
        EXPECT_TRUE(holds({})) << dump();
        page("unplug", chosen);
        EXPECT_TRUE(settle([&] { return missing.size() == 2; }, 10000)) << "lost while off is said too";
        EXPECT_TRUE(switchTo(true)) << error;
        EXPECT_TRUE(holds({fallback})) << "switched on while gone: the default " << dump();
        EXPECT_TRUE(switchTo(false)) << error;
        page("plug", chosen);
        EXPECT_TRUE(settle([&] { return back.size() == 2; }, 10000));
        EXPECT_TRUE(switchTo(true)) << error;
        EXPECT_TRUE(holds({chosen})) << "switched on once back: the chosen device " << dump();

        ASSERT_TRUE(settleRounds(20));
        EXPECT_EQ(missing, QList<MediaDeviceKind>(2, c.kind)) << "each loss is said once";
        EXPECT_EQ(back, QList<MediaDeviceKind>(2, c.kind)) << "each return is said once";
        EXPECT_TRUE(failed.isEmpty());
        ASSERT_TRUE(runVoid(room->dispose(), &error)) << error;
    }
}

// With no microphone to open, the chosen output is still found among the engine's devices and the others
// are heard on it.
TEST_F(WebRoom, WithoutAMicrophoneTheOthersPlayOnTheChosenOutput)
{
    // A permission granted to an earlier room of this process would show the devices' labels whatever
    // this room does: the case runs as the process's first room (its own ctest entry).
    if (s_tests > 1)
        GTEST_SKIP() << "an earlier room of this process was granted the microphone: run this case alone";
    auto client = plugin->makeClient(loopback(QStringLiteral("window.OrvLoopbackNoMicrophone = true;")));
    MediaRoomOptions options;
    options.mic = DeviceChoice{QStringLiteral("Fake Audio Input 1"), 0};
    options.speaker = DeviceChoice{QStringLiteral("Fake Audio Output 2"), 0};
    std::unique_ptr<MediaRoom> room = client->createRoom(options);
    QList<MediaDeviceKind> missing, failed;
    QObject::connect(room.get(), &MediaRoom::deviceMissing, [&](MediaDeviceKind k) { missing << k; });
    QObject::connect(room.get(), &MediaRoom::deviceFailed, [&](MediaDeviceKind k) { failed << k; });
    std::string error;
    ASSERT_TRUE(runVoid(room->connectTo(kServer, QStringLiteral("tok")), &error)) << error;
    EXPECT_FALSE(runVoid(room->setMicrophoneEnabled(true), &error)) << "no microphone opens";
    pageCall(room.get(), QStringLiteral("addRemote"),
             {QStringLiteral("bob"), QStringLiteral("Bob"), QJsonObject{{QStringLiteral("audio"), true}}});
    QJsonObject state, bob;
    EXPECT_TRUE(settle(
        [&] {
            state = pageState(room.get());
            const QJsonArray audio = state.value(u"audio").toArray();
            bob = audio.size() == 1 ? audio.at(0).toObject() : QJsonObject();
            return !bob.value(u"paused").toBool(true) && bob.value(u"time").toDouble() > 0.3;
        },
        20000))
        << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(bob.value(u"sink").toString(), QStringLiteral("Fake Audio Output 2"));
    EXPECT_EQ(missing, QList<MediaDeviceKind>{MediaDeviceKind::Microphone})
        << "only the microphone is missing";
    EXPECT_TRUE(failed.isEmpty());
    ASSERT_TRUE(runVoid(room->dispose(), &error)) << error;
}

// The chosen output set at join, then refusing or gone when another participant's track arrives: said
// once, and the track plays on the default output.
TEST_F(WebRoom, AnOutputThatFailsForALaterTrackIsSaid)
{
    struct Case
    {
        const char *name;
        const char *action; // what happens to the chosen output after the join
        MediaDeviceKind said;
        bool missing; // said as missing, or as failing
    };
    const Case cases[] = {
        {"the output refuses the sound", "refuseOutput", MediaDeviceKind::Speaker, false},
        {"the output is unplugged", "unplug", MediaDeviceKind::Speaker, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto client = plugin->makeClient(loopback());
        MediaRoomOptions options;
        options.speaker = DeviceChoice{QStringLiteral("Fake Audio Output 1"), 0};
        std::unique_ptr<MediaRoom> room = client->createRoom(options);
        QList<MediaDeviceKind> missing, failed;
        QObject::connect(room.get(), &MediaRoom::deviceMissing, [&](MediaDeviceKind k) { missing << k; });
        QObject::connect(room.get(), &MediaRoom::deviceFailed, [&](MediaDeviceKind k) { failed << k; });
        std::string error;
        ASSERT_TRUE(runVoid(room->connectTo(kServer, QStringLiteral("tok")), &error)) << error;
        ASSERT_TRUE(missing.isEmpty() && failed.isEmpty()) << "the output is set at join";
        pageCall(room.get(), QString::fromUtf8(c.action), {QStringLiteral("Fake Audio Output 1")});
        for (const char *who : {"bob", "carol"}) {
            pageCall(room.get(), QStringLiteral("addRemote"),
                     {QString::fromUtf8(who), QString::fromUtf8(who),
                      QJsonObject{{QStringLiteral("audio"), true}}});
        }
        QJsonObject state;
        EXPECT_TRUE(settle(
            [&] {
                state = pageState(room.get());
                const QJsonArray audio = state.value(u"audio").toArray();
                if (audio.size() != 2)
                    return false;
                for (const QJsonValue &a : audio)
                    if (a.toObject().value(u"paused").toBool(true) ||
                        a.toObject().value(u"time").toDouble() <= 0.3)
                        return false;
                return true;
            },
            20000))
            << QJsonDocument(state).toJson().toStdString();
        for (const QJsonValue &a : state.value(u"audio").toArray())
            EXPECT_EQ(a.toObject().value(u"sink").toString(), QString()) << "plays on the default output";
        ASSERT_TRUE(settle([&] { return !(c.missing ? missing : failed).isEmpty(); }, 10000));
        ASSERT_TRUE(settleRounds(20));
        EXPECT_EQ(c.missing ? missing : failed, QList<MediaDeviceKind>{c.said}) << "said once";
        EXPECT_TRUE((c.missing ? failed : missing).isEmpty());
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
    const QString script = loopback();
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
    EXPECT_TRUE(settle([&] { return said() == orv::tr("meet.room.camGone"); }, 30000))
        << said().toStdString();
    QJsonObject state;
    EXPECT_TRUE(settle(
        [&] {
            state = pageState(page->mediaRoom());
            return strings(state.value(u"sent")) ==
                   QStringList{QStringLiteral("Fake Audio Input 1"), QStringLiteral("fake_device_0")};
        },
        10000))
        << QJsonDocument(state).toJson().toStdString();
    delete page;
    Toast::hide();
}

TEST_F(WebRoom, AFailingCallCarriesTheClientsErrorBack)
{
    auto client = plugin->makeClient(loopback());
    std::unique_ptr<MediaRoom> room = client->createRoom({});
    std::string error;
    EXPECT_FALSE(runVoid(room->connectTo(kServer, QStringLiteral("other")), &error));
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
    if (path.isEmpty()) {
        if (!webRoomConfigured() && !qEnvironmentVariableIsSet("CI"))
            GTEST_SKIP() << "this build was configured without Qt WebEngine: no media room plugin";
        FAIL() << "the media room plugin was not found beside the test program (build orv_webroom)";
    }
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
