#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace orv {

class AlertClock;

// The sound of alert calls: the looping ring while a call waits, and one playing of a call's message.
class AlertSound
{
public:
    virtual ~AlertSound() = default;
    // Plays the WAV file once. Completes with true about `ms` + 300 ms later, or earlier with true when
    // stop() comes meanwhile, or at once with false when the file cannot be played. `ms` is the
    // caller's idea of the length: the service does not measure the sound.
    virtual QCoro::Task<bool> play(QString path, qint64 ms) = 0;
    // Starts the looping ring tone (or, when it cannot be played, the system's alert sound once).
    virtual QCoro::Task<> startRing() = 0;
    // Silences the ring and any played file and completes a pending play with true.
    virtual QCoro::Task<> stop() = 0;
};

// What actually makes a sound. The program's device is Qt Multimedia (qt_alert_sound_device.h); tests
// use a fake that records what it was asked.
class AlertSoundDevice
{
public:
    virtual ~AlertSoundDevice() = default;
    // Starts playing the WAV file, repeated until stop() when `loop`; false when it cannot be played.
    virtual bool playFile(const QString &path, bool loop) = 0;
    // Ends whatever this device plays.
    virtual void stop() = 0;
    // The system's short alert sound.
    virtual void beep() = 0;
};

// The result of one play: settled once, by its timer or by stop(). Owned jointly by the service and
// the waiting frame, so the wait survives the service.
class AlertPlayPending final : public QObject
{
    Q_OBJECT
public:
    std::optional<bool> result;
    void settle(bool value);
Q_SIGNALS:
    void settled();
};

// The alert sound of one alert-call watcher, shared by every dialog it presents, so at most one alert
// sound plays at a time. The ring tone is made in memory and written once per process into the
// per-user alert folder (never a fixed name in the shared temporary folder, where another user could
// plant or read it).
class SystemAlertSound final : public AlertSound
{
public:
    // `folder` is where the ring tone is written (alertAudioFolder() in the program).
    SystemAlertSound(std::unique_ptr<AlertSoundDevice> device, QString folder, AlertClock &clock);
    ~SystemAlertSound() override;

    QCoro::Task<bool> play(QString path, qint64 ms) override;
    QCoro::Task<> startRing() override;
    QCoro::Task<> stop() override;

    bool ringing() const { return m_ringing; }
    // The written ring tone, once made.
    const std::optional<QString> &ringFile() const { return m_ringFile; }

private:
    std::optional<QString> ringFilePath();

    std::unique_ptr<AlertSoundDevice> m_device;
    QString m_folder;
    AlertClock &m_clock;
    quint64 m_playTimer = 0;
    std::shared_ptr<AlertPlayPending> m_pending;
    std::optional<QString> m_ringFile;
    bool m_ringing = false;
};

// The per-user private folder of the ring tone and the downloaded alert messages (made on first use,
// readable by this user only); empty when there is none.
QString alertAudioFolder();
// Makes `folder` (and its parents) with access for this user only; false when it cannot be made.
bool makePrivateFolder(const QString &folder);

// The ring tone as a WAV file image: four short beeps (880, 660, 880, 660 Hz) and a pause, 2.4 s of
// 16-bit mono at 16 kHz.
QByteArray buildRingWav();

// The length in milliseconds of a canonical WAV file (44-byte header, bytes per second at offset 28,
// the rest sound data); none when the file is shorter than a header, unreadable, or says 0 bytes per
// second.
std::optional<qint64> wavDurationMs(const QString &path);

// Whether `bytes` start as a RIFF WAVE file and hold more than a bare header.
bool looksLikeWav(const QByteArray &bytes);

} // namespace orv
