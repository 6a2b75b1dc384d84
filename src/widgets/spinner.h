#pragma once

#include "theme/palette.h"

#include <QWidget>

class QVariantAnimation;

namespace orv {

// Paints one frame of the busy spinner: a three-quarter ring turned by `angle` degrees.
void paintSpinner(QPainter &painter, const QRectF &box, const QColor &color, qreal angle);

// A turning ring that shows that something runs. It turns only while it is visible.
class Spinner final : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int diameter = 26, const QColor &color = Pal::accent(), QWidget *parent = nullptr);

    bool isTurning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
    qreal m_angle = 0;
    QVariantAnimation *m_turn;
};

// The animation that turns spinners: one turn in 900 ms, for ever. Owned by `owner`.
QVariantAnimation *makeSpinnerTurn(QObject *owner);

} // namespace orv
