/*
 * Checks the meeting and alert-call operations against a scripted transport: what they send, how
 * their answers are decoded and which callbacks of the frame an error sets off. One client class
 * puts both APIs over a single HttpOrvApi, and the fixture ties it to a FakeTransport and a
 * CallbackLog. A test sets the answer first, then runs the operation and waits for it, then reads
 * back the recorded request, the decoded value or the log. Rules that hold for the whole group are
 * driven by one table of operations, so a new operation is covered by adding a row.
 */
#include "api/http/http_alerts_api.h"
#include "api/http/http_meetings_api.h"

#include "api/http/http_orv_api.h"
#include "api/models/alerts.h"
#include "api/models/meetings.h"
#include "fake_transport.h"
#include "frame_harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace meetings_ops_test {

using namespace orv;
using namespace orv::test;

namespace {

// The meeting and the alert-call operations, both over one frame.
class MeetingsOps final : public HttpMeetingsApi, public HttpAlertsApi
{
public:
    // The transport is shared with the fixture, so a test can still read the recorded requests
    // after the client has sent them.
    explicit MeetingsOps(std::shared_ptr<FakeTransport> transport)
        : m_http(std::move(transport), QUrl(QStringLiteral("https://api.test")), fastTimings())
    {}

    HttpOrvApi &client() { return m_http; }

protected:
    // Meetings and alerts reach the same frame through this override, so a firm or a callback set
    // on client() counts for both.
    HttpOrvApi &http() override { return m_http; }

private:
    HttpOrvApi m_http;
};

// The frame harness waits for tasks with a value: a task without one is awaited through this.

Json parse(const char *text)
{
    return Json::parse(text);
}

// Builds the error envelope around a code, with an empty message: "FORBIDDEN" gives
// {"error":{"code":"FORBIDDEN","message":""}}.
Json errorBody(const char *code)
{
    Json body = Json::object();
    body["error"] = Json{{"code", code}, {"message", ""}};
    return body;
}

class MeetingsOpsTest : public ::testing::Test
{
protected:
    // Must stay above ops, which is built from it: members are initialized in the order of their
    // declaration.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    MeetingsOps ops{fake};
    CallbackLog log;

    // Bound before the test body runs, so the log counts from the first request on.
    void SetUp() override { log.bind(ops.client()); }

