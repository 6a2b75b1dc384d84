/*
 * Draws the shell's line icons as vectors and offers them as painted glyphs, icons and small
 * widgets. paintShellGlyph maps a centred square of the target box onto a 24 × 24 grid and sets up
 * the stroke; drawShellGlyph then picks the shapes of the glyph and draws them, mostly through a
 * Pen, on that same painter. shellIcon and ShellGlyphView both end in paintShellGlyph, so placing,
 * colour and stroke width are settled in one place. The painter's pen has to be set before the Pen
 * is made, because the tint of the filled form is taken from its colour.
 */
#include "shell/shell_glyphs.h"

#include "theme/painted_icon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orv {

namespace {

// Draws in grid units with whatever pen and brush the painter holds. What goes through shape() is
// tinted in the filled form; ring, line and poly are only stroked, as long as the painter's brush
// is NoBrush, and dot is solid in both forms.
class Pen
{
public:
    Pen(QPainter &p, bool filled)
        : m_p(p)
        , m_filled(filled)
        , m_tint(p.pen().color())
    {
        // The factor multiplies the colour's own alpha: an opaque colour fills at 0.28, one at
        // half alpha at 0.14.
        m_tint.setAlphaF(m_tint.alphaF() * 0.28);
    }

    // A closed shape: tinted inside when filled.
    void shape(const QPainterPath &path) const
    {
        // The fill goes first so that the stroke lies over its edge; in the other order the tint
        // would cover the inner half of the outline.
        if (m_filled)
            m_p.fillPath(path, m_tint);
        m_p.drawPath(path);
    }
    void rrect(qreal x, qreal y, qreal w, qreal h, qreal r) const
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), r, r);
        shape(path);
    }
    void circle(qreal cx, qreal cy, qreal r) const
    {
        QPainterPath path;
        path.addEllipse(QPointF(cx, cy), r, r);
        shape(path);
    }
    // Hollow even in the filled form, unlike circle. PieChart relies on this to have only its
    // slice tinted.
    void ring(qreal cx, qreal cy, qreal r) const { m_p.drawEllipse(QPointF(cx, cy), r, r); }
    void polygon(const QPolygonF &points) const
    {
        QPainterPath path;
        path.addPolygon(points);
        // addPolygon leaves the subpath open, so without this the edge from the last point back to
        // the first would not be stroked.
        path.closeSubpath();
        shape(path);
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) const
    {
        m_p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void poly(const QPolygonF &points) const { m_p.drawPolyline(points); }
    void dot(qreal cx, qreal cy, qreal r) const
    {
        m_p.save();
        // The brush takes the colour before the pen is replaced, since a NoPen pen no longer
        // carries it. The save and restore around these lines give the next shape its stroke and
        // empty brush back.
        m_p.setBrush(m_p.pen().color());
        m_p.setPen(Qt::NoPen);
        m_p.drawEllipse(QPointF(cx, cy), r, r);
        m_p.restore();
    }
    // The upper half of a person: head and shoulders.
    void person(qreal cx, qreal headY, qreal headR, qreal bodyW, qreal bottom) const
    {
        circle(cx, headY, headR);
        QPainterPath body;
        // Both control points of the body lie at this height, so the shoulders peak lower, at
        // three quarters of top plus a quarter of bottom. For person(12, 8, 3, 10, 20) top is 13
        // and the peak 14.75, which clears the head that ends at 11.
        const qreal top = headY + headR + 2;
        body.moveTo(cx - bodyW / 2, bottom);
        body.cubicTo(cx - bodyW / 2, top, cx + bodyW / 2, top, cx + bodyW / 2, bottom);
        body.closeSubpath();
        shape(body);
    }
    QPainter &painter() const { return m_p; }

private:
    // A reference, which is why const methods can draw; the painter has to outlive this object.
    QPainter &m_p;
    bool m_filled;
    QColor m_tint;
};

