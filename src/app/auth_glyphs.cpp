/*
 * Draws line icons from coordinates and offers them as direct painting, as a QIcon, or as a
 * function that a widget can hold without knowing the icon set behind it. paintAuthGlyph maps the
 * target box to a 24-unit square and sets the pen, then drawAuthGlyph adds the shapes in grid
 * units. GlyphBadge and GlyphView keep such a function and call it on each paint, and their
 * setters store the new value and schedule a repaint.
 */
#include "app/auth_glyphs.h"

#include "theme/painted_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orv {

namespace {

// Relies on the caller for the scale, the pen and the empty brush; with a brush set, the closed
// shapes would be filled. There is no default branch, so a new enumerator draws nothing until it
// has a case.
void drawAuthGlyph(QPainter &p, AuthGlyph glyph)
{
    const auto circle = [&p](qreal cx, qreal cy, qreal r) { p.drawEllipse(QPointF(cx, cy), r, r); };
    const auto line = [&p](qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };

    switch (glyph) {
    case AuthGlyph::Eye:
    case AuthGlyph::EyeOff: {
        QPainterPath eye;
        // A quadratic curve reaches only halfway to its control point, so the lids peak at y 7.25
        // and 16.75, leaving room for the circle between 8.8 and 15.2.
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 2.5, 21.5, 12);
        eye.quadTo(12, 21.5, 2.5, 12);
        p.drawPath(eye);
        circle(12, 12, 3.2);
        if (glyph == AuthGlyph::EyeOff)
            line(4, 4, 20, 20);
        break;
    }
    case AuthGlyph::Smartphone:
        p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2.2, 2.2);
        line(10.5, 18.2, 13.5, 18.2);
        break;
    case AuthGlyph::KeyOff:
        circle(7.5, 12, 3.8);
        line(11.3, 12, 20.5, 12);
        line(17.5, 12, 17.5, 15.5);
        line(20.5, 12, 20.5, 14.5);
        line(3, 3, 21, 21);
        break;
    case AuthGlyph::PersonOff:
        circle(12, 8, 3.8);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this is the upper half of the ellipse. It ends at y 20, inside the grid, though the
        // rectangle reaches 26.5.
        p.drawArc(QRectF(4.5, 13.5, 15, 13), 0, 180 * 16);
        line(3, 3, 21, 21);
        break;
    case AuthGlyph::SystemUpdate:
        p.drawRoundedRect(QRectF(6, 2.5, 12, 19), 2.2, 2.2);
        line(12, 7, 12, 15);
        p.drawPolyline(QPolygonF({{9, 12.2}, {12, 15.2}, {15, 12.2}}));
        break;
    case AuthGlyph::Backspace: {
        QPainterPath path;
        path.moveTo(8, 5.5);
        path.lineTo(20.5, 5.5);
        path.lineTo(20.5, 18.5);
        path.lineTo(8, 18.5);
        path.lineTo(2.5, 12);
        path.closeSubpath();
        p.drawPath(path);
        line(11.5, 9.5, 16.5, 14.5);
        line(16.5, 9.5, 11.5, 14.5);
        break;
    }
    case AuthGlyph::Login:
        p.drawPolyline(QPolygonF({{13, 4}, {19.5, 4}, {19.5, 20}, {13, 20}}));
        line(3.5, 12, 14.5, 12);
        p.drawPolyline(QPolygonF({{10.5, 8}, {14.5, 12}, {10.5, 16}}));
        break;
    case AuthGlyph::Blocked:
        circle(12, 12, 9);
        // The ends lie on the circle: 12 − 9 × 0.707 is about 5.6.
        line(5.6, 5.6, 18.4, 18.4);
        break;
    case AuthGlyph::Checklist:
        p.drawPolyline(QPolygonF({{3.5, 7}, {5.5, 9}, {9, 5}}));
        p.drawPolyline(QPolygonF({{3.5, 16}, {5.5, 18}, {9, 14}}));
        line(12, 7, 20.5, 7);
        line(12, 16, 20.5, 16);
        break;
    case AuthGlyph::Replay:
        // The arc starts at 100 degrees, just left of the top, and runs 320 degrees anticlockwise
        // to 60, leaving a gap of 40. The arrowhead below has its tip near the start.
        p.drawArc(QRectF(4, 5, 16, 16), 100 * 16, 320 * 16);
        p.drawPolyline(QPolygonF({{12.8, 2}, {10, 5}, {12.8, 8}}));
        break;
    case AuthGlyph::Badge:
        p.drawRoundedRect(QRectF(3.5, 6.5, 17, 13), 2, 2);
        line(9.5, 6.5, 9.5, 3.5);
        line(14.5, 6.5, 14.5, 3.5);
        circle(9, 12.5, 2);
        line(13.5, 11.5, 17.5, 11.5);
        line(13.5, 15, 16.5, 15);
        break;
    case AuthGlyph::Groups:
        circle(9, 8.5, 3.2);
        p.drawArc(QRectF(2.5, 13.5, 13, 11), 0, 180 * 16);
        circle(16.5, 9.5, 2.6);
        p.drawArc(QRectF(13.5, 14.5, 8.5, 8), 20 * 16, 160 * 16);
        break;
    case AuthGlyph::CircleEmpty:
        circle(12, 12, 8.5);
        break;
    }
}

} // namespace

