/*
 * Runs one video meeting as a page: the constructor spawns connectRoom(), which joins on the
 * server, opens a media room and moves the phase from Connecting to Connected. Room signals and
 * button presses change a few flags, and rebuild() turns them into one CallViewState snapshot that
 * the view draws. An open call is closed through teardown() or the destructor, and m_leaving lets
 * the first of them do it. Coroutines may resume after the page is gone, so they test a QPointer
 * to the page, and m_closed, before they touch members again.
 */
#include "screens/meetings/room/meeting_room_screen.h"

#include "api/api_error.h"
#include "api/orv_meetings_api.h"
#include "l10n/tr.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "screens/meetings/room/meeting_room_view.h"
#include "screens/meetings/room/room_dialogs.h"
#include "screens/meetings/room/room_signal.h"
#include "screens/meetings/room/screen_source_picker.h"
#include "security/haar_face_detector.h"
#include "widgets/error_text.h"
#include "widgets/layout_kit.h"
#include "widgets/modal_place.h"
#include "widgets/toast.h"
#include "widgets/tone.h"

#include <QKeyEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

namespace orv {

namespace {

// The end of a server leave reaches the teardown only while it still waits: after the time limit the
// signal object is gone and the late answer has nothing to reach.
QCoro::Task<void> sendLeave(OrvMeetingsApi *api, qint64 meetingId, QPointer<RoomDoneSignal> finished)
{
    try {
        co_await api->meetingLeave(meetingId);
    } catch (...) {
        // A failed leave is ignored: the media connection is closed anyway.
    }
    if (finished)
        finished->finish();
}

// Leaves on the server (capped), then closes the media room it owns: nothing here reaches back into
// the page, which may be gone by the time a step ends.
QCoro::Task<void> closeCall(OrvMeetingsApi *api, qint64 meetingId, bool leaveOnServer,
                            std::unique_ptr<MediaRoom> room, std::chrono::milliseconds leaveLimit)
{
    if (leaveOnServer) {
        auto finished = std::make_unique<RoomDoneSignal>();
        // The sender gets a weak pointer, because closeCall() destroys the signal object at the
        // end of this block whether or not the server has answered. With a limit of 4000 ms, an
        // answer after 1 s ends the wait early, and one after 6 s finds a null pointer.
        QPointer<RoomDoneSignal> target(finished.get());
        bool answered = false;
        QObject::connect(finished.get(), &RoomDoneSignal::done, finished.get(), [&answered] { answered = true; });
        spawn(sendLeave(api, meetingId, target), "meeting leave");
        // A leave answered at once has already signalled: only a pending one is awaited.
        if (!answered)
            co_await qCoro(finished.get(), &RoomDoneSignal::done, leaveLimit);
    }
    if (!room)
        co_return;
    try {
        co_await room->disconnectRoom();
    } catch (...) {
    }
    // Disconnecting and disposing have separate handlers, so a failed disconnect still lets the
    // room be disposed. The room object itself is destroyed with this coroutine, after both steps.
    try {
        co_await room->dispose();
    } catch (...) {
    }
}

// Accepts an address only when it parses strictly, uses the wss scheme and names a host. QUrl
// lower-cases the scheme, so an upper-case WSS passes too, while ws or https is refused.
bool isSecureMediaUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == u"wss" && !parsed.host().isEmpty();
}

} // namespace

