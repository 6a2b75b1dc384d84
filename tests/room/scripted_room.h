#pragma once

#include "api/api_error.h"
#include "api/models/alerts.h"
#include "api/models/meetings.h"
#include "api/orv_meetings_api.h"
#include "screens/meetings/room/media_room_client.h"
#include "screens/meetings/room/meeting_room_screen.h"
#include "support/gate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

namespace orv::test {

// Runs the event loop until `done` holds or two seconds pass; true when it holds.
inline bool settle(const std::function<bool()> &done, int limitMs = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Lets the work already queued run out: the event loop goes round until `rounds` markers, each posted
// once the one before it has arrived, have all been handled. For checks that something did not happen;
// it waits on the loop, never on the clock.
inline bool settleRounds(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        auto reached = std::make_shared<bool>(false);
        QTimer::singleShot(0, QCoreApplication::instance(), [reached] { *reached = true; });
        if (!settle([&] { return *reached; }))
            return false;
    }
    return true;
}

// What every scripted room did, kept by the client so it outlives the rooms the page deletes.
struct RoomLog
{
    QStringList calls;
    int created = 0;
    int alive = 0;
    MediaRoomOptions lastOptions;
    // Every video view made, by track (a view watches its track while it lives), and those still alive.
    QStringList views;
    int viewsAlive = 0;
};

// A media room run by the test: connect succeeds, fails or waits on a gate; participants are set.
class ScriptedMediaRoom final : public MediaRoom
{
    Q_OBJECT
public:
    ScriptedMediaRoom(std::shared_ptr<RoomLog> log, std::function<void()> connectFault, Gate *connectGate)
        : m_log(std::move(log))
        , m_fault(std::move(connectFault))
        , m_gate(connectGate)
    {
        ++m_log->alive;
    }
    ~ScriptedMediaRoom() override { --m_log->alive; }

    QCoro::Task<void> connectTo(QString url, QString token) override
    {
        m_log->calls << QStringLiteral("connect %1 %2").arg(url, token);
        QPointer<ScriptedMediaRoom> self(this);
        if (m_gate)
            co_await m_gate->wait();
        // A room disposed while it connected answers nothing more, as the real one does.
        if (!self)
            throw std::runtime_error("room disposed");
        if (m_fault)
            m_fault();
        local = MediaParticipant{QStringLiteral("me"), QStringLiteral("Me"), QStringLiteral("PA_me")};
        if (missing.contains(MediaDeviceKind::Speaker))
            Q_EMIT deviceMissing(MediaDeviceKind::Speaker);
    }
    QCoro::Task<void> setMicrophoneEnabled(bool on) override
    {
        m_log->calls << QStringLiteral("mic %1").arg(on);
        if (on && missing.contains(MediaDeviceKind::Microphone))
            Q_EMIT deviceMissing(MediaDeviceKind::Microphone);
        if (micFails)
            throw std::runtime_error("mic");
        if (local)
            local->micOn = on;
        co_return;
    }
    QCoro::Task<void> setCameraEnabled(bool on) override
    {
        m_log->calls << QStringLiteral("camera %1").arg(on);
        if (on && missing.contains(MediaDeviceKind::Camera))
            Q_EMIT deviceMissing(MediaDeviceKind::Camera);
        if (cameraFails)
            throw std::runtime_error("camera");
        if (local) {
            local->cameraOn = on;
            local->video.clear();
            if (on)
                local->video.append({QStringLiteral("TR_cam"), VideoSource::Camera, true, false});
        }
        co_return;
    }
    QCoro::Task<void> setScreenShareEnabled(bool on, std::optional<ScreenShareOptions> options) override
    {
        m_log->calls << QStringLiteral("share %1 %2").arg(on).arg(options ? options->sourceId : QString());
        if (local)
            local->sharing = on;
        co_return;
    }
    QCoro::Task<void> disconnectRoom() override
    {
        m_log->calls << QStringLiteral("disconnect");
        // A real room reports its own leave as a client-initiated disconnect.
        Q_EMIT disconnected(QStringLiteral("CLIENT_INITIATED"));
        co_return;
    }
    QCoro::Task<void> dispose() override
    {
        m_log->calls << QStringLiteral("dispose");
        co_return;
    }
    std::optional<MediaParticipant> localParticipant() const override { return local; }
    QList<MediaParticipant> remoteParticipants() const override { return remotes; }
    QWidget *createVideoView(const QString &track, bool cover, bool mirror, QWidget *parent) override
    {
        auto *view = new QLabel(QStringLiteral("%1 %2 %3").arg(track).arg(cover).arg(mirror), parent);
        view->setObjectName(QStringLiteral("video-") + track);
        m_log->views << track;
        ++m_log->viewsAlive;
        QObject::connect(view, &QObject::destroyed, [log = m_log] { --log->viewsAlive; });
        return view;
    }

