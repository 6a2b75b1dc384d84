#pragma once

#include <QtGlobal>

#include <cstdint>

namespace orv {

// The demo's pseudo-random generator (xoshiro256** seeded through splitmix64) with its own draws.
// The standard distributions differ between standard libraries; these use only integer arithmetic
// on the raw output, so the same seed gives the same books on every platform and compiler.
class DemoRng
{
public:
    explicit DemoRng(std::uint64_t seed);

    std::uint64_t next();
    // A whole number drawn uniformly from lo … hi, both included (lo when hi < lo).
    qint64 between(qint64 lo, qint64 hi);
    // True with probability num / den.
    bool chance(qint64 num, qint64 den);
    // True with probability permille / 1000.
    bool permille(qint64 permille) { return chance(permille, 1000); }

private:
    // Uniform in 0 … bound − 1 without modulo bias; bound > 0.
    std::uint64_t below(std::uint64_t bound);

    std::uint64_t m_s[4];
};

} // namespace orv
