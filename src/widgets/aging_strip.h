#pragma once

#include "widgets/aging_segments.h"

#include <QWidget>

#include <vector>

namespace orv {

// One strip split into the aging buckets of open debt (blocks weighted by their share, a tiny bucket
// still visible), with a wrapping legend of every bucket and its amount under it.
class AgingStrip final : public QWidget
{
    Q_OBJECT
public:
    explicit AgingStrip(std::vector<AgingSegment> segments = {}, QWidget *parent = nullptr);

    const std::vector<AgingSegment> &segments() const { return m_segments; }
    void setSegments(std::vector<AgingSegment> segments);

    // The blocks as painted at the current width; empty when the strip is plain grey.
    std::vector<QRectF> blocks() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Entry;
    std::vector<Entry> legend(double available) const;

    std::vector<AgingSegment> m_segments;
};

} // namespace orv
