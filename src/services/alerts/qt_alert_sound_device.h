#pragma once

#include "services/alerts/alert_sound.h"

#include <memory>

class QSoundEffect;

namespace orv {

// The program's alert sound device: Qt Multimedia's sound effect on every system. On Windows, when Qt
// Multimedia has no audio output, the system's PlaySoundW plays the file instead; the system beep is
// the ring's last resort (SystemAlertSound).
class QtAlertSoundDevice final : public AlertSoundDevice
{
public:
    QtAlertSoundDevice();
    ~QtAlertSoundDevice() override;

    bool playFile(const QString &path, bool loop) override;
    void stop() override;
    void beep() override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
    bool m_native = false;
};

} // namespace orv
