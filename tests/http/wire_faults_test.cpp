#include "api/http/http_ops_api.h"
#include "api/http/qt_transport.h"
#include "api/models/attachments.h"
#include "frame_harness.h"
#include "raw_http_server.h"
#include "write_keys.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace wire_faults_test {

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

// For answers far larger than a limit under test: the whole-answer deadline is minutes away, so on a
// loaded machine only the size limit can end them, never the clock.
ApiTimings roomyTimings()
{
    ApiTimings t = wireTimings();
    t.defaults.receive = 60s;
    t.downloadReceive = 60s;
    return t;
}

RawAction probeAnswer(const QByteArray &json)
{
    return RawAction::answer(200, json);
}

const QByteArray kNotFound = R"({"error":{"code":"NOT_FOUND"}})";
const QByteArray kCutHead = "HTTP/1.1 200 OK\r\nContent-Type: applic";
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

    QCoro::Task<Json> keyedWrite()
    {
        return api.envelope("POST", "/v1/accounting/money",
                            ApiCall().withKey(testWriteKey(QStringLiteral("key-1"))));
    }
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
        const auto e = errorOf(client.envelope("POST", "/v1/accounting/money",
                                               ApiCall().withKey(testWriteKey(QStringLiteral("key-1")))));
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

// Without a key, a read is sent at most twice: once, and once more at once after a connection that
// ended without an answer. A write whose connection ended after the server received it is never sent
// again: the server may have acted on it, and the caller learns of a network error. A request that
// was never answered is not sent again.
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
        {"POST", [] { return RawAction::close(); }, 1, "NETWORK"},
        {"GET", [] { return RawAction::close(); }, 2, "NETWORK"},
        {"POST", [] { return RawAction::reset(); }, 1, "NETWORK"},
        {"GET", [] { return RawAction::reset(); }, 2, "NETWORK"},
        {"PUT", [] { return RawAction::close(); }, 1, "NETWORK"},
        {"PATCH", [] { return RawAction::reset(); }, 1, "NETWORK"},
        {"DELETE", [] { return RawAction::close(); }, 1, "NETWORK"},
        {"POST", [] { return RawAction::raw("HTTP/1.1 201 Created\r\nContent-Le", RawAction::Then::Close); }, 1,
         "NETWORK"},
        {"POST", [] { return RawAction::hold(); }, 1, "TIMEOUT"},
        {"GET", [] { return RawAction::hold(); }, 1, "TIMEOUT"},
    };
    for (const Case &c : cases) {
        RawHttpServer fresh;
        FrameHarness client(transport, fresh.baseUrl(), wireTimings());
        fresh.handler = [&c](const RawRequest &) { return c.action(); };
        CallbackLog calls;
        calls.bind(client);
        const auto e = errorOf(client.envelope(c.method, "/v1/accounting/customers",
                                               ApiCall().withBody(Json::parse(R"({"name":"Anvar"})"))));
        ASSERT_TRUE(e) << c.method;
        EXPECT_EQ(e->code, c.code) << c.method;
        EXPECT_EQ(fresh.requests().size(), c.sends) << c.method << ' ' << c.code;
        EXPECT_EQ(calls.online, std::vector<bool>{false}) << c.method << ' ' << c.code;
    }
}

// Counts the sends of a frame over the real transport, where no server can count them.
class CountingTransport final : public Transport
{
public:
    explicit CountingTransport(std::shared_ptr<Transport> inner)
        : m_inner(std::move(inner))
    {}

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        ++sends;
        const std::shared_ptr<Transport> inner = m_inner;
        try {
            QCoro::Task<HttpResponse> task = inner->send(std::move(request));
            HttpResponse response = co_await std::move(task);
            co_return response;
        } catch (const TransportError &e) {
            failures.push_back(e.kind());
            throw;
        }
    }

    int sends = 0;
    std::vector<TransportFailure> failures;

private:
    std::shared_ptr<Transport> m_inner;
};

