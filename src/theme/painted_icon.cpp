/*
 * Wraps a drawing function in a Qt icon engine, so the glyph is drawn afresh for the requested
 * size instead of being scaled from a bitmap. Direct painting and pixmap requests both end in
 * paint(), which keeps the two looking alike.
 */
#include "theme/painted_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace orv {

namespace {

class PaintedIconEngine final : public QIconEngine
{
public:
    PaintedIconEngine(GlyphPainter paint, const QColor &color)
        : m_paint(std::move(paint))
        , m_color(color)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = m_color;
        // Scales the colour's own alpha, so a half-transparent 0.5 becomes 0.2.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.4);
        m_paint(*painter, rect, c);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new QPixmap starts with undefined content; without the fill, leftovers would show
        // around the glyph.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new PaintedIconEngine(m_paint, m_color); }

private:
    GlyphPainter m_paint;
    QColor m_color;
};

} // namespace

QIcon paintedIcon(GlyphPainter paint, const QColor &color)
{
    return QIcon(new PaintedIconEngine(std::move(paint), color));
}

} // namespace orv
