// The user's meetings, the meeting history, joining, leaving, the heartbeat and face reports of a call
// and a recording's address as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/meetings.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"

namespace orv::test::wire {

namespace {

// Describes the meeting calls a user's client makes: listing meetings and history, joining,
// reporting while in the call, leaving and fetching a recording's address. meetingsOps registers
// the answer shapes and returns the operations. Only the history query depends on full; the other
// closures send the same request in both forms, and those about one meeting take its id from
// id.other.
const Record kMeetingRecords[] = {
    {"MeetingInfo",
     "id:i title status starts_at:t duration_min?:i description? started_at?:t host_name? is_host?:b "
     "require_camera?:b face_check?:b participants_count?:i joined_count?:i recording_status?"},
    {"JoinInfo", "url token is_host?:b require_camera?:b face_check?:b face_missing_seconds?:i recording?:b"},
    {"HeartbeatResult", "recording?:b status?"},
    {"MeetingHistoryRow",
     "meeting_id:i title result host_name? is_host?:b scheduled_at?:t started_at?:t ended_at?:t joined_at?:t "
     "left_at?:t attended_seconds?:i meeting_duration_seconds?:i planned_seconds?:i attendance_percent?:i "
     "joins_count?:i camera_off_seconds?:i face_checks?:{passed?:i failed?:i} has_recording?:b "
     "can_view_recording?:b"},
    {"MeetingHistorySummary",
     "meetings?:i attended_seconds?:i missed?:i late?:i left_early?:i attended?:i"},
};

} // namespace

std::vector<Op> meetingsOps()
{
    // Comes first because the answers below name these records, and the history's meta names
    // MeetingHistorySummary as well.
    addRecords(kMeetingRecords);
    // meetingHeartbeat passes true for the camera and false for the microphone, so swapping the
    // two would change the body. meetingFace reports a face not visible for 12 seconds. Leave and
    // the face report are awaited through finished.
    return {
        {"meetingsMine", {"GET", "/v1/me/meetings", "", "", false, "data:[@MeetingInfo]"},
         ORV_WIRE_CALL(awaitTask(a.meetingsMine()); return Json();)},
        {"meetingsHistory",
         {"GET", "/v1/me/meetings/history", "page:i per_page:i from?:d to?:d result?", "", false,
          "data:[@MeetingHistoryRow] meta:{page:i per_page:i total:i total_pages?:i summary?:@MeetingHistorySummary}"},
         ORV_WIRE_CALL(MeetingHistoryQuery q;
                       if (full) {
                           // Fills the three optional filters at once. Page and page size are not
                           // set here although the contract requires them, so they have to come
                           // from the query's own defaults.
                           q.from = QDate(2025, 3, 1);
                           q.to = QDate(2025, 3, 31);
                           // The filter is an enum value here but plain text in the contract, so
                           // the call has to turn it into the wire's word.
                           q.result = MeetingResult::Late;
                       } awaitTask(a.meetingsHistory(q));
                       return Json();)},
        {"meetingJoin", {"POST", "/v1/meetings/{}/join", "", "", false, "data:@JoinInfo"},
         ORV_WIRE_CALL(awaitTask(a.meetingJoin(id.other)); return Json();)},
        {"meetingLeave", {"POST", "/v1/meetings/{}/leave", "", "", false, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.meetingLeave(id.other))); return Json();)},
        {"meetingHeartbeat",
         {"POST", "/v1/meetings/{}/heartbeat", "", "camera_on:b mic_on:b", false, "data:@HeartbeatResult"},
         ORV_WIRE_CALL(awaitTask(a.meetingHeartbeat(id.other, true, false)); return Json();)},
        {"meetingFace", {"POST", "/v1/meetings/{}/face", "", "visible:b missing_seconds:i", false, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.meetingFace(id.other, FacePresence{false, 12}))); return Json();)},
        {"meetingRecordingUrl", {"GET", "/v1/meetings/{}/recording", "", "", false, "data:{url}"},
         ORV_WIRE_CALL(awaitTask(a.meetingRecordingUrl(id.other)); return Json();)},
    };
}

} // namespace orv::test::wire
