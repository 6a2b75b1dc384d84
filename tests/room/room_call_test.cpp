/*
 * Runs the meeting room page over a scripted media client, scripted rules and a fake meetings
 * service, and checks the life of a call: join, connect, publish, reconnect, end, leave and
 * rejoin. Room builds the environment; a test changes its service, client or meeting, calls open()
 * and waits for a phase. The test then emits signals of the media room or presses the page's
 * switches, and reads the outcome from the view state, the client's call log and the leaves sent.
 * Most effects arrive through the event loop, so the tests wait with settle() for something to
 * happen and with settleRounds() to see that nothing more does.
 */
#include "api/api_error.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "room/scripted_room.h"
#include "screens/meetings/room/meeting_room_screen.h"
#include "screens/meetings/room/meeting_room_view.h"
#include "support/gate.h"
#include "support/lang_guard.h"
#include "widgets/toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <memory>

namespace room_call_test {

using namespace orv;
using namespace orv::test;

MeetingInfo sampleMeeting()
{
    MeetingInfo m;
    m.id = 42;
    m.rawTitle = QStringLiteral("Weekly close");
    m.status = MeetingStatus::Live;
    m.hostName = QStringLiteral("Dilnoza");
    // The meeting itself asks for no camera, so a test that needs one sets it in the service's
    // join answer.
    m.requireCamera = false;
    return m;
}

// One room page over the scripted client, rules and meetings service.
struct Room
{
    // Only prepares the environment, and the page comes with open(), so a test can still change
    // the service, client and meeting in between. The callbacks hold this object's address, so it
    // must stay where it is for as long as the page lives.
    explicit Room(CallStartOptions options = {},
                  std::chrono::milliseconds leaveLimit = std::chrono::milliseconds(4000))
    {
        RoomEnv env;
        // Hands out the same client each time, so the log covers a rejoin as well as the first
        // call.
        env.client = [this] { return client; };
        env.makeRules = [this](CallRulesInputs inputs) -> std::unique_ptr<CallRules> {
            // Keeps the functions the page gives to its rules; the tests call them as the rules
            // would, to read the switches or probe the face.
            rulesInputs = inputs;
            auto made = std::make_unique<ScriptedRules>(&heartbeats, &rulesAlive);
            // The page owns the rules; the test only watches them through a pointer that turns
            // null when they are deleted.
            rules = made.get();
            return made;
        };
        env.setActiveMeeting = [this](qint64 id) { active = id; };
        env.clearActiveMeeting = [this](qint64 id) {
            // Clears the mark only for the meeting that holds it, so a late clear for one meeting
            // cannot wipe out another that became active since.
            if (active == id)
                active.reset();
        };
        env.leaveLimit = leaveLimit;
        this->options = options;
        this->env = std::move(env);
    }
    MeetingRoomScreen *open()
    {
        page = new MeetingRoomScreen(api, meeting, options, env);
        page->resize(1366, 800);
        return page;
    }
    // The page pointer is checked at each round, as the page may be gone while waiting. The result
    // is false when the phase does not come in time, so callers assert it.
    bool waitPhase(CallPhase phase)
    {
        return settle([&] { return page && page->viewState().phase == phase; });
    }
    // The room the client made last; after a rejoin this is the new one. Once a call has ended it
    // may be gone, so tests that reach for it then check for null.
    ScriptedMediaRoom *room() const { return client->last; }

    FakeMeetingsApi api;
    // Held here as well as by the page, so its log can still be read after the page has been
    // deleted.
    std::shared_ptr<ScriptedMediaClient> client = std::make_shared<ScriptedMediaClient>();
    MeetingInfo meeting = sampleMeeting();
    CallStartOptions options;
    RoomEnv env;
    // Turns null on deletion, so waiting code can tell that the page is gone.
    QPointer<MeetingRoomScreen> page;
    QPointer<ScriptedRules> rules;
    std::optional<CallRulesInputs> rulesInputs;
    std::optional<qint64> active;
    // Both counters are passed by address to the scripted rules: one counts heartbeats asked for,
    // the other the rules objects that exist now.
    int heartbeats = 0;
    int rulesAlive = 0;
};

MediaParticipant person(const QString &name, bool speaking = false)
{
    MediaParticipant p;
    p.identity = QStringLiteral("id-") + name;
    p.name = name;
    p.speaking = speaking;
    return p;
}

// Waits for the page's question and returns null if none appears. Only a visible dialog counts, so
// one that was answered but not yet deleted is not taken for a new question.
QDialog *openQuestion()
{
    QDialog *found = nullptr;
    settle([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"room-question" && w->isVisible())
                found = static_cast<QDialog *>(w);
        return found != nullptr;
    });
    return found;
}

