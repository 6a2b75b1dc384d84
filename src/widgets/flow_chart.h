#pragma once

#include "widgets/chart_scale.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace orv {

// Money in and money out per day as two smoothed areas over a value grid, with date labels and a
// tooltip card for the point under the mouse.
class FlowChart final : public QWidget
{
    Q_OBJECT
public:
    explicit FlowChart(std::vector<FlowPoint> points = {}, int height = 196, QWidget *parent = nullptr);

    const std::vector<FlowPoint> &points() const { return m_points; }
    // Repaints only when the points are another list.
    void setPoints(std::vector<FlowPoint> points);
    std::optional<int> hovered() const { return m_hovered; }
    ValueAxis axis() const { return flowAxis(m_points); }
    FlowFrame frame() const { return {double(width()), double(height())}; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(std::optional<int> index);
    void paintSeries(QPainter &p, const FlowFrame &f, const ValueAxis &axis, bool inflow) const;
    void paintTooltip(QPainter &p, const FlowFrame &f) const;

    std::vector<FlowPoint> m_points;
    std::optional<int> m_hovered;
};

} // namespace orv
