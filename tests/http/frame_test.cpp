/*
 * Pins down how the API client builds requests and treats what comes back: headers and firm query,
 * unwrapping of answers, silent retries, probes for keyed writes, errors, session callbacks, size
 * limits and file downloads. A test scripts the FakeTransport with queued replies or a handler,
 * runs a call to its end with awaitTask or errorOf, then inspects the sent requests and the
 * CallbackLog. Token, firm, limits and log entries persist within a test, so many checks compare
 * against a count taken just before the call. Waits are real but short, which is why timing checks
 * use lower bounds only.
 */
#include "api/models/session.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "l10n/l10n.h"
#include "tiny_pdf.h"
#include "write_keys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace frame_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// A null code leaves the "code" member out altogether, which is different from an empty one;
// "message" is written even when empty.
Json errorBody(const char *code, const char *message = "")
{
    Json error = Json::object();
    if (code)
        error["code"] = code;
    error["message"] = message;
    Json body = Json::object();
    body["error"] = error;
    return body;
}

// A client with no token, unlock ticket, firm or face handler set; each test adds the ones it
// needs. The client and the test hold the same transport, so the test can script it between calls.
class FrameTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    FrameHarness api{fake, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    CallbackLog log;

    void SetUp() override { log.bind(api); }

    QString header(std::size_t i, const char *name) const
    {
        return FakeTransport::header(fake->request(i), name);
    }
};

TEST_F(FrameTest, HeadersInOrderAndReadAnewEachRequest)
{
    fake->handler = [](const HttpRequest &) { return FakeReply::json(200, Json::object()); };
    awaitTask(api.envelope("GET", "/v1/auth/sessions"));

    std::vector<QByteArray> names;
    for (const auto &e : fake->request(0).headers.entries())
        names.push_back(e.first);
    // Compares the whole list, so a header that is added, lost or moved fails the test.
    EXPECT_EQ(names, (std::vector<QByteArray>{"Accept", "X-App-Version", "Accept-Language", "X-Request-Id"}));
    EXPECT_EQ(header(0, "Accept"), "application/json");
    EXPECT_EQ(header(0, "X-App-Version"), "1.4.32+45");
    EXPECT_EQ(header(0, "Accept-Language"), "uz");
    EXPECT_EQ(header(0, "X-Request-Id").size(), 36);

    api.setToken(QStringLiteral("tok-1"));
    api.setUnlockTicket(QStringLiteral("unl-1"));
    // The language is shared by the whole process, so it is put back after the call; otherwise
    // later tests would read texts and headers in Russian.
    const AppLang before = L10n::lang();
    L10n::setLang(AppLang::Ru);
    awaitTask(api.envelope("POST", "/v1/accounting/money",
                           ApiCall()
                               .withBody(parse(R"({"b":1,"a":2})"))
                               .withKey(testWriteKey(QString()))
                               .withHeader("Accept", "text/csv")));
    L10n::setLang(before);

    names.clear();
    for (const auto &e : fake->request(1).headers.entries())
        names.push_back(e.first);
    // The optional headers follow the four fixed ones. Accept keeps its first place although the
    // caller set it, so a replacement changes the value and not the position.
    EXPECT_EQ(names, (std::vector<QByteArray>{"Accept", "X-App-Version", "Accept-Language", "X-Request-Id",
                                              "Authorization", "X-Unlock-Ticket", "Idempotency-Key",
                                              "Content-Type"}));
    EXPECT_EQ(header(1, "Accept"), "text/csv") << "a caller's header replaces the frame's";
    EXPECT_EQ(header(1, "Accept-Language"), "ru");
    EXPECT_EQ(header(1, "Authorization"), "Bearer tok-1");
    EXPECT_EQ(header(1, "X-Unlock-Ticket"), "unl-1");
    EXPECT_EQ(header(1, "Idempotency-Key"), "") << "an empty key is still sent";
    EXPECT_EQ(fake->request(1).body, R"({"b":1,"a":2})") << "key order of the body kept";
    EXPECT_NE(header(0, "X-Request-Id"), header(1, "X-Request-Id"));

    // Token and ticket are taken away in two ways, by an empty string and by no value; both must
    // remove the header.
    api.setToken(QString());
    api.setUnlockTicket(std::nullopt);
    awaitTask(api.envelope("GET", "/v1/auth/sessions"));
    EXPECT_FALSE(fake->request(2).headers.contains("Authorization")) << "an empty token is not sent";
    EXPECT_FALSE(fake->request(2).headers.contains("X-Unlock-Ticket"));
}

TEST_F(FrameTest, FirmQueryOnlyOnAccountingReads)
{
    struct Case
    {
        const char *method;
        const char *path;
        bool firm;
        const char *expectedQuery;
    };
    // The firm is added only when three things hold: the method is GET, the path belongs to
    // accounting or kassa, and a firm is set. Each of the last three rows breaks one of them.
    const Case cases[] = {
        {"GET", "/v1/accounting/money", true, "page=2&firm_id=7"},
        {"GET", "/v1/kassa/shifts", true, "page=2&firm_id=7"},
        {"POST", "/v1/accounting/money", true, "page=2"},
        {"GET", "/v1/auth/sessions", true, "page=2"},
        {"GET", "/v1/accounting/money", false, "page=2"},
    };
    fake->handler = [](const HttpRequest &) { return FakeReply::json(200, Json::object()); };
    for (const Case &c : cases) {
        api.setFirmId(c.firm ? std::optional<qint64>(7) : std::nullopt);
        // Index the coming request will have, so the check does not depend on how many rows ran
        // before.
        const std::size_t i = fake->count();
        awaitTask(api.envelope(c.method, c.path, ApiCall().withQuery(QueryMap{{"page", "2"}})));
        EXPECT_EQ(fake->request(i).url.query(QUrl::FullyEncoded), c.expectedQuery)
            << c.method << ' ' << c.path;
    }

    api.setFirmId(7);
    // A firm_id given by the caller is overwritten where it stands: 1 becomes 7 and stays ahead of
    // q, instead of a second firm_id being appended.
    const auto replaced = api.withFirm("GET", "/v1/accounting/x", QueryMap{{"firm_id", "1"}, {"q", "a"}});
    ASSERT_TRUE(replaced);
    EXPECT_EQ(*replaced, (QueryMap{{"firm_id", "7"}, {"q", "a"}}));
    // A query that was absent stays absent on a write; it does not turn into an empty one.
    EXPECT_FALSE(api.withFirm("DELETE", "/v1/accounting/x", std::nullopt));
}

