#pragma once

#include "api/models/session.h"
#include "update/resumable_download.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace orv {

class OrvApi;

enum class UpdatePhase {
    Idle,           // nothing has happened yet
    Checking,       // a manual check is asking the server
    UpToDate,       // no offer, or the offered build is not newer than ours
    Available,      // a newer build with an installer address is offered
    ManualOnly,     // a newer build the service cannot install itself; the user installs it by hand
    Downloading,
    Verifying,
    Waiting,        // the installation waits until the user is no longer busy
    Installing,
    ReadyToRestart, // an installer is ready for the user's restart (platforms that do not run it)
    Failed,         // the last manual check or the installation failed
};

// "idle", "checking", … for logs and tests.
QString updatePhaseCode(UpdatePhase phase);

// Keeps the client up to date: asks the server for the update offer at start and every 30 minutes
// (and on demand); when a newer build comes with a Windows installer, downloads it with resumable
// attempts into a private folder, checks its SHA-256, waits until the user is not in the middle of
// something, checks the digest once more, starts the installer with silent switches and ends the
// application. changed() is emitted on every change of phase and every progress step.
//
// Only https offers are fetched; an offer that cannot be installed this way (no https address, no
// 64-digit digest, not an .exe) is left to the user (ManualOnly).
class UpdateService final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCurrentBuild = 45;
    static constexpr const char *kVersionText = "1.4.32";
    static constexpr std::chrono::seconds kCheckInterval{1800};
    static constexpr std::chrono::seconds kBusyPoll{10};
    static constexpr std::chrono::milliseconds kExitDelay{700};
    static constexpr const char *kDigestError = "SHA-256";

    using Download = std::function<QCoro::Task<void>(QUrl url, QString target, ResumableDownload::Progress progress)>;
    using Sleep = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    // The machine-facing parts, replaceable for tests. Empty members take the real ones.
    struct Seams
    {
        // Fetches the installer (the resumable download over Qt Network).
        Download download;
        // The folder the installer is stored in (a private folder of the user's, made on first use).
        std::function<QString()> installFolder;
        // Pauses: the busy poll and the delay before the exit (QCoro::sleepFor).
        Sleep sleep;
        // Starts a program directly (no command shell), detached; false when it did not start.
        std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
        // Ends the application with the code.
        std::function<void(int code)> quit;
        std::chrono::milliseconds checkInterval = kCheckInterval;
    };

    UpdateService(OrvApi &api, bool autoInstall, std::function<bool()> isBusy, QObject *parent = nullptr);
    UpdateService(OrvApi &api, bool autoInstall, std::function<bool()> isBusy, Seams seams,
                  QObject *parent = nullptr);
    ~UpdateService() override;

    // The first automatic check now, then one every 30 minutes.
    void start();
    // One check (single flight: a second call while one runs returns at once). A manual check shows
    // the Checking phase and its failure; an automatic one fails silently. With automatic
    // installation the check goes on to install a newer build.
    QCoro::Task<void> check(bool manual = false);
    // Starts the verified installer without arguments and ends the application; nothing without one.
    void restartNow();
    // Stops the periodic checks.
    void dispose();

    // Whether the file's SHA-256 in hexadecimal equals `expected`, case ignored. Reads the file in pieces.
    static bool verifySha256(const QString &file, const QString &expected);

    UpdatePhase phase() const { return m_phase; }
    const std::optional<AppUpdateInfo> &offer() const { return m_offer; }
    double progress() const { return m_progress; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QDateTime> &lastChecked() const { return m_lastChecked; }
    const std::optional<QString> &installerPath() const { return m_installerPath; }
    bool checking() const { return m_checking; }
    bool autoInstall() const { return m_autoInstall; }
    bool timerRunning() const;
    // The minimum build the held offer demands is above ours.
    bool offerRequiresUpdate() const { return m_offer && m_offer->minBuild > kCurrentBuild; }

    // The name the installer is stored under: the offer's safe file name, else
    // "ORVENTA-setup-" + version (or build) + ".exe".
    static QString installerFileName(const AppUpdateInfo &offer);
    // The default private folder: "updates" under the application's local data folder, owner-only.
    static QString defaultInstallFolder();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> install(AppUpdateInfo offer);
    QCoro::Task<bool> waitWhileBusy();
    QCoro::Task<bool> verifyAsync(QString file, QString expected);
    void setPhase(UpdatePhase phase);
    void fail(const QString &text);

    OrvApi &m_api;
    bool m_autoInstall;
    std::function<bool()> m_isBusy;
    Seams m_seams;
    QTimer *m_timer;

    UpdatePhase m_phase = UpdatePhase::Idle;
    std::optional<AppUpdateInfo> m_offer;
    double m_progress = 0;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_lastChecked;
    std::optional<QString> m_installerPath;
    bool m_checking = false;
};

} // namespace orv