TEST(RoomCall, ConnectsPublishesAndStartsTheRules)
{
    Room r({.cameraId = QStringLiteral("cam-2"),
            .micId = QStringLiteral("mic-1"),
            .camera = DeviceChoice{QStringLiteral("USB Camera"), 1},
            .mic = DeviceChoice{QStringLiteral("Headset"), 0},
            .cameraOn = true,
            .micOn = false});
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    // The whole log is compared, so the order is part of the check: the connection first, then the
    // microphone, then the camera. A microphone that is off is still set, as "mic 0".
    EXPECT_EQ(r.client->log->calls, (QStringList{QStringLiteral("connect wss://media.example.uz tok"),
                                                 QStringLiteral("mic 0"), QStringLiteral("camera 1")}));
    // The media engine finds the chosen devices by label and place; the check's own ids mean nothing there.
    EXPECT_EQ(r.client->log->lastOptions.camera, (DeviceChoice{QStringLiteral("USB Camera"), 1}));
    EXPECT_EQ(r.client->log->lastOptions.mic, (DeviceChoice{QStringLiteral("Headset"), 0}));
    // No speaker was chosen, and the room must get no choice rather than an empty label.
    EXPECT_FALSE(r.client->log->lastOptions.speaker);
    EXPECT_EQ(r.active, 42);
    ASSERT_TRUE(r.rules);
    EXPECT_TRUE(r.rules->started);
    ASSERT_TRUE(r.rulesInputs);
    // The rules receive functions, not values, so they read the switches as they stand at the time
    // of asking.
    EXPECT_TRUE(r.rulesInputs->cameraOn());
    EXPECT_FALSE(r.rulesInputs->micOn());
    const CallViewState &s = r.page->viewState();
    EXPECT_FALSE(s.micOn);
    EXPECT_TRUE(s.cameraOn);
    ASSERT_TRUE(s.ownTile);
    EXPECT_EQ(s.ownTile->videoTrack, QStringLiteral("TR_cam"));
    EXPECT_EQ(s.title, QStringLiteral("Weekly close"));
    delete r.page;
}

TEST(RoomCall, ARequiredCameraIsSwitchedOnAtConnectWhateverTheChoice)
{
    Room r({.cameraOn = false, .micOn = true});
    // The join answer requires the camera although neither the meeting nor the user's choice asks
    // for it; the answer has to win.
    r.api.join.requireCamera = true;
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    EXPECT_TRUE(r.client->log->calls.contains(QStringLiteral("camera 1")));
    EXPECT_TRUE(r.page->viewState().cameraRequired);
    delete r.page;
}

// roomsCreated and leavesSent tell how far the join got: a refusal by the service leaves both at
// 0, while a failure after the service let the user in gives 1 for both, since the server then has
// to hear a leave.
struct JoinFailureCase
{
    const char *name;
    std::function<void(Room &)> arrange;
    int roomsCreated;
    int leavesSent;
    std::function<QString()> text;
};

TEST(RoomCall, AFailedJoinEndsWithItsTextAndLeavesOnlyWhenJoined)
{
    LangGuard lang(AppLang::En);
    // An empty token is caught before a media room is made. The plain ws address is refused later,
    // with a room already made, so that case also checks that this room is taken down and the join
    // undone.
    const std::vector<JoinFailureCase> cases{
        {"demo refuses",
         [](Room &r) { r.api.joinError = ApiError(QStringLiteral("MEETING_DEMO"), QStringLiteral("demo")); },
         0, 0, [] { return ApiError(QStringLiteral("MEETING_DEMO"), QStringLiteral("demo")).userMessage(); }},
        {"empty token", [](Room &r) { r.api.join.token.clear(); }, 0, 0,
         [] { return ApiError(QStringLiteral("NO_TOKEN"), QString()).userMessage(); }},
        {"plain ws address", [](Room &r) { r.api.join.url = QStringLiteral("ws://media.example.uz"); }, 1, 1,
         [] { return orv::tr("meet.room.connectFailed"); }},
        {"media connect fails",
         [](Room &r) { r.client->connectFault = [] { throw std::runtime_error("refused"); }; }, 1, 1,
         [] { return orv::tr("meet.room.connectFailed"); }},
    };
    for (const JoinFailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        Room r;
        // A recorded meeting: the badge still stays away from a room the user never entered.
        r.meeting.recording = true;
        r.api.join.recording = true;
        // Has to run before open(), as the page starts joining from there.
        c.arrange(r);
        r.open();
        ASSERT_TRUE(r.waitPhase(CallPhase::Ended));
        // The phase turns to Ended before the teardown is sure to be over, so the media room's end
        // is awaited on its own.
        settle([&] { return r.client->log->alive == 0; });
        const CallViewState &s = r.page->viewState();
        EXPECT_EQ(s.endReason, CallEndReason::JoinFailed);
        EXPECT_EQ(s.errorText, c.text());
        EXPECT_FALSE(s.recording);
        EXPECT_EQ(r.client->log->created, c.roomsCreated);
        EXPECT_EQ(r.api.leaves.size(), c.leavesSent);
        EXPECT_EQ(r.client->log->alive, 0) << "the media room is disposed";
        EXPECT_FALSE(r.active.has_value());
        EXPECT_FALSE(r.client->log->calls.contains(QStringLiteral("connect ws://media.example.uz tok")))
            << "the token never goes over a plain connection";
        delete r.page;
    }
}