TEST_F(FrameTest, AnswersAreUnwrappedToObjects)
{
    struct Case
    {
        FakeReply reply;
        const char *envelope;
    };
    // Callers can rely on getting an object. An object passes unchanged, a list, number or text is
    // placed under "data", and an empty body or an empty JSON string becomes {}. Text that is not
    // JSON is kept as a string and is not an error.
    const Case cases[] = {
        {FakeReply::json(200, parse(R"({"data":{"id":1},"meta":{}})")), R"({"data":{"id":1},"meta":{}})"},
        {FakeReply::json(200, parse(R"([{"id":1},2,{"id":3}])")), R"({"data":[{"id":1},2,{"id":3}]})"},
        {FakeReply::json(200, parse("5")), R"({"data":5})"},
        {FakeReply::text(200, ""), "{}"},
        {FakeReply::json(200, parse(R"("")")), "{}"},
        {FakeReply::text(200, "plain words"), R"({"data":"plain words"})"},
        {FakeReply::json(202, parse(R"({"data":{"status":"queued"}})")), R"({"data":{"status":"queued"}})"},
    };
    for (const Case &c : cases) {
        fake->push(c.reply);
        EXPECT_EQ(awaitTask(api.envelope("GET", "/v1/x")).dump(), c.envelope);
    }

    // The bare 2 is dropped because arr returns only the objects of a list, so {"id":3} moves up
    // to index 1.
    fake->push(FakeReply::json(200, parse(R"([{"id":1},2,{"id":3}])")));
    const std::vector<Json> list = awaitTask(api.arr("/v1/x"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].dump(), R"({"id":3})");

    fake->push(FakeReply::json(200, parse(R"({"data":null,"x":1})")));
    EXPECT_TRUE(awaitTask(api.data("GET", "/v1/x")).is_null()) << "a present data member wins, even null";
    // A list is not an object, so obj gives an empty object instead of failing.
    fake->push(FakeReply::json(200, parse(R"({"data":[1]})")));
    EXPECT_EQ(awaitTask(api.obj("GET", "/v1/x")).dump(), "{}");
    // With no "data" member the answer itself is taken as the object.
    fake->push(FakeReply::json(200, parse(R"({"id":4})")));
    EXPECT_EQ(awaitTask(api.obj("GET", "/v1/x")).dump(), R"({"id":4})");
}

TEST_F(FrameTest, ConnectionErrorWithoutKeyIsTriedOnceMoreAtOnce)
{
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    fake->push(FakeReply::json(200, parse(R"({"ok":true})")));
    EXPECT_EQ(awaitTask(api.envelope("GET", "/v1/x")).dump(), R"({"ok":true})");
    EXPECT_EQ(fake->count(), 2u);
    EXPECT_EQ(log.online, std::vector<bool>{true}) << "the silent try reports nothing offline";

    // Two failures use up both sends. The success queued behind them would let a third send pass,
    // so the error proves that there was none.
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    fake->push(FakeReply::json(200, Json::object()));
    const auto e = errorOf(api.envelope("GET", "/v1/x"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NETWORK");
    // Status 0 means that no HTTP answer came at all.
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(fake->count(), 4u) << "at most two sends without a key";
    // The log still holds the true of the first call; the second call adds a single false for its
    // two failures.
    EXPECT_EQ(log.online, (std::vector<bool>{true, false}));
}

// Without a key, only what provably never reached the server goes again for a write; a read also
// goes again after its connection ended or its answer was unreadable.
TEST_F(FrameTest, TransportFailuresWithoutKey)
{
    struct Case
    {
        const char *method;
        TransportFailure kind;
        // Passed on to the fake failure. It makes the difference for an Unknown failure of a read:
        // with it the GET is sent twice, without it once.
        bool cause;
        // Sends in all, the first one included.
        std::size_t sends;
        const char *code;
    };
    // Read the table by method. A ConnectionError is repeated for GET, POST and PUT alike.
    // ConnectionLost is repeated only for GET, because a write may already have been carried out
    // when the connection ended. Time-outs are not repeated, not even for a read.
    const Case cases[] = {
        {"GET", TransportFailure::ConnectionError, false, 2, "NETWORK"},
        {"GET", TransportFailure::ConnectionLost, false, 2, "NETWORK"},
        {"GET", TransportFailure::Unknown, true, 2, "NETWORK"},
        {"GET", TransportFailure::Unknown, false, 1, "NETWORK"},
        {"GET", TransportFailure::ReceiveTimeout, false, 1, "TIMEOUT"},
        {"GET", TransportFailure::ConnectTimeout, false, 1, "TIMEOUT"},
        {"POST", TransportFailure::ConnectionError, false, 2, "NETWORK"},
        {"PUT", TransportFailure::ConnectionError, false, 2, "NETWORK"},
        {"POST", TransportFailure::ConnectionLost, false, 1, "NETWORK"},
        {"PUT", TransportFailure::ConnectionLost, false, 1, "NETWORK"},
        {"PATCH", TransportFailure::ConnectionLost, false, 1, "NETWORK"},
        {"DELETE", TransportFailure::ConnectionLost, false, 1, "NETWORK"},
        {"POST", TransportFailure::Unknown, true, 1, "NETWORK"},
        {"POST", TransportFailure::Unknown, false, 1, "NETWORK"},
        {"POST", TransportFailure::ReceiveTimeout, false, 1, "TIMEOUT"},
        {"POST", TransportFailure::SendTimeout, false, 1, "TIMEOUT"},
        {"POST", TransportFailure::ConnectTimeout, false, 1, "TIMEOUT"},
        {"POST", TransportFailure::BadResponse, false, 1, "NETWORK"},
        {"POST", TransportFailure::BadCertificate, false, 1, "NETWORK"},
    };
    for (const Case &c : cases) {
        const std::string name = std::string(c.method) + ' ' + transportFailureName(c.kind).toStdString() +
                                 (c.cause ? " (protocol or socket)" : "");
        // Capturing the row by reference is fine here, since the call is finished before the loop
        // moves on.
        fake->handler = [&](const HttpRequest &) { return FakeReply::fail(c.kind, c.cause); };
        const std::size_t before = fake->count();
        // Only the online list is emptied, so that the check below sees the reports of this row
        // alone.
        log.online.clear();
        const auto e = errorOf(api.envelope(c.method, "/v1/x"));
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->code, c.code) << name;
        EXPECT_EQ(fake->count() - before, c.sends) << name;
        EXPECT_EQ(log.online, std::vector<bool>{false}) << name << ": offline reported once";
    }
}

// A keyed write goes again with its key (after a probe) whenever its answer may have been lost or
// the request never got through; the key keeps the server from acting twice. A connect time-out and
// failures that are not the connection's end it at once.
TEST_F(FrameTest, KeyedWriteFailuresThatLeadToAProbe)
{
    struct Case
    {
        TransportFailure kind;
        // Sends of the write itself; the probes between them are not included.
        std::size_t writes;
        const char *code;
    };
    const Case cases[] = {
        {TransportFailure::ConnectionError, 4, "NETWORK"}, {TransportFailure::ConnectionLost, 4, "NETWORK"},
        {TransportFailure::ReceiveTimeout, 4, "TIMEOUT"},  {TransportFailure::SendTimeout, 4, "TIMEOUT"},
        {TransportFailure::ConnectTimeout, 1, "TIMEOUT"},  {TransportFailure::Unknown, 1, "NETWORK"},
        {TransportFailure::BadResponse, 1, "NETWORK"},
    };
    for (const Case &c : cases) {
        const std::string name = transportFailureName(c.kind).toStdString();
        // Each probe is told that the command is unknown, which settles nothing, so the write goes
        // on until its attempts run out.
        fake->handler = [&](const HttpRequest &r) {
            if (r.method == "GET")
                return FakeReply::json(404, errorBody("NOT_FOUND"));
            return FakeReply::fail(c.kind);
        };
        const std::size_t before = fake->count();
        const auto e = errorOf(api.envelope("POST", "/v1/accounting/money",
                                            ApiCall().withKey(testWriteKey(QStringLiteral("key-1")))));
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->code, c.code) << name;
        std::size_t writes = 0;
        for (std::size_t i = before; i < fake->count(); ++i) {
            if (fake->request(i).method == "POST") {
                ++writes;
                EXPECT_EQ(header(i, "Idempotency-Key"), "key-1") << name;
            }
        }
        EXPECT_EQ(writes, c.writes) << name;
        // A probe runs between two writes but not after the last one: 4 writes have 3 probes, 7
        // requests in all, and a single write has none, 2 × 1 − 1 = 1.
        EXPECT_EQ(fake->count() - before, 2 * c.writes - 1) << name << ": a probe between sends";
    }
}

