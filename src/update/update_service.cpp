/*
 * Asks the server for a newer build and, when allowed, downloads, verifies and starts its
 * installer, then quits the application. A timer or a caller enters through check(), which stores
 * the offer and awaits install(); both report through the phase and the changed() signal. One flag
 * covers the whole chain, so a second check cannot start while an installation is still running.
 * The service may be destroyed while a coroutine is suspended, so members are touched after a
 * co_await only once a QPointer to the service has been tested. Network, folder, pause, process
 * start and exit go through replaceable functions.
 */
#include "update/update_service.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "platform/clock.h"
#include "platform/spawn.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace orv {

namespace {

constexpr qint64 kHashPiece = 1024 * 1024;

QCoro::Task<void> sleepWallClock(std::chrono::milliseconds d)
{
    co_await QCoro::sleepFor(d);
}

// SHA-256 is 32 bytes, hence 64 hexadecimal digits. Upper case passes because the comparisons
// lower the expected text first.
bool isHexDigest(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

// Rethrows the stored exception to get its type back. ApiError is tried first so that its user
// message is preferred over what().
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        return e.userMessage();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Fills only the empty functions, so a test can replace one and keep the others; checkInterval is
// taken as given.
UpdateService::Seams withDefaults(UpdateService::Seams seams)
{
    if (!seams.download) {
        // The lambda owns the transport and is mutable because its first call stores it there.
        // Later downloads reuse the same one.
        seams.download = [transport = std::shared_ptr<DownloadTransport>()](
                             QUrl url, QString target, ResumableDownload::Progress progress) mutable {
            if (!transport)
                transport = makeQtDownloadTransport();
            return ResumableDownload::run(transport, std::move(url), std::move(target), std::move(progress));
        };
    }
    if (!seams.installFolder)
        seams.installFolder = &UpdateService::defaultInstallFolder;
    if (!seams.sleep)
        seams.sleep = &sleepWallClock;
    if (!seams.startDetached)
        seams.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (!seams.quit)
        seams.quit = [](int code) { QCoreApplication::exit(code); };
    return seams;
}

} // namespace

QString updatePhaseCode(UpdatePhase phase)
{
    switch (phase) {
    case UpdatePhase::Idle: return QStringLiteral("idle");
    case UpdatePhase::Checking: return QStringLiteral("checking");
    case UpdatePhase::UpToDate: return QStringLiteral("upToDate");
    case UpdatePhase::Available: return QStringLiteral("available");
    case UpdatePhase::ManualOnly: return QStringLiteral("manualOnly");
    case UpdatePhase::Downloading: return QStringLiteral("downloading");
    case UpdatePhase::Verifying: return QStringLiteral("verifying");
    case UpdatePhase::Waiting: return QStringLiteral("waiting");
    case UpdatePhase::Installing: return QStringLiteral("installing");
    case UpdatePhase::ReadyToRestart: return QStringLiteral("readyToRestart");
    case UpdatePhase::Failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumeration. Leaving out a default branch lets compilers
    // warn when a new phase has no text.
    return {};
}

UpdateService::UpdateService(OrvApi &api, bool autoInstall, std::function<bool()> isBusy, QObject *parent)
    : UpdateService(api, autoInstall, std::move(isBusy), Seams{}, parent)
{}

UpdateService::UpdateService(OrvApi &api, bool autoInstall, std::function<bool()> isBusy, Seams seams,
                             QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_autoInstall(autoInstall)
    , m_isBusy(std::move(isBusy))
    , m_seams(withDefaults(std::move(seams)))
    , m_timer(new QTimer(this))
{
    // Only the interval is set here; nothing ticks until start() is called.
    m_timer->setInterval(m_seams.checkInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { spawn(check(false), "update check"); });
}

UpdateService::~UpdateService() = default;

void UpdateService::start()
{
    // The period is counted anew from this call. Calling start() again while a check runs adds no
    // second one, as check() returns at once.
    m_timer->stop();
    spawn(check(false), "update check");
    m_timer->start();
}

void UpdateService::dispose()
{
    // A check or installation already under way is not cancelled.
    m_timer->stop();
}

bool UpdateService::timerRunning() const
{
    return m_timer->isActive();
}

void UpdateService::setPhase(UpdatePhase phase)
{
    // Stored before the signal, so that listeners read the new phase. The signal is also sent when
    // the phase stays the same.
    m_phase = phase;
    Q_EMIT changed();
}

void UpdateService::fail(const QString &text)
{
    // Set before the phase changes, so a listener that sees Failed finds the matching text.
    m_error = text;
    setPhase(UpdatePhase::Failed);
}

QCoro::Task<void> UpdateService::check(bool manual)
{
    // The flag stays set while install() is awaited below, so timer ticks during a long download
    // or busy wait end here.
    if (m_checking)
        co_return;
    m_checking = true;
    QPointer<UpdateService> self(this);
    if (manual)
        setPhase(UpdatePhase::Checking);
    std::exception_ptr failure;
    try {
        std::optional<AppUpdateInfo> offer = co_await m_api.appConfig(false);
        if (!self)
            co_return;
        m_lastChecked = Clock::current().now();
        m_offer = std::move(offer);
        // With kCurrentBuild at 45, an offer of build 45 is up to date and build 46 goes on to the
        // address test.
        if (!m_offer || m_offer->build <= kCurrentBuild) {
            setPhase(UpdatePhase::UpToDate);
        } else if (m_offer->url.isEmpty()) {
            setPhase(UpdatePhase::ManualOnly);
        } else {
            setPhase(UpdatePhase::Available);
            // Without automatic installation the phase rests at Available.
            if (m_autoInstall)
                co_await install(*m_offer);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed automatic request leaves the previous phase and error text in place.
    if (failure && manual)
        fail(failureText(failure));
    m_checking = false;
}

// Gives true once the user is free, and false only when the service was destroyed during a pause.
// An empty m_isBusy counts as free. The phase is left at Waiting for the caller to replace.
QCoro::Task<bool> UpdateService::waitWhileBusy()
{
    QPointer<UpdateService> self(this);
    while (m_isBusy && m_isBusy()) {
        // Entered once per wait, so polling does not emit changed() every ten seconds.
        if (m_phase != UpdatePhase::Waiting)
            setPhase(UpdatePhase::Waiting);
        co_await m_seams.sleep(kBusyPoll);
        if (!self)
            co_return false;
    }
    co_return true;
}

// Throws when the file cannot be read. A false result can also mean that the service is gone, so
// the caller tests its own pointer before using the answer.
QCoro::Task<bool> UpdateService::verifyAsync(QString file, QString expected)
{
    // In pieces, handing the event loop back between them: a large installer must not freeze the window.
    QPointer<UpdateService> self(this);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw DownloadError(("cannot read " + file + ": " + f.errorString()).toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!f.atEnd()) {
        const QByteArray piece = f.read(kHashPiece);
        // An empty piece before the end is a read error; without this test the loop could repeat
        // forever.
        if (piece.isEmpty() && !f.atEnd())
            throw DownloadError(("cannot read " + file + ": " + f.errorString()).toStdString());
        hash.addData(piece);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return false;
    }
    // toHex() writes lower case, so only the expected text needs converting.
    co_return QString::fromLatin1(hash.result().toHex()) == expected.toLower();
}

// Hashes in one blocking call, unlike verifyAsync(). An unreadable file gives false just as a
// mismatch does.
bool UpdateService::verifySha256(const QString &file, const QString &expected)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return false;
    return QString::fromLatin1(hash.result().toHex()) == expected.toLower();
}

QString UpdateService::installerFileName(const AppUpdateInfo &offer)
{
    const QString safe = offer.safeFileName();
    if (!safe.isEmpty())
        return safe;
    // An offer of build 46 with neither a safe file name nor a version gets a name ending in
    // "-46.exe".
    const QString version = offer.version.isEmpty() ? QString::number(offer.build) : offer.version;
    return QStringLiteral("ORVENTA-setup-") + version + QStringLiteral(".exe");
}

// An empty result means no usable folder; install() turns it into a DownloadError.
QString UpdateService::defaultInstallFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(QStringLiteral("updates"));
    const QFileInfo info(folder);
    // A link could point the installer somewhere others can write.
    if (info.isSymLink())
        return {};
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// Takes the offer by value, so the coroutine keeps its own copy across suspensions.
QCoro::Task<void> UpdateService::install(AppUpdateInfo offer)
{
    QPointer<UpdateService> self(this);
    const bool free = co_await waitWhileBusy();
    if (!free)
        co_return;
    // Tested before any download, since without a full digest the file could not be verified
    // afterwards.
    if (!isHexDigest(offer.sha256)) {
        setPhase(UpdatePhase::ManualOnly);
        co_return;
    }
    const QString kind = offer.kind();
    const QUrl url(offer.url);
    // Only what the TLS certificate vouches for is run: a plain-http address is left to the user.
    if ((!kind.isEmpty() && kind != u"exe") || !url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) {
        setPhase(UpdatePhase::ManualOnly);
        co_return;
    }

    std::exception_ptr failure;
    try {
        const QString folder = m_seams.installFolder();
        if (folder.isEmpty())
            throw DownloadError("no private folder for the installer");
        const QString target = QDir(folder).filePath(installerFileName(offer));
        m_progress = 0;
        m_error.reset();
        // Forgets the earlier installer, so restartNow() does nothing until the new file has been
        // verified.
        m_installerPath.reset();
        setPhase(UpdatePhase::Downloading);
        // Built outside the co_await: GCC 12 destroys a lambda temporary of an awaited call twice.
        const ResumableDownload::Progress onProgress = [self](qint64 received, qint64 total) {
            // A total of 0 means an unknown size, which leaves the progress unchanged and avoids
            // dividing by zero. 1250 of 5000 bytes gives 0.25.
            if (!self || total <= 0)
                return;
            self->m_progress = double(received) / double(total);
            Q_EMIT self->changed();
        };
        co_await m_seams.download(url, target, onProgress);
        if (!self)
            co_return;
        setPhase(UpdatePhase::Verifying);
        const bool matches = co_await verifyAsync(target, offer.sha256);
        if (!self)
            co_return;
        if (!matches) {
            QFile::remove(target);
            fail(QString::fromLatin1(kDigestError));
            co_return;
        }
        // Published only after the digest matched. From here restartNow() can start the file, even
        // during the wait below or after a failed automatic start.
        m_installerPath = target;
        const bool stillFree = co_await waitWhileBusy();
        if (!stillFree)
            co_return;
        setPhase(UpdatePhase::Installing);
        // The wait may have been long: the file is checked again right before it runs.
        const bool stillMatches = co_await verifyAsync(target, offer.sha256);
        if (!self)
            co_return;
        if (!stillMatches) {
            QFile::remove(target);
            m_installerPath.reset();
            fail(QString::fromLatin1(kDigestError));
            co_return;
        }
        const QStringList switches{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                   QStringLiteral("/NORESTART")};
        if (!m_seams.startDetached(target, switches))
            throw DownloadError(("cannot start " + target).toStdString());
        co_await m_seams.sleep(kExitDelay);
        if (!self)
            co_return;
        m_seams.quit(0);
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled here rather than in check(), so a failed download or start is shown even when the
    // check was automatic.
    if (failure && self)
        fail(failureText(failure));
}

void UpdateService::restartNow()
{
    if (!m_installerPath)
        return;
    // The application keeps running when the installer did not start.
    if (m_seams.startDetached(*m_installerPath, {}))
        m_seams.quit(0);
}

} // namespace orv
