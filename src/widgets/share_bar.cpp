/*
 * Paints a rounded track and a coloured fill over it. The fraction is stored as given and goes
 * through shareFraction only when the width is computed, at each paint, so a resize needs no extra
 * step.
 */
#include "widgets/share_bar.h"

#include "theme/palette.h"
#include "widgets/chart_scale.h"

#include <QPainter>

namespace orv {

ShareBar::ShareBar(double fraction, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_color(color)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::setFraction(double fraction)
{
    m_fraction = fraction;
    update();
}

double ShareBar::filledWidth() const
{
    return width() * shareFraction(m_fraction);
}

QSize ShareBar::sizeHint() const
{
    return {120, 6};
}

void ShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pal::track());
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    const double w = filledWidth();
    if (w > 0) {
        p.setBrush(m_color);
        // A narrow fill gets a smaller x radius: 2 for a width of 4.
        p.drawRoundedRect(QRectF(0, 0, w, height()), std::min(3.0, w / 2), 3);
    }
}

} // namespace orv