// Expects a painter already scaled to the grid, with the pen set and no brush. The switch has no
// default, so a value without a case draws nothing. Later shapes paint over earlier ones, and in
// the filled form overlapping tints add up.
void drawShellGlyph(QPainter &p, ShellGlyph glyph, bool filled)
{
    const Pen d(p, filled);
    switch (glyph) {
    case ShellGlyph::Dashboard:
        // Both columns run from 3.5 to 20.5 with a gap of 3 between the tiles: 9 then 5 high on
        // the left, 5 then 9 on the right.
        d.rrect(3.5, 3.5, 7, 9, 1.5);
        d.rrect(13.5, 3.5, 7, 5, 1.5);
        d.rrect(13.5, 11.5, 7, 9, 1.5);
        d.rrect(3.5, 15.5, 7, 5, 1.5);
        break;
    case ShellGlyph::SwapVert:
        d.line(8, 19, 8, 5);
        d.poly(QPolygonF({{4, 9}, {8, 5}, {12, 9}}));
        d.line(16, 5, 16, 19);
        d.poly(QPolygonF({{12, 15}, {16, 19}, {20, 15}}));
        break;
    case ShellGlyph::PointOfSale:
        d.rrect(5.5, 3.5, 13, 6, 1.5);
        d.rrect(3.5, 12.5, 17, 8, 1.5);
        d.line(12, 9.5, 12, 12.5);
        d.line(7, 16.5, 10, 16.5);
        d.line(14, 16.5, 17, 16.5);
        break;
    case ShellGlyph::Bank:
        d.polygon(QPolygonF({{3, 9}, {12, 3.5}, {21, 9}}));
        d.line(6, 11.5, 6, 17);
        d.line(10, 11.5, 10, 17);
        d.line(14, 11.5, 14, 17);
        d.line(18, 11.5, 18, 17);
        d.line(3, 20.5, 21, 20.5);
        break;
    case ShellGlyph::SendToMobile:
        d.rrect(4.5, 2.5, 10, 19, 2);
        d.line(8, 18, 11, 18);
        d.line(14.5, 11, 21, 11);
        d.poly(QPolygonF({{18, 8}, {21, 11}, {18, 14}}));
        break;
    case ShellGlyph::CalendarMonth:
        d.rrect(3.5, 5.5, 17, 15, 2.5);
        d.line(3.5, 10, 20.5, 10);
        d.line(8, 3.5, 8, 7);
        d.line(16, 3.5, 16, 7);
        d.dot(8, 14, 1.1);
        d.dot(12, 14, 1.1);
        d.dot(16, 14, 1.1);
        d.dot(8, 17.5, 1.1);
        d.dot(12, 17.5, 1.1);
        break;
    case ShellGlyph::Groups:
        d.person(12, 8, 3, 10, 20);
        d.circle(5, 9.5, 2);
        d.line(1.8, 18, 1.8, 16.5);
        d.poly(QPolygonF({{1.8, 16.5}, {2.5, 14}, {5, 13.2}, {6.8, 13.6}}));
        // The right figure mirrors the left one about x = 12, so 1.8 becomes 22.2 and 6.8 becomes
        // 17.2. A change to one side needs the mirrored change on the other.
        d.circle(19, 9.5, 2);
        d.poly(QPolygonF({{17.2, 13.6}, {19, 13.2}, {21.5, 14}, {22.2, 16.5}, {22.2, 18}}));
        break;
    case ShellGlyph::People:
        d.person(9, 8, 3.2, 12, 20);
        d.poly(QPolygonF({{15, 4.8}, {17.2, 5.6}, {18, 8}, {17.2, 10.4}, {15, 11.2}}));
        d.poly(QPolygonF({{17, 13.6}, {20.2, 15.2}, {21.5, 20}}));
        break;
    case ShellGlyph::Truck:
        d.rrect(2.5, 6.5, 12, 10, 1.2);
        // The cab starts at x = 14.5, where the box (2.5 plus a width of 12) ends, so the two
        // share that edge.
        d.polygon(QPolygonF({{14.5, 9.5}, {18.5, 9.5}, {21.5, 13}, {21.5, 16.5}, {14.5, 16.5}}));
        d.circle(7, 18, 2);
        d.circle(17.5, 18, 2);
        break;
    case ShellGlyph::ReceiptLong: {
        QPainterPath path;
        path.moveTo(5.5, 3);
        path.lineTo(18.5, 3);
        path.lineTo(18.5, 21);
        // The lower edge zigzags between 19.5 and 21, from right to left, and ends below the
        // starting corner so that closing the path draws the left side.
        path.lineTo(16.5, 19.5);
        path.lineTo(14.3, 21);
        path.lineTo(12, 19.5);
        path.lineTo(9.7, 21);
        path.lineTo(7.5, 19.5);
        path.lineTo(5.5, 21);
        path.closeSubpath();
        d.shape(path);
        d.line(9, 8, 15, 8);
        d.line(9, 11.5, 15, 11.5);
        d.line(9, 15, 13, 15);
        break;
    }
    case ShellGlyph::Badge:
        d.rrect(3.5, 7.5, 17, 13, 2);
        d.rrect(9.5, 3.5, 5, 5, 1);
        d.circle(9, 13, 1.8);
        d.poly(QPolygonF({{6, 18}, {7, 16.2}, {11, 16.2}, {12, 18}}));
        d.line(14.5, 12.5, 17.5, 12.5);
        d.line(14.5, 15.5, 17.5, 15.5);
        break;
    case ShellGlyph::PersonCheck:
        d.person(9, 8, 3.5, 12, 20);
        d.poly(QPolygonF({{15, 12}, {17, 14}, {21.5, 9.5}}));
        break;
    case ShellGlyph::Inventory:
        d.rrect(3.5, 4, 17, 5, 1);
        d.rrect(4.5, 9, 15, 11.5, 1);
        d.line(10, 12.5, 14, 12.5);
        break;
    case ShellGlyph::WarehouseChart:
        d.polygon(QPolygonF({{3, 9}, {12, 4}, {21, 9}, {21, 20.5}, {3, 20.5}}));
        d.line(8, 17, 8, 14);
        d.line(12, 17, 12, 11);
        d.line(16, 17, 16, 13);
        break;
    case ShellGlyph::Supplies:
        d.rrect(4.5, 4.5, 15, 17, 2);
        d.rrect(8.5, 2.5, 7, 4, 1);
        d.poly(QPolygonF({{7.5, 11}, {8.5, 12}, {10.5, 10}}));
        d.line(12.5, 11, 16.5, 11);
        d.poly(QPolygonF({{7.5, 16}, {8.5, 17}, {10.5, 15}}));
        d.line(12.5, 16, 16.5, 16);
        break;
    case ShellGlyph::Handshake: {
        QPainterPath path;
        path.moveTo(2.5, 11);
        path.lineTo(6.5, 7);
        path.lineTo(10, 8.5);
        path.lineTo(13.5, 6.5);
        path.lineTo(17.5, 7);
        path.lineTo(21.5, 11);
        path.lineTo(17, 16.5);
        path.lineTo(13.5, 19);
        path.lineTo(7, 14.5);
        path.closeSubpath();
        d.shape(path);
        d.poly(QPolygonF({{10, 8.5}, {8, 11}, {9.5, 12.3}, {13, 10}, {17, 14}}));
        d.line(11, 15.5, 13, 14);
        break;
    }
    case ShellGlyph::Reports:
        d.rrect(3.5, 3.5, 17, 17, 2);
        d.line(8, 16.5, 8, 12);
        d.line(12, 16.5, 12, 7.5);
        d.line(16, 16.5, 16, 10);
        break;
    case ShellGlyph::Videocam:
        d.rrect(2.5, 6.5, 13, 11, 2);
        d.polygon(QPolygonF({{15.5, 10.5}, {21.5, 7}, {21.5, 17}, {15.5, 13.5}}));
        break;
    case ShellGlyph::FactCheck:
        d.rrect(2.5, 4.5, 19, 15, 2);
        d.line(6, 9, 11, 9);
        d.line(6, 12.5, 11, 12.5);
        d.line(6, 16, 11, 16);
        d.poly(QPolygonF({{13.5, 12.5}, {15.5, 14.5}, {19, 10}}));
        break;
    case ShellGlyph::EventAvailable:
        // The same frame, header line and two pegs as CalendarMonth, with a tick in place of the
        // dots; keep the two in step.
        d.rrect(3.5, 5.5, 17, 15, 2.5);
        d.line(3.5, 10, 20.5, 10);
        d.line(8, 3.5, 8, 7);
        d.line(16, 3.5, 16, 7);
        d.poly(QPolygonF({{8.5, 15}, {11, 17.5}, {15.5, 13}}));
        break;
    case ShellGlyph::Wallet:
        d.rrect(3.5, 6.5, 17, 13, 2.5);
        d.poly(QPolygonF({{5.5, 6.5}, {15.5, 3.5}, {16.5, 6.5}}));
        d.rrect(14, 11, 6.5, 4, 1.5);
        break;
    case ShellGlyph::Payments:
        d.rrect(2.5, 5.5, 16, 10, 1.5);
        // A ring, because a circle here would lay a second tint over that of the rectangle around
        // it.
        d.ring(10.5, 10.5, 2.3);
        d.poly(QPolygonF({{5.5, 18.5}, {21.5, 18.5}, {21.5, 9}}));
        break;
    case ShellGlyph::PieChart: {
        d.ring(12, 12, 8.5);
        QPainterPath slice;
        slice.moveTo(12, 12);
        slice.lineTo(12, 3.5);
        // The arc starts at 90 degrees (twelve o'clock) and the negative sweep runs clockwise to
        // three o'clock. Its rectangle is the bounding box of the ring above (12 ± 8.5), so the
        // slice's rim falls exactly on the ring.
        slice.arcTo(QRectF(3.5, 3.5, 17, 17), 90, -90);
        slice.closeSubpath();
        d.shape(slice);
        break;
    }
    case ShellGlyph::Tune:
        // Three sliders with round knobs.
        d.line(3.5, 6, 12.5, 6);
        // Each track is broken at its knob, as the knob's inside is empty or only tinted and a
        // line would show through. Here the knob at 15 with radius 2.5 spans 12.5 to 17.5, just
        // where the two pieces stop.
        d.line(17.5, 6, 20.5, 6);
        d.circle(15, 6, 2.5);
        d.line(3.5, 12, 5.5, 12);
        d.line(10.5, 12, 20.5, 12);
        d.circle(8, 12, 2.5);
        d.line(3.5, 18, 10.5, 18);
        d.line(15.5, 18, 20.5, 18);
        d.circle(13, 18, 2.5);
        break;
    case ShellGlyph::Menu:
        d.line(4, 7, 20, 7);
        d.line(4, 12, 20, 12);
        d.line(4, 17, 20, 17);
        break;
    case ShellGlyph::MenuOpen:
        d.line(3.5, 7, 15, 7);
        d.line(3.5, 12, 12, 12);
        d.line(3.5, 17, 15, 17);
        d.poly(QPolygonF({{20.5, 8.5}, {17, 12}, {20.5, 15.5}}));
        break;
    case ShellGlyph::Lock:
        d.rrect(4.5, 10.5, 15, 10, 2);
        // Arc angles are in sixteenths of a degree. This is the upper half of an ellipse centred
        // at (12, 8.5), so it ends at (8, 8.5) and (16, 8.5), where the two short lines lead down
        // to the body at 10.5.
        p.drawArc(QRectF(8, 3.5, 8, 10), 0, 180 * 16);
        d.line(8, 8.5, 8, 10.5);
        d.line(16, 8.5, 16, 10.5);
        d.dot(12, 15.5, 1.3);
        break;
    case ShellGlyph::Logout:
        d.poly(QPolygonF({{13, 4}, {5.5, 4}, {5.5, 20}, {13, 20}}));
        d.line(10, 12, 20.5, 12);
        d.poly(QPolygonF({{17, 8.5}, {20.5, 12}, {17, 15.5}}));
        break;
    case ShellGlyph::Power:
        p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, -240 * 16);
        d.line(12, 3, 12, 11.5);
        break;
    case ShellGlyph::Language:
        d.ring(12, 12, 8.5);
        // As high as the ring and centred on the same x (8.2 plus half of 7.6 is 12), so it
        // touches the ring at the top and bottom.
        p.drawEllipse(QRectF(8.2, 3.5, 7.6, 17));
        d.line(3.5, 12, 20.5, 12);
        d.line(5, 7.5, 19, 7.5);
        d.line(5, 16.5, 19, 16.5);
        break;
    case ShellGlyph::Business:
        d.rrect(3.5, 7.5, 10, 13, 1);
        d.rrect(13.5, 11.5, 7, 9, 1);
        d.dot(7, 11, 1);
        d.dot(10, 11, 1);
        d.dot(7, 14.5, 1);
        d.dot(10, 14.5, 1);
        d.dot(17, 15, 1);
        d.line(6, 7.5, 6, 4);
        d.line(6, 4, 11, 4);
        d.line(11, 4, 11, 7.5);
        break;
    case ShellGlyph::Domain:
        d.rrect(4.5, 3.5, 10, 17, 1);
        d.rrect(14.5, 9.5, 5, 11, 1);
        d.dot(8, 7.5, 1);
        d.dot(11, 7.5, 1);
        d.dot(8, 11, 1);
        d.dot(11, 11, 1);
        d.dot(8, 14.5, 1);
        d.dot(11, 14.5, 1);
        break;
    case ShellGlyph::ArrowForward:
        d.line(5, 12, 19, 12);
        d.poly(QPolygonF({{13, 6}, {19, 12}, {13, 18}}));
        break;
    case ShellGlyph::SyncProblem:
        p.drawArc(QRectF(3.5, 3.5, 17, 17), 200 * 16, 220 * 16);
        d.poly(QPolygonF({{3, 7}, {4.3, 10.6}, {8, 9.6}}));
        d.line(12, 8, 12, 12.5);
        d.dot(12, 16, 1.2);
        break;
    case ShellGlyph::DropDown:
        d.poly(QPolygonF({{7, 10}, {12, 15}, {17, 10}}));
        break;
    }
}

} // namespace

