/*
 * Checks the alert sound from the bytes up: the built ring tone, the length read from a WAV file,
 * the service that rings and plays, and the Qt device. The service runs on a fake device and a
 * clock moved by hand, so a play ends only through advance() or stop(), and the device's log tells
 * what it was asked to do. Small readers take header fields and samples straight from the bytes,
 * which keeps the expected numbers independent of the code that wrote them.
 */
#include "alert_fakes.h"
#include "services/alerts/alert_sound.h"
#include "services/alerts/qt_alert_sound_device.h"

#include <QAudioDevice>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace alert_sound_test {

using namespace orv;
using namespace orv::test;

namespace {

// Little-endian, as WAV stores its numbers: the bytes 00 2C 01 00 give 0x2C00 + 0x10000 = 76800.
// The step through quint8 keeps a byte above 0x7F from turning negative and filling the higher
// bits.
quint32 le32(const QByteArray &b, int at)
{
    return quint8(b[at]) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

quint16 le16(const QByteArray &b, int at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// Samples follow the 44-byte header at two bytes each, so sample 1 starts at byte 46; the cast
// brings back the sign.
qint16 sample(const QByteArray &b, int index)
{
    return qint16(le16(b, 44 + 2 * index));
}

// The file is closed on return, so the caller can read or play the path at once. An existing file
// of that name is overwritten.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A canonical header saying `perSecond` bytes per second, followed by `dataBytes` zero bytes.
QByteArray wavWith(quint32 perSecond, int dataBytes)
{
    QByteArray b = buildRingWav().left(44);
    // Bytes 28 to 31 hold the byte rate, lowest byte first: 32000 is 0x7D00 and is written as 00
    // 7D 00 00. The data size at byte 40 keeps the ring tone's value, so the lengths expected
    // below follow the bytes really in the file.
    for (int i = 0; i < 4; ++i)
        b[28 + i] = char((perSecond >> (8 * i)) & 0xFF);
    return b + QByteArray(dataBytes, '\0');
}

// The order of the members matters: `sound` is built from the device, the folder and the clock, so
// it comes last and is destroyed first.
struct SoundRig
{
    QTemporaryDir dir;
    FakeAlertClock clock;
    std::shared_ptr<FakeSoundDevice::State> device = std::make_shared<FakeSoundDevice::State>();
    QString folder = QDir::toNativeSeparators(dir.filePath(QStringLiteral("user/alerts")));
    SystemAlertSound sound{std::make_unique<FakeSoundDevice>(device), folder, clock};
};

} // namespace

TEST(AlertRingTone, HeaderIsCanonicalPcmMono16k)
{
    const QByteArray wav = buildRingWav();
    // 38400 samples of two bytes after 44 bytes of header: 76800 + 44. At 16000 samples a second
    // that is 2.4 s.
    ASSERT_EQ(wav.size(), 76844);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size leaves out the 8 bytes up to and including itself: 76844 - 8.
    EXPECT_EQ(le32(wav, 4), 76836u);
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    EXPECT_EQ(wav.mid(12, 4), "fmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1);
    EXPECT_EQ(le16(wav, 22), 1);
    EXPECT_EQ(le32(wav, 24), 16000u);
    EXPECT_EQ(le32(wav, 28), 32000u);
    EXPECT_EQ(le16(wav, 32), 2);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 76800u);
}

TEST(AlertRingTone, FourEnvelopedBeepsThenSilence)
{
    const QByteArray wav = buildRingWav();
    EXPECT_EQ(sample(wav, 1), 2);
    EXPECT_EQ(sample(wav, 2), 11);
    EXPECT_EQ(sample(wav, 3), 22);
    EXPECT_EQ(sample(wav, 4), 34);
    int peak = 0;
    for (int i = 0; i < 38400; ++i)
        peak = std::max(peak, std::abs(int(sample(wav, i))));
    EXPECT_LE(peak, 9000);
    EXPECT_GT(peak, 8900);
    // One beep takes 3840 samples, or 240 ms: 3200 of tone (200 ms) and 640 of silence (40 ms).
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(sample(wav, 3840 * k), 0) << "beep " << k;
        for (int gap = 3200; gap < 3840; ++gap)
            ASSERT_EQ(sample(wav, 3840 * k + gap), 0) << "gap after beep " << k;
    }
    // The fourth beep starts at 3 × 3840 = 11520 and is over at 11520 + 3200 = 14720; the rest is
    // the pause before a looped tone starts again.
    for (int i = 14720; i < 38400; ++i)
        ASSERT_EQ(sample(wav, i), 0) << i;
}

TEST(AlertWavLength, ReadsTheCanonicalHeader)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        std::optional<qint64> ms;
    };
    // The length is the bytes after the header divided by the byte rate: 64000 / 32000 is 2 s. A
    // header without data has a length of zero, while a cut header or a zero rate has no length at
    // all.
    const Case cases[] = {
        {"ring", buildRingWav(), 2400},
        {"bare header", wavWith(32000, 0), 0},
        {"two seconds", wavWith(32000, 64000), 2000},
        {"half a millisecond rounds up", wavWith(2000, 1), 1},
        {"shorter than a header", buildRingWav().left(20), std::nullopt},
        {"no bytes per second", wavWith(0, 1000), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wavDurationMs(writeFile(dir, QString::fromLatin1(c.name), c.bytes)), c.ms) << c.name;
    EXPECT_EQ(wavDurationMs(dir.filePath(QStringLiteral("missing.wav"))), std::nullopt);
}

