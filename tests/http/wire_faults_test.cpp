#include "api/http/qt_transport.h"
#include "frame_harness.h"
#include "raw_http_server.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <set>

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

// The request frame over real sockets against a server that breaks the way real ones do. Every case
// counts what the server received: the frame alone decides each send.
namespace {

const QByteArray kProbePath = "/v1/accounting/commands/";

ApiTimings wireTimings()
{
    ApiTimings t = fastTimings();
    // Roomy for answers that come, short for those that never do.
    t.defaults = TransportTimeouts{3000ms, 3000ms, 250ms};
    t.downloadReceive = 250ms;
    return t;
}

RawAction probeAnswer(const QByteArray &json)
{
    return RawAction::answer(200, json);
}

const QByteArray kNotFound = R"({"error":{"code":"NOT_FOUND"}})";
const QByteArray kSettled = R"({"data":{"status":"succeeded","response_status":201,"data":{"id":7}}})";

class WireFaultTest : public ::testing::Test
{
protected:
    RawHttpServer server;
    std::shared_ptr<QtTransport> transport = std::make_shared<QtTransport>();
    FrameHarness api{transport, server.baseUrl(), wireTimings()};
    CallbackLog log;

    void SetUp() override
    {
        ASSERT_NE(server.port(), 0);
        log.bind(api);
    }

    // Requests other than the command-status probe.
    std::vector<RawRequest> sends() const
    {
        std::vector<RawRequest> out;
        for (const RawRequest &r : server.requests())
            if (!r.path().startsWith(QLatin1String(kProbePath)))
                out.push_back(r);
        return out;
    }
    std::size_t probes() const { return server.requests().size() - sends().size(); }

    // Answers probes as given and every other request with the action.
    void script(std::function<RawAction()> action, QByteArray probe = kNotFound)
    {
        server.handler = [action = std::move(action), probe](const RawRequest &r) {
            if (r.path().startsWith(QLatin1String(kProbePath)))
                return probeAnswer(probe);
            return action();
        };
    }

    QCoro::Task<Json> keyedWrite() { return api.envelope("POST", "/v1/accounting/money", ApiCall().withKey("key-1")); }
};

// A keyed write that never gets an answer is sent exactly four times, each with a new request id and
// the same key, with a probe after each of the first three losses.
TEST_F(WireFaultTest, KeyedWriteWithoutAnswerIsSentFourTimes)
{
    struct Case
    {
        const char *name;
        std::function<RawAction()> action;
        const char *code;
    };
    const Case cases[] = {
        {"closed", [] { return RawAction::close(); }, "NETWORK"},
        {"reset", [] { return RawAction::reset(); }, "NETWORK"},
        {"never answered", [] { return RawAction::hold(); }, "TIMEOUT"},
    };
    for (const Case &c : cases) {
        RawHttpServer fresh;
        FrameHarness client(transport, fresh.baseUrl(), wireTimings());
        fresh.handler = [&c](const RawRequest &r) {
            if (r.path().startsWith(QLatin1String(kProbePath)))
                return probeAnswer(kNotFound);
            return c.action();
        };
        const auto e = errorOf(client.envelope("POST", "/v1/accounting/money", ApiCall().withKey("key-1")));
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->code, c.code) << c.name;

        std::set<QString> ids;
        std::vector<QByteArray> order;
        for (const RawRequest &r : fresh.requests()) {
            const bool isProbe = r.path().startsWith(QLatin1String(kProbePath));
            order.push_back(isProbe ? "probe" : r.method);
            if (!isProbe) {
                EXPECT_EQ(r.header("Idempotency-Key"), "key-1") << c.name;
                ids.insert(r.header("X-Request-Id"));
            }
        }
        EXPECT_EQ(order, (std::vector<QByteArray>{"POST", "probe", "POST", "probe", "POST", "probe", "POST"}))
            << c.name;
        EXPECT_EQ(ids.size(), 4u) << c.name << ": a new request id on every send";
    }
}