TEST_F(FrameTest, LostAnswerOfKeyedWriteIsSettledByTheProbe)
{
    fake->push(FakeReply::fail(TransportFailure::ReceiveTimeout));
    // The outer "data" describes the command and the inner one is the answer the write would have
    // had. The caller gets the inner one wrapped again, as if the first answer had arrived.
    fake->push(FakeReply::json(
        200, parse(R"({"data":{"status":"succeeded","response_status":201,"data":{"id":9}}})")));
    // The firm shows up on the probe, which is an accounting GET, although the POST itself carries
    // none.
    api.setFirmId(3);
    const Json result = awaitTask(
        api.envelope("POST", "/v1/accounting/money", ApiCall().withKey(testWriteKey(QStringLiteral("k/1")))));
    EXPECT_EQ(result.dump(), R"({"data":{"id":9}})");
    ASSERT_EQ(fake->count(), 2u) << "the write is not sent again";
    EXPECT_EQ(fake->request(1).method, "GET");
    // The slash inside the key has to be escaped; otherwise "k/1" would become two path segments
    // and ask about another command.
    EXPECT_EQ(fake->request(1).url.path(QUrl::FullyEncoded), "/v1/accounting/commands/k%2F1");
    EXPECT_EQ(fake->request(1).url.query(), "firm_id=3");
    EXPECT_FALSE(fake->request(1).headers.contains("Idempotency-Key"));
    // The first probe waits one step of 20 ms; 18 leaves room for a timer that fires a little
    // early.
    EXPECT_GE(fake->sent()[1].atMs - fake->sent()[0].atMs, 18);
    EXPECT_EQ(log.online, std::vector<bool>{true}) << "only the probe's answer";
}

TEST_F(FrameTest, KeyedWriteIsSentFourTimesWithGrowingWaits)
{
    // "running" is not a decision, so each probe leads to the next send, until the fourth write
    // fails for good.
    fake->handler = [](const HttpRequest &r) {
        if (r.method == "GET")
            return FakeReply::json(200, parse(R"({"data":{"status":"running"}})"));
        return FakeReply::fail(TransportFailure::ReceiveTimeout);
    };
    const auto e = errorOf(api.envelope("POST", "/v1/accounting/money",
                                        ApiCall().withKey(testWriteKey(QStringLiteral("key-1")))));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "TIMEOUT");

    std::vector<QByteArray> methods;
    // A set, so a repeated id would make it smaller than the seven requests.
    std::set<QString> requestIds;
    for (const auto &s : fake->sent()) {
        methods.push_back(s.request.method);
        requestIds.insert(FakeTransport::header(s.request, "X-Request-Id"));
        if (s.request.method == "POST") {
            EXPECT_EQ(FakeTransport::header(s.request, "Idempotency-Key"), "key-1");
        }
    }
    // The waits before the three probes are 20, 40 and 60 ms, so the checked lower bounds are 18,
    // 36 and 54.
    EXPECT_EQ(methods, (std::vector<QByteArray>{"POST", "GET", "POST", "GET", "POST", "GET", "POST"}));
    EXPECT_EQ(requestIds.size(), 7u) << "a new request id on every attempt";
    // The probe follows the i-th failure after i × the step (20 ms; coarse timers may fire 5 % early).
    for (int i = 1; i <= 3; ++i)
        EXPECT_GE(fake->sent()[2 * i - 1].atMs - fake->sent()[2 * i - 2].atMs, 18 * i) << i;
    // The last report is what counts here: after the final failure the client is shown as offline.
    EXPECT_EQ(log.online.back(), false);
}

