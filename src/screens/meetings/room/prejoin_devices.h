#pragma once

#include "screens/meetings/room/device_choice.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace orv {

// One media device as the device layer lists it: kind "videoinput", "audioinput" or "audiooutput".
struct MediaDeviceInfo
{
    QString id;
    QString label;
    QString kind;
};

// One choosable device; an empty label becomes the kind's numbered text.
struct DeviceOption
{
    QString id;
    QString label;
    bool numbered = false; // the device has no label of its own
};

// A running camera preview: its newest picture.
class PreviewTrack : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void stop() = 0;
    virtual QImage picture() const = 0;
Q_SIGNALS:
    void pictureChanged();
};

// A running microphone test: level values, each 0..1 (any count per event).
class MicTrack : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void stop() = 0;
Q_SIGNALS:
    void levels(QList<double> values);
};

// The devices of the pre-join check: Qt Multimedia in the program, a fake in tests.
class PrejoinDevices : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<QList<MediaDeviceInfo>> enumerate() = 0;
    // The device the layer now uses for a kind, if any.
    virtual std::optional<QString> selected(const QString &kind) const = 0;
    // Throws when the camera cannot be opened (busy or denied).
    virtual QCoro::Task<std::unique_ptr<PreviewTrack>> openCamera(std::optional<QString> id) = 0;
    virtual QCoro::Task<std::unique_ptr<MicTrack>> openMic(std::optional<QString> id) = 0;
    virtual void setAudioOutput(const QString &id) = 0;
Q_SIGNALS:
    void devicesChanged();
};

// The devices of one kind, in the layer's order, labelled.
QList<DeviceOption> deviceOptions(const QList<MediaDeviceInfo> &devices, const QString &kind);
// None for an empty list; the wanted id when listed; else the first option's id.
std::optional<QString> pickDevice(const QList<DeviceOption> &options, const std::optional<QString> &wanted);
// How the room finds the option with this id again; none when it is not listed or has no label.
std::optional<DeviceChoice> deviceChoice(const QList<DeviceOption> &options,
                                         const std::optional<QString> &id);

// One bar of the microphone meter.
struct MeterBar
{
    double value = 0; // 0..1: the bar is 6 + 24 × value high
    bool lit = false;
    QColor color;
};
// The 18 bars of the meter for the latest levels.
std::vector<MeterBar> micMeterBars(const QList<double> &levels);

// The Qt Multimedia devices (cameras, microphones and outputs of the machine).
std::unique_ptr<PrejoinDevices> makeQtPrejoinDevices();

} // namespace orv
