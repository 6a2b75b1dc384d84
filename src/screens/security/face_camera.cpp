/*
 * Turns camera pictures into JPEG bytes and camera error texts into a small set of failure kinds,
 * and picks which camera object is used. Raw RGBA frames and already encoded pictures take
 * separate entry points but end in one JPEG writer, so both get the same settings. Bad input gives
 * an empty byte array rather than an exception, so callers must test for it.
 */
#include "screens/security/face_camera.h"

#include "screens/security/qt_face_camera.h"
#include "session/services.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace orv {

QString faceCameraFailureName(FaceCameraFailure failure)
{
    switch (failure) {
    case FaceCameraFailure::Denied:
        return QStringLiteral("denied");
    case FaceCameraFailure::NotFound:
        return QStringLiteral("notFound");
    case FaceCameraFailure::Busy:
        return QStringLiteral("busy");
    case FaceCameraFailure::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// Matches lower-cased text against word lists, so the words must stay lower case. The first list
// that hits wins: "Permission denied, device in use" is Denied, not Busy.
FaceCameraFailure classifyFaceCameraFailure(const QString &text)
{
    const QString t = text.toLower();
    const auto any = [&t](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(), [&t](const char *w) { return t.contains(QLatin1String(w)); });
    };
    if (any({"notallowed", "permission", "denied"}))
        return FaceCameraFailure::Denied;
    if (any({"notfound", "no video", "devicesnotfound"}))
        return FaceCameraFailure::NotFound;
    if (any({"notreadable", "busy", "in use", "could not start"}))
        return FaceCameraFailure::Busy;
    return FaceCameraFailure::Failed;
}

FaceCameraException::FaceCameraException(FaceCameraFailure failure, QString cause)
    : m_failure(failure)
    , m_cause(std::move(cause))
{
}

// A frame with no pixels or too few bytes counts as blank.
bool isBlankFaceFrame(const FaceRawFrame &frame)
{
    const qint64 pixels = qint64(std::max(frame.width, 0)) * std::max(frame.height, 0);
    if (pixels == 0 || frame.rgba.size() < 4 * pixels)
        return true;
    // Samples evenly instead of reading every pixel: 640x480 has 307200 pixels, so the step is
    // 1536 and 200 are read. Under 400 pixels the step is 1.
    const qint64 step = std::clamp<qint64>(pixels / 200, 1, pixels);
    const auto *bytes = reinterpret_cast<const uchar *>(frame.rgba.constData());
    for (qint64 i = 0; i < pixels; i += step) {
        const uchar *px = bytes + 4 * i;
        // One visible pixel with a channel above 12 is enough: opaque (13, 0, 0) counts as a
        // picture, (12, 12, 12) does not.
        if (px[3] > 0 && (px[0] > 12 || px[1] > 12 || px[2] > 12))
            return false;
    }
    return true;
}

namespace {

QByteArray jpegOf(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    // JPEG has no alpha: flatten onto black as the camera's own picture would be.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return {};
    return out;
}

} // namespace

QByteArray encodeFaceJpeg(const FaceRawFrame &frame)
{
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() < qint64(4) * frame.width * frame.height)
        return {};
    // The image borrows the frame's bytes without copying, so it must not outlive the frame.
    const QImage image(reinterpret_cast<const uchar *>(frame.rgba.constData()), frame.width, frame.height,
                       4 * frame.width, QImage::Format_RGBA8888);
    return jpegOf(image);
}

QByteArray transcodeFaceFrame(const QByteArray &bytes, int targetWidth)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Only shrinks, keeping proportions: 1280x720 at target 640 becomes 640x360. A target of 0 or
    // less keeps the size.
    if (targetWidth > 0 && image.width() > targetWidth)
        image = image.scaledToWidth(targetWidth, Qt::SmoothTransformation);
    return jpegOf(image);
}

FaceCamera::~FaceCamera() = default;

void FaceCamera::setReady(bool ready)
{
    // Repeating the current state emits nothing.
    if (m_ready == ready)
        return;
    m_ready = ready;
    Q_EMIT readyChanged(ready);
}

std::unique_ptr<FaceCamera> FaceCameraSource::camera() const
{
    if (make)
        return make();
    return std::make_unique<QtFaceCamera>();
}

FaceCameraSource faceCameraSourceOf(const Services &services)
{
    return FaceCameraSource{services.faceCamera, services.demo};
}

} // namespace orv
