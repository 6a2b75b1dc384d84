#pragma once

#include <QColor>
#include <QWidget>

namespace orv {

// A thin bar filled from the left to a fraction (held between 0 and 1) of its width.
class ShareBar final : public QWidget
{
    Q_OBJECT
public:
    ShareBar(double fraction, const QColor &color, QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    void setFraction(double fraction);
    // The filled width at the current size.
    double filledWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QColor m_color;
};

} // namespace orv