void paintShellGlyph(QPainter &painter, ShellGlyph glyph, const QRectF &box, const QColor &color, bool filled)
{
    // The glyph stays square and centred: a box 40 wide and 20 high gives a side of 20, drawn from
    // x = 10 to x = 30.
    const qreal side = qMin(box.width(), box.height());
    // Leaves before save(), so save and restore stay paired, and before side is used as a divisor.
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The offset is in the caller's units, so it has to come before the scale, which would
    // otherwise stretch it too.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // This width, in grid units, replaces the one given to the constructor. It is 1.8 for larger
    // icons and grows for small ones so that the stroke never gets thinner than 1.3 in the
    // caller's units: a side of 20 gives 1.8 (1.5 after scaling), a side of 12 gives 2.6 (1.3
    // after scaling).
    pen.setWidthF(qMax(1.8, 1.3 * 24.0 / side));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    drawShellGlyph(painter, glyph, filled);
    painter.restore();
}

QIcon shellIcon(ShellGlyph glyph, const QColor &color)
{
    // The glyph is captured by value, so the painting function does not depend on this call's
    // arguments. The icon uses the outline form, as filled is left at its default.
    return paintedIcon(
        [glyph](QPainter &p, const QRectF &box, const QColor &c) { paintShellGlyph(p, glyph, box, c); }, color);
}

