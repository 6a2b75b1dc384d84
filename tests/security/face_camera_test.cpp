// The face camera's pure parts: which frames count as blank, how start failures are sorted, and the
// JPEG a grab gives.
#include "screens/security/face_camera.h"
#include "screens/security/qt_face_camera.h"
#include "frame_harness.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QCameraDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

namespace face_camera_test {

using namespace orv;
using namespace orv::test;

namespace {

// Builds a picture of one colour as tightly packed RGBA, four bytes per pixel with no row padding,
// so pixel i starts at byte 4 × i. The size is worked out in qsizetype to keep large pictures from
// overflowing int, and 0 × 0 gives empty bytes.
FaceRawFrame frameOf(int w, int h, uchar r, uchar g, uchar b, uchar a)
{
    FaceRawFrame f;
    f.width = w;
    f.height = h;
    f.rgba.resize(qsizetype(4) * w * h);
    for (qsizetype i = 0; i < qsizetype(w) * h; ++i) {
        f.rgba[4 * i] = char(r);
        f.rgba[4 * i + 1] = char(g);
        f.rgba[4 * i + 2] = char(b);
        f.rgba[4 * i + 3] = char(a);
    }
    return f;
}

// The index counts pixels, not bytes, row by row: 6048 in a picture 480 wide is column 288 of row
// 12. Nothing checks the range, so it must stay below width × height.
void setPixel(FaceRawFrame &f, qsizetype index, uchar r, uchar g, uchar b, uchar a)
{
    f.rgba[4 * index] = char(r);
    f.rgba[4 * index + 1] = char(g);
    f.rgba[4 * index + 2] = char(b);
    f.rgba[4 * index + 3] = char(a);
}

// Reads encoded bytes back, finding the format from their content. Bytes that can't be decoded
// give a null image, which has size 0 × 0, so the size checks fail without a crash.
QImage decoded(const QByteArray &bytes, QByteArray *format = nullptr)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format has to be asked before read(), since the reader may report none once it has
    // consumed the image.
    if (format)
        *format = reader.format();
    return reader.read();
}

// PNG is lossless and is not the format expected back, so a "jpeg" result proves that the bytes
// were really encoded again.
QByteArray pngOf(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace

TEST(FaceFrames, BlankFrames)
{
    // 480 × 360 = 172,800 pixels, sampled every 864 pixels from pixel 0.
    FaceRawFrame sampledGreen = frameOf(480, 360, 0, 0, 0, 255);
    // Pixel 6048 is the eighth sample. Green 13 is one above the near-black case of 12, and alpha
    // 1 is one above transparent, so this single pixel pins both limits.
    setPixel(sampledGreen, 864 * 7, 0, 13, 0, 1);
    FaceRawFrame unsampledBright = frameOf(480, 360, 0, 0, 0, 255);
    // One past the sample at 864 and well before the next at 1728, so even full white goes unseen.
    setPixel(unsampledBright, 865, 255, 255, 255, 255);
    FaceRawFrame transparentBright = frameOf(480, 360, 200, 200, 200, 0);
    FaceRawFrame shortBytes = frameOf(10, 10, 200, 200, 200, 255);
    // Leaves 399 of the 400 bytes that 10 × 10 needs. The colour is bright and opaque, so only the
    // length can make this frame blank.
    shortBytes.rgba.chop(1);
    struct Case
    {
        const char *what;
        FaceRawFrame frame;
        bool blank;
    };
    const std::vector<Case> cases{
        {"no pixels", frameOf(0, 0, 0, 0, 0, 0), true},
        {"bytes short of 4 × pixels", shortBytes, true},
        {"near black", frameOf(480, 360, 12, 12, 12, 255), true},
        {"transparent", transparentBright, true},
        {"one sampled pixel alpha 1 green 13", sampledGreen, false},
        {"bright pixel between samples", unsampledBright, true},
        {"an ordinary picture", frameOf(480, 360, 90, 70, 60, 255), false},
        {"one pixel", frameOf(1, 1, 13, 0, 0, 255), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isBlankFaceFrame(c.frame), c.blank) << c.what;
}

TEST(FaceCameraStart, FailuresAreSortedByTheirText)
{
    struct Case
    {
        const char *text;
        FaceCameraFailure failure;
    };
    // The wording decides the result: "device not found" alone is a plain failure, and only the
    // NotFoundError name in front of it makes it NotFound. Unknown or empty text ends as Failed.
    const std::vector<Case> cases{
        {"NotReadableError: Could not start video source", FaceCameraFailure::Busy},
        {"Permission denied", FaceCameraFailure::Denied},
        {"NotAllowedError", FaceCameraFailure::Denied},
        {"NotFoundError: Requested device not found", FaceCameraFailure::NotFound},
        {"Requested device not found", FaceCameraFailure::Failed},
        {"no video input", FaceCameraFailure::NotFound},
        {"The camera is in use by another program", FaceCameraFailure::Busy},
        {"", FaceCameraFailure::Failed},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyFaceCameraFailure(QString::fromLatin1(c.text)), c.failure) << c.text;
    // The dialog's failure box has this name in its object name, so changing the spelling also
    // changes what the dialog tests look up.
    EXPECT_EQ(faceCameraFailureName(FaceCameraFailure::NotFound), u"notFound");
}

TEST(FaceFrames, TranscodingScalesDownOnlyAndGivesJpeg)
{
    struct Case
    {
        int width;
        int height;
        int target;
        int expectedWidth;
        int expectedHeight;
    };
    // 640 × 480 shrinks by 480 / 640 to 480 × 360. The 320 wide picture is below the target and
    // keeps its size, and the last one already fits.
    for (const Case &c : {Case{640, 480, 480, 480, 360}, Case{320, 240, 480, 320, 240}, Case{480, 360, 480, 480, 360}}) {
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(QColor(120, 90, 60));
        QByteArray format;
        const QImage out = decoded(transcodeFaceFrame(pngOf(picture), c.target), &format);
        EXPECT_EQ(format, "jpeg");
        EXPECT_EQ(out.size(), QSize(c.expectedWidth, c.expectedHeight)) << c.width;
    }
    EXPECT_TRUE(transcodeFaceFrame(QByteArray("not an image"), 480).isEmpty());
}

TEST(FaceFrames, AGrabIsANeverMirroredJpegOfTheNewestPictureOrNothingWhenBlank)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // A white left half: a mirrored frame would have it on the right.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x)
            picture.setPixel(x, y, qRgb(255, 255, 255));
    QByteArray format;
    const QImage out = decoded(faceFrameJpeg(picture, 480), &format);
    ASSERT_EQ(format, "jpeg");
    EXPECT_EQ(out.size(), QSize(480, 360));
    // The white edge moves from column 320 to 240 when scaled. Columns 20 and 460 lie far from it,
    // and the loose limits of 200 and 50 leave room for JPEG losses.
    EXPECT_GT(qGray(out.pixel(20, 180)), 200);
    EXPECT_LT(qGray(out.pixel(460, 180)), 50);

    QImage dark(640, 480, QImage::Format_RGB32);
    dark.fill(QColor(5, 5, 5));
    EXPECT_TRUE(faceFrameJpeg(dark, 480).isEmpty()) << "a camera that gives black frames gives no frames";
    EXPECT_TRUE(faceFrameJpeg(QImage(), 480).isEmpty());
}

TEST(QtFaceCamera, WithoutACameraTheStartSaysNotFoundAndGrabsGiveNothing)
{
    // With a real device the start could succeed, and the expected failure would not come.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    QtFaceCamera camera;
    // Stays empty if the start does not throw, so the comparison below also catches a start that
    // wrongly succeeds.
    std::optional<FaceCameraFailure> failure;
    try {
        awaitTask(finished(camera.start()));
    } catch (const FaceCameraException &e) {
        failure = e.failure();
    }
    EXPECT_EQ(failure, FaceCameraFailure::NotFound);
    EXPECT_FALSE(camera.isReady());
    EXPECT_TRUE(awaitTask(camera.grab(480)).isEmpty());
    camera.stop();
    camera.stop();
    EXPECT_FALSE(camera.isReady()) << "stop never fails, also twice";
}

TEST(FaceFrames, EncodingKeepsTheSize)
{
    // JPEG changes colours slightly, so only the size is compared.
    const QImage out = decoded(encodeFaceJpeg(frameOf(64, 48, 100, 150, 200, 255)));
    EXPECT_EQ(out.size(), QSize(64, 48));
    EXPECT_TRUE(encodeFaceJpeg(frameOf(0, 0, 0, 0, 0, 0)).isEmpty());
}

} // namespace face_camera_test
