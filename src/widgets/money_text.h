#pragma once

#include "money/money.h"
#include "theme/text_style.h"
#include "widgets/text_runs.h"

#include <QWidget>

#include <optional>

namespace orv {

struct MoneyRecord;

struct MoneyTextArgs
{
    // The base style; table cells use the money style (13, semi-bold, ink, tabular figures).
    TextStyle style = Tx::money();
    // Write "+" before positive amounts.
    bool isSigned = false;
    // Append the currency word of the UI language, muted and smaller.
    bool currency = false;
    // Negative amounts in the outflow red; with isSigned, positive ones in the inflow green.
    bool colorize = false;
    // The muted colour instead of the style's.
    bool muted = false;
    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter;
    // Amounts fade out when they do not fit; key figures scale down instead.
    Overflow overflow = Overflow::Fade;
    // The currency word's size when a design fixes it; else it follows the style's size.
    std::optional<qreal> currencySize{};
};

// An amount as the design writes it: Fmt::amount in tabular figures, "—" in the faint colour when there
// is none, coloured by sign when asked.
class MoneyText final : public QWidget
{
    Q_OBJECT
public:
    explicit MoneyText(std::optional<Money> money, MoneyTextArgs args = {}, QWidget *parent = nullptr);

    const std::optional<Money> &money() const { return m_money; }
    void setMoney(std::optional<Money> money);
    const MoneyTextArgs &args() const { return m_args; }

    // The amount's text ("—" without an amount) and colour; the currency word ("" without) and its size.
    QString amountText() const;
    QColor amountColor() const;
    QString currencyText() const;
    static qreal currencySizeFor(qreal styleSize);

    // Where the amount and its currency word are drawn inside the widget (a cell gives a figure more
    // room than it fills).
    QRect drawnRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<TextRun> runs() const;

    std::optional<Money> m_money;
    MoneyTextArgs m_args;
};

// The amount of a money movement with its direction sign ("+ " or "− "), as a row as narrow as its
// content, both parts in the money style, in the inflow green or the outflow red.
QWidget *signedFlow(const Money &money, bool inflow, QWidget *parent = nullptr);

// The text naming a money entry's operation: its own label, else the label of its operation type.
QString opLabel(const MoneyRecord &record);

} // namespace orv
