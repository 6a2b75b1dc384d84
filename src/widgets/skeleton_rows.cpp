/*
 * Paints placeholder rows whose bars pulse while the widget is visible. Showing the widget creates
 * and starts a looping animation that stores its value in m_value and asks for a repaint; hiding
 * discards it. The number of rows is derived from the current height at each paint, so resizing
 * needs no bookkeeping.
 */
#include "widgets/skeleton_rows.h"

#include "l10n/tr.h"
#include "theme/palette.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace orv {

SkeletonRows::SkeletonRows(int rows, double rowHeight, QWidget *parent)
    : QWidget(parent)
    , m_rows(std::max(1, rows))
    , m_rowHeight(std::max(1.0, rowHeight))
{
    setObjectName(QStringLiteral("skeleton-rows"));
    setAccessibleName(orv::tr("state.loading"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int SkeletonRows::rowsFor(std::optional<double> available, int rows, double rowHeight)
{
    if (!available)
        return rows;
    // With 9 rows of 44, a height of 200 gives 4, 20 gives 1 and 500 gives 9. The inner max keeps
    // the clamp's bounds in order when rows is below 1. A caller from outside must pass a row
    // height above zero.
    const int fit = int(std::floor(*available / rowHeight));
    return std::clamp(fit, 1, std::max(1, rows));
}

std::array<double, 4> SkeletonRows::barWidths(int row)
{
    // Computed from the row number alone, so the bars hold still between repaints: row 3 gives 70,
    // 181, 109 and 90.
    return {70.0, 160.0 + (37 * row) % 90, 90.0 + (23 * row) % 50, 90.0};
}

int SkeletonRows::shownRows() const
{
    return rowsFor(double(height()), m_rows, m_rowHeight);
}

double SkeletonRows::opacity() const
{
    return 0.65 + 0.35 * m_value;
}

QSize SkeletonRows::sizeHint() const
{
    return {600, int(std::ceil(m_rows * m_rowHeight))};
}

void SkeletonRows::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = shownRows();
    for (int i = 0; i < n; ++i) {
        const double top = i * m_rowHeight;
        // The previous row left the painter at the pulsing opacity; the separator line does not
        // pulse.
        p.setOpacity(1);
        p.fillRect(QRectF(0, top + m_rowHeight - 1, width(), 1), Pal::lightLine());
        p.setOpacity(opacity());
        p.setPen(Qt::NoPen);
        p.setBrush(Pal::line());
        const double barH = std::min(12.0, m_rowHeight / 3);
        const double y = top + (m_rowHeight - barH) / 2;
        double x = 16;
        const auto widths = barWidths(i);
        for (size_t b = 0; b < widths.size(); ++b) {
            double bx = x;
            // The last bar sits at the right end, as amounts do.
            if (b + 1 == widths.size())
                bx = std::max(x, width() - 16 - widths[b]);
            p.drawRoundedRect(QRectF(bx, y, widths[b], barH), barH / 2, barH / 2);
            x = bx + widths[b] + 24;
        }
    }
}

void SkeletonRows::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shimmer) {
        // 1100 ms forward, 1100 ms back.
        m_shimmer = new QVariantAnimation(this);
        m_shimmer->setDuration(2200);
        m_shimmer->setStartValue(0.0);
        m_shimmer->setKeyValueAt(0.5, 1.0);
        m_shimmer->setEndValue(0.0);
        m_shimmer->setLoopCount(-1);
        connect(m_shimmer, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_value = v.toReal();
            update();
        });
    }
    m_shimmer->start();
}

void SkeletonRows::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_shimmer) {
        m_shimmer->stop();
        m_shimmer->deleteLater();
        // Cleared at once, because the deletion happens later and a new show must build its own
        // animation.
        m_shimmer = nullptr;
    }
}

} // namespace orv
