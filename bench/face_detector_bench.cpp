// Time per frame of the face detector on the meeting room's picture size (320 x 240), with and without
// a face, and of a whole QR encoding at the largest version. Run pinned to one core:
// taskset -c 0 build/release/bench/face_detector_bench
#include "security/haar_face_detector.h"
#include "security/qr_code.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace orv;

namespace {

// Builds a 320 x 240 RGBA picture in memory. The noise generator starts from a fixed seed, so each
// run measures the same pixels.
QByteArray cameraFrame(bool withFace)
{
    const int w = 320, h = 240;
    std::vector<double> g(size_t(w) * size_t(h));
    std::uint32_t seed = 11;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The unsigned arithmetic wraps modulo 2^32; the top four bits then add 0 to 15 to a
            // wall that brightens from 90 to 149 across the width.
            seed = seed * 1664525u + 1013904223u;
            g[size_t(y * w + x)] = 90 + (x * 60) / w + double(seed >> 28); // a lit wall with sensor noise
        }
    auto ellipse = [&](double ex, double ey, double rx, double ry, double v, double soft) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double d = std::hypot((x - ex) / rx, (y - ey) / ry);
                if (d < 1) {
                    // Full strength inside, fading to nothing at the rim: with soft = 0.4, a pixel
                    // at d = 0.8 gets t = 0.5, an even mix of v and what was there.
                    const double t = std::min(1.0, (1 - d) / soft);
                    g[size_t(y * w + x)] = g[size_t(y * w + x)] * (1 - t) + v * t;
                }
            }
    };
    if (withFace) {
        // All face measures scale with u (about 3.33 pixels), so the oval is roughly 67 x 87
        // pixels. It must be drawn first, since later ellipses blend over it.
        const double cx = 160, cy = 120, u = 80 / 24.0;
        ellipse(cx, cy, 10 * u, 13 * u, 180, 0.15);
        ellipse(cx - 4.5 * u, cy - 3 * u, 3 * u, 1.6 * u, 50, 0.4);
        ellipse(cx + 4.5 * u, cy - 3 * u, 3 * u, 1.6 * u, 50, 0.4);
        ellipse(cx - 4.5 * u, cy - 6 * u, 3.5 * u, 0.8 * u, 90, 0.5);
        ellipse(cx + 4.5 * u, cy - 6 * u, 3.5 * u, 0.8 * u, 90, 0.5);
        ellipse(cx, cy + 1 * u, 1.5 * u, 3.5 * u, 210, 0.5);
        ellipse(cx, cy + 2.5 * u, 2.2 * u, 0.8 * u, 120, 0.5);
        ellipse(cx, cy + 6 * u, 4.5 * u, 1.3 * u, 70, 0.4);
    }
    QByteArray rgba;
    for (double v : g) {
        const char c = char(std::clamp(int(v), 0, 255));
        rgba.append(c);
        rgba.append(c);
        rgba.append(c);
        rgba.append(char(255));
    }
    return rgba;
}

void BM_DetectFace(benchmark::State &state)
{
    // Built before the loop, so only detection is timed.
    const FaceFrame frame{cameraFrame(state.range(0) != 0), 320, 240};
    for (auto _ : state)
        benchmark::DoNotOptimize(detectFaceInRgba(frame));
}
BENCHMARK(BM_DetectFace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QrEncodeVersion10(benchmark::State &state)
{
    // Lowercase letters fall outside QR's alphanumeric set and need byte mode, where 213 bytes
    // exactly fill version 10 at correction level M.
    const QString text(213, QLatin1Char('o'));
    for (auto _ : state)
        benchmark::DoNotOptimize(QrCode::encode(text));
}
BENCHMARK(BM_QrEncodeVersion10)->Unit(benchmark::kMillisecond);

} // namespace
