#include "security/haar_face_detector.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace haar_face_detector_test {

using namespace orv;
using Grey = std::vector<std::uint8_t>;

// A cartoon face: a light oval with darker eyes, brows and mouth and a light nose, edges softened so that
// the features have the gradients a camera picture has. fw is about the width of the face's core.
Grey drawFace(int width, int height, double cx, double cy, double fw, int background)
{
    Grey g(size_t(width) * size_t(height), std::uint8_t(background));
    auto ellipse = [&](double ex, double ey, double rx, double ry, int value, double soft) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double d = std::hypot((x - ex) / rx, (y - ey) / ry);
                if (d >= 1)
                    continue;
                const double t = std::min(1.0, (1 - d) / soft);
                std::uint8_t& p = g[size_t(y) * size_t(width) + size_t(x)];
                p = std::uint8_t(p * (1 - t) + value * t);
            }
    };
    const double u = fw / 24.0;
    ellipse(cx, cy, 10 * u, 13 * u, 180, 0.15);
    ellipse(cx - 4.5 * u, cy - 3 * u, 3 * u, 1.6 * u, 50, 0.4);
    ellipse(cx + 4.5 * u, cy - 3 * u, 3 * u, 1.6 * u, 50, 0.4);
    ellipse(cx - 4.5 * u, cy - 6 * u, 3.5 * u, 0.8 * u, 90, 0.5);
    ellipse(cx + 4.5 * u, cy - 6 * u, 3.5 * u, 0.8 * u, 90, 0.5);
    ellipse(cx, cy + 1 * u, 1.5 * u, 3.5 * u, 210, 0.5);
    ellipse(cx, cy + 2.5 * u, 2.2 * u, 0.8 * u, 120, 0.5);
    ellipse(cx, cy + 6 * u, 4.5 * u, 1.3 * u, 70, 0.4);
    return g;
}

QByteArray rgbaOf(const Grey& g, int alpha = 255)
{
    QByteArray out;
    out.reserve(int(g.size() * 4));
    for (std::uint8_t v : g) {
        out.append(char(v));
        out.append(char(v));
        out.append(char(v));
        out.append(char(alpha));
    }
    return out;
}

TEST(HaarGrey, LumaWeightsAndAlpha)
{
    struct Case {
        unsigned char r, g, b;
        int grey;
    };
    const Case cases[] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {255, 0, 0, 76}, {0, 255, 0, 150}, {0, 0, 255, 29},
                          {128, 128, 128, 128}};
    QByteArray rgba;
    for (const Case& c : cases)
        for (unsigned char byte : {c.r, c.g, c.b, static_cast<unsigned char>(255)})
            rgba.append(char(byte));
    const auto grey = HaarFaceDetector::grayFromRgba(rgba, int(std::size(cases)), 1);
    ASSERT_TRUE(grey.has_value());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ((*grey)[i], cases[i].grey) << i;
}

TEST(HaarGrey, NoDecisionWithoutAPicture)
{
    const Grey flat(16, 100);
    EXPECT_FALSE(HaarFaceDetector::grayFromRgba(rgbaOf(flat).left(63), 4, 4).has_value()); // one byte short
    EXPECT_FALSE(HaarFaceDetector::grayFromRgba(QByteArray(), 0, 0).has_value());
    EXPECT_FALSE(HaarFaceDetector::grayFromRgba(rgbaOf(flat), -4, -4).has_value());
    // Half the pixels above alpha 8 is enough; one fewer is not; alpha 8 itself counts as transparent.
    QByteArray half = rgbaOf(flat, 9);
    for (int i = 0; i < 8; ++i)
        half[4 * i + 3] = char(8);
    EXPECT_TRUE(HaarFaceDetector::grayFromRgba(half, 4, 4).has_value());
    half[4 * 8 + 3] = char(0);
    EXPECT_FALSE(HaarFaceDetector::grayFromRgba(half, 4, 4).has_value());
    EXPECT_FALSE(detectFaceInRgba({half, 4, 4}).has_value());
}

TEST(HaarPyramid, LevelsOfACameraPicture)
{
    // 320 x 240: minimum face 40, so the first scanned level is 1.1^6 (window 43); steps of 1 from 1.1^8.
    const auto levels = HaarFaceDetector::levels(320, 240, 40);
    ASSERT_FALSE(levels.empty());
    EXPECT_NEAR(levels[0].scale, std::pow(1.1, 6), 1e-9);
    EXPECT_EQ(levels[0].window, 43);
    EXPECT_EQ(levels[0].levelWidth, 181);
    EXPECT_EQ(levels[0].levelHeight, 135);
    EXPECT_EQ(levels[0].step, 2);
    EXPECT_EQ(levels[1].step, 2);
    EXPECT_EQ(levels[2].step, 1);
    EXPECT_NEAR(levels[2].scale, std::pow(1.1, 8), 1e-9);
    for (const auto& l : levels) {
        EXPECT_LE(l.window, 240);
        EXPECT_GE(l.levelHeight, 25);
    }
    EXPECT_TRUE(HaarFaceDetector::levels(24, 24, 24).empty()); // 24 is below 25: nothing is scanned
    EXPECT_EQ(HaarFaceDetector::levels(100, 100, 24)[0].scale, 1.0);
}

