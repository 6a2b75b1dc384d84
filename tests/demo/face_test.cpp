// Face checks: challenges, enrolment and verification, the lock after repeated failures, the kept
// ticket and the gate in front of the administrators' writes.
#include "api/demo/demo_feature_state.h"
#include "demo_raw_key.h"
#include "api/models/face.h"
#include "api/models/session.h"
#include "demo_fixture.h"
#include "l10n/tr.h"

namespace face_test {

using namespace orv;
using namespace orv::test;

namespace {

// Builds a capture that passes by default: five frames for each step lie within the allowed three
// to twelve. The bytes are no picture, since the demo judges frames by number and size, not by
// content.
FaceFrames captureOf(const FaceChallenge &challenge, qsizetype framesPerStep = 5, qsizetype frameBytes = 100)
{
    FaceFrames frames;
    for (const QString &step : challenge.steps)
        frames.insert(step, QList<QByteArray>(framesPerStep, QByteArray(frameBytes, 'x')));
    return frames;
}

// Fixture for the face calls. Both enroll() and failOnce() draw a fresh challenge on each call, so
// a used or expired one never disturbs the result a test is after.
class DemoFace : public DemoTest
{
protected:
    FaceChallenge challenge(FacePurpose purpose = FacePurpose::Enroll)
    {
        return awaitTask(api.faceChallenge(purpose));
    }
    // Works only while the user has no enrolled face; after that the demo refuses a challenge for
    // enrolment.
    FaceTicket enroll()
    {
        const FaceChallenge c = challenge(FacePurpose::Enroll);
        return awaitTask(api.faceEnroll(c.challengeId, captureOf(c), QStringLiteral("lark")));
    }
    // One failed capture: a step with too few frames.
    ApiError failOnce(FacePurpose purpose = FacePurpose::Enroll)
    {
        // For any purpose but Enroll the user must be enrolled already, or the demo refuses the
        // challenge itself.
        const FaceChallenge c = challenge(purpose);
        FaceFrames frames = captureOf(c);
        // Replaces the five good frames of the first step with one, below the minimum of three.
        frames.insert(c.steps.front(), {QByteArray("x")});
        // Enrolment is sent with the right password, so the frames are the only reason left to
        // refuse.
        return purpose == FacePurpose::Enroll
                   ? refusal(api.faceEnroll(c.challengeId, frames, QStringLiteral("lark")))
                   : refusal(api.faceVerify(c.challengeId, frames));
    }
    std::optional<QDateTime> lockedUntil() { return awaitTask(api.faceStatus()).lockedUntil; }
};

TEST_F(DemoFace, EnrolmentThenVerificationIssueTickets)
{
    const FaceStatus before = awaitTask(api.faceStatus());
    EXPECT_FALSE(before.enrolled);
    EXPECT_TRUE(before.canSelfEnroll);
    // Verification needs an enrolled face. The details say whether the user may enrol unaided, so
    // a client can offer that instead.
    const ApiError notEnrolled = refusal(api.faceChallenge(FacePurpose::Settings));
    EXPECT_EQ(notEnrolled.code, u"FACE_NOT_ENROLLED");
    EXPECT_EQ(notEnrolled.status, 409);
    EXPECT_EQ(notEnrolled.details["can_self_enroll"], true);

    const FaceChallenge c = challenge();
    // The steps are indexed below, so a shorter list must stop the test here.
    ASSERT_EQ(c.steps.size(), 3);
    EXPECT_EQ(c.steps[0], u"center");
    // The first step is fixed and the other two vary, so the checks ask only that they differ and
    // come from the known three.
    EXPECT_NE(c.steps[1], c.steps[2]);
    for (const QString &step : {c.steps[1], c.steps[2]})
        EXPECT_TRUE(QStringList({"turn_left", "turn_right", "eyes_closed"}).contains(step))
            << step.toStdString();
    EXPECT_EQ(c.maxFramesPerStep, 12);

    const FaceTicket ticket = awaitTask(api.faceEnroll(c.challengeId, captureOf(c), QStringLiteral("lark")));
    EXPECT_TRUE(ticket.isValid(clock.now()));
    EXPECT_EQ(ticket.expiresAt, clock.now().addSecs(300));
    EXPECT_TRUE(awaitTask(api.faceStatus()).enrolled);
    // Enrolment is checked twice, through the status call and in the demo's own state, where it is
    // kept by user id.
    EXPECT_TRUE(frame().faceEnrolled.count(frame().currentUserId));
    // Calling back() on an empty audit would be undefined, hence the assertion first.
    ASSERT_FALSE(frame().adminAudit.empty());
    EXPECT_EQ(frame().adminAudit.back().action, u"face.enrolled");
    EXPECT_EQ(refusal(api.faceChallenge(FacePurpose::Enroll)).code, u"FACE_ALREADY_ENROLLED");

    // A second visit takes a challenge for another purpose and leads to faceVerify, which needs no
    // password.
    const FaceChallenge v = challenge(FacePurpose::Settings);
    EXPECT_TRUE(awaitTask(api.faceVerify(v.challengeId, captureOf(v))).isValid(clock.now()));
    EXPECT_EQ(frame().adminAudit.back().action, u"face.verified");
}

TEST_F(DemoFace, StepsNeedThreeToTwelveNonEmptyFrames)
{
    // The cases verify with Settings challenges, which are given only to an enrolled user.
    enroll();
    // Each case changes only the last step; the other two keep five good frames, so the outcome
    // hangs on that step alone.
    struct Case
    {
        const char *what;
        qsizetype frames;
        bool emptyFrame;
        bool dropStep;
        bool passes;
    };
    const Case cases[] = {
        {"three frames", 3, false, false, true},    {"twelve frames", 12, false, false, true},
        {"two frames", 2, false, false, false},     {"thirteen frames", 13, false, false, false},
        {"one empty frame", 5, true, false, false}, {"a step missing", 5, false, true, false},
    };
    for (const Case &k : cases) {
        // Failed cases would otherwise add up across the table, and the fifth failure locks the
        // user.
        frame().features->face.failures.clear();
        const FaceChallenge c = challenge(FacePurpose::Settings);
        FaceFrames frames = captureOf(c);
        const QString step = c.steps[2];
        frames.insert(step, QList<QByteArray>(k.frames, QByteArray(10, 'x')));
        // Four frames are within the allowed number and three of them have bytes, so the refusal
        // comes from the single empty one.
        if (k.emptyFrame)
            frames.insert(step, {QByteArray("x"), QByteArray(), QByteArray("x"), QByteArray("x")});
        // Here the step's key is missing altogether, unlike a step sent with too few frames; the
        // answer is the same.
        if (k.dropStep) {
            FaceFrames without;
            for (const auto &[name, list] : frames)
                if (name != step)
                    without.insert(name, list);
            frames = without;
        }
        // No error means the capture passed. On a refusal the details must name the changed step,
        // so the user knows which pose to repeat.
        const std::optional<ApiError> e = errorOf(api.faceVerify(c.challengeId, frames));
        EXPECT_EQ(!e.has_value(), k.passes) << k.what;
        if (!k.passes && e) {
            EXPECT_EQ(e->code, u"FACE_NOT_DETECTED") << k.what;
            EXPECT_EQ(e->status, 422) << k.what;
            EXPECT_EQ(e->details["step"], step.toStdString()) << k.what;
        }
    }
}

TEST_F(DemoFace, TheCaptureSizeLimitIsEightMebibytes)
{
    enroll();
    const qsizetype limit = 8 * 1024 * 1024;
    // Three steps of four frames: twelve frames share the limit, the last one takes the remainder.
    const auto capture = [limit](const FaceChallenge &c, qsizetype extra) {
        FaceFrames frames;
        // 8388608 / 12 is 699050 with 8 bytes left over. Eleven frames of that size and a last one
        // of 699058 make exactly the limit, and extra = 1 goes one byte past it.
        const qsizetype each = limit / 12;
        for (qsizetype s = 0; s < c.steps.size(); ++s) {
            QList<QByteArray> list(4, QByteArray(each, 'x'));
            // Only the final frame of the final step carries the remainder, so the rest stay
            // equal.
            if (s == c.steps.size() - 1)
                list.back() = QByteArray(limit - each * 11 + extra, 'x');
            frames.insert(c.steps[s], list);
        }
        return frames;
    };
    const FaceChallenge exact = challenge(FacePurpose::Settings);
    // A capture of exactly the limit still passes.
    awaitTask(api.faceVerify(exact.challengeId, capture(exact, 0)));

    const FaceChallenge over = challenge(FacePurpose::Settings);
    const ApiError e = refusal(api.faceVerify(over.challengeId, capture(over, 1)));
    EXPECT_EQ(e.code, u"VALIDATION_FAILED");
    EXPECT_TRUE(frame().features->face.failures[frame().currentUserId].empty()) << "size is no failed face";
    // Sent again at an allowed size, the capture is still refused: the oversized attempt spent the
    // challenge, so a client must ask for a new one.
    EXPECT_EQ(refusal(api.faceVerify(over.challengeId, capture(over, 0))).code, u"FACE_CHALLENGE_EXPIRED")
        << "the challenge was used up";
}

TEST_F(DemoFace, TheFifthFailureLocksForTenMinutes)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(failOnce().code, u"FACE_NOT_DETECTED");
    EXPECT_FALSE(lockedUntil()) << "four failures do not lock";
    // A minute between the fourth and fifth failures shows that the lock runs from the fifth, not
    // from the first.
    clock.advanceMs(60'000);
    // The failure that sets the lock still gets its own answer; FACE_LOCKED starts with the next
    // call.
    EXPECT_EQ(failOnce().code, u"FACE_NOT_DETECTED");
    const QDateTime end = clock.now().addSecs(600);
    EXPECT_EQ(lockedUntil(), end);

    const ApiError locked = refusal(api.faceChallenge(FacePurpose::Enroll));
    EXPECT_EQ(locked.code, u"FACE_LOCKED");
    EXPECT_EQ(locked.status, 429);
    // The message gives the end of the lock as hours and minutes: the fifth failure at 10:31 on
    // the demo's clock plus ten minutes.
    EXPECT_EQ(locked.message, u"Koʻp muvaffaqiyatsiz urinish — 10:41 gacha kuting");
    // The details carry the same end as ISO text, parsed here so that moments are compared and not
    // spellings.
    EXPECT_EQ(QDateTime::fromString(QString::fromStdString(locked.details["locked_until"].get<std::string>()),
                                    Qt::ISODate),
              end);

    // One second before the end the lock still holds; at exactly 600 s it is over.
    clock.advanceMs(599'000);
    EXPECT_EQ(refusal(api.faceChallenge(FacePurpose::Enroll)).code, u"FACE_LOCKED");
    clock.advanceMs(1'000);
    EXPECT_FALSE(lockedUntil());
    EXPECT_NO_THROW(challenge()) << "the lock ends by time";
    // Had the old five failures been kept, the first new one would lock again. Four without a lock
    // show the count restarted at zero.
    for (int i = 0; i < 4; ++i)
        failOnce();
    EXPECT_FALSE(lockedUntil()) << "the lock started the count anew";
}

TEST_F(DemoFace, FailuresOlderThanTenMinutesAgeOut)
{
    for (int i = 0; i < 4; ++i)
        failOnce();
    // At 601 s the first four are outside the ten-minute window, so the next failure counts as
    // one. Three more make four, and only the one after them locks.
    clock.advanceMs(601'000);
    failOnce();
    EXPECT_FALSE(lockedUntil());
    for (int i = 0; i < 3; ++i)
        failOnce();
    EXPECT_FALSE(lockedUntil()) << "four within the window";
    failOnce();
    EXPECT_TRUE(lockedUntil()) << "five failures within the window";
}

TEST_F(DemoFace, EnrolmentChecksTheLockBeforeThePassword)
{
    const FaceChallenge c = challenge();
    // An empty password is refused but not counted. If it were, the fourth wrong password below
    // would set the lock and the fifth would get FACE_LOCKED instead of INVALID_PASSWORD.
    const ApiError empty = refusal(api.faceEnroll(c.challengeId, captureOf(c), QString()));
    EXPECT_EQ(empty.code, u"REAUTH_REQUIRED");
    EXPECT_EQ(fieldErrors(empty, QStringLiteral("password")), QStringList{QStringLiteral("Parol majburiy")});
    // The same challenge serves every attempt, as a refused password does not use it up.
    for (int i = 0; i < 5; ++i) {
        const ApiError wrong = refusal(api.faceEnroll(c.challengeId, captureOf(c), QStringLiteral("wrong")));
        EXPECT_EQ(wrong.code, u"INVALID_PASSWORD");
        EXPECT_EQ(fieldErrors(wrong, QStringLiteral("password")),
                  QStringList{QStringLiteral("Parol notoʻgʻri")});
    }
    ASSERT_TRUE(lockedUntil()) << "wrong passwords count as failures";
    // While locked the answer is the lock, whatever the password: it tells nothing about it.
    for (const QString &password : {QStringLiteral("wrong"), QStringLiteral("lark")})
        EXPECT_EQ(refusal(api.faceEnroll(c.challengeId, captureOf(c), password)).code, u"FACE_LOCKED");
    // Setting the lock empties the list, and the two refusals above add nothing to it, so trying
    // during a lock does not prolong the trouble.
    EXPECT_TRUE(frame().features->face.failures[frame().currentUserId].empty())
        << "no failure is counted during the lock";
}

TEST_F(DemoFace, ChallengesExpireAndBelongToOneUserAndOnePurpose)
{
    const FaceChallenge onTime = challenge();
    // A challenge is still good at exactly 90 s and gone one millisecond later, as the next one
    // shows.
    clock.advanceMs(90'000);
    awaitTask(api.faceEnroll(onTime.challengeId, captureOf(onTime), QStringLiteral("lark")));

    const FaceChallenge late = challenge(FacePurpose::Settings);
    clock.advanceMs(90'001);
    const ApiError expired = refusal(api.faceVerify(late.challengeId, captureOf(late)));
    EXPECT_EQ(expired.code, u"FACE_CHALLENGE_EXPIRED");
    EXPECT_EQ(expired.status, 410);

    // Drawn by the first user for Settings, this challenge fits neither the newly signed-in user
    // nor an enrolment. The answer is the same as for an expired one and does not tell which.
    const FaceChallenge mine = challenge(FacePurpose::Settings);
    signIn(QStringLiteral("direktor"));
    EXPECT_EQ(refusal(api.faceEnroll(mine.challengeId, captureOf(mine), QStringLiteral("lark"))).code,
              u"FACE_CHALLENGE_EXPIRED")
        << "another user's challenge";
    // No frames are sent, yet the answer is about the challenge: it is looked up before the frames
    // are judged.
    EXPECT_EQ(refusal(api.faceVerify(QStringLiteral("no-such"), FaceFrames())).code,
              u"FACE_CHALLENGE_EXPIRED");
}

TEST_F(DemoFace, TheKeptTicketExpiresAndBelongsToItsSession)
{
    // The ticket is tied to the token in force when it is issued, so the token has to be set
    // before enrolling.
    api.setToken(QStringLiteral("session-a"));
    enroll();
    EXPECT_TRUE(frame().usableFaceTicket());
    clock.advanceMs(299'999);
    EXPECT_TRUE(frame().usableFaceTicket());
    // The ticket ends at exactly 300 s, unlike a challenge, which still counts at its last
    // millisecond.
    clock.advanceMs(1);
    EXPECT_FALSE(frame().usableFaceTicket()) << "a ticket lives 300 s";

    // Only the ticket ran out; the face stays enrolled, so a verification is enough to get a new
    // one.
    const FaceChallenge v = challenge(FacePurpose::Settings);
    awaitTask(api.faceVerify(v.challengeId, captureOf(v)));
    EXPECT_TRUE(frame().usableFaceTicket());
    api.setToken(QStringLiteral("session-b"));
    EXPECT_FALSE(frame().usableFaceTicket());
    // The first session is restored before the clearing, so the missing ticket cannot be put down
    // to a foreign token.
    api.setToken(QStringLiteral("session-a"));
    api.clearFaceTicket();
    EXPECT_FALSE(frame().usableFaceTicket());
}

// Fixture for the writes that need a face ticket. Tests steer the gate through setOnFaceRequired,
// the callback asked for a ticket when none is usable, and use revoking a device as the gated
// write.
class DemoFaceGate : public DemoTest
{
protected:
    void SetUp() override { unlockAs(QStringLiteral("direktor")); }
    // Reads the stored devices directly, so a refused call cannot hide a change. An unknown id
    // gives false.
    bool revoked(qint64 id)
    {
        for (const FakeDevice &d : frame().devices.raw(orv::test::raw()))
            if (d.id == id)
                return d.status != u"active";
        return false;
    }
};

TEST_F(DemoFaceGate, WithoutACallbackGatedWritesAreRefused)
{
    api.setOnFaceRequired(nullptr);
    const ApiError e = refusal(api.adminRevokeDevice(11, QStringLiteral("Oʻgʻirlangan")));
    EXPECT_EQ(e.code, u"FACE_CANCELLED");
    EXPECT_EQ(e.status, 428);
    EXPECT_EQ(e.message, orv::tr("face.err.cancelled"));
    // The refusal must come before any effect: the device stays active and the audit has no row
    // for the revoke.
    EXPECT_FALSE(revoked(11));
    EXPECT_TRUE(std::none_of(frame().adminAudit.begin(), frame().adminAudit.end(),
                             [](const AdminAuditRow &r) { return r.action == u"accounting.device.revoke"; }));
}

TEST_F(DemoFaceGate, AnUnusableAnswerCancelsTheWrite)
{
    struct Case
    {
        const char *what;
        // Picks the callback's answer: 0 gives no ticket, 1 a ticket that ends at this very moment
        // and so is no longer valid, 2 throws.
        int kind;
    };
    for (const Case k : {Case{"no ticket", 0}, Case{"an expired ticket", 1}, Case{"a failing check", 2}}) {
        FaceRequirement asked;
        api.setOnFaceRequired([&asked, kind = k.kind, c = &clock](FaceRequirement r) {
            asked = r;
            // This lambda captures nothing and takes its values as parameters. Parameters are
            // copied into the coroutine, while captures would die with the temporary lambda at the
            // end of the statement.
            return [](int kind, QDateTime now) -> QCoro::Task<std::optional<FaceTicket>> {
                if (kind == 2)
                    throw ApiError(QStringLiteral("NETWORK"), QString());
                if (kind == 1)
                    co_return FaceTicket{QStringLiteral("old"), now};
                co_return std::nullopt;
            }(kind, c->now());
        });
        // Even the NETWORK error thrown by the check reaches the caller as a cancelled check, so
        // callers have one code to handle.
        EXPECT_EQ(refusal(api.adminRevokeDevice(11, QStringLiteral("Oʻgʻirlangan"))).code, u"FACE_CANCELLED")
            << k.what;
        EXPECT_FALSE(revoked(11)) << k.what;
        EXPECT_FALSE(asked.enrolled);
        EXPECT_TRUE(asked.canSelfEnroll);
        EXPECT_EQ(asked.message, orv::tr("face.required"));
    }
    // The same write now succeeds, so the three refusals left the device as it was.
    passFaceChecks();
    awaitTask(api.adminRevokeDevice(11, QStringLiteral("Oʻgʻirlangan")));
    EXPECT_TRUE(revoked(11));
}

TEST_F(DemoFaceGate, AnEnrolledUserIsAskedToVerifyNotToEnrol)
{
    const FaceChallenge c = awaitTask(api.faceChallenge(FacePurpose::Enroll));
    awaitTask(api.faceEnroll(c.challengeId, captureOf(c), QStringLiteral("lark")));
    awaitTask(api.adminRevokeDevice(11, QStringLiteral("Oʻgʻirlangan")));
    EXPECT_TRUE(revoked(11)) << "the enrolment's ticket serves the gate";

    // Without this the enrolment's ticket would still open the gate and the callback would not be
    // asked.
    api.clearFaceTicket();
    // Stays empty unless the callback runs, which tells "not asked" apart from "asked with default
    // values".
    std::optional<FaceRequirement> asked;
    api.setOnFaceRequired([&asked](FaceRequirement r) {
        asked = r;
        return []() -> QCoro::Task<std::optional<FaceTicket>> { co_return std::nullopt; }();
    });
    // Device 11 is already revoked, so another one is used.
    EXPECT_EQ(refusal(api.adminRevokeDevice(12, QStringLiteral("Oʻgʻirlangan"))).code, u"FACE_CANCELLED");
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->enrolled);
    EXPECT_FALSE(asked->canSelfEnroll);
}

} // namespace

} // namespace face_test
