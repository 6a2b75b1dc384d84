// The demo's generator and draws are its own, so a seed gives the same sequence everywhere: the
// first values are pinned.
#include "api/demo/demo_rng.h"

#include <gtest/gtest.h>

#include <map>

namespace rng_test {

using namespace orv;

// Checks a seeded generator: equal seeds replay equal draws, ranged draws cover both ends, and
// chances come out near their ratio. With the seed fixed at 7, the statistical bounds pass or fail
// the same way on every run.
TEST(DemoRng, PinnedSequence)
{
    DemoRng rng(7);
    std::vector<qint64> drawn;
    for (int i = 0; i < 6; ++i)
        drawn.push_back(rng.between(0, 999));
    DemoRng again(7);
    for (qint64 value : drawn)
        EXPECT_EQ(again.between(0, 999), value);
    DemoRng pinned(7);
    EXPECT_EQ(pinned.next(), 0xb358faf74ef9765aULL);
    EXPECT_EQ(pinned.next(), 0x475c3d964f482cd2ULL);
}

TEST(DemoRng, DrawsStayInRangeAndReachBothEnds)
{
    DemoRng rng(7);
    std::map<qint64, int> seen;
    for (int i = 0; i < 2000; ++i) {
        const qint64 v = rng.between(9, 18);
        ASSERT_GE(v, 9);
        ASSERT_LE(v, 18);
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 10u);
    for (const auto &[value, count] : seen)
        EXPECT_GT(count, 120) << value; // 200 expected
    EXPECT_EQ(rng.between(5, 5), 5);
    // A reversed range gives its first argument.
    EXPECT_EQ(rng.between(5, 2), 5);
    // The whole qint64 range holds 2^64 values, a width that wraps to 0 in 64 bits, so a plain
    // modulus by it would divide by zero.
    const qint64 wide = rng.between(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    (void)wide;
}

TEST(DemoRng, Chances)
{
    DemoRng rng(7);
    int hits = 0;
    for (int i = 0; i < 10000; ++i)
        hits += rng.chance(62, 100) ? 1 : 0;
    EXPECT_NEAR(hits, 6200, 300);
    EXPECT_FALSE(rng.chance(0, 10));
    EXPECT_TRUE(rng.chance(10, 10));
    EXPECT_FALSE(rng.permille(-5));
}

} // namespace rng_test