ShellGlyphView::ShellGlyphView(ShellGlyph glyph, const QColor &color, int size, std::optional<QColor> badge,
                               QWidget *parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_color(color)
    , m_badge(badge)
{
    setFixedSize(size, size);
    // Presses and hovering pass through to the widget underneath, so a glyph placed on a clickable
    // parent does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShellGlyphView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    if (!m_badge) {
        paintShellGlyph(p, m_glyph, QRectF(0, 0, side, side), m_color);
        return;
    }
    // The corner radius follows the size but is at least 6: a side of 40 gives 11.2, a side of 20
    // would give 5.6 and gets 6.
    const qreal radius = std::max<qreal>(6, side * 0.28);
    p.setPen(Qt::NoPen);
    p.setBrush(*m_badge);
    p.drawRoundedRect(QRectF(0, 0, side, side), radius, radius);
    // Half the side, centred: a badge of 40 holds an icon of 20 that starts at 10.
    const qreal icon = side * 0.5;
    paintShellGlyph(p, m_glyph, QRectF((side - icon) / 2, (side - icon) / 2, icon, icon), m_color);
}

// The layout makes the child a child of the new box, so the box owns it from here on. Without a
// parent, the box itself belongs to the caller.
QWidget *padded(QWidget *child, const QMargins &margins, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(child);
    // The box takes over the child's size policy so that an outer layout stretches it as it would
    // the child. It is copied once; a later change of the child's policy does not reach the box.
    box->setSizePolicy(child->sizePolicy());
    return box;
}

} // namespace orv
