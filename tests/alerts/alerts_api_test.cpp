/*
 * Follows an alert's audio from its address to a file on disk, in two layers that meet at
 * AudioFetch: a body, or nullopt for a refusal. The first test gives the adapter a canned fetch,
 * so address filtering, the WAV check and the saved file are examined without a network. The other
 * two run QtAudioFetch against loopback servers to pin its request headers, its handling of error
 * statuses and the byte cap.
 */
#include "alert_fakes.h"
#include "loopback_server.h"
#include "raw_http_server.h"
#include "scripted_orv_api.h"
#include "services/alerts/alerts_api.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace alerts_api_test {

using namespace orv;
using namespace orv::test;

namespace {

// Answers every download with one body and remembers the addresses asked.
class FixedFetch final : public AudioFetch
{
public:
    FixedFetch(std::optional<QByteArray> body, std::shared_ptr<QList<QUrl>> asked)
        : m_body(std::move(body))
        , m_asked(std::move(asked))
    {}
    // Records the address before looking at the cap, so a refused download still counts as asked.
    // A body of exactly cap bytes passes; one byte more gives nullopt.
    QCoro::Task<std::optional<QByteArray>> get(QUrl url, qint64 cap) override
    {
        m_asked->push_back(url);
        if (m_body && m_body->size() > cap)
            co_return std::nullopt;
        co_return m_body;
    }

private:
    std::optional<QByteArray> m_body;
    // Shared with the test, because the adapter takes ownership of the fetch through a unique_ptr
    // and the test still has to read the list afterwards.
    std::shared_ptr<QList<QUrl>> m_asked;
};

// Takes at most 44 bytes from the ring sound and pads with 0x01 up to the size asked. wavOf(45) is
// thus a header with one byte of sound, and wavOf(44) a header with none. The header bytes are
// copied unchanged, so the lengths inside it do not follow totalBytes.
QByteArray wavOf(int totalBytes)
{
    QByteArray b = buildRingWav().left(std::min(totalBytes, 44));
    return b + QByteArray(std::max(0, totalBytes - 44), '\x01');
}

struct ApiRig
{
    QTemporaryDir dir;
    // QTemporaryDir creates only its own root, so "me/alerts" does not exist when a case starts.
    // The initializer reads dir, which therefore has to stay declared before folder.
    QString folder = QDir::toNativeSeparators(dir.filePath(QStringLiteral("me/alerts")));
    std::shared_ptr<QList<QUrl>> asked = std::make_shared<QList<QUrl>>();
    ScriptedOrvApi server;
};

} // namespace

