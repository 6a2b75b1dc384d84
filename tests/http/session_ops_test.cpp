/*
 * Runs the sign-in, session, device, PIN, unlock and app-config operations over a scripted
 * transport and checks both what they send and what they make of the answers. A test sets a
 * standing reply with answer(), awaits an operation on SessionOps, and then reads the result, the
 * last recorded request or the callback log bound to the same frame. Much of the code concerns
 * unlock, which turns expected refusals and network failures into an UnlockResult but throws other
 * errors. Several tests end with a contrasting call on an ordinary path, to show that a callback
 * which stayed silent before does work.
 */
#include "api/http/http_session_api.h"

#include "api/http/http_orv_api.h"
#include "api/models/capabilities.h"
#include "api/models/session.h"
#include "fake_transport.h"
#include "platform/system_info.h"
#include "frame_harness.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <functional>

namespace session_ops_test {

using namespace orv;
using namespace orv::test;

namespace {

// The session operations on a frame over the scripted transport. commandStatus is the frame's own
// member, as it will be once the client is composed.
class SessionOps final : public HttpSessionApi
{
public:
    // The transport is shared: the fixture keeps its own pointer to the same object, and through
    // it scripts replies and reads requests after this class has moved its copy into the frame.
    explicit SessionOps(std::shared_ptr<FakeTransport> transport)
        : m_http(std::move(transport), QUrl(QStringLiteral("https://api.test")), fastTimings())
    {}

    // Gives the tests the frame itself, which they need to bind the callback log, choose a firm
    // and install the face hook.
    HttpOrvApi &client() { return m_http; }

    // Not a coroutine itself: it passes the key on and returns the frame's own task for the caller
    // to await.
    QCoro::Task<CommandStatus> commandStatus(QString idempotencyKey) override
    {
        return m_http.commandStatus(std::move(idempotencyKey));
    }

protected:
    // The inherited operations send through the frame returned here. It must be the same object as
    // client(), or the callbacks and the firm set there would not apply to them.
    HttpOrvApi &http() override { return m_http; }

private:
    HttpOrvApi m_http;
};

// The frame harness waits for tasks with a value: a task without one is awaited through this.

Json parse(const char *text)
{
    return Json::parse(text);
}

// Builds the error envelope, for example {"error":{"code":"PIN_NOT_SET","message":"x"}}. The
// message is present even when empty, while details appear only when given, so a case can tell
// missing details from details that hold a null.
Json errorBody(const char *code, const char *message = "", Json details = Json())
{
    Json error = Json::object();
    error["code"] = code;
    error["message"] = message;
    if (!details.is_null())
        error["details"] = std::move(details);
    Json body = Json::object();
    body["error"] = std::move(error);
    return body;
}

// A task that finishes at once without a ticket. As a free function it does not depend on the
// lifetime of the lambda that returns it.
QCoro::Task<std::optional<FaceTicket>> noTicket()
{
    co_return std::nullopt;
}

// A QDateTime built without a zone is in the system's local time, so expected times follow the
// machine the test runs on.
QDateTime localAt(int h, int m, int s)
{
    return QDateTime(QDate(2026, 12, 14), QTime(h, m, s));
}

// The transport must be declared before ops, which is built from it, and ops before any use of its
// frame in SetUp.
class SessionOpsTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    SessionOps ops{fake};
    CallbackLog log;

    void SetUp() override { log.bind(ops.client()); }

