#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orv {

// A device chosen in the pre-join check, as the room's media engine can find it again. The check lists
// devices through Qt Multimedia, whose ids the engine never knows (it names devices by ids of its own,
// per origin and per run); what both share is the device's label. `sameLabelBefore` tells apart devices
// of one label: how many of the check's devices of this kind with the same label came before it.
struct DeviceChoice
{
    QString label;
    int sameLabelBefore = 0;

    bool operator==(const DeviceChoice &) const = default;
};

// One device as the media engine lists it (kind "videoinput", "audioinput" or "audiooutput").
struct EngineDevice
{
    QString id;
    QString label;
};

// The engine's id of the chosen device among the engine's devices of that kind, in the engine's order;
// none when it is not there. The engine's "default" and "communications" entries stand for another
// device and are never a match; a camera's engine label may carry the USB ids after the name
// ("HD Webcam (046d:0825)"); among devices of one label the choice's place decides.
std::optional<QString> matchEngineDevice(const QList<EngineDevice> &devices, const QString &kind,
                                         const DeviceChoice &choice);

} // namespace orv