// A port on this machine where nobody listens.
quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A write whose connection could not be opened never reached the server: it goes once more at once,
// without a key too.
TEST_F(WireFaultTest, UnkeyedWriteThatCouldNotConnectIsTriedTwice)
{
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);
    QUrl nowhere = server.baseUrl();
    nowhere.setPort(port);
    for (const char *method : {"POST", "DELETE", "GET"}) {
        auto counting = std::make_shared<CountingTransport>(transport);
        FrameHarness client(counting, nowhere, wireTimings());
        CallbackLog calls;
        calls.bind(client);
        const auto e = errorOf(client.envelope(method, "/v1/accounting/customers"));
        ASSERT_TRUE(e) << method;
        EXPECT_EQ(e->code, "NETWORK") << method;
        EXPECT_EQ(counting->sends, 2) << method;
        EXPECT_EQ(counting->failures,
                  (std::vector<TransportFailure>{TransportFailure::ConnectionError, TransportFailure::ConnectionError}))
            << method;
        EXPECT_EQ(calls.online, std::vector<bool>{false}) << method << ": the silent try reports nothing";
    }
}

// The transport names how a connection ended: before anything of the request left this machine,
// or after the server may have received it.
TEST_F(WireFaultTest, TransportTellsANeverSentRequestFromALostOne)
{
    struct Case
    {
        const char *name;
        std::function<RawAction()> action;
        TransportFailure kind;
    };
    const Case cases[] = {
        {"closed after the request", [] { return RawAction::close(); }, TransportFailure::ConnectionLost},
        {"reset after the request", [] { return RawAction::reset(); }, TransportFailure::ConnectionLost},
        {"answer cut", [] { return RawAction::raw(kCutHead, RawAction::Then::Close); },
         TransportFailure::ConnectionLost},
        {"not HTTP", [] { return RawAction::raw("SSH-2.0-OpenSSH\r\n", RawAction::Then::KeepOpen); },
         TransportFailure::Unknown},
    };
    for (const Case &c : cases) {
        RawHttpServer fresh;
        fresh.handler = [&c](const RawRequest &) { return c.action(); };
        HttpRequest r;
        r.method = "POST";
        r.url = fresh.baseUrl().resolved(QUrl(QStringLiteral("/v1/accounting/customers")));
        r.body = R"({"name":"Anvar"})";
        r.headers.set("Content-Type", QByteArray("application/json"));
        try {
            awaitTask(transport->send(r));
            ADD_FAILURE() << c.name << ": answered";
        } catch (const TransportError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
        }
        EXPECT_EQ(fresh.requests().size(), 1u) << c.name;
    }

    HttpRequest r;
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);
    r.url = server.baseUrl().resolved(QUrl(QStringLiteral("/v1/x")));
    r.url.setPort(port);
    try {
        awaitTask(transport->send(r));
        ADD_FAILURE() << "connected to a closed port";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.kind(), TransportFailure::ConnectionError) << e.what();
    }
}

// A kept connection that the server closes just as a write without a key goes out on it. When the
// client sees the close before its write leaves (as here, usually) nothing reached the server and
// the write goes once more on a new connection; when its write leaves first it may have arrived and
// is not sent again. Either way the write never reaches the server twice, and a success means it
// reached it once.
TEST_F(WireFaultTest, KeptConnectionClosedAsAnUnkeyedWriteStarts)
{
    for (int round = 0; round < 10; ++round) {
        RawHttpServer fresh;
        FrameHarness client(transport, fresh.baseUrl(), wireTimings());
        fresh.handler = [](const RawRequest &) { return RawAction::answer(201, R"({"data":{"id":1}})"); };
        awaitTask(client.envelope("GET", "/v1/accounting/customers"));
        // The client has not yet seen the close when the write takes the kept connection.
        fresh.closeIdleConnections();
        const auto e = errorOf(client.envelope("POST", "/v1/accounting/customers"));
        std::size_t posts = 0;
        for (const RawRequest &r : fresh.requests())
            posts += r.method == "POST" ? 1 : 0;
        EXPECT_LE(posts, 1u) << round;
        if (!e) {
            EXPECT_EQ(posts, 1u) << round;
            EXPECT_NE(fresh.requests().back().connection, fresh.requests().front().connection)
                << round << ": the write arrived on a new connection";
        } else {
            EXPECT_EQ(e->code, "NETWORK") << round;
        }
    }
}

