/*
 * Checks how the API client reacts when the server answers 428 FACE_REQUIRED: it opens a face
 * check through a callback, keeps the resulting ticket and sends the refused request again with
 * it. The tests talk to a FakeTransport instead of a network, start a call on the harness, await
 * its task and then read the sent requests back by index, counting from 0. FaceCheck plays the
 * person being checked and counts how often it was asked. Ticket and bearer token stay in the
 * client between calls, so the steps inside one test build on the earlier ones.
 */
#include "fake_clock.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "l10n/l10n.h"
#include "write_keys.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

namespace face_replay_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// Ticket lifetimes are measured against this fixed instant; the expiry written by ticketAnswer
// lies 120 seconds after it.
const QDateTime kNow(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);

Json faceRequired(bool enrolled = true)
{
    return Json::parse(
        enrolled
            ? R"({"error":{"code":"FACE_REQUIRED","message":"Yuzni tasdiqlang","details":{"enrolled":true}}})"
            : R"({"error":{"code":"FACE_REQUIRED","message":"m","details":{"enrolled":false,"can_self_enroll":true}}})");
}

// The expiry is a fixed time of day, not a duration, so such a ticket is usable only while the
// fake clock stands before 09:02:00.
Json ticketAnswer(const char *ticket)
{
    Json data = Json::object();
    data["ticket"] = ticket;
    data["expires_at"] = "2025-03-10T09:02:00Z";
    Json body = Json::object();
    body["data"] = data;
    return body;
}

// A face check the test can answer: it waits a little, then gives the scripted ticket.
struct FaceCheck
{
    // Counts calls of the handler, not finished checks, so a check that is cancelled or throws is
    // counted too.
    int asked = 0;
    std::vector<FaceRequirement> requirements;
    // No value stands for a check that ends without a ticket.
    std::optional<QString> answer = QStringLiteral("T1");
    // Wins over answer, because run looks at it first.
    bool throws = false;

    // Static, with its inputs taken by value: the coroutine keeps its own copies across the pause,
    // so changing answer or throws while a check is open affects only the next one.
    static QCoro::Task<std::optional<FaceTicket>> run(std::optional<QString> answer, bool throws)
    {
        // The pause keeps the check open so that a second refusal can arrive and join it; a check
        // that ended at once would leave nothing to share.
        co_await QCoro::sleepFor(15ms);
        if (throws)
            throw std::runtime_error("camera failed");
        if (!answer)
            co_return std::nullopt;
        co_return FaceTicket{*answer, Clock::current().now().addSecs(300)};
    }

    HttpOrvApi::FaceRequiredHandler handler()
    {
        // Captures the FaceCheck by pointer, so a test may change answer or throws after
        // installing the handler; each call reads the values as they stand then.
        return [this](FaceRequirement r) {
            ++asked;
            requirements.push_back(r);
            return run(answer, throws);
        };
    }
};