TEST(RoomCall, DisconnectReasonsEndTheCallOnce)
{
    const std::vector<std::pair<QString, std::optional<CallEndReason>>> cases{
        {QStringLiteral("PARTICIPANT_REMOVED"), CallEndReason::Kicked},
        {QStringLiteral("ROOM_DELETED"), CallEndReason::MeetingEnded},
        {QStringLiteral("DUPLICATE_IDENTITY"), CallEndReason::OtherDevice},
        {QStringLiteral("SIGNAL_CLOSE"), CallEndReason::ConnectionLost},
        {QString(), CallEndReason::ConnectionLost},
        {QStringLiteral("CLIENT_INITIATED"), std::nullopt},
    };
    for (const auto &[reason, expected] : cases) {
        SCOPED_TRACE(reason.toStdString());
        Room r;
        r.open();
        ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
        // Emitted by the test in place of a real media server; an empty reason has to count as a
        // lost connection.
        Q_EMIT r.room()->disconnected(reason);
        if (!expected) {
            // Nothing is expected here, so there is nothing to wait for: the event loop is given
            // its rounds first, and only then does an unchanged phase mean something.
            ASSERT_TRUE(settleRounds());
            EXPECT_EQ(r.page->viewState().phase, CallPhase::Connected);
            EXPECT_TRUE(r.api.leaves.isEmpty());
            delete r.page;
            continue;
        }
        ASSERT_TRUE(r.waitPhase(CallPhase::Ended));
        EXPECT_EQ(r.page->viewState().endReason, expected);
        // Comparing the full list proves both the meeting's id and that the leave was sent once.
        EXPECT_EQ(r.api.leaves, QList<qint64>{42});
        EXPECT_EQ(r.rulesAlive, 0);
        EXPECT_FALSE(r.active.has_value());
        settle([&] { return r.client->log->alive == 0; });
        // The last two calls are compared in order, as a room has to be disconnected before it is
        // disposed. The wait above makes sure that both are in the log.
        EXPECT_EQ(r.client->log->calls.mid(r.client->log->calls.size() - 2),
                  (QStringList{QStringLiteral("disconnect"), QStringLiteral("dispose")}));
        delete r.page;
    }
}

TEST(RoomCall, TheMeetingEndedByTheRulesThenARoomDeletedLeavesOnce)
{
    Room r;
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    // Ending the meeting through the rules may destroy the room at once, so it is watched and
    // checked before the second signal goes out through it.
    QPointer<ScriptedMediaRoom> media = r.room();
    r.rules->endMeeting();
    if (media)
        Q_EMIT media->disconnected(QStringLiteral("ROOM_DELETED"));
    ASSERT_TRUE(r.waitPhase(CallPhase::Ended));
    // A second leave could still come during the teardown, so the leaves are counted only after it
    // has finished and the loop has run a few more rounds.
    ASSERT_TRUE(settle([&] { return r.client->log->alive == 0; })) << "the teardown ran to its end";
    ASSERT_TRUE(settleRounds());
    EXPECT_EQ(r.page->viewState().endReason, CallEndReason::MeetingEnded);
    EXPECT_EQ(r.api.leaves.size(), 1);
    delete r.page;
}