// Without a key a request is sent at most twice: once, and once more at once after a connection
// that ended without an answer. A request that was never answered is not sent again.
TEST_F(WireFaultTest, UnkeyedRequestsAreSentAtMostTwice)
{
    struct Case
    {
        const char *method;
        std::function<RawAction()> action;
        std::size_t sends;
        const char *code;
    };
    const Case cases[] = {
        {"POST", [] { return RawAction::close(); }, 2, "NETWORK"},
        {"GET", [] { return RawAction::close(); }, 2, "NETWORK"},
        {"POST", [] { return RawAction::reset(); }, 2, "NETWORK"},
        {"GET", [] { return RawAction::reset(); }, 2, "NETWORK"},
        {"POST", [] { return RawAction::hold(); }, 1, "TIMEOUT"},
        {"GET", [] { return RawAction::hold(); }, 1, "TIMEOUT"},
    };
    for (const Case &c : cases) {
        RawHttpServer fresh;
        FrameHarness client(transport, fresh.baseUrl(), wireTimings());
        fresh.handler = [&c](const RawRequest &) { return c.action(); };
        log.online.clear();
        const auto e = errorOf(client.envelope(c.method, "/v1/accounting/pin"));
        ASSERT_TRUE(e) << c.method;
        EXPECT_EQ(e->code, c.code) << c.method;
        EXPECT_EQ(fresh.requests().size(), c.sends) << c.method << ' ' << c.code;
    }
}

// Answers that end before they are whole, in every way the wire allows. The body held so far is
// valid JSON, so only a check of the framing tells it from a whole answer.
struct Cut
{
    const char *name;
    QByteArray bytes;
    RawAction::Then then;
};

const Cut kCuts[] = {
    {"length longer than the body, closed",
     "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{\"data\":{\"id\":1}}",
     RawAction::Then::Close},
    {"length longer than the body, reset",
     "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{\"data\":{\"id\":1}}",
     RawAction::Then::Reset},
    {"chunked without its last chunk",
     "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
     "11\r\n{\"data\":{\"id\":1}}\r\n",
     RawAction::Then::Close},
    {"chunked, cut inside a chunk",
     "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
     "40\r\n{\"data\":{\"id\":1}}",
     RawAction::Then::Close},
    {"chunked, cut inside the last chunk's line",
     "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
     "11\r\n{\"data\":{\"id\":1}}\r\n0\r\n",
     RawAction::Then::Close},
    {"head cut short", "HTTP/1.1 200 OK\r\nContent-Type: applic", RawAction::Then::Close},
};

// A keyed write whose answer is cut lost its answer: the probe is asked and settles it, and the
// write is not sent again.
TEST_F(WireFaultTest, CutAnswerOfAKeyedWriteIsSettledByTheProbe)
{
    for (const Cut &cut : kCuts) {
        RawHttpServer fresh;
        FrameHarness client(transport, fresh.baseUrl(), wireTimings());
        fresh.handler = [&cut](const RawRequest &r) {
            if (r.path().startsWith(QLatin1String(kProbePath)))
                return probeAnswer(kSettled);
            return RawAction::raw(cut.bytes, cut.then);
        };
        const Json result =
            awaitTask(client.envelope("POST", "/v1/accounting/money", ApiCall().withKey("key-1")));
        EXPECT_EQ(result.dump(), R"({"data":{"id":7}})") << cut.name << ": never the cut body";
        ASSERT_EQ(fresh.requests().size(), 2u) << cut.name;
        EXPECT_EQ(fresh.requests()[0].method, "POST") << cut.name;
        EXPECT_EQ(fresh.requests()[1].path(), "/v1/accounting/commands/key-1") << cut.name;
    }
}