    // The reply stands for each later request until it is replaced, unlike a pushed one. The
    // handler holds its own copy of the body, so passing a temporary is fine.
    void answer(int status, const Json &body)
    {
        fake->handler = [status, body](const HttpRequest &) { return FakeReply::json(status, body); };
    }
    // Needs at least one recorded request; with none, the index would be out of range.
    const HttpRequest &last() const { return fake->request(fake->count() - 1); }
};

struct RequestCase
{
    const char *name;
    // Discards the result, since this table is about the request only.
    std::function<void(SessionOps &)> run;
    const char *method;
    const char *path; // as sent, percent-encoded
    const char *query;
    const char *body; // "" when the request has none
};

TEST_F(SessionOpsTest, EveryOperationSendsItsRequest)
{
    // A firm is chosen: only the GETs under /v1/accounting carry it.
    ops.client().setFirmId(7);
    // One bare answer serves the whole table, so operations that expect a list, such as sessions,
    // must also accept an empty object without throwing.
    answer(200, parse(R"({"data":{}})"));
    // The odd ids are there for the encoding. "a/b c?d" must stay a single path segment,
    // a%2Fb%20c%3Fd, or its slash and question mark would change the address. In "u 1+2" the plus
    // must become %2B, because a bare plus in a query is often read as a space.
    const RequestCase cases[] = {
        {"login", [](SessionOps &o) { awaitTask(o.login("ali", "p\"w", "Desk 1")); }, "POST",
         "/v1/auth/login", "", R"({"login":"ali","password":"p\"w","client":"desktop","device":"Desk 1"})"},
        {"verifyTwoFactor", [](SessionOps &o) { awaitTask(o.verifyTwoFactor("ch-1", "123456")); }, "POST",
         "/v1/auth/2fa/verify", "", R"({"challenge":"ch-1","code":"123456","client":"desktop"})"},
        {"logout", [](SessionOps &o) { awaitTask(finished(o.logout())); }, "POST", "/v1/auth/logout", "", ""},
        {"sessions", [](SessionOps &o) { awaitTask(o.sessions()); }, "GET", "/v1/auth/sessions", "", ""},
        {"revokeSession", [](SessionOps &o) { awaitTask(finished(o.revokeSession("a/b c?d"))); }, "DELETE",
         "/v1/auth/sessions/a%2Fb%20c%3Fd", "", ""},
        {"revokeOtherSessions", [](SessionOps &o) { awaitTask(o.revokeOtherSessions()); }, "POST",
         "/v1/auth/sessions/revoke-others", "", ""},
        // Platform and version are always the client's own, whatever the caller passes: the platform
        // is the system this test runs on ("{platform}" below).
        {"registerDevice",
         [](SessionOps &o) { awaitTask(o.registerDevice("9.9.9", "uid-1", "Kassa PC", "linux")); }, "POST",
         "/v1/accounting/devices", "",
         R"({"device_uid":"uid-1","name":"Kassa PC","platform":"{platform}","app_version":"1.4.32+45"})"},
        {"devices", [](SessionOps &o) { awaitTask(o.devices()); }, "GET", "/v1/accounting/devices",
         "firm_id=7", ""},
        {"revokeDevice", [](SessionOps &o) { awaitTask(o.revokeDevice(42, "lost")); }, "POST",
         "/v1/accounting/devices/42/revoke", "", R"({"reason":"lost"})"},
        {"capabilities without uid", [](SessionOps &o) { awaitTask(o.capabilities(std::nullopt)); }, "GET",
         "/v1/accounting/capabilities", "firm_id=7", ""},
        {"capabilities with uid", [](SessionOps &o) { awaitTask(o.capabilities(QStringLiteral("u 1+2"))); },
         "GET", "/v1/accounting/capabilities", "device_uid=u%201%2B2&firm_id=7", ""},
        {"setPin", [](SessionOps &o) { awaitTask(finished(o.setPin("secret", "uid-1", "1234", "1235"))); },
         "POST", "/v1/accounting/pin", "",
         R"({"device_uid":"uid-1","pin":"1234","pin_confirmation":"1235","current_password":"secret"})"},
        {"unlock", [](SessionOps &o) { awaitTask(o.unlock("uid-1", "0000", std::nullopt)); }, "POST",
         "/v1/accounting/unlock", "", R"({"device_uid":"uid-1","pin":"0000"})"},
        {"extendUnlock", [](SessionOps &o) { awaitTask(o.extendUnlock()); }, "POST",
         "/v1/accounting/unlock/extend", "", ""},
        {"lock", [](SessionOps &o) { awaitTask(finished(o.lock())); }, "POST", "/v1/accounting/lock", "", ""},
        // Through the contract: the frame's own member answers it.
        {"commandStatus",
         [](SessionOps &o) { awaitTask(static_cast<OrvSessionApi &>(o).commandStatus("k/1")); }, "GET",
         "/v1/accounting/commands/k%2F1", "firm_id=7", ""},
        {"appConfig", [](SessionOps &o) { awaitTask(o.appConfig(false)); }, "GET", "/v1/app/config", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = fake->count();
        c.run(ops);
        // Exactly one new request is required before last() is read; otherwise the checks below
        // could look at the request of an earlier case.
        ASSERT_EQ(fake->count(), before + 1);
        const HttpRequest &r = last();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded), c.query);
        // The placeholder is filled in here because the platform code depends on the system
        // running the test. Bodies without it pass through unchanged.
        EXPECT_EQ(QString::fromUtf8(r.body),
                  QString::fromUtf8(c.body).replace(QStringLiteral("{platform}"), SystemInfo::platformCode()));
        // None of these operations carries an idempotency key, though many are POSTs, and unlock
        // without a ticket must leave the face header out.
        EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
        EXPECT_FALSE(r.headers.contains("X-Face-Ticket"));
    }
    // Checked once after the loop, so it covers the successful calls of the whole table together.
    EXPECT_EQ(log.fired(), "");
}

