/*
 * Plays the alert ring and call messages through one device, and builds and inspects the WAV data
 * they use. play() and startRing() both begin with stop(), so a new sound replaces the current
 * one. A play waits on a shared AlertPlayPending that either its timer or stop() settles,
 * whichever comes first. The ring tone is generated on the first ring, written to the private
 * folder and reused from there.
 */
#include "services/alerts/alert_sound.h"

#include "platform/replace_file.h"
#include "services/alerts/alert_clock.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <numbers>
#include <vector>

namespace orv {

namespace {

constexpr int kRingRate = 16000;
// 38400 samples at 16000 per second make 2.4 s. Beeps last 0.2 s and start 0.24 s apart, so the
// last ends at sample 3 * 3840 + 3200 = 14720 (0.92 s) and the rest is silence.
constexpr int kRingSamples = 38400;
constexpr int kBeepLength = 3200;
constexpr int kBeepEvery = 3840;
constexpr int kBeepPeak = 9000;
constexpr int kWavHeader = 44;
constexpr qint64 kPlayTail = 300;

void putLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void putLe16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

quint32 readLe32(const QByteArray &bytes, int at)
{
    quint32 v = 0;
    // Starts at the highest byte, so 80 3E 00 00 reads as 0x3E80 = 16000. The quint8 cast keeps
    // bytes from 0x80 up from being sign-extended into the higher bits. The caller must make sure
    // that at + 3 lies within the array.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

} // namespace

void AlertPlayPending::settle(bool value)
{
    if (result)
        return;
    // Stored before the signal, because the waiting play() reads it as soon as it resumes.
    result = value;
    Q_EMIT settled();
}

SystemAlertSound::SystemAlertSound(std::unique_ptr<AlertSoundDevice> device, QString folder,
                                   AlertClock &clock)
    : m_device(std::move(device))
    , m_folder(std::move(folder))
    , m_clock(clock)
{}

SystemAlertSound::~SystemAlertSound()
{
    m_ringing = false;
    m_clock.cancel(m_playTimer);
    m_device->stop();
    // Lets a waiting play() finish; after its wait it reads its own pending object and no member
    // of this service.
    if (const std::shared_ptr<AlertPlayPending> pending = std::exchange(m_pending, nullptr))
        pending->settle(true);
}

QCoro::Task<bool> SystemAlertSound::play(QString path, qint64 ms)
{
    co_await stop();
    auto pending = std::make_shared<AlertPlayPending>();
    m_pending = pending;
    if (!m_device->playFile(path, false))
        co_return false;
    std::weak_ptr<AlertPlayPending> weak = pending;
    // The weak pointer keeps the timer from prolonging the life of a finished play. A length of
    // 2400 settles after 2700 ms, a negative one after 300 ms.
    m_playTimer = m_clock.after(std::max<qint64>(0, ms) + kPlayTail, [weak] {
        if (const std::shared_ptr<AlertPlayPending> p = weak.lock())
            p->settle(true);
    });
    // If it is already settled, the signal has passed and waiting for it would never end.
    if (!pending->result)
        co_await qCoro(pending.get(), &AlertPlayPending::settled);
    co_return pending->result.value_or(true);
}

QCoro::Task<> SystemAlertSound::startRing()
{
    co_await stop();
    // Set after stop(), which clears it.
    m_ringing = true;
    const std::optional<QString> file = ringFilePath();
    // A stop() while the tone was being made wins: the ring does not start afterwards.
    if (!m_ringing)
        co_return;
    if (!file || !m_device->playFile(*file, true))
        m_device->beep();
}

QCoro::Task<> SystemAlertSound::stop()
{
    m_ringing = false;
    m_clock.cancel(m_playTimer);
    m_playTimer = 0;
    m_device->stop();
    // m_pending is emptied before settling, so a caller that resumes inside the signal and starts
    // another play does not have its new pending object overwritten or settled here.
    if (const std::shared_ptr<AlertPlayPending> pending = std::exchange(m_pending, nullptr))
        pending->settle(true);
    co_return;
}

std::optional<QString> SystemAlertSound::ringFilePath()
{
    if (m_ringFile)
        return m_ringFile;
    if (m_folder.isEmpty() || !makePrivateFolder(m_folder))
        return std::nullopt;
    const QString path = QDir::toNativeSeparators(QDir(m_folder).filePath(QStringLiteral("alert-ring.wav")));
    try {
        writeReplacingName(path, buildRingWav(), FileReaders::OwnerOnly);
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
    // Remembered once the write has succeeded; after a failure the next ring tries again.
    m_ringFile = path;
    return m_ringFile;
}

QString alertAudioFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir(base).filePath(QStringLiteral("alerts")));
}

bool makePrivateFolder(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return false;
    // The folder holds what the server said to this user: nobody else reads it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFileInfo(folder).isDir() && QFileInfo(folder).isWritable();
}

QByteArray buildRingWav()
{
    std::vector<qint16> samples(kRingSamples, 0);
    const int freqs[4] = {880, 660, 880, 660};
    for (int k = 0; k < 4; ++k) {
        const double f = freqs[k];
        for (int j = 0; j < kBeepLength; ++j) {
            // The tone is multiplied by a half sine wave that rises from 0 and falls back towards
            // 0, so a beep starts and ends without a click. The peak of 9000 fits easily in 16
            // bits.
            const double v = std::sin(f * 2 * std::numbers::pi * j / kRingRate) *
                             std::sin(std::numbers::pi * j / kBeepLength) * kBeepPeak;
            samples[size_t(kBeepEvery * k + j)] = qint16(std::trunc(v));
        }
    }
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray out;
    out.reserve(int(kWavHeader + dataBytes));
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 76800 bytes of sound + 36 = 76836, for a
    // file of 76844.
    putLe32(out, dataBytes + 36);
    out.append("WAVE");
    out.append("fmt ");
    putLe32(out, 16);
    putLe16(out, 1);
    putLe16(out, 1);
    putLe32(out, kRingRate);
    putLe32(out, kRingRate * 2);
    putLe16(out, 2);
    putLe16(out, 16);
    out.append("data");
    putLe32(out, dataBytes);
    for (const qint16 s : samples)
        putLe16(out, quint16(s));
    return out;
}

std::optional<qint64> wavDurationMs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 length = file.size();
    const QByteArray head = file.read(kWavHeader);
    file.close();
    if (head.size() < kWavHeader)
        return std::nullopt;
    const quint32 perSecond = readLe32(head, 28);
    if (perSecond == 0)
        return std::nullopt;
    // Uses the file's size, not the length field in its header. The ring tone gives 76800 * 1000 /
    // 32000 = 2400 ms, and a bare header gives 0.
    return qint64(std::round(double(length - kWavHeader) * 1000.0 / double(perSecond)));
}

bool looksLikeWav(const QByteArray &bytes)
{
    // Bytes 4 to 7 hold the RIFF size, which varies and is not compared.
    return bytes.size() > kWavHeader && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

} // namespace orv