class FaceReplayTest : public ::testing::Test
{
protected:
    // Declared first, so it is built before the client and outlives it.
    FakeClock clock{kNow};
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    // The client and the tests share one transport object: what the client sends here is what
    // fake->request(i) shows.
    FrameHarness api{fake, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    CallbackLog log;
    FaceCheck check;

    void SetUp() override
    {
        log.bind(api);
        // A token is set before any request because a kept ticket is usable only with the token it
        // was obtained under, as KeptTicketRules shows.
        api.setToken(QStringLiteral("tok"));
    }

    // The server: 428 FACE_REQUIRED unless the request carries the ticket it expects.
    void serverWantsTicket(const QString &expected)
    {
        // The expected ticket is captured by value, since the handler runs long after this method
        // has returned.
        fake->handler = [expected](const HttpRequest &r) {
            if (FakeTransport::header(r, "X-Face-Ticket") == expected)
                return FakeReply::json(200, Json::parse(R"({"data":{"ok":true}})"));
            return FakeReply::json(428, faceRequired());
        };
    }
};

TEST_F(FaceReplayTest, ParallelRefusalsShareOneCheckAndAreEachReplayedOnce)
{
    api.setOnFaceRequired(check.handler());
    serverWantsTicket(QStringLiteral("T1"));

    // QCoro tasks start running when they are created, so this request and the next are both under
    // way before the first one is awaited.
    auto first = api.envelope("POST", "/v1/accounting/money",
                              ApiCall().withKey(testWriteKey(QStringLiteral("key-a"))));
    auto second = api.envelope("GET", "/v1/accounting/payroll");
    EXPECT_EQ(awaitTask(std::move(first)).dump(), R"({"data":{"ok":true}})");
    EXPECT_EQ(awaitTask(std::move(second)).dump(), R"({"data":{"ok":true}})");

    EXPECT_EQ(check.asked, 1);
    ASSERT_EQ(check.requirements.size(), 1u);
    EXPECT_TRUE(check.requirements[0].enrolled);
    EXPECT_EQ(check.requirements[0].message, "Yuzni tasdiqlang");
    // Two refused requests and two replays.
    ASSERT_EQ(fake->count(), 4u);
    // Replays: the ticket, a new request id, every other header as sent.
    for (std::size_t original : {0u, 1u}) {
        const HttpRequest &refused = fake->request(original);
        // The replays may leave in either order, so each is found by its method, searching from
        // index 2 behind the two refused requests. If request 2 is the GET, the search for the
        // POST moves on to 3.
        std::size_t replayIndex = 2;
        while (fake->request(replayIndex).method != refused.method)
            ++replayIndex;
        const HttpRequest &replay = fake->request(replayIndex);
        EXPECT_EQ(FakeTransport::header(replay, "X-Face-Ticket"), "T1");
        EXPECT_NE(FakeTransport::header(replay, "X-Request-Id"),
                  FakeTransport::header(refused, "X-Request-Id"));
        // The key must survive the replay, so that the server can see the same write and not a
        // second one. For the GET both sides are without a key.
        EXPECT_EQ(FakeTransport::header(replay, "Idempotency-Key"),
                  FakeTransport::header(refused, "Idempotency-Key"));
        EXPECT_EQ(FakeTransport::header(replay, "Authorization"), "Bearer tok");
        EXPECT_EQ(replay.url, refused.url);
    }
    // One replay carries the key and the other none, so joining the two values gives the key once,
    // whichever came first.
    EXPECT_EQ(FakeTransport::header(fake->request(2), "Idempotency-Key") +
                  FakeTransport::header(fake->request(3), "Idempotency-Key"),
              "key-a");

    // The ticket is kept and rides on later requests.
    ASSERT_TRUE(api.faceTicket());
    awaitTask(api.envelope("GET", "/v1/accounting/money"));
    EXPECT_EQ(FakeTransport::header(fake->request(4), "X-Face-Ticket"), "T1");
    EXPECT_EQ(check.asked, 1);
}

TEST_F(FaceReplayTest, CancelledCheckFailsEveryWaitingRequest)
{
    check.answer = std::nullopt;
    api.setOnFaceRequired(check.handler());
    // No check hands out this ticket, so the server refuses whatever is sent.
    serverWantsTicket(QStringLiteral("never"));

    std::vector<QCoro::Task<Json>> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back(api.envelope("GET", QStringLiteral("/v1/accounting/r%1").arg(i)));
    // All three tasks are already running; awaiting them one after the other only collects the
    // results of the single shared check.
    for (auto &t : tasks) {
        const auto e = errorOf(std::move(t));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, "FACE_CANCELLED");
        EXPECT_EQ(e->status, 428);
        EXPECT_EQ(e->message, L10n::t("face.err.cancelled"));
    }
    EXPECT_EQ(check.asked, 1);
    EXPECT_EQ(fake->count(), 3u) << "nothing is replayed";
    EXPECT_FALSE(api.faceTicket());

    // A check that fails counts as cancelled, and the next refusal opens a new one.
    check.throws = true;
    const auto e = errorOf(api.envelope("GET", "/v1/accounting/x"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "FACE_CANCELLED");
    // Up from 1: the outcome of a cancelled check is not remembered for later refusals.
    EXPECT_EQ(check.asked, 2);

    // So does a handler that throws before it hands back its task: the check nobody awaits
    // contains it, and the waiting request is released.
    int thrown = 0;
    // The body has no co_await or co_return, so this is a plain function: the exception leaves the
    // call itself and there is no task that could carry it.
    api.setOnFaceRequired([&thrown](FaceRequirement) -> QCoro::Task<std::optional<FaceTicket>> {
        ++thrown;
        throw std::runtime_error("no camera");
    });
    const auto sync = errorOf(api.envelope("GET", "/v1/accounting/y"));
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->code, "FACE_CANCELLED");
    EXPECT_EQ(thrown, 1);
}

