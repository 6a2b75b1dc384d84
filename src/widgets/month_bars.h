#pragma once

#include "money/money.h"

#include <QWidget>

#include <vector>

namespace orv {

// Paired bars of money in and money out for each month of a year (index 0 = January); the two lists
// may differ in length, a missing month counting as 0.
class MonthBars final : public QWidget
{
    Q_OBJECT
public:
    MonthBars(std::vector<Money> inflows, std::vector<Money> outflows, int height = 190,
              QWidget *parent = nullptr);

    void setData(std::vector<Money> inflows, std::vector<Money> outflows);
    const std::vector<Money> &inflows() const { return m_in; }
    const std::vector<Money> &outflows() const { return m_out; }

    // The bar rectangles as painted at the current size (empty rectangles for zero amounts).
    QRectF inBar(int month) const;
    QRectF outBar(int month) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF bar(int month, bool inflow) const;

    std::vector<Money> m_in;
    std::vector<Money> m_out;
};

} // namespace orv
