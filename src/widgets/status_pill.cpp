/*
 * Draws a rounded status label whose height, padding, dot, gap and font size come from pillSize().
 * The constructor sets the font from it, and sizeHint() and paintEvent() read the other measures
 * from it, so the space asked for matches what is painted. moneyStatusPill() builds such a pill
 * from a money entry's status and direction.
 */
#include "widgets/status_pill.h"

#include "api/labels.h"
#include "theme/text_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orv {

namespace {

struct PillSize
{
    int height;
    int pad;
    qreal dot;
    int gap;
    qreal font;
};

PillSize pillSize(bool dense)
{
    return dense ? PillSize{20, 8, 5, 5, 11.5} : PillSize{24, 10, 6, 6, 12.5};
}

} // namespace

StatusPill::StatusPill(const QString &label, Tone tone, bool dot, bool dense, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_tone(tone)
    , m_dot(dot)
    , m_dense(dense)
{
    // sizeHint() and paintEvent() both measure with font(), so the dense or normal size has to be
    // set on the widget itself.
    setFont(Tx::captionStrong().withSize(pillSize(dense).font).font());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void StatusPill::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

// The tone changes colours but no measure, so a repaint is enough; setLabel() also has to renew
// the geometry.
void StatusPill::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

QSize StatusPill::sizeHint() const
{
    const PillSize s = pillSize(m_dense);
    qreal w = 2 * s.pad + QFontMetricsF(font()).horizontalAdvance(m_label);
    if (m_dot)
        w += s.dot + s.gap;
    // Rounded up so that a fraction of a pixel does not cut the label: dense with a dot and a 40.3
    // wide label gives 16 + 40.3 + 10 = 66.3, so 67 by 20.
    return {int(std::ceil(w)), s.height};
}

QSize StatusPill::minimumSizeHint() const
{
    // A status never gives way: what stands beside it (a title, a name) is cut first.
    return sizeHint();
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PillSize s = pillSize(m_dense);
    // A widget taller than the pill keeps the pill's own height, centred: 30 high and dense leaves
    // 5 above and below.
    const QRectF box(0, (height() - s.height) / 2.0, width(), s.height);
    p.setPen(Qt::NoPen);
    p.setBrush(toneSoft(m_tone));
    p.drawRoundedRect(box, s.height / 2.0, s.height / 2.0);

    qreal x = s.pad;
    if (m_dot) {
        p.setBrush(toneStrong(m_tone));
        p.drawEllipse(QPointF(x + s.dot / 2, box.center().y()), s.dot / 2, s.dot / 2);
        x += s.dot + s.gap;
    }
    const QFontMetricsF fm(font());
    // The lower bound of 0 covers a widget narrower than its padding and dot, where the remaining
    // width would be negative.
    const QString shown = fm.elidedText(m_label, Qt::ElideRight, std::max<qreal>(0, width() - x - s.pad));
    p.setFont(font());
    p.setPen(toneText(m_tone));
    p.drawText(QPointF(x, box.top() + (s.height - fm.height()) / 2 + fm.ascent()), shown);
}

StatusPill *moneyStatusPill(MoneyStatus status, Direction direction, bool dense, QWidget *parent)
{
    const QString word = moneyStatusWord(status, direction);
    switch (status) {
    case MoneyStatus::Posted:
        return new StatusPill(word, direction == Direction::Inflow ? Tone::Success : Tone::Danger, true, dense, parent);
    case MoneyStatus::Reversed:
        return new StatusPill(word, Tone::Neutral, true, dense, parent);
    case MoneyStatus::Reversal:
        return new StatusPill(word, Tone::Violet, true, dense, parent);
    }
    // Reached only by a value outside the three cases; it still gets a neutral pill.
    return new StatusPill(word, Tone::Neutral, true, dense, parent);
}

} // namespace orv