TEST(HaarPyramid, ResizeAlignsPixelCentres)
{
    // 2 x 2 to 1 x 1 samples the middle: (0 + 1 + 2 + 4) / 4 = 1.75 -> 2.
    EXPECT_EQ(HaarFaceDetector::resize({0, 1, 2, 4}, 2, 2, 1, 1), Grey{2});
    // Same size leaves the picture as it is; a one-row picture never reads past its last row.
    const Grey row{10, 20, 30, 40};
    EXPECT_EQ(HaarFaceDetector::resize(row, 4, 1, 4, 1), row);
    EXPECT_EQ(HaarFaceDetector::resize(row, 4, 1, 2, 1), (Grey{15, 35}));
    // Halving 4 x 1: source x = 2 * (i + 0.5) - 0.5 = 0.5 and 2.5.
    EXPECT_EQ(HaarFaceDetector::resize({0, 100, 200, 255}, 4, 1, 2, 1), (Grey{50, 228}));
}

HaarFaceDetector::RawHit hit(int x, int y, int size)
{
    return {x, y, size, size};
}

TEST(HaarGroup, NeighboursBecomeBoxesOnlyFromFourHits)
{
    using H = std::vector<HaarFaceDetector::RawHit>;
    EXPECT_TRUE(HaarFaceDetector::group({}).empty());
    EXPECT_TRUE(HaarFaceDetector::group(H{hit(10, 10, 40), hit(12, 10, 40), hit(10, 13, 40)}).empty());
    // Four similar hits (delta = 0.2 * 40 = 8): one box at the rounded average, half away from zero.
    const auto one = HaarFaceDetector::group(H{hit(10, 10, 40), hit(12, 10, 40), hit(10, 13, 40), hit(11, 12, 41)});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (FaceBox{11, 11, 40, 40, 4})); // x 43/4 = 10.75, y 45/4 = 11.25, w 161/4 = 40.25
    EXPECT_EQ(one[0].toString(), QStringLiteral("FaceBox(11,11 40x40 n=4)"));
    const auto half = HaarFaceDetector::group(H{hit(10, 10, 40), hit(11, 10, 40), hit(10, 10, 40), hit(11, 10, 40)});
    ASSERT_EQ(half.size(), 1u);
    EXPECT_EQ(half[0].x, 11); // 10.5 rounds up
}

TEST(HaarGroup, ClustersSortedByHitsAndNestedBoxesKept)
{
    std::vector<HaarFaceDetector::RawHit> hits;
    for (int i = 0; i < 4; ++i)
        hits.push_back(hit(10 + i, 10, 40)); // first cluster, 4 hits
    for (int i = 0; i < 6; ++i)
        hits.push_back(hit(200 + i, 100, 40)); // second, 6 hits
    for (int i = 0; i < 5; ++i)
        hits.push_back(hit(0, 0, 100 + i)); // a large box holding the first cluster, 5 hits
    hits.push_back(hit(400, 400, 40)); // a lone hit
    const auto boxes = HaarFaceDetector::group(hits);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].n, 6);
    EXPECT_EQ(boxes[0].x, 203);
    EXPECT_EQ(boxes[1].n, 5);
    EXPECT_EQ(boxes[1].w, 102);
    EXPECT_EQ(boxes[2].n, 4);
    EXPECT_EQ(boxes[2].x, 12); // 46 / 4 = 11.5 -> 12
}

TEST(HaarGroup, ChainsOfSimilarHitsJoinOneClass)
{
    // a~b and b~c but not a~c: all three and a fourth still form one class (similarity is transitive
    // through the union).
    std::vector<HaarFaceDetector::RawHit> hits{hit(0, 0, 40), hit(8, 0, 40), hit(16, 0, 40), hit(8, 0, 40)};
    const auto boxes = HaarFaceDetector::group(hits);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].n, 4);
    EXPECT_EQ(boxes[0].x, 8);
}

TEST(HaarDetect, FindsADrawnFaceWhereItIsAtEverySize)
{
    struct Case {
        int width, height;
        double cx, cy, fw;
    };
    const Case cases[] = {{320, 240, 160, 120, 60}, {320, 240, 100, 110, 80}, {320, 240, 200, 120, 120},
                          {200, 200, 100, 100, 60}};
    for (const Case& c : cases) {
        const Grey g = drawFace(c.width, c.height, c.cx, c.cy, c.fw, 100);
        const int minSize = std::max(24, int(std::round(std::min(c.width, c.height) / 6.0)));
        const auto boxes = HaarFaceDetector::detect(g, c.width, c.height, minSize);
        ASSERT_FALSE(boxes.empty()) << c.fw;
        const FaceBox& b = boxes[0];
        EXPECT_GT(b.n, 3);
        EXPECT_NEAR(b.x + b.w / 2.0, c.cx, c.fw * 0.25) << b.toString().toStdString();
        EXPECT_NEAR(b.y + b.h / 2.0, c.cy, c.fw * 0.35) << b.toString().toStdString();
        EXPECT_NEAR(b.w, c.fw * 1.15, c.fw * 0.4) << b.toString().toStdString();
        EXPECT_EQ(b.w, b.h);
        EXPECT_EQ(detectFaceInRgba({rgbaOf(g), c.width, c.height}), std::optional<bool>(true));
    }
}