void paintAuthGlyph(QPainter &painter, AuthGlyph glyph, const QRectF &box, const QColor &color)
{
    // The shorter side gives a square centred in the box: 40 × 20 gets a square of 20 with 10 free
    // at the left and right. An empty box must return here, before the division by the side.
    const qreal side = qMin(box.width(), box.height());
    if (side <= 0)
        return;
    // Save and restore give the caller back its transform, pen, brush and render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    // The width is in grid units and shrinks with the icon, so a floor of 1.3 units of the
    // caller's scale keeps small icons visible. At side 12 the pen is 2.6 grid units, drawn as 1.3
    // instead of 1; above 15.6 the 2 units win.
    QPen pen(color, qMax(2.0, 1.3 * 24.0 / side), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    drawAuthGlyph(painter, glyph);
    painter.restore();
}

QIcon authGlyphIcon(AuthGlyph glyph, const QColor &color)
{
    return paintedIcon(
        [glyph](QPainter &p, const QRectF &box, const QColor &c) { paintAuthGlyph(p, glyph, box, c); }, color);
}

GlyphPainter glyphPainter(Glyph glyph)
{
    // The glyph is captured by value, so the function can be kept after this call returns.
    return [glyph](QPainter &p, const QRectF &box, const QColor &c) { paintGlyph(p, glyph, box, c); };
}

GlyphPainter glyphPainter(AuthGlyph glyph)
{
    return [glyph](QPainter &p, const QRectF &box, const QColor &c) { paintAuthGlyph(p, glyph, box, c); };
}

GlyphBadge::GlyphBadge(GlyphPainter glyph, Tone tone, int size, QWidget *parent)
    : QWidget(parent)
    , m_glyph(std::move(glyph))
    , m_tone(tone)
{
    setFixedSize(size, size);
    // Mouse events pass to the widget beneath, so a badge on a clickable surface does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphBadge::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

void GlyphBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(toneSoft(m_tone));
    // Corners and icon are fractions of the badge: the default size of 40 gives a radius of 11.2
    // and an icon of 20.8.
    p.drawRoundedRect(box, box.width() * 0.28, box.height() * 0.28);
    const qreal icon = box.width() * 0.52;
    m_glyph(p, QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon), toneStrong(m_tone));
}

GlyphView::GlyphView(GlyphPainter glyph, const QColor &color, int size, QWidget *parent)
    : QWidget(parent)
    , m_glyph(std::move(glyph))
    , m_color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void GlyphView::setGlyph(GlyphPainter glyph)
{
    m_glyph = std::move(glyph);
    update();
}

void GlyphView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // An empty function would throw std::bad_function_call here, so the widget needs a real one
    // from construction on.
    m_glyph(p, rect(), m_color);
}

} // namespace orv
