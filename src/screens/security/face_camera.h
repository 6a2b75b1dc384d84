#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QWidget;

namespace orv {

struct Services;

// Why the camera could not start.
enum class FaceCameraFailure { Denied, NotFound, Busy, Failed };
// "denied", "notFound", "busy", "failed": the suffix of the failure's text key and element key.
QString faceCameraFailureName(FaceCameraFailure failure);
// Sorts a start failure by its text (case-insensitive): permission words give Denied, a missing device
// NotFound, a device in use Busy, anything else Failed.
FaceCameraFailure classifyFaceCameraFailure(const QString &text);

class FaceCameraException final : public std::exception
{
public:
    FaceCameraException(FaceCameraFailure failure, QString cause = {});
    FaceCameraFailure failure() const { return m_failure; }
    const QString &cause() const { return m_cause; }
    const char *what() const noexcept override { return "face camera failure"; }

private:
    FaceCameraFailure m_failure;
    QString m_cause;
};

// One picture as RGBA bytes (4 per pixel, rows without padding).
struct FaceRawFrame
{
    QByteArray rgba;
    int width = 0;
    int height = 0;
};

// A frame is blank when it has no pixels, too few bytes, or when about 200 evenly spaced pixels are all
// transparent or near black (no channel above 12): what a camera gives before its picture flows.
bool isBlankFaceFrame(const FaceRawFrame &frame);
// Baseline JPEG at quality 85; empty when the frame cannot be encoded.
QByteArray encodeFaceJpeg(const FaceRawFrame &frame);
// Decodes an image of any format Qt reads (recognised by its content), scales it down to `targetWidth`
// when wider (height in proportion, smooth), and encodes it as JPEG at quality 85; empty when the bytes
// are no image.
QByteArray transcodeFaceFrame(const QByteArray &bytes, int targetWidth);

// The camera of the face check: a live picture, a ready flag once pictures flow, and single frames as
// JPEG at a requested width. Frames are never mirrored (the dialog mirrors the preview for the user).
class FaceCamera : public QObject
{
    Q_OBJECT
public:
    ~FaceCamera() override;

    // Stops first. Throws FaceCameraException; a stop during the start makes it end quietly.
    virtual QCoro::Task<> start() = 0;
    // Never fails; releases the device.
    virtual void stop() = 0;
    // One frame as JPEG at about `targetWidth` pixels wide, or empty when no good frame could be taken.
    // May be called again before earlier grabs finished; each grab has its own picture and encoding.
    virtual QCoro::Task<QByteArray> grab(int targetWidth) = 0;
    // The live picture, scaled to cover its area (cropped, never distorted).
    virtual QWidget *buildPreview(QWidget *parent) = 0;

    bool isReady() const { return m_ready; }

Q_SIGNALS:
    void readyChanged(bool ready);

protected:
    void setReady(bool ready);

private:
    bool m_ready = false;
};

using FaceCameraFactory = std::function<std::unique_ptr<FaceCamera>()>;

// What the owner of a face dialog gives it to film with: the camera's factory, and whether a picture
// drawn on this machine may stand in when no camera is found (the demo only, which analyses no image).
struct FaceCameraSource
{
    // Qt Multimedia's camera when empty.
    FaceCameraFactory make;
    bool sampleOffered = false;

    std::unique_ptr<FaceCamera> camera() const;
};

// The source a window's services give: their camera factory, the sample offered in demo mode.
FaceCameraSource faceCameraSourceOf(const Services &services);

} // namespace orv
