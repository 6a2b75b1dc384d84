/*
 * Checks the decoding of face check data: enrolment status, challenge settings, tickets and the
 * details of a FACE_REQUIRED error. Numbers from the server are held within limits, and flags are
 * read leniently from numbers and text. Lock and ticket checks take the current time as an
 * argument, so they share the fixed kNow and need no fake clock.
 */
#include "api/api_error.h"
#include "api/models/face.h"

#include <gtest/gtest.h>

namespace face_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Held in UTC to match the Z times in the JSON, so the expected differences in seconds do not
// depend on the machine's time zone.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);

} // namespace

TEST(FaceStatus, EmptyAnswerAndLock)
{
    const FaceStatus empty = FaceStatus::fromJson(Json::object());
    EXPECT_FALSE(empty.enrolled);
    // Without an answer from the server, a face check is required for settings, while the other
    // flags default to false.
    EXPECT_TRUE(empty.requiredForSettings);
    EXPECT_FALSE(empty.canSelfEnroll);
    EXPECT_FALSE(empty.lockedAt(kNow));

    const FaceStatus s = FaceStatus::fromJson(parse(
        R"({"enrolled": "1", "required_for_settings": 0.0, "can_self_enroll": 2, "locked_until": "2024-03-05T10:05:00Z"})"));
    EXPECT_TRUE(s.enrolled);
    EXPECT_FALSE(s.requiredForSettings);
    EXPECT_TRUE(s.canSelfEnroll);
    EXPECT_TRUE(s.lockedAt(kNow));
    // The lock ends exactly at locked_until: 300 seconds after 10:00 is 10:05, and that moment is
    // already unlocked.
    EXPECT_FALSE(s.lockedAt(kNow.addSecs(300)));
    EXPECT_FALSE(FaceStatus::fromJson(parse(R"({"required_for_settings": "0"})")).requiredForSettings);
}

TEST(FaceChallenge, DecodesAndClamps)
{
    const FaceChallenge empty = FaceChallenge::fromJson(Json::object());
    EXPECT_EQ(empty.challengeId, "");
    EXPECT_EQ(empty.steps, QStringList({"center"}));
    EXPECT_EQ(empty.stepSeconds, 2.5);
    EXPECT_EQ(empty.fps, 5);
    EXPECT_EQ(empty.frameWidth, 480);
    EXPECT_EQ(empty.maxFramesPerStep, 12);

    // Seconds are held between 0.5 and 10, and fps between 1 and 15. Unreadable values, "NaN"
    // among them, take the default and not a limit. For fps, the number 7.9 is cut to 7, but the
    // text "8.0" is not accepted as a whole number and gives 5.
    const struct
    {
        const char *json;
        double seconds;
        qint64 fps;
    } cases[] = {
        {R"({"step_seconds": 0.1})", 0.5, 5},
        {R"({"step_seconds": 30})", 10.0, 5},
        {R"({"step_seconds": "abc"})", 2.5, 5},
        {R"({"step_seconds": "NaN"})", 2.5, 5},
        {R"({"step_seconds": "3"})", 3.0, 5},
        {R"({"fps": 0})", 2.5, 1},
        {R"({"fps": 60})", 2.5, 15},
        {R"({"fps": "8"})", 2.5, 8},
        {R"({"fps": 7.9})", 2.5, 7},
        {R"({"fps": "8.0"})", 2.5, 5},
    };
    for (const auto &c : cases) {
        const FaceChallenge ch = FaceChallenge::fromJson(parse(c.json));
        EXPECT_EQ(ch.stepSeconds, c.seconds) << c.json;
        EXPECT_EQ(ch.fps, c.fps) << c.json;
    }

    // A null challenge_id gives way to id, but an empty one is kept, as the last check shows.
    // Steps that are not text are converted, so null becomes "null" and is not dropped.
    const FaceChallenge ch = FaceChallenge::fromJson(parse(
        R"({"challenge_id": null, "id": 77, "steps": ["left", 5, null], "expires_at": "x", "enrolled": 1})"));
    EXPECT_EQ(ch.challengeId, "77");
    EXPECT_EQ(ch.steps, QStringList({"left", "5", "null"}));
    EXPECT_EQ(FaceChallenge::fromJson(parse(R"({"steps": "left"})")).steps, QStringList({"center"}));
    EXPECT_EQ(FaceChallenge::fromJson(parse(R"({"challenge_id": "", "id": 77})")).challengeId, "");
}

