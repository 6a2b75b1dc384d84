#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <vector>

namespace orv {

struct FacePresence;
struct HeartbeatResult;
struct JoinInfo;
struct MeetingHistoryPage;
struct MeetingHistoryQuery;
struct MeetingInfo;

// Meetings. Their callers are background timers and the meeting room: none of these
// locks the session when the unlock has expired, the caller just gets the error.
class OrvMeetingsApi
{
public:
    virtual ~OrvMeetingsApi() = default;

    virtual QCoro::Task<std::vector<MeetingInfo>> meetingsMine() = 0;
    virtual QCoro::Task<MeetingHistoryPage> meetingsHistory(MeetingHistoryQuery query) = 0;
    virtual QCoro::Task<JoinInfo> meetingJoin(qint64 meetingId) = 0;
    virtual QCoro::Task<void> meetingLeave(qint64 meetingId) = 0;
    virtual QCoro::Task<HeartbeatResult> meetingHeartbeat(qint64 meetingId, bool cameraOn, bool micOn) = 0;
    virtual QCoro::Task<void> meetingFace(qint64 meetingId, FacePresence presence) = 0;
    // The recording's address; throws NO_RECORDING (404) when the server gives none.
    virtual QCoro::Task<QString> meetingRecordingUrl(qint64 meetingId) = 0;
};

} // namespace orv