// The receive limit is an idle limit: a server that trickles its answer, one byte a second, would
// keep it running for the whole trickle. The deadline of the whole answer ends it, and an answer that
// keeps coming at a fair pace still arrives whole.
TEST_F(WireFaultTest, TrickledAnswerEndsAtTheAnswerDeadline)
{
    const QByteArray answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n{\"data\":{\"a\":1}}";
    ApiTimings t = wireTimings();
    // Longer than a second, so the trickle alone never trips the idle limit.
    t.defaults.receive = 1500ms;
    t.defaults.answer = 2500ms;
    struct Case
    {
        const char *name;
        std::chrono::milliseconds drip;
        const char *code; // null: success
    };
    const Case cases[] = {
        {"one byte a second", 1000ms, "TIMEOUT"},
        {"one byte every 5 ms", 5ms, nullptr},
    };
    for (const Case &c : cases) {
        RawHttpServer fresh;
        FrameHarness client(transport, fresh.baseUrl(), t);
        fresh.handler = [&](const RawRequest &) {
            RawAction a = RawAction::raw(answer, RawAction::Then::KeepOpen);
            a.drip = c.drip;
            return a;
        };
        QElapsedTimer clock;
        clock.start();
        const auto e = errorOf(client.envelope("GET", "/v1/accounting/money"));
        const qint64 ms = clock.elapsed();
        if (c.code) {
            ASSERT_TRUE(e) << c.name;
            EXPECT_EQ(e->code, c.code) << c.name;
            // The trickle would take answer.size() seconds; the deadline, not the idle limit, ends it
            // (coarse timers may fire 5 % early).
            EXPECT_GE(ms, 2000) << c.name;
            EXPECT_LT(ms, 15000) << c.name;
        } else {
            EXPECT_FALSE(e) << c.name;
        }
        EXPECT_EQ(fresh.requests().size(), 1u) << c.name << ": a time-out is not sent again";
    }
}

// The other entries of the frame keep their own counts over the same loop: a file upload is sent
// at most three times after lost answers (a probe after the first two), a face operation and a
// download once.
TEST_F(WireFaultTest, UploadsFaceOperationsAndDownloadsKeepTheirCounts)
{
    script([] { return RawAction::close(); });
    PartClient<HttpOpsApi> ops(api);
    const auto e = errorOf(ops.uploadAttachment(AttachmentOwner{QStringLiteral("expense"), 4},
                                                QByteArray("scan"), QString(), QStringLiteral("scan.jpg"),
                                                testWriteKey(QStringLiteral("up-1")), QString(),
                                                QStringLiteral("image/jpeg"), std::nullopt));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NETWORK");
    std::set<QString> ids;
    for (const RawRequest &r : sends()) {
        EXPECT_EQ(r.header("Idempotency-Key"), "up-1");
        EXPECT_TRUE(r.body.contains("scan")) << "every send carries the file";
        ids.insert(r.header("X-Request-Id"));
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(sends().size(), 3u);
    EXPECT_EQ(probes(), 2u);

    const std::size_t before = server.requests().size();
    EXPECT_EQ(errorOf(api.faceStatus())->code, "NETWORK");
    EXPECT_EQ(errorOf(api.bytes("/v1/accounting/reports/daily.pdf"))->code, "NETWORK");
    EXPECT_EQ(server.requests().size(), before + 2);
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
        const Json result = awaitTask(client.envelope(
            "POST", "/v1/accounting/money", ApiCall().withKey(testWriteKey(QStringLiteral("key-1")))));
        EXPECT_EQ(result.dump(), R"({"data":{"id":7}})") << cut.name << ": never the cut body";
        ASSERT_EQ(fresh.requests().size(), 2u) << cut.name;
        EXPECT_EQ(fresh.requests()[0].method, "POST") << cut.name;
        EXPECT_EQ(fresh.requests()[1].path(), "/v1/accounting/commands/key-1") << cut.name;
    }
}

// A read whose answer is cut fails as a connection error (after its one silent second try); a write
// without a key whose answer is cut is sent once; a file whose body is cut is never handed over as
// whole.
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

        e = errorOf(client.envelope("POST", "/v1/accounting/customers"));
        ASSERT_TRUE(e) << cut.name;
        EXPECT_EQ(e->code, "NETWORK") << cut.name;
        EXPECT_EQ(fresh.requests().size(), 4u) << cut.name << ": the server took the write; never again";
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
        const Json result = awaitTask(client.envelope(
            "POST", "/v1/accounting/money", ApiCall().withKey(testWriteKey(QStringLiteral("key-1")))));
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

// Bytes made on demand, so the server never holds what it sends: `total` bytes of a JSON array
// ("[1,1,…"), pieces of 64 KiB; in chunks when asked, with the last chunk at the end.
std::function<QByteArray()> generated(qint64 total, bool chunked)
{
    auto sent = std::make_shared<qint64>(0);
    auto ended = std::make_shared<bool>(false);
    // Every piece starts at an even offset, so one pattern serves them all.
    QByteArray pattern = QByteArray(32 * 1024, ' ').replace(' ', ",1");
    return [=]() -> QByteArray {
        if (*sent >= total) {
            if (!chunked || *ended)
                return {};
            *ended = true;
            return "0\r\n\r\n";
        }
        const qint64 n = std::min<qint64>(64 * 1024, total - *sent);
        QByteArray piece = pattern.left(n);
        if (*sent == 0)
            piece[0] = '[';
        *sent += n;
        if (!chunked)
            return piece;
        return QByteArray::number(n, 16) + "\r\n" + piece + "\r\n";
    };
}

// The process's peak resident memory in KiB since the last reset (Linux only).
std::optional<qint64> peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return std::nullopt;
}