    void answer(int status, const Json &body)
    {
        // The handler holds copies of the status and body and gives the same reply to each request
        // until the next answer() call replaces it. That lets one answer serve a whole loop.
        fake->handler = [status, body](const HttpRequest &) { return FakeReply::json(status, body); };
    }
    // Needs at least one recorded request: with a count of 0 the subtraction has no valid index to
    // give.
    const HttpRequest &last() const { return fake->request(fake->count() - 1); }
};

struct Operation
{
    const char *name;
    // Runs the operation to its end; what it throws comes out.
    std::function<void(MeetingsOps &)> run;
    const char *method;
    const char *path;
    // Compared as percent-encoded text, so the order of the keys counts too.
    const char *query;
    const char *body; // "" when the request has none
};

// Sets the range and the result that the default query leaves out. Late goes out as
// result=kechikdi, and the history test reads the same word back into Late.
MeetingHistoryQuery fullHistoryQuery()
{
    MeetingHistoryQuery q;
    q.page = 2;
    q.perPage = 50;
    q.from = QDate(2026, 1, 1);
    q.to = QDate(2026, 1, 31);
    q.result = MeetingResult::Late;
    return q;
}

const std::vector<Operation> &operations()
{
    // Built once, on the first call; the lambdas capture nothing and get their client as an
    // argument, so each test can run them on its own fixture. Operations without a value go
    // through finished() before they are awaited.
    static const std::vector<Operation> all = {
        {"meetingsMine", [](MeetingsOps &o) { awaitTask(o.meetingsMine()); }, "GET", "/v1/me/meetings", "",
         ""},
        {"meetingsHistory default",
         [](MeetingsOps &o) { awaitTask(o.meetingsHistory(MeetingHistoryQuery())); }, "GET",
         "/v1/me/meetings/history", "page=1&per_page=20", ""},
        {"meetingsHistory filtered", [](MeetingsOps &o) { awaitTask(o.meetingsHistory(fullHistoryQuery())); },
         "GET", "/v1/me/meetings/history", "page=2&per_page=50&from=2026-01-01&to=2026-01-31&result=kechikdi",
         ""},
        {"meetingJoin", [](MeetingsOps &o) { awaitTask(o.meetingJoin(12)); }, "POST", "/v1/meetings/12/join",
         "", "{}"},
        {"meetingLeave", [](MeetingsOps &o) { awaitTask(finished(o.meetingLeave(12))); }, "POST",
         "/v1/meetings/12/leave", "", "{}"},
        {"meetingHeartbeat", [](MeetingsOps &o) { awaitTask(o.meetingHeartbeat(12, true, false)); }, "POST",
         "/v1/meetings/12/heartbeat", "", R"({"camera_on":true,"mic_on":false})"},
        {"meetingFace", [](MeetingsOps &o) { awaitTask(finished(o.meetingFace(-3, FacePresence{.visible = false, .missingSeconds = 45}))); }, "POST",
         "/v1/meetings/-3/face", "", R"({"visible":false,"missing_seconds":45})"},
        {"meetingRecordingUrl", [](MeetingsOps &o) { awaitTask(o.meetingRecordingUrl(12)); }, "GET",
         "/v1/meetings/12/recording", "", ""},
        {"alertsInbox", [](MeetingsOps &o) { awaitTask(o.alertsInbox()); }, "GET", "/v1/alerts/inbox", "",
         ""},
        {"alertAck", [](MeetingsOps &o) { awaitTask(finished(o.alertAck(77, "answered"))); }, "POST",
         "/v1/alerts/deliveries/77/ack", "", R"({"action":"answered"})"},
    };
    return all;
}

TEST_F(MeetingsOpsTest, EveryOperationSendsItsRequest)
{
    // A chosen firm never reaches these paths.
    ops.client().setFirmId(7);
    // One answer has to do for the whole table. The recording operation needs a url that is not
    // empty, or it would throw; the list of meetings reads this object as an empty list.
    answer(200, parse(R"({"data":{"url":"https://rec/1"}})"));
    for (const auto &op : operations()) {
        SCOPED_TRACE(op.name);
        const std::size_t before = fake->count();
        op.run(ops);
        // Stops the test here, because last() would otherwise compare the request of the row
        // before.
        ASSERT_EQ(fake->count(), before + 1);
        const HttpRequest &r = last();
        EXPECT_EQ(r.method, op.method);
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded), op.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded), op.query);
        EXPECT_EQ(QString::fromUtf8(r.body), op.body);
        // Holds for the POST rows as well: these writes carry no key.
        EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
    }
}

TEST_F(MeetingsOpsTest, AnExpiredUnlockNeverLocksFromHere)
{
    answer(423, errorBody("UNLOCK_REQUIRED"));
    for (const auto &op : operations()) {
        SCOPED_TRACE(op.name);
        try {
            op.run(ops);
            // Reached only when the operation returned normally; an exception of another type
            // leaves the loop and fails the test.
            ADD_FAILURE() << "no error";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.code, "UNLOCK_REQUIRED");
            EXPECT_EQ(e.status, 423);
        }
    }
    // Checked after the whole table, so a single operation that reported the lock would show up
    // here.
    EXPECT_EQ(log.unlockRequired, 0);

    // The same answer to an accounting read does lock.
    EXPECT_TRUE(errorOf(ops.client().obj("GET", "/v1/accounting/money")));
    EXPECT_EQ(log.unlockRequired, 1);
}

TEST_F(MeetingsOpsTest, TheOtherCallbacksStillFire)
{
    answer(401, errorBody("UNAUTHENTICATED"));
    EXPECT_TRUE(errorOf(ops.alertsInbox()));
    answer(426, errorBody("UPDATE_REQUIRED"));
    EXPECT_TRUE(errorOf(ops.meetingsMine()));
    answer(403, errorBody("FORBIDDEN"));
    EXPECT_TRUE(errorOf(ops.meetingJoin(1)));
    // The log keeps the order of the calls: 401 gives unauthorized, 426 gives update and 403 gives
    // forbidden.
    EXPECT_EQ(log.fired(), "unauthorized,update,forbidden");
}

