// The meetings sample: upcoming meetings fixed at construction, history paging and filters, the
// calls the demo refuses, and an alert inbox that never rings.
#include "api/models/alerts.h"
#include "api/models/meetings.h"
#include "demo_fixture.h"

namespace meetings_test {

using namespace orv;
using namespace orv::test;

namespace {

// Reads the demo's sample of meetings and alerts through the api and checks it against fixed ids,
// counts and times. history() turns its arguments into one query and waits for the page, and ids()
// reduces that page to its meeting ids, so paging and filter tests can compare whole lists in
// order. The remaining tests cover the upcoming meetings, the calls that are refused, the calls
// accepted for an unknown meeting, and the empty alert inbox.
class DemoMeetings : public DemoTest
{
protected:
    // An argument left out stays nullopt in the query and does not narrow the result.
    MeetingHistoryPage history(qint64 page, qint64 perPage,
                               std::optional<MeetingResult> result = std::nullopt,
                               std::optional<QDate> from = std::nullopt,
                               std::optional<QDate> to = std::nullopt)
    {
        MeetingHistoryQuery q;
        q.page = page;
        q.perPage = perPage;
        q.result = result;
        q.from = from;
        q.to = to;
        return awaitTask(api.meetingsHistory(q));
    }

    static std::vector<qint64> ids(const MeetingHistoryPage &p)
    {
        std::vector<qint64> out;
        for (const MeetingHistoryRow &r : p.rows)
            out.push_back(r.meetingId);
        return out;
    }
};

} // namespace

TEST_F(DemoMeetings, UpcomingStayFixed)
{
    // Taken before the clock moves on by an hour. The expected times are offsets from this moment,
    // 12 minutes before it and 8 minutes after it, so times recomputed from the current clock on
    // each call would be 3600 seconds off.
    const QDateTime built = clock.now().toUTC();
    clock.advanceMs(3600 * 1000);
    const std::vector<MeetingInfo> mine = awaitTask(api.meetingsMine());
    ASSERT_EQ(mine.size(), 4u);
    EXPECT_EQ(mine[0].status, MeetingStatus::Live);
    EXPECT_EQ(*mine[0].startedAt, built.addSecs(-720));
    EXPECT_TRUE(mine[0].recording);
    EXPECT_EQ(mine[1].startsAt, built.addSecs(480));
    EXPECT_EQ(mine[1].durationMin, 30);
    EXPECT_FALSE(mine[2].faceCheck);
    EXPECT_NE(mine[2].hostName, mine[0].hostName);
    EXPECT_FALSE(mine[3].requireCamera);
}

TEST_F(DemoMeetings, HistoryPaging)
{
    const MeetingHistoryPage all = history(1, 20);
    EXPECT_EQ(all.total, 8);
    EXPECT_EQ(all.totalPages, 1);
    EXPECT_EQ(ids(all), (std::vector<qint64>{31, 30, 29, 28, 27, 26, 25, 24}));
    // Eight rows at three per page split into 3, 3 and 2, so the third page holds two rows and
    // there are three pages.
    EXPECT_EQ(history(3, 3).rows.size(), 2u);
    EXPECT_EQ(history(3, 3).totalPages, 3);
    // A page size of zero is replaced by 20, and the answer reports the size really used.
    EXPECT_EQ(history(1, 0).perPage, 20);
    // A page past the end is not pulled back to the last one: it is empty, keeps the asked number
    // and still reports all eight rows.
    const MeetingHistoryPage far = history(5, 3);
    EXPECT_TRUE(far.rows.empty());
    EXPECT_EQ(far.total, 8);
    EXPECT_EQ(far.page, 5);
    // The row offset for such a page does not fit in 64 bits; the answer must be an empty page and
    // not rows from a wrapped offset.
    EXPECT_TRUE(history(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()).rows.empty());
    // A page number below one is read as the first page, even where subtracting one from it would
    // overflow.
    EXPECT_EQ(history(std::numeric_limits<qint64>::min(), 3).rows.size(), 3u);
}

TEST_F(DemoMeetings, HistoryFilters)
{
    EXPECT_EQ(ids(history(1, 20, MeetingResult::Missed)), std::vector<qint64>{28});
    EXPECT_EQ(ids(history(1, 20, MeetingResult::Late)), (std::vector<qint64>{30, 25}));
    const MeetingHistoryPage none = history(1, 20, std::nullopt, std::nullopt, QDate(2026, 1, 1));
    EXPECT_EQ(none.total, 0);
    // An empty result still counts as one page, not zero.
    EXPECT_EQ(none.totalPages, 1);
    EXPECT_EQ(history(1, 20, std::nullopt, QDate(2026, 4, 1)).total, 0);
    // Row 31 began a day and an hour before 10:30 Tashkent: 17 March.
    EXPECT_EQ(ids(history(1, 20, std::nullopt, QDate(2026, 3, 17), QDate(2026, 3, 17))),
              std::vector<qint64>{31});
    // The summary counts the filtered rows, as the list under it does.
    const MeetingHistoryPage missed = history(1, 20, MeetingResult::Missed);
    EXPECT_EQ(missed.summary.meetings, missed.total);
    EXPECT_EQ(missed.summary.missed, missed.total);
    EXPECT_EQ(missed.summary.late + missed.summary.leftEarly + missed.summary.attended, 0);
    // The four outcomes divide the list between them: each meeting is counted under exactly one,
    // so their sum is the total.
    const MeetingHistoryPage all = history(1, 100);
    EXPECT_EQ(all.summary.meetings, all.total);
    EXPECT_EQ(all.summary.missed + all.summary.late + all.summary.leftEarly + all.summary.attended, all.total);

    // The indexes follow the unfiltered order 31, 30, 29, 28, 27: rows[1] is the late meeting 30,
    // rows[3] the missed meeting 28, which has no join time and no attended seconds.
    const MeetingHistoryPage rows = history(1, 20);
    EXPECT_EQ(rows.rows[1].faceChecksPassed, 1);
    EXPECT_EQ(rows.rows[1].faceChecksFailed, 1);
    EXPECT_EQ(rows.rows[1].attendancePercent, 70);
    EXPECT_EQ(rows.rows[4].attendancePercent, 97);
    EXPECT_FALSE(rows.rows[3].joinedAt);
    EXPECT_EQ(rows.rows[3].attendedSeconds, 0);
}

TEST_F(DemoMeetings, TheDemoRefusesMediaAndRecordings)
{
    const ApiError join = refusal(api.meetingJoin(41));
    EXPECT_EQ(join.code, u"MEETING_DEMO");
    EXPECT_EQ(join.status, 409);
    // The error carries no text of its own, so userMessage() has to find the wording by the error
    // code.
    EXPECT_TRUE(join.message.isEmpty());
    EXPECT_EQ(join.userMessage(), orv::tr("c.err.MEETING_DEMO"));
    EXPECT_EQ(refusal(api.meetingRecordingUrl(31)).code, u"NO_RECORDING");

    const HeartbeatResult live = awaitTask(api.meetingHeartbeat(41, true, false));
    EXPECT_TRUE(live.recording);
    EXPECT_EQ(live.status, MeetingStatus::Live);
    // A heartbeat for a meeting the sample does not hold is answered, not refused: recording is
    // off and the status is absent.
    const HeartbeatResult unknown = awaitTask(api.meetingHeartbeat(7, true, true));
    EXPECT_FALSE(unknown.recording);
    EXPECT_FALSE(unknown.status);
    // Leaving and reporting face presence are likewise accepted for the unknown meeting; the test
    // needs only that both calls complete.
    awaitTask(finished(api.meetingLeave(7)));
    awaitTask(finished(api.meetingFace(7, FacePresence{.visible = false, .missingSeconds = 30})));
}

TEST_F(DemoMeetings, AlertsNeverRing)
{
    const AlertInbox inbox = awaitTask(api.alertsInbox());
    // The inbox still gives its ring and poll intervals when it holds no calls.
    EXPECT_TRUE(inbox.calls.isEmpty());
    EXPECT_EQ(inbox.ringSeconds, 45);
    EXPECT_EQ(inbox.pollSeconds, 8);
    // Acknowledging an alert that the inbox never listed completes without an error.
    awaitTask(finished(api.alertAck(5, QStringLiteral("seen"))));
}

} // namespace meetings_test