TEST_F(FaceReplayTest, WhatIsNeverReplayed)
{
    api.setOnFaceRequired(check.handler());
    struct Case
    {
        const char *path;
        Json body;
        const char *code;
    };
    // The first two refusals are genuine FACE_REQUIRED answers on paths that are exempt; the third
    // has an ordinary path and the right status but another code. Each must reach the caller
    // unchanged.
    const Case cases[] = {
        {"/v1/accounting/unlock", faceRequired(), "FACE_REQUIRED"},
        {"/v1/auth/face/status", faceRequired(), "FACE_REQUIRED"},
        {"/v1/accounting/money", Json::parse(R"({"error":{"code":"PRECONDITION"}})"), "PRECONDITION"},
    };
    for (const Case &c : cases) {
        fake->push(FakeReply::json(428, c.body));
        const auto e = errorOf(api.envelope("POST", c.path));
        ASSERT_TRUE(e) << c.path;
        EXPECT_EQ(e->code, c.code) << c.path;
        EXPECT_EQ(e->status, 428);
    }
    EXPECT_EQ(check.asked, 0);
    EXPECT_EQ(fake->count(), 3u);

    // A download's refusal is not JSON to the frame: never replayed.
    fake->push(FakeReply::json(428, faceRequired()));
    EXPECT_TRUE(errorOf(api.bytes("/v1/accounting/exports/1/file")));
    EXPECT_EQ(check.asked, 0);
}

