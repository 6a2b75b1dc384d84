/*
 * Draws the line icons with QPainter calls, from coordinates written in the code. paintGlyph sets
 * up the painter (a centred square, scaled to 24 units, a round pen and no brush) and then hands
 * over to drawGlyph, which picks the strokes for one glyph. drawGlyph relies on that state and
 * sets no colour or scale of its own, so it only gives the right result when called through
 * paintGlyph. glyphIcon wraps the same drawing in a callback for paintedIcon, so widgets and
 * direct painting share one set of shapes.
 */
#include "theme/glyphs.h"

#include "theme/painted_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace orv {

namespace {

// Every glyph is drawn on a 24 × 24 grid with a 2-unit round stroke; the painter is scaled to the box.
void drawGlyph(QPainter &p, Glyph glyph)
{
    const auto circle = [&p](qreal cx, qreal cy, qreal r) { p.drawEllipse(QPointF(cx, cy), r, r); };
    // A filled spot in the stroke colour. The colour is read before setPen(Qt::NoPen), which would
    // replace the pen with a black one. Without an outline the radius stays exact: 1.25 would grow
    // to 2.25 with a 2-unit stroke. The restore brings back the empty brush, or later outlines
    // would be filled.
    const auto dot = [&p](qreal cx, qreal cy, qreal r) {
        p.save();
        p.setBrush(p.pen().color());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(cx, cy), r, r);
        p.restore();
    };
    const auto line = [&p](qreal x1, qreal y1, qreal x2, qreal y2) {
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    };
    // The diagonal from top left to bottom right that marks the "off" glyphs. It is drawn last
    // there, over the finished shape.
    const auto slash = [&line] { line(3, 3, 21, 21); };