TEST(RoomCall, ReconnectingComesBackAndALateEventNeverRevivesAnEndedCall)
{
    Room r;
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    ScriptedMediaRoom *media = r.room();
    Q_EMIT media->reconnecting();
    EXPECT_EQ(r.page->viewState().phase, CallPhase::Reconnecting);
    EXPECT_TRUE(r.page->findChild<QWidget *>(QStringLiteral("room-notice-reconnecting")));
    Q_EMIT media->reconnected();
    EXPECT_EQ(r.page->viewState().phase, CallPhase::Connected);
    // This signal is another way into the same phase, so the page has to treat both alike.
    Q_EMIT media->attemptingReconnect();
    EXPECT_EQ(r.page->viewState().phase, CallPhase::Reconnecting);
    Q_EMIT media->disconnected(QStringLiteral("PARTICIPANT_REMOVED"));
    ASSERT_TRUE(r.waitPhase(CallPhase::Ended));
    // The room may already be gone by now. If it still exists, its late signal must not bring the
    // ended call back to Connected.
    if (r.room())
        Q_EMIT r.room()->reconnected();
    EXPECT_EQ(r.page->viewState().phase, CallPhase::Ended);
    delete r.page;
}

TEST(RoomCall, ABurstOfRoomEventsGivesOneRebuild)
{
    Room r;
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    // Rebuilds from connecting have already been counted, so the test compares with this number
    // instead of a fixed one.
    const int before = r.page->rebuilds();
    r.room()->remotes = {person(QStringLiteral("b")), person(QStringLiteral("A")),
                         person(QStringLiteral("c"), true)};
    // The five signals go out in one go, before the event loop runs again, and the page has to
    // gather them into a single rebuild.
    for (int i = 0; i < 5; ++i)
        Q_EMIT r.room()->roomEvent();
    ASSERT_TRUE(settle([&] { return r.page->rebuilds() > before; }));
    // The first rebuild has been seen; these rounds leave time for a second one, which would make
    // the count before + 2.
    ASSERT_TRUE(settleRounds());
    EXPECT_EQ(r.page->rebuilds(), before + 1);
    QStringList names;
    for (const CallTileData &t : r.page->viewState().remoteTiles)
        names << t.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("c"), QStringLiteral("A"), QStringLiteral("b")}));
    delete r.page;
}

TEST(RoomCall, ClosingThePageDuringACallLeavesAndDisposesTheRoom)
{
    Room r;
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    // Nothing ends the call beforehand, so the deletion itself has to start the leave and the
    // teardown. Both finish after the page is gone, which is why the test goes on waiting.
    delete r.page;
    ASSERT_TRUE(settle([&] { return r.client->log->alive == 0; }));
    EXPECT_EQ(r.api.leaves, QList<qint64>{42});
    EXPECT_FALSE(r.active.has_value());
}

TEST(RoomCall, ClosingThePageWhileConnectingNeverTouchesTheDestroyedRoom)
{
    Room r;
    Gate gate;
    // Holds the connection half made, so that the page can be deleted at exactly that point.
    r.client->connectGate = &gate;
    r.open();
    ASSERT_TRUE(settle([&] { return r.client->log->created == 1; }));
    delete r.page;
    ASSERT_TRUE(settle([&] { return r.client->log->alive == 0; }));
    // Opened only after the room has been destroyed: the code that waited for the connection now
    // runs on and must notice that its room and page are gone.
    gate.open();
    ASSERT_TRUE(settle([&] { return gate.waiting() == 0; }));
    ASSERT_TRUE(settleRounds());
    EXPECT_EQ(r.api.leaves, QList<qint64>{42}) << "the join went through, so the server hears the leave";
    // Going on after the wait would show up here, as the microphone is the next step after
    // connecting.
    EXPECT_FALSE(r.client->log->calls.contains(QStringLiteral("mic 1")));
}

TEST(RoomCall, AServerLeaveThatHangsIsCappedAndTheRoomStillCloses)
{
    // A limit of 60 ms keeps the test short; the service's answer is held back for longer than
    // that.
    Room r({}, std::chrono::milliseconds(60));
    Gate leaveGate;
    r.api.leaveGate = &leaveGate;
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    bool done = false;
    // The page and the flag are passed as parameters, since a coroutine keeps copies of those in
    // its own frame, while captures live in the lambda object.
    auto run = [](MeetingRoomScreen *page, bool *flag) -> QCoro::Task<void> {
        co_await page->leaveForExit();
        *flag = true;
    };
    auto task = run(r.page, &done);
    ASSERT_TRUE(settle([&] { return done; }));
    // leaveForExit() has to return with the room already closed, although the server has not
    // answered yet.
    EXPECT_EQ(r.client->log->alive, 0);
    EXPECT_EQ(r.api.leaves.size(), 1);
    EXPECT_FALSE(r.active.has_value());
    delete r.page;
    // The answer comes after the page is deleted and has to do no harm. Opening the gate also ends
    // the wait before the gate itself is destroyed.
    leaveGate.open();
    ASSERT_TRUE(settle([&] { return leaveGate.waiting() == 0; }));
}

