/*
 * Paints a segment at the position given by m_phase, which a looping animation moves from 0 to 1
 * between the show and hide events.
 */
#include "widgets/progress_line.h"

#include "theme/palette.h"

#include <QPainter>
#include <QVariantAnimation>

namespace orv {

ProgressLine::ProgressLine(QWidget *parent)
    : QWidget(parent)
    , m_run(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(kHeight);
    m_run->setStartValue(0.0);
    m_run->setEndValue(1.0);
    m_run->setDuration(1200);
    // A count of -1 repeats until stop is called.
    m_run->setLoopCount(-1);
    connect(m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toReal();
        update();
    });
}

void ProgressLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Pal::accentSoft());
    const qreal segment = width() * 0.3;
    // The segment enters and leaves fully hidden: at width 100 it is 30 wide, and x runs from -30
    // through 35 at half phase to 100.
    const qreal x = -segment + (width() + segment) * m_phase;
    p.fillRect(QRectF(x, 0, segment, height()), Pal::accent());
}

void ProgressLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_run->start();
}

void ProgressLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_run->stop();
}

} // namespace orv
