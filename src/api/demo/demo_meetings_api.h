#pragma once

#include "api/orv_meetings_api.h"

namespace orv {

class DemoFrame;

// Meetings of the demo server: a fixed sample to show, no media server.
class DemoMeetingsApi : public virtual OrvMeetingsApi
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
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
