/*
 * Runs two periodic duties during a meeting: a heartbeat that reports camera and microphone and
 * brings back the recording state and the end, and a face check that measures how long no face was
 * seen. checkFace() either renews the last sighting or passes to maybeAlert(), which moves the
 * status to a warning and then an alert; report() tells the server about the alert and the return.
 * Both duties suspend on calls, so they check for destruction and disposal before going on.
 */
#include "services/meetings/meeting_rules.h"

#include "platform/clock.h"
#include "platform/spawn.h"
#include "services/meetings/meetings_api.h"

#include <QPointer>
#include <QTimer>

namespace orv {

MeetingRules::MeetingRules(MeetingsApi &api, qint64 meetingId, JoinInfo join, Query cameraOn, Query micOn,
                           FaceProbe probe, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_meetingId(meetingId)
    , m_join(std::move(join))
    , m_cameraOn(std::move(cameraOn))
    , m_micOn(std::move(micOn))
    , m_probe(std::move(probe))
    , m_recording(m_join.recording)
    , m_faceStatus(m_join.faceCheck ? meet::FaceStatus::Ok : meet::FaceStatus::Disabled)
    , m_heartbeatTimer(new QTimer(this))
    , m_faceTimer(new QTimer(this))
{
    m_heartbeatTimer->setInterval(kHeartbeatEvery);
    m_faceTimer->setInterval(kFaceCheckEvery);
    connect(m_heartbeatTimer, &QTimer::timeout, this, [this] { spawn(heartbeat(), "meeting heartbeat"); });
    connect(m_faceTimer, &QTimer::timeout, this, [this] { spawn(checkFace(), "meeting face check"); });
}

MeetingRules::~MeetingRules()
{
    dispose();
}

bool MeetingRules::heartbeatRunning() const
{
    return m_heartbeatTimer->isActive();
}

bool MeetingRules::faceTimerRunning() const
{
    return m_faceTimer->isActive();
}

void MeetingRules::start()
{
    if (m_disposed)
        return;
    m_heartbeatTimer->start();
    // The timer first fires after a full interval, so the first heartbeat is sent by hand.
    spawn(heartbeat(), "meeting heartbeat");
    if (!m_join.faceCheck)
        return;
    // Counting starts here, which gives the user the whole allowance before the first sighting.
    m_lastFaceSeen = Clock::current().now();
    m_faceTimer->start();
}

QCoro::Task<> MeetingRules::heartbeat()
{
    if (m_disposed)
        co_return;
    const bool camera = m_cameraOn ? m_cameraOn() : false;
    const bool mic = m_micOn ? m_micOn() : false;
    QPointer<MeetingRules> self(this);
    HeartbeatResult answer;
    try {
        auto call = m_api.heartbeat(m_meetingId, camera, mic);
        answer = co_await std::move(call);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || m_disposed)
        co_return;
    if (answer.recording != m_recording) {
        m_recording = answer.recording;
        Q_EMIT recordingChanged(m_recording);
    }
    if (answer.status == MeetingStatus::Ended && !m_endReported) {
        // Set before the callback so that later heartbeats do not report the end again. The
        // callback is the last step, and no member is used after it.
        m_endReported = true;
        if (m_onEnded)
            m_onEnded();
    }
}

QCoro::Task<> MeetingRules::checkFace()
{
    if (m_disposed || !m_join.faceCheck || m_probing)
        co_return;
    QPointer<MeetingRules> self(this);
    // A camera that is off counts as an absent face: the time since the last sighting goes on
    // growing and no probe is run.
    if (!(m_cameraOn && m_cameraOn())) {
        auto step = maybeAlert();
        co_await std::move(step);
        co_return;
    }
    // Keeps the timer from starting a second probe while a slow one is pending.
    m_probing = true;
    std::optional<bool> seen;
    try {
        if (m_probe) {
            auto probe = m_probe();
            seen = co_await std::move(probe);
        }
    } catch (const std::exception &) {
        seen.reset();
    }
    if (!self)
        co_return;
    m_probing = false;
    // No result, from a missing or failed probe, is neither a sighting nor an absence: the status
    // stays, but the last sighting is not renewed.
    if (m_disposed || !seen)
        co_return;
    if (*seen) {
        m_lastFaceSeen = Clock::current().now();
        // Only a return after a warning or an alert is reported; ordinary sightings just renew the
        // time.
        if (m_alerted || m_faceStatus == meet::FaceStatus::Warning || m_faceStatus == meet::FaceStatus::Alerted) {
            m_alerted = false;
            setFaceStatus(meet::FaceStatus::Ok);
            auto call = report(true, 0);
            co_await std::move(call);
        }
        co_return;
    }
    auto step = maybeAlert();
    co_await std::move(step);
}

QCoro::Task<> MeetingRules::maybeAlert()
{
    const QDateTime now = Clock::current().now();
    // Whole seconds, held at zero in case the clock was set back.
    const qint64 missing = std::max<qint64>(0, m_lastFaceSeen.value_or(now).msecsTo(now) / 1000);
    const qint64 allowed = m_join.faceMissingSeconds;
    if (missing < allowed) {
        // With 30 seconds allowed, 14 missing change nothing, 15 to 29 show the warning and 30
        // raise the alert.
        if (missing >= allowed / 2 && m_faceStatus == meet::FaceStatus::Ok)
            setFaceStatus(meet::FaceStatus::Warning);
        co_return;
    }
    if (m_alerted)
        co_return;
    // One alert per absence: the flag stays set until checkFace() sees a face again.
    m_alerted = true;
    setFaceStatus(meet::FaceStatus::Alerted);
    auto call = report(false, missing);
    co_await std::move(call);
}

QCoro::Task<> MeetingRules::report(bool visible, qint64 missingSeconds)
{
    if (m_disposed)
        co_return;
    try {
        auto call = m_api.face(m_meetingId, FacePresence{.visible = visible, .missingSeconds = missingSeconds});
        co_await std::move(call);
    } catch (const std::exception &) {
        // The state shown stays as it is; the next absence or return reports again.
    }
}

void MeetingRules::setFaceStatus(meet::FaceStatus status)
{
    if (status == m_faceStatus)
        return;
    m_faceStatus = status;
    Q_EMIT faceStatusChanged(status);
}

void MeetingRules::dispose()
{
    // Final, since start() refuses to run after it. Stopping the timers does not end a call in
    // flight, so the flag makes its continuation return early.
    m_disposed = true;
    m_heartbeatTimer->stop();
    m_faceTimer->stop();
}

} // namespace orv