TEST_F(SessionOpsTest, DecodesTheAnswers)
{
    answer(200, parse(R"({"data":{"token":"tok","user":{"id":5,"full_name":"Ali Valiev"}}})"));
    const LoginResult login = awaitTask(ops.login("ali", "pw", "pc"));
    EXPECT_EQ(login.token, "tok");
    ASSERT_TRUE(login.user);
    EXPECT_EQ(login.user->id, 5);

    // The 7 between the two objects must be skipped without losing the entry after it.
    answer(200, parse(R"({"data":[{"id":"s1","current":true},7,{"id":"s2"}]})"));
    const auto sessions = awaitTask(ops.sessions());
    ASSERT_EQ(sessions.size(), 2u) << "elements that are not objects are dropped";
    EXPECT_EQ(sessions[0].id, "s1");
    EXPECT_TRUE(sessions[0].current);
    EXPECT_EQ(sessions[1].id, "s2");

    answer(200, parse(R"({"data":[{"id":3,"device_uid":"u3","pin_set":true}]})"));
    const auto devices = awaitTask(ops.devices());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, 3);
    EXPECT_EQ(devices[0].deviceUid, "u3");

    answer(200, parse(R"({"data":{"id":3,"status":"revoked","revoke_reason":"lost"}})"));
    const Device revoked = awaitTask(ops.revokeDevice(3, "lost"));
    EXPECT_TRUE(revoked.revoked());
    EXPECT_EQ(revoked.revokeReason, "lost");

    // Two layers are called data here. The outer one is the envelope, the inner one the command's
    // own result, which is kept as JSON and so compared through dump().
    answer(200, parse(R"({"data":{"status":"succeeded","response_status":201,"data":{"id":9}}})"));
    // Called through the contract type, so the override in SessionOps has to pass the call on to
    // the frame.
    const CommandStatus status = awaitTask(static_cast<OrvSessionApi &>(ops).commandStatus("k"));
    EXPECT_TRUE(status.succeeded);
    EXPECT_EQ(status.responseStatus, 201);
    ASSERT_TRUE(status.data);
    EXPECT_EQ(status.data->dump(), R"({"id":9})");

    // The nested device.registered ends up as the flat field deviceRegistered.
    answer(200, parse(R"({"data":{"min_client_build":40,"device":{"registered":true}}})"));
    const Capabilities caps = awaitTask(ops.capabilities(std::nullopt));
    EXPECT_EQ(caps.minClientBuild, 40);
    EXPECT_TRUE(caps.deviceRegistered);
}

