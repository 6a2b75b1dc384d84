// The attendance read and the keyed salary requests over real HTTP on the loopback server.
#include "api/api_error.h"
#include "api/http/http_extras_api.h"
#include "api/http/http_payroll_api.h"
#include "api/http/qt_transport.h"
#include "api/models/accountant.h"
#include "api/models/attendance.h"
#include "frame_harness.h"
#include "loopback_server.h"
#include "write_keys.h"

#include <gtest/gtest.h>

#include <chrono>

namespace attendance_op_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

// nlohmann's parse throws on malformed text, so a typing mistake in a scripted answer shows up as
// an exception and not as an empty answer.
Json parseAnswer(const char *text)
{
    return Json::parse(text);
}

// Members are built in the order they are declared and destroyed in reverse. The frame needs the
// transport and the server's address, and both clients need the frame, so server must stay first
// and the clients last.
class AttendanceLoopbackTest : public ::testing::Test
{
protected:
    LoopbackServer server;
    std::shared_ptr<QtTransport> transport = std::make_shared<QtTransport>();
    FrameHarness frame{transport, server.baseUrl(), timings()};
    PartClient<HttpPayrollApi> payroll{frame};
    PartClient<HttpExtrasApi> extras{frame};

    // Static because the initializer of frame calls it while the fixture is still being built.
    // Only the default timeouts are replaced; the other values stay as fastTimings() gives them.
    static ApiTimings timings()
    {
        ApiTimings t = fastTimings();
        t.defaults = TransportTimeouts{3000ms, 300ms, 300ms};
        return t;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to send
        // requests to port 0.
        ASSERT_NE(server.port(), 0);
        frame.setToken(QStringLiteral("tok-7"));
        frame.setUnlockTicket(QStringLiteral("ticket-3"));
    }
};

TEST_F(AttendanceLoopbackTest, SendsTheMonthPageSearchAndLateFlagAndReadsTheAnswer)
{
    // The two rows differ on purpose: the first has a full timestamp as its day and its minutes as
    // text, the second a bare day, a numeric worked and no first_in, last_out or late. The totals
    // agree with the rows: 590 + 480 = 1070 and 12 + 0 = 12.
    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(200, parseAnswer(R"({"data":[
            {"date":"2025-02-03T00:00:00Z","name":"Aziz","first_in":"2025-02-03T03:15:00Z",
             "last_out":"2025-02-03T13:05:00Z","worked":"590","late":12},
            {"date":"2025-02-04","name":"Dilnoza","worked":480}],
            "meta":{"totals":{"worked":1070,"late":12,"overtime":0},"last_page":3}})"));
    };
    AttendanceQuery q;
    q.from = QDate(2025, 2, 1);
    q.to = QDate(2025, 2, 28);
    q.page = 2;
    // The outer spaces go and the plus becomes %2B, because a bare plus in a query is commonly
    // read back as a space. The per_page=50 expected below is not set here; it comes from the
    // defaults.
    q.search = QStringLiteral(" Aziz+Vali ");
    q.lateOnly = true;
    const AttendancePage page = awaitTask(payroll.attendance(q));

    ASSERT_EQ(server.requests().size(), 1u);
    const LoopbackRequest &r = server.requests().front();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path(), "/v1/accounting/attendance");
    EXPECT_EQ(r.rawQuery(), "from=2025-02-01&to=2025-02-28&page=2&per_page=50&search=Aziz%2BVali&late=1")
        << "the search is trimmed and a plus is encoded";
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-7");
    EXPECT_EQ(r.header("X-Unlock-Ticket"), "ticket-3");

    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].date, "2025-02-03") << "the day is cut at the T";
    EXPECT_EQ(page.rows[0].worked, 590) << "a number sent as text is read";
    EXPECT_EQ(page.rows[0].late, 12);
    ASSERT_TRUE(page.rows[0].firstIn);
    // Converting to UTC first keeps the check independent of the time zone of the machine that
    // runs the test.
    EXPECT_EQ(page.rows[0].firstIn->toUTC().time(), QTime(3, 15));
    EXPECT_EQ(page.rows[1].late, 0) << "an absent late counts as 0";
    EXPECT_FALSE(page.rows[1].firstIn);
    EXPECT_EQ(page.totalWorked, 1070);
    EXPECT_EQ(page.totalPages, 3) << "last_page stands in for total_pages";
}

