/*
 * Draws a list cell with a main line and an optional smaller second line, or a lone main text that
 * may wrap onto the second line's room. Both texts pass through oneLine at construction and have
 * no setters, so size, wrapping and tool tip follow from them, the style and the current width.
 * wrapInTwo decides the split for painting and for the tool tip alike, which keeps the two in
 * step. A child helper watches resizes and sets or clears the tip.
 */
#include "widgets/list/two_line.h"

#include "theme/palette.h"
#include "widgets/list/cells.h"
#include "widgets/text_runs.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include <utility>

namespace orv {

namespace {

TextStyle secondaryStyle()
{
    return Tx::caption().withSize(12);
}

// A name alone in its cell that is wider than the cell takes both lines: the words that fit on the first,
// the rest on the second (cut with "…" only when even two lines are too short).
std::pair<QString, QString> wrapInTwo(const QFont &font, const QString &text, qreal room)
{
    if (textAdvance(font, text) <= room)
        return {text, QString()};
    // Stays -1 when even the first word is too wide; the text then comes back whole and is elided
    // on one line.
    qsizetype cut = -1;
    // Remembers the last space whose left part still fits. With room 100 and left parts of 40, 90
    // and 130, the second space wins. A space at index 0 ends the search, since cutting there
    // would leave the first line empty.
    for (qsizetype at = text.indexOf(u' '); at > 0; at = text.indexOf(u' ', at + 1)) {
        if (textAdvance(font, text.left(at)) > room)
            break;
        cut = at;
    }
    if (cut < 0)
        return {text, QString()};
    return {text.left(cut), text.mid(cut + 1).trimmed()};
}

// While either line is cut with "…" the whole text is the cell's tool tip: a name or a phone that gave
// way to the amounts stays readable.
class TwoLineCutTip final : public QObject
{
public:
    // The line is parent and watched object in one, so the helper is deleted with it and m_line
    // needs no null check.
    explicit TwoLineCutTip(TwoLine *line)
        : QObject(line)
        , m_line(line)
    {
        line->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_line && event->type() == QEvent::Resize) {
            // Must be the same half pixel of slack as in paintEvent, or the tip and the drawn
            // ellipsis could disagree.
            const qreal room = m_line->width() + 0.5;
            const QFont font = m_line->primaryStyle().font();
            // Mirrors paintEvent: a main text wraps only when there is no second line to draw.
            const auto [first, rest] = m_line->secondary().isEmpty() ? wrapInTwo(font, m_line->primary(), room)
                                                                     : std::pair{m_line->primary(), QString()};
            const bool cut = textAdvance(font, first) > room || textAdvance(font, rest) > room ||
                             textAdvance(secondaryStyle().font(), m_line->secondary()) > room;
            // Escaping comes before the newline is replaced, otherwise the inserted line break
            // would be escaped too.
            m_line->setToolTip(
                cut ? m_line->accessibleName().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))
                    : QString());
        }
        return false;
    }

private:
    TwoLine *m_line;
};

} // namespace

TwoLine::TwoLine(const QString &primary, const QString &secondary, const TextStyle &style, bool bold,
                 QWidget *parent)
    : QWidget(parent)
    , m_primary(oneLine(primary))
    , m_secondary(oneLine(secondary))
    , m_style(bold ? style.withWeight(600) : style)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_secondary.isEmpty() ? m_primary : m_primary + u'\n' + m_secondary);
    new TwoLineCutTip(this);
}

TextStyle TwoLine::primaryStyle() const
{
    return m_style;
}

QSize TwoLine::sizeHint() const
{
    const QFontMetricsF main(m_style.font());
    qreal width = textAdvance(m_style.font(), m_primary);
    qreal height = std::max(m_style.lineHeight, main.height());
    const TextStyle second = secondaryStyle();
    const QFontMetricsF fm(second.font());
    if (!m_secondary.isEmpty())
        width = std::max(width, textAdvance(second.font(), m_secondary));
    // A name alone keeps the room of a second line: where its cell is narrow it wraps onto it.
    if (!m_secondary.isEmpty() || m_primary.contains(u' '))
        height += std::max(second.lineHeight, fm.height());
    // Rounded up so that a cell given exactly its hint does not lose a fraction of a pixel and cut
    // the text.
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize TwoLine::minimumSizeHint() const
{
    // Width 0 lets a layout squeeze the cell and leave the text to wrapping and ellipsis; the
    // height is not negotiable.
    return {0, sizeHint().height()};
}

void TwoLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont mainFont = m_style.font();
    const QFontMetricsF main(mainFont);
    const qreal mainH = std::max(m_style.lineHeight, main.height());
    const Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    if (m_secondary.isEmpty()) {
        const auto [first, rest] = wrapInTwo(mainFont, m_primary, width() + 0.5);
        if (rest.isEmpty()) {
            paintRuns(p, QRectF(rect()), {{first, mainFont, m_style.colorOr(Pal::ink())}}, align, Overflow::Elide);
            return;
        }
        // The hint reserves a main and a smaller second line, which can be less than two main
        // lines. With height 36 and mainH 20 each line gets 18; with height 44 each keeps 20 and
        // the pair starts at 2.
        const qreal lineH = std::min(mainH, height() / 2.0);
        const qreal top = (height() - 2 * lineH) / 2;
        paintRuns(p, QRectF(0, top, width(), lineH), {{first, mainFont, m_style.colorOr(Pal::ink())}}, align,
                  Overflow::Elide);
        paintRuns(p, QRectF(0, top + lineH, width(), lineH), {{rest, mainFont, m_style.colorOr(Pal::ink())}}, align,
                  Overflow::Elide);
        return;
    }
    const TextStyle second = secondaryStyle();
    const QFont secondFont = second.font();
    const qreal secondH = std::max(second.lineHeight, QFontMetricsF(secondFont).height());
    // Centres the pair as one block; in a cell that is too low, top turns negative and both ends
    // overhang equally.
    const qreal top = (height() - mainH - secondH) / 2;
    paintRuns(p, QRectF(0, top, width(), mainH), {{m_primary, mainFont, m_style.colorOr(Pal::ink())}},
              align, Overflow::Elide);
    paintRuns(p, QRectF(0, top + mainH, width(), secondH),
              {{m_secondary, secondFont, second.colorOr(Pal::muted())}}, align, Overflow::Elide);
}

} // namespace orv
