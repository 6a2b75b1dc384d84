/*
 * Draws two side-by-side bars per month over a grid of five labelled lines. Nothing about the
 * geometry is cached: painting and the public rectangle queries both go through bar(), which works
 * from the two lists and the current widget size, so they agree. New data therefore only needs to
 * be stored and a repaint requested.
 */
#include "widgets/month_bars.h"

#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/chart_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orv {

namespace {

// Pixels kept free on the left for the axis labels, which end 8 pixels before the plot.
constexpr double kGutter = 56;
// Room under the baseline for the month names.
constexpr double kBaselineFromBottom = 22;
constexpr double kTopGap = 8;

} // namespace

MonthBars::MonthBars(std::vector<Money> inflows, std::vector<Money> outflows, int height, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inflows))
    , m_out(std::move(outflows))
{
    // The height is fixed here, so only the width changes the layout; sizeHint() hands this same
    // height back.
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MonthBars::setData(std::vector<Money> inflows, std::vector<Money> outflows)
{
    // Equal data costs no repaint.
    if (inflows == m_in && outflows == m_out)
        return;
    m_in = std::move(inflows);
    m_out = std::move(outflows);
    update();
}

QSize MonthBars::sizeHint() const
{
    return {560, height()};
}

QRectF MonthBars::inBar(int month) const
{
    return bar(month, true);
}

QRectF MonthBars::outBar(int month) const
{
    return bar(month, false);
}

QRectF MonthBars::bar(int month, bool inflow) const
{
    const MonthBarsScale s = monthBarsScale(m_in, m_out);
    // With no months at all this test holds for every index, so the division by s.count below is
    // not reached with zero.
    if (month < 0 || month >= s.count)
        return {};
    const std::vector<Money> &list = inflow ? m_in : m_out;
    const Money amount = month < int(list.size()) ? list[month] : Money();
    const double baseline = height() - kBaselineFromBottom;
    const double plotH = height() - kBaselineFromBottom - kTopGap;
    // At width 560 with 12 months a slot is 504 / 12 = 42 and a bar 11.76 wide; from a slot of 50
    // on, the bar stays at 14.
    const double slot = (width() - kGutter) / s.count;
    const double barW = std::min(0.28 * slot, 14.0);
    const double centre = kGutter + month * slot + slot / 2;
    // A negative amount has no bar: bars stand on the baseline.
    const double h = std::max(0.0, amount.toDouble() * plotH / s.top);
    // The pair stands 3 pixels apart around the slot's centre: with the centre at 77 the inflow
    // bar ends at 75.5 and the outflow bar starts at 78.5.
    const double left = inflow ? centre - 1.5 - barW : centre + 1.5;
    return {left, baseline - h, barW, h};
}

void MonthBars::paintEvent(QPaintEvent *)
{
    const MonthBarsScale s = monthBarsScale(m_in, m_out);
    if (s.count == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double baseline = height() - kBaselineFromBottom;
    const double plotH = height() - kBaselineFromBottom - kTopGap;
    const QFont small = Tx::caption().withSize(10.5).font();
    const QFontMetricsF fm(small);
    p.setFont(small);

    // At height 190 the baseline is 168 and the plot 160 high, so the lines lie at 168, 128, 88,
    // 48 and 8.
    for (int k = 0; k <= 4; ++k) {
        const double y = baseline - plotH * k / 4;
        p.setPen(QPen(Pal::lightLine(), 1));
        p.drawLine(QPointF(kGutter, y), QPointF(width(), y));
        const QString label = axisLabel(s.top * k / 4);
        p.setPen(Pal::faint());
        // drawText takes the text's baseline, so half the height off and the ascent back on
        // centres the label on its line.
        p.drawText(QPointF(kGutter - 8 - fm.horizontalAdvance(label), y - fm.height() / 2 + fm.ascent()),
                   label);
    }

    const double slot = (width() - kGutter) / s.count;
    for (int i = 0; i < s.count; ++i) {
        for (const bool inflow : {true, false}) {
            const QRectF r = bar(i, inflow);
            if (r.height() <= 0)
                continue;
            // Only the two top corners are round.
            const double radius = std::min({3.0, r.width() / 2, r.height()});
            // A bar lower than 3 pixels uses its own height as the radius, so the curves stay
            // above the baseline.
            QPainterPath path;
            path.moveTo(r.bottomLeft());
            path.lineTo(r.left(), r.top() + radius);
            path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
            path.lineTo(r.right() - radius, r.top());
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
            path.lineTo(r.bottomRight());
            path.closeSubpath();
            p.fillPath(path, inflow ? Pal::accent() : Pal::amber());
        }
        const QString month = chartMonthShort(i);
        const double centre = kGutter + i * slot + slot / 2;
        p.setPen(Pal::faint());
        p.drawText(QPointF(centre - fm.horizontalAdvance(month) / 2, baseline + 6 + fm.ascent()), month);
    }
}

} // namespace orv