TEST_F(FrameTest, ProbeOutcomes)
{
    // The command waits for approval: the probe's answer is the caller's PendingApproval.
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    // The inner status decides. The command counts as succeeded, yet what it stored is a wait for
    // approval, so the call must throw and not return.
    fake->push(FakeReply::json(
        200,
        parse(R"({"data":{"status":"succeeded","data":{"status":"pending_approval","approval_id":44}}})")));
    try {
        awaitTask(api.envelope("POST", "/v1/accounting/money",
                               ApiCall().withKey(testWriteKey(QStringLiteral("k")))));
        ADD_FAILURE() << "no PendingApproval";
    } catch (const PendingApproval &p) {
        EXPECT_EQ(p.id, 44);
    }

    // The probe fails in transport: it reports offline, then the write is sent again.
    fake->push(FakeReply::fail(TransportFailure::SendTimeout));
    // A connect time-out would end the write itself at once, but on the probe it only means that
    // nothing was learned, and the write goes out again.
    fake->push(FakeReply::fail(TransportFailure::ConnectTimeout));
    fake->push(FakeReply::json(201, parse(R"({"data":{"id":1}})")));
    log.online.clear();
    EXPECT_EQ(awaitTask(api.envelope("POST", "/v1/accounting/money",
                                     ApiCall().withKey(testWriteKey(QStringLiteral("k")))))
                  .dump(),
              R"({"data":{"id":1}})");
    // The write's own SendTimeout reports nothing while it can still be repeated; false comes from
    // the probe and true from the second write.
    EXPECT_EQ(log.online, (std::vector<bool>{false, true}));

    // A refused probe (the server never saw the command) also leads to a second send.
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    fake->push(FakeReply::json(404, errorBody("NOT_FOUND")));
    fake->push(FakeReply::json(200, Json::object()));
    const std::size_t before = fake->count();
    awaitTask(
        api.envelope("POST", "/v1/accounting/money", ApiCall().withKey(testWriteKey(QStringLiteral("k")))));
    // The write, the refused probe and the write again.
    EXPECT_EQ(fake->count() - before, 3u);
}

// A stored answer that waits for someone (a second person's approval, a confirmation on a phone) is no
// success of the write: the probe raises it as the answer itself is raised. The upload's probe never
// raises: it sends the file again under its key, and the server's replay of the wait is raised then,
// the phone's as the approval's.
TEST_F(FrameTest, AQueuedAnswerFoundByTheProbeIsNoSuccess)
{
    // How the first answer goes missing. AnswerLost and Upload time out on the first send, through
    // envelope and upload respectively; InProgressToTheEnd gets a 409 on every send.
    enum class Call {
        AnswerLost,
        InProgressToTheEnd,
        Upload,
    };
    struct Case
    {
        const char *name;
        Call call;
        const char *stored;
        // The outcome as text: "phone", "approval" or "error" with its id or code, or "success"
        // with the returned JSON.
        const char *end;
        // Sends of the write or upload only; the handler answers probes before it counts.
        std::size_t sends;
    };
    const char *phone = R"({"status":"pending_phone_confirm","confirmation_id":9})";
    const char *approval = R"({"status":"pending_approval","approval_id":44})";
    // A lost answer needs 1 send, because the probe finds the stored wait. In progress to the end
    // takes all 4 sends before the status answer tells. An upload takes 2, because its wait is
    // raised only from the server's reply to the second send.
    const Case cases[] = {
        {"answer lost, phone", Call::AnswerLost, phone, "phone 9", 1},
        {"in progress to the end, phone", Call::InProgressToTheEnd, phone, "phone 9", 4},
        {"in progress to the end, approval", Call::InProgressToTheEnd, approval, "approval 44", 4},
        {"upload, approval", Call::Upload, approval, "approval 44", 2},
        // A file kept until the owner's phone confirms is no stored attachment: never its result.
        {"upload, phone", Call::Upload, phone, "phone 9", 2},
        // Only a result object settles an upload: a stored answer of another shape leads to the next send.
        {"upload, a stored list", Call::Upload, "[1,2]", "success {}", 2},
    };
    for (const Case &c : cases) {
        const Json stored = parse(c.stored);
        // Starts at zero for every row; the handler changes it by reference.
        std::size_t sends = 0;
        fake->handler = [&](const HttpRequest &r) {
            if (r.method == "GET") {
                // The status says succeeded in every row, so only the stored data can show that
                // the write is still waiting.
                Json command = parse(R"({"status":"succeeded","response_status":202})");
                command["data"] = stored;
                Json body = Json::object();
                body["data"] = std::move(command);
                return FakeReply::json(200, body);
            }
            ++sends;
            // Must stand ahead of the time-out below; otherwise the first send of these rows would
            // be lost instead of refused.
            if (c.call == Call::InProgressToTheEnd)
                return FakeReply::json(409, errorBody("IDEMPOTENCY_IN_PROGRESS"));
            if (sends == 1)
                return FakeReply::fail(TransportFailure::ReceiveTimeout);
            // The server answers a second send under the key with the write's stored answer.
            Json replay = Json::object();
            replay["data"] = stored;
            return FakeReply::json(202, replay);
        };
        std::string end;
        // Every way the call can end is turned into one text, so that a wait, an error and a
        // success are compared with the same column.
        try {
            Json result;
            if (c.call == Call::Upload)
                result = awaitTask(api.upload(QStringLiteral("/v1/accounting/money/1/attachments"),
                                              MultipartForm(), testWriteKey(QStringLiteral("k-up"))));
            else
                result = awaitTask(api.envelope("POST", "/v1/accounting/money",
                                                ApiCall().withKey(testWriteKey(QStringLiteral("k-out")))));
            end = "success " + result.dump();
        } catch (const PendingPhoneConfirm &p) {
            end = "phone " + std::to_string(p.confirmationId);
        } catch (const PendingApproval &p) {
            end = "approval " + std::to_string(p.id);
        } catch (const ApiError &e) {
            end = "error " + e.code.toStdString();
        }
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(sends, c.sends) << c.name;
    }
}

// Set against ConnectionError, which gets four sends under a key: a connect time-out gets one, and
// since nothing is tried again it is reported offline straight away.
TEST_F(FrameTest, ConnectTimeoutOfKeyedWriteFailsAtOnce)
{
    fake->push(FakeReply::fail(TransportFailure::ConnectTimeout));
    const auto e = errorOf(
        api.envelope("POST", "/v1/accounting/money", ApiCall().withKey(testWriteKey(QStringLiteral("k")))));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "TIMEOUT");
    EXPECT_EQ(fake->count(), 1u) << "neither probed nor sent again";
    EXPECT_EQ(log.online, std::vector<bool>{false});
}