// A read whose answer is cut fails as a connection error (after its one silent second try); a file
// whose body is cut is never handed over as whole.
TEST_F(WireFaultTest, CutAnswersAreNeverASuccess)
{
    for (const Cut &cut : kCuts) {
        RawHttpServer fresh;
        FrameHarness client(transport, fresh.baseUrl(), wireTimings());
        fresh.handler = [&cut](const RawRequest &) { return RawAction::raw(cut.bytes, cut.then); };

        auto e = errorOf(client.envelope("GET", "/v1/accounting/money"));
        ASSERT_TRUE(e) << cut.name;
        EXPECT_EQ(e->code, "NETWORK") << cut.name;
        EXPECT_EQ(fresh.requests().size(), 2u) << cut.name;

        e = errorOf(client.bytes("/v1/accounting/reports/daily.pdf"));
        ASSERT_TRUE(e) << cut.name;
        EXPECT_EQ(e->code, "NETWORK") << cut.name;
        EXPECT_EQ(fresh.requests().size(), 3u) << cut.name << ": a download is sent once";
    }
}

// The same cuts on a connection that already carried a whole answer.
TEST_F(WireFaultTest, CutAnswerOnAReusedConnection)
{
    for (const Cut &cut : kCuts) {
        RawHttpServer fresh;
        FrameHarness client(transport, fresh.baseUrl(), wireTimings());
        int posts = 0;
        fresh.handler = [&](const RawRequest &r) {
            if (r.path().startsWith(QLatin1String(kProbePath)))
                return probeAnswer(kSettled);
            if (r.method == "GET")
                return RawAction::answer(200, R"({"data":[]})");
            ++posts;
            return RawAction::raw(cut.bytes, cut.then);
        };
        awaitTask(client.envelope("GET", "/v1/accounting/money"));
        const Json result =
            awaitTask(client.envelope("POST", "/v1/accounting/money", ApiCall().withKey("key-1")));
        EXPECT_EQ(result.dump(), R"({"data":{"id":7}})") << cut.name;
        EXPECT_EQ(posts, 1) << cut.name;
        ASSERT_EQ(fresh.requests().size(), 3u) << cut.name;
        EXPECT_EQ(fresh.requests()[1].connection, fresh.requests()[0].connection)
            << cut.name << ": the write went on the kept connection";
    }
}

// A kept connection that the server closes before any answer byte: the frame, not the transport,
// decides whether the request goes again.
TEST_F(WireFaultTest, ReusedConnectionClosedWithoutAnswer)
{
    int gets = 0;
    server.handler = [&](const RawRequest &r) {
        if (r.path().startsWith(QLatin1String(kProbePath)))
            return probeAnswer(kNotFound);
        if (r.method == "GET" && ++gets == 1)
            return RawAction::answer(200, R"({"data":[]})");
        return RawAction::close();
    };
    awaitTask(api.envelope("GET", "/v1/accounting/money"));
    const auto e = errorOf(keyedWrite());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NETWORK");
    EXPECT_EQ(sends().size(), 5u) << "one read, then four sends of the write";
    EXPECT_EQ(probes(), 3u);
    EXPECT_EQ(server.requests()[1].connection, server.requests()[0].connection);
}

// A connection the server closed while it was idle is never used again: the write goes out once,
// on a new connection, without a probe.
TEST_F(WireFaultTest, AnIdleConnectionTheServerClosedIsNotReused)
{
    server.handler = [](const RawRequest &) { return RawAction::answer(200, R"({"data":{"ok":1}})"); };
    awaitTask(api.envelope("GET", "/v1/accounting/money"));
    server.closeIdleConnections();
    // The client learns of the close on its next turns of the event loop.
    awaitTask(finished(QCoro::sleepFor(20ms)));
    EXPECT_EQ(awaitTask(keyedWrite()).dump(), R"({"data":{"ok":1}})");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_NE(server.requests()[1].connection, server.requests()[0].connection);
    EXPECT_EQ(log.online, (std::vector<bool>{true, true}));
}

// A kept connection carries the next request.
TEST_F(WireFaultTest, AWholeAnswerKeepsItsConnection)
{
    server.handler = [](const RawRequest &) { return RawAction::answer(200, R"({"data":{"ok":1}})"); };
    for (int i = 0; i < 3; ++i)
        awaitTask(api.envelope("GET", "/v1/accounting/money"));
    EXPECT_EQ(server.connections(), 1);
}

} // namespace