TEST(AlertAudioDownload, KeepsOnlyHttpsWavWithSound)
{
    struct Case
    {
        const char *name;
        std::optional<QString> url;
        std::optional<QByteArray> body;
        bool kept;
        // False means the fetch must not be called at all: the address has to be turned down
        // before any download starts.
        bool asked;
    };
    const QString good = QStringLiteral("https://cdn.example.uz/a/77.wav?sig=x");
    const Case cases[] = {
        {"45 bytes of RIFF WAVE", good, wavOf(45), true, true},
        {"a long message", good, wavOf(200000), true, true},
        {"a bare 44-byte header", good, wavOf(44), false, true},
        {"not a WAV file", good, QByteArray("<html>signed url expired</html>").repeated(4), false, true},
        {"download failed", good, std::nullopt, false, true},
        {"no address", std::nullopt, wavOf(100), false, false},
        {"plain http", QStringLiteral("http://cdn.example.uz/a.wav"), wavOf(100), false, false},
        {"a relative address", QStringLiteral("/v1/alerts/77.wav"), wavOf(100), false, false},
        {"a local file", QStringLiteral("file:///etc/passwd"), wavOf(100), false, false},
        {"https without a host", QStringLiteral("https:///a.wav"), wavOf(100), false, false},
    };
    for (const Case &c : cases) {
        // A new rig for each case, so neither a file nor an address left by an earlier row can
        // satisfy a later one.
        ApiRig rig;
        OrvAlertsAdapter api(rig.server, rig.folder, std::make_unique<FixedFetch>(c.body, rig.asked));
        const std::optional<QString> path = QCoro::waitFor(api.downloadAudio(alertCall(77, c.url)));
        EXPECT_EQ(path.has_value(), c.kept) << c.name;
        EXPECT_EQ(!rig.asked->isEmpty(), c.asked) << c.name;
        if (c.asked) {
            EXPECT_EQ(rig.asked->first(), QUrl(*c.url)) << c.name << ": the address goes out as given";
        }
        if (!path)
            continue;
        EXPECT_EQ(*path, QDir::toNativeSeparators(QDir(rig.folder).filePath(QStringLiteral("alert-577.wav"))))
            << c.name;
        QFile f(*path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(f.readAll(), *c.body) << c.name;
        // The mask keeps just the read bits of group and others, so zero means that neither may
        // read the file. The folder is held to the same rule.
        EXPECT_EQ(QFile::permissions(*path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << c.name;
        EXPECT_EQ(QFile::permissions(rig.folder) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
            << c.name;
    }
}

TEST(AlertAudioDownload, PlainGetWithoutOurHeadersAndWithinTheCap)
{
    LoopbackServer server;
    // Exactly as long as the 4000-byte cap passed below, which pins the cap as inclusive; the 5000
    // bytes of "/big" go over it.
    const QByteArray wav = wavOf(4000);
    // "/gone" sends the good WAV with status 404, so the status alone can be the reason for its
    // refusal.
    server.handler = [&](const LoopbackRequest &r) {
        LoopbackReply reply;
        if (r.path() == QLatin1String("/big"))
            reply.body = QByteArray(5000, 'x');
        else if (r.path() == QLatin1String("/gone"))
            reply.status = 404, reply.body = wav;
        else
            reply.body = wav;
        return reply;
    };
    QtAudioFetch fetch;
    const QUrl base = server.baseUrl();
    EXPECT_EQ(QCoro::waitFor(fetch.get(base.resolved(QUrl(QStringLiteral("/a.wav"))), 4000)), wav);
    EXPECT_EQ(QCoro::waitFor(fetch.get(base.resolved(QUrl(QStringLiteral("/big"))), 4000)), std::nullopt)
        << "a body over the cap is refused";
    EXPECT_EQ(QCoro::waitFor(fetch.get(base.resolved(QUrl(QStringLiteral("/gone"))), 4000)), std::nullopt)
        << "a refusal is no audio, whatever its body";
    // Without this the header loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(server.requests().empty());
    for (const LoopbackRequest &r : server.requests()) {
        EXPECT_FALSE(r.headers.contains("Authorization"));
        EXPECT_FALSE(r.headers.contains("X-Unlock-Ticket"));
        EXPECT_FALSE(r.headers.contains("X-Client-Version"));
    }
}

// An answer that never ends, at loopback speed, with and without a declared length: the download stops
// reading at the cap, so the server never gets to send much more than the cap, whatever it has.
TEST(AlertAudioDownload, AnEndlessAnswerStopsAtTheCap)
{
    constexpr qint64 kCap = 4 * 1024 * 1024;
    // Socket buffers on both sides and the reply's own buffer are all that may lie beyond the cap.
    constexpr qint64 kSlack = 24 * 1024 * 1024;
    for (const bool chunked : {true, false}) {
        RawHttpServer server;
        // Counts the payload handed out, without chunk framing. The lambdas hold copies of the
        // pointer, so they and the final check see one count.
        auto sent = std::make_shared<qint64>(0);
        server.handler = [sent, chunked](const RawRequest &) {
            RawAction a;
            a.bytes = chunked ? QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                              : QByteArray("HTTP/1.1 200 OK\r\n\r\n");
            const QByteArray piece(64 * 1024, '\x01');
            a.stream = [sent, chunked, piece]() -> QByteArray {
                // A bound far past anything the client may read, so a runaway read still ends.
                if (*sent > qint64(2) * 1024 * 1024 * 1024)
                    return {};
                *sent += piece.size();
                // A chunk is its size in hex, a line break, the data and another line break: 65536
                // bytes go out under the size "10000". Without chunking the raw piece is sent and
                // the body ends only with the connection.
                return chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece;
            };
            a.then = RawAction::Then::Close;
            return a;
        };
        QtAudioFetch fetch;
        const auto got = QCoro::waitFor(fetch.get(server.baseUrl().resolved(QUrl(QStringLiteral("/a.wav"))), kCap));
        EXPECT_EQ(got, std::nullopt) << (chunked ? "chunked" : "until the close");
        // The limit is 4 + 24 = 28 MiB, far below the 2 GiB on offer, so a client that read
        // everything and only then checked the size would fail here.
        EXPECT_LT(*sent, kCap + kSlack) << (chunked ? "chunked" : "until the close");
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

} // namespace alerts_api_test
