/*
 * Paints a faint ring with a coloured arc on it, and keeps the arc turning in a widget. The
 * animation writes m_angle and requests a repaint, which passes the angle to paintSpinner. Show
 * and hide events start and stop it, so a hidden spinner causes no repaints.
 */
#include "widgets/spinner.h"

#include "l10n/tr.h"

#include <QPainter>
#include <QVariantAnimation>

namespace orv {

void paintSpinner(QPainter &p, const QRectF &box, const QColor &color, qreal angle)
{
    const qreal side = std::min(box.width(), box.height());
    const qreal stroke = std::max<qreal>(1.5, side / 9);
    // A pen is centred on its path, so the ring is inset by half the stroke to stay inside the
    // box: a side of 27 gives a stroke of 3 and a ring of 24.
    const QRectF ring(box.center().x() - side / 2 + stroke / 2, box.center().y() - side / 2 + stroke / 2,
                      side - stroke, side - stroke);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor track = color;
    track.setAlphaF(color.alphaF() * 0.2);
    p.setPen(QPen(track, stroke));
    p.drawEllipse(ring);
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts sixteenths of a degree counterclockwise; the minus sign makes a growing angle
    // turn clockwise, 90 becoming -1440.
    p.drawArc(ring, int(-angle * 16), 270 * 16 / 3);
    p.restore();
}

QVariantAnimation *makeSpinnerTurn(QObject *owner)
{
    auto *turn = new QVariantAnimation(owner);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(900);
    turn->setLoopCount(-1);
    return turn;
}

Spinner::Spinner(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(color)
    , m_turn(makeSpinnerTurn(this))
{
    setFixedSize(diameter, diameter);
    setAccessibleName(orv::tr("state.loading"));
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
}

bool Spinner::isTurning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSpinner(p, rect(), m_color, m_angle);
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

} // namespace orv
