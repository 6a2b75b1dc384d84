/*
 * Tests the rules that run during a call: periodic heartbeats, and face checks that turn a growing
 * absence into a warning and then a report. A helper struct owns the rules object with a fake
 * clock and a fake API, and feeds it camera, microphone and face values through callbacks. Tests
 * change those values, move the clock and run a check or heartbeat directly instead of waiting for
 * a timer. They then compare the status with the calls the API has logged as text. Gates hold a
 * request or probe half way, so that disposal can happen in between.
 */
#include "fake_meetings_api.h"
#include "services/meetings/meeting_rules.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace meeting_rules_test {

using namespace orv;
using namespace orv::test;
using meet::FaceStatus;

const QDateTime kStart(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());

// A call of meeting 7 on a fake clock: the camera, microphone and face probe are the test's.
struct Call
{
    // The clock starts at the same moment from which checkAt counts, so until a face is seen the
    // offset of a check is also the missing time.
    FakeClock clock{kStart};
    FakeMeetingsApi api;
    bool camera = true;
    bool mic = false;
    // True means a face was seen, false that none was, and an empty value that the probe could not
    // decide.
    std::optional<bool> face = false;
    int probes = 0;
    Gate *probeGate = nullptr;
    // Declared last so that it is destroyed first, while the clock, the API and the values its
    // callbacks read still exist.
    std::unique_ptr<MeetingRules> rules;

    explicit Call(bool faceCheck = true, qint64 allowed = 30, bool recording = false)
    {
        JoinInfo join;
        join.faceCheck = faceCheck;
        join.faceMissingSeconds = allowed;
        join.recording = recording;
        // The callbacks capture this and read the fields at each call, so a test can change
        // camera, mic or face at any time, but the struct must stay where it was built.
        rules = std::make_unique<MeetingRules>(
            api, 7, join, [this] { return camera; }, [this] { return mic; },
            [this]() -> QCoro::Task<std::optional<bool>> { return probe(); });
    }
    QCoro::Task<std::optional<bool>> probe()
    {
        // Counted before the wait, so a probe held at the gate is already included. The face value
        // is read only after the gate opens.
        ++probes;
        if (probeGate)
            co_await probeGate->wait();
        co_return face;
    }
    // Moves the clock to `seconds` after the start and runs one face check.
    void checkAt(qint64 seconds)
    {
        clock.set(kStart.addSecs(seconds));
        QCoro::waitFor(rules->checkFace());
    }
    QStringList faceCalls() const { return api.callsStartingWith(QStringLiteral("face")); }
    // Runs work that start() sets going without handing back a task to wait for, such as the first
    // heartbeat.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST(MeetingRules, DefaultAbsenceWarnsAtHalfAndReportsOnceWhenUsedUp)
{
    Call call;
    call.rules->start();
    call.settle();
    // The logged fields are the meeting, camera on and microphone off.
    EXPECT_EQ(call.api.callsStartingWith(QStringLiteral("heartbeat")), QStringList{QStringLiteral("heartbeat 7 1 0")});
    EXPECT_TRUE(call.rules->faceTimerRunning());

    struct Step
    {
        qint64 at;
        FaceStatus status;
        int reports;
    };
    // With 30 s allowed the warning begins at 15 s: 10 s is still fine, 20 s warns and 30 s
    // reports. Later checks keep the alerted status without a second report.
    for (const Step &s : {Step{10, FaceStatus::Ok, 0}, Step{20, FaceStatus::Warning, 0},
                          Step{30, FaceStatus::Alerted, 1}, Step{40, FaceStatus::Alerted, 1},
                          Step{300, FaceStatus::Alerted, 1}}) {
        call.checkAt(s.at);
        EXPECT_EQ(call.rules->faceStatus(), s.status) << s.at;
        EXPECT_EQ(call.faceCalls().size(), s.reports) << s.at;
    }
    EXPECT_EQ(call.faceCalls(), QStringList{QStringLiteral("face 7 false 30")});

    // The face comes back: one report of its return, then nothing while it stays.
    call.face = true;
    call.checkAt(310);
    call.checkAt(320);
    EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Ok);
    EXPECT_EQ(call.faceCalls(), (QStringList{QStringLiteral("face 7 false 30"), QStringLiteral("face 7 true 0")}));
}