TEST_F(AttendanceLoopbackTest, AnEmptySearchAndLateOffAreNotSent)
{
    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(200, parseAnswer(R"({"data":[],"meta":{}})"));
    };
    AttendanceQuery q;
    q.from = QDate(2024, 2, 1);
    q.to = QDate(2024, 2, 29);
    // Three spaces trim down to nothing, so the whole parameter is left out instead of being sent
    // as "search=". The page is not set either and goes out as 1.
    q.search = QStringLiteral("   ");
    const AttendancePage page = awaitTask(payroll.attendance(q));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().rawQuery(), "from=2024-02-01&to=2024-02-29&page=1&per_page=50");
    EXPECT_EQ(page.totalPages, 1) << "no page count gives one page";
    EXPECT_TRUE(page.rows.empty());
}

// Two different ways to fail: a 200 whose data is an object where a list is needed, and then a
// 503. Both must surface as ApiError, so a caller never mistakes them for an empty month.
TEST_F(AttendanceLoopbackTest, AnswersThatAreNoListOrAServerFailureAreErrors)
{
    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(200, parseAnswer(R"({"data":{"rows":[]}})"));
    };
    AttendanceQuery q;
    q.from = QDate(2025, 1, 1);
    q.to = QDate(2025, 1, 31);
    EXPECT_THROW(awaitTask(payroll.attendance(q)), ApiError) << "data that is no list";
    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(503, parseAnswer(R"({"error":{"code":"DOWN"}})"));
    };
    // The exception is caught by hand because its status is checked too, which EXPECT_THROW does
    // not allow.
    try {
        awaitTask(payroll.attendance(q));
        ADD_FAILURE() << "a 503 must fail";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status, 503);
    }
}

// A salary settings request whose answer is lost goes again under the form's key, so the server can
// tell the resend from a second request.
TEST_F(AttendanceLoopbackTest, ASalaryRequestResendsUnderItsKey)
{
    int posts = 0;
    server.handler = [&posts](const LoopbackRequest &r) {
        // Any GET is answered with the status "unknown", so a client that asks about the lost
        // request learns nothing that would stop it from sending again.
        if (r.method == "GET")
            return LoopbackReply::json(200, parseAnswer(R"({"data":{"status":"unknown"}})"));
        // The first POST is held without an answer and each later one gets 201 with id 55, so the
        // id can only come from a resend.
        if (++posts == 1)
            return LoopbackReply::hold();
        return LoopbackReply::json(201, parseAnswer(R"({"data":{"id":55}})"));
    };
    // DecimalNumber(125, 1) is 125 with one decimal place, which must appear in the body as the
    // number 12.5.
    const qint64 id = awaitTask(extras.sendSalarySettingsRequest(
        9, SalaryType::Percent, DecimalNumber(125, 1), testWriteKey(QStringLiteral("form-key-1"))));
    EXPECT_EQ(id, 55);
    // The server records GET requests as well, so the POSTs are picked out before they are counted
    // and compared.
    std::vector<LoopbackRequest> sent;
    for (const LoopbackRequest &r : server.requests())
        if (r.method == "POST")
            sent.push_back(r);
    ASSERT_GE(sent.size(), 2u);
    for (const LoopbackRequest &r : sent) {
        EXPECT_EQ(r.path(), "/v1/accounting/payroll/employees/9/settings");
        EXPECT_EQ(r.header("Idempotency-Key"), "form-key-1");
        EXPECT_EQ(r.body.toStdString(), R"({"salary_type":"percent","salary_percent":12.5})");
    }
}

TEST_F(AttendanceLoopbackTest, ABonusRequestCarriesItsKeyAndOnlyTheAmountsGiven)
{
    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(201, parseAnswer(R"({"data":{"id":8}})"));
    };
    // Money() is an amount that happens to be zero, while std::nullopt means no amount was given.
    // The body must keep the two apart.
    EXPECT_EQ(awaitTask(extras.sendSalaryBonusRequest(41, Money(), std::nullopt,
                                                      testWriteKey(QStringLiteral("bonus-key")))),
              8);
    ASSERT_EQ(server.requests().size(), 1u);
    const LoopbackRequest &r = server.requests().front();
    EXPECT_EQ(r.path(), "/v1/accounting/payroll/41/bonus");
    EXPECT_EQ(r.header("Idempotency-Key"), "bonus-key");
    EXPECT_EQ(r.json().dump(), R"({"bonus":"0.00"})") << "a zero bonus is sent, the absent penalty is not";
}

} // namespace attendance_op_test
