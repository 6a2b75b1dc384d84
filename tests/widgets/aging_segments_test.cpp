/*
 * Checks that agingSegments picks one of two bucket schemes by the keys in its map, then returns
 * that scheme's segments in a fixed order with label, amount and colour. Expected labels go
 * through the same L10n lookup as the real ones, so the tests compare order and choice of buckets
 * rather than wording.
 */
#include "l10n/l10n.h"
#include "widgets/aging_segments.h"

#include <gtest/gtest.h>

namespace aging_segments_test {

using namespace orv;

namespace {

// Keeps the order of the segments, so one comparison checks both which buckets are there and where
// they stand.
QStringList labelsOf(const std::vector<AgingSegment> &segments)
{
    QStringList out;
    for (const AgingSegment &s : segments)
        out << s.label;
    return out;
}

QStringList labelsFor(const QStringList &keys)
{
    QStringList out;
    for (const QString &k : keys)
        out << L10n::t(("aging." + k).toStdString());
    return out;
}

} // namespace

TEST(AgingSegments, EmptyMapGivesTheOlderSchemeAtZero)
{
    const auto segments = agingSegments({});
    EXPECT_EQ(labelsOf(segments),
              labelsFor({"current", "d1_7", "d8_30", "d31_60", "d61_90", "d90_plus", "unknown"}));
    for (const AgingSegment &s : segments)
        EXPECT_TRUE(s.amount.isZero());
    EXPECT_EQ(segments.front().color, QColor::fromRgba(0xFF7FB6F5));
    EXPECT_EQ(segments[2].color, QColor::fromRgba(0xFFF08C3C));
    EXPECT_EQ(segments.back().color, QColor::fromRgba(0xFFB8C2D3));
}

TEST(AgingSegments, AKeyOfTheCurrentSchemeSelectsAllItsEightBuckets)
{
    OrderedMap<Money> buckets;
    buckets.insert(QStringLiteral("today"), Money::som(5));
    buckets.insert(QStringLiteral("d90_plus"), Money::som(7)); // not in the current scheme: left out
    buckets.insert(QStringLiteral("bogus"), Money::som(9));
    const auto segments = agingSegments(buckets);
    EXPECT_EQ(labelsOf(segments),
              labelsFor({"not_due", "today", "d1_7", "d8_14", "d15_30", "d31_60", "d61_plus", "unknown"}));
    EXPECT_EQ(segments[1].amount, Money::som(5));
    EXPECT_EQ(segments[1].color, QColor::fromRgba(0xFF5B9BE8));
    EXPECT_EQ(segments[6].color, QColor::fromRgba(0xFFB02E42));
    // The sum shows that keys outside the chosen scheme are dropped, not moved to "unknown": 5 + 7
    // + 9 went in, only 5 comes out.
    Money total;
    for (const AgingSegment &s : segments)
        total += s.amount;
    EXPECT_EQ(total, Money::som(5));
}

TEST(AgingSegments, OlderSchemeKeepsItsAmountsInOrder)
{
    OrderedMap<Money> buckets;
    // Inserted against the display order on purpose: "current" must still land at index 0 and
    // "d90_plus" at index 5.
    buckets.insert(QStringLiteral("d90_plus"), Money::som(7));
    buckets.insert(QStringLiteral("current"), Money::som(1));
    const auto segments = agingSegments(buckets);
    // Stops the test here on a wrong size, since the lines below index up to 5.
    ASSERT_EQ(segments.size(), 7u);
    EXPECT_EQ(segments[0].amount, Money::som(1));
    EXPECT_EQ(segments[5].amount, Money::som(7));
    EXPECT_EQ(segments[5].color, QColor::fromRgba(0xFF8E2336));
    // An unrecognised key gets the same colour that the "unknown" segment has in the first test.
    EXPECT_EQ(agingColor(QStringLiteral("bogus")), QColor::fromRgba(0xFFB8C2D3));
}

} // namespace aging_segments_test