TEST_F(SessionOpsTest, RevokeOtherSessionsReadsTheCount)
{
    // The count is read leniently: 4.9 is cut to 4 and the text "3" is parsed, while other text,
    // null or a missing field give 0 instead of an error. In the last case there is no data
    // envelope, so the body itself is read and gives 2.
    const struct
    {
        const char *answer;
        qint64 expected;
    } cases[] = {
        {R"({"data":{"revoked":3}})", 3},
        {R"({"data":{"revoked":4.9}})", 4},
        {R"({"data":{"revoked":"3"}})", 3},
        {R"({"data":{"revoked":"three"}})", 0},
        {R"({"data":{"revoked":null}})", 0},
        {R"({"data":{}})", 0},
        {R"({"revoked":2})", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        answer(200, parse(c.answer));
        EXPECT_EQ(awaitTask(ops.revokeOtherSessions()), c.expected);
    }
}

TEST_F(SessionOpsTest, ExtendUnlockGivesTheNewExpiryOrNone)
{
    answer(200, parse(R"({"data":{"expires_at":"2026-12-14T10:05:00Z"}})"));
    const auto expiry = awaitTask(ops.extendUnlock());
    ASSERT_TRUE(expiry);
    // Converted to UTC first, so the check does not depend on the zone in which the expiry is
    // held.
    EXPECT_EQ(expiry->toUTC(), QDateTime(QDate(2026, 12, 14), QTime(10, 5), Qt::UTC));

    // Three ways to have no expiry: the field is missing, its text is not a time, or data is not
    // an object. Each must give an empty result and not throw, so a caller cannot take an empty
    // result for a failed request.
    for (const char *body : {R"({"data":{}})", R"({"data":{"expires_at":"soon"}})", R"({"data":[1]})"}) {
        SCOPED_TRACE(body);
        answer(200, parse(body));
        EXPECT_FALSE(awaitTask(ops.extendUnlock()));
    }
}

TEST_F(SessionOpsTest, AppConfigReadsTheOfferOfThisProduct)
{
    answer(200, parse(R"({"data":{"apps":{
        "orvanta":{"version":"1.5.0","build":50,"min_build":44,"url":"https://d/x.exe"},
        "orvanta_linux":{"version":"1.5.1","build":51}}}})"));
    // The flag selects the entry: false reads "orvanta", true reads "orvanta_linux".
    const auto windows = awaitTask(ops.appConfig(false));
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->version, "1.5.0");
    EXPECT_EQ(windows->build, 50);
    EXPECT_EQ(windows->minBuild, 44);

    const auto linuxOffer = awaitTask(ops.appConfig(true));
    ASSERT_TRUE(linuxOffer);
    EXPECT_EQ(linuxOffer->version, "1.5.1");
    EXPECT_EQ(linuxOffer->minBuild, 44) << "the Linux entry borrows the minimum build it lacks";

    // The only entry is the one for the other system, and asking for the Linux offer gives
    // nothing. Borrowing is for the minimum build alone, as above.
    answer(200, parse(R"({"data":{"apps":{"orvanta":{"version":"1.5.0"}}}})"));
    EXPECT_FALSE(awaitTask(ops.appConfig(true)));
    // Answers of the wrong shape, a list for apps or a text for data, also mean no offer and raise
    // no error.
    answer(200, parse(R"({"data":{"apps":[]}})"));
    EXPECT_FALSE(awaitTask(ops.appConfig(false)));
    answer(200, parse(R"({"data":"nothing"})"));
    EXPECT_FALSE(awaitTask(ops.appConfig(false)));
}

TEST_F(SessionOpsTest, UnlockSuccessCarriesTheTicket)
{
    answer(
        200,
        parse(R"({"data":{"unlock_ticket":"unl-9","expires_at":"2026-12-14T10:05:00Z","ttl_seconds":300}})"));
    UnlockResult r = awaitTask(ops.unlock("uid", "1111", std::nullopt));
    EXPECT_EQ(r.outcome, UnlockOutcome::Ok);
    EXPECT_EQ(r.unlockTicket, "unl-9");
    ASSERT_TRUE(r.expiresAt);
    EXPECT_EQ(r.expiresAt->toUTC(), QDateTime(QDate(2026, 12, 14), QTime(10, 5), Qt::UTC));
    EXPECT_EQ(r.ttlSeconds, 300);
    // The answer says nothing about faces, so this is the default: enrolled unless the server says
    // otherwise.
    EXPECT_TRUE(r.faceEnrolled);

    // A number ticket is read in its text form; a TTL that is not a number is none.
    answer(200, parse(R"({"data":{"unlock_ticket":12345,"ttl_seconds":"300"}})"));
    // The time to live is stricter than the ticket: the number 12345 is accepted as a ticket, but
    // the text "300" is not accepted as a number of seconds.
    r = awaitTask(ops.unlock("uid", "1111", std::nullopt));
    EXPECT_EQ(r.outcome, UnlockOutcome::Ok);
    EXPECT_EQ(r.unlockTicket, "12345");
    EXPECT_FALSE(r.expiresAt);
    EXPECT_FALSE(r.ttlSeconds);

    // A success status alone makes the outcome Ok. Code that needs the ticket must check for it
    // separately, because it can be absent here.
    answer(200, parse(R"({"data":{}})"));
    r = awaitTask(ops.unlock("uid", "1111", std::nullopt));
    EXPECT_EQ(r.outcome, UnlockOutcome::Ok);
    EXPECT_FALSE(r.unlockTicket);
}