    // There is no default branch: a glyph without a case here draws nothing, so a new enum value
    // needs its own case.
    switch (glyph) {
    case Glyph::Check:
        p.drawPolyline(QPolygonF({{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}}));
        break;
    case Glyph::CheckCircle:
        circle(12, 12, 9);
        p.drawPolyline(QPolygonF({{8, 12.3}, {11, 15.2}, {16.2, 9.2}}));
        break;
    case Glyph::ErrorCircle:
        circle(12, 12, 9);
        line(12, 7.5, 12, 12.8);
        dot(12, 16.2, 1.25);
        break;
    case Glyph::InfoCircle:
        circle(12, 12, 9);
        line(12, 11, 12, 16.5);
        dot(12, 7.8, 1.25);
        break;
    case Glyph::WarningTriangle: {
        QPainterPath path;
        path.moveTo(12, 3.5);
        path.lineTo(21.5, 20);
        path.lineTo(2.5, 20);
        path.closeSubpath();
        p.drawPath(path);
        line(12, 9.5, 12, 14);
        dot(12, 17.2, 1.2);
        break;
    }
    case Glyph::Close:
        line(6, 6, 18, 18);
        line(18, 6, 6, 18);
        break;
    case Glyph::Plus:
        line(12, 5, 12, 19);
        line(5, 12, 19, 12);
        break;
    case Glyph::Refresh: {
        // Qt counts arc angles in sixteenths of a degree, from 3 o'clock and counter-clockwise.
        // This one starts at 60° and sweeps 300° round to 0°, which leaves the gap at the upper
        // right; the arrowhead sits near the 60° end, at about (16, 5).
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({{14.5, 3}, {16.5, 5.2}, {14.2, 7.6}}));
        break;
    }
    case Glyph::History: {
        // The negative sweep runs clockwise, from 200° over the top and the right side to 250°, so
        // the gap of 50° lies at the lower left.
        p.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -310 * 16);
        p.drawPolyline(QPolygonF({{3, 8.2}, {4.6, 11.2}, {7.6, 9.8}}));
        p.drawPolyline(QPolygonF({{12, 8}, {12, 12}, {14.8, 14}}));
        break;
    }
    case Glyph::ArrowBack:
        line(19, 12, 5, 12);
        p.drawPolyline(QPolygonF({{11, 6}, {5, 12}, {11, 18}}));
        break;
    case Glyph::Inbox: {
        QPainterPath path;
        path.moveTo(3.5, 13);
        path.lineTo(6.5, 5);
        path.lineTo(17.5, 5);
        path.lineTo(20.5, 13);
        path.lineTo(20.5, 19);
        path.lineTo(3.5, 19);
        path.closeSubpath();
        p.drawPath(path);
        // The tray's lip starts and ends on the outline's side corners at y = 13, so it joins the
        // path without a gap.
        p.drawPolyline(QPolygonF({{3.5, 13}, {8.5, 13}, {10, 15.5}, {14, 15.5}, {15.5, 13}, {20.5, 13}}));
        break;
    }
    case Glyph::Search:
        circle(10.5, 10.5, 6);
        line(15, 15, 20, 20);
        break;
    case Glyph::SearchOff:
        circle(10.5, 10.5, 6);
        line(15, 15, 20, 20);
        slash();
        break;
    case Glyph::FilterOff: {
        // drawPolyline does not close a shape, so the first point is repeated at the end to draw
        // the last edge.
        p.drawPolyline(QPolygonF({{4, 5}, {20, 5}, {14, 12.5}, {14, 19}, {10, 17}, {10, 12.5}, {4, 5}}));
        slash();
        break;
    }
    case Glyph::Hourglass:
        line(6, 3.5, 18, 3.5);
        line(6, 20.5, 18, 20.5);
        // Both halves meet in the point (12, 12); the lower one is the upper one mirrored at y =
        // 12.
        p.drawPolyline(QPolygonF({{7.5, 3.5}, {7.5, 7}, {12, 12}, {16.5, 7}, {16.5, 3.5}}));
        p.drawPolyline(QPolygonF({{7.5, 20.5}, {7.5, 17}, {12, 12}, {16.5, 17}, {16.5, 20.5}}));
        break;
    case Glyph::LockPerson:
        p.drawRoundedRect(QRectF(3.5, 10.5, 12, 10), 2, 2);
        // The half ellipse ends at (6, 8.5) and (13, 8.5), the middle of its rectangle. The two
        // lines below carry it down to the body's top edge at 10.5.
        p.drawArc(QRectF(6, 4, 7, 9), 0, 180 * 16);
        line(6, 8.5, 6, 10.5);
        line(13, 8.5, 13, 10.5);
        circle(19, 13.5, 2);
        p.drawArc(QRectF(15.5, 17, 7, 6), 0, 180 * 16);
        break;
    case Glyph::CloudOff: {
        QPainterPath path;
        path.moveTo(7, 18.5);
        path.cubicTo(3.5, 18.5, 2.5, 15.5, 3.5, 13.5);
        path.cubicTo(4.3, 12, 5.8, 11.3, 7.2, 11.5);
        path.cubicTo(7.8, 7.5, 11, 5.5, 14, 6);
        path.cubicTo(17, 6.5, 18.6, 9, 18.8, 11.5);
        path.cubicTo(21, 11.8, 22, 14, 21.5, 16);
        path.cubicTo(21, 17.8, 19.8, 18.5, 18, 18.5);
        // Closing draws the flat underside, from (18, 18.5) back to the start at (7, 18.5).
        path.closeSubpath();
        p.drawPath(path);
        slash();
        break;
    }
    case Glyph::Bell: {
        QPainterPath path;
        path.moveTo(6, 17);
        path.lineTo(6, 11);
        path.cubicTo(6, 7, 8.6, 4.5, 12, 4.5);
        path.cubicTo(15.4, 4.5, 18, 7, 18, 11);
        path.lineTo(18, 17);
        // The line runs out to x = 20, back to x = 4 and closes at x = 6, so the rim stands 2
        // units out on both sides of the bell.
        path.lineTo(20, 17);
        path.lineTo(4, 17);
        path.closeSubpath();
        p.drawPath(path);
        // Starting at 180° and sweeping another 180° gives the lower half of the ellipse, so the
        // clapper hangs below the rim.
        p.drawArc(QRectF(9.8, 17.2, 4.4, 4), 180 * 16, 180 * 16);
        break;
    }
    case Glyph::Wallet:
        p.drawRoundedRect(QRectF(3.5, 6.5, 17, 13), 2.5, 2.5);
        p.drawPolyline(QPolygonF({{5.5, 6.5}, {15.5, 3.5}, {16.5, 6.5}}));
        // The clasp ends at x = 20.5, flush with the wallet's right edge.
        p.drawRoundedRect(QRectF(14, 11, 6.5, 4), 1.5, 1.5);
        break;
    case Glyph::TrendUp:
        p.drawPolyline(QPolygonF({{3, 17}, {9, 11}, {13, 15}, {21, 7}}));
        p.drawPolyline(QPolygonF({{15, 7}, {21, 7}, {21, 13}}));
        break;
    case Glyph::TrendDown:
        // TrendUp mirrored at y = 12: each y becomes 24 - y. Change the two together to keep them
        // a pair.
        p.drawPolyline(QPolygonF({{3, 7}, {9, 13}, {13, 9}, {21, 17}}));
        p.drawPolyline(QPolygonF({{15, 17}, {21, 17}, {21, 11}}));
        break;
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5.5, 17, 15), 2.5, 2.5);
        line(3.5, 10, 20.5, 10);
        line(8, 3.5, 8, 7);
        line(16, 3.5, 16, 7);
        break;
    case Glyph::Download:
        line(12, 4, 12, 15);
        p.drawPolyline(QPolygonF({{7, 10.5}, {12, 15.5}, {17, 10.5}}));
        line(5, 20, 19, 20);
        break;
    case Glyph::ChevronLeft:
        p.drawPolyline(QPolygonF({{14.5, 6}, {8.5, 12}, {14.5, 18}}));
        break;
    case Glyph::ChevronRight:
        p.drawPolyline(QPolygonF({{9.5, 6}, {15.5, 12}, {9.5, 18}}));
        break;
    case Glyph::ExpandMore:
        p.drawPolyline(QPolygonF({{7, 9.5}, {12, 14.5}, {17, 9.5}}));
        break;
    case Glyph::DateRange:
        // The same frame as Calendar, with three day dots added; a change to one frame belongs in
        // the other too.
        p.drawRoundedRect(QRectF(3.5, 5.5, 17, 15), 2.5, 2.5);
        line(3.5, 10, 20.5, 10);
        line(8, 3.5, 8, 7);
        line(16, 3.5, 16, 7);
        dot(8, 14, 1.1);
        dot(12, 14, 1.1);
        dot(16, 14, 1.1);
        break;
    case Glyph::Padlock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // The shackle's arc ends at y = 9, the middle of its rectangle, and the two lines join it
        // to the body at 10.5.
        p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
        line(8, 9, 8, 10.5);
        line(16, 9, 16, 10.5);
        dot(12, 15.5, 1.3);
        break;
    case Glyph::TableChart:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        line(3.5, 9.5, 20.5, 9.5);
        line(3.5, 14.5, 20.5, 14.5);
        // The column line starts at 9.5, below the header row, so the header stays undivided.
        line(9.5, 9.5, 9.5, 19.5);
        break;
    case Glyph::PdfDocument: {
        QPainterPath path;
        path.moveTo(14, 3.5);
        path.lineTo(6.5, 3.5);
        path.quadTo(5, 3.5, 5, 5);
        path.lineTo(5, 19);
        path.quadTo(5, 20.5, 6.5, 20.5);
        path.lineTo(17.5, 20.5);
        path.quadTo(19, 20.5, 19, 19);
        path.lineTo(19, 8.5);
        // The closing edge runs from (19, 8.5) to (14, 3.5) and cuts the top right corner; the
        // polyline after it adds the folded flap.
        path.closeSubpath();
        p.drawPath(path);
        p.drawPolyline(QPolygonF({{14, 3.5}, {14, 8.5}, {19, 8.5}}));
        line(8.5, 13, 15.5, 13);
        line(8.5, 16.5, 13.5, 16.5);
        break;
    }
    case Glyph::DataObject:
        p.drawPolyline(QPolygonF({{9, 4}, {7, 4}, {6, 5}, {6, 10.5}, {4, 12}, {6, 13.5}, {6, 19}, {7, 20}, {9, 20}}));
        // The left brace mirrored at x = 12: each x becomes 24 - x.
        p.drawPolyline(
            QPolygonF({{15, 4}, {17, 4}, {18, 5}, {18, 10.5}, {20, 12}, {18, 13.5}, {18, 19}, {17, 20}, {15, 20}}));
        break;
    case Glyph::PointOfSale:
        p.drawRoundedRect(QRectF(4, 11.5, 16, 8.5), 1.5, 1.5);
        p.drawRect(QRectF(7, 4, 10, 5));
        line(12, 9, 12, 11.5);
        line(8, 16, 16, 16);
        break;
    case Glyph::Bank:
        p.drawPolyline(QPolygonF({{3.5, 9}, {12, 4}, {20.5, 9}, {3.5, 9}}));
        line(6.5, 11.5, 6.5, 17);
        line(10.5, 11.5, 10.5, 17);
        line(13.5, 11.5, 13.5, 17);
        line(17.5, 11.5, 17.5, 17);
        line(3.5, 20, 20.5, 20);
        break;
    case Glyph::Person:
        circle(12, 8, 3.8);
        // Only the upper half of the ellipse is drawn, from y = 20 up to 13.5, which gives open
        // shoulders under the head.
        p.drawArc(QRectF(4.5, 13.5, 15, 13), 0, 180 * 16);
        break;
    case Glyph::ArrowForward:
        line(5, 12, 19, 12);
        p.drawPolyline(QPolygonF({{13, 6}, {19, 12}, {13, 18}}));
        break;
    case Glyph::Dashboard:
        // Neighbouring tiles are 3 units apart. The 2-unit stroke takes 1 unit of that from each
        // gap's two sides together, so 1 unit stays clear.
        p.drawRoundedRect(QRectF(3.5, 3.5, 7, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13.5, 3.5, 7, 5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13.5, 11.5, 7, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3.5, 15.5, 7, 5), 1.5, 1.5);
        break;
    case Glyph::Help: {
        circle(12, 12, 9);
        QPainterPath hook;
        hook.moveTo(9.3, 9.6);
        hook.cubicTo(9.3, 7.8, 10.6, 6.8, 12.1, 6.8);
        hook.cubicTo(13.7, 6.8, 14.9, 7.9, 14.9, 9.4);
        hook.cubicTo(14.9, 11.4, 12, 11.7, 12, 13.8);
        p.drawPath(hook);
        dot(12, 17, 1.2);
        break;
    }
    case Glyph::LockOpen:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // The arc covers 30° to 180° only, so the right end stops at about (15.5, 5.5), well above
        // the body. Just the left leg is carried down to 10.5, which is what tells this glyph from
        // Padlock.
        p.drawArc(QRectF(8, 3, 8, 10), 30 * 16, 150 * 16);
        line(8, 8, 8, 10.5);
        dot(12, 15.5, 1.3);
        break;
    case Glyph::Block:
        circle(12, 12, 9);
        // The ends lie 6.4 units from the centre in x and y, about 9 units along the diagonal, so
        // the bar meets the ring. It leans the other way from the "off" slash.
        line(5.6, 18.4, 18.4, 5.6);
        break;
    case Glyph::Factory: {
        QPainterPath hall;
        hall.moveTo(3.5, 20.5);
        hall.lineTo(3.5, 10.5);
        hall.lineTo(9, 13.5);
        hall.lineTo(9, 10.5);
        hall.lineTo(14.5, 13.5);
        hall.lineTo(14.5, 4.5);
        hall.lineTo(19.5, 4.5);
        hall.lineTo(20.5, 20.5);
        // Closing adds the ground line along y = 20.5.
        hall.closeSubpath();
        p.drawPath(hall);
        line(7, 17, 8.5, 17);
        line(11, 17, 12.5, 17);
        break;
    }
    }
}

} // namespace

void paintGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &color)
{
    // Takes the largest centred square, so a glyph is not stretched. A box of 40 × 20 at the
    // origin gives side 20, an origin moved to (10, 0) and a scale of 20/24. An empty box draws
    // nothing, and the check also keeps the division by side below from meeting zero.
    const qreal side = qMin(box.width(), box.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move comes before the scale because its offsets are in the caller's units; after scaling
    // they would be scaled as well.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Small icons keep a stroke of at least 1.3 device pixels so that they do not fade.
    pen.setWidthF(qMax(2.0, 1.3 * 24.0 / side));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    drawGlyph(painter, glyph);
    painter.restore();
}

QIcon glyphIcon(Glyph glyph, const QColor &color)
{
    // The glyph is captured by value, so the callback holds no reference to this call's arguments.
    // It paints in the colour it is handed, not in a captured one, which lets the same callback
    // draw other states of the icon.
    return paintedIcon([glyph](QPainter &p, const QRectF &box, const QColor &c) { paintGlyph(p, glyph, box, c); },
                       color);
}

} // namespace orv