MeetingRoomScreen::MeetingRoomScreen(OrvMeetingsApi &api, MeetingInfo meeting, CallStartOptions options,
                                     RoomEnv env, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_meeting(std::move(meeting))
    , m_options(std::move(options))
    , m_env(std::move(env))
{
    setObjectName(QStringLiteral("meeting-room"));
    setFocusPolicy(Qt::StrongFocus);
    m_tick = new QTimer(this);
    m_tick->setInterval(std::chrono::seconds(1));
    connect(m_tick, &QTimer::timeout, this, &MeetingRoomScreen::tick);

    m_viewWidget = new MeetingRoomView(this);
    auto *layout = lay::column(this);
    layout->addWidget(m_viewWidget);
    connect(m_viewWidget, &MeetingRoomView::micPressed, this, &MeetingRoomScreen::toggleMic);
    connect(m_viewWidget, &MeetingRoomView::cameraPressed, this, &MeetingRoomScreen::toggleCam);
    connect(m_viewWidget, &MeetingRoomView::sharePressed, this, &MeetingRoomScreen::toggleShare);
    connect(m_viewWidget, &MeetingRoomView::peoplePressed, this, &MeetingRoomScreen::togglePeople);
    connect(m_viewWidget, &MeetingRoomView::layoutPressed, this, &MeetingRoomScreen::toggleLayout);
    connect(m_viewWidget, &MeetingRoomView::leavePressed, this, &MeetingRoomScreen::confirmLeave);
    connect(m_viewWidget, &MeetingRoomView::closePressed, this, &MeetingRoomScreen::requestClose);
    connect(m_viewWidget, &MeetingRoomView::rejoinPressed, this, &MeetingRoomScreen::rejoin);

    if (m_env.setActiveMeeting)
        m_env.setActiveMeeting(m_meeting.id);
    // This has to stay last: the coroutine runs at once up to its first suspension, and on that
    // stretch it already calls rebuild(), which needs m_viewWidget.
    spawn(connectRoom(), "meeting connect");
}

MeetingRoomScreen::~MeetingRoomScreen()
{
    // Closing the page (a lock closes the meeting pages too): the teardown runs on without the page,
    // leaving on the server only when the join went through.
    m_closed = true;
    m_tick->stop();
    // When m_leaving is set, teardown() has already taken the room, whether it is still closing it
    // or long done, so nothing is left to close here.
    if (m_leaving)
        return;
    m_leaving = true;
    m_rules.reset();
    if (m_env.clearActiveMeeting)
        m_env.clearActiveMeeting(m_meeting.id);
    if (m_room)
        QObject::disconnect(m_room.get(), nullptr, this, nullptr);
    // The task runs on after the page, so it owns the room and gets the other values as copies.
    // The API object is passed as a pointer and must live until the task ends.
    spawn(closeCall(&m_api, m_meeting.id, m_join.has_value(), std::move(m_room), m_env.leaveLimit),
          "meeting close");
}

// Serves the first connection and every rejoin, so it starts by setting the phase, the error and
// the notices back. After a wait it checks that the page still exists and, once a room was made,
// that m_room is still that room: leaving moves the room out, and a rejoin may have put another in
// its place.
QCoro::Task<void> MeetingRoomScreen::connectRoom()
{
    QPointer self(this);
    m_phase = CallPhase::Connecting;
    m_endReason.reset();
    m_errorText.reset();
    m_leaving = false;
    m_notices.clear();
    rebuild();
    if (m_env.setActiveMeeting)
        m_env.setActiveMeeting(m_meeting.id);
    const qint64 meetingId = m_meeting.id;
    // A co_await is not allowed inside a catch handler, so the exception is kept here and the
    // cleanup, which awaits teardown(), runs after the try block.
    std::exception_ptr failure;
    try {
        JoinInfo join = co_await m_api.meetingJoin(meetingId);
        if (!self || self->m_closed)
            co_return;
        if (join.url.isEmpty() || join.token.isEmpty())
            throw ApiError(QStringLiteral("NO_TOKEN"), QString());
        MediaRoomOptions options;
        options.camera = m_options.camera;
        options.mic = m_options.mic;
        options.speaker = m_options.speaker;
        if (!m_client && m_env.client)
            m_client = m_env.client();
        if (!m_client)
            throw std::runtime_error("no media client");
        std::unique_ptr<MediaRoom> room = m_client->createRoom(options);
        MediaRoom *raw = room.get();
        connect(raw, &MediaRoom::roomEvent, this, &MeetingRoomScreen::refresh);
        connect(raw, &MediaRoom::reconnecting, this, [this] { setPhase(CallPhase::Reconnecting); });
        connect(raw, &MediaRoom::attemptingReconnect, this, [this] { setPhase(CallPhase::Reconnecting); });
        connect(raw, &MediaRoom::reconnected, this, [this] { setPhase(CallPhase::Connected); });
        connect(raw, &MediaRoom::disconnected, this, &MeetingRoomScreen::onDisconnected);
        connect(raw, &MediaRoom::deviceMissing, this, &MeetingRoomScreen::onDeviceMissing);
        connect(raw, &MediaRoom::deviceBack, this, &MeetingRoomScreen::onDeviceBack);
        connect(raw, &MediaRoom::deviceFailed, this, &MeetingRoomScreen::onDeviceFailed);
        // The join answer is stored before the media connection is tried: if that connection
        // fails, teardown(m_join.has_value()) still leaves the meeting on the server.
        m_join = join;
        m_room = std::move(room);
        // The token is a secret: it goes to the media server only, never over plain text.
        if (!isSecureMediaUrl(join.url))
            throw std::runtime_error("media server address is not wss");
        co_await raw->connectTo(join.url, join.token);
        if (!self || self->m_closed || m_room.get() != raw)
            co_return;
        // A device that does not open leaves the call going without it, and the user is told.
        const bool micOn = m_options.micOn;
        bool micFailed = false;
        try {
            co_await raw->setMicrophoneEnabled(micOn);
        } catch (...) {
            micFailed = micOn;
        }
        if (!self || self->m_closed || m_room.get() != raw)
            co_return;
        if (micFailed)
            notice(orv::tr("meet.room.micFailed"));
        // A meeting that requires the camera overrides the user's choice: requireCamera true with
        // cameraOn false still asks for the camera.
        const bool camOn = join.requireCamera || m_options.cameraOn;
        bool camFailed = false;
        try {
            co_await raw->setCameraEnabled(camOn);
        } catch (...) {
            camFailed = camOn;
        }
        if (!self || self->m_closed || m_leaving || m_room.get() != raw)
            co_return;
        if (camFailed)
            notice(orv::tr("meet.room.camFailed"));
        m_connectedAt = Clock::current().now();
        m_elapsed = std::chrono::seconds(0);
        m_tick->start();
        if (m_env.makeRules) {
            CallRulesInputs inputs;
            inputs.api = &m_api;
            inputs.meetingId = meetingId;
            inputs.join = join;
            // The rules get a weak reference, so a question asked after the room is gone is
            // answered with false instead of reading a destroyed room.
            QPointer<MediaRoom> roomRef(raw);
            inputs.cameraOn = [roomRef] {
                const auto local = roomRef ? roomRef->localParticipant() : std::nullopt;
                return local && local->cameraOn;
            };
            inputs.micOn = [roomRef] {
                const auto local = roomRef ? roomRef->localParticipant() : std::nullopt;
                return local && local->micOn;
            };
            // This lambda is an ordinary function that returns a task. When the page is gone, it
            // returns one that yields no decision at once; that inner coroutine captures nothing,
            // so it does not depend on the temporary lambda object.
            inputs.probeFace = [self]() -> QCoro::Task<std::optional<bool>> {
                if (!self)
                    return []() -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; }();
                return self->probeFace();
            };
            m_rules = m_env.makeRules(std::move(inputs));
            if (m_rules) {
                connect(m_rules.get(), &CallRules::meetingEnded, this,
                        [this] { spawn(end(CallEndReason::MeetingEnded), "meeting end"); });
                connect(m_rules.get(), &CallRules::changed, this, &MeetingRoomScreen::refresh);
                m_rules->start();
            }
        }
        syncLocalFlags();
        m_phase = CallPhase::Connected;
        rebuild();
        if (!m_notices.isEmpty())
            snack(m_notices.join(u'\n'));
        m_notices.clear();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || self->m_closed)
        co_return;
    // An ApiError brings its own text; any other exception, such as the missing client or the wss
    // check, shows this general one.
    QString errorText = orv::tr("meet.room.connectFailed");
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        errorText = errorDisplayText(error);
    } catch (...) {
    }
    m_notices.clear();
    co_await teardown(m_join.has_value());
    if (!self || self->m_closed)
        co_return;
    m_phase = CallPhase::Ended;
    m_endReason = CallEndReason::JoinFailed;
    m_errorText = errorText;
    rebuild();
}

