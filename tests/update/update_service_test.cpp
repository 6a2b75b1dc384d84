/*
 * Tests the update service's decisions, with its configuration answer, download, sleep, process
 * start and quit all replaced by recording fakes. SetUp prepares a valid offer, a test changes the
 * offer or the switches, make() builds the service, and check() runs one check to its end. The
 * configuration handler and the seams read the fixture's fields when they are called, so a test
 * can also change them between two checks. The fake download writes a real file into a temporary
 * folder, because the service computes the digest from disk. Results are read from the recorded
 * phases, sleeps, starts and quits.
 */
#include "update/update_service.h"

#include "api/http/http_orv_api.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "gate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

namespace update_service_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// 13 + 5,001 = 5,014 bytes. The even length lets the fake download report exactly half, 2,507
// bytes, as progress 0.5.
const QByteArray kInstaller = QByteArray("MZ-installer-") + QByteArray(5001, 'i');

// The update service over a scripted configuration answer and fake machine seams.
class UpdateServiceTest : public ::testing::Test
{
protected:
    // Also called again inside the table tests to restore a valid offer for each case; it does not
    // clear the recorded lists.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Looks at configFailure and offer on every request, so a change made after make() takes
        // effect at the next check.
        transport->handler = [this](const HttpRequest &r) {
            if (r.url.path() != u"/v1/app/config")
                return FakeReply::json(404, Json::object());
            if (configFailure)
                return FakeReply::fail(TransportFailure::ConnectionError);
            // With a null offer the answer is still a valid 200, only without an entry for the
            // app.
            Json data = Json::object();
            if (!offer.is_null())
                data["apps"]["orvanta"] = offer;
            Json body = Json::object();
            body["data"] = data;
            return FakeReply::json(200, body);
        };
        // The digest is given in upper case on purpose: the normal installation passes only if the
        // comparison ignores case.
        offer = Json::object({{"version", "1.5.0"},
                              {"build", 46},
                              {"url", "https://updates.test/orvanta-setup.exe"},
                              {"sha256", sha256Hex(kInstaller).toUpper().toStdString()},
                              {"file_name", "orvanta-setup.exe"}});
    }

    // Builds a new service and replaces any earlier one, so each table case starts from a fresh
    // phase. Only the configuration handler has to be in place before; the rest is read later.
    UpdateService &make(bool autoInstall = true)
    {
        UpdateService::Seams seams;
        seams.download = [this](QUrl url, QString target, ResumableDownload::Progress progress) {
            return download(std::move(url), std::move(target), std::move(progress));
        };
        seams.installFolder = [this] { return dir.path(); };
        // Records the polling waits for a busy user and the short pause around the installer start
        // in one list, in order.
        seams.sleep = [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
            sleeps.push_back(d);
            return QCoro::sleepFor(0ms);
        };
        seams.startDetached = [this](const QString &program, const QStringList &args) {
            // Program and arguments are joined into one string so a test can compare the whole
            // command line.
            started.push_back(program + QStringLiteral(" ") + args.join(u' '));
            if (onStart)
                onStart();
            return startWorks;
        };
        seams.quit = [this](int code) { quits.push_back(code); };
        service = std::make_unique<UpdateService>(api, autoInstall, [this] { return busy(); }, seams);
        QObject::connect(service.get(), &UpdateService::changed, [this] {
            const QString code = updatePhaseCode(service->phase());
            // The signal can come several times within one phase, for example on progress, so only
            // a change of phase adds an entry.
            if (phases.isEmpty() || phases.back() != code)
                phases.push_back(code);
        });
        return *service;
    }

    // Stands in for the resumable download. The parameters are taken by value because the
    // coroutine may be suspended at the gate long after its caller's arguments are gone.
    QCoro::Task<void> download(QUrl url, QString target, ResumableDownload::Progress progress)
    {
        // Recorded before the gate, so a test can tell that the download has begun while it is
        // still held.
        downloads.push_back(target);
        urls.push_back(url);
        if (hold)
            co_await hold->wait();
        progress(kInstaller.size() / 2, kInstaller.size());
        // Read back from the service right after the report, which shows that progress is taken
        // over at once.
        progressSeen.push_back(service->progress());
        // A local of the coroutine, so it is closed when the body ends and before the waiting
        // service goes on to read the file.
        QFile f(target);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write");
        // A null downloadBytes means the genuine installer; any other value is written in its
        // place.
        f.write(downloadBytes.isNull() ? kInstaller : downloadBytes);
        progress(kInstaller.size(), kInstaller.size());
        progressSeen.push_back(service->progress());
    }

    // Each call uses up one scripted answer. Once the list is empty the user counts as free, so
    // tests that set nothing never wait.
    bool busy()
    {
        ++busyTests;
        if (busyAnswers.empty())
            return false;
        const bool b = busyAnswers.front();
        busyAnswers.erase(busyAnswers.begin());
        return b;
    }

    void check(bool manual = false) { awaitTask(finished(service->check(manual))); }

    QString target() const { return QDir(dir.path()).filePath(QStringLiteral("orvanta-setup.exe")); }

    QTemporaryDir dir;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    HttpOrvApi api{transport, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    Json offer;
    bool configFailure = false;
    std::unique_ptr<UpdateService> service;

    // Not owned; the gate belongs to the test, which has to open it before waiting for the check
    // to end.
    Gate *hold = nullptr;
    QByteArray downloadBytes;
    std::vector<bool> busyAnswers;
    int busyTests = 0;
    bool startWorks = true;
    std::function<void()> onStart;

    QStringList phases;
    QStringList downloads;
    std::vector<QUrl> urls;
    std::vector<double> progressSeen;
    std::vector<std::chrono::milliseconds> sleeps;
    QStringList started;
    std::vector<int> quits;
};

} // namespace