    std::optional<MediaParticipant> local;
    QList<MediaParticipant> remotes;
    bool micFails = false;
    bool cameraFails = false;
    // Chosen devices the room does not find: reported when it connects or switches that device on.
    QList<MediaDeviceKind> missing;

private:
    std::shared_ptr<RoomLog> m_log;
    std::function<void()> m_fault;
    Gate *m_gate;
};

class ScriptedMediaClient final : public MediaRoomClient
{
public:
    std::unique_ptr<MediaRoom> createRoom(const MediaRoomOptions &options) override
    {
        ++log->created;
        log->lastOptions = options;
        auto room = std::make_unique<ScriptedMediaRoom>(log, connectFault, connectGate);
        if (prepare)
            prepare(*room);
        last = room.get();
        return room;
    }
    QCoro::Task<QList<CaptureSource>> captureSources(QSize) override
    {
        if (sourcesGate)
            co_await sourcesGate->wait();
        if (sourcesFail)
            throw std::runtime_error("sources");
        co_return QList<CaptureSource>(sources);
    }

    std::shared_ptr<RoomLog> log = std::make_shared<RoomLog>();
    std::function<void()> connectFault;
    // Sets up each new room before the page uses it.
    std::function<void(ScriptedMediaRoom &)> prepare;
    Gate *connectGate = nullptr;
    QPointer<ScriptedMediaRoom> last;
    QList<CaptureSource> sources;
    bool sourcesFail = false;
    Gate *sourcesGate = nullptr;
};

// The meeting operations the room uses: join answers as scripted, leave counted (optionally held).
class FakeMeetingsApi final : public OrvMeetingsApi
{
public:
    QCoro::Task<std::vector<MeetingInfo>> meetingsMine() override { co_return {}; }
    QCoro::Task<MeetingHistoryPage> meetingsHistory(MeetingHistoryQuery) override { co_return {}; }
    QCoro::Task<JoinInfo> meetingJoin(qint64 meetingId) override
    {
        joins << meetingId;
        if (joinError)
            throw *joinError;
        co_return JoinInfo(join); // a copy: co_return moves from a member
    }
    QCoro::Task<void> meetingLeave(qint64 meetingId) override
    {
        leaves << meetingId;
        if (leaveGate)
            co_await leaveGate->wait();
    }
    QCoro::Task<HeartbeatResult> meetingHeartbeat(qint64, bool, bool) override { co_return {}; }
    QCoro::Task<void> meetingFace(qint64, FacePresence) override { co_return; }
    QCoro::Task<QString> meetingRecordingUrl(qint64) override { co_return QString(); }

    JoinInfo join = [] {
        JoinInfo j;
        j.url = QStringLiteral("wss://media.example.uz");
        j.token = QStringLiteral("tok");
        j.requireCamera = false;
        return j;
    }();
    std::optional<ApiError> joinError;
    QList<qint64> joins;
    QList<qint64> leaves;
    Gate *leaveGate = nullptr;
};

// In-call rules the test drives: counts heartbeats, reports a face status, ends the meeting on demand.
class ScriptedRules final : public CallRules
{
    Q_OBJECT
public:
    explicit ScriptedRules(int *heartbeats, int *alive)
        : m_heartbeats(heartbeats)
        , m_alive(alive)
    {
        ++*m_alive;
    }
    ~ScriptedRules() override { --*m_alive; }
    void start() override { started = true; }
    bool recording() const override { return rec; }
    CallFaceStatus faceStatus() const override { return face; }
    void heartbeatNow() override { ++*m_heartbeats; }
    void endMeeting() { Q_EMIT meetingEnded(); }
    void setFace(CallFaceStatus status)
    {
        face = status;
        Q_EMIT changed();
    }

    bool started = false;
    bool rec = false;
    CallFaceStatus face = CallFaceStatus::Ok;

private:
    int *m_heartbeats;
    int *m_alive;
};

} // namespace orv::test
