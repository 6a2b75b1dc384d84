// The face-check operations as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/face.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"

namespace orv::test::wire {

namespace {

// Documents the face check as a short exchange: read the status, ask for a challenge, then answer
// it with frames to verify or enroll. Verifying and enrolling both answer with a FaceTicket, and
// none of these calls carries a write key.
const Record kFaceRecords[] = {
    {"FaceStatus", "enrolled?:b required_for_settings?:b can_self_enroll?:b locked_until?:t"},
    {"FaceChallenge",
     "challenge_id? id? steps?:[s] step_seconds?:n fps?:i frame_width?:i max_frames_per_step?:i "
     "expires_at?:t enrolled?:b can_self_enroll?:b"},
    {"FaceTicket", "ticket expires_at?:t score?:n"},
};

// Builds one step, center, with a single six-byte frame that starts with FF D8, the marker that
// opens a JPEG. The contract's <[s]> wants lists of strings by step, and these raw bytes are not
// valid UTF-8, so they cannot go into JSON unchanged.
FaceFrames frames()
{
    FaceFrames f;
    // A hex escape runs on as long as hex digits follow. The j ends \xd8 here; a letter from a to
    // f in its place would be swallowed.
    f.insert(QStringLiteral("center"), {QByteArray("\xff\xd8jpeg")});
    return f;
}

} // namespace

std::vector<Op> faceOps()
{
    addRecords(kFaceRecords);
    // full picks the challenge's purpose, Enroll or Settings, so purpose is sent either way.
    // Verify and enroll reuse the same challenge id and frames; enroll adds the password.
    return {
        {"faceStatus", {"GET", "/v1/auth/face/status", "", "", false, "data:@FaceStatus"},
         ORV_WIRE_CALL(awaitTask(a.faceStatus()); return Json();)},
        {"faceChallenge", {"POST", "/v1/auth/face/challenge", "", "purpose", false, "data:@FaceChallenge"},
         ORV_WIRE_CALL(awaitTask(a.faceChallenge(full ? FacePurpose::Enroll : FacePurpose::Settings)); return Json();)},
        {"faceVerify", {"POST", "/v1/auth/face/verify", "", "challenge_id frames:<[s]>", false, "data:@FaceTicket"},
         ORV_WIRE_CALL(awaitTask(a.faceVerify(QStringLiteral("ch-1"), frames())); return Json();)},
        {"faceEnroll",
         {"POST", "/v1/auth/face/enroll", "", "challenge_id frames:<[s]> password", false, "data:@FaceTicket"},
         ORV_WIRE_CALL(awaitTask(a.faceEnroll(QStringLiteral("ch-1"), frames(), QStringLiteral("parol")));
                       return Json();)},
    };
}

} // namespace orv::test::wire