TEST_F(FaceReplayTest, WithoutACallbackTheRefusalPassesThrough)
{
    fake->push(FakeReply::json(428, faceRequired()));
    const auto e = errorOf(api.envelope("GET", "/v1/accounting/money"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "FACE_REQUIRED");
    // No handler was set, so there is neither a check nor a second send.
    EXPECT_EQ(fake->count(), 1u);
}

TEST_F(FaceReplayTest, ARefusedReplayIsNotCheckedAgain)
{
    api.setOnFaceRequired(check.handler());
    // Refuses with or without a ticket. The request, one check and one replay are the most that
    // may happen; a second check here would start an endless loop.
    fake->handler = [](const HttpRequest &) { return FakeReply::json(428, faceRequired()); };
    const auto e = errorOf(api.envelope("GET", "/v1/accounting/money"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "FACE_REQUIRED");
    EXPECT_EQ(fake->count(), 2u);
    EXPECT_EQ(check.asked, 1);
}

TEST_F(FaceReplayTest, KeptTicketRules)
{
    api.setOnFaceRequired(check.handler());
    // This answer goes to the verify call, request 0. The ticket it brings is kept by the client
    // without a further step by the caller.
    fake->push(FakeReply::json(200, ticketAnswer("T0")));
    const FaceTicket kept =
        awaitTask(api.faceVerify(QStringLiteral("c1"), FaceFrames{{"center", {QByteArray("j1")}}}));
    EXPECT_EQ(kept.ticket, "T0");
    // 09:02:00 from the answer minus the 09:00 of kNow gives 120 seconds.
    EXPECT_EQ(kept.expiresAt, kNow.addSecs(120));

    // The server refuses the very ticket the request carried: it is dropped and a new check runs.
    fake->push(FakeReply::json(428, faceRequired()));
    serverWantsTicket(QStringLiteral("T1"));
    awaitTask(api.envelope("GET", "/v1/accounting/money"));
    EXPECT_EQ(FakeTransport::header(fake->request(1), "X-Face-Ticket"), "T0");
    EXPECT_EQ(check.asked, 1);
    EXPECT_EQ(api.faceTicket()->ticket, "T1");

    // A usable ticket the refused request did not carry (it left before the ticket existed) is
    // used without a check.
    fake->handler = nullptr;
    // Without this the early request would leave with T1, and its refusal would count against that
    // ticket.
    api.clearFaceTicket();
    // The replies are queued in the order of the sends: the refusal for the early request, T2 for
    // the verify call, the success for the replay. The 40 ms delay lets T2 arrive before the
    // refusal does.
    fake->push(FakeReply::json(428, faceRequired()).after(40ms));
    fake->push(FakeReply::json(200, ticketAnswer("T2")));
    fake->push(FakeReply::json(200, Json::object()));
    auto early = api.envelope("GET", "/v1/accounting/early");
    awaitTask(api.faceVerify(QStringLiteral("c2"), {}));
    awaitTask(std::move(early));
    // Still the one check from the step above; T2 was simply picked up.
    EXPECT_EQ(check.asked, 1);
    EXPECT_EQ(FakeTransport::header(fake->sent().back().request, "X-Face-Ticket"), "T2");

    // A new bearer token makes the ticket unusable; face paths never carry one.
    const std::size_t n = fake->count();
    fake->handler = [](const HttpRequest &) { return FakeReply::json(200, Json::object()); };
    awaitTask(api.faceStatus());
    EXPECT_FALSE(fake->request(n).headers.contains("X-Face-Ticket"));
    api.setToken(QStringLiteral("tok-2"));
    EXPECT_FALSE(api.faceTicket());
    awaitTask(api.envelope("GET", "/v1/accounting/money"));
    EXPECT_FALSE(fake->request(n + 1).headers.contains("X-Face-Ticket"));
    api.setToken(QStringLiteral("tok"));
    EXPECT_TRUE(api.faceTicket()) << "not cleared, only unusable";

    // Expired after its lifetime.
    clock.advanceMs(300 * 1000);
    // T2 ended 120 seconds after kNow, and the clock now stands 300 seconds after it.
    EXPECT_FALSE(api.faceTicket());
}

TEST_F(FaceReplayTest, MultipartUploadIsReplayedWithTheSameForm)
{
    api.setOnFaceRequired(check.handler());
    serverWantsTicket(QStringLiteral("T1"));
    // One file part, and one plain field with neither file name nor content type, so both kinds
    // have to survive the replay.
    MultipartForm form{
        {QStringLiteral("file"), QByteArray("%PDF"), QStringLiteral("a.pdf"), "application/pdf"},
        {QStringLiteral("note"), QByteArray("x"), QString(), QByteArray()}};
    awaitTask(api.envelope("POST", "/v1/accounting/money/1/attachments", ApiCall().withMultipart(form)));
    ASSERT_EQ(fake->count(), 2u);
    ASSERT_TRUE(fake->request(1).multipart);
    EXPECT_EQ(fake->request(1).multipart->size(), 2u);
    EXPECT_EQ(fake->request(1).multipart->at(0).data, "%PDF");
    EXPECT_FALSE(fake->request(1).headers.contains("Content-Type")) << "the transport sets the boundary";
}

TEST_F(FaceReplayTest, FailedReplayFailsTheRequest)
{
    api.setOnFaceRequired(check.handler());
    fake->push(FakeReply::json(428, faceRequired()));
    // Two failures are queued so that the call still fails if the replay, a read without a key, is
    // sent once more after the first one.
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    const auto e = errorOf(api.envelope("GET", "/v1/accounting/money"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NETWORK");
    EXPECT_EQ(log.online.back(), false);
}

TEST_F(FaceReplayTest, FaceOperations)
{
    // Firm and unlock ticket are set so that the checks below mean something: the firm must stay
    // out of the URL while the unlock ticket must be sent.
    api.setFirmId(5);
    api.setUnlockTicket(QStringLiteral("u"));
    fake->push(
        FakeReply::json(200, Json::parse(R"({"data":{"challenge_id":"ch","steps":["left","right"]}})")));
    const FaceChallenge ch = awaitTask(api.faceChallenge(FacePurpose::Enroll));
    EXPECT_EQ(ch.challengeId, "ch");
    const HttpRequest &r0 = fake->request(0);
    EXPECT_EQ(r0.url.toString(), "https://api.test/v1/auth/face/challenge") << "no firm query";
    EXPECT_EQ(r0.body, R"({"purpose":"enroll"})");
    EXPECT_EQ(FakeTransport::header(r0, "X-Unlock-Ticket"), "u");
    EXPECT_EQ(r0.timeouts.receive, 400ms);

    fake->push(FakeReply::json(200, ticketAnswer("E1")));
    FaceFrames frames;
    // Base64 turns the three bytes ff d8 01 into "/9gB", "ab" into "YWI=" and "c" into "Yw==".
    // "right" is inserted first and has to come first in the body.
    frames.insert(QStringLiteral("right"), {QByteArray("\xff\xd8\x01", 3), QByteArray("ab")});
    frames.insert(QStringLiteral("left"), {QByteArray("c")});
    const FaceTicket t = awaitTask(api.faceEnroll(QStringLiteral("ch"), frames, QStringLiteral("pw")));
    EXPECT_EQ(t.ticket, "E1");
    EXPECT_EQ(fake->request(1).body,
              R"({"challenge_id":"ch","frames":{"right":["/9gB","YWI="],"left":["Yw=="]},"password":"pw"})");
    // Sending and receiving get three times the 400 ms of the challenge; connecting keeps the
    // usual limit.
    EXPECT_EQ(fake->request(1).timeouts.receive, 1200ms);
    EXPECT_EQ(fake->request(1).timeouts.send, 1200ms);
    EXPECT_EQ(fake->request(1).timeouts.connect, 400ms);
    EXPECT_FALSE(fake->request(1).headers.contains("Idempotency-Key"));
    EXPECT_EQ(api.faceTicket()->ticket, "E1");

    fake->push(FakeReply::json(200, Json::parse(R"({"data":{"enrolled":true,"can_self_enroll":true}})")));
    EXPECT_TRUE(awaitTask(api.faceStatus()).enrolled);
}

TEST_F(FaceReplayTest, FaceOperationRefusals)
{
    struct Case
    {
        int status;
        const char *body;
        const char *code;
        const char *fired;
    };
    // A 404 without a code means the feature is not there yet, while one with a code keeps it. A
    // wrong password is a 401 that must not end the session, so only the bare 401 fires
    // "unauthorized". A bare 403 fires nothing here.
    const Case cases[] = {
        {404, "{}", "COMING_SOON", ""},
        {404, R"({"error":{"code":"FACE_NOT_ENROLLED"}})", "FACE_NOT_ENROLLED", ""},
        {401, R"({"error":{"code":"INVALID_PASSWORD"}})", "INVALID_PASSWORD", ""},
        {401, "{}", "UNAUTHENTICATED", "unauthorized"},
        {403, R"({"error":{"code":"ACCOUNT_BLOCKED"}})", "ACCOUNT_BLOCKED", "blocked"},
        {423, "{}", "UNLOCK_REQUIRED", "unlock"},
        {403, "{}", "FORBIDDEN", ""},
        {426, "{}", "HTTP_426", "update"},
        {429, R"({"error":{"code":"FACE_LOCKED"}})", "FACE_LOCKED", ""},
    };
    for (const Case &c : cases) {
        // A fresh log for each row, bound again, so that callbacks of an earlier row cannot
        // satisfy this one.
        log = CallbackLog();
        log.bind(api);
        fake->push(FakeReply::json(c.status, Json::parse(c.body)));
        const auto e = errorOf(api.faceEnroll(QStringLiteral("c"), {}, QStringLiteral("p")));
        ASSERT_TRUE(e) << c.status;
        EXPECT_EQ(e->code, c.code) << c.status << ' ' << c.body;
        EXPECT_EQ(log.fired(), c.fired) << c.status << ' ' << c.body;
        // A refusal is still an answer, so it reports the connection as up.
        EXPECT_EQ(log.online, std::vector<bool>{true});
    }

    fake->push(FakeReply::fail(TransportFailure::ReceiveTimeout));
    const auto e = errorOf(api.faceStatus());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "TIMEOUT");
    // Nine refused calls with one send each, and one more for the time-out: 10.
    EXPECT_EQ(fake->count(), std::size(cases) + 1) << "one attempt, no silent second try";
}

} // namespace

} // namespace face_replay_test