TEST(RoomCall, SwitchingARequiredCameraOffAsksAndNoKeepsItOn)
{
    Room r;
    r.api.join.requireCamera = true;
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    r.page->show();
    // Answering no must add nothing to the log, so its length is compared after the question
    // closes.
    const int callsBefore = int(r.client->log->calls.size());

    r.page->toggleCam();
    QDialog *ask = openQuestion();
    ASSERT_TRUE(ask);
    // The dialog may delete itself once answered, so it is watched, and either a deleted or a
    // hidden dialog counts as closed.
    QPointer<QDialog> asked(ask);
    ask->findChild<QAbstractButton *>(QStringLiteral("dialog-no"))->click();
    ASSERT_TRUE(settle([&] { return !asked || !asked->isVisible(); }));
    ASSERT_TRUE(settleRounds());
    EXPECT_EQ(r.client->log->calls.size(), callsBefore);
    EXPECT_TRUE(r.page->viewState().cameraOn);
    EXPECT_EQ(r.heartbeats, 0);

    r.page->toggleCam();
    ask = openQuestion();
    ASSERT_TRUE(ask);
    ask->findChild<QAbstractButton *>(QStringLiteral("dialog-yes"))->click();
    // The heartbeat is the sign that the switch went through, so the log and the view state are
    // read after it.
    ASSERT_TRUE(settle([&] { return r.heartbeats == 1; }));
    EXPECT_EQ(r.client->log->calls.last(), QStringLiteral("camera 0"));
    EXPECT_FALSE(r.page->viewState().cameraOn);
    delete r.page;
}

TEST(RoomCall, TheMicrophoneSwitchSendsAHeartbeatAndAFailureIsIgnored)
{
    Room r({.cameraOn = false, .micOn = true});
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    // Set after connecting, so publishing the microphone worked and only the switch fails.
    r.room()->micFails = true;
    r.page->toggleMic();
    ASSERT_TRUE(settle([&] { return r.heartbeats == 1; }));
    EXPECT_TRUE(settle([&] { return r.page->viewState().micOn; }))
        << "the switch shows the real state after the next sync";
    r.room()->micFails = false;
    r.page->toggleMic();
    // The count has now grown by one for each press, the failed and the successful one, so a
    // heartbeat does not depend on the device obeying.
    ASSERT_TRUE(settle([&] { return r.heartbeats == 2; }));
    ASSERT_TRUE(settleRounds());
    EXPECT_FALSE(r.page->viewState().micOn);
    delete r.page;
}

// Gives an empty text when no toast is shown, so a test can compare with an empty string to say
// that nothing was reported.
QString toastText()
{
    QWidget *t = Toast::current();
    auto *l = t ? t->findChild<QLabel *>(QStringLiteral("toast-message")) : nullptr;
    return l ? l->text() : QString();
}

struct DeviceNoticeCase
{
    const char *name;
    // Applied to the media room through the client, so the faults are in place before the page
    // publishes its devices.
    std::function<void(ScriptedMediaRoom &)> prepare;
    CallStartOptions options;
    QStringList said; // the lines of the one toast once connected
};

// A device the room cannot open, or does not find, is said once the call is up, in one toast.
TEST(RoomCall, DevicesThatFailOrAreMissingAreSaidOnceConnected)
{
    LangGuard lang(AppLang::En);
    const std::vector<DeviceNoticeCase> cases{
        {"all well", [](ScriptedMediaRoom &) {}, {}, {}},
        {"microphone fails", [](ScriptedMediaRoom &m) { m.micFails = true; }, {},
         {orv::tr("meet.room.micFailed")}},
        {"camera fails", [](ScriptedMediaRoom &m) { m.cameraFails = true; }, {},
         {orv::tr("meet.room.camFailed")}},
        {"a microphone left off cannot fail", [](ScriptedMediaRoom &m) { m.micFails = true; },
         {.micOn = false}, {}},
        {"camera gone", [](ScriptedMediaRoom &m) { m.missing = {MediaDeviceKind::Camera}; }, {},
         {orv::tr("meet.room.camGone")}},
        {"every choice gone, the camera does not open either",
         [](ScriptedMediaRoom &m) {
             m.missing = {MediaDeviceKind::Speaker, MediaDeviceKind::Microphone, MediaDeviceKind::Camera};
             m.cameraFails = true;
         },
         {},
         {orv::tr("meet.room.speakerGone"), orv::tr("meet.room.micGone"), orv::tr("meet.room.camGone"),
          orv::tr("meet.room.camFailed")}},
    };
    for (const DeviceNoticeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The toast is shared by the whole program, so one left from the case before would
        // otherwise be read as this case's.
        Toast::hide();
        Room r(c.options);
        r.client->prepare = c.prepare;
        // The page is on screen before the media connection comes up, as it is in the program.
        Gate connected;
        r.client->connectGate = &connected;
        r.open()->show();
        connected.open();
        ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
        ASSERT_TRUE(settleRounds());
        // The lines are joined with a line break, as they stand in one toast. An empty list gives
        // an empty text, which is what toastText() returns without a toast.
        EXPECT_EQ(toastText(), c.said.join(u'\n'));
        delete r.page;
    }
    Toast::hide();
}