// Closes a call at most once per connection: the first caller sets m_leaving, and later callers
// return at once without waiting for the first to finish. The flag stays set after the end, until
// connectRoom() clears it for a rejoin.
QCoro::Task<void> MeetingRoomScreen::teardown(bool leaveOnServer)
{
    if (m_leaving)
        co_return;
    m_leaving = true;
    m_tick->stop();
    m_rules.reset();
    if (m_env.clearActiveMeeting)
        m_env.clearActiveMeeting(m_meeting.id);
    // Moving the room out makes m_room null at once, so refreshes and button presses during the
    // close find no room. The signals are cut so that closing it does not come back as an event of
    // the call.
    std::unique_ptr<MediaRoom> room = std::move(m_room);
    if (room)
        QObject::disconnect(room.get(), nullptr, this, nullptr);
    // The call is closed by a frame that owns the room, so a page closed meanwhile changes nothing.
    co_await closeCall(&m_api, m_meeting.id, leaveOnServer, std::move(room), m_env.leaveLimit);
}

void MeetingRoomScreen::onDisconnected(const QString &reason)
{
    if (m_leaving)
        return;
    if (const auto endReason = endReasonForDisconnect(reason))
        spawn(end(*endReason), "meeting end");
}

// Both ways in, a disconnect from the room and the end reported by the rules, come after a
// successful join, so the server leave is requested without looking at m_join. The phase is
// checked again after the wait, since another ending may have finished first; its reason is then
// kept.
QCoro::Task<void> MeetingRoomScreen::end(CallEndReason reason)
{
    if (m_phase == CallPhase::Ended)
        co_return;
    QPointer self(this);
    co_await teardown(true);
    if (!self || m_closed || m_phase == CallPhase::Ended)
        co_return;
    m_phase = CallPhase::Ended;
    m_endReason = reason;
    rebuild();
}

