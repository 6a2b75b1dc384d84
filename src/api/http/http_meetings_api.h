/*
 * Declares coroutine calls for listing, joining, leaving and tracking meetings, and leaves the
 * transport to a derived class that supplies the frame.
 */
#pragma once

#include "api/orv_meetings_api.h"

namespace orv {

class HttpFrame;

// The meeting operations over the request frame, all with the quiet-lock flag.
class HttpMeetingsApi : public virtual OrvMeetingsApi
{
public:
    QCoro::Task<std::vector<MeetingInfo>> meetingsMine() override;
    QCoro::Task<MeetingHistoryPage> meetingsHistory(MeetingHistoryQuery query) override;
    QCoro::Task<JoinInfo> meetingJoin(qint64 meetingId) override;
    QCoro::Task<void> meetingLeave(qint64 meetingId) override;
    QCoro::Task<HeartbeatResult> meetingHeartbeat(qint64 meetingId, bool cameraOn, bool micOn) override;
    QCoro::Task<void> meetingFace(qint64 meetingId, FacePresence presence) override;
    QCoro::Task<QString> meetingRecordingUrl(qint64 meetingId) override;

protected:
    // Pure virtual, so one override in a combined client can serve this part and its sibling API
    // parts alike.
    virtual HttpFrame &http() = 0;
};

} // namespace orv
