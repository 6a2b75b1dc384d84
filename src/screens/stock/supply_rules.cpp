/*
 * Turns decimal numbers into display text and typed text back into numbers, and holds the pricing
 * panel's arithmetic and checks. The inputs stay text in SupplyPricing::Line; toLine() parses them
 * afresh for each calculation, where unreadable text counts as zero so that the figures can follow
 * half-typed input. saveError() is what tells unreadable from empty, so it must pass before the
 * lines are sent.
 */
#include "screens/stock/supply_rules.h"

#include "l10n/tr.h"
#include "money/format.h"
#include "money/money.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orv {

QString fmtNum(const DecimalNumber &x, int maxFrac)
{
    maxFrac = std::clamp(maxFrac, 0, 12);
    BigInt scale = 1;
    for (int i = 0; i < maxFrac; ++i)
        scale *= 10;
    // x rounded to maxFrac decimals, halves away from zero, as a whole number of 10^−maxFrac.
    const BigInt units = roundSupplyCents(x * DecimalNumber(scale, 0), 100).minor();
    const BigInt magnitude = units < 0 ? BigInt(-units) : units;
    const BigInt whole = magnitude / scale;
    const BigInt frac = magnitude % scale;
    QString out;
    // The sign is taken from the rounded value, so −0.001 at two decimals shows as "0" without a
    // minus.
    if (units < 0)
        out += QChar(0x2212);
    out += Fmt::group(whole);
    if (frac > 0) {
        // The remainder is padded to the full width before its trailing zeros go: 1.05 leaves a
        // remainder of 5, which becomes "05" and gives "1,05", while 7.50 leaves "50", cut to
        // "7,5".
        QString digits = QString::fromStdString(frac.str()).rightJustified(maxFrac, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        out += u',' + digits;
    }
    return out;
}

QString fmtNum(double x, int maxFrac)
{
    if (!std::isfinite(x))
        return QStringLiteral("—");
    return fmtNum(DecimalNumber::of(x), maxFrac);
}

QString fmtNum(const Money &m)
{
    return fmtNum(DecimalNumber::of(m));
}

QString fmtSom(const Money &m)
{
    return fmtNum(m) + u' ' + Fmt::currency();
}

std::optional<DecimalNumber> parseDecimal(const QString &text)
{
    QString t;
    for (const QChar c : text)
        if (!c.isSpace() && c != QChar(0xFEFF))
            t += c;
    t.replace(u',', u'.');
    if (t.isEmpty())
        return DecimalNumber();
    return DecimalNumber::parse(t);
}

std::optional<double> parseNum(const QString &text)
{
    const std::optional<DecimalNumber> d = parseDecimal(text);
    if (!d)
        return std::nullopt;
    const double v = d->toDouble();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<Money> parseAmount(const QString &text)
{
    const std::optional<DecimalNumber> d = parseDecimal(text);
    return d ? std::optional<Money>(roundSupplyCents(*d)) : std::nullopt;
}

QString numInputFilter(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c.isSpace())
            out += c;
    return out;
}

QString supplyStatusLabel(const QString &status)
{
    return status == QLatin1String("priced") ? orv::tr("sup.status.priced") : orv::tr("sup.status.received");
}

Tone supplyStatusTone(const QString &status)
{
    return status == QLatin1String("priced") ? Tone::Success : Tone::Warning;
}

int supplyPanelWidth(int available)
{
    if (available >= 1280)
        return 560;
    // Below 1280 the panel takes 46 percent, held between 380 and 560: 1000 gives 460, while 800
    // would give 368 and gets 380.
    return std::clamp(int(std::lround(available * 0.46)), 380, 560);
}

SupplyPriceLine SupplyPricing::Line::toLine() const
{
    SupplyPriceLine l;
    l.id = item.id;
    l.price = parseDecimal(price).value_or(DecimalNumber());
    l.total = parseAmount(total).value_or(Money());
    l.freight = parseAmount(freight).value_or(Money());
    return l;
}

bool SupplyPricing::Line::invalid() const
{
    // Empty text parses as zero, so a blank field is valid.
    return !parseDecimal(price) || !parseDecimal(total) || !parseDecimal(freight);
}

bool SupplyPricing::Line::negative() const
{
    // Unreadable text counts as not negative here; invalid() is what catches it.
    const auto below = [](const QString &text) { return parseDecimal(text).value_or(DecimalNumber()).isNegative(); };
    return below(price) || below(total) || below(freight);
}

// vat reads the supply member, not the moved-out parameter, so supply must stay declared before
// it. A stored price wins over a stored total, which keeps at most one of the two filled, as the
// panel's inputs do.
SupplyPricing::SupplyPricing(Supply s)
    : supply(std::move(s))
    , vat(fmtNum(supply.vatPercent))
{
    for (const SupplyItem &i : supply.items) {
        Line l;
        l.item = i;
        // A stored price keeps all its decimals: cut to two, a save would change it.
        if (i.price.isPositive())
            l.price = fmtNum(i.price, std::max(2, i.price.scale()));
        else if (i.costTotal.isPositive())
            l.total = fmtNum(i.costTotal);
        if (i.freight.isPositive())
            l.freight = fmtNum(i.freight);
        lines.push_back(std::move(l));
    }
}

double SupplyPricing::vatValue() const
{
    return parseNum(vat).value_or(supply.vatPercent);
}

SupplyLineCalc SupplyPricing::calc(std::size_t line) const
{
    // The VAT is read from the input at each call, so changing it moves the figures of all lines.
    const SupplyPriceLine p = lines.at(line).toLine();
    return SupplyLineCalc::of(p.freight, supply.markupPercent, p.price, lines.at(line).item.quantity, p.total,
                              vatValue());
}

SupplyPricing::Totals SupplyPricing::totals() const
{
    Totals t;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SupplyLineCalc c = calc(i);
        t.vat += c.vat;
        t.cost += c.total;
        t.freight += lines[i].toLine().freight;
        t.sale += c.sale;
    }
    return t;
}

std::optional<QString> SupplyPricing::saveError() const
{
    // An empty VAT field passes as 0; the bounds 0 and 100 are allowed.
    const std::optional<double> v = parseNum(vat);
    if (!v || *v < 0 || *v > 100)
        return QStringLiteral("sup.err.vat");
    for (const Line &l : lines)
        if (l.invalid() || l.negative())
            return QStringLiteral("sup.err.negative");
    // One line with a positive price or total is enough; the others may stay blank.
    for (const Line &l : lines) {
        const SupplyPriceLine p = l.toLine();
        if (p.price.isPositive() || p.total.isPositive())
            return std::nullopt;
    }
    return QStringLiteral("sup.err.rows");
}

} // namespace orv
