#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orv {

// One camera picture: RGBA bytes, 4 a pixel, row by row without padding.
struct FaceFrame {
    QByteArray rgba;
    int width = 0;
    int height = 0;
};

// One detected face in pixels of the input picture; n is how many raw hits were merged into it.
struct FaceBox {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int n = 0;

    QString toString() const;
    bool operator==(const FaceBox&) const = default;
};

// Whether a face is visible: true, false, or no decision (too few bytes, mostly transparent picture).
// Pure computation: meant for a background worker, never the UI thread.
std::optional<bool> detectFaceInRgba(const FaceFrame& frame);

// A Viola-Jones cascade (the frontal-face default Haar cascade) over an image pyramid, with grouping
// of neighbouring hits. Stateless but for the cascade, built once and only read after that.
class HaarFaceDetector {
public:
    static std::optional<std::vector<std::uint8_t>> grayFromRgba(const QByteArray& rgba, int width, int height);
    // Faces of at least minSize pixels, sorted by their number of raw hits, largest first.
    static std::vector<FaceBox> detect(const std::vector<std::uint8_t>& grey, int width, int height, int minSize);

    // The steps, public so that their rules can be checked on their own.
    struct RawHit {
        int x, y, w, h;
    };
    static std::vector<std::uint8_t> resize(const std::vector<std::uint8_t>& grey, int w, int h, int sw, int sh);
    // Windows (24 x 24, top-left corners) of a level image that pass every stage.
    struct Point {
        int x, y;
    };
    static std::vector<Point> scan(const std::vector<std::uint8_t>& grey, int sw, int sh, int step);
    static std::vector<FaceBox> group(const std::vector<RawHit>& hits);
    // The pyramid's levels for a picture: scale, window size and step of every level that is scanned.
    struct Level {
        double scale;
        int window;
        int levelWidth;
        int levelHeight;
        int step;
    };
    static std::vector<Level> levels(int width, int height, int minSize);
    // The cascade's licence notice, shipped with its data.
    static QString cascadeNotice();
};

} // namespace orv