TEST(SystemAlertSound, PlayEndsOnItsTimerOrOnStop)
{
    SoundRig rig;
    QObject ctx;
    const QString file = writeFile(rig.dir, QStringLiteral("m.wav"), wavWith(32000, 32000));

    std::optional<bool> first;
    // Connected instead of waited for: the play ends only when the clock is moved, so waiting here
    // would never return.
    QCoro::connect(rig.sound.play(file, 1000), &ctx, [&](bool r) { first = r; });
    EXPECT_EQ(rig.device->playing, file);
    rig.clock.advance(1299);
    EXPECT_FALSE(first) << "the play lasts its length and 300 ms";
    rig.clock.advance(1);
    EXPECT_EQ(first, true);

    std::optional<bool> second;
    QCoro::connect(rig.sound.play(file, 60000), &ctx, [&](bool r) { second = r; });
    rig.clock.advance(500);
    QCoro::waitFor(rig.sound.stop());
    QCoreApplication::processEvents();
    EXPECT_EQ(second, true) << "a stop ends the play at once, as played";
    EXPECT_FALSE(rig.device->playing);
    // The stopped play has taken its timer with it, which would have been due after 60,300 ms.
    EXPECT_EQ(rig.clock.pending(), 0);

    rig.device->refuse = true;
    EXPECT_FALSE(QCoro::waitFor(rig.sound.play(file, 1000))) << "an unplayable file fails at once";
}

TEST(SystemAlertSound, RingLoopsAPrivateToneAndFallsBackToTheBeep)
{
    SoundRig rig;
    QCoro::waitFor(rig.sound.startRing());
    ASSERT_TRUE(rig.sound.ringFile());
    const QString ring = *rig.sound.ringFile();
    EXPECT_EQ(QFileInfo(ring).absolutePath(), QFileInfo(rig.folder).absoluteFilePath())
        << "the tone lives in the user's alert folder, not the shared temporary folder";
    EXPECT_EQ(ring, QDir::toNativeSeparators(ring));
    QFile tone(ring);
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    EXPECT_EQ(tone.readAll(), buildRingWav());
    EXPECT_EQ(QFile::permissions(rig.folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(QFile::permissions(ring) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(rig.device->playing, ring);
    EXPECT_TRUE(rig.device->looping);
    EXPECT_TRUE(rig.sound.ringing());

    QCoro::waitFor(rig.sound.stop());
    EXPECT_FALSE(rig.sound.ringing());
    EXPECT_FALSE(rig.device->playing);

    // The fake logs a refused play as well, so the last entry shows that the beep came after the
    // attempt.
    rig.device->refuse = true;
    rig.device->log.clear();
    QCoro::waitFor(rig.sound.startRing());
    EXPECT_EQ(rig.device->log.last(), QStringLiteral("beep")) << rig.device->log.join(u'|').toStdString();
}

TEST(SystemAlertSound, RingWithoutAFolderIsSilentButTheFallbackBeeps)
{
    FakeAlertClock clock;
    auto device = std::make_shared<FakeSoundDevice::State>();
    QTemporaryDir dir;
    // A file where the folder should be: the folder cannot be made.
    const QString blocked = writeFile(dir, QStringLiteral("blocked"), "x");
    SystemAlertSound sound(std::make_unique<FakeSoundDevice>(device), blocked + QStringLiteral("/alerts"),
                           clock);
    QCoro::waitFor(sound.startRing());
    EXPECT_FALSE(sound.ringFile());
    EXPECT_FALSE(device->playing);
    EXPECT_EQ(device->log.last(), QStringLiteral("beep"));
}

TEST(QtAlertSoundDevice, PlaysOnlyWavFilesAndOnlyWhereThereIsAnOutput)
{
    QTemporaryDir dir;
    QtAlertSoundDevice device;
    // 200 bytes are more than a header needs, so it is the content that gets this file refused,
    // not its length or its name.
    EXPECT_FALSE(device.playFile(writeFile(dir, QStringLiteral("page.wav"), QByteArray(200, '<')), false));
    EXPECT_FALSE(device.playFile(dir.filePath(QStringLiteral("missing.wav")), true));
    // Without an audio output (this machine, most CI) the file is refused, so the ring falls back to
    // the beep and a message shows its text; elsewhere it plays.
    const bool output = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(device.playFile(writeFile(dir, QStringLiteral("ring.wav"), buildRingWav()), true), output);
    // The second stop finds nothing playing, and where there is no output so does the first; both
    // must pass quietly.
    device.stop();
    device.stop();
}

} // namespace alert_sound_test
