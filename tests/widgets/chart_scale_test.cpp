#include "l10n/l10n.h"
#include "money/format.h"
#include "widgets/chart_scale.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace chart_scale_test {

using namespace orv;

namespace {

FlowPoint day(int d, qint64 inSom, qint64 outSom)
{
    return {QDate(2025, 3, d), Money::som(inSom), Money::som(outSom)};
}

class LangScope
{
public:
    explicit LangScope(AppLang lang)
        : m_old(L10n::lang())
    {
        L10n::setLang(lang);
    }
    ~LangScope() { L10n::setLang(m_old); }

private:
    AppLang m_old;
};

} // namespace

TEST(ChartScale, NiceStepRoundsUpToOneTwoTwoAndAHalfFiveOrTen)
{
    const struct
    {
        double raw;
        double step;
    } cases[] = {
        {-5, 1},    {0, 1},           {0.25, 0.25}, {0.3, 0.5},         {0.07, 0.1},  {1, 1},
        {1.01, 2},  {2, 2},           {2.4, 2.5},   {2.5, 2.5},         {2.6, 5},     {5, 5},
        {5.1, 10},  {9.99, 10},       {10, 10},     {1825000, 2000000}, {3750, 5000}, {120, 200},
        {250, 250}, {1.001e12, 2e12},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(niceStep(c.raw), c.step) << c.raw;
}

TEST(ChartScale, AllZeroFlowHasAGridFromZeroToOne)
{
    const ValueAxis a = flowAxis({day(1, 0, 0), day(2, 0, 0), day(3, 0, 0)});
    EXPECT_DOUBLE_EQ(a.base, 0);
    EXPECT_DOUBLE_EQ(a.step, 0.25);
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(a.gridValues(), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_FALSE(a.isZeroLine(0));
    // Labels are of the values rounded to whole soʻm, half away from zero.
    QStringList labels;
    for (double v : a.gridValues())
        labels << axisLabel(v);
    EXPECT_EQ(labels, (QStringList{Fmt::compact(Money::som(0)), Fmt::compact(Money::som(0)),
                                   Fmt::compact(Money::som(1)), Fmt::compact(Money::som(1)),
                                   Fmt::compact(Money::som(1))}));
    // Even no points at all keep the 0..1 grid.
    EXPECT_EQ(flowAxis({}).gridValues(), a.gridValues());
}

TEST(ChartScale, FlowAxisCoversTheRangeOnNiceSteps)
{
    const ValueAxis a = flowAxis({day(1, 7'300'000, 1'000'000), day(2, 200'000, 0)});
    EXPECT_DOUBLE_EQ(a.step, 2'000'000);
    EXPECT_DOUBLE_EQ(a.base, 0);
    EXPECT_EQ(a.count, 4);
    EXPECT_DOUBLE_EQ(a.span(), 8'000'000);
}

TEST(ChartScale, NegativeValuesStartBelowZeroAndDarkenTheZeroLine)
{
    const ValueAxis a = flowAxis({day(1, 1000, -500), day(2, 200, 0)});
    EXPECT_DOUBLE_EQ(a.step, 500);
    EXPECT_DOUBLE_EQ(a.base, -500);
    EXPECT_EQ(a.gridValues(), (std::vector<double>{-500, 0, 500, 1000}));
    EXPECT_TRUE(a.isZeroLine(a.gridValues()[1]));
    EXPECT_FALSE(a.isZeroLine(a.gridValues()[0]));

    // A base that is not a whole multiple: 0.1 steps accumulate noise, the zero line is still found.
    const ValueAxis small{-0.3, 0.1, 5};
    int zeroLines = 0;
    for (double v : small.gridValues())
        zeroLines += small.isZeroLine(v) ? 1 : 0;
    EXPECT_EQ(zeroLines, 1);
}

// A month of busy days with one slightly negative day (a reversal of the day's only payment): the grid
// is the positive days' and the plot reaches just below zero, not a whole step of 20 million.
TEST(ChartScale, ASlightlyNegativeDayReachesJustBelowZero)
{
    const std::vector<FlowPoint> days{day(1, 78'000'000, 12'000'000), day(2, 30'000'000, 41'000'000),
                                      day(3, 4'000'000, -350'000), day(4, 0, 9'000'000)};
    const ValueAxis a = flowAxis(days);
    // Highest 78 000 000, lowest −350 000: a quarter of the range rounds up to a step of 20 000 000,
    // four steps reach 80 000 000; −350 000 rounds out to −500 000.
    EXPECT_DOUBLE_EQ(a.step, 20'000'000);
    EXPECT_DOUBLE_EQ(a.base, -500'000);
    EXPECT_EQ(a.gridValues(), (std::vector<double>{0, 20'000'000, 40'000'000, 60'000'000, 80'000'000}));
    EXPECT_DOUBLE_EQ(a.span(), 80'500'000);
    EXPECT_TRUE(a.isZeroLine(0));
    // On a 162 px plot the zero line stands 1 px above the bottom, where −350 000 lies.
    const FlowFrame f{556, 196};
    EXPECT_NEAR(f.yOf(-500'000, a), 172, 1e-9);
    EXPECT_NEAR(f.yOf(0, a), 172 - 162 * 500'000.0 / 80'500'000.0, 1e-9);
    EXPECT_LT(f.yOf(-350'000, a), 172);

    // Every day positive: the axis starts at zero.
    const ValueAxis positive = flowAxis({day(1, 78'000'000, 12'000'000), day(2, 30'000'000, 41'000'000)});
    EXPECT_DOUBLE_EQ(positive.base, 0);
    EXPECT_EQ(positive.gridValues().front(), 0);

    // Far below zero the plot still reaches only the lowest value rounded out, with the grid on whole
    // steps above it.
    // Highest 56 000 000, lowest −22 000 000: a step of 20 000 000; −22 000 000 rounds out to −25 000 000.
    const ValueAxis deep = flowAxis({day(1, 56'000'000, -22'000'000), day(2, 1'000'000, 0)});
    EXPECT_DOUBLE_EQ(deep.step, 20'000'000);
    EXPECT_DOUBLE_EQ(deep.base, -25'000'000);
    EXPECT_EQ(deep.gridValues(), (std::vector<double>{-20'000'000, 0, 20'000'000, 40'000'000, 60'000'000}));
    EXPECT_DOUBLE_EQ(deep.span(), 85'000'000);
}

TEST(ChartScale, FlowFramePlacesPointsAndValues)
{
    const FlowFrame f{556, 196};
    EXPECT_DOUBLE_EQ(f.plotWidth(), 500);
    EXPECT_DOUBLE_EQ(f.plotHeight(), 162);
    EXPECT_DOUBLE_EQ(f.xOf(0, 11), 56);
    EXPECT_DOUBLE_EQ(f.xOf(10, 11), 556);
    EXPECT_DOUBLE_EQ(f.xOf(5, 11), 306);
    const ValueAxis a{0, 0.25, 4};
    EXPECT_DOUBLE_EQ(f.yOf(0, a), 172);
    EXPECT_DOUBLE_EQ(f.yOf(1, a), 10);
}

TEST(ChartScale, HoverIndexFollowsTheMouseWithinThePlot)
{
    const FlowFrame f{556, 196};
    const struct
    {
        double x;
        int count;
        std::optional<int> index;
    } cases[] = {
        {0, 11, 0},
        {56, 11, 0},
        {80, 11, 0},
        {81, 11, 1}, // 25 px is exactly half a step: rounds up
        {306, 11, 5},
        {556, 11, 10},
        {900, 11, 10},
        {300, 2, 0},
        {307, 2, 1},
        {300, 1, std::nullopt},
        {300, 0, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.hoverIndex(c.x, c.count), c.index) << c.x << " of " << c.count;
    // No room for a plot: no hover at all.
    EXPECT_EQ((FlowFrame{56, 196}.hoverIndex(30, 5)), std::nullopt);
    EXPECT_EQ((FlowFrame{40, 196}.hoverIndex(30, 5)), std::nullopt);
}

TEST(ChartScale, TooltipCardStaysInsideTheChart)
{
    const FlowFrame f{556, 196};
    EXPECT_DOUBLE_EQ(f.tooltipLeft(0, 11), 68);
    EXPECT_DOUBLE_EQ(f.tooltipLeft(5, 11), 318);
    EXPECT_DOUBLE_EQ(f.tooltipLeft(10, 11), 366); // held at width − 190
    EXPECT_DOUBLE_EQ(f.tooltipLeft(1, 2), 366);
    EXPECT_DOUBLE_EQ((FlowFrame{150, 196}.tooltipLeft(0, 5)), 0);
}

TEST(ChartScale, DateLabelsEveryCeilNOverSixthPoint)
{
    EXPECT_EQ(dateLabelIndices(31), (std::vector<int>{0, 6, 12, 18, 24, 30}));
    EXPECT_EQ(dateLabelIndices(6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dateLabelIndices(7), (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(dateLabelIndices(1), (std::vector<int>{0}));
    EXPECT_TRUE(dateLabelIndices(0).empty());

    const FlowFrame f{556, 196};
    EXPECT_DOUBLE_EQ(f.dateLabelLeft(56, 40), 56);   // never into the gutter
    EXPECT_DOUBLE_EQ(f.dateLabelLeft(556, 40), 516); // never past the right edge
    EXPECT_DOUBLE_EQ(f.dateLabelLeft(300, 40), 280);
}

TEST(ChartScale, ShortMonthNamesFollowTheLanguage)
{
    {
        LangScope en(AppLang::En);
        EXPECT_EQ(chartMonthShort(0), u"Jan");
        EXPECT_EQ(chartMonthShort(11), u"Dec");
        EXPECT_EQ(chartMonthShort(12), u"Jan");
        EXPECT_EQ(chartMonthShort(-1), u"Dec");
    }
    {
        LangScope ru(AppLang::Ru);
        EXPECT_EQ(chartMonthShort(4), u"май");
    }
    {
        LangScope uz(AppLang::Uz);
        EXPECT_EQ(chartMonthShort(5), u"iyn");
    }
}

TEST(ChartScale, MonthBarsTopIsFourNiceSteps)
{
    std::vector<Money> in(12, Money::som(1'000'000));
    in[6] = Money::som(7'300'000);
    const MonthBarsScale s = monthBarsScale(in, {});
    EXPECT_EQ(s.count, 12);
    EXPECT_DOUBLE_EQ(s.top, 8'000'000);

    EXPECT_EQ(monthBarsScale({}, {}).count, 0);
    EXPECT_DOUBLE_EQ(monthBarsScale({Money()}, {}).top, 1); // max 1 → step 0.25
    EXPECT_EQ(monthBarsScale({Money()}, {Money(), Money(), Money()}).count, 3);
}

TEST(ChartScale, SparklinePointsSpanTheBoxAndFlatSeriesLieAtTheBottom)
{
    EXPECT_TRUE(sparklinePoints({}, 92, 30).empty());
    EXPECT_TRUE(sparklinePoints({5}, 92, 30).empty());
    const auto flat = sparklinePoints({7, 7, 7}, 92, 30);
    ASSERT_EQ(flat.size(), 3u);
    for (const QPointF &p : flat)
        EXPECT_DOUBLE_EQ(p.y(), 27);
    const auto up = sparklinePoints({0, 5, 10}, 92, 30);
    EXPECT_EQ(up[0], QPointF(0, 27));
    EXPECT_EQ(up[1], QPointF(46, 15));
    EXPECT_EQ(up[2], QPointF(92, 3));
}

TEST(ChartScale, SmoothLineNeverLeavesTheRangeOfItsPoints)
{
    const std::vector<QPointF> pts{{0, 10}, {10, 0}, {20, 10}, {30, 10}};
    const QPainterPath path = smoothLine(pts);
    for (int i = 0; i <= 100; ++i) {
        const QPointF p = path.pointAtPercent(i / 100.0);
        EXPECT_GE(p.y(), -1e-9);
        EXPECT_LE(p.y(), 10 + 1e-9);
    }
    // A flat stretch stays flat.
    for (double t = 0.80; t <= 1.0; t += 0.02)
        EXPECT_NEAR(path.pointAtPercent(t).y(), 10, 1e-6);
}

// Between two neighbouring points the curve stays within their two values: a day of zero between busy
// days never dips below zero, and a peak is never overshot.
TEST(ChartScale, SmoothLineStaysBetweenEachPairOfNeighbours)
{
    const std::vector<std::vector<double>> series{
        {0, 5'000'000, 0, 0, 12'000'000, 0},
        {7'300'000, 200'000, 0, 9'000'000, 8'900'000, 0, 1},
        {3, 3, 3, 10, 3},
        {0, 1, 0, 1, 0, 1, 0},
    };
    for (const std::vector<double> &values : series) {
        std::vector<QPointF> pts;
        for (std::size_t i = 0; i < values.size(); ++i)
            pts.emplace_back(40.0 * double(i), -values[i] / 1000.0);
        const QPainterPath path = smoothLine(pts);
        for (int k = 0; k <= 2000; ++k) {
            const QPointF p = path.pointAtPercent(k / 2000.0);
            const std::size_t i = std::min(pts.size() - 2, std::size_t(std::max(0.0, p.x()) / 40.0));
            const double lo = std::min(pts[i].y(), pts[i + 1].y());
            const double hi = std::max(pts[i].y(), pts[i + 1].y());
            ASSERT_GE(p.y(), lo - 1e-6) << "segment " << i << " at x " << p.x();
            ASSERT_LE(p.y(), hi + 1e-6) << "segment " << i << " at x " << p.x();
        }
    }
}

TEST(ChartScale, ShareFractionIsHeldBetweenZeroAndOne)
{
    EXPECT_DOUBLE_EQ(shareFraction(1.4), 1);
    EXPECT_DOUBLE_EQ(shareFraction(-0.2), 0);
    EXPECT_DOUBLE_EQ(shareFraction(0.3), 0.3);
    EXPECT_DOUBLE_EQ(shareFraction(std::nan("")), 0);
}

TEST(ChartScale, AgingWeightsKeepTinyBucketsVisible)
{
    EXPECT_EQ(agingWeights({Money::som(999'999), Money::fromMinor(1), Money(), Money::som(-5)}),
              (std::vector<int>{1000, 1, 0, 0}));
    EXPECT_EQ(agingWeights({Money::som(1), Money::som(3)}), (std::vector<int>{250, 750}));
    EXPECT_EQ(agingWeights({Money(), Money()}), (std::vector<int>{0, 0}));
    EXPECT_TRUE(agingWeights({}).empty());
}

TEST(ChartScale, WrapLinesBreaksBeforeAnItemThatDoesNotFit)
{
    EXPECT_EQ(wrapLines({100, 100, 100}, 330, 18), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(wrapLines({100, 100, 100}, 336, 18), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(wrapLines({500, 50}, 300, 18), (std::vector<int>{0, 1}));
}

} // namespace chart_scale_test