TEST_F(FrameTest, IdempotencyInProgressWaitsAndSendsAgain)
{
    fake->push(FakeReply::json(409, errorBody("IDEMPOTENCY_IN_PROGRESS")));
    fake->push(FakeReply::json(200, parse(R"({"data":{"id":2}})")));
    EXPECT_EQ(awaitTask(api.envelope("POST", "/v1/x", ApiCall().withKey(testWriteKey(QStringLiteral("k2")))))
                  .dump(),
              R"({"data":{"id":2}})");
    // No probe goes between the two sends: the 409 already says that the server knows the key, so
    // the client only waits and asks again with it.
    ASSERT_EQ(fake->count(), 2u);
    EXPECT_EQ(header(0, "Idempotency-Key"), header(1, "Idempotency-Key"));
    EXPECT_NE(header(0, "X-Request-Id"), header(1, "X-Request-Id"));
    EXPECT_GE(fake->sent()[1].atMs - fake->sent()[0].atMs, 27);
    // A 409 is an answer too, so both sends report the connection as up.
    EXPECT_EQ(log.online, (std::vector<bool>{true, true}));

    // Four times in progress: the command status is asked once more, and while the server has not
    // decided the fourth answer is thrown (an undecided one: the caller keeps the key).
    fake->handler = [](const HttpRequest &r) {
        // Told apart by path, because the writes of this test go to /v1/x while the status is
        // asked under the accounting commands.
        if (r.url.path().startsWith(QLatin1String("/v1/accounting/commands/")))
            return FakeReply::json(200, parse(R"({"data":{"status":"in_progress"}})"));
        return FakeReply::json(409, errorBody("IDEMPOTENCY_IN_PROGRESS"));
    };
    auto e = errorOf(api.envelope("POST", "/v1/x", ApiCall().withKey(testWriteKey(QStringLiteral("k3")))));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "IDEMPOTENCY_IN_PROGRESS");
    EXPECT_EQ(e->status, 409);
    // 2 requests from the first part, 4 sends and 1 status question make 7, so the question has
    // index 6.
    ASSERT_EQ(fake->count(), 7u);
    EXPECT_EQ(fake->request(6).url.path(), "/v1/accounting/commands/k3");

    // Out of attempts but booked meanwhile: the status answer settles the call.
    fake->handler = [](const HttpRequest &r) {
        if (r.url.path().startsWith(QLatin1String("/v1/accounting/commands/")))
            return FakeReply::json(200, parse(R"({"data":{"status":"succeeded","data":{"id":4}}})"));
        return FakeReply::json(409, errorBody("IDEMPOTENCY_IN_PROGRESS"));
    };
    EXPECT_EQ(awaitTask(api.envelope("POST", "/v1/x", ApiCall().withKey(testWriteKey(QStringLiteral("k4")))))
                  .dump(),
              R"({"data":{"id":4}})");
    // Another 4 sends and 1 status question on top of the 7.
    EXPECT_EQ(fake->count(), 12u);

    // Without a key: thrown at once.
    e = errorOf(api.envelope("POST", "/v1/x"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "IDEMPOTENCY_IN_PROGRESS");
    // A call without a key adds just one request, as there is nothing the server could match a
    // second send to.
    EXPECT_EQ(fake->count(), 13u);
}

TEST_F(FrameTest, AcceptedAnswersThatWait)
{
    // The approval comes as a nested object here, with its id as text; the client must still give
    // the number 17. The probe answers in ProbeOutcomes use a flat approval_id instead.
    fake->push(FakeReply::json(
        202,
        parse(
            R"({"data":{"status":"pending_approval","approval":{"id":"17","kind":"expense"}},"meta":{"request_id":"r1"}})")));
    try {
        awaitTask(api.envelope("POST", "/v1/accounting/expenses",
                               ApiCall().withKey(testWriteKey(QStringLiteral("k")))));
        ADD_FAILURE() << "no PendingApproval";
    } catch (const PendingApproval &p) {
        EXPECT_EQ(p.id, 17);
        EXPECT_EQ(p.kind, "expense");
        EXPECT_EQ(p.code, "PENDING_APPROVAL");
        EXPECT_EQ(p.status, 202);
        EXPECT_EQ(p.requestId, QStringLiteral("r1"));
    }

    fake->push(FakeReply::json(
        202, parse(R"({"data":{"status":"pending_phone_confirm","confirmation":{"id":5}}})")));
    try {
        // Sent without a key on purpose: the wait is raised from the answer itself and does not
        // depend on a key.
        awaitTask(api.envelope("POST", "/v1/accounting/money"));
        ADD_FAILURE() << "no PendingPhoneConfirm";
    } catch (const PendingPhoneConfirm &p) {
        EXPECT_EQ(p.confirmationId, 5);
        EXPECT_EQ(p.code, "PENDING_PHONE_CONFIRM");
    }
    // One report for each 202; throwing a wait does not mark the connection as down.
    EXPECT_EQ(log.online, (std::vector<bool>{true, true}));
}

