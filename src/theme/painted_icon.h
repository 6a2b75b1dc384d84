#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <functional>

class QPainter;

namespace orv {

// Draws a vector glyph centred in a box, in a colour.
using GlyphPainter = std::function<void(QPainter &painter, const QRectF &box, const QColor &color)>;

// The one icon engine of every glyph set (the kit's, the shell's, the sign-in screens'): the icon is
// drawn by `paint` at whatever size it is asked for; the disabled form at 40 % opacity.
QIcon paintedIcon(GlyphPainter paint, const QColor &color);

} // namespace orv
