#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <vector>

namespace orv {

class OrvApi;
struct FacePresence;
struct HeartbeatResult;
struct JoinInfo;
struct MeetingHistoryPage;
struct MeetingHistoryQuery;
struct MeetingInfo;

// What the meeting screens, the invitation watcher and the in-call rules ask of the server. Every
// operation fails with the ApiError of the server operation it stands for, unchanged.
class MeetingsApi
{
public:
    virtual ~MeetingsApi() = default;

    virtual QCoro::Task<std::vector<MeetingInfo>> mine() = 0;
    virtual QCoro::Task<MeetingHistoryPage> history(MeetingHistoryQuery query) = 0;
    virtual QCoro::Task<JoinInfo> join(qint64 meetingId) = 0;
    virtual QCoro::Task<void> leave(qint64 meetingId) = 0;
    virtual QCoro::Task<HeartbeatResult> heartbeat(qint64 meetingId, bool cameraOn, bool micOn) = 0;
    virtual QCoro::Task<void> face(qint64 meetingId, FacePresence presence) = 0;
    virtual QCoro::Task<QString> recordingUrl(qint64 meetingId) = 0;
};

// Forwards each operation to the meeting operations of the client it wraps (the live client or the
// demo server): no caching, no retries, no error mapping.
class OrvMeetingsAdapter final : public MeetingsApi
{
public:
    explicit OrvMeetingsAdapter(OrvApi &api) : m_api(api) {}

    QCoro::Task<std::vector<MeetingInfo>> mine() override;
    QCoro::Task<MeetingHistoryPage> history(MeetingHistoryQuery query) override;
    QCoro::Task<JoinInfo> join(qint64 meetingId) override;
    QCoro::Task<void> leave(qint64 meetingId) override;
    QCoro::Task<HeartbeatResult> heartbeat(qint64 meetingId, bool cameraOn, bool micOn) override;
    using MeetingsApi::face;
    QCoro::Task<void> face(qint64 meetingId, FacePresence presence) override;
    QCoro::Task<QString> recordingUrl(qint64 meetingId) override;

private:
    OrvApi &m_api;
};

} // namespace orv