TEST_F(SessionOpsTest, UnlockSendsTheFaceTicketOnlyWhenThereIsOne)
{
    answer(200, parse(R"({"data":{}})"));
    // A null string counts as no ticket, just like an absent one.
    const struct
    {
        std::optional<QString> ticket;
        std::optional<QByteArray> header;
    } cases[] = {
        {QStringLiteral("face-7"), QByteArray("face-7")},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ticket.value_or("<none>").toStdString());
        awaitTask(ops.unlock("uid", "1111", c.ticket));
        // The lookup gives an optional, so std::nullopt demands that the header is missing; an
        // empty header would fail the check.
        EXPECT_EQ(last().headers.value("X-Face-Ticket"), c.header);
    }
}

TEST_F(SessionOpsTest, UnlockRefusalsBecomeOutcomes)
{
    // Now in Tashkent; a retry-after is counted from it.
    FakeClock clock(localAt(15, 0, 0));
    // The fields after the outcome have defaults, so a short row such as "no pin" still asserts
    // that there is no block time, no attempt count and no message, although the server sent "x".
    const struct
    {
        const char *name;
        int status;
        Json body;
        UnlockOutcome outcome;
        // An end time from the server wins if it can be read; otherwise retry_after_seconds is
        // added to the clock. From 15:00:00, 300 seconds give 15:05:00, and 90.9 lose their
        // fraction and give 15:01:30. The text "300" is not taken as a number, so no end is set.
        std::optional<QDateTime> blockedUntil = std::nullopt;
        // Only a JSON number counts: 2 is read, while the text "2" leaves the count unknown.
        std::optional<qint64> attemptsLeft = std::nullopt;
        // Missing details, null, 1 and "true" all leave this true. False, 0 and the text "yes"
        // make it false, so an unknown text is read as not enrolled, while an absent value is read
        // as enrolled.
        bool faceEnrolled = true;
        std::optional<QString> message = std::nullopt;
    } cases[] = {
        {"blocked, retry after", 423,
         errorBody("PIN_BLOCKED", "Blocked", parse(R"({"retry_after_seconds":300})")), UnlockOutcome::Blocked,
         localAt(15, 5, 0), std::nullopt, true, QStringLiteral("Blocked")},
        {"blocked, retry after a real", 423,
         errorBody("PIN_BLOCKED", "", parse(R"({"retry_after_seconds":90.9})")), UnlockOutcome::Blocked,
         localAt(15, 1, 30), std::nullopt, true, QString()},
        {"blocked until wins", 423,
         errorBody("PIN_BLOCKED", "",
                   parse(R"({"blocked_until":"2026-12-14T12:00:00Z","retry_after_seconds":300})")),
         UnlockOutcome::Blocked, QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC), std::nullopt, true,
         QString()},
        {"blocked, unreadable until falls back to retry after", 423,
         errorBody("PIN_BLOCKED", "", parse(R"({"blocked_until":"later","retry_after_seconds":60})")),
         UnlockOutcome::Blocked, localAt(15, 1, 0), std::nullopt, true, QString()},
        {"blocked, retry after as text", 423,
         errorBody("PIN_BLOCKED", "", parse(R"({"retry_after_seconds":"300"})")), UnlockOutcome::Blocked,
         std::nullopt, std::nullopt, true, QString()},
        // A wait past any representable time gives no end rather than an invalid one.
        {"blocked, absurd retry after", 423,
         errorBody("PIN_BLOCKED", "", parse(R"({"retry_after_seconds":1e300})")), UnlockOutcome::Blocked,
         std::nullopt, std::nullopt, true, QString()},
        {"blocked, no details", 423, errorBody("PIN_BLOCKED"), UnlockOutcome::Blocked, std::nullopt,
         std::nullopt, true, QString()},
        {"wrong pin", 422, errorBody("PIN_INVALID", "Wrong PIN", parse(R"({"attempts_left":2})")),
         UnlockOutcome::WrongPin, std::nullopt, 2, true, QStringLiteral("Wrong PIN")},
        {"wrong pin, count as text", 422, errorBody("PIN_INVALID", "", parse(R"({"attempts_left":"2"})")),
         UnlockOutcome::WrongPin, std::nullopt, std::nullopt, true, QString()},
        // The code decides before the status.
        {"wrong pin with 401", 401, errorBody("PIN_INVALID", "", parse(R"({"attempts_left":1})")),
         UnlockOutcome::WrongPin, std::nullopt, 1, true, QString()},
        {"no pin", 409, errorBody("PIN_NOT_SET", "x"), UnlockOutcome::NeedsPin},
        {"face, not enrolled", 428, errorBody("FACE_REQUIRED", "Face", parse(R"({"enrolled":false})")),
         UnlockOutcome::FaceRequired, std::nullopt, std::nullopt, false, QStringLiteral("Face")},
        {"face, no details", 428, errorBody("FACE_REQUIRED", "Face"), UnlockOutcome::FaceRequired,
         std::nullopt, std::nullopt, true, QStringLiteral("Face")},
        {"face, enrolled null", 428, errorBody("FACE_REQUIRED", "", parse(R"({"enrolled":null})")),
         UnlockOutcome::FaceRequired, std::nullopt, std::nullopt, true, QString()},
        {"face, enrolled 1", 428, errorBody("FACE_REQUIRED", "", parse(R"({"enrolled":1})")),
         UnlockOutcome::FaceRequired, std::nullopt, std::nullopt, true, QString()},
        {"face, enrolled \"true\"", 428, errorBody("FACE_REQUIRED", "", parse(R"({"enrolled":"true"})")),
         UnlockOutcome::FaceRequired, std::nullopt, std::nullopt, true, QString()},
        {"face, enrolled 0", 428, errorBody("FACE_REQUIRED", "", parse(R"({"enrolled":0})")),
         UnlockOutcome::FaceRequired, std::nullopt, std::nullopt, false, QString()},
        {"face, enrolled \"yes\"", 428, errorBody("FACE_REQUIRED", "", parse(R"({"enrolled":"yes"})")),
         UnlockOutcome::FaceRequired, std::nullopt, std::nullopt, false, QString()},
        {"session over", 401, errorBody("UNAUTHENTICATED", "x"), UnlockOutcome::SessionExpired},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.status, c.body);
        const UnlockResult r = awaitTask(ops.unlock("uid", "1111", std::nullopt));
        EXPECT_EQ(r.outcome, c.outcome);
        // Qt compares date-times as moments in time, so the expected 12:00 UTC can equal a result
        // held in another zone.
        EXPECT_EQ(r.blockedUntil, c.blockedUntil);
        EXPECT_EQ(r.attemptsLeft, c.attemptsLeft);
        EXPECT_EQ(r.faceEnrolled, c.faceEnrolled);
        // In Qt a null string equals an empty one, so rows with QString() expect a message that is
        // present but empty, while std::nullopt expects none at all.
        EXPECT_EQ(r.message, c.message);
        EXPECT_FALSE(r.unlockTicket);
    }
}

