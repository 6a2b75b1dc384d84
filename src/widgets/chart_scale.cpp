/*
 * Turns money amounts, point indices and mouse positions into plain numbers for charts, without
 * drawing anything. Value scales rest on niceStep(), which rounds a raw step up to a round figure.
 * For a flow chart, flowAxis() comes first; its result then feeds yOf(), while xOf() and
 * hoverIndex() convert between point index and pixel in opposite directions. The remaining
 * functions compute bar tops, sparkline points, strip weights and line breaks independently,
 * keeping no state between calls.
 */
#include "widgets/chart_scale.h"

#include "l10n/l10n.h"
#include "money/format.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Floating-point noise in log10 and divisions must not push a step into the next band.
constexpr double kEps = 1e-12;

double som(const Money &m)
{
    return m.toDouble();
}

} // namespace

double niceStep(double x)
{
    if (!(x > 0) || !std::isfinite(x))
        return 1;
    double m = std::pow(10.0, std::floor(std::log10(x)));
    // log10 can land just beside a whole number, leaving m one power of ten off; these two
    // corrections bring x / m back to between 1 and 10.
    if (x / m >= 10 - kEps)
        m *= 10;
    else if (x / m < 1 - kEps)
        m /= 10;
    // For x = 30, m is 10 and f is 3, which is past 2.5, so the step is 50.
    const double f = x / m;
    if (f <= 1 + kEps)
        return m;
    if (f <= 2 + kEps)
        return 2 * m;
    if (f <= 2.5 + kEps)
        return 2.5 * m;
    if (f <= 5 + kEps)
        return 5 * m;
    return 10 * m;
}

double ValueAxis::first() const
{
    // kEps keeps a base that is already a multiple of the step from being rounded up to the next
    // one.
    return std::ceil(base / step - kEps) * step;
}

std::vector<double> ValueAxis::gridValues() const
{
    std::vector<double> v;
    v.reserve(count + 1);
    const double from = first();
    // Each value is computed from the first, so rounding errors do not add up along the axis.
    for (int k = 0; k <= count; ++k)
        v.push_back(from + k * step);
    return v;
}

bool ValueAxis::isZeroLine(double value) const
{
    // With a base of 0 the zero line is the bottom of the plot and is not marked.
    return base < 0 && std::fabs(value) < 0.000001;
}

ValueAxis flowAxis(const std::vector<FlowPoint> &points)
{
    // Starting at 1 and 0 keeps the range above zero even for an empty list.
    double hi = 1;
    double lo = 0;
    for (const FlowPoint &p : points) {
        hi = std::max({hi, som(p.in), som(p.out)});
        lo = std::min({lo, som(p.in), som(p.out)});
    }
    ValueAxis a;
    a.step = niceStep((hi - lo) / 4);
    // Below zero the axis reaches the lowest value rounded out, not the next whole step: a day that is
    // slightly negative (a reversal) shows as a small dip under the zero line.
    a.base = lo < 0 ? -niceStep(-lo) : 0;
    a.count = std::max(1, int(std::ceil((hi - a.first()) / a.step - kEps)));
    return a;
}

double FlowFrame::xOf(int index, int count) const
{
    if (count < 2)
        return kGutter;
    return kGutter + index * plotWidth() / (count - 1);
}

double FlowFrame::yOf(double value, const ValueAxis &axis) const
{
    // Pixel y grows downwards: the base lands on the bottom of the plot and the axis top on kTop.
    return kTop + plotHeight() - plotHeight() * (value - axis.base) / axis.span();
}

std::optional<int> FlowFrame::hoverIndex(double mouseX, int count) const
{
    if (count < 2 || plotWidth() <= 0)
        return std::nullopt;
    // A mouse over the gutter counts as the first point, one past the right edge as the last. With
    // a plot 400 wide and 5 points, x = 210 gives 154 / 400 × 4 = 1.54, so point 2.
    const double d = std::clamp(mouseX - kGutter, 0.0, plotWidth());
    return int(std::round(d / plotWidth() * (count - 1)));
}

double FlowFrame::tooltipLeft(int hovered, int count) const
{
    const double denominator = count <= 2 ? 1 : count - 1;
    const double left = kGutter + 12 + plotWidth() * hovered / denominator;
    // The outer max wins on a narrow chart, so the card never starts left of 0.
    return std::max(0.0, std::min(left, width - 190));
}

