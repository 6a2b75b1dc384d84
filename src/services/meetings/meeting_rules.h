#pragma once

#include "api/models/meetings.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace orv {

class MeetingsApi;

namespace meet {

// The user's face presence during a call (not the face API's check status).
enum class FaceStatus { Ok, Warning, Alerted, Disabled };

} // namespace meet

// The policy beside a live call: a heartbeat every 45 s (camera and microphone state; the answer tells
// whether the meeting records and whether it has ended) and, when the meeting asks for it, a face check
// every 10 s that warns after half the allowed absence and reports the absence once when it is used up.
// One object per connection of a room; every server failure is swallowed.
class MeetingRules final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kHeartbeatEvery{45};
    static constexpr std::chrono::seconds kFaceCheckEvery{10};

    using Query = std::function<bool()>;
    // true: a face in the own camera picture; false: none; no value: no decision.
    using FaceProbe = std::function<QCoro::Task<std::optional<bool>>()>;

    MeetingRules(MeetingsApi &api, qint64 meetingId, JoinInfo join, Query cameraOn, Query micOn, FaceProbe probe,
                 QObject *parent = nullptr);
    ~MeetingRules() override;

    void start();
    // Sends one heartbeat now (also right after the user switches the camera or the microphone).
    QCoro::Task<> heartbeat();
    QCoro::Task<> checkFace();
    void dispose();

    bool recording() const { return m_recording; }
    meet::FaceStatus faceStatus() const { return m_faceStatus; }
    bool disposed() const { return m_disposed; }
    bool heartbeatRunning() const;
    bool faceTimerRunning() const;
    // Called at most once, when a heartbeat answers that the meeting has ended.
    void setOnMeetingEnded(std::function<void()> onEnded) { m_onEnded = std::move(onEnded); }

Q_SIGNALS:
    void recordingChanged(bool recording);
    void faceStatusChanged(orv::meet::FaceStatus status);

private:
    QCoro::Task<> maybeAlert();
    QCoro::Task<> report(bool visible, qint64 missingSeconds);
    void setFaceStatus(meet::FaceStatus status);

    MeetingsApi &m_api;
    qint64 m_meetingId;
    JoinInfo m_join;
    Query m_cameraOn;
    Query m_micOn;
    FaceProbe m_probe;
    bool m_recording;
    meet::FaceStatus m_faceStatus;
    std::function<void()> m_onEnded;
    QTimer *m_heartbeatTimer;
    QTimer *m_faceTimer;
    std::optional<QDateTime> m_lastFaceSeen;
    bool m_alerted = false;
    bool m_probing = false;
    bool m_disposed = false;
    bool m_endReported = false;
};

} // namespace orv
