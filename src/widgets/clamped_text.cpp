/*
 * Draws text wrapped to the widget's width on a limited number of lines, ending the last one with
 * an ellipsis when text is left out. layoutFor() does the wrapping and cutting for painting, size
 * requests and queries alike. resizeEvent() stores its result in m_layout, which paintEvent() only
 * draws. Two limits are in play: m_maxLines for the height the widget asks for, and linesRoom()
 * for what fits the height it has.
 */
#include "widgets/clamped_text.h"

#include "theme/palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orv {

ClampedText::ClampedText(const QString &text, const TextStyle &style, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(style.colorOr(Pal::ink()))
    , m_maxLines(std::max(1, maxLines))
{
    setFont(style.font());
    // The tooltip holds the whole text, so the part that is cut stays readable.
    setToolTip(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth(), as a narrower widget needs more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ClampedText::Layout ClampedText::layoutFor(int width, int maxLines) const
{
    Layout out;
    const QFontMetricsF metrics(font());
    const qreal room = std::max(1, width);
    // Hard line breaks in the text are kept; each paragraph wraps at word bounds.
    const QStringList paragraphs = m_text.split(u'\n');
    QStringList all;
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            all << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            all << QString();
    }
    if (all.size() <= maxLines) {
        for (QString &l : all)
            l = l.trimmed();
        out.lines = all;
        return out;
    }
    out.cut = true;
    out.lines = all.mid(0, maxLines);
    for (QString &l : out.lines)
        l = l.trimmed();
    // The last shown line takes what follows it too, cut where the ellipsis fits.
    const QString rest = QStringList(all.mid(maxLines - 1)).join(u' ').simplified();
    QString last = metrics.elidedText(rest, Qt::ElideRight, room);
    // Short lines with hard breaks may fit once joined: "a", "b", "c" on two lines leave "b c",
    // which is not elided. Text is still being left out of its own lines, so the ellipsis is added
    // by hand, within the width.
    if (!last.endsWith(u'…')) {
        last = metrics.elidedText(rest, Qt::ElideRight, room - metrics.horizontalAdvance(u'…'));
        if (!last.endsWith(u'…'))
            last = last.trimmed() + u'…';
    }
    out.lines.back() = last;
    return out;
}

int ClampedText::linesRoom() const
{
    const qreal spacing = QFontMetricsF(font()).lineSpacing();
    // Only whole lines count: a height of 50 with a spacing of 18 shows 2. At least one line is
    // shown, however low the widget.
    const int fit = spacing > 0 ? int(std::floor(qreal(height()) / spacing)) : m_maxLines;
    return std::clamp(fit, 1, m_maxLines);
}

QString ClampedText::shownText() const
{
    return layoutFor(width(), linesRoom()).lines.join(u'\n');
}

bool ClampedText::isCut() const
{
    return layoutFor(width(), linesRoom()).cut;
}

int ClampedText::heightForWidth(int width) const
{
    // Uses m_maxLines, not linesRoom(): if the wish followed the present height, a squeezed widget
    // would not ask to grow back.
    const qsizetype lines = std::max<qsizetype>(1, layoutFor(width, m_maxLines).lines.size());
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * qreal(lines)));
}

QSize ClampedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Only the first paragraph sets the preferred width, up to 360 pixels; longer text wraps.
    const int natural = int(std::ceil(metrics.horizontalAdvance(m_text.section(u'\n', 0, 0))));
    const int width = std::min(natural, 360);
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const
{
    // Lets a layout narrow the widget freely and squeeze it down to one line.
    return {0, int(std::ceil(QFontMetricsF(font()).lineSpacing()))};
}

void ClampedText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout = layoutFor(width(), linesRoom());
    // The lines the width asks for set the height the widget wants; a change of height alone only
    // changes how many of them show.
    const qsizetype wanted = layoutFor(width(), m_maxLines).lines.size();
    // Asking for a new layout only when the count changes keeps resizing from triggering itself
    // again and again.
    if (wanted != m_wantedLines) {
        m_wantedLines = wanted;
        updateGeometry();
    }
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(font());
    const QFontMetricsF metrics(font());
    // drawText() takes the baseline, so the first line starts one ascent below the top.
    qreal y = metrics.ascent();
    for (const QString &line : std::as_const(m_layout.lines)) {
        p.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}

} // namespace orv
