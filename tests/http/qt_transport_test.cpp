#include "api/http/qt_transport.h"
#include "api/models/session.h"
#include "frame_harness.h"
#include "loopback_server.h"
#include "platform/clock.h"
#include "raw_http_server.h"
#include "write_keys.h"

#include <QCoro/QCoroTimer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <set>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qt_transport_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}


// Roomy limits: a loaded machine must not time out an ordinary loopback request.
ApiTimings loopbackTimings()
{
    ApiTimings t = fastTimings();
    t.defaults = TransportTimeouts{3000ms, 3000ms, 3000ms};
    return t;
}

class LoopbackTest : public ::testing::Test
{
protected:
    LoopbackServer server;
    std::shared_ptr<QtTransport> transport = std::make_shared<QtTransport>();
    FrameHarness api{transport, server.baseUrl(), loopbackTimings()};
    CallbackLog log;

    void SetUp() override
    {
        ASSERT_NE(server.port(), 0);
        log.bind(api);
    }
};

TEST_F(LoopbackTest, HeadersQueryAndBodyReachTheServer)
{
    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(200, parse(R"({"data":{"ok":1}})"));
    };
    api.setToken(QStringLiteral("tok-9"));
    api.setUnlockTicket(QStringLiteral("unl-9"));
    api.setFirmId(12);

    ListQuery q;
    q.search = QStringLiteral("a+b c&d=é");
    q.filters = {{"status", "open"}};
    awaitTask(api.page(QStringLiteral("/v1/accounting/money"), q, [](const Json &row) { return row; }));
    awaitTask(api.envelope(
        "POST", "/v1/accounting/money",
        ApiCall().withBody(parse(R"({"z":1,"a":"ʻ"})")).withKey(testWriteKey(QStringLiteral("k-1")))));

    ASSERT_EQ(server.requests().size(), 2u);
    const LoopbackRequest &get = server.requests()[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.path(), "/v1/accounting/money");
    const QUrlQuery query(get.url);
    EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "a+b c&d=é")
        << "the server reads what was typed";
    EXPECT_TRUE(get.rawQuery().contains(QLatin1String("q=a%2Bb%20c%26d%3D%C3%A9")))
        << get.rawQuery().toStdString();
    EXPECT_TRUE(get.rawQuery().contains(QLatin1String("filter%5Bstatus%5D=open")))
        << get.rawQuery().toStdString();
    EXPECT_EQ(query.queryItemValue("firm_id"), "12");
    EXPECT_EQ(get.header("Accept"), "application/json");
    EXPECT_EQ(get.header("X-App-Version"), "1.4.32+45");
    EXPECT_EQ(get.header("Accept-Language"), "uz");
    EXPECT_EQ(get.header("Authorization"), "Bearer tok-9");
    EXPECT_EQ(get.header("X-Unlock-Ticket"), "unl-9");
    EXPECT_EQ(get.header("X-Request-Id").size(), 36);
    EXPECT_FALSE(get.headers.contains("Idempotency-Key"));
    EXPECT_FALSE(get.headers.contains("Cookie"));

    const LoopbackRequest &post = server.requests()[1];
    EXPECT_EQ(post.method, "POST");
    EXPECT_FALSE(post.url.hasQuery()) << "writes never carry the firm";
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    EXPECT_EQ(post.header("Idempotency-Key"), "k-1");
    EXPECT_EQ(post.body, QByteArray(R"({"z":1,"a":"ʻ"})"));
}

TEST_F(LoopbackTest, InProgressThenDone)
{
    int posts = 0;
    server.handler = [&](const LoopbackRequest &) {
        return ++posts == 1 ? LoopbackReply::json(409, errorBody("IDEMPOTENCY_IN_PROGRESS"))
                            : LoopbackReply::json(201, parse(R"({"data":{"id":5}})"));
    };
    const Json result = awaitTask(api.envelope("POST", "/v1/accounting/money",
                                               ApiCall().withKey(testWriteKey(QStringLiteral("same-key")))));
    EXPECT_EQ(result.dump(), R"({"data":{"id":5}})");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("Idempotency-Key"), "same-key");
    EXPECT_EQ(server.requests()[1].header("Idempotency-Key"), "same-key");
    EXPECT_NE(server.requests()[0].header("X-Request-Id"), server.requests()[1].header("X-Request-Id"));
}