TEST(MeetingRules, AllowedAbsenceDecidesWarningAndReport)
{
    struct Case
    {
        qint64 allowed;
        qint64 checkAt;
        FaceStatus status;
        QStringList reports;
    };
    const std::vector<Case> cases{
        // Below the check period: the first check without a face reports at once, no warning first.
        {5, 10, FaceStatus::Alerted, {QStringLiteral("face 7 false 10")}},
        // Zero allowed: even a missing time of zero is reported.
        {0, 0, FaceStatus::Alerted, {QStringLiteral("face 7 false 0")}},
        // Odd: the half is rounded down (45 warns from 22 s on).
        {45, 21, FaceStatus::Ok, {}},
        {45, 22, FaceStatus::Warning, {}},
        {45, 44, FaceStatus::Warning, {}},
        {45, 45, FaceStatus::Alerted, {QStringLiteral("face 7 false 45")}},
    };
    // Each case gets a new Call and a single check, so no earlier check can have changed the
    // status.
    for (const Case &c : cases) {
        Call call(true, c.allowed);
        call.rules->start();
        call.checkAt(c.checkAt);
        EXPECT_EQ(call.rules->faceStatus(), c.status) << c.allowed << " at " << c.checkAt;
        EXPECT_EQ(call.faceCalls(), c.reports) << c.allowed << " at " << c.checkAt;
    }
}

TEST(MeetingRules, FaceBackAfterOnlyAWarningIsReportedAndCameraOffCountsAsAbsence)
{
    Call call;
    call.rules->start();
    call.checkAt(20);
    ASSERT_EQ(call.rules->faceStatus(), FaceStatus::Warning);
    // The warning at 20 s sent nothing to the API, yet the return of the face is still reported.
    // This positive check at 25 s becomes the new start of the absence.
    call.face = true;
    call.checkAt(25);
    EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Ok);
    EXPECT_EQ(call.faceCalls(), QStringList{QStringLiteral("face 7 true 0")});

    // The camera goes off: no probe runs, and the absence counts from the last positive check.
    const int probes = call.probes;
    call.camera = false;
    // Counted from 25 s, the check at 40 s finds 15 s missing, which is half of 30 and warns. The
    // one at 55 s finds 30 s and reports.
    call.checkAt(40);
    EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Warning);
    call.checkAt(55);
    EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Alerted);
    EXPECT_EQ(call.probes, probes);
    EXPECT_EQ(call.faceCalls().last(), QStringLiteral("face 7 false 30"));
    call.camera = true;
    call.checkAt(60);
    EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Ok);
    EXPECT_EQ(call.faceCalls().last(), QStringLiteral("face 7 true 0"));
}

TEST(MeetingRules, NoDecisionChangesNothingButTheAbsenceKeepsGrowing)
{
    Call call;
    call.rules->start();
    call.face = std::nullopt;
    // By 40 s the allowed 30 s have passed, but an undecided probe neither warns nor reports.
    for (qint64 at : {10, 20, 30, 40})
        call.checkAt(at);
    EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Ok);
    EXPECT_TRUE(call.faceCalls().isEmpty());
    call.face = false;
    // Undecided checks did not restart the count, so the first negative one reports the full 50 s
    // and goes straight from Ok to Alerted.
    call.checkAt(50);
    EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Alerted);
    EXPECT_EQ(call.faceCalls(), QStringList{QStringLiteral("face 7 false 50")});
}

