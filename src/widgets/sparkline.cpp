/*
 * Paints a smoothed line, a fading fill below it and a dot at its end. The size is fixed at
 * construction, and the path is rebuilt from the values at each paint. The setters skip the
 * repaint when nothing changed. With fewer than two points nothing is painted.
 */
#include "widgets/sparkline.h"

#include "widgets/chart_scale.h"

#include <QLinearGradient>
#include <QPainter>

namespace orv {

Sparkline::Sparkline(std::vector<double> values, const QColor &color, int width, int height, QWidget *parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_color(color)
{
    setFixedSize(width, height);
}

void Sparkline::setValues(std::vector<double> values)
{
    if (values == m_values)
        return;
    m_values = std::move(values);
    update();
}

void Sparkline::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Sparkline::paintEvent(QPaintEvent *)
{
    const std::vector<QPointF> pts = sparklinePoints(m_values, width(), height());
    if (pts.size() < 2)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath line = smoothLine(pts);
    // The fill continues a copy of the line down to both bottom corners; the line itself stays
    // open for the stroke.
    QPainterPath area = line;
    area.lineTo(width(), height());
    area.lineTo(0, height());
    area.closeSubpath();
    QLinearGradient fill(0, 0, 0, height());
    QColor top = m_color;
    top.setAlphaF(0.18);
    QColor bottom = m_color;
    // Fades to the same colour at zero alpha, so the hue stays constant down the gradient.
    bottom.setAlphaF(0);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillPath(area, fill);
    p.setPen(QPen(m_color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(pts.back(), 2.6, 2.6);
}

} // namespace orv