TEST_F(LoopbackTest, PendingApproval)
{
    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(
            202,
            parse(R"({"data":{"status":"pending_approval","approval_id":31,"approval":{"kind":"refund"}}})"));
    };
    try {
        awaitTask(api.envelope("POST", "/v1/accounting/refunds",
                               ApiCall().withKey(testWriteKey(QStringLiteral("k")))));
        ADD_FAILURE() << "no PendingApproval";
    } catch (const PendingApproval &p) {
        EXPECT_EQ(p.id, 31);
        EXPECT_EQ(p.kind, "refund");
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(LoopbackTest, ReceiveTimeoutThenTheProbeSettlesTheWrite)
{
    ApiTimings t = loopbackTimings();
    t.defaults.receive = 150ms;
    FrameHarness quick(transport, server.baseUrl(), t);
    server.handler = [](const LoopbackRequest &r) {
        if (r.method == "POST")
            return LoopbackReply::hold();
        return LoopbackReply::json(
            200, parse(R"({"data":{"status":"succeeded","response_status":201,"data":{"id":77}}})"));
    };
    const Json result = awaitTask(quick.envelope("POST", "/v1/accounting/money",
                                                 ApiCall().withKey(testWriteKey(QStringLiteral("k-77")))));
    EXPECT_EQ(result.dump(), R"({"data":{"id":77}})");
    ASSERT_EQ(server.requests().size(), 2u) << "the write was not sent again";
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(server.requests()[1].path(), "/v1/accounting/commands/k-77");
}

TEST_F(LoopbackTest, MultipartUpload)
{
    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(201, parse(R"({"data":{"id":1}})"));
    };
    const QByteArray pdf("%PDF-1.4\n\x00\xff binary", 18);
    MultipartForm form{{QStringLiteral("file"), pdf, QStringLiteral("akt \"1\".pdf"), "application/pdf"},
                       {QStringLiteral("comment"), QByteArray("izoh"), QString(), QByteArray()}};
    awaitTask(api.envelope("POST", "/v1/accounting/expenses/4/attachments", ApiCall().withMultipart(form)));

    ASSERT_EQ(server.requests().size(), 1u);
    const LoopbackRequest &r = server.requests()[0];
    EXPECT_TRUE(r.header("Content-Type").startsWith(QLatin1String("multipart/form-data; boundary=")))
        << r.header("Content-Type").toStdString();
    EXPECT_TRUE(
        r.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"akt %221%22.pdf\""));
    EXPECT_TRUE(r.body.contains("Content-Type: application/pdf"));
    EXPECT_TRUE(r.body.contains(pdf));
    EXPECT_TRUE(r.body.contains("Content-Disposition: form-data; name=\"comment\"\r\n\r\nizoh"));
}