double FlowFrame::dateLabelLeft(double centreX, double labelWidth) const
{
    const double left = centreX - labelWidth / 2;
    return std::max(kGutter, std::min(left, width - labelWidth));
}

std::vector<int> dateLabelIndices(int count)
{
    std::vector<int> out;
    // Integer division rounded up: 14 points give a step of 3 and labels at 0, 3, 6, 9 and 12.
    const int s = std::max(1, (count + 5) / 6);
    for (int i = 0; i < count; i += s)
        out.push_back(i);
    return out;
}

QString chartMonthShort(int monthIndex)
{
    static const char16_t *const names[3][12] = {
        {u"yan", u"fev", u"mar", u"apr", u"may", u"iyn", u"iyl", u"avg", u"sen", u"okt", u"noy", u"dek"},
        {u"янв", u"фев", u"мар", u"апр", u"май", u"июн", u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"},
        {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"},
    };
    // In C++ the remainder of a negative number is negative or zero, so 12 is added: -1 becomes
    // 11, December.
    const int m = ((monthIndex % 12) + 12) % 12;
    // The rows of names must stay in the order of the language values, which index them directly.
    return QString::fromUtf16(names[int(L10n::lang())][m]);
}

QString axisLabel(double value)
{
    // Far beyond any amount the charts show; keeps the conversion to an integer defined.
    const double clamped = std::clamp(value, -9.0e15, 9.0e15);
    return Fmt::compact(Money::som(qint64(std::llround(clamped))));
}

MonthBarsScale monthBarsScale(const std::vector<Money> &inflows, const std::vector<Money> &outflows)
{
    MonthBarsScale s;
    s.count = int(std::max(inflows.size(), outflows.size()));
    double max = 1;
    for (const Money &m : inflows)
        max = std::max(max, som(m));
    for (const Money &m : outflows)
        max = std::max(max, som(m));
    // Rounding a quarter of the maximum gives four even steps: 1300 / 4 = 325 becomes 500, so the
    // top is 2000.
    s.top = niceStep(max / 4) * 4;
    return s;
}

std::vector<QPointF> sparklinePoints(const std::vector<double> &values, double width, double height)
{
    std::vector<QPointF> pts;
    const int n = int(values.size());
    if (n < 2)
        return pts;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    double span = *hi - *lo;
    // Avoids dividing by zero when the values are practically equal.
    if (std::fabs(span) < 0.000000001)
        span = 1;
    pts.reserve(n);
    // Three pixels stay free above and below: at height 26 the values 10, 20, 30 get y = 23, 13,
    // 3.
    for (int i = 0; i < n; ++i)
        pts.emplace_back(width * i / (n - 1), height - 3 - (height - 6) * (values[i] - *lo) / span);
    return pts;
}

QPainterPath smoothLine(const std::vector<QPointF> &points)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        const QPointF &a = points[i - 1];
        const QPointF &b = points[i];
        const double mid = (a.x() + b.x()) / 2;
        path.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
    }
    return path;
}

double shareFraction(double fraction)
{
    // clamp() would pass a NaN through, since comparisons with it are false.
    if (std::isnan(fraction))
        return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

std::vector<int> agingWeights(const std::vector<Money> &amounts)
{
    const Money total = Money::sum(amounts);
    std::vector<int> weights;
    weights.reserve(amounts.size());
    for (const Money &m : amounts) {
        if (total.isZero() || !m.isPositive()) {
            weights.push_back(0);
            continue;
        }
        // Negative amounts lower the total, so one share can exceed 1: of 900, -400 and 100 the
        // total is 600, and the weights are 1000, 0 and 167.
        const double share = std::clamp(m.toDouble() / total.toDouble(), 0.0, 1.0);
        weights.push_back(std::max(1, int(std::round(share * 1000))));
    }
    return weights;
}

std::vector<int> wrapLines(const std::vector<double> &widths, double available, double gap)
{
    std::vector<int> lines;
    lines.reserve(widths.size());
    int line = 0;
    int onLine = 0;
    double used = 0;
    for (double w : widths) {
        if (onLine > 0 && used + gap + w > available) {
            ++line;
            onLine = 0;
            used = 0;
        }
        used += (onLine > 0 ? gap : 0) + w;
        ++onLine;
        lines.push_back(line);
    }
    return lines;
}

} // namespace orv
