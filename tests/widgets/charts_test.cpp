/*
 * Checks the geometry and painting of the chart widgets at sizes set by hand. Most tests read back
 * rectangles, widths, heights or values from the widget; the flow chart's line is instead looked
 * for by counting blue pixels in a rendered image. Mouse events are sent straight to the widget,
 * so no test has to show a window. Each test builds its own widgets and shares no state with the
 * others.
 */
#include "widgets/aging_segments.h"
#include "widgets/aging_strip.h"
#include "widgets/flow_chart.h"
#include "widgets/month_bars.h"
#include "widgets/share_bar.h"
#include "widgets/sparkline.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace charts_test {

using namespace orv;

namespace {

// Pixels in the money-in blue: far more blue than red (grid and labels are grey).
int bluePixels(QWidget &w)
{
    // grab() renders the widget at its current size even when it was never shown, so callers
    // resize first.
    const QImage img = w.grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Grey has equal channels and gives 0, while pure blue gives 255.
            n += c.blue() - c.red() > 120 ? 1 : 0;
        }
    return n;
}

// The first amount grows day by day while the second stays at 100: days(3, 1000) gives 1000, 2000
// and 3000.
std::vector<FlowPoint> days(int n, qint64 inSom)
{
    std::vector<FlowPoint> out;
    for (int i = 0; i < n; ++i)
        out.push_back({QDate(2025, 3, 1).addDays(i), Money::som(inSom * (i + 1)), Money::som(100)});
    return out;
}

// sendEvent() delivers before it returns, so the hovered day can be read right after.
void moveMouse(QWidget &w, double x)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 50), w.mapToGlobal(QPointF(x, 50)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

} // namespace

TEST(FlowChart, ASingleDayDrawsTheGridOnly)
{
    FlowChart chart(days(1, 5000), 196);
    chart.resize(556, 196);
    EXPECT_EQ(bluePixels(chart), 0);
    moveMouse(chart, 300);
    EXPECT_EQ(chart.hovered(), std::nullopt);

    chart.setPoints(days(2, 5000));
    EXPECT_GT(bluePixels(chart), 100);
}

TEST(FlowChart, HoverFollowsTheMouseAndClearsOnLeave)
{
    FlowChart chart(days(11, 1000), 196);
    chart.resize(556, 196);
    // The expected indexes fit 11 points 50 px apart from x = 56: 306 is 56 + 5 * 50. An x left of
    // the first point, such as 10, gives day 0.
    moveMouse(chart, 306);
    EXPECT_EQ(chart.hovered(), 5);
    moveMouse(chart, 10);
    EXPECT_EQ(chart.hovered(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(chart.hovered(), std::nullopt);

    // A shorter list drops a hover that no longer points at a day.
    moveMouse(chart, 556);
    EXPECT_EQ(chart.hovered(), 10);
    chart.setPoints(days(3, 1000));
    EXPECT_EQ(chart.hovered(), std::nullopt);
}

TEST(MonthBars, InflowOnlyYearDrawsOnlyInflowBars)
{
    std::vector<Money> in(12, Money::som(3'650'000));
    in[2] = Money::som(7'300'000);
    MonthBars bars(in, {}, 190);
    bars.resize(56 + 12 * 50, 190);
    const double plotHeight = 190 - 30;
    for (int m = 0; m < 12; ++m) {
        EXPECT_DOUBLE_EQ(bars.outBar(m).height(), 0) << m;
        EXPECT_GT(bars.inBar(m).height(), 0) << m;
        // The in bar ends 1.5 px left of the slot's centre; 0.28 of a 50 px slot is 14 px wide.
        EXPECT_DOUBLE_EQ(bars.inBar(m).right(), 56 + m * 50 + 25 - 1.5);
        EXPECT_DOUBLE_EQ(bars.inBar(m).width(), 14);
    }
    // The scale tops out at 8 million, so of the 160 px plot the 7.3 million month takes 146 px
    // and the others 73 px.
    EXPECT_DOUBLE_EQ(bars.inBar(2).height(), plotHeight * 7.3 / 8);
    EXPECT_DOUBLE_EQ(bars.inBar(0).height(), plotHeight * 3.65 / 8);
    EXPECT_DOUBLE_EQ(bars.inBar(0).bottom(), 190 - 22);
    // Months run from 0 to 11; an index past them gives a null rectangle.
    EXPECT_TRUE(bars.inBar(12).isNull());
}

TEST(ShareBar, FillsTheHeldFraction)
{
    // Fractions are clamped to 0..1: 1.4 fills all 200 px and -0.2 none.
    ShareBar bar(1.4, Qt::blue);
    bar.resize(200, 6);
    EXPECT_DOUBLE_EQ(bar.filledWidth(), 200);
    bar.setFraction(-0.2);
    EXPECT_DOUBLE_EQ(bar.filledWidth(), 0);
    bar.setFraction(0.25);
    EXPECT_DOUBLE_EQ(bar.filledWidth(), 50);
}

TEST(Sparkline, KeepsTheListItWasGiven)
{
    Sparkline line({1, 2, 3}, Qt::red);
    EXPECT_EQ(line.size(), QSize(92, 30));
    line.setValues({4, 4});
    EXPECT_EQ(line.values(), (std::vector<double>{4, 4}));
}

TEST(AgingStrip, AllZeroIsAGreyStripWithAFullLegend)
{
    const std::vector<AgingSegment> segments = agingSegments({});
    AgingStrip strip(segments);
    strip.resize(1200, strip.heightForWidth(1200));
    EXPECT_TRUE(strip.blocks().empty());
    // Seven entries of zero still make a legend: one line on a wide strip, more on a narrow one.
    EXPECT_EQ(strip.heightForWidth(1200), 12 + 12 + 18);
    EXPECT_GT(strip.heightForWidth(200), strip.heightForWidth(1200));
}

TEST(AgingStrip, BlocksShareTheWidthByWeightAfterTheGaps)
{
    OrderedMap<Money> buckets;
    buckets.insert(QStringLiteral("current"), Money::som(300));
    buckets.insert(QStringLiteral("d1_7"), Money::som(100));
    AgingStrip strip(agingSegments(buckets));
    // The gaps take 4 of the 404 px and the other 400 split 3 to 1. The second block starts at
    // 302, after a 2 px gap.
    strip.resize(404, strip.heightForWidth(404));
    const auto blocks = strip.blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_DOUBLE_EQ(blocks[0].width(), 300);
    EXPECT_DOUBLE_EQ(blocks[1].left(), 302);
    EXPECT_DOUBLE_EQ(blocks[1].width(), 100);
}

} // namespace charts_test