TEST_F(MeetingsOpsTest, MeetingsMineKeepsOnlyObjectsOfAList)
{
    // A bare array is read like one under "data". An object, a null or a missing member gives an
    // empty list and no error, and entries that are not objects are dropped: of {"id":1}, "x",
    // null and {"id":2} the ids 1 and 2 remain.
    const struct
    {
        const char *answer;
        std::vector<qint64> ids;
    } cases[] = {
        {R"({"data":[{"id":1,"title":"A"},"x",null,{"id":2}]})", {1, 2}},
        {R"([{"id":3}])", {3}},
        {R"({"data":{"id":1}})", {}},
        {R"({"data":null})", {}},
        {R"({})", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        answer(200, parse(c.answer));
        std::vector<qint64> ids;
        for (const MeetingInfo &m : awaitTask(ops.meetingsMine()))
            ids.push_back(m.id);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(MeetingsOpsTest, HistoryDecodesTheWholeAnswer)
{
    answer(200, parse(R"({"data":[{"meeting_id":5,"title":"Plan","result":"kechikdi"}],
        "meta":{"page":2,"per_page":50,"total":51,"total_pages":2,"summary":{"meetings":51,"late":1}}})"));
    const MeetingHistoryPage page = awaitTask(ops.meetingsHistory(fullHistoryQuery()));
    ASSERT_EQ(page.rows.size(), 1);
    EXPECT_EQ(page.rows[0].meetingId, 5);
    EXPECT_EQ(page.rows[0].result, MeetingResult::Late);
    EXPECT_EQ(page.page, 2);
    EXPECT_EQ(page.total, 51);
    EXPECT_EQ(page.totalPages, 2);
    EXPECT_EQ(page.summary.meetings, 51);
}

TEST_F(MeetingsOpsTest, JoinAndHeartbeatDecodeTheirObjects)
{
    answer(
        200,
        parse(R"({"data":{"url":"wss://media/1","token":"jt","is_host":true,"face_missing_seconds":20}})"));
    const JoinInfo join = awaitTask(ops.meetingJoin(1));
    EXPECT_EQ(join.url, "wss://media/1");
    EXPECT_EQ(join.token, "jt");
    EXPECT_TRUE(join.isHost);
    EXPECT_EQ(join.faceMissingSeconds, 20);

    answer(200, parse(R"({"data":{"recording":true,"status":"ended"}})"));
    const HeartbeatResult beat = awaitTask(ops.meetingHeartbeat(1, false, true));
    EXPECT_TRUE(beat.recording);
    EXPECT_EQ(beat.status, MeetingStatus::Ended);
}

TEST_F(MeetingsOpsTest, RecordingUrlOrNoRecording)
{
    answer(200, parse(R"({"data":{"url":"https://rec/1.mp4"}})"));
    EXPECT_EQ(awaitTask(ops.meetingRecordingUrl(1)), "https://rec/1.mp4");

    // An empty, missing or null url and a data member that is no object all count as no recording.
    // The transport answers 200 here, so the 404 and the code in the error come from the client.
    for (const char *body :
         {R"({"data":{"url":""}})", R"({"data":{}})", R"({"data":{"url":null}})", R"({"data":[]})"}) {
        SCOPED_TRACE(body);
        answer(200, parse(body));
        const auto error = errorOf(ops.meetingRecordingUrl(1));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, "NO_RECORDING");
        EXPECT_EQ(error->status, 404);
        EXPECT_EQ(error->message, "");
    }
}

TEST_F(MeetingsOpsTest, AlertsInboxDecodesTheCalls)
{
    // The intervals are bounded: 500 ring seconds become 180 and 1 poll second becomes 3. The
    // string "junk" is no object and is skipped.
    answer(200,
           parse(R"({"data":{"calls":[{"delivery_id":9,"event_id":4,"severity":"warning","text":"Stock low"},
        "junk"],"ring_seconds":500,"poll_seconds":1}})"));
    const AlertInbox inbox = awaitTask(ops.alertsInbox());
    ASSERT_EQ(inbox.calls.size(), 1);
    EXPECT_EQ(inbox.calls[0].deliveryId, 9);
    EXPECT_EQ(inbox.calls[0].text, "Stock low");
    EXPECT_FALSE(inbox.calls[0].critical());
    EXPECT_EQ(inbox.ringSeconds, 180);
    EXPECT_EQ(inbox.pollSeconds, 3);

    // An unreadable call fails the whole inbox, not just that call.
    answer(200, parse(R"({"data":{"calls":[{"event_id":4}]}})"));
    // Unlike "junk" above, this entry is an object, but it has no delivery_id, so decoding throws
    // BadAlertInbox.
    EXPECT_THROW(awaitTask(ops.alertsInbox()), BadAlertInbox);
}

} // namespace

} // namespace meetings_ops_test
