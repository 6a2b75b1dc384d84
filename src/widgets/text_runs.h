#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace orv {

// A piece of one line of text in its own font and colour (an amount and its currency word).
struct TextRun
{
    QString text;
    QFont font;
    QColor color;
};

// What a line does when it is wider than its box.
enum class Overflow {
    Elide,     // the last run is cut with "…"
    Fade,      // the end fades out
    ScaleDown, // the whole line is scaled down to fit
};

// The advance of a text in a font. Shaping a text is the main cost of drawing a table: every cell is
// measured for its place, measured again when painted and then drawn, so widths are kept in a bounded
// cache of the UI thread and the text is shaped for measuring once.
qreal textAdvance(const QFont &font, const QString &text);

// The natural size of the runs set on one baseline.
QSizeF runsSize(const std::vector<TextRun> &runs);

// Paints the runs on one shared baseline inside `box`, aligned horizontally by `align` and centred
// vertically. Text is drawn as it stands: nothing is ever read as markup.
void paintRuns(QPainter &painter, const QRectF &box, const std::vector<TextRun> &runs, Qt::Alignment align,
               Overflow overflow);

} // namespace orv
