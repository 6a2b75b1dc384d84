/*
 * Paints a glyph centred on a rounded square, both coloured from the current tone, which setTone()
 * can change with a repaint.
 */
#include "widgets/icon_badge.h"

#include <QPainter>

namespace orv {

IconBadge::IconBadge(Glyph icon, Tone tone, int size, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_tone(tone)
{
    setFixedSize(size, size);
}

void IconBadge::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

void IconBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // At side 40 the radius is 11.2; at side 20 it would be 5.6, so the floor of 6 applies.
    const qreal radius = std::max<qreal>(6, side * 0.28);
    p.setPen(Qt::NoPen);
    p.setBrush(toneSoft(m_tone));
    p.drawRoundedRect(QRectF(0, 0, side, side), radius, radius);
    const qreal icon = side * 0.5;
    paintGlyph(p, m_icon, QRectF((side - icon) / 2, (side - icon) / 2, icon, icon), toneStrong(m_tone));
}

} // namespace orv
