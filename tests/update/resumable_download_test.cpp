/*
 * Drives the resumable download against a scripted transport and a temporary folder, without any
 * network. A test may first write a part file, then queues one reply per expected attempt and
 * calls run(), which waits for the end and returns the failure's text if there was one. The checks
 * look at the Range header of each request, the retry delays, the reported progress and the files
 * left behind. Bodies come from patternBytes, where a byte's value follows from its offset, so a
 * piece joined at the wrong place is noticed. The last test calls the size calculation directly.
 */
#include "update/resumable_download.h"

#include "fake_download.h"
#include "frame_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace resumable_download_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// A failed ASSERT leaves only this helper, not the calling test. The destructor of f closes the
// file, so its bytes are there for the download that follows.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file reads as empty, so tests that care about the difference check QFile::exists as
// well.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ResumableDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        target = QDir(dir.path()).filePath(QStringLiteral("setup.exe"));
        part = ResumableDownload::partPath(target);
    }

    // Runs the download; the failure's text, or none.
    std::optional<std::string> run()
    {
        // Records the requested delay and waits 0 ms instead, so a test can go through the whole
        // schedule at once.
        auto sleep = [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
            waits.push_back(d);
            return QCoro::sleepFor(0ms);
        };
        // Turns the exception of a download that gave up into a value, so a test can compare the
        // outcome with std::nullopt.
        try {
            awaitTask(finished(ResumableDownload::run(transport, QUrl(QStringLiteral("https://updates.test/setup.exe")),
                                                      target, [this](qint64 r, qint64 t) {
                                                          received.push_back(r);
                                                          totals.push_back(t);
                                                      },
                                                      sleep)));
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }

    QString range(std::size_t i) const
    {
        return QString::fromUtf8(transport->requests.at(i).value("range").value_or("<none>"));
    }

    QTemporaryDir dir;
    QString target;
    QString part;
    std::shared_ptr<FakeDownloadTransport> transport = std::make_shared<FakeDownloadTransport>();
    std::vector<std::chrono::milliseconds> waits;
    std::vector<qint64> received;
    std::vector<qint64> totals;
};

// Leaves pieceSize at 1,000, which the progress figures in the tests rely on, and sets no break.
FakeDownloadReply answer(int status, QByteArray body, HttpHeaders headers = {})
{
    FakeDownloadReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

} // namespace

TEST_F(ResumableDownloadTest, PartialFileResumesWith206AndContentRangeTotal)
{
    writeFile(part, patternBytes(1000));
    // The body is the pattern from offset 1,000 on, so part and body together equal
    // patternBytes(5000) only if the body is appended exactly there.
    transport->script.push_back(answer(206, patternBytes(4000, 1000), {{"Content-Range", "bytes 1000-4999/5000"}}));

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(range(0), QStringLiteral("bytes=1000-"));
    EXPECT_EQ(readFile(target), patternBytes(5000));
    EXPECT_FALSE(QFile::exists(part));
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.front(), 5000);
    EXPECT_EQ(received.front(), 2000); // continues at byte 1,000: the first piece ends at 2,000
    EXPECT_EQ(received.back(), 5000);
}

TEST_F(ResumableDownloadTest, ServerIgnoringTheRangeStartsTheFileOver)
{
    // Bytes that do not fit the pattern: had the 200 body been appended or the start kept, the
    // target would differ.
    writeFile(part, QByteArray(1000, 'x'));
    transport->script.push_back(answer(200, patternBytes(5000), {{"Content-Length", "5000"}}));

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(range(0), QStringLiteral("bytes=1000-"));
    EXPECT_EQ(readFile(target), patternBytes(5000));
    EXPECT_EQ(totals.front(), 5000);
    // Progress counts from zero again; with the old 1,000 bytes included the first report would be
    // 2,000.
    EXPECT_EQ(received.front(), 1000);
}

TEST_F(ResumableDownloadTest, NoPartialFileSendsNoRange)
{
    // No length is announced here, and the download still has to accept the body when it ends
    // without an error.
    transport->script.push_back(answer(200, patternBytes(3000)));
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(range(0), QStringLiteral("<none>"));
    EXPECT_EQ(readFile(target), patternBytes(3000));
}

TEST_F(ResumableDownloadTest, BrokenConnectionKeepsThePartAndTheNextAttemptResumes)
{
    FakeDownloadReply cut = answer(200, patternBytes(5000), {{"Content-Length", "5000"}});
    // Two pieces of 1,000 bytes arrive before the transport throws, so the part holds 2,000 bytes.
    cut.breakAfter = 2000;
    transport->script.push_back(cut);
    transport->script.push_back(answer(206, patternBytes(3000, 2000), {{"Content-Range", "bytes 2000-4999/5000"}}));

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(range(1), QStringLiteral("bytes=2000-"));
    EXPECT_EQ(readFile(target), patternBytes(5000));
    // One failure, one wait; the successful second attempt adds none.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{2s});
}

TEST_F(ResumableDownloadTest, FailedAttemptLetsGoOfThePartEvenWhenItsReceiverLivesOn)
{
    // The first attempt's receiver is still held after the break: what it wrote must be on disk and
    // its file closed, or the next attempt finds 0 bytes and truncates the part again.
    transport->keepReceivers = true;
    FakeDownloadReply cut = answer(200, patternBytes(5000), {{"Content-Length", "5000"}});
    cut.breakAfter = 2000;
    transport->script.push_back(cut);
    transport->script.push_back(answer(206, patternBytes(3000, 2000), {{"Content-Range", "bytes 2000-4999/5000"}}));

    EXPECT_EQ(run(), std::nullopt);
    // Checked before range(1) is read, and proves that no third attempt was needed.
    ASSERT_EQ(transport->requests.size(), 2u);
    EXPECT_EQ(range(0), QStringLiteral("<none>"));
    EXPECT_EQ(range(1), QStringLiteral("bytes=2000-"));
    EXPECT_EQ(readFile(target), patternBytes(5000));
    EXPECT_FALSE(QFile::exists(part));
}