TEST(MeetingRules, WithoutFaceCheckOnlyHeartbeatsRun)
{
    Call call(false);
    EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Disabled);
    call.rules->start();
    call.settle();
    EXPECT_TRUE(call.rules->heartbeatRunning());
    EXPECT_FALSE(call.rules->faceTimerRunning());
    // Calls the check directly, far past the allowed time, to show that the check itself does
    // nothing here, not just that its timer is stopped.
    call.checkAt(600);
    EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Disabled);
    EXPECT_TRUE(call.faceCalls().isEmpty());
    EXPECT_EQ(call.probes, 0);
    EXPECT_EQ(call.api.callsStartingWith(QStringLiteral("heartbeat")).size(), 1);
}

TEST(MeetingRules, HeartbeatAnswersSetRecordingAndEndTheCallOnce)
{
    Call call(false, 30, true);
    EXPECT_TRUE(call.rules->recording());
    int ended = 0;
    call.rules->setOnMeetingEnded([&] { ++ended; });
    struct Answer
    {
        HeartbeatResult result;
        bool recording;
        int ended;
    };
    // Cancelled does not count as the end of the call. The second Ended answer leaves the counter
    // at 1, so the callback fires once only.
    const std::vector<Answer> answers{
        {{true, MeetingStatus::Live}, true, 0},
        // No "recording" in the answer reads as false.
        {{false, std::nullopt}, false, 0},
        {{false, MeetingStatus::Cancelled}, false, 0},
        {{true, MeetingStatus::Ended}, true, 1},
        {{true, MeetingStatus::Ended}, true, 1},
    };
    for (const Answer &a : answers) {
        call.api.onHeartbeat = [r = a.result] { return r; };
        // Flipped before each heartbeat, so the first one is logged with the microphone on.
        call.mic = !call.mic;
        QCoro::waitFor(call.rules->heartbeat());
        EXPECT_EQ(call.rules->recording(), a.recording);
        EXPECT_EQ(ended, a.ended);
    }
    EXPECT_EQ(call.api.calls.first(), QStringLiteral("heartbeat 7 1 1"));

    // A failing heartbeat is swallowed and changes nothing.
    call.api.onHeartbeat = []() -> HeartbeatResult { throw ApiError(QStringLiteral("NETWORK"), QString()); };
    QCoro::waitFor(call.rules->heartbeat());
    // Still true from the last successful answer, as a failure does not reset it.
    EXPECT_TRUE(call.rules->recording());
}

TEST(MeetingRules, DisposeWhileARequestOrProbeIsInFlightAppliesNothing)
{
    {
        Call call(false);
        Gate gate;
        call.api.heartbeatGate = &gate;
        // This answer would set recording and end the call if it were applied, so the checks below
        // can tell that it was dropped.
        call.api.onHeartbeat = [] { return HeartbeatResult{true, MeetingStatus::Ended}; };
        int ended = 0;
        call.rules->setOnMeetingEnded([&] { ++ended; });
        auto beat = call.rules->heartbeat();
        call.settle();
        // The order matters: dispose while the request is held, then open the gate, then wait for
        // the task, so that the late answer has really arrived before anything is checked.
        call.rules->dispose();
        gate.open();
        QCoro::waitFor(std::move(beat));
        EXPECT_FALSE(call.rules->recording());
        EXPECT_EQ(ended, 0);
        // After disposal a new heartbeat finishes without reaching the API, so the count stays at
        // 1.
        QCoro::waitFor(call.rules->heartbeat());
        EXPECT_EQ(call.api.callsStartingWith(QStringLiteral("heartbeat")).size(), 1);
    }
    {
        Call call;
        call.rules->start();
        Gate gate;
        call.probeGate = &gate;
        // At 40 s without a face the check would alert and report, so an unchanged Ok shows that
        // the late probe result was ignored.
        call.clock.set(kStart.addSecs(40));
        auto check = call.rules->checkFace();
        // A second tick while the probe runs is skipped.
        QCoro::waitFor(call.rules->checkFace());
        EXPECT_EQ(call.probes, 1);
        call.rules->dispose();
        gate.open();
        QCoro::waitFor(std::move(check));
        EXPECT_EQ(call.rules->faceStatus(), FaceStatus::Ok);
        EXPECT_TRUE(call.faceCalls().isEmpty());
    }
}

} // namespace meeting_rules_test