// A late reconnecting or reconnected signal must not turn the end view back into a call, so Ended
// is left through connectRoom() alone.
void MeetingRoomScreen::setPhase(CallPhase phase)
{
    if (m_closed || m_phase == CallPhase::Ended)
        return;
    m_phase = phase;
    rebuild();
}

// Room events come in bursts, so the first one queues a rebuild and the others are dropped until
// it runs: ten events in one pass of the event loop cost one rebuild. The timer has the page as
// its context and does not fire once the page is destroyed. The flag is cleared before the work,
// so an event raised by the rebuild can queue another.
void MeetingRoomScreen::refresh()
{
    if (m_closed || m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        if (m_closed)
            return;
        syncLocalFlags();
        rebuild();
    });
}

void MeetingRoomScreen::syncLocalFlags()
{
    if (!m_room)
        return;
    if (const auto local = m_room->localParticipant()) {
        m_micOn = local->micOn;
        m_cameraOn = local->cameraOn;
        m_sharing = local->sharing;
    }
}

// Collects what the view needs into one value and changes nothing. Newer sources win: for
// recording, the running rules come first, then the join answer, then the meeting as it was handed
// in. Host and camera requirement use the last two.
CallViewState MeetingRoomScreen::state() const
{
    CallViewState s;
    s.title = m_meeting.title();
    s.phase = m_phase;
    // Only a room the user was in can have recorded them: a room that never connected shows no badge.
    s.recording = m_connectedAt.has_value() &&
                  (m_rules ? m_rules->recording() : m_join ? m_join->recording : m_meeting.recording);
    s.faceStatus = m_rules ? m_rules->faceStatus() : CallFaceStatus::Disabled;
    if (m_room) {
        const auto local = m_room->localParticipant();
        const auto remotes = m_room->remoteParticipants();
        if (const auto share = shownScreenShare(local, remotes)) {
            s.shareTrack = share->first;
            s.shareOwner = share->second;
        }
        s.remoteTiles = sortedRemoteTiles(remotes);
        if (local) {
            s.ownTile = callTile(*local, true);
            s.quality = local->quality;
        }
    }
    s.micOn = m_micOn;
    s.cameraOn = m_cameraOn;
    s.sharing = m_sharing;
    s.desktop = m_env.desktop;
    s.cameraRequired = m_join ? m_join->requireCamera : m_meeting.requireCamera;
    s.isHost = m_join ? m_join->isHost : m_meeting.isHost;
    s.peopleOpen = m_peopleOpen;
    s.speakerLayout = m_speakerLayout;
    s.endReason = m_endReason;
    s.errorText = m_errorText;
    s.hostName = m_meeting.hostName.value_or(QString());
    return s;
}

