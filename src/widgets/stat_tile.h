#pragma once

#include "money/money.h"
#include "theme/glyphs.h"
#include "widgets/tone.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace orv {

class MoneyText;
class TextLine;

struct StatTileArgs
{
    // The amount shown when there is no text.
    std::optional<Money> amount{};
    // Shown instead of an amount (counts, percentages, names).
    std::optional<QString> text{};
    std::optional<Glyph> icon{};
    // One small line under the value.
    QString caption{};
    std::function<void()> onTap{};
    // The tile is the active filter of its screen: tinted in its tone.
    bool selected = false;
};

// The smaller key-figure tile of summary rows: an optional icon badge, the label, the value (a text, an
// amount with the currency word, or "—") and an optional caption. It can act as a filter switch.
class StatTile final : public QWidget
{
    Q_OBJECT
public:
    StatTile(const QString &label, Tone tone, StatTileArgs args = {}, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    Tone tone() const { return m_tone; }
    // The amount view, or null when the tile shows a text or "—".
    MoneyText *amountText() const { return m_amount; }
    // The value line when the tile shows a text or "—"; null when it shows an amount.
    TextLine *valueLine() const { return m_valueLine; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Tone m_tone;
    bool m_selected;
    qreal m_tint;
    std::function<void()> m_onTap;
    QVariantAnimation *m_fade;
    MoneyText *m_amount = nullptr;
    TextLine *m_valueLine = nullptr;
};

} // namespace orv