TEST_F(ResumableDownloadTest, BodyShorterThanAnnouncedIsNotAcceptedAsTheFile)
{
    // The connection closes "cleanly" after 3,000 of 5,000 bytes: the part is kept and continued.
    transport->script.push_back(answer(200, patternBytes(3000), {{"Content-Length", "5000"}}));
    // Continues at 3,000, the number of bytes that really arrived, and not at the announced 5,000.
    transport->script.push_back(answer(206, patternBytes(2000, 3000), {{"Content-Range", "bytes 3000-4999/5000"}}));

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(range(1), QStringLiteral("bytes=3000-"));
    EXPECT_EQ(readFile(target), patternBytes(5000));
}

TEST_F(ResumableDownloadTest, SixFailuresWaitFiftyFourSecondsThenFail)
{
    // One refusal for each attempt. A seventh attempt would fail too, since an empty script
    // throws, but the request count below would show it.
    for (int i = 0; i < 6; ++i) {
        FakeDownloadReply none;
        none.noAnswer = true;
        transport->script.push_back(none);
    }
    const auto failure = run();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(transport->requests.size(), 6u);
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s, 15s, 25s}));
    std::chrono::milliseconds sum{0};
    for (auto w : waits)
        sum += w;
    // 2 + 4 + 8 + 15 + 25 = 54 seconds, with no wait after the sixth failure.
    EXPECT_EQ(sum, 54s);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ResumableDownloadTest, StatusOutsideSuccessFailsTheAttempt)
{
    transport->script.push_back(answer(503, "busy"));
    // The redirect is treated like any other failed attempt: its address is not taken as the file,
    // and the next request gets the next scripted reply.
    transport->script.push_back(answer(302, {}, {{"Location", "http://elsewhere.test/x.exe"}}));
    transport->script.push_back(answer(200, patternBytes(100)));
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(transport->requests.size(), 3u);
    EXPECT_EQ(readFile(target), patternBytes(100));
}

TEST_F(ResumableDownloadTest, CompletePartAnswered416BecomesTheTarget)
{
    // The answer that completed the part was lost before the rename: the server refuses the range and
    // names the full size, which the part already has.
    writeFile(part, patternBytes(5000));
    transport->script.push_back(answer(416, {}, {{"Content-Range", "bytes */5000"}}));

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(transport->requests.size(), 1u);
    EXPECT_EQ(readFile(target), patternBytes(5000));
    EXPECT_FALSE(QFile::exists(part));
}

TEST_F(ResumableDownloadTest, PartThatDoesNotFitA416IsDeletedAndFetchedAnew)
{
    // 6,000 bytes cannot be the beginning of a 5,000-byte file, so the part is useless whatever it
    // contains.
    writeFile(part, QByteArray(6000, 'x'));
    transport->script.push_back(answer(416, {}, {{"Content-Range", "bytes */5000"}}));
    transport->script.push_back(answer(200, patternBytes(5000), {{"Content-Length", "5000"}}));

    EXPECT_EQ(run(), std::nullopt);
    // No Range on the second request shows that the part was removed before the retry.
    EXPECT_EQ(range(1), QStringLiteral("<none>"));
    EXPECT_EQ(readFile(target), patternBytes(5000));
}

TEST_F(ResumableDownloadTest, RangeFromAnotherOffsetIsRefused)
{
    writeFile(part, patternBytes(1000));
    // The request asked for byte 1,000 but this answer begins at 0; appending it would put the
    // file's start behind the first 1,000 bytes. The attempt fails and the part is given up, so
    // the next one starts from nothing.
    transport->script.push_back(answer(206, patternBytes(5000), {{"Content-Range", "bytes 0-4999/5000"}}));
    transport->script.push_back(answer(200, patternBytes(5000)));

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(range(1), QStringLiteral("<none>"));
    EXPECT_EQ(readFile(target), patternBytes(5000));
}

TEST(ResumableDownloadTotal, FromContentRangeElseLengthElseUnknown)
{
    struct Case
    {
        HttpHeaders headers;
        // Bytes already in the part before this answer.
        qint64 have;
        qint64 total;
    };
    // A total in Content-Range wins over the length. Content-Length covers only the rest, so the
    // part is added: 4,000 + 1,000 = 5,000. With "*" as the total the length is used instead: 10 +
    // 0 = 10. An unreadable or missing length gives 0 for unknown, even when 1,000 bytes are
    // there.
    const std::vector<Case> cases{
        {{{"Content-Range", "bytes 1000-4999/5000"}, {"Content-Length", "4000"}}, 1000, 5000},
        {{{"Content-Length", "5000"}}, 0, 5000},
        {{{"Content-Length", "4000"}}, 1000, 5000},
        {{{"Content-Range", "bytes 0-9/*"}, {"Content-Length", "10"}}, 0, 10},
        {{{"Content-Length", "abc"}}, 0, 0},
        {{}, 1000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResumableDownload::totalSize(c.headers, c.have), c.total);
}

} // namespace resumable_download_test
