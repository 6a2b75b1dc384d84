/*
 * Paints the mark with sizes taken as fractions of the widget's side, so the proportions hold at
 * any size.
 */
#include "widgets/orv_logo.h"

#include "theme/palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orv {

OrvLogo::OrvLogo(int size, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("orv-logo"));
    setFixedSize(size, size);
    // Clicks reach the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OrvLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(width(), height());
    const QRectF box(0, 0, s, s);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, Pal::accent().lighter(118));
    fill.setColorAt(1, Pal::accent().darker(125));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, s * 0.24, s * 0.24);

    // An open ring with a rising stroke through its gap: the books and the flow of money.
    QPen pen(Pal::white(), s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring = box.adjusted(s * 0.24, s * 0.24, -s * 0.24, -s * 0.24);
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock: this one runs
    // from 60 to 350 degrees, and the stroke leaves at 45 degrees through the gap.
    p.drawArc(ring, 60 * 16, 290 * 16);
    QPainterPath rise;
    rise.moveTo(ring.center());
    rise.lineTo(ring.right() + s * 0.02, ring.top() - s * 0.02);
    p.drawPath(rise);
    p.setBrush(Pal::white());
    p.setPen(Qt::NoPen);
    // The dot covers the stroke's start at the centre.
    p.drawEllipse(ring.center(), s * 0.07, s * 0.07);
}

} // namespace orv
