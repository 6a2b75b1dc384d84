/*
 * Plays one alert file at a time, through a sound effect when Qt reports a default audio output
 * and through the platform player otherwise. playFile() stops the previous sound before it checks
 * the new file, so a refused file still ends the old sound. m_effect and m_native record which
 * path is in use, and stop() ends what they show.
 */
#include "services/alerts/qt_alert_sound_device.h"

#include "platform/win32/play_sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace orv {

namespace {

// Sound effects read PCM WAV only: anything else is refused here, at once, rather than failing later
// without a word.
bool playableWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return looksLikeWav(file.read(64));
}

} // namespace

QtAlertSoundDevice::QtAlertSoundDevice() = default;

QtAlertSoundDevice::~QtAlertSoundDevice()
{
    stop();
}

bool QtAlertSoundDevice::playFile(const QString &path, bool loop)
{
    stop();
    if (!playableWav(path))
        return false;
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        m_native = win32::playSoundFile(path.toStdWString(), loop);
        return m_native;
    }
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl::fromLocalFile(path));
    m_effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    m_effect->play();
    return true;
}

void QtAlertSoundDevice::stop()
{
    if (m_effect) {
        m_effect->stop();
        m_effect.reset();
    }
    // Set only when this object started a native sound, so stopping an idle device leaves the
    // platform player alone.
    if (m_native) {
        win32::stopPlaySound();
        m_native = false;
    }
}

void QtAlertSoundDevice::beep()
{
    QApplication::beep();
}

} // namespace orv
