/*
 * Answers each meeting request with one call on the wrapped client and hands that client's task
 * straight back. The methods are plain functions, not coroutines, so the client's method is called
 * before the adapter returns.
 */
#include "services/meetings/meetings_api.h"

#include "api/models/meetings.h"
#include "api/orv_api.h"

namespace orv {

QCoro::Task<std::vector<MeetingInfo>> OrvMeetingsAdapter::mine()
{
    return m_api.meetingsMine();
}

QCoro::Task<MeetingHistoryPage> OrvMeetingsAdapter::history(MeetingHistoryQuery query)
{
    // The query came by value, so this call owns it and may move it on.
    return m_api.meetingsHistory(std::move(query));
}

QCoro::Task<JoinInfo> OrvMeetingsAdapter::join(qint64 meetingId)
{
    return m_api.meetingJoin(meetingId);
}

QCoro::Task<void> OrvMeetingsAdapter::leave(qint64 meetingId)
{
    return m_api.meetingLeave(meetingId);
}

QCoro::Task<HeartbeatResult> OrvMeetingsAdapter::heartbeat(qint64 meetingId, bool cameraOn, bool micOn)
{
    return m_api.meetingHeartbeat(meetingId, cameraOn, micOn);
}

QCoro::Task<void> OrvMeetingsAdapter::face(qint64 meetingId, FacePresence presence)
{
    return m_api.meetingFace(meetingId, presence);
}

QCoro::Task<QString> OrvMeetingsAdapter::recordingUrl(qint64 meetingId)
{
    return m_api.meetingRecordingUrl(meetingId);
}

} // namespace orv
