/*
 * Opens a camera through Qt Multimedia, keeps its newest picture in memory and turns that picture
 * into JPEG bytes on request. Frames come from the video sink into onFrame(), which replaces
 * m_last, sets the ready state and signals the previews; grab() hands the same picture to a worker
 * thread. A generation counter ties each sink and camera callback to the start() that created it,
 * so stop() or a restart cuts off late ones.
 */
#include "screens/security/qt_face_camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>
#include <cstring>
#include <cstdlib>

namespace orv {

namespace {

// The camera format nearest to 640 × 480 at up to 15 frames a second: enough for a face, cheap to scale.
QCameraFormat faceFormat(const QCameraDevice &device)
{
    // The score is the distance from 640 × 480 in pixels plus 1000 for a format that cannot reach
    // 10 frames a second, and the lowest wins. 1280 × 720 at 30 scores 640 + 240 = 880 and so
    // beats 640 × 480 at 5, which scores 1000. On a tie the earlier format stays; with no formats
    // the result is null and start() leaves the camera's own setting.
    QCameraFormat best;
    qint64 bestScore = -1;
    for (const QCameraFormat &f : device.videoFormats()) {
        const QSize r = f.resolution();
        const qint64 score = std::abs(r.width() - 640) + std::abs(r.height() - 480)
                             + (f.maxFrameRate() < 10 ? 1000 : 0);
        if (bestScore < 0 || score < bestScore) {
            best = f;
            bestScore = score;
        }
    }
    return best;
}

} // namespace

QByteArray faceFrameJpeg(const QImage &picture, int targetWidth)
{
    if (picture.isNull())
        return {};
    QImage image = picture;
    // Pictures are only ever scaled down: a width of zero or less, or one at or above the
    // picture's own, keeps the size.
    if (targetWidth > 0 && image.width() > targetWidth)
        image = image.scaledToWidth(targetWidth, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGBA8888);
    FaceRawFrame frame;
    frame.width = image.width();
    frame.height = image.height();
    frame.rgba.resize(qsizetype(4) * frame.width * frame.height);
    // Rows are copied one at a time because the frame is tightly packed, while a QImage line may
    // be longer than 4 bytes per pixel. A 320 × 240 picture fills 307200 bytes.
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(frame.rgba.data() + qsizetype(4) * frame.width * y, image.constScanLine(y),
                    size_t(4) * frame.width);
    if (isBlankFaceFrame(frame))
        return {};
    return encodeFaceJpeg(frame);
}

QtFaceCamera::QtFaceCamera() = default;

QtFaceCamera::~QtFaceCamera()
{
    stop();
}

QCoro::Task<> QtFaceCamera::start()
{
    // Ending the previous run first also clears m_last, so a grab cannot return a picture from the
    // earlier camera.
    stop();
    m_stopped = false;
    const quint64 generation = ++m_generation;
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (devices.isEmpty())
        throw FaceCameraException(FaceCameraFailure::NotFound, QStringLiteral("no video input"));
    QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        device = devices.first();
    // The front camera when the machine says which one it is.
    for (const QCameraDevice &d : devices)
        if (d.position() == QCameraDevice::FrontFace) {
            device = d;
            break;
        }

    auto camera = std::make_unique<QCamera>(device);
    const QCameraFormat format = faceFormat(device);
    if (!format.isNull())
        camera->setCameraFormat(format);
    auto sink = std::make_unique<QVideoSink>();
    // Declared after the camera and sink it points to, so that an early exit destroys the session
    // first.
    auto session = std::make_unique<QMediaCaptureSession>();
    session->setCamera(camera.get());
    session->setVideoSink(sink.get());
    connect(sink.get(), &QVideoSink::videoFrameChanged, this, [this, generation](const QVideoFrame &frame) {
        if (!m_stopped && generation == m_generation)
            onFrame(frame);
    });
    connect(camera.get(), &QCamera::errorOccurred, this, [this, generation](QCamera::Error, const QString &) {
        // A camera that fails after its start delivers no pictures: the dialog's time-out reports it.
        if (generation == m_generation)
            setReady(false);
    });
    camera->start();
    if (camera->error() != QCamera::NoError) {
        const QString text = camera->errorString();
        throw FaceCameraException(classifyFaceCameraFailure(text), text);
    }
    // Signals raised while the camera starts can lead to stop() or another start(). This run is
    // then outdated, and its local objects are dropped instead of replacing the members.
    if (m_stopped || generation != m_generation)
        co_return;
    m_camera = std::move(camera);
    m_sink = std::move(sink);
    m_session = std::move(session);
    co_return;
}

void QtFaceCamera::stop()
{
    m_stopped = true;
    ++m_generation;
    setReady(false);
    if (m_camera)
        m_camera->stop();
    if (m_session) {
        // The session holds plain pointers to the sink and camera, so it is detached and destroyed
        // before them.
        m_session->setVideoSink(nullptr);
        m_session->setCamera(nullptr);
    }
    m_session.reset();
    m_sink.reset();
    m_camera.reset();
    m_last = QImage();
}

void QtFaceCamera::onFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    QImage picture = frame.toImage();
    // A frame that cannot be converted leaves the previous picture in place.
    if (picture.isNull())
        return;
    // Stored before the ready state and the signal, since the previews read m_last when
    // pictureArrived is emitted.
    m_last = std::move(picture);
    if (m_last.width() > 0)
        setReady(true);
    Q_EMIT pictureArrived();
}

QCoro::Task<QByteArray> QtFaceCamera::grab(int targetWidth)
{
    if (m_stopped || m_last.isNull())
        co_return QByteArray();
    // The worker gets its own copy of the picture (shared read-only until either side writes).
    const QImage picture = m_last;
    QFuture<QByteArray> work = QtConcurrent::run([picture, targetWidth] { return faceFrameJpeg(picture, targetWidth); });
    // Only locals are used from here on, so a new frame or a stop() during the encoding does not
    // change the result.
    const QByteArray jpeg = co_await std::move(work);
    co_return jpeg;
}

QWidget *QtFaceCamera::buildPreview(QWidget *parent)
{
    auto *view = new FacePreviewView(parent);
    // With the view as context object, the connection ends when either the view or the camera is
    // destroyed.
    connect(this, &QtFaceCamera::pictureArrived, view, [this, view] { view->setPicture(m_last); });
    return view;
}

FacePreviewView::FacePreviewView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("face-preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FacePreviewView::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void FacePreviewView::setMirrored(bool mirrored)
{
    m_mirrored = mirrored;
    update();
}

void FacePreviewView::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF src = m_picture.size();
    // The larger ratio makes the picture cover both sides. For 640 × 480 in a 300 × 300 widget the
    // ratios are 0.469 and 0.625; 0.625 shows a 480 × 480 part, cropped from x = 80, y = 0.
    const qreal scale = std::max(width() / src.width(), height() / src.height());
    const QSizeF shown(width() / scale, height() / scale);
    const QRectF crop(QPointF((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2), shown);
    if (m_mirrored) {
        // Together these map x to width - x; without the shift the flipped picture would land left
        // of the widget.
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.drawImage(QRectF(rect()), m_picture, crop);
}

} // namespace orv
