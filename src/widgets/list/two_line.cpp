#include "widgets/list/two_line.h"

#include "theme/palette.h"
#include "widgets/list/cells.h"
#include "widgets/text_runs.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orv {

namespace {

TextStyle secondaryStyle()
{
    return Tx::caption().withSize(12);
}

// While either line is cut with "…" the whole text is the cell's tool tip: a name or a phone that gave
// way to the amounts stays readable.
class TwoLineCutTip final : public QObject
{
public:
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
            const qreal room = m_line->width() + 0.5;
            const bool cut = textAdvance(m_line->primaryStyle().font(), m_line->primary()) > room ||
                             textAdvance(secondaryStyle().font(), m_line->secondary()) > room;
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
    if (!m_secondary.isEmpty()) {
        const TextStyle second = secondaryStyle();
        const QFontMetricsF fm(second.font());
        width = std::max(width, textAdvance(second.font(), m_secondary));
        height += std::max(second.lineHeight, fm.height());
    }
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize TwoLine::minimumSizeHint() const
{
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
        paintRuns(p, QRectF(rect()), {{m_primary, mainFont, m_style.colorOr(Pal::ink())}}, align,
                  Overflow::Elide);
        return;
    }
    const TextStyle second = secondaryStyle();
    const QFont secondFont = second.font();
    const qreal secondH = std::max(second.lineHeight, QFontMetricsF(secondFont).height());
    const qreal top = (height() - mainH - secondH) / 2;
    paintRuns(p, QRectF(0, top, width(), mainH), {{m_primary, mainFont, m_style.colorOr(Pal::ink())}},
              align, Overflow::Elide);
    paintRuns(p, QRectF(0, top + mainH, width(), secondH),
              {{m_secondary, secondFont, second.colorOr(Pal::muted())}}, align, Overflow::Elide);
}

} // namespace orv
