// The update service end to end over a real HTTP server on the loopback interface: the installer is
// fetched by the Qt download transport, resumed, restarted, refused and verified.
#include "update/update_service.h"

#include "api/http/http_orv_api.h"
#include "fake_download.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "loopback_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

namespace loopback_update_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// The offer names an https address; the test's server speaks plain HTTP on 127.0.0.1, so the
// address is moved there below the service (the service itself only ever sees https).
class ToLoopback final : public DownloadTransport
{
public:
    ToLoopback(std::shared_ptr<DownloadTransport> inner, QUrl base) : m_inner(std::move(inner)), m_base(std::move(base)) {}

    QCoro::Task<void> get(QUrl url, HttpHeaders headers, std::chrono::milliseconds idle,
                          std::shared_ptr<DownloadReceiver> receiver) override
    {
        QUrl local = m_base;
        local.setPath(url.path());
        return m_inner->get(local, std::move(headers), idle, std::move(receiver));
    }

private:
    std::shared_ptr<DownloadTransport> m_inner;
    QUrl m_base;
};

// Each test sets the switches below, calls check() and then looks at the files, the requests and
// what the seams recorded. Only the configuration answer is faked; the installer itself goes
// through sockets and the real resumable download.
class LoopbackUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // 307,217 bytes, deliberately not a round number of KiB, so the last piece of a transfer
        // is a short one.
        file = patternBytes(300 * 1024 + 17);
        // The offer is built when the request arrives, so it picks up the digest that is only
        // computed further down in SetUp.
        config->handler = [this](const HttpRequest &) {
            Json offer = Json::object({{"version", "1.5.0"},
                                       {"build", 46},
                                       {"url", "https://updates.test/dl/orvanta-setup.exe"},
                                       {"sha256", digest.toStdString()},
                                       {"file_name", "orvanta-setup.exe"}});
            Json body = Json::object();
            body["data"]["apps"]["orvanta"] = offer;
            return FakeReply::json(200, body);
        };
        // Taken from the true file and not from servedBytes(), which is why wrongBytes leads to a
        // mismatch.
        digest = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
        server.handler = [this](const LoopbackRequest &r) { return serve(r); };

        UpdateService::Seams seams;
        auto transport = std::make_shared<ToLoopback>(makeQtDownloadTransport(), server.baseUrl());
        // The lambda holds the transport by shared pointer, so it lives as long as the service
        // keeps this seam.
        seams.download = [this, transport](QUrl url, QString target, ResumableDownload::Progress progress) {
            return ResumableDownload::run(transport, url, target, progress,
                                          [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
                                              // Notes the delay that was asked for and then waits
                                              // 0 ms, so the full retry schedule can be checked
                                              // without spending its time.
                                              waits.push_back(d);
                                              return QCoro::sleepFor(0ms);
                                          });
        };
        seams.installFolder = [this] { return dir.path(); };
        // The service's own pauses are shortened but not recorded; waits holds the download's
        // retry delays alone.
        seams.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { return QCoro::sleepFor(0ms); };
        // No process is launched: the program path is recorded and the start is reported as
        // successful.
        seams.startDetached = [this](const QString &program, const QStringList &) {
            started.push_back(program);
            return true;
        };
        seams.quit = [this](int code) { quits.push_back(code); };
        service = std::make_unique<UpdateService>(api, true, [] { return false; }, seams);
    }

    // Ranges are honoured unless the test says otherwise.
    LoopbackReply serve(const LoopbackRequest &r)
    {
        // Counted before anything is decided, so dropped connections are included.
        ++served;
        // Drops come first, then the 416 answer, then ranges; a test that sets several switches
        // gets them in this order.
        if (dropFirst > 0) {
            --dropFirst;
            return LoopbackReply::drop();
        }
        if (!answer416.isEmpty()) {
            LoopbackReply reply;
            reply.status = 416;
            reply.headers.set("Content-Range", answer416);
            return reply;
        }
        const QString range = r.header("range");
        LoopbackReply reply;
        if (!range.isEmpty() && honourRanges) {
            // Understands only the open form the download sends. For "bytes=102400-" (13
            // characters) it skips 6 and takes 13 - 7 = 6 characters, giving 102400.
            const qint64 from = range.mid(6, range.size() - 7).toLongLong();
            reply.status = 206;
            // The last position is inclusive, hence size - 1: resuming at 102,400 gives "bytes
            // 102400-307216/307217".
            reply.headers.set("Content-Range", QByteArray("bytes ") + QByteArray::number(from) + '-' +
                                                   QByteArray::number(file.size() - 1) + '/' +
                                                   QByteArray::number(file.size()));
            reply.body = servedBytes().mid(from);
        } else {
            reply.status = 200;
            reply.body = servedBytes();
        }
        return reply;
    }

    // The wrong bytes have the right length, so no size check can catch them and only the digest
    // differs.
    QByteArray servedBytes() const { return wrongBytes ? QByteArray(file.size(), 'w') : file; }

    QString target() const { return QDir(dir.path()).filePath(QStringLiteral("orvanta-setup.exe")); }
    QString part() const { return ResumableDownload::partPath(target()); }

    // The file is flushed and closed when f goes out of scope, before the download looks at it.
    void writePart(const QByteArray &bytes)
    {
        QFile f(part());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readTarget() const
    {
        QFile f(target());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // One entry per request in order of arrival; a request without a Range header gives an empty
    // entry.
    QStringList ranges() const
    {
        QStringList out;
        for (const LoopbackRequest &r : server.requests())
            out.push_back(r.header("range"));
        return out;
    }

    void check() { awaitTask(finished(service->check(false))); }

    QTemporaryDir dir;
    QByteArray file;
    QString digest;
    LoopbackServer server;
    std::shared_ptr<FakeTransport> config = std::make_shared<FakeTransport>();
    HttpOrvApi api{config, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    // Declared after the server, the api and the folder, so it is destroyed before them.
    std::unique_ptr<UpdateService> service;

    int served = 0;
    // Number of coming requests whose connection is closed without an answer; serve() counts it
    // down.
    int dropFirst = 0;
    bool honourRanges = true;
    bool wrongBytes = false;
    QByteArray answer416;
    std::vector<std::chrono::milliseconds> waits;
    QStringList started;
    std::vector<int> quits;
};

} // namespace

TEST_F(LoopbackUpdateTest, PartialInstallerResumesWith206AndIsStarted)
{
    writePart(file.first(100 * 1024));
    check();
    // Comparing the whole list also proves that a single request was enough.
    EXPECT_EQ(ranges(), QStringList{QStringLiteral("bytes=102400-")});
    EXPECT_EQ(readTarget(), file);
    EXPECT_FALSE(QFile::exists(part()));
    EXPECT_EQ(started, QStringList{target()});
    EXPECT_EQ(quits, std::vector<int>{0});
}

TEST_F(LoopbackUpdateTest, ServerAnswering200ToARangeRestartsTheFile)
{
    // Filler that differs from the pattern, so any old byte left in front of the new body would
    // show in the comparison.
    writePart(QByteArray(100 * 1024, 'x'));
    honourRanges = false;
    check();
    EXPECT_EQ(readTarget(), file);
    EXPECT_EQ(started.size(), 1);
}

// Qt Network sends a GET once more by itself when the connection closes before an answer, so the
// server may count more requests than the download counts attempts; the waits count the attempts.
TEST_F(LoopbackUpdateTest, DroppedConnectionsAreRetriedWithTheirWaits)
{
    dropFirst = 4;
    check();
    // Four dropped requests and the one that is answered.
    EXPECT_GE(served, 5);
    EXPECT_FALSE(waits.empty());
    // Only the first wait is certain, because a resend by Qt can use up a drop without a new
    // attempt.
    EXPECT_EQ(waits.front(), 2s);
    EXPECT_EQ(readTarget(), file);
    EXPECT_EQ(started.size(), 1);
}

TEST_F(LoopbackUpdateTest, SixFailuresFailTheInstallation)
{
    // Far more than six attempts and their resends can use up, so the server never gets to answer.
    dropFirst = 1000;
    check();
    EXPECT_GE(served, 6);
    // Six attempts have five waits between them; there is none after the last.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s, 15s, 25s}));
    EXPECT_EQ(service->phase(), UpdatePhase::Failed);
    EXPECT_NE(service->error(), QStringLiteral("SHA-256"));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(LoopbackUpdateTest, DigestMismatchDeletesTheDownloadedFile)
{
    wrongBytes = true;
    check();
    EXPECT_EQ(service->phase(), UpdatePhase::Failed);
    EXPECT_EQ(service->error(), QStringLiteral("SHA-256"));
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_FALSE(QFile::exists(part()));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(LoopbackUpdateTest, CompletePartAnswered416IsVerifiedAndStarted)
{
    // The part already has every byte, so the download asks for the range starting at 307,217,
    // just past the end.
    writePart(file);
    answer416 = QByteArray("bytes */") + QByteArray::number(file.size());
    check();
    EXPECT_EQ(served, 1);
    EXPECT_EQ(readTarget(), file);
    EXPECT_EQ(started.size(), 1);
}

TEST_F(LoopbackUpdateTest, CompleteButCorruptPartAnswered416IsDeletedNotKeptForEver)
{
    // The size agrees with the 416 answer, so the part is taken as complete and only the digest
    // check can reject it.
    writePart(QByteArray(file.size(), 'c'));
    answer416 = QByteArray("bytes */") + QByteArray::number(file.size());
    check();
    EXPECT_EQ(service->error(), QStringLiteral("SHA-256"));
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_FALSE(QFile::exists(part()));

    // The next check fetches the file whole and installs it.
    answer416.clear();
    // With the part gone there is nothing to resume, so this request carries no Range and gets a
    // 200 with the full body.
    check();
    EXPECT_EQ(ranges().last(), QString());
    EXPECT_EQ(readTarget(), file);
    EXPECT_EQ(started.size(), 1);
}

} // namespace loopback_update_test