bool resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Measures the growth of peak memory while `run` runs; checked against `boundKb` where it can be.
template<class Run> void expectPeakGrowthBelow(qint64 boundKb, const char *what, Run run)
{
    const std::optional<qint64> current = peakRssKb();
    const bool reset = resetPeakRss();
    const std::optional<qint64> before = reset ? peakRssKb() : current;
    run();
    const std::optional<qint64> after = peakRssKb();
    if (!before || !after || !reset) {
        std::printf("[ memory   ] %s: not measurable here\n", what);
        return;
    }
    std::printf("[ memory   ] %s: peak resident %lld KiB, %lld KiB over the start\n", what, qlonglong(*after),
                qlonglong(*after - *before));
    // The sanitizer keeps freed memory in quarantine: only plain builds are held to the bound.
    if (!kSanitized) {
        EXPECT_LT(*after - *before, boundKb) << what;
    }
}

constexpr qint64 kMiB = 1024 * 1024;

// An answer of 64 MiB is never held: the client stops reading at its limit (at the head when the
// length is declared), and the frame fails with a client error, or with the status of an error
// answer. Memory stays bounded by the limit, not by the answer.
TEST_F(WireFaultTest, OversizedAnswersStopAtTheirLimit)
{
    enum class Framing { Length, Chunked, UntilClose };
    struct Case
    {
        const char *name;
        int status;
        Framing framing;
        const char *code;
    };
    const Case cases[] = {
        {"answer with its length", 200, Framing::Length, "ANSWER_TOO_LARGE"},
        {"chunked answer", 200, Framing::Chunked, "ANSWER_TOO_LARGE"},
        {"answer until the close", 200, Framing::UntilClose, "ANSWER_TOO_LARGE"},
        {"error answer with its length", 500, Framing::Length, "HTTP_500"},
        {"chunked error answer", 502, Framing::Chunked, "HTTP_502"},
    };
    const qint64 total = 64 * kMiB;
    for (const Case &c : cases) {
        RawHttpServer fresh;
        FrameHarness client(transport, fresh.baseUrl(), roomyTimings());
        fresh.handler = [&c, total](const RawRequest &) {
            RawAction a;
            a.bytes = "HTTP/1.1 " + QByteArray::number(c.status) + " X\r\nContent-Type: application/json\r\n";
            if (c.framing == Framing::Length)
                a.bytes += "Content-Length: " + QByteArray::number(total) + "\r\n";
            if (c.framing == Framing::Chunked)
                a.bytes += "Transfer-Encoding: chunked\r\n";
            a.bytes += "\r\n";
            a.stream = generated(total, c.framing == Framing::Chunked);
            a.then = c.framing == Framing::UntilClose ? RawAction::Then::Close : RawAction::Then::KeepOpen;
            return a;
        };
        expectPeakGrowthBelow(64 * 1024, c.name, [&] {
            const auto e = errorOf(client.envelope("GET", "/v1/accounting/money"));
            ASSERT_TRUE(e) << c.name;
            EXPECT_EQ(e->code, c.code) << c.name;
        });
        EXPECT_EQ(fresh.requests().size(), 1u) << c.name;
    }
}