TEST_F(FrameTest, RefusalsFireTheSessionCallbacks)
{
    struct Case
    {
        const char *path;
        int status;
        const char *code; // null: no error object
        // Handed to withQuietLock. A 423 still fails with UNLOCK_REQUIRED, but the unlock callback
        // stays silent.
        bool quietLock;
        // Handed to withSoon. A 404 then becomes COMING_SOON even when the server sent a code of
        // its own.
        bool soon;
        const char *expectedCode;
        // Names of the session callbacks that fired; empty when the caller alone hears about the
        // refusal.
        const char *fired;
    };
    // Code and callback are decided separately. A 401 on the sign-in paths fires nothing, since
    // there is no session to end. "HTTP_401" as a code counts as none. A blocked account fires on
    // 401 and 403 but not on 400. The unlock path must not ask for an unlock, and the capabilities
    // path does not report its 403. An update is asked for by status 426 or by the code
    // CLIENT_UPDATE_REQUIRED.
    const Case cases[] = {
        {"/v1/auth/login", 401, nullptr, false, false, "UNAUTHENTICATED", ""},
        {"/v1/auth/2fa/verify", 401, "INVALID_2FA_CODE", false, false, "INVALID_2FA_CODE", ""},
        {"/v1/accounting/money", 401, nullptr, false, false, "UNAUTHENTICATED", "unauthorized"},
        {"/v1/accounting/money", 401, "HTTP_401", false, false, "UNAUTHENTICATED", "unauthorized"},
        {"/v1/auth/login", 401, "ACCOUNT_BLOCKED", false, false, "ACCOUNT_BLOCKED", ""},
        {"/v1/accounting/money", 401, "ACCOUNT_BLOCKED", false, false, "ACCOUNT_BLOCKED", "blocked"},
        {"/v1/accounting/money", 403, "USER_FIRED", false, false, "USER_FIRED", "blocked"},
        {"/v1/accounting/money", 400, "USER_BLOCKED", false, false, "USER_BLOCKED", ""},
        {"/v1/accounting/unlock", 423, "PIN_BLOCKED", false, false, "PIN_BLOCKED", ""},
        {"/v1/accounting/unlock", 423, nullptr, false, false, "UNLOCK_REQUIRED", ""},
        {"/v1/accounting/money", 423, nullptr, false, false, "UNLOCK_REQUIRED", "unlock"},
        {"/v1/meetings/1/join", 423, nullptr, true, false, "UNLOCK_REQUIRED", ""},
        {"/v1/accounting/capabilities", 403, nullptr, false, false, "FORBIDDEN", ""},
        {"/v1/accounting/money", 403, nullptr, false, false, "FORBIDDEN", "forbidden"},
        {"/v1/accounting/money", 426, "OLD", false, false, "OLD", "update"},
        {"/v1/accounting/money", 400, "CLIENT_UPDATE_REQUIRED", false, false, "CLIENT_UPDATE_REQUIRED",
         "update"},
        {"/v1/accounting/money", 404, "NOT_THERE", false, true, "COMING_SOON", ""},
        {"/v1/accounting/money", 404, nullptr, false, false, "NOT_FOUND", ""},
        {"/v1/accounting/money", 500, nullptr, false, false, "HTTP_500", ""},
        {"/v1/accounting/money", 410, nullptr, false, false, "HTTP_410", ""},
    };
    for (const Case &c : cases) {
        // Starts each row with an empty log and binds it again, so that fired() names only what
        // this refusal caused.
        log = CallbackLog();
        log.bind(api);
        // A row without a code answers with a bare {}, so the client has to derive the code from
        // the status.
        fake->push(FakeReply::json(c.status, c.code ? errorBody(c.code) : Json::object()));
        const auto e =
            errorOf(api.envelope("POST", c.path, ApiCall().withQuietLock(c.quietLock).withSoon(c.soon)));
        ASSERT_TRUE(e) << c.path << ' ' << c.status;
        EXPECT_EQ(e->code, c.expectedCode) << c.path << ' ' << c.status;
        EXPECT_EQ(e->status, c.status) << c.path;
        EXPECT_EQ(log.fired(), c.fired) << c.path << ' ' << c.status << ' ' << (c.code ? c.code : "-");
        EXPECT_EQ(log.online, std::vector<bool>{true});
    }
}

