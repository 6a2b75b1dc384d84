#pragma once

#include "money/money.h"

#include <QDate>
#include <QPainterPath>
#include <QPointF>

#include <optional>
#include <vector>

namespace orv {

// The geometry of the charts, kept apart from painting so that scales and grids can be checked as
// numbers. Amounts are scaled as real soʻm.

// One day of the flow chart: the money that came in and went out that day.
struct FlowPoint
{
    QDate date;
    Money in;
    Money out;

    friend bool operator==(const FlowPoint &, const FlowPoint &) = default;
};

// The rounded grid step for a raw step x: 1, 2, 2.5, 5 or 10 times a power of ten; 1 when x is not
// above 0.
double niceStep(double x);

// A value axis from `base` (the bottom of the plot) up, with grid lines at the multiples of step from
// the first one at or above the base: first() + k × step for k = 0..count. A base below zero is where
// the data reach, not a whole step further: a day slightly below zero does not pull the plot down a
// step of the positive days' size.
struct ValueAxis
{
    double base = 0;
    double step = 1;
    int count = 1;

    // The lowest grid value: the base itself when it is a multiple of the step.
    double first() const;
    double top() const { return first() + count * step; }
    double span() const { return top() - base; }
    std::vector<double> gridValues() const;
    // A grid value that stands for zero on an axis reaching below it (drawn darker).
    bool isZeroLine(double value) const;
};

// The value axis of a flow chart: always includes zero and at least 1 soʻm; below zero it reaches the
// lowest value rounded out to a nice figure (1, 2, 2.5, 5 or 10 times a power of ten).
ValueAxis flowAxis(const std::vector<FlowPoint> &points);

// The frame of a flow chart of the given size: a 56-pixel gutter for the value labels on the left, 10
// pixels above the plot and 24 below it for the date labels.
struct FlowFrame
{
    static constexpr double kGutter = 56;
    static constexpr double kTop = 10;
    static constexpr double kBottom = 24;
    static constexpr double kTooltipWidth = 178;

    double width = 0;
    double height = 0;

    double plotWidth() const { return width - kGutter; }
    double plotHeight() const { return height - kTop - kBottom; }
    double xOf(int index, int count) const;
    double yOf(double value, const ValueAxis &axis) const;
    // The hovered point for a mouse at x; none with fewer than 2 points or without room for a plot.
    std::optional<int> hoverIndex(double mouseX, int count) const;
    // The left edge of the tooltip card of the hovered point.
    double tooltipLeft(int hovered, int count) const;
    // The left edge of a date label of the given width centred on x, kept right of the gutter and, where
    // there is room, inside the right edge.
    double dateLabelLeft(double centreX, double labelWidth) const;
};

// The points that carry a date label: every s-th from the first, s = ceil(n / 6), at least 1.
std::vector<int> dateLabelIndices(int count);

// The short month name of month index i (0 = January, taken modulo 12) in the UI language.
QString chartMonthShort(int monthIndex);

// The text of a grid value: Fmt::compact of the value rounded to whole soʻm.
QString axisLabel(double value);

// The month bars' scale: the number of months (the longer list) and the top of the value axis.
struct MonthBarsScale
{
    int count = 0;
    double top = 4;
};
MonthBarsScale monthBarsScale(const std::vector<Money> &inflows, const std::vector<Money> &outflows);

// The points of a sparkline in a box of the given size; a flat series lies along the bottom.
std::vector<QPointF> sparklinePoints(const std::vector<double> &values, double width, double height);

// A line through the points that reaches each next point by a cubic curve with both control points at
// the horizontal middle (at the earlier and the later height): smooth, and never overshooting.
QPainterPath smoothLine(const std::vector<QPointF> &points);

// A share bar's fraction held between 0 and 1 (not a number counts as 0).
double shareFraction(double fraction);

// The block weights of an aging strip: 0 for a segment shown as no block (amount not above zero, or a
// total of zero), else its share of the total × 1000, rounded, at least 1.
std::vector<int> agingWeights(const std::vector<Money> &amounts);

// Puts items of the given widths on lines no wider than `available`, `gap` apart; returns the line of
// each item. An item wider than the line gets a line of its own.
std::vector<int> wrapLines(const std::vector<double> &widths, double available, double gap);

} // namespace orv
