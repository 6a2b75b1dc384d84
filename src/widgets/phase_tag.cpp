/*
 * Paints a label on a rounded background in one of two tones, with its size derived from the text
 * and the small flag.
 */
#include "widgets/phase_tag.h"

#include "theme/text_style.h"
#include "widgets/tone.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orv {

PhaseTag::PhaseTag(const QString &label, bool highlight, bool small, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_highlight(highlight)
    , m_small(small)
{
    // Set on the widget so that sizeHint measures with the same font that paintEvent draws with.
    setFont(Tx::captionStrong().withSize(small ? 10 : 11).font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

QSize PhaseTag::sizeHint() const
{
    // Padding counts on both sides: a label 40.3 wide gives 41 + 14 = 55 by 20, or 51 by 16 when
    // small.
    const int pad = m_small ? 5 : 7;
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_label))) + 2 * pad, m_small ? 16 : 20};
}

void PhaseTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Tone tone = m_highlight ? Tone::Warning : Tone::Neutral;
    p.setPen(Qt::NoPen);
    p.setBrush(toneSoft(tone));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(font());
    p.setPen(toneText(tone));
    p.drawText(rect(), Qt::AlignCenter, m_label);
}

} // namespace orv
