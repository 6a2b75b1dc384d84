/*
 * Decides whether a picture shows a face by running a cascade of Haar features over shrunken
 * copies of it. Data flows one way: RGBA bytes become grey values, each pyramid level is resized
 * from the full grey picture and scanned with a fixed 24-pixel window, and the accepted windows
 * are scaled back to picture pixels and merged into boxes. Larger faces are found by shrinking the
 * picture, so the cascade itself is never scaled. The cascade is the one state that outlives a
 * call.
 */
#include "security/haar_face_detector.h"

#include "security/haar_cascade_data.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orv {

namespace {

constexpr int kWindow = 24;
// Area of the rectangle that measures contrast: the window without its one-pixel border, rows and
// columns 1 to 22. It must agree with the offsets nTl to nBr in scan.
constexpr double kNormArea = 22.0 * 22.0;

// The cascade in evaluation layout: parallel arrays, rectangles five numbers each.
struct HaarCascade {
    // Stumps per stage. The stumps lie in one run, so a stage starts where the one before it ends.
    std::vector<int> stageSizes;
    std::vector<double> stageThresholds;
    std::vector<int> stumpFeature;
    std::vector<double> stumpThreshold;
    std::vector<double> stumpLeft;
    std::vector<double> stumpRight;
    // Position of a feature's first rectangle, counted in rectangles: its numbers begin at rects[5
    // * position].
    std::vector<int> featureFirstRect;
    std::vector<int> featureRectCount;
    std::vector<double> rects;
};

HaarCascade buildCascade()
{
    namespace d = haar_data;
    HaarCascade c;
    c.stageSizes.assign(d::kStageSizes, d::kStageSizes + d::kStageCount);
    c.stageThresholds.assign(d::kStageThresholds, d::kStageThresholds + d::kStageCount);
    c.stumpFeature.reserve(d::kStumpCount);
    for (int i = 0; i < d::kStumpCount; ++i) {
        c.stumpFeature.push_back(static_cast<int>(d::kStumps[4 * i]));
        c.stumpThreshold.push_back(d::kStumps[4 * i + 1]);
        c.stumpLeft.push_back(d::kStumps[4 * i + 2]);
        c.stumpRight.push_back(d::kStumps[4 * i + 3]);
    }
    // Feature records differ in length (1 + 5n numbers), so the start of each is noted while
    // reading. Records of 2, 3 and 2 rectangles get the first positions 0, 2 and 5.
    int pos = 0;
    while (pos < d::kFeatureNumberCount) {
        const int n = static_cast<int>(d::kFeatures[pos++]);
        c.featureFirstRect.push_back(static_cast<int>(c.rects.size() / 5));
        c.featureRectCount.push_back(n);
        for (int k = 0; k < 5 * n; ++k)
            c.rects.push_back(d::kFeatures[pos++]);
    }
    return c;
}

// Built on first use; a function-local static is initialised once even when several workers ask at the
// same time, and it is only read after that.
const HaarCascade& cascade()
{
    static const HaarCascade c = buildCascade();
    return c;
}

} // namespace

QString FaceBox::toString() const
{
    return QStringLiteral("FaceBox(%1,%2 %3x%4 n=%5)").arg(x).arg(y).arg(w).arg(h).arg(n);
}

std::optional<std::vector<std::uint8_t>> HaarFaceDetector::grayFromRgba(const QByteArray& rgba, int width,
                                                                          int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // Widened before multiplying, so that large dimensions cannot overflow an int.
    const qint64 pixels = qint64(width) * height;
    if (rgba.size() < 4 * pixels)
        return std::nullopt;
    std::vector<std::uint8_t> grey(static_cast<size_t>(pixels));
    const auto* p = reinterpret_cast<const unsigned char*>(rgba.constData());
    qint64 opaque = 0;
    for (qint64 i = 0; i < pixels; ++i, p += 4) {
        // The weights add up to 16384 (2^14) and 8192 is half of that, so the shift divides with
        // rounding and white (255, 255, 255) stays 255.
        grey[static_cast<size_t>(i)] = static_cast<std::uint8_t>((4899 * p[0] + 9617 * p[1] + 1868 * p[2] + 8192) >> 14);
        if (p[3] > 8)
            ++opaque;
    }
    // At least half of the pixels must have an alpha above 8: in a 2 x 2 picture two such pixels
    // are enough, one gives no result.
    if (2 * opaque < pixels)
        return std::nullopt;
    return grey;
}