// During the call the room says each change of devices its media client reports, at once.
TEST(RoomCall, DevicesLostBackOrFailingDuringTheCallAreSaid)
{
    LangGuard lang(AppLang::En);
    struct Case
    {
        const char *name;
        // A pointer to one of the room's signals, which all take the kind of device; this lets one
        // table cover missing, back and failed.
        void (MediaRoom::*signal)(MediaDeviceKind);
        MediaDeviceKind kind;
        QString said;
    };
    const std::vector<Case> cases{
        {"camera lost", &MediaRoom::deviceMissing, MediaDeviceKind::Camera, orv::tr("meet.room.camGone")},
        {"camera back", &MediaRoom::deviceBack, MediaDeviceKind::Camera, orv::tr("meet.room.camBack")},
        {"microphone back", &MediaRoom::deviceBack, MediaDeviceKind::Microphone,
         orv::tr("meet.room.micBack")},
        {"speaker back", &MediaRoom::deviceBack, MediaDeviceKind::Speaker, orv::tr("meet.room.speakerBack")},
        {"camera reopened and failing", &MediaRoom::deviceFailed, MediaDeviceKind::Camera,
         orv::tr("meet.room.camFailed")},
        {"microphone reopened and failing", &MediaRoom::deviceFailed, MediaDeviceKind::Microphone,
         orv::tr("meet.room.micFailed")},
        {"a later track's output failing", &MediaRoom::deviceFailed, MediaDeviceKind::Speaker,
         orv::tr("meet.room.speakerFailed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Toast::hide();
        Room r;
        r.open()->show();
        ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
        ASSERT_TRUE(settleRounds());
        // Connecting must have said nothing, so the text read after the signal can only come from
        // that signal.
        ASSERT_EQ(toastText(), QString());
        // Emits the signal of this case. The toast is read with no wait in between, so the page
        // has to answer within the emit itself.
        Q_EMIT(r.room()->*c.signal)(c.kind);
        EXPECT_EQ(toastText(), c.said);
        delete r.page;
    }
    Toast::hide();
}

TEST(RoomCall, SwitchingTheMicrophoneOnThatFailsIsSaid)
{
    LangGuard lang(AppLang::En);
    Toast::hide();
    // The microphone starts off, so the press below tries to open it, and that is the step made to
    // fail.
    Room r({.cameraOn = false, .micOn = false});
    r.open()->show();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    r.room()->micFails = true;
    r.page->toggleMic();
    ASSERT_TRUE(settle([&] { return r.heartbeats == 1; }));
    EXPECT_EQ(toastText(), orv::tr("meet.room.micFailed"));
    EXPECT_TRUE(settle([&] { return !r.page->viewState().micOn; }))
        << "the switch shows the real state after the next sync";
    delete r.page;
    Toast::hide();
}

TEST(RoomCall, RejoinAfterALostConnectionMakesANewRoomAndNewRules)
{
    Room r;
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    Q_EMIT r.room()->disconnected(QStringLiteral("SIGNAL_CLOSE"));
    ASSERT_TRUE(r.waitPhase(CallPhase::Ended));
    // The page stays the same; rejoining starts again from the join request, so the service is
    // asked a second time.
    r.page->rejoin();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected))
        << int(r.page->viewState().phase) << " "
        << r.page->viewState().errorText.value_or(QString()).toStdString() << " " << r.api.joins.size() << " "
        << r.client->log->calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(r.client->log->created, 2);
    EXPECT_EQ(r.api.joins.size(), 2);
    // Two rules objects were made, one for each call, and just the new one may be left; old rules
    // still running would make this 2.
    EXPECT_EQ(r.rulesAlive, 1);
    EXPECT_EQ(r.active, 42);
    delete r.page;
}