TEST(HaarDetect, FacesSmallerThanTheMinimumAreNotLookedFor)
{
    const Grey g = drawFace(320, 240, 160, 120, 60, 100);
    EXPECT_FALSE(HaarFaceDetector::detect(g, 320, 240, 40).empty());
    EXPECT_TRUE(HaarFaceDetector::detect(g, 320, 240, 200).empty());
}

Grey noise(int width, int height, std::uint32_t seed)
{
    Grey g(size_t(width) * size_t(height));
    for (auto& p : g) {
        seed = seed * 1664525u + 1013904223u;
        p = std::uint8_t(seed >> 24);
    }
    return g;
}

TEST(HaarDetect, SyntheticPicturesWithoutAFace)
{
    const int w = 320, h = 240;
    Grey gradient(size_t(w) * size_t(h));
    Grey stripes(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            gradient[size_t(y * w + x)] = std::uint8_t((x + y) * 255 / (w + h));
            stripes[size_t(y * w + x)] = (x / 8) % 2 ? 200 : 40;
        }
    struct Case {
        const char* name;
        Grey grey;
    };
    const Case cases[] = {{"flat", Grey(size_t(w) * size_t(h), 128)},
                          {"gradient", gradient},
                          {"stripes", stripes},
                          {"noise", noise(w, h, 7)}};
    for (const Case& c : cases)
        EXPECT_EQ(detectFaceInRgba({rgbaOf(c.grey), w, h}), std::optional<bool>(false)) << c.name;
    EXPECT_EQ(detectFaceInRgba({rgbaOf(Grey(24 * 24, 90)), 24, 24}), std::optional<bool>(false));
}

TEST(HaarDetect, FlatWindowsFailTheVarianceTestBeforeAnyStage)
{
    // Standard deviation of 10 grey levels or less never passes; a flat picture gives no window at all.
    const Grey flat(100 * 100, 77);
    EXPECT_TRUE(HaarFaceDetector::scan(flat, 100, 100, 1).empty());
    Grey faint(100 * 100);
    for (size_t i = 0; i < faint.size(); ++i)
        faint[i] = std::uint8_t(100 + ((i / 100 + i % 100) % 2) * 20); // std. dev. exactly 10
    EXPECT_TRUE(HaarFaceDetector::scan(faint, 100, 100, 1).empty());
}

TEST(HaarCascadeData, CarriesItsLicenceNotice)
{
    const QString notice = HaarFaceDetector::cascadeNotice();
    EXPECT_TRUE(notice.contains(QStringLiteral("Intel License Agreement")));
    EXPECT_TRUE(notice.contains(QStringLiteral("Redistribution")));
}

// Photographs shipped by python3-skimage. The two portraits are faces, the cat, the cup and the coins
// are not; the published cascade, evaluated as it is, misses the cameraman (a small face turned to the
// side) and fires on the round coins, and this table holds it to that known behaviour.
TEST(HaarPhotographs, FacesAndNegativesOfTheSkimageSet)
{
    const QString dir = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/");
    if (!QFile::exists(dir + QStringLiteral("astronaut.png")))
        GTEST_SKIP() << "python3-skimage's photographs are not installed";
    struct Case {
        const char* file;
        bool face;
    };
    const Case cases[] = {{"astronaut", true}, {"camera", false}, {"chelsea", false}, {"coffee", false},
                          {"coins", true}};
    for (const Case& c : cases) {
        QImage image(dir + QString::fromLatin1(c.file) + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << c.file;
        image = image.convertToFormat(QImage::Format_RGBA8888);
        const QByteArray rgba(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
        ASSERT_EQ(rgba.size(), 4 * image.width() * image.height()); // no row padding at these widths
        EXPECT_EQ(detectFaceInRgba({rgba, image.width(), image.height()}), std::optional<bool>(c.face)) << c.file;
    }
    // Where the astronaut's face is: upper middle of the picture.
    QImage astronaut(dir + QStringLiteral("astronaut.png"));
    astronaut = astronaut.convertToFormat(QImage::Format_RGBA8888);
    const QByteArray rgba(reinterpret_cast<const char*>(astronaut.constBits()), int(astronaut.sizeInBytes()));
    const auto grey = HaarFaceDetector::grayFromRgba(rgba, 512, 512);
    ASSERT_TRUE(grey.has_value());
    const auto boxes = HaarFaceDetector::detect(*grey, 512, 512, 85);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].x + boxes[0].w / 2, 224, 20);
    EXPECT_NEAR(boxes[0].y + boxes[0].h / 2, 115, 20);
}

} // namespace haar_face_detector_test