// Bilinear resize. The column positions are the same for each row, so they are worked out once up
// front.
std::vector<std::uint8_t> HaarFaceDetector::resize(const std::vector<std::uint8_t>& grey, int w, int h, int sw,
                                                    int sh)
{
    struct Axis {
        int i0, i1;
        double f;
    };
    auto axis = [](int n, int sn, int i) {
        // Maps the centre of a target pixel to source coordinates. Shrinking 4 pixels to 2 gives
        // 0.5 and 2.5, so each result is the mean of two neighbours.
        const double src = std::max(0.0, double(n) / sn * (i + 0.5) - 0.5);
        int i0 = static_cast<int>(std::floor(src));
        // Keeps i0 + 1 inside the source. Past the last pair f is clamped to 1, which yields the
        // last pixel; a source one pixel long uses that pixel for both ends.
        if (i0 >= n - 1)
            i0 = std::max(n - 2, 0);
        const double f = std::clamp(src - i0, 0.0, 1.0);
        const int i1 = i0 + 1 < n ? i0 + 1 : i0;
        return Axis{i0, i1, f};
    };
    std::vector<Axis> cols(static_cast<size_t>(sw));
    for (int j = 0; j < sw; ++j)
        cols[size_t(j)] = axis(w, sw, j);
    std::vector<std::uint8_t> out(size_t(sw) * size_t(sh));
    for (int i = 0; i < sh; ++i) {
        const Axis r = axis(h, sh, i);
        const std::uint8_t* row0 = grey.data() + size_t(r.i0) * size_t(w);
        const std::uint8_t* row1 = grey.data() + size_t(r.i1) * size_t(w);
        for (int j = 0; j < sw; ++j) {
            const Axis& c = cols[size_t(j)];
            const double top = row0[c.i0] + (row0[c.i1] - row0[c.i0]) * c.f;
            const double bottom = row1[c.i0] + (row1[c.i1] - row1[c.i0]) * c.f;
            const double v = std::round(top + (bottom - top) * r.f);
            out[size_t(i) * size_t(sw) + size_t(j)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
    return out;
}

// Builds integral images of the level, then tests windows at multiples of step, which must be
// positive for the loops to advance. A level smaller than the window gives no points.
std::vector<HaarFaceDetector::Point> HaarFaceDetector::scan(const std::vector<std::uint8_t>& grey, int sw, int sh,
                                                            int step)
{
    const HaarCascade& c = cascade();
    // The sums have an extra zero row and column at the top and left, so a rectangle touching the
    // edge needs no special case.
    const int stride = sw + 1;
    // 64-bit sums: a large photograph would overflow 32 bits.
    std::vector<std::int64_t> sum(size_t(stride) * size_t(sh + 1), 0);
    std::vector<double> sq(size_t(stride) * size_t(sh + 1), 0.0);
    for (int y = 0; y < sh; ++y) {
        std::int64_t rowSum = 0;
        double rowSq = 0;
        for (int x = 0; x < sw; ++x) {
            const int v = grey[size_t(y) * size_t(sw) + size_t(x)];
            rowSum += v;
            rowSq += double(v) * v;
            const size_t at = size_t(y + 1) * size_t(stride) + size_t(x + 1);
            sum[at] = sum[at - size_t(stride)] + rowSum;
            sq[at] = sq[at - size_t(stride)] + rowSq;
        }
    }

    const size_t rectCount = c.rects.size() / 5;
    // Corner offsets relative to the window's top-left, so adding o places a rectangle in any
    // window. They depend on the stride and are therefore rebuilt for each level: with stride 100,
    // a rectangle at (6, 4) sized 12 x 9 gives 406, 418, 1306 and 1318.
    std::vector<int> corners(rectCount * 4);
    for (size_t r = 0; r < rectCount; ++r) {
        const int x = int(c.rects[5 * r]), y = int(c.rects[5 * r + 1]);
        const int w = int(c.rects[5 * r + 2]), h = int(c.rects[5 * r + 3]);
        const int tl = y * stride + x;
        const int bl = (y + h) * stride + x;
        corners[4 * r] = tl;
        corners[4 * r + 1] = tl + w;
        corners[4 * r + 2] = bl;
        corners[4 * r + 3] = bl + w;
    }
    const int nTl = stride + 1, nTr = nTl + 22, nBl = 23 * stride + 1, nBr = nBl + 22;

    std::vector<Point> accepted;
    for (int y = 0; y + kWindow <= sh; y += step) {
        for (int x = 0; x + kWindow <= sw; x += step) {
            const size_t o = size_t(y) * size_t(stride) + size_t(x);
            const double s = double(sum[o + nTl] + sum[o + nBr] - sum[o + nTr] - sum[o + nBl]);
            const double q = sq[o + nTl] + sq[o + nBr] - sq[o + nTr] - sq[o + nBl];
            // Equals the squared area times the variance of the grey values, which avoids
            // computing the mean.
            const double v = kNormArea * q - s * s;
            // Drops flat windows before the costly part: the quotient is 1 over the standard
            // deviation, so a deviation of 10 or less is rejected. Testing v <= 0 first keeps the
            // square root and the division valid.
            if (v <= 0 || kNormArea / std::sqrt(v) >= 0.1)
                continue;
            // Dividing by contrast makes the stump thresholds independent of it: doubling the grey
            // differences doubles both the feature value and the square root.
            const double k = 1.0 / std::sqrt(v);
            bool pass = true;
            // Runs on across the stages. It need not be realigned after a failed stage, because
            // that ends the window.
            int stump = 0;
            for (size_t st = 0; st < c.stageSizes.size() && pass; ++st) {
                double stageSum = 0;
                for (int e = stump + c.stageSizes[st]; stump < e; ++stump) {
                    const int f = c.stumpFeature[size_t(stump)];
                    const int first = c.featureFirstRect[size_t(f)];
                    double value = 0;
                    for (int r = first; r < first + c.featureRectCount[size_t(f)]; ++r) {
                        const int* cr = &corners[4 * size_t(r)];
                        const std::int64_t rs = sum[o + size_t(cr[0])] + sum[o + size_t(cr[3])]
                                                - sum[o + size_t(cr[1])] - sum[o + size_t(cr[2])];
                        value += c.rects[5 * size_t(r) + 4] * double(rs);
                    }
                    stageSum += value * k >= c.stumpThreshold[size_t(stump)] ? c.stumpRight[size_t(stump)]
                                                                             : c.stumpLeft[size_t(stump)];
                }
                pass = stageSum >= c.stageThresholds[st];
            }
            if (pass)
                accepted.push_back({x, y});
        }
    }
    return accepted;
}

// Joins similar hits with a union-find and averages each class. Similarity chains: if A matches B
// and B matches C, all three share a class even when A and C are too far apart. The pairwise
// comparison grows with the square of the hit count.
std::vector<FaceBox> HaarFaceDetector::group(const std::vector<RawHit>& hits)
{
    if (hits.empty())
        return {};
    const size_t n = hits.size();
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), size_t(0));
    auto find = [&parent](size_t i) {
        while (parent[i] != i) {
            // Path halving: hooks the node to its grandparent, which shortens later searches.
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    auto similar = [](const RawHit& a, const RawHit& b) {
        // The tolerance is a fifth of the mean of the smaller width and height. Two 24-pixel
        // windows tolerate 4.8 pixels, so edges 4 apart match and edges 5 apart do not.
        const double delta = 0.2 * (std::min(a.w, b.w) + std::min(a.h, b.h)) * 0.5;
        return std::abs(a.x - b.x) <= delta && std::abs(a.y - b.y) <= delta
               && std::abs((a.x + a.w) - (b.x + b.w)) <= delta && std::abs((a.y + a.h) - (b.y + b.h)) <= delta;
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (similar(hits[i], hits[j])) {
                const size_t ri = find(i), rj = find(j);
                if (ri != rj)
                    parent[ri] = rj;
            }

    struct Sums {
        size_t root;
        double x = 0, y = 0, w = 0, h = 0;
        int count = 0;
    };
    std::vector<Sums> classes;
    for (size_t i = 0; i < n; ++i) {
        const size_t root = find(i);
        auto it = std::find_if(classes.begin(), classes.end(), [root](const Sums& s) { return s.root == root; });
        if (it == classes.end()) {
            classes.push_back(Sums{root});
            it = classes.end() - 1;
        }
        it->x += hits[i].x;
        it->y += hits[i].y;
        it->w += hits[i].w;
        it->h += hits[i].h;
        ++it->count;
    }
    std::vector<FaceBox> boxes;
    for (const Sums& s : classes) {
        // A class needs at least four hits; fewer count as chance matches.
        if (s.count <= 3)
            continue;
        boxes.push_back({int(std::round(s.x / s.count)), int(std::round(s.y / s.count)),
                         int(std::round(s.w / s.count)), int(std::round(s.h / s.count)), s.count});
    }
    // Stable, so boxes with equal counts keep the order in which their classes first appeared.
    std::stable_sort(boxes.begin(), boxes.end(), [](const FaceBox& a, const FaceBox& b) { return a.n > b.n; });
    return boxes;
}

std::vector<HaarFaceDetector::Level> HaarFaceDetector::levels(int width, int height, int minSize)
{
    std::vector<Level> out;
    double s = 1.0;
    for (;;) {
        const int win = int(std::round(kWindow * s));
        const int sw = int(std::round(width / s));
        const int sh = int(std::round(height / s));
        // Ending the loop here is right because the level only shrinks and the window only grows
        // from now on. Windows below minSize are passed over instead, since later ones may
        // qualify.
        if (sw < 25 || sh < 25 || win > std::min(width, height))
            break;
        if (win >= minSize)
            out.push_back({s, win, sw, sh, s > 2 ? 1 : 2});
        s *= 1.1;
    }
    return out;
}

std::vector<FaceBox> HaarFaceDetector::detect(const std::vector<std::uint8_t>& grey, int width, int height,
                                              int minSize)
{
    if (width <= 0 || height <= 0 || grey.size() < size_t(width) * size_t(height))
        return {};
    std::vector<RawHit> hits;
    for (const Level& l : levels(width, height, minSize)) {
        // The exact comparison holds because the first scale is the literal 1.0; that level needs
        // no resampling.
        const std::vector<std::uint8_t> image
            = l.scale == 1.0 ? grey : resize(grey, width, height, l.levelWidth, l.levelHeight);
        // Brings the hit back to picture pixels: (10, 20) at scale 1.21 becomes (12, 24) with a
        // 29-pixel window.
        for (const Point& p : scan(image, l.levelWidth, l.levelHeight, l.step))
            hits.push_back({int(std::round(p.x * l.scale)), int(std::round(p.y * l.scale)), l.window, l.window});
    }
    return group(hits);
}

QString HaarFaceDetector::cascadeNotice()
{
    return QString::fromUtf8(haar_data::kNotice);
}

std::optional<bool> detectFaceInRgba(const FaceFrame& frame)
{
    const auto grey = HaarFaceDetector::grayFromRgba(frame.rgba, frame.width, frame.height);
    if (!grey)
        return std::nullopt;
    // Faces smaller than a sixth of the shorter side are ignored, which also saves the largest
    // levels: 640 x 480 gives 80, and the first window scanned is 83 pixels. An opaque picture
    // under 25 pixels has no levels and answers false, not "no decision".
    const int minSize = std::max(24, int(std::round(std::min(frame.width, frame.height) / 6.0)));
    return !HaarFaceDetector::detect(*grey, frame.width, frame.height, minSize).empty();
}

} // namespace orv