TEST(FaceChallenge, FramesPerStep)
{
    // The count is fps times seconds, rounded, then capped by maxFrames but not allowed below 3.
    // So 1 × 0.5 gives 3, 3 × 1.5 = 4.5 gives 5, and a cap of 2 still gives 3.
    const struct
    {
        qint64 fps;
        double seconds;
        qint64 maxFrames;
        qint64 want;
    } cases[] = {
        {5, 2.5, 12, 12}, // 12.5 rounds to 13, clamped to 12
        {5, 2.5, 20, 13}, {1, 0.5, 12, 3}, {15, 10.0, 2, 3}, {3, 1.5, 12, 5}, {15, 10.0, 200, 150},
    };
    for (const auto &c : cases) {
        FaceChallenge ch;
        ch.fps = c.fps;
        ch.stepSeconds = c.seconds;
        ch.maxFramesPerStep = c.maxFrames;
        EXPECT_EQ(ch.framesPerStep(), c.want) << c.fps << " " << c.seconds << " " << c.maxFrames;
    }
}

TEST(FaceTicket, ExpiryIsBoundedByTheClientClock)
{
    // A ticket lasts at most 300 seconds from the client's time. An expiry at or before that time
    // also gives 300, so a client clock running ahead does not make a new ticket invalid at once.
    const struct
    {
        const char *expires;
        qint64 wantSecs;
    } cases[] = {
        {"2024-03-05T10:10:00Z", 300}, // ten minutes ahead
        {"2024-03-05T09:59:55Z", 300}, // already past
        {"2024-03-05T10:02:00Z", 120},
        {"2024-03-05T10:00:00Z", 300}, // no lifetime left
        {"garbage", 300},
        {nullptr, 300},
    };
    for (const auto &c : cases) {
        Json j = {{"ticket", "ft-1"}, {"score", 0.93}};
        // A null entry leaves the member out, which tests a missing expiry and not a null one.
        if (c.expires)
            j["expires_at"] = c.expires;
        const FaceTicket t = FaceTicket::fromJson(j, kNow);
        EXPECT_EQ(kNow.secsTo(t.expiresAt), c.wantSecs) << (c.expires ? c.expires : "absent");
        EXPECT_TRUE(t.isValid(kNow));
        // The expiry moment itself is already outside the ticket's life.
        EXPECT_FALSE(t.isValid(t.expiresAt));
    }
    // Without ticket text the result is invalid, whatever its expiry.
    EXPECT_FALSE(FaceTicket::fromJson(parse(R"({"ticket": ""})"), kNow).isValid(kNow));
    EXPECT_FALSE(FaceTicket::fromJson(Json::object(), kNow).isValid(kNow));
}

TEST(FaceRequirement, ReadsTheErrorDetails)
{
    // Without details, enrolled defaults to true, the opposite of an empty FaceStatus. Details
    // that are an array count as none.
    const FaceRequirement none =
        FaceRequirement::fromError(ApiError("FACE_REQUIRED", "Yuz tekshiruvi kerak", 403));
    EXPECT_TRUE(none.enrolled);
    EXPECT_FALSE(none.canSelfEnroll);
    EXPECT_EQ(none.message, "Yuz tekshiruvi kerak");

    const FaceRequirement r = FaceRequirement::fromError(
        ApiError("FACE_REQUIRED", "m", 403, parse(R"({"enrolled": false, "can_self_enroll": "true"})")));
    EXPECT_FALSE(r.enrolled);
    EXPECT_TRUE(r.canSelfEnroll);
    EXPECT_TRUE(FaceRequirement::fromError(ApiError("FACE_REQUIRED", "m", 403, Json::array())).enrolled);
}

TEST(FacePurpose, ChallengeRequestBody)
{
    EXPECT_EQ(faceChallengeRequest(FacePurpose::Settings).dump(), R"({"purpose":"settings"})");
    EXPECT_EQ(faceChallengeRequest(FacePurpose::Enroll).dump(), R"({"purpose":"enroll"})");
}

} // namespace face_test
