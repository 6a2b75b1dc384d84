#pragma once

#include "money/money.h"
#include "theme/glyphs.h"
#include "widgets/tone.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace orv {

class MoneyText;
class PlainLabel;
class Sparkline;
class TextLine;

struct KpiCardArgs
{
    // One line under the value: a comparison or a count.
    QString delta{};
    // Colours the delta line (semi-bold); none gives plain muted text.
    std::optional<Tone> deltaTone{};
    // Points of a small trend line beside the value; drawn only with more than one point.
    std::vector<double> trend{};
    // The trend line's colour; none gives the tone's strong colour.
    std::optional<QColor> trendColor{};
    std::function<void()> onTap{};
    // Smaller type and spacing.
    bool compact = false;
    // Content under everything else (owned by the card).
    QWidget *footer = nullptr;
};

// The large key-figure card of the dashboard: the figure's name and an icon badge, the amount in the
// large key-figure style with the currency word, an optional trend line, delta line and footer. The
// border and shadow light up in the accent colour while the pointer is over it.
class KpiCard final : public QWidget
{
    Q_OBJECT
public:
    KpiCard(const QString &title, std::optional<Money> value, Glyph icon, Tone tone, KpiCardArgs args = {},
            QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    MoneyText *valueText() const { return m_value; }
    // The trend line, or null when the card shows none.
    Sparkline *trendLine() const { return m_trend; }
    PlainLabel *deltaLine() const { return m_delta; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);

    std::function<void()> m_onTap;
    bool m_hovered = false;
    qreal m_glow = 0;
    QVariantAnimation *m_fade;
    MoneyText *m_value;
    Sparkline *m_trend = nullptr;
    PlainLabel *m_delta = nullptr;
};

} // namespace orv