TEST(RoomCall, TheFaceStatusOfTheRulesReachesTheView)
{
    Room r;
    r.api.join.faceMissingSeconds = 45;
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    // The alert notice is expected to exist as a widget only while its status holds, so the test
    // looks for the widget itself and not for its visibility.
    r.rules->setFace(CallFaceStatus::Alerted);
    ASSERT_TRUE(settle([&] { return r.page->viewState().faceStatus == CallFaceStatus::Alerted; }));
    EXPECT_TRUE(r.page->findChild<QWidget *>(QStringLiteral("room-notice-face-alert")));
    r.rules->setFace(CallFaceStatus::Ok);
    ASSERT_TRUE(settle([&] { return r.page->viewState().faceStatus == CallFaceStatus::Ok; }));
    EXPECT_FALSE(r.page->findChild<QWidget *>(QStringLiteral("room-notice-face-alert")));
    EXPECT_FALSE(r.page->findChild<QWidget *>(QStringLiteral("room-notice-face-warn")));
    delete r.page;
}

// Runs a task to its end from plain test code. The outer optional is empty when the task did not
// finish in time; T may be an optional as well, so callers check the two levels apart.
template<typename T>
std::optional<T> awaitValue(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    auto wrap = [](QCoro::Task<T> t, std::optional<T> *o, bool *d) -> QCoro::Task<void> {
        *o = co_await std::move(t);
        *d = true;
    };
    auto running = wrap(std::move(task), &out, &done);
    settle([&] { return done; }, 5000);
    return out;
}

TEST(RoomCall, TheFaceProbeDecidesOnlyOnTheShownOwnPicture)
{
    Room r({.cameraOn = true, .micOn = true});
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    ASSERT_TRUE(r.rulesInputs);
    // The page has not been shown yet, so there is no own picture to judge. The probe has to
    // finish and answer without a decision, which differs from "no face".
    const auto hidden = awaitValue(r.rulesInputs->probeFace());
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->has_value()) << "no decision while the own picture is not laid out";
    r.page->show();
    // Being visible is not enough: the picture needs a width from the layout before the probe can
    // use it.
    ASSERT_TRUE(settle([&] {
        QWidget *own = r.page->view()->ownVideo();
        return own && own->isVisible() && own->width() > 0;
    }));
    // The scripted picture is a caption on black: a picture without a face.
    const auto shown = awaitValue(r.rulesInputs->probeFace());
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, std::optional<bool>(false));
    delete r.page;
}

TEST(RoomCall, ScreenShareStartsOnTheChosenSourceAndStopsWithoutAsking)
{
    Room r;
    // One screen is offered as a source, so the picker has something to choose and can enable its
    // button.
    r.client->sources = {[] {
        CaptureSource s;
        s.id = QStringLiteral("screen:1");
        s.isScreen = true;
        return s;
    }()};
    r.open();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    r.page->show();
    r.page->toggleShare();
    QDialog *picker = nullptr;
    // The picker may appear before its sources are listed, so the wait lasts until its button is
    // enabled. The null check comes first, as the button is looked up through the dialog.
    ASSERT_TRUE(settle([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"share-picker" && w->isVisible())
                picker = static_cast<QDialog *>(w);
        return picker && picker->findChild<QWidget *>(QStringLiteral("share-go"))->isEnabled();
    }));
    static_cast<QAbstractButton *>(picker->findChild<QWidget *>(QStringLiteral("share-go")))->click();
    ASSERT_TRUE(settle([&] { return r.page->viewState().sharing; }));
    EXPECT_EQ(r.client->log->calls.last(), QStringLiteral("share 1 screen:1"));
    r.page->toggleShare();
    ASSERT_TRUE(settle([&] { return !r.page->viewState().sharing; }));
    // Stopping names no source, so the log line ends with the space before an empty id.
    EXPECT_EQ(r.client->log->calls.last(), QStringLiteral("share 0 "));
    EXPECT_EQ(r.heartbeats, 0) << "screen-share changes send no heartbeat";
    delete r.page;
}

// Replaces the participant's tracks with one camera that is subscribed and not muted, the kind a
// tile picks for its picture.
MediaParticipant withCamera(MediaParticipant p, const QString &track)
{
    p.video = {{track, VideoSource::Camera, true, false}};
    return p;
}

