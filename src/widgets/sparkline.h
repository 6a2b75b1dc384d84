#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

namespace orv {

// A tiny smoothed line of a series of numbers, without axes, with a dot on the last value.
class Sparkline final : public QWidget
{
    Q_OBJECT
public:
    Sparkline(std::vector<double> values, const QColor &color, int width = 92, int height = 30,
              QWidget *parent = nullptr);

    const std::vector<double> &values() const { return m_values; }
    void setValues(std::vector<double> values);
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<double> m_values;
    QColor m_color;
};

} // namespace orv