void MeetingRoomScreen::rebuild()
{
    if (m_closed)
        return;
    m_view = state();
    ++m_rebuilds;
    const qint64 absence = m_join ? m_join->faceMissingSeconds : 30;
    MediaRoom *room = m_room.get();
    // The lambda holds a plain pointer to the room. The view calls it only while show() runs, and
    // each show() replaces the one before, so it is not used after the room has moved away.
    m_viewWidget->show(m_view, m_elapsed, absence,
                       [room](const QString &track, bool cover, bool mirror, QWidget *parent) -> QWidget * {
                           return room ? room->createVideoView(track, cover, mirror, parent) : nullptr;
                       });
    Q_EMIT rebuilt();
}

void MeetingRoomScreen::tick()
{
    if (!m_connectedAt)
        return;
    // The time is measured from the moment of connection and not counted per tick, so late or
    // skipped ticks do not add up: 65 seconds after m_connectedAt gives 65. A clock set back to
    // before that moment gives 0. The clock label alone is updated, without a rebuild.
    m_elapsed = std::chrono::seconds(std::max<qint64>(0, m_connectedAt->secsTo(Clock::current().now())));
    m_viewWidget->setElapsed(m_elapsed);
}

void MeetingRoomScreen::rejoin()
{
    if (m_phase != CallPhase::Ended)
        return;
    // connectRoom() sets Connecting before it first suspends, so a second press finds another
    // phase and does nothing.
    spawn(connectRoom(), "meeting rejoin");
}

void MeetingRoomScreen::toggleMic()
{
    spawn(toggleMicTask(), "meeting mic");
}
void MeetingRoomScreen::toggleCam()
{
    spawn(toggleCamTask(), "meeting camera");
}
void MeetingRoomScreen::toggleShare()
{
    spawn(toggleShareTask(), "meeting share");
}
void MeetingRoomScreen::confirmLeave()
{
    spawn(confirmLeaveTask(), "meeting leave question");
}

void MeetingRoomScreen::togglePeople()
{
    m_peopleOpen = !m_peopleOpen;
    rebuild();
}

void MeetingRoomScreen::toggleLayout()
{
    m_speakerLayout = !m_speakerLayout;
    rebuild();
}