// A change of speaker redraws the tiles in place: every picture keeps watching its track through a run
// of speaker changes and layout switches; only a new track or a participant leaving touches a picture.
TEST(RoomCall, SpeakerChangesKeepEveryPictureWatchingItsTrack)
{
    Room r;
    r.open();
    r.page->show();
    ASSERT_TRUE(r.waitPhase(CallPhase::Connected));
    ScriptedMediaRoom *media = r.room();
    media->remotes = {withCamera(person(QStringLiteral("Aziz")), QStringLiteral("TR_a")),
                      withCamera(person(QStringLiteral("Olga")), QStringLiteral("TR_o")),
                      withCamera(person(QStringLiteral("Jasur")), QStringLiteral("TR_j"))};
    // Sends one room event and waits for the rebuild it causes. The count is taken before the
    // signal, so a rebuild done within the emit is seen too.
    auto event = [&] {
        const int before = r.page->rebuilds();
        Q_EMIT media->roomEvent();
        return settle([&] { return r.page->rebuilds() > before; });
    };
    ASSERT_TRUE(event());
    // The log belongs to the client, which Room keeps, so this reference is still good after the
    // page is deleted at the end.
    const RoomLog &log = *r.client->log;
    // Three remote pictures and the own one make 4. The list grows with each picture made, so a
    // picture made anew shows up even when the number alive stays the same.
    EXPECT_EQ(log.views.size(), 4) << log.views.join(u' ').toStdString();
    // Watching pointers turn null on deletion, so they show that the very same widgets survive,
    // not just as many of them.
    QList<QPointer<QWidget>> pictures;
    for (QWidget *w : r.page->findChildren<QWidget *>(QStringLiteral("tile-video")))
        pictures << w;
    pictures << r.page->view()->ownVideo();
    ASSERT_EQ(pictures.size(), 4);
    QPointer<QWidget> controls;

    // Twelve turns let each of the three speak four times: turn % 3 picks the speaker, so turn 4
    // gives index 1, Olga. The people panel opens on turn 2 and the layout changes on turn 5, so
    // speaker changes run before and after both.
    for (int turn = 0; turn < 12; ++turn) {
        SCOPED_TRACE(turn);
        for (int i = 0; i < media->remotes.size(); ++i)
            media->remotes[i].speaking = i == turn % 3;
        if (turn == 5)
            r.page->toggleLayout();
        if (turn == 2)
            r.page->togglePeople();
        ASSERT_TRUE(event());
        // Taken after the panel has opened, as that may remake the controls; from here on the same
        // widget has to last through turns 3 to 11.
        if (turn == 2)
            controls = r.page->findChild<QWidget *>(QStringLiteral("room-controls"));
        const QList<CallTileData> &tiles = r.page->viewState().remoteTiles;
        ASSERT_EQ(tiles.size(), 3);
        EXPECT_EQ(tiles.first().name, media->remotes[turn % 3].name) << "the speaker comes first";
    }
    EXPECT_EQ(log.views.size(), 4) << "no picture was made again: " << log.views.join(u' ').toStdString();
    EXPECT_EQ(log.viewsAlive, 4);
    for (const QPointer<QWidget> &p : pictures)
        EXPECT_TRUE(p) << "every picture is the one made first";
    EXPECT_TRUE(controls) << "the controls were not made again for a change of speaker";
    EXPECT_TRUE(r.page->viewState().speakerLayout);
    EXPECT_TRUE(r.page->viewState().peopleOpen);

    // Olga switches cameras: her picture alone is made again, for the new track.
    media->remotes[1].video = {{QStringLiteral("TR_o2"), VideoSource::Camera, true, false}};
    ASSERT_TRUE(event());
    // Skips the four pictures made at the start, leaving just those made since.
    EXPECT_EQ(log.views.mid(4), QStringList{QStringLiteral("TR_o2")});
    // Five have been made by now, so 4 alive means that the picture of Olga's old track was
    // removed.
    EXPECT_EQ(log.viewsAlive, 4);
    // Jasur leaves: his picture goes and nothing new is made.
    media->remotes.removeLast();
    ASSERT_TRUE(event());
    EXPECT_EQ(log.views.size(), 5);
    // The pictures left are the own one, Aziz's and Olga's; the tiles below number the same.
    EXPECT_EQ(log.viewsAlive, 3);
    EXPECT_EQ(r.page->findChildren<CallTile *>().size(), 3);
    delete r.page;
    // Deleting the page has to take the remaining pictures with it, with no wait in between.
    EXPECT_EQ(log.viewsAlive, 0);
}

} // namespace room_call_test