TEST_F(SessionOpsTest, UnlockDeviceProblemsShowTheUserMessage)
{
    for (const char *code : {"DEVICE_NOT_REGISTERED", "DEVICE_REVOKED"}) {
        SCOPED_TRACE(code);
        const Json body = errorBody(code, "server words");
        answer(403, body);
        const UnlockResult r = awaitTask(ops.unlock("uid", "1111", std::nullopt));
        EXPECT_EQ(r.outcome, UnlockOutcome::DeviceProblem);
        // The expected text is built from the same body and status, so this test does not fix the
        // wording, only that unlock takes it from ApiError and keeps no message of its own.
        EXPECT_EQ(r.message, ApiError::fromEnvelope(body, 403).userMessage());
        EXPECT_TRUE(r.faceEnrolled);
    }
}

// The refusal comes back as an outcome and not as an error, yet the frame's callback has already
// run by then. A caller that sees SessionExpired need not report it to the session a second time.
TEST_F(SessionOpsTest, UnlockSessionExpiryHasAlreadyToldTheSession)
{
    answer(401, errorBody("UNAUTHENTICATED"));
    EXPECT_EQ(awaitTask(ops.unlock("uid", "1111", std::nullopt)).outcome, UnlockOutcome::SessionExpired);
    EXPECT_EQ(log.fired(), "unauthorized");
}

