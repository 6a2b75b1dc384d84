#include "screens/stock/supply_rules.h"

#include "l10n/tr.h"
#include "money/format.h"
#include "money/money.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orv {

QString fmtNum(double x, int maxFrac)
{
    if (!std::isfinite(x))
        return QStringLiteral("—");
    const double a = std::fabs(x);
    double whole = std::floor(a);
    const qint64 scale = maxFrac == 3 ? 1000 : 100;
    qint64 frac = qint64(std::round((a - whole) * double(scale)));
    if (frac >= scale) {
        whole += 1;
        frac = 0;
    }
    QString out;
    if (x < 0 && (whole > 0 || frac > 0))
        out += QChar(0x2212);
    out += Fmt::group(BigInt(qint64(std::min(whole, 9e15))));
    if (frac > 0) {
        QString digits = QString::number(frac).rightJustified(maxFrac == 3 ? 3 : 2, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        out += u',' + digits;
    }
    return out;
}

QString fmtSom(double x)
{
    return fmtNum(x) + u' ' + Fmt::currency();
}

std::optional<double> parseNum(const QString &text)
{
    QString t;
    for (const QChar c : text)
        if (!c.isSpace() && c != QChar(0xFEFF))
            t += c;
    t.replace(u',', u'.');
    if (t.isEmpty())
        return 0.0;
    static const QRegularExpression grammar(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)")));
    if (!grammar.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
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
    return std::clamp(int(std::lround(available * 0.46)), 380, 560);
}

SupplyPriceLine SupplyPricing::Line::toLine() const
{
    SupplyPriceLine l;
    l.id = item.id;
    l.price = parseNum(price).value_or(0);
    l.total = parseNum(total).value_or(0);
    l.freight = parseNum(freight).value_or(0);
    return l;
}

bool SupplyPricing::Line::invalid() const
{
    return !parseNum(price) || !parseNum(total) || !parseNum(freight);
}

bool SupplyPricing::Line::negative() const
{
    return parseNum(price).value_or(0) < 0 || parseNum(total).value_or(0) < 0 || parseNum(freight).value_or(0) < 0;
}

SupplyPricing::SupplyPricing(Supply s)
    : supply(std::move(s))
    , vat(fmtNum(supply.vatPercent))
{
    for (const SupplyItem &i : supply.items) {
        Line l;
        l.item = i;
        if (i.price > 0)
            l.price = fmtNum(i.price);
        else if (i.costTotal > 0)
            l.total = fmtNum(i.costTotal);
        if (i.freight > 0)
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
    const std::optional<double> v = parseNum(vat);
    if (!v || *v < 0 || *v > 100)
        return QStringLiteral("sup.err.vat");
    for (const Line &l : lines)
        if (l.invalid() || l.negative())
            return QStringLiteral("sup.err.negative");
    for (const Line &l : lines) {
        const SupplyPriceLine p = l.toLine();
        if (p.price > 0 || p.total > 0)
            return std::nullopt;
    }
    return QStringLiteral("sup.err.rows");
}

} // namespace orv
