/*
 * Shows one line of text, measured by textAdvance() and painted by paintRuns() as a single run. A
 * new text or style ends in changed(), which renews the tool tip, the size hint and the picture.
 * Being cut depends on the width too, so a resize renews the tool tip as well.
 */
#include "widgets/text_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace orv {

TextLine::TextLine(const QString &text, const TextStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(m_style.font());
    setAccessibleName(m_text);
}

void TextLine::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    changed();
}

void TextLine::setTextStyle(const TextStyle &style)
{
    if (style == m_style)
        return;
    m_style = style;
    // The font must be in place before changed(), whose isCut() measures with font().
    setFont(m_style.font());
    changed();
}

QColor TextLine::color() const
{
    return m_style.colorOr(palette().color(QPalette::WindowText));
}

void TextLine::setAlignment(Qt::Alignment align)
{
    m_align = align;
    update();
}

void TextLine::setOverflow(Overflow overflow)
{
    m_overflow = overflow;
    update();
}

bool TextLine::isCut() const
{
    // Half a pixel of excess is tolerated: at width 100 an advance of 100.4 does not count as cut,
    // 100.6 does.
    return textAdvance(font(), m_text) > width() + 0.5;
}

QSize TextLine::sizeHint() const
{
    const QFontMetricsF fm(font());
    // The style's line height is a minimum; a font that is taller still gets its full height.
    const qreal h = std::max(m_style.lineHeight, fm.height());
    return {int(std::ceil(textAdvance(font(), m_text))), int(std::ceil(h))};
}

QSize TextLine::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    const int w =
        m_overflow == Overflow::Elide ? int(std::ceil(fm.horizontalAdvance(QStringLiteral("…")))) : 0;
    // A text narrower than the ellipsis asks only for its own width, so an empty line can shrink
    // to 0.
    return {std::min(w, sizeHint().width()), sizeHint().height()};
}

void TextLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintRuns(p, rect(), {{m_text, font(), color()}}, m_align, m_overflow);
}

namespace {

// A tool tip is shown as rich text when it looks like markup: a name from the server such as "<b>x</b>"
// must show as it is written, so such a text goes as escaped markup.
QString plainTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace

void TextLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setToolTip(isCut() ? plainTip(m_text) : QString());
}

void TextLine::changed()
{
    // An empty string removes the tool tip left from a longer text.
    setToolTip(isCut() ? plainTip(m_text) : QString());
    updateGeometry();
    update();
}

} // namespace orv