// A download's error answer nested far too deeply for any decoder: no crash, the status decides.
TEST_F(WireFaultTest, DeepErrorBodyOnADownload)
{
    const int levels = 100000;
    const QByteArray deep = "{\"error\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
    server.handler = [&deep](const RawRequest &) { return RawAction::answer(500, deep); };
    QTemporaryDir dir;
    EXPECT_EQ(errorOf(api.bytes("/v1/accounting/reports/daily.pdf"))->code, "HTTP_500");
    EXPECT_EQ(errorOf(api.download("/v1/accounting/reports/daily.pdf", dir.filePath("a.pdf"), FileReaders::Usual))->code,
              "HTTP_500");
    EXPECT_EQ(server.requests().size(), 2u);
}

// A file larger than any answer kept in memory streams to disk under its own limit; a file that is
// too large or cut short leaves what was there before.
TEST_F(WireFaultTest, DownloadsStreamToDiskUnderTheirOwnLimit)
{
    // Only the limits under test may end these downloads, however slowly a loaded machine streams
    // 32 MiB, or the 48 MiB before the size limit.
    FrameHarness client(transport, server.baseUrl(), roomyTimings());
    ApiLimits limits;
    limits.answerBytes = kMiB;
    limits.fileBytes = 48 * kMiB;
    client.setLimits(limits);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("export.json"));

    const qint64 size = 32 * kMiB;
    server.handler = [size](const RawRequest &) {
        RawAction a;
        a.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n";
        a.stream = generated(size, false);
        return a;
    };
    expectPeakGrowthBelow(24 * 1024, "32 MiB file to disk", [&] {
        EXPECT_EQ(awaitTask(client.download("/v1/accounting/exports/1/download", path, FileReaders::Usual)), size);
    });
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.size(), size);
        const auto expected = generated(size, false);
        for (QByteArray piece = expected(); !piece.isEmpty(); piece = expected())
            ASSERT_EQ(file.read(piece.size()), piece);
    }

    server.handler = [](const RawRequest &) {
        RawAction a;
        a.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        a.stream = generated(64 * kMiB, true);
        return a;
    };
    EXPECT_EQ(errorOf(client.download("/v1/accounting/exports/1/download", path, FileReaders::Usual))->code, "ANSWER_TOO_LARGE");
    server.handler = [](const RawRequest &) {
        return RawAction::raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n%PDF-1.7",
                              RawAction::Then::Close);
    };
    EXPECT_EQ(errorOf(client.download("/v1/accounting/exports/1/download", path, FileReaders::Usual))->code, "NETWORK");
    EXPECT_EQ(QFileInfo(path).size(), size) << "the earlier file is still whole";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(server.requests().size(), 3u);
}

} // namespace

} // namespace wire_faults_test