TEST_F(FrameTest, ByteDownloads)
{
    api.setFirmId(4);
    // The length is given because the data contains a zero byte; without it the array would end
    // after "\xff".
    const QByteArray pdf("%PDF-\xff\x00\x01", 8);
    FakeReply file;
    file.body = pdf;
    fake->push(file);
    EXPECT_EQ(awaitTask(api.bytes("/v1/accounting/reports/daily.pdf")), pdf);
    EXPECT_EQ(header(0, "Accept"), "*/*");
    EXPECT_EQ(fake->request(0).url.query(), "firm_id=4");
    // Receiving a file may take six times as long as the 400 ms allowed for connecting.
    EXPECT_EQ(fake->request(0).timeouts.receive, 2400ms);
    EXPECT_EQ(fake->request(0).timeouts.connect, 400ms);

    // The call asks for raw bytes, but a refusal is still read as a JSON error, with its code,
    // message and callback.
    fake->push(FakeReply::json(403, errorBody("EXPORT_EXPIRED", "Fayl eskirgan")));
    auto e = errorOf(api.bytes("/v1/accounting/exports/1/file"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "EXPORT_EXPIRED");
    EXPECT_EQ(e->message, "Fayl eskirgan");
    EXPECT_EQ(log.fired(), "forbidden");

    // An error page that is not JSON has no code to offer, so the status alone gives NOT_FOUND.
    fake->push(FakeReply::text(404, "<html>gone</html>"));
    e = errorOf(api.bytes("/v1/accounting/exports/1/file"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NOT_FOUND");

    // Bytes that are neither valid UTF-8 nor JSON must not break the error path; the call still
    // ends with the status.
    fake->push(FakeReply::text(502, "\xff\xfe{"));
    e = errorOf(api.bytes("/v1/accounting/exports/1/file"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "HTTP_502");

    // One attempt only, even after a connection error.
    const std::size_t before = fake->count();
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    // This file is queued behind the failure, so a second attempt would succeed; the NETWORK error
    // shows that there was none.
    fake->push(file);
    e = errorOf(api.bytes("/v1/accounting/exports/1/file"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NETWORK");
    EXPECT_EQ(fake->count() - before, 1u);
}

TEST_F(FrameTest, PathsThatLeaveTheServerAreRefused)
{
    // The rows cover a scheme or host in the path, a missing leading slash, parent segments
    // written plainly or percent-encoded, a query or fragment, blanks, empty segments, encoded
    // line breaks, backslashes and a broken percent escape.
    const char *paths[] = {"https://evil.test/v1/x",
                           "//evil.test/v1/x",
                           "http:/v1/x",
                           "v1/x",
                           "/v1/../admin",
                           "/v1/%2e%2E/admin",
                           "/v1/x/..%2F..%2Fadmin",
                           "/v1/x?y=1",
                           "/v1/x#f",
                           "/v1/a b",
                           "/v1/x/",
                           "/v1//x",
                           "/v1/x%0d%0aHost:evil",
                           "/v1/\\..\\x",
                           "/v1/%zz"};
    for (const char *path : paths) {
        const auto e = errorOf(api.envelope("GET", path));
        ASSERT_TRUE(e) << path;
        // The refusal arrives as an ordinary API error when the task is awaited, so callers need
        // no separate handling for it.
        EXPECT_EQ(e->code, "INVALID_PATH") << path;
    }
    EXPECT_EQ(fake->count(), 0u) << "nothing left the client";
    // Nothing was sent, so the connection state is not reported either way.
    EXPECT_TRUE(log.online.empty());
}

TEST_F(FrameTest, PagedListsSendTheirQuery)
{
    fake->push(FakeReply::json(
        200, parse(R"({"data":[{"n":1},{"n":2}],"meta":{"page":2,"per_page":2,"total":9}})")));
    ListQuery q;
    q.page = 2;
    q.perPage = 2;
    // The blanks around the text are trimmed, and the plus is sent as %2B because a bare plus in a
    // query is often read as a space.
    q.search = QStringLiteral(" a+b ");
    // The function decodes one row and is applied to each; page keeps the results in the order of
    // the answer.
    const Paged<qint64> page = awaitTask(api.page(QStringLiteral("/v1/accounting/money"), q,
                                                  [](const Json &row) { return jr::i(jr::at(row, "n")); }));
    EXPECT_EQ(page.rows, (std::vector<qint64>{1, 2}));
    // Taken from "meta", not counted from the two rows received.
    EXPECT_EQ(page.total, 9);
    EXPECT_EQ(fake->request(0).url.query(QUrl::FullyEncoded), "page=2&per_page=2&q=a%2Bb");
}

TEST_F(FrameTest, CommandStatusDecodesTheProbeAnswer)
{
    fake->push(FakeReply::json(
        200,
        parse(R"({"data":{"status":"succeeded","response_status":201,"data":{"id":3},"operation":"x"}})")));
    const CommandStatus status = awaitTask(api.commandStatus(QStringLiteral("abc")));
    EXPECT_TRUE(status.succeeded);
    EXPECT_EQ(status.responseStatus, 201);
    // Checked first, because the next line reads the optional and the command may have no stored
    // answer.
    ASSERT_TRUE(status.data);
    EXPECT_EQ(status.data->dump(), R"({"id":3})");
}

// Every answer is read under a limit: a success too large to read is a client error, never part of
// an answer; an error answer too large to read still fails with its status.
TEST_F(FrameTest, AnswersLargerThanTheirLimit)
{
    ApiLimits limits;
    // Two separate limits: 100 bytes for JSON answers and 200 for files kept in memory. The test
    // texts are sized to fall between and above them.
    limits.answerBytes = 100;
    limits.bytesInMemory = 200;
    api.setLimits(limits);
    // Valid JSON of known size: 75 times "1," is 150 characters, 149 without the last comma and
    // 151 with the brackets. That is too large for an answer and small enough for a file.
    const QByteArray big = "[" + QByteArray(75, '1').replace('1', "1,").chopped(1) + "]";

    fake->handler = [&](const HttpRequest &r) {
        // The limit travels with each request, so it reaches the transport along with the call.
        EXPECT_EQ(r.maxBodyBytes, 100);
        return FakeReply::text(200, big);
    };
    auto e = errorOf(
        api.envelope("POST", "/v1/accounting/money", ApiCall().withKey(testWriteKey(QStringLiteral("k")))));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "ANSWER_TOO_LARGE");
    // The error names the limit that was exceeded, not the size of the answer.
    EXPECT_EQ(e->details.value("max_bytes", 0), 100);
    EXPECT_EQ(fake->count(), 1u) << "an answer came: nothing to retry";
    EXPECT_EQ(e->userMessage(), orv::tr("c.err.ANSWER_TOO_LARGE"));
    EXPECT_EQ(log.online, std::vector<bool>{true});

    // Files have their own limit.
    EXPECT_EQ(awaitTask(api.bytes("/v1/accounting/reports/a.pdf")), big);
    // Twice 151 is 302 bytes, now above the 200 allowed for a file as well.
    fake->handler = [&](const HttpRequest &) { return FakeReply::text(200, big + big); };
    EXPECT_EQ(errorOf(api.bytes("/v1/accounting/reports/a.pdf"))->code, "ANSWER_TOO_LARGE");

    // An error answer's body beyond the limit counts as none: the status decides, and its callbacks fire.
    fake->handler = [&](const HttpRequest &) {
        // The 200 letters in the message push the body over both limits, so it is unreadable for
        // envelope and for bytes.
        return FakeReply::json(403, errorBody("CASHBOX_FORBIDDEN", std::string(200, 'x').c_str()));
    };
    e = errorOf(api.envelope("GET", "/v1/accounting/money"));
    // CASHBOX_FORBIDDEN was in the body that was not read, so the plain code for 403 takes its
    // place and the message stays empty.
    EXPECT_EQ(e->code, "FORBIDDEN");
    EXPECT_TRUE(e->message.isEmpty());
    EXPECT_EQ(errorOf(api.bytes("/v1/accounting/reports/a.pdf"))->code, "FORBIDDEN");
    // One callback from envelope and one from bytes.
    EXPECT_EQ(log.fired(), "forbidden,forbidden");
}

TEST_F(FrameTest, DownloadsStreamIntoTheirFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("act.pdf"));
    // Reads the file anew on each call and gives "(none)" when it cannot be opened, so a missing
    // file is not mistaken for an empty one.
    const auto content = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const QByteArray pdf = test::tinyPdf();
    ApiLimits limits;
    // Room for the document and two bytes more: the PDF itself passes, while the 8 bytes of "and
    // more" take it 6 over the limit.
    limits.fileBytes = pdf.size() + 2;
    api.setLimits(limits);
    api.setFirmId(4);

    fake->push(FakeReply::text(200, pdf));
    // The call returns the number of bytes written; the content goes to the file.
    EXPECT_EQ(awaitTask(api.download("/v1/accounting/reports/daily.pdf", path, FileReaders::Usual)), pdf.size());
    EXPECT_EQ(content(), pdf);
    ASSERT_EQ(fake->count(), 1u);
    EXPECT_EQ(header(0, "Accept"), "*/*");
    EXPECT_EQ(fake->request(0).url.query(), "firm_id=4");
    EXPECT_EQ(fake->request(0).timeouts.receive, 2400ms);
    EXPECT_FALSE(fake->request(0).body.size());

    // A failed download leaves the file as it was: too large, refused, lost, or not the document its
    // name says (an error page answered 200).
    fake->push(FakeReply::text(200, pdf + "and more"));
    EXPECT_EQ(errorOf(api.download("/v1/accounting/reports/daily.pdf", path, FileReaders::Usual))->code, "ANSWER_TOO_LARGE");
    fake->push(FakeReply::json(409, errorBody("EXPORT_NOT_READY")));
    EXPECT_EQ(errorOf(api.download("/v1/accounting/reports/daily.pdf", path, FileReaders::Usual))->code, "EXPORT_NOT_READY");
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    EXPECT_EQ(errorOf(api.download("/v1/accounting/reports/daily.pdf", path, FileReaders::Usual))->code, "NETWORK");
    // Status 200 is not enough: the target is named .pdf, so content of another kind is refused
    // and never replaces the file.
    fake->push(FakeReply::text(200, "<html>oops</html>"));
    EXPECT_EQ(errorOf(api.download("/v1/accounting/reports/daily.pdf", path, FileReaders::Usual))->code, "NOT_A_PDF");
    // Looked at after all four failures, so none of them may have touched the document from the
    // first download.
    EXPECT_EQ(content(), pdf);
    // Hidden files are listed too, since a temporary file might otherwise go unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("act.pdf")})
        << "no half-written file is left behind";

    // A place that cannot take the file fails before anything is sent.
    const std::size_t before = fake->count();
    EXPECT_EQ(
        errorOf(api.download("/v1/accounting/reports/daily.pdf", dir.filePath("no/such/dir/a.pdf"), FileReaders::Usual))->code,
        "FILE_WRITE_FAILED");
    EXPECT_EQ(fake->count(), before);
}

TEST(FrameLog, SecretsAreRedacted)
{
    HttpRequest r;
    r.method = "POST";
    r.url = QUrl(QStringLiteral("https://api.test/v1/x?q=private"));
    r.headers.set("Authorization", QByteArray("Bearer s3cret"));
    // Written in lower case to show that the header is recognised whatever its case.
    r.headers.set("x-unlock-ticket", QByteArray("u-s3cret"));
    r.headers.set("X-Face-Ticket", QByteArray("f-s3cret"));
    r.headers.set("X-Request-Id", QByteArray("rid"));
    const QString line = describeForLog(r);
    // All three values contain the same word, so one search covers every header that has to be
    // masked.
    EXPECT_FALSE(line.contains(QLatin1String("s3cret"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QLatin1String("private")));
    // The request id must stay readable, as it is what ties a log line to a request.
    EXPECT_TRUE(line.contains(QLatin1String("rid")));
}

TEST(FrameHeaders, LineBreaksCannotAddHeaders)
{
    HttpHeaders h;
    h.set("Authorization", QByteArray("Bearer a\r\nX-Admin: 1"));
    // Only the CR and LF are taken out. The rest runs together into one value, which is then found
    // under the lower-case name as well.
    EXPECT_EQ(h.value("authorization"), QByteArray("Bearer aX-Admin: 1"));
    EXPECT_EQ(h.entries().size(), 1u);
}

TEST(FrameConstruction, RefusesPlainHttpToARemoteHost)
{
    auto fake = std::make_shared<FakeTransport>();
    // The constructor itself refuses, so no client with such an address ever exists.
    EXPECT_THROW(HttpOrvApi(fake, QUrl(QStringLiteral("http://api.orvanta.uz"))), std::invalid_argument);
    // The loopback address is the exception, so a local server can be used without TLS.
    EXPECT_NO_THROW(HttpOrvApi(fake, QUrl(QStringLiteral("http://127.0.0.1:8080"))));
}

} // namespace

TEST_F(FrameTest, AnAnswerNestedTooDeeplyIsNotReadAsJson)
{
    // Tens of thousands of levels would overflow the stack of every decoder that copies or prints it.
    const int levels = 100000;
    // Well-formed JSON, 100000 brackets opened and closed again, so it is the depth alone that
    // keeps it from being read.
    QByteArray deep = "{\"data\":";
    deep += QByteArray(levels, '[');
    deep += QByteArray(levels, ']');
    deep += "}";
    fake->handler = [deep](const HttpRequest &) { return FakeReply::text(200, deep); };
    const Json answer = awaitTask(api.obj("GET", "/v1/accounting/money"));
    // The answer is treated as text and not as an object, so obj returns an empty one instead of
    // throwing.
    EXPECT_TRUE(answer.is_object());
    EXPECT_TRUE(answer.empty());

    // A deep but sane answer, and brackets inside texts, still read as JSON.
    fake->handler = [](const HttpRequest &) {
        // Four real levels in "a", and eight opening brackets inside the text of "t" that must not
        // count as depth; a guard that only counted characters would never see them closed.
        return FakeReply::text(200, R"({"data":{"a":[[[["x"]]]],"t":"[[[[{{{{"}})");
    };
    const Json sane = awaitTask(api.obj("GET", "/v1/accounting/money"));
    EXPECT_EQ(sane.value("t", ""), "[[[[{{{{");

    // Every path that reads an answer goes through the same guard: a refused write, a file's error
    // answer, a face operation, a refusal that might ask for a face check.
    const QByteArray deepError = "{\"error\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
    // A handler is installed so that a readable FACE_REQUIRED would open a check and end as
    // FACE_CANCELLED; getting HTTP_428 below shows that the body was not read.
    api.setOnFaceRequired([](FaceRequirement) -> QCoro::Task<std::optional<FaceTicket>> {
        // The inner lambda is the coroutine. It captures nothing, so its task does not depend on
        // the lambda object, which is gone once the call returns.
        return []() -> QCoro::Task<std::optional<FaceTicket>> { co_return std::nullopt; }();
    });
    for (const int status : {403, 428}) {
        fake->handler = [&](const HttpRequest &) { return FakeReply::text(status, deepError); };
        // With no readable body the status gives the code: 403 has a name of its own, while 428
        // falls back to HTTP_ and the number.
        const QString code = status == 403 ? "FORBIDDEN" : "HTTP_428";
        EXPECT_EQ(errorOf(api.envelope("POST", "/v1/accounting/money"))->code, code);
        EXPECT_EQ(errorOf(api.bytes("/v1/accounting/exports/1/file"))->code, code);
        EXPECT_EQ(errorOf(api.faceStatus())->code, code);
    }
}

} // namespace frame_test
