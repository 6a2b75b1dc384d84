#pragma once

#include "api/models/supplies.h"
#include "widgets/tone.h"

#include <QString>

#include <optional>
#include <vector>

namespace orv {

// The display text of a number: at most maxFrac decimals (2, or 3 for quantities), halves away
// from zero, trailing zeros dropped, "," as the decimal mark, the whole part grouped with no-break
// spaces and "−" (U+2212) before a negative.
// The rounding is done on the number as written (1.005 → "1,01"), never on its binary value.
QString fmtNum(double x, int maxFrac = 2);
QString fmtNum(const DecimalNumber &x, int maxFrac = 2);
QString fmtNum(const Money &m);
// fmtNum and the currency word of the language.
QString fmtSom(const Money &m);
// A typed number: spaces of any kind dropped, "," read as "."; empty is 0; none when it is not a
// decimal number (two separators, letters).
std::optional<DecimalNumber> parseDecimal(const QString &text);
std::optional<double> parseNum(const QString &text);
// A typed amount: parseDecimal rounded to whole tiyin by the supply rule.
std::optional<Money> parseAmount(const QString &text);
// Keeps only what a number input takes: ASCII digits, ".", "," and white space.
QString numInputFilter(const QString &text);
QString supplyStatusLabel(const QString &status);
Tone supplyStatusTone(const QString &status);
// The pricing panel's width for the width of the row that holds the list and the panel.
int supplyPanelWidth(int available);

// The pricing panel's inputs and figures, without widgets.
struct SupplyPricing
{
    struct Line
    {
        SupplyItem item;
        QString price;
        QString total;
        QString freight;

        SupplyPriceLine toLine() const;
        bool invalid() const;
        bool negative() const;
    };

    struct Totals
    {
        Money vat;
        Money cost;
        Money freight;
        Money sale;
    };

    Supply supply;
    std::vector<Line> lines;
    QString vat;

    explicit SupplyPricing(Supply s);

    // The VAT input, else the supply's own percentage when it does not read.
    double vatValue() const;
    SupplyLineCalc calc(std::size_t line) const;
    Totals totals() const;
    // The text key of the first check that fails, in the save's order; none when it may go.
    std::optional<QString> saveError() const;
};

} // namespace orv