TEST_F(LoopbackTest, ByteDownload)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    server.handler = [&](const LoopbackRequest &) {
        LoopbackReply r;
        r.headers.set("Content-Type", QByteArray("application/pdf"));
        r.body = all;
        return r;
    };
    api.setFirmId(2);
    EXPECT_EQ(awaitTask(api.bytes("/v1/accounting/reports/daily.pdf")), all);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Accept"), "*/*");
    EXPECT_EQ(server.requests()[0].rawQuery(), "firm_id=2");

    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(409, errorBody("EXPORT_NOT_READY"));
    };
    const auto e = errorOf(api.bytes("/v1/accounting/exports/3/file"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "EXPORT_NOT_READY");
}

TEST_F(LoopbackTest, ParallelFaceRequiredShareOnePromptAndReplayBoth)
{
    int prompts = 0;
    api.setOnFaceRequired([&prompts](FaceRequirement) -> QCoro::Task<std::optional<FaceTicket>> {
        ++prompts;
        return [](QDateTime now) -> QCoro::Task<std::optional<FaceTicket>> {
            co_await QCoro::sleepFor(20ms);
            co_return FaceTicket{QStringLiteral("T1"), now.addSecs(300)};
        }(Clock::current().now());
    });
    server.handler = [](const LoopbackRequest &r) {
        if (r.header("X-Face-Ticket") == "T1")
            return LoopbackReply::json(200, parse(R"({"data":{"ok":true}})"));
        return LoopbackReply::json(428, errorBody("FACE_REQUIRED"));
    };
    MultipartForm form{
        {QStringLiteral("file"), QByteArray("scan-bytes"), QStringLiteral("scan.jpg"), "image/jpeg"}};
    auto upload = api.envelope("POST", "/v1/accounting/money/9/attachments",
                               ApiCall().withMultipart(form).withKey(testWriteKey(QStringLiteral("up-1"))));
    auto read = api.envelope("GET", "/v1/accounting/payroll");
    EXPECT_EQ(awaitTask(std::move(upload)).dump(), R"({"data":{"ok":true}})");
    EXPECT_EQ(awaitTask(std::move(read)).dump(), R"({"data":{"ok":true}})");

    EXPECT_EQ(prompts, 1);
    ASSERT_EQ(server.requests().size(), 4u);
    int uploads = 0;
    std::set<QString> ids;
    for (const LoopbackRequest &r : server.requests()) {
        ids.insert(r.header("X-Request-Id"));
        if (r.method == "POST") {
            ++uploads;
            EXPECT_TRUE(r.body.contains("scan-bytes")) << "a fresh copy of the form on the replay";
            EXPECT_EQ(r.header("Idempotency-Key"), "up-1");
        }
    }
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(ids.size(), 4u);
}

TEST_F(LoopbackTest, RedirectsAreNeverFollowed)
{
    LoopbackServer other;
    other.handler = [](const LoopbackRequest &) { return LoopbackReply::json(200, Json::object()); };
    const QByteArray elsewhere = other.baseUrl().toEncoded() + "/v1/accounting/money";
    server.handler = [&](const LoopbackRequest &) {
        LoopbackReply r;
        r.status = 302;
        r.headers.set("Location", elsewhere);
        return r;
    };
    api.setToken(QStringLiteral("secret-token"));
    api.setUnlockTicket(QStringLiteral("secret-ticket"));
    const auto e = errorOf(api.envelope("GET", "/v1/accounting/money"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "HTTP_302");
    EXPECT_EQ(e->status, 302);
    EXPECT_TRUE(other.requests().empty()) << "the token never travelled to another origin";
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(LoopbackTest, EveryStatusUpTo599IsAnAnswer)
{
    struct Case
    {
        int status;
        QByteArray body;
        const char *code; // null: success
        bool online;
    };
    const Case cases[] = {
        {503, "<html>maintenance</html>", "HTTP_503", true},
        {404, "", "NOT_FOUND", true},
        {204, "", nullptr, true},
        {599, "{}", "HTTP_599", true},
        {600, "{}", "NETWORK", false},
    };
    for (const Case &c : cases) {
        server.handler = [&](const LoopbackRequest &) {
            LoopbackReply r;
            r.status = c.status;
            r.body = c.body;
            return r;
        };
        log.online.clear();
        const auto e = errorOf(api.envelope("POST", "/v1/x"));
        if (c.code) {
            ASSERT_TRUE(e) << c.status;
            EXPECT_EQ(e->code, c.code) << c.status;
        } else {
            EXPECT_FALSE(e) << c.status;
        }
        EXPECT_EQ(log.online, std::vector<bool>{c.online}) << c.status;
    }
}

TEST_F(LoopbackTest, ConnectionFailures)
{
    // A dropped connection: a read without a key is tried once more at once.
    server.handler = [](const LoopbackRequest &) { return LoopbackReply::drop(); };
    auto e = errorOf(api.envelope("GET", "/v1/x"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NETWORK");
    EXPECT_EQ(server.requests().size(), 2u) << "sent again by the frame, and only by it";
    EXPECT_EQ(log.online, std::vector<bool>{false});

    // Nobody listens.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    QUrl closed = server.baseUrl();
    closed.setPort(closedPort);
    FrameHarness nowhere(transport, closed, loopbackTimings());
    e = errorOf(nowhere.envelope("GET", "/v1/x"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NETWORK");
}

// The send limit: a server that accepts the connection but never reads the body.
TEST(QtTransportTimeouts, SendStallsOnAServerThatDoesNotRead)
{
    QTcpServer deaf;
    ASSERT_TRUE(deaf.listen(QHostAddress::LocalHost, 0));
    std::vector<QTcpSocket *> held;
    QObject::connect(&deaf, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = deaf.nextPendingConnection()) {
            s->setReadBufferSize(1);
            s->setParent(&deaf);
            held.push_back(s);
        }
    });
    QtTransport transport;
    HttpRequest r;
    r.method = "POST";
    r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/v1/upload").arg(deaf.serverPort()));
    r.body = QByteArray(64 * 1024 * 1024, 'x');
    r.timeouts = TransportTimeouts{2000ms, 200ms, 2000ms};
    try {
        awaitTask(transport.send(r));
        ADD_FAILURE() << "the send finished";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.kind(), TransportFailure::SendTimeout) << e.what();
    }
}

TEST(QtTransportTimeouts, ReceiveLimitIsAnIdleLimit)
{
    LoopbackServer server;
    server.handler = [](const LoopbackRequest &r) {
        LoopbackReply reply = LoopbackReply::json(200, Json::object());
        reply.delay = r.path() == QLatin1String("/slow") ? 600ms : 50ms;
        return reply;
    };
    QtTransport transport;
    HttpRequest r;
    r.url = server.baseUrl().resolved(QUrl(QStringLiteral("/slow")));
    r.timeouts = TransportTimeouts{2000ms, 2000ms, 200ms};
    try {
        awaitTask(transport.send(r));
        ADD_FAILURE() << "answered";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.kind(), TransportFailure::ReceiveTimeout) << e.what();
    }
    r.url = server.baseUrl().resolved(QUrl(QStringLiteral("/quick")));
    EXPECT_EQ(awaitTask(transport.send(r)).status, 200);
}

// A request in flight when its client is closed ends (here by its receive limit) with NETWORK, and
// touches nothing of the closed client.
TEST(QtTransportLifetime, ClosingTheClientEndsItsRequests)
{
    LoopbackServer server;
    server.handler = [](const LoopbackRequest &) { return LoopbackReply::hold(); };
    ApiTimings t = loopbackTimings();
    t.defaults.receive = 300ms;
    auto api = std::make_unique<HttpOrvApi>(std::make_shared<QtTransport>(), server.baseUrl(), t);
    int online = 0;
    api->onOnline = [&](bool) { ++online; };
    auto pending = [](HttpOrvApi *client) -> QCoro::Task<CommandStatus> {
        co_return co_await client->commandStatus(QStringLiteral("k"));
    }(api.get());
    QTimer::singleShot(50ms, [&] { api.reset(); });
    const auto e = errorOf(std::move(pending));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NETWORK");
    EXPECT_EQ(online, 0) << "no callback of a closed client fires";
}

// The connect limit: a listening socket whose accept queue is full leaves new connections unanswered
// (Linux drops their SYN), so connecting hangs as it does towards an unreachable host.
TEST(QtTransportTimeouts, ConnectHangsOnAFullAcceptQueue)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    const quint16 port = ntohs(addr.sin_port);

    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 2; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, port);
        fillers.back()->waitForConnected(50);
    }

    QtTransport transport;
    HttpRequest r;
    r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/v1/x").arg(port));
    r.timeouts = TransportTimeouts{200ms, 2000ms, 2000ms};
    try {
        awaitTask(transport.send(r));
        ADD_FAILURE() << "connected";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.kind(), TransportFailure::ConnectTimeout) << e.what();
    }
    fillers.clear();
    ::close(fd);
}

// At most six requests to one origin are on the wire at once; the others wait for a turn, and
// their clocks start only when they go.
TEST(QtTransportTurns, SixAtATimePerOrigin)
{
    RawHttpServer server;
    server.handler = [](const RawRequest &) { return RawAction::hold(); };
    auto transport = std::make_shared<QtTransport>();
    HttpRequest r;
    r.url = server.baseUrl().resolved(QUrl(QStringLiteral("/v1/x")));
    r.timeouts = TransportTimeouts{2000ms, 2000ms, 200ms};
    std::vector<QCoro::Task<HttpResponse>> sends;
    for (int i = 0; i < 8; ++i)
        sends.push_back(transport->send(r));
    awaitTask(finished(QCoro::sleepFor(100ms)));
    EXPECT_EQ(server.requests().size(), 6u);
    for (auto &send : sends) {
        try {
            awaitTask(std::move(send));
            ADD_FAILURE() << "answered";
        } catch (const TransportError &e) {
            EXPECT_EQ(e.kind(), TransportFailure::ReceiveTimeout) << "a waiting turn is not a time-out";
        }
    }
    EXPECT_EQ(server.requests().size(), 8u);
}

// HTTPS: a certificate the system does not trust ends the request before anything is sent; a
// trusted one carries requests on one kept connection.
TEST(QtTransportTls, UntrustedCertificatesAreRefused)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS here";
    // A self-signed certificate for localhost and 127.0.0.1, made for this test only.
    const QByteArray certPem = "-----BEGIN CERTIFICATE-----\n"
                               "MIIBmzCCAUGgAwIBAgIUfBStqhs8LR6JJqzIwNabYQqSXfkwCgYIKoZIzj0EAwIw\n"
                               "FDESMBAGA1UEAwwJbG9jYWxob3N0MCAXDTI2MTIxNDE5MDg0OVoYDzIxMjYxMTIw\n"
                               "MTkwODQ5WjAUMRIwEAYDVQQDDAlsb2NhbGhvc3QwWTATBgcqhkjOPQIBBggqhkjO\n"
                               "PQMBBwNCAAQQ0wrGAYRmCfGRNIFOBcGWhgdKD7vEsvygX4Bu8mEjf7bxE6Tu83AB\n"
                               "fybBvku0z2zkcbMgF3tMnNvufgcJxMFno28wbTAdBgNVHQ4EFgQU/GF9tpxuafC4\n"
                               "OI1+dkUFpeItL34wHwYDVR0jBBgwFoAU/GF9tpxuafC4OI1+dkUFpeItL34wGgYD\n"
                               "VR0RBBMwEYIJbG9jYWxob3N0hwR/AAABMA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZI\n"
                               "zj0EAwIDSAAwRQIgLRLZllksBTJJmTA+rJLNN06hq5XjsIuWRbt/BFA+7AwCIQCX\n"
                               "ZsV0ZxpjeD+CPFAoMubwZLduZ1dwGhA/ywva162deA==\n"
                               "-----END CERTIFICATE-----\n";
    const QByteArray keyPem = "-----BEGIN PRIVATE KEY-----\n"
                              "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgDDuqiZig47dP+FWi\n"
                              "s+rUiBBQkZnzoiKGhXWeyXlrPMahRANCAAQQ0wrGAYRmCfGRNIFOBcGWhgdKD7vE\n"
                              "svygX4Bu8mEjf7bxE6Tu83ABfybBvku0z2zkcbMgF3tMnNvufgcJxMFn\n"
                              "-----END PRIVATE KEY-----\n";
    const QSslCertificate cert(certPem);
    ASSERT_FALSE(cert.isNull());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(cert);
    tls.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    RawHttpServer server(tls);
    server.handler = [](const RawRequest &) { return RawAction::answer(200, R"({"ok":1})"); };

    QtTransport transport;
    HttpRequest r;
    r.url = server.baseUrl().resolved(QUrl(QStringLiteral("/v1/x")));
    r.timeouts = TransportTimeouts{3000ms, 3000ms, 3000ms};
    try {
        awaitTask(transport.send(r));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.kind(), TransportFailure::BadCertificate) << e.what();
    }
    EXPECT_TRUE(server.requests().empty());

    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(cert);
    QSslConfiguration::setDefaultConfiguration(trusting);
    for (const char *host : {"127.0.0.1", "localhost"}) {
        QUrl url = r.url;
        url.setHost(QString::fromLatin1(host));
        r.url = url;
        EXPECT_EQ(awaitTask(transport.send(r)).body, R"({"ok":1})") << host;
        EXPECT_EQ(awaitTask(transport.send(r)).status, 200) << host;
    }
    // Over TLS too, a connection that ends after the server took the request says so.
    server.handler = [](const RawRequest &) { return RawAction::close(); };
    HttpRequest post = r;
    post.method = "POST";
    post.body = "{}";
    try {
        awaitTask(transport.send(post));
        ADD_FAILURE() << "answered";
    } catch (const TransportError &e) {
        EXPECT_EQ(e.kind(), TransportFailure::ConnectionLost) << e.what();
    }
    QSslConfiguration::setDefaultConfiguration(before);
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(server.connections(), 2) << "one kept connection per host name";
}

} // namespace

} // namespace qt_transport_test
