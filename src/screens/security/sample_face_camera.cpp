/*
 * Stands in for a real camera by painting its frames. start() sends out the current picture, and
 * each grab() advances m_index, sends the new picture to the preview through pictureChanged and
 * returns that same picture as JPEG bytes; after stop(), grab() returns an empty array.
 */
#include "screens/security/sample_face_camera.h"

#include "screens/security/qt_face_camera.h"

#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>

namespace orv {

SampleFaceCamera::SampleFaceCamera() = default;

SampleFaceCamera::~SampleFaceCamera()
{
    stop();
}

QCoro::Task<> SampleFaceCamera::start()
{
    stop();
    m_stopped = false;
    setReady(true);
    Q_EMIT pictureChanged(picture(m_index));
    co_return;
}

void SampleFaceCamera::stop()
{
    m_stopped = true;
    setReady(false);
}

QCoro::Task<QByteArray> SampleFaceCamera::grab(int targetWidth)
{
    if (m_stopped)
        co_return QByteArray();
    // Advances first: the preview starts with picture 0, so the first grab gives picture 1.
    const QImage shot = picture(++m_index);
    Q_EMIT pictureChanged(shot);
    // Encoding stays off the UI thread, as with a real camera.
    QFuture<QByteArray> work = QtConcurrent::run([shot, targetWidth] { return faceFrameJpeg(shot, targetWidth); });
    // m_stopped is not read again, so a stop() during the encoding still lets this frame through.
    const QByteArray jpeg = co_await std::move(work);
    co_return jpeg;
}

QWidget *SampleFaceCamera::buildPreview(QWidget *parent)
{
    auto *view = new FacePreviewView(parent);
    // Set directly because the signal comes only with start() or grab(); until then the view would
    // have no picture.
    view->setPicture(picture(m_index));
    connect(this, &SampleFaceCamera::pictureChanged, view, &FacePreviewView::setPicture);
    return view;
}

QImage SampleFaceCamera::picture(int index)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, 480);
    wall.setColorAt(0, QColor(0x5B, 0x6B, 0x80));
    wall.setColorAt(1, QColor(0x2E, 0x38, 0x46));
    p.fillRect(image.rect(), wall);
    // The head sways a few pixels so that no two frames are the same.
    const double sway = 10 * std::sin(index * 0.6);
    // Index 0 gives x = 320 and index 1 about 325.6, since 10 · sin(0.6) ≈ 5.6.
    const QPointF centre(320 + sway, 215);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A, 0x4A, 0x6A));
    p.drawRoundedRect(QRectF(centre.x() - 150, 350, 300, 160), 70, 70);
    p.setBrush(QColor(0xE0, 0xB8, 0x96));
    p.drawEllipse(centre, 95, 125);
    p.setBrush(QColor(0x4A, 0x34, 0x28));
    QPainterPath hair;
    hair.addEllipse(QRectF(centre.x() - 100, centre.y() - 135, 200, 120));
    QPainterPath face;
    face.addEllipse(QRectF(centre.x() - 95, centre.y() - 80, 190, 210));
    // Cutting the face out leaves a cap of hair: at the middle, from y = 80 down to 135.
    p.drawPath(hair.subtracted(face));
    p.setBrush(QColor(0x2B, 0x2B, 0x2B));
    p.drawEllipse(QPointF(centre.x() - 35, centre.y() - 10), 9, 7);
    p.drawEllipse(QPointF(centre.x() + 35, centre.y() - 10), 9, 7);
    p.setPen(QPen(QColor(0x9A, 0x5B, 0x4E), 4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree, counter-clockwise: from -20° a span of -140° runs through
    // the bottom to -160°, a smile.
    p.drawArc(QRectF(centre.x() - 30, centre.y() + 30, 60, 36), -20 * 16, -140 * 16);
    return image;
}

} // namespace orv
