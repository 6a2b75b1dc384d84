#pragma once

#include "screens/security/face_camera.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace orv {

// The face camera on Qt Multimedia: the user's camera at about 640 × 480 into a video sink; each
// picture is kept in memory as it arrives. A grab takes the newest picture, so parallel grabs never
// share anything but that picture's read-only copy, and no file is ever written.
class QtFaceCamera final : public FaceCamera
{
    Q_OBJECT
public:
    QtFaceCamera();
    ~QtFaceCamera() override;

    QCoro::Task<> start() override;
    void stop() override;
    QCoro::Task<QByteArray> grab(int targetWidth) override;
    QWidget *buildPreview(QWidget *parent) override;

    QImage lastPicture() const { return m_last; }

Q_SIGNALS:
    void pictureArrived();

private:
    void onFrame(const QVideoFrame &frame);

    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QCamera> m_camera;
    QImage m_last;
    quint64 m_generation = 0;
    bool m_stopped = true;
};

// Paints a camera's newest picture scaled to cover the widget (cropped, centred), mirrored when asked.
class FacePreviewView final : public QWidget
{
    Q_OBJECT
public:
    explicit FacePreviewView(QWidget *parent = nullptr);
    void setPicture(const QImage &picture);
    void setMirrored(bool mirrored);
    bool isMirrored() const { return m_mirrored; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    bool m_mirrored = false;
};

// What a grab does off the UI thread: the picture scaled down to the width, checked for blankness and
// encoded as JPEG; empty for a blank or unreadable picture.
QByteArray faceFrameJpeg(const QImage &picture, int targetWidth);

} // namespace orv
