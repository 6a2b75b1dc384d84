/*
 * Turns one 64-bit seed into a repeatable stream of integers and draws from it. The four state
 * words are filled from the seed, next() steps them, and below() redraws unsuitable values so that
 * between() and chance() stay uniform. Callers share one sequence, so an added, dropped or moved
 * draw changes those after it.
 */
#include "api/demo/demo_rng.h"

namespace orv {

namespace {

std::uint64_t splitMix(std::uint64_t &x)
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

} // namespace

DemoRng::DemoRng(std::uint64_t seed)
{
    std::uint64_t x = seed;
    for (std::uint64_t &s : m_s)
        s = splitMix(x);
}

std::uint64_t DemoRng::next()
{
    const std::uint64_t result = rotl(m_s[1] * 5, 7) * 9;
    const std::uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = rotl(m_s[3], 45);
    return result;
}

std::uint64_t DemoRng::below(std::uint64_t bound)
{
    // Values at or above the largest multiple of bound would favour the low results: draw again.
    const std::uint64_t limit = std::uint64_t(0) - (std::uint64_t(0) - bound) % bound;
    // For a bound of 10 the limit is 2^64 − 6, so the top six values are redrawn. A power of two
    // gives limit 0, and the first value is taken.
    for (;;) {
        const std::uint64_t x = next();
        if (limit == 0 || x < limit)
            return x % bound;
    }
}

qint64 DemoRng::between(qint64 lo, qint64 hi)
{
    if (hi <= lo)
        return lo;
    const std::uint64_t span = std::uint64_t(hi) - std::uint64_t(lo) + 1;
    if (span == 0) // the whole 64-bit range
        return qint64(next());
    return qint64(std::uint64_t(lo) + below(span));
}

bool DemoRng::chance(qint64 num, qint64 den)
{
    if (num <= 0 || den <= 0)
        return false;
    if (num >= den)
        return true;
    return qint64(below(std::uint64_t(den))) < num;
}

} // namespace orv
