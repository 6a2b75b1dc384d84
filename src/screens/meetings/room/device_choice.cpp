#include "screens/meetings/room/device_choice.h"

namespace orv {

namespace {

bool sameDevice(const QString &engineLabel, const QString &chosenLabel, bool camera)
{
    const QString engine = engineLabel.trimmed();
    if (engine == chosenLabel)
        return true;
    // Cameras: "<name> (<vendor>:<product>)" in the engine against "<name>" in the check.
    return camera && engine.size() > chosenLabel.size() + 3 &&
           engine.startsWith(chosenLabel + QStringLiteral(" (")) && engine.endsWith(u')');
}

} // namespace

std::optional<QString> matchEngineDevice(const QList<EngineDevice> &devices, const QString &kind,
                                         const DeviceChoice &choice)
{
    const QString label = choice.label.trimmed();
    if (label.isEmpty() || choice.sameLabelBefore < 0)
        return std::nullopt;
    const bool camera = kind == u"videoinput";
    int seen = 0;
    for (const EngineDevice &d : devices) {
        if (d.id.isEmpty() || d.id == u"default" || d.id == u"communications")
            continue;
        if (!sameDevice(d.label, label, camera))
            continue;
        if (seen == choice.sameLabelBefore)
            return d.id;
        ++seen;
    }
    return std::nullopt;
}

} // namespace orv
