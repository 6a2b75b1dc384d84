/*
 * Paints a bar cut into coloured blocks, one for each segment with a weight above zero, and under
 * it a legend that names every segment with its amount. The segments are the only state; block
 * positions and legend lines are worked out afresh from them whenever a size or a paint is asked
 * for. legend() measures and wraps the entries for a given width, and both heightForWidth() and
 * paintEvent() rely on it, so the height reserved and the lines drawn agree as long as they use
 * the same constants.
 */
#include "widgets/aging_strip.h"

#include "money/format.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/chart_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orv {

namespace {

constexpr double kStrip = 12;
constexpr double kLegendTop = kStrip + 12;
constexpr double kSquare = 9;
constexpr double kLegendGap = 6;
constexpr double kEntryGap = 18;
constexpr double kLineGap = 8;
constexpr double kLineHeight = 18;
constexpr double kBlockGap = 2;

QFont labelFont()
{
    return Tx::caption().font();
}
QFont amountFont()
{
    return Tx::tnum(Tx::captionStrong()).font();
}

} // namespace

// The width covers the whole entry: square, label, amount and the gaps between them. legend()
// wraps by it and paintEvent() steps by it, so a change to what is drawn must be matched in the
// sum there.
struct AgingStrip::Entry
{
    QString label;
    QString amount;
    QColor color;
    double width;
    int line;
};

AgingStrip::AgingStrip(std::vector<AgingSegment> segments, QWidget *parent)
    : QWidget(parent)
    , m_segments(std::move(segments))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AgingStrip::setSegments(std::vector<AgingSegment> segments)
{
    // Equal segments cost neither a layout pass nor a repaint. Otherwise both are needed, since
    // new labels or amounts may wrap into a different number of lines.
    if (segments == m_segments)
        return;
    m_segments = std::move(segments);
    updateGeometry();
    update();
}

std::vector<AgingStrip::Entry> AgingStrip::legend(double available) const
{
    const QFontMetricsF lf(labelFont());
    const QFontMetricsF af(amountFont());
    std::vector<Entry> entries;
    std::vector<double> widths;
    for (const AgingSegment &s : m_segments) {
        Entry e{s.label, Fmt::amount(s.amount), s.color, 0, 0};
        e.width = kSquare + kLegendGap + lf.horizontalAdvance(e.label) + kLegendGap +
                  af.horizontalAdvance(e.amount);
        widths.push_back(e.width);
        entries.push_back(e);
    }
    // Wrapping needs the widths of all entries, so the line numbers are filled in by a second
    // pass, matched by index.
    const std::vector<int> lines = wrapLines(widths, available, kEntryGap);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].line = lines[i];
    return entries;
}

// The last entry's line number gives the line count. One line needs 24 + 18 = 42 pixels, two need
// 24 + 36 + 8 = 68; without entries only the bar's 12 remain.
int AgingStrip::heightForWidth(int width) const
{
    const std::vector<Entry> entries = legend(width);
    const int lines = entries.empty() ? 0 : entries.back().line + 1;
    if (lines == 0)
        return int(kStrip);
    return int(std::ceil(kLegendTop + lines * kLineHeight + (lines - 1) * kLineGap));
}

QSize AgingStrip::sizeHint() const
{
    return {400, heightForWidth(400)};
}

QSize AgingStrip::minimumSizeHint() const
{
    return {120, heightForWidth(120)};
}

// Weights 3, 0 and 1 at width 300 show two blocks, so room is 300 - 4 = 296. The blocks are 222
// and 74 wide and start at 0 and 224. A zero weight yields no rectangle, so indexes here are not
// segment indexes.
std::vector<QRectF> AgingStrip::blocks() const
{
    std::vector<Money> amounts;
    for (const AgingSegment &s : m_segments)
        amounts.push_back(s.amount);
    const std::vector<int> weights = agingWeights(amounts);
    int total = 0;
    int shown = 0;
    for (int w : weights) {
        total += w;
        shown += w > 0 ? 1 : 0;
    }
    std::vector<QRectF> out;
    if (total == 0)
        return out;
    // Each block is followed by a 2-pixel gap; the weights share what is left.
    const double room = std::max(0.0, width() - kBlockGap * shown);
    double x = 0;
    for (int w : weights) {
        if (w == 0)
            continue;
        const double bw = room * w / total;
        out.emplace_back(x, 0, bw, kStrip);
        x += bw + kBlockGap;
    }
    return out;
}

void AgingStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath strip;
    strip.addRoundedRect(QRectF(0, 0, width(), kStrip), kStrip / 2, kStrip / 2);
    const std::vector<QRectF> bs = blocks();
    if (bs.empty()) {
        p.fillPath(strip, Pal::track());
    } else {
        p.save();
        // The clip rounds the outer ends of the bar while the blocks stay plain rectangles. It
        // must be undone before the legend, which lies wholly below it.
        p.setClipPath(strip);
        size_t b = 0;
        std::vector<Money> amounts;
        for (const AgingSegment &s : m_segments)
            amounts.push_back(s.amount);
        const std::vector<int> weights = agingWeights(amounts);
        for (size_t i = 0; i < m_segments.size(); ++i) {
            if (weights[i] == 0)
                continue;
            // The index b moves on only for segments with a weight, the same ones blocks() made a
            // rectangle for.
            p.fillRect(bs[b++], m_segments[i].color);
        }
        p.restore();
    }

    const QFont lf = labelFont();
    const QFont af = amountFont();
    const QFontMetricsF lfm(lf);
    const QFontMetricsF afm(af);
    double x = 0;
    int line = 0;
    for (const Entry &e : legend(width())) {
        if (e.line != line) {
            line = e.line;
            x = 0;
        }
        const double top = kLegendTop + line * (kLineHeight + kLineGap);
        p.setPen(Qt::NoPen);
        p.setBrush(e.color);
        p.drawRoundedRect(QRectF(x, top + (kLineHeight - kSquare) / 2, kSquare, kSquare), 3, 3);
        double tx = x + kSquare + kLegendGap;
        p.setFont(lf);
        p.setPen(Pal::muted());
        // Drawing at a point places the baseline, hence the ascent added to the centred top.
        p.drawText(QPointF(tx, top + (kLineHeight - lfm.height()) / 2 + lfm.ascent()), e.label);
        tx += lfm.horizontalAdvance(e.label) + kLegendGap;
        p.setFont(af);
        p.setPen(Pal::ink());
        p.drawText(QPointF(tx, top + (kLineHeight - afm.height()) / 2 + afm.ascent()), e.amount);
        x += e.width + kEntryGap;
    }
}

} // namespace orv
