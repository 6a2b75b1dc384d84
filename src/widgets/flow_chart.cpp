/*
 * Paints a chart of two daily series from m_points, working out the frame and value axis afresh on
 * each paint, so a resize leaves no stale geometry. Mouse moves become a point index in m_hovered,
 * and setHovered repaints when that index changes. paintEvent draws back to front: grid, date
 * labels, hover line, the two series, then the tooltip card.
 */
#include "widgets/flow_chart.h"

#include "l10n/tr.h"
#include "money/format.h"
#include "theme/palette.h"
#include "theme/text_style.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace orv {

namespace {

QColor inColor()
{
    return Pal::accent();
}
QColor outColor()
{
    return Pal::amber();
}

QColor withAlpha(QColor c, qreal a)
{
    c.setAlphaF(a);
    return c;
}

} // namespace

FlowChart::FlowChart(std::vector<FlowPoint> points, int height, QWidget *parent)
    : QWidget(parent)
    , m_points(std::move(points))
{
    setFixedHeight(height);
    // Without tracking, move events arrive only while a button is held, and plain hovering would
    // show nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FlowChart::setPoints(std::vector<FlowPoint> points)
{
    if (points == m_points)
        return;
    m_points = std::move(points);
    // A shorter list can leave the index past its end: index 6 is dropped when 5 points remain. An
    // index still in range stays and now marks the new point there.
    if (m_hovered && *m_hovered >= int(m_points.size()))
        m_hovered.reset();
    update();
}

QSize FlowChart::sizeHint() const
{
    return {480, height()};
}

void FlowChart::setHovered(std::optional<int> index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    update();
}

void FlowChart::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(frame().hoverIndex(event->position().x(), int(m_points.size())));
}

void FlowChart::leaveEvent(QEvent *)
{
    setHovered(std::nullopt);
}

void FlowChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const FlowFrame f = frame();
    const ValueAxis axis = flowAxis(m_points);
    const int n = int(m_points.size());

    const QFont small = Tx::caption().withSize(10.5).font();
    const QFontMetricsF fm(small);
    p.setFont(small);
    for (double v : axis.gridValues()) {
        const double y = f.yOf(v, axis);
        p.setPen(QPen(axis.isZeroLine(v) ? Pal::line() : Pal::lightLine(), 1));
        p.drawLine(QPointF(FlowFrame::kGutter, y), QPointF(f.width, y));
        const QString label = axisLabel(v);
        p.setPen(Pal::faint());
        const double w = fm.horizontalAdvance(label);
        // drawText takes the baseline, so the label is centred on its grid line: with height 14
        // and ascent 11 the baseline lies 4 below the line. Its right end stops 8 pixels before
        // the gutter's edge.
        p.drawText(QPointF(FlowFrame::kGutter - 8 - w, y - fm.height() / 2 + fm.ascent()), label);
    }
    // Fewer than two points make no line, so the grid and its labels stand alone.
    if (n < 2)
        return;

    p.setPen(Pal::faint());
    for (int i : dateLabelIndices(n)) {
        const QDate d = m_points[i].date;
        // QDate counts months from 1 and the name lookup is given a count from 0, so March passes
        // 2.
        const QString label = QString::number(d.day()) + u' ' + chartMonthShort(d.month() - 1);
        const double w = fm.horizontalAdvance(label);
        const double left = f.dateLabelLeft(f.xOf(i, n), w);
        p.drawText(QPointF(left, f.height - 17 + fm.ascent()), label);
    }

    if (m_hovered && *m_hovered < n) {
        const double x = f.xOf(*m_hovered, n);
        p.setPen(QPen(Pal::line(), 1));
        p.drawLine(QPointF(x, FlowFrame::kTop), QPointF(x, FlowFrame::kTop + f.plotHeight()));
    }
    paintSeries(p, f, axis, false);
    // Drawn second, so the inflow lies over the outflow where they cross.
    paintSeries(p, f, axis, true);
    if (m_hovered && *m_hovered < n)
        paintTooltip(p, f);
}

// Needs at least one point, because the area is closed from the first and last; paintEvent calls
// it with two or more.
void FlowChart::paintSeries(QPainter &p, const FlowFrame &f, const ValueAxis &axis, bool inflow) const
{
    const int n = int(m_points.size());
    const QColor color = inflow ? inColor() : outColor();
    std::vector<QPointF> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i)
        pts.emplace_back(f.xOf(i, n), f.yOf((inflow ? m_points[i].in : m_points[i].out).toDouble(), axis));
    const QPainterPath line = smoothLine(pts);

    QPainterPath area = line;
    const double zeroY = f.yOf(0, axis);
    // Closes the curve along the zero line rather than the bottom of the plot, down from the last
    // point and back under the first.
    area.lineTo(pts.back().x(), zeroY);
    area.lineTo(pts.front().x(), zeroY);
    area.closeSubpath();
    // The gradient spans the whole plot, not the curve, so the tint depends on height alone: 0.16
    // at the top, 0.08 halfway, none at the bottom.
    QLinearGradient fill(0, FlowFrame::kTop, 0, FlowFrame::kTop + f.plotHeight());
    fill.setColorAt(0, withAlpha(color, 0.16));
    fill.setColorAt(1, withAlpha(color, 0));
    p.fillPath(area, fill);

    // While a point is hovered, the series drawn before leaves a white brush behind, which would
    // fill this path.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line);

    if (m_hovered && *m_hovered < n) {
        p.setPen(QPen(color, 2));
        p.setBrush(Pal::white());
        p.drawEllipse(pts[*m_hovered], 4.5, 4.5);
    }
}

// Reads m_hovered without a check, so the caller must first make sure that it is set and within
// the points, as paintEvent does.
void FlowChart::paintTooltip(QPainter &p, const FlowFrame &f) const
{
    const int n = int(m_points.size());
    const FlowPoint &pt = m_points[*m_hovered];
    // The height of 80 less 10 at top and bottom leaves 60: the date takes 0 to 18, and the rows
    // start at 22 and 42, the last ending at 60.
    const QRectF card(f.tooltipLeft(*m_hovered, n), 4, FlowFrame::kTooltipWidth, 80);
    p.setPen(Qt::NoPen);
    p.setBrush(Pal::ink());
    p.drawRoundedRect(card, 8, 8);

    const QRectF inner = card.adjusted(12, 10, -12, -10);
    p.setFont(Tx::captionStrong().font());
    p.setPen(Pal::white());
    const QFontMetricsF head(p.font());
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
               head.elidedText(Fmt::weekdayLong(pt.date), Qt::ElideRight, inner.width()));

    const auto row = [&](double top, const QColor &dot, const QString &label, const Money &amount) {
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QPointF(inner.left() + 4, top + 9), 4, 4);
        p.setFont(Tx::caption().withSize(12).font());
        p.setPen(withAlpha(Pal::white(), 0.75));
        p.drawText(QRectF(inner.left() + 14, top, inner.width() - 14, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   label);
        p.setFont(Tx::tnum(Tx::captionStrong()).font());
        p.setPen(Pal::white());
        p.drawText(QRectF(inner.left(), top, inner.width(), 18), Qt::AlignRight | Qt::AlignVCenter,
                   Fmt::amount(amount));
    };
    row(inner.top() + 22, inColor(), orv::tr("dir.in"), pt.in);
    row(inner.top() + 42, outColor(), orv::tr("dir.out"), pt.out);
}

} // namespace orv
