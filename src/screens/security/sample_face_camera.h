#pragma once

#include "screens/security/face_camera.h"

#include <QImage>

namespace orv {

// A camera that films nothing: it draws a face-like picture on this machine, moving a little from frame
// to frame. The demo server does not analyse images, so its frames pass the demo's checks; it is offered
// only in demo mode, where a machine without a camera could otherwise never pass a face check (the
// dialog's FaceCameraSource says whether it may).
class SampleFaceCamera final : public FaceCamera
{
    Q_OBJECT
public:
    SampleFaceCamera();
    ~SampleFaceCamera() override;

    QCoro::Task<> start() override;
    void stop() override;
    QCoro::Task<QByteArray> grab(int targetWidth) override;
    QWidget *buildPreview(QWidget *parent) override;

    // The picture of the frame with this index (640 × 480).
    static QImage picture(int index);

Q_SIGNALS:
    void pictureChanged(const QImage &picture);

private:
    bool m_stopped = true;
    int m_index = 0;
};

} // namespace orv
