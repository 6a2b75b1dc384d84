/*
 * Finds the engine's id for a device chosen earlier by comparing labels, then counting through
 * devices that share one. The two helpers decide whether labels match; matchEngineDevice() does
 * the counting.
 */
#include "screens/meetings/room/device_choice.h"

namespace orv {

namespace {

bool hexDigits(QStringView s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

bool sameDevice(const QString &engineLabel, const QString &chosenLabel, bool camera)
{
    const QString engine = engineLabel.trimmed();
    if (engine == chosenLabel)
        return true;
    // Cameras: "<name> (<vendor>:<product>)" in the engine, four hex digits each, against "<name>" in the
    // check. Any other bracketed tail names another device ("Camera (Front)" is not "Camera").
    constexpr qsizetype kIds = 12; // " (vvvv:pppp)"
    // The exact length check must come first: it guarantees a tail of 12 characters, so the fixed
    // positions read below are in range.
    if (!camera || engine.size() != chosenLabel.size() + kIds || !engine.startsWith(chosenLabel))
        return false;
    const QStringView tail = QStringView(engine).mid(chosenLabel.size());
    return tail.startsWith(u" (") && tail.at(6) == u':' && tail.endsWith(u')') && hexDigits(tail.mid(2, 4)) &&
           hexDigits(tail.mid(7, 4));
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
        // Skipped before counting, since an alias with a matching label would shift the places of
        // the real devices.
        if (d.id.isEmpty() || d.id == u"default" || d.id == u"communications")
            continue;
        if (!sameDevice(d.label, label, camera))
            continue;
        // Places count from zero: with sameLabelBefore = 1 the first match only raises seen to 1,
        // and the second is returned.
        if (seen == choice.sameLabelBefore)
            return d.id;
        ++seen;
    }
    return std::nullopt;
}

} // namespace orv