// Takes the new state from the room's participant and not from m_micOn, shows it before the room
// has answered, and lets the refresh at the end replace it with what the room reports.
QCoro::Task<void> MeetingRoomScreen::toggleMicTask()
{
    if (!m_room)
        co_return;
    const auto local = m_room->localParticipant();
    if (!local)
        co_return;
    QPointer self(this);
    QPointer<MediaRoom> room(m_room.get());
    const bool on = !local->micOn;
    m_micOn = on;
    rebuild();
    bool failed = false;
    try {
        co_await room->setMicrophoneEnabled(on);
    } catch (...) {
        // A failed switch-off shows the microphone on again at the next sync; a failed switch-on would
        // leave the user unheard without a word.
        failed = on;
    }
    if (!self || m_closed)
        co_return;
    if (failed)
        snack(orv::tr("meet.room.micFailed"));
    refresh();
    if (m_rules)
        m_rules->heartbeatNow();
}

QCoro::Task<void> MeetingRoomScreen::toggleCamTask()
{
    if (!m_room)
        co_return;
    const auto local = m_room->localParticipant();
    if (!local)
        co_return;
    QPointer self(this);
    const bool on = !local->cameraOn;
    // Switching off a required camera is asked about first. The call can end while the question is
    // open, so the page is checked after it, and m_room once more below.
    if (!on && m_join && m_join->requireCamera) {
        const bool turnOff = co_await askInRoom(
            this, orv::tr("meet.room.camRequired"), orv::tr("meet.room.camRequiredText"),
            orv::tr("meet.room.keepOn"), orv::tr("meet.room.turnOff"), RoomAnswerTone::Amber);
        if (!self || m_closed || !turnOff)
            co_return;
    }
    if (!m_room)
        co_return;
    QPointer<MediaRoom> room(m_room.get());
    m_cameraOn = on;
    rebuild();
    bool failed = false;
    try {
        co_await room->setCameraEnabled(on);
    } catch (...) {
        failed = true;
    }
    if (!self || m_closed)
        co_return;
    if (failed)
        snack(orv::tr("meet.room.camFailed"));
    refresh();
    if (m_rules)
        m_rules->heartbeatNow();
}

QCoro::Task<void> MeetingRoomScreen::toggleShareTask()
{
    if (!m_room || !m_room->localParticipant())
        co_return;
    QPointer self(this);
    QPointer<MediaRoom> room(m_room.get());
    if (m_room->localParticipant()->sharing) {
        try {
            co_await room->setScreenShareEnabled(false, std::nullopt);
        } catch (...) {
        }
        if (self && !m_closed)
            refresh();
        co_return;
    }
    std::shared_ptr<MediaRoomClient> client = m_client;
    const std::optional<CaptureSource> source = co_await pickScreenSource(this, client);
    // No source ends the task without a message. The room is tested as well, because it can be
    // destroyed while the picker is open.
    if (!self || m_closed || !source || !room)
        co_return;
    ScreenShareOptions options;
    options.sourceId = source->id;
    bool failed = false;
    try {
        co_await room->setScreenShareEnabled(true, options);
    } catch (...) {
        failed = true;
    }
    if (!self || m_closed)
        co_return;
    if (failed)
        snack(orv::tr("meet.room.shareFailed"));
    refresh();
}

QCoro::Task<void> MeetingRoomScreen::confirmLeaveTask()
{
    if (m_phase == CallPhase::Ended) {
        pop();
        co_return;
    }
    QPointer self(this);
    const bool yes =
        co_await askInRoom(this, orv::tr("meet.room.leaveQ"), orv::tr("meet.room.leaveText"),
                           orv::tr("meet.room.stay"), orv::tr("meet.room.leave"), RoomAnswerTone::Red);
    if (!self || m_closed || !yes)
        co_return;
    co_await leave(true);
}

QCoro::Task<void> MeetingRoomScreen::leave(bool popPage)
{
    QPointer self(this);
    co_await teardown(m_join.has_value());
    if (self && popPage && !m_closed)
        pop();
}

QCoro::Task<void> MeetingRoomScreen::leaveForExit()
{
    co_await leave(false);
}

void MeetingRoomScreen::requestClose()
{
    if (m_phase == CallPhase::Ended)
        pop();
    else
        confirmLeave();
}

void MeetingRoomScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MeetingRoomScreen::pop()
{
    if (!ModalPlace::finishPage(this))
        close();
}

void MeetingRoomScreen::snack(const QString &text)
{
    Toast::show(this, text, Tone::Warning);
}

void MeetingRoomScreen::notice(const QString &text)
{
    if (m_closed)
        return;
    if (m_phase == CallPhase::Connecting) {
        // The same trouble can be reported twice while connecting: a microphone that does not open
        // may raise deviceFailed and also throw in connectRoom(). Both use the same text, which is
        // kept once.
        if (!m_notices.contains(text))
            m_notices << text;
        return;
    }
    snack(text);
}

// The three device handlers turn a kind into a text and leave the timing to notice(), so they
// serve while connecting and in the call alike. They do not touch the microphone and camera flags,
// which follow the room through refresh().
void MeetingRoomScreen::onDeviceMissing(MediaDeviceKind kind)
{
    switch (kind) {
    case MediaDeviceKind::Camera:
        notice(orv::tr("meet.room.camGone"));
        break;
    case MediaDeviceKind::Microphone:
        notice(orv::tr("meet.room.micGone"));
        break;
    case MediaDeviceKind::Speaker:
        notice(orv::tr("meet.room.speakerGone"));
        break;
    }
}

void MeetingRoomScreen::onDeviceBack(MediaDeviceKind kind)
{
    switch (kind) {
    case MediaDeviceKind::Camera:
        notice(orv::tr("meet.room.camBack"));
        break;
    case MediaDeviceKind::Microphone:
        notice(orv::tr("meet.room.micBack"));
        break;
    case MediaDeviceKind::Speaker:
        notice(orv::tr("meet.room.speakerBack"));
        break;
    }
}

void MeetingRoomScreen::onDeviceFailed(MediaDeviceKind kind)
{
    switch (kind) {
    case MediaDeviceKind::Camera:
        notice(orv::tr("meet.room.camFailed"));
        break;
    case MediaDeviceKind::Microphone:
        notice(orv::tr("meet.room.micFailed"));
        break;
    case MediaDeviceKind::Speaker:
        notice(orv::tr("meet.room.speakerFailed"));
        break;
    }
}

// Draws the own picture into a small image on the GUI thread, where widgets must be painted, and
// runs the detection on a worker thread. Without a visible picture the answer is nullopt, no
// decision, and not false. Nothing of the page is used after the wait, so it may be gone by then.
QCoro::Task<std::optional<bool>> MeetingRoomScreen::probeFace()
{
    QWidget *own = m_viewWidget->ownVideo();
    if (!own || !own->isVisible() || own->width() <= 0 || own->height() <= 0)
        co_return std::nullopt;
    // Aims at a width of 320: a 640 x 360 widget gets ratio 0.5 and becomes 320 x 180. The limits
    // hold for extreme sizes: a width of 100 would need 3.2, is held at 2.0 and becomes 200.
    const double ratio = std::clamp(320.0 / own->width(), 0.1, 2.0);
    QPixmap shot(QSize(int(own->width() * ratio), int(own->height() * ratio)));
    // With this ratio set, the pixmap's logical size matches the widget's, so render() scales the
    // whole picture into it instead of drawing part of it.
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::black);
    own->render(&shot);
    QImage image = shot.toImage().convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        co_return std::nullopt;
    // The rows are copied one by one, so the frame holds tightly packed pixels of 4 bytes each:
    // 320 x 180 gives 230400 bytes.
    FaceFrame frame;
    frame.width = image.width();
    frame.height = image.height();
    for (int y = 0; y < image.height(); ++y)
        frame.rgba.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
    // The call and its future are built apart from the co_await: GCC 12 may destroy a temporary written
    // inside the co_await expression twice.
    QFuture<std::optional<bool>> detection = QtConcurrent::run(&detectFaceInRgba, frame);
    const std::optional<bool> answer = co_await detection;
    co_return answer;
}

} // namespace orv