TEST_F(UpdateServiceTest, NewerBuildIsDownloadedVerifiedStartedSilentlyAndTheAppEnds)
{
    make();
    check();

    // No "waiting" appears, since busy() answers false throughout.
    EXPECT_EQ(phases, (QStringList{"available", "downloading", "verifying", "installing"}));
    EXPECT_EQ(downloads, QStringList{target()});
    EXPECT_EQ(urls.at(0), QUrl(QStringLiteral("https://updates.test/orvanta-setup.exe")));
    EXPECT_EQ(progressSeen, (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(started, QStringList{target() + QStringLiteral(" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART")});
    // The single sleep belongs to the installer start; with a free user there is no polling.
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{700ms});
    EXPECT_EQ(quits, std::vector<int>{0});
    EXPECT_EQ(service->installerPath(), target());
    EXPECT_TRUE(service->lastChecked().has_value());
    EXPECT_FALSE(service->checking());
}

TEST_F(UpdateServiceTest, OffersTheServiceCannotInstallEndInTheRightPhase)
{
    struct Case
    {
        const char *name;
        std::function<void(Json &)> edit;
        const char *phase;
    };
    const std::vector<Case> cases{
        {"build 45 is ours", [](Json &o) { o["build"] = 45; }, "upToDate"},
        {"no offer", [](Json &o) { o = nullptr; }, "upToDate"},
        {"no url", [](Json &o) { o["url"] = ""; }, "manualOnly"},
        {"63-digit digest", [](Json &o) { o["sha256"] = o["sha256"].get<std::string>().substr(1); }, "manualOnly"},
        {"digest of non-hex", [](Json &o) { o["sha256"] = std::string(64, 'z'); }, "manualOnly"},
        {"msi package", [](Json &o) { o["file_ext"] = "msi"; }, "manualOnly"},
        {"plain http address", [](Json &o) { o["url"] = "http://updates.test/orvanta-setup.exe"; }, "manualOnly"},
        {"file address", [](Json &o) { o["url"] = "file:///tmp/orvanta-setup.exe"; }, "manualOnly"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Brings back the valid offer that the previous case has edited, so each case differs from
        // it in one point only.
        SetUp();
        phases.clear();
        downloads.clear();
        c.edit(offer);
        make();
        check();
        EXPECT_EQ(updatePhaseCode(service->phase()), QString::fromLatin1(c.phase));
        // An offer that cannot be installed must be sorted out before anything is fetched, not
        // after a failed download.
        EXPECT_TRUE(downloads.isEmpty());
        EXPECT_TRUE(started.isEmpty());
    }
}

TEST_F(UpdateServiceTest, KindIsTakenInLowerCaseAndUnusableNamesGetTheDefaultName)
{
    struct Case
    {
        const char *name;
        Json fileName;
        Json version;
        int build;
        const char *stored;
    };
    // Only the extension is put in lower case; the rest of the name stays. A name with a path in
    // it is not used at all: the default name takes the version, or the build number when the
    // version is empty too, as in ORVENTA-setup-47.exe.
    const std::vector<Case> cases{
        {"upper-case EXE", "ORVANTA-SETUP.EXE", "1.5.0", 46, "ORVANTA-SETUP.exe"},
        {"no usable name", "../evil.exe", "1.5.0", 46, "ORVENTA-setup-1.5.0.exe"},
        {"no name, no version", "", "", 47, "ORVENTA-setup-47.exe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Cleared for each case, because the size check below expects exactly one download.
        downloads.clear();
        offer["file_name"] = c.fileName;
        offer["version"] = c.version;
        offer["build"] = c.build;
        make();
        check();
        ASSERT_EQ(downloads.size(), 1);
        EXPECT_EQ(QFileInfo(downloads.at(0)).fileName(), QString::fromLatin1(c.stored));
        // Proves that "../evil.exe" did not lead out of the installation folder.
        EXPECT_EQ(QFileInfo(downloads.at(0)).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }
}

TEST_F(UpdateServiceTest, DigestMismatchDeletesTheFileAndFailsWithSha256)
{
    // Eight bytes that do not match the offered digest, although the fake still reports the full
    // size as received.
    downloadBytes = QByteArray("tampered");
    make();
    check();
    EXPECT_EQ(service->phase(), UpdatePhase::Failed);
    EXPECT_EQ(service->error(), QStringLiteral("SHA-256"));
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(quits.empty());
}

TEST_F(UpdateServiceTest, BusyUserIsWaitedForBeforeTheDownloadAndBeforeTheStart)
{
    // Busy at the first two tests before the download, then free; busy once more before the start.
    busyAnswers = {true, true, false, true, false};
    make();
    check();
    // The two busy answers before the download give one "waiting", because repeated phases are not
    // recorded twice.
    EXPECT_EQ(phases, (QStringList{"available", "waiting", "downloading", "verifying", "waiting", "installing"}));
    // Each busy answer costs one 10-second wait: two before the download and one before the start.
    // The 700 ms pause comes last.
    EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>{10s, 10s, 10s, 700ms}));
    EXPECT_EQ(started.size(), 1);
}

TEST_F(UpdateServiceTest, InstallerChangedDuringTheWaitIsNotStarted)
{
    // Free before the download, busy once after the verification, then free: the one wait falls
    // between the digest check and the start.
    busyAnswers = {false, true, false};
    make();
    // While the user is busy, something replaces the verified file.
    bool replaced = false;
    service->connect(service.get(), &UpdateService::changed, [&] {
        if (service->phase() == UpdatePhase::Waiting && !replaced) {
            // Set before writing, so the file is replaced only once even if the signal comes again
            // in this phase.
            replaced = true;
            QFile f(target());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("something else");
        }
    });
    check();
    EXPECT_TRUE(replaced);
    EXPECT_EQ(service->phase(), UpdatePhase::Failed);
    // The digest has to be checked again after the wait; the result from before it no longer
    // describes the file on disk.
    EXPECT_EQ(service->error(), QStringLiteral("SHA-256"));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(QFile::exists(target()));
    // The path is forgotten as well, so it cannot be offered for a restart later.
    EXPECT_FALSE(service->installerPath().has_value());
}

TEST_F(UpdateServiceTest, SecondCheckWhileDownloadingReturnsAtOnce)
{
    Gate gate;
    hold = &gate;
    make();
    QCoro::Task<void> first = service->check(false);
    // Runs the event loop until the first check is inside the download, where the closed gate
    // holds it.
    while (downloads.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(service->checking());
    const std::size_t requests = transport->count();
    check(true);
    // The second check, although manual, asked for no configuration and left the phase alone.
    EXPECT_EQ(transport->count(), requests);
    EXPECT_EQ(service->phase(), UpdatePhase::Downloading);
    // Must come before the wait below, or the first check would never finish.
    gate.open();
    awaitTask(finished(std::move(first)));
    EXPECT_EQ(downloads.size(), 1);
    EXPECT_EQ(started.size(), 1);
}

TEST_F(UpdateServiceTest, ManualCheckShowsAFailureAnAutomaticOneKeepsItsState)
{
    offer["build"] = 45;
    make();
    check();
    ASSERT_EQ(service->phase(), UpdatePhase::UpToDate);
    // From here the configuration request itself fails, after a check that ended well.
    configFailure = true;
    check(false);
    EXPECT_EQ(service->phase(), UpdatePhase::UpToDate);
    // The automatic check hides its failure completely: neither the phase nor the error text
    // changes.
    EXPECT_FALSE(service->error().has_value());
    check(true);
    EXPECT_EQ(service->phase(), UpdatePhase::Failed);
    EXPECT_TRUE(service->error().has_value());
    EXPECT_NE(service->error(), QStringLiteral("SHA-256"));
    EXPECT_FALSE(service->checking());
}

TEST_F(UpdateServiceTest, WithoutAutomaticInstallationAnOfferStaysAvailable)
{
    make(false);
    check();
    EXPECT_EQ(service->phase(), UpdatePhase::Available);
    EXPECT_TRUE(downloads.isEmpty());
    EXPECT_FALSE(service->offerRequiresUpdate());
    // Our own build is 45, below this minimum, so the update becomes required. The service learns
    // of it only through the next check.
    offer["min_build"] = 46;
    check();
    EXPECT_TRUE(service->offerRequiresUpdate());
}

TEST_F(UpdateServiceTest, InstallerThatDoesNotStartFailsAndTheAppStays)
{
    startWorks = false;
    make();
    check();
    EXPECT_EQ(service->phase(), UpdatePhase::Failed);
    // Quitting is tied to a successful start; otherwise the user would lose the app and get no
    // installer.
    EXPECT_TRUE(quits.empty());
}

TEST_F(UpdateServiceTest, StartChecksAtOnceAndKeepsTheTimer)
{
    offer["build"] = 45;
    make();
    service->start();
    EXPECT_TRUE(service->timerRunning());
    // Testing for Idle as well covers the moment before the check has begun, when checking() may
    // still be false.
    while (service->checking() || service->phase() == UpdatePhase::Idle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(service->phase(), UpdatePhase::UpToDate);
    service->dispose();
    EXPECT_FALSE(service->timerRunning());
}

TEST_F(UpdateServiceTest, RestartNowRunsTheKnownInstallerOnly)
{
    make(false);
    // No check has run, so no verified installer is known and the call must do nothing: no start
    // and no quit.
    service->restartNow();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(quits.empty());
}

TEST(UpdateServiceDigest, ComparesTheFileDigestIgnoringCase)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("f.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kInstaller);
    // Closing flushes the buffered bytes; the digest is computed from the file on disk.
    f.close();
    EXPECT_TRUE(UpdateService::verifySha256(path, sha256Hex(kInstaller).toUpper()));
    EXPECT_FALSE(UpdateService::verifySha256(path, sha256Hex("other")));
    // A file that cannot be read gives false and not an exception, so it counts as a mismatch.
    EXPECT_FALSE(UpdateService::verifySha256(path + QStringLiteral(".missing"), sha256Hex(kInstaller)));
}

} // namespace update_service_test