TEST_F(SessionOpsTest, UnlockWithoutTheNetworkIsOffline)
{
    // A failed connection and both kinds of timeout lead to the same outcome, and nothing is
    // thrown to the caller.
    for (TransportFailure kind : {TransportFailure::ConnectionError, TransportFailure::ConnectTimeout,
                                  TransportFailure::ReceiveTimeout}) {
        SCOPED_TRACE(transportFailureName(kind).toStdString());
        // Installed directly, because answer() can only script replies that have a status and a
        // body.
        fake->handler = [kind](const HttpRequest &) { return FakeReply::fail(kind); };
        EXPECT_EQ(awaitTask(ops.unlock("uid", "1111", std::nullopt)).outcome, UnlockOutcome::Offline);
    }
    // Guards the back() below, which must not be called on an empty container. The last report has
    // to be that the client is offline.
    ASSERT_FALSE(log.online.empty());
    EXPECT_FALSE(log.online.back());
}

TEST_F(SessionOpsTest, UnlockRethrowsEveryOtherError)
{
    // A null code stands for a body without an error envelope. The expected code is then whatever
    // ApiError derives from that body and status, so the test only asks that unlock passes it on
    // unchanged.
    const struct
    {
        int status;
        Json body;
        const char *code;
    } cases[] = {
        {429, errorBody("RATE_LIMITED", "slow down"), "RATE_LIMITED"},
        {500, parse("{}"), nullptr},
        // The unlock path never locks the session on its own refusal.
        {423, errorBody("UNLOCK_REQUIRED"), "UNLOCK_REQUIRED"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        answer(c.status, c.body);
        const auto error = errorOf(ops.unlock("uid", "1111", std::nullopt));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, c.status);
        EXPECT_EQ(error->code,
                  c.code ? QString::fromLatin1(c.code) : ApiError::fromEnvelope(c.body, c.status).code);
    }
    // Placed after the loop, so it covers the UNLOCK_REQUIRED case along with the others.
    EXPECT_EQ(log.unlockRequired, 0);
}

TEST_F(SessionOpsTest, UnlockFaceDemandIsNotReplayedByTheFaceHook)
{
    int asked = 0;
    // On a path the frame replays, this hook would be asked for a ticket. Unlock takes its ticket
    // as a parameter instead, so the demand must go back to the caller as an outcome.
    ops.client().setOnFaceRequired([&asked](FaceRequirement) {
        ++asked;
        return noTicket();
    });
    answer(428, errorBody("FACE_REQUIRED", "", parse(R"({"enrolled":true})")));
    EXPECT_EQ(awaitTask(ops.unlock("uid", "1111", std::nullopt)).outcome, UnlockOutcome::FaceRequired);
    EXPECT_EQ(asked, 0);
    // The single request proves that nothing was replayed, even without asking the hook.
    EXPECT_EQ(fake->count(), 1u);
}

TEST_F(SessionOpsTest, SignInRefusalsDoNotEndTheSession)
{
    answer(401, errorBody("UNAUTHENTICATED"));
    // Both sign-in steps still throw on a 401, since the caller must learn of the refusal, but
    // there is no session yet for the callback to end.
    EXPECT_TRUE(errorOf(ops.login("a", "b", "c")));
    EXPECT_TRUE(errorOf(ops.verifyTwoFactor("ch", "1")));
    EXPECT_EQ(log.fired(), "");

    answer(401, errorBody("UNAUTHENTICATED"));
    // The same answer on an ordinary path does fire the callback, which shows that the silence
    // above comes from the sign-in paths and not from an unbound log.
    EXPECT_TRUE(errorOf(ops.sessions()));
    EXPECT_EQ(log.fired(), "unauthorized");
}

TEST_F(SessionOpsTest, CapabilitiesRefusalDoesNotCallForbidden)
{
    answer(403, errorBody("FORBIDDEN"));
    // The error is still thrown to the caller; only the callback is held back.
    EXPECT_TRUE(errorOf(ops.capabilities(std::nullopt)));
    EXPECT_EQ(log.forbidden, 0);
    // The contrast: the same 403 on the device list raises the counter from 0 to 1, so the
    // callback is connected and capabilities alone kept it quiet.
    EXPECT_TRUE(errorOf(ops.devices()));
    EXPECT_EQ(log.forbidden, 1);
}

} // namespace

} // namespace session_ops_test
