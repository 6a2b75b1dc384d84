#pragma once

#include <QWidget>

#include <array>
#include <optional>

class QVariantAnimation;

namespace orv {

// Shimmering placeholder rows while a list loads: as many rows as the height holds (1 to `rows`), each
// with four grey bars of widths that differ from row to row.
class SkeletonRows final : public QWidget
{
    Q_OBJECT
public:
    explicit SkeletonRows(int rows = 9, double rowHeight = 44, QWidget *parent = nullptr);

    // Rows shown in the given height: rounded down, held between 1 and rows; all rows without a bound.
    static int rowsFor(std::optional<double> available, int rows, double rowHeight);
    // The widths of the four bars of row i.
    static std::array<double, 4> barWidths(int row);

    int shownRows() const;
    double opacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_rows;
    double m_rowHeight;
    qreal m_value = 0;
    QVariantAnimation *m_shimmer = nullptr;
};

} // namespace orv
