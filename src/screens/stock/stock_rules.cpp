#include "screens/stock/stock_rules.h"

#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "l10n/tr.h"
#include "money/money.h"
#include "money/number_text.h"

#include <cmath>
#include <stdexcept>

namespace orv {

namespace {

double usageNumber(const Json &row, std::string_view key)
{
    const Json &v = jr::at(row, key);
    if (v.is_number())
        return v.get<double>();
    bool ok = false;
    const double d = jr::textForm(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

} // namespace

MaterialUsageMap usageFromReport(const std::vector<Json> &rows)
{
    MaterialUsageMap out;
    for (const Json &row : rows) {
        const Json &id = jr::at(row, "material_id");
        if (!id.is_number())
            continue;
        MaterialUsage u;
        u.assumedGrams = usageNumber(row, "assumed_use_g");
        u.unresolvedGrams = usageNumber(row, "unresolved_g");
        u.openCount = qint64(std::trunc(std::clamp(usageNumber(row, "open_count"), -1e15, 1e15)));
        u.allocations = qint64(std::trunc(std::clamp(usageNumber(row, "allocations"), -1e15, 1e15)));
        out.insert(qint64(std::trunc(std::clamp(id.get<double>(), -9e15, 9e15))), u);
    }
    return out;
}

QString costingState(const std::optional<MaterialUsage> &usage)
{
    if (!usage)
        return QStringLiteral("none");
    if (usage->assumedGrams > 0)
        return QStringLiteral("provisional");
    if (usage->openCount >= 1)
        return QStringLiteral("awaiting_reconciliation");
    if (usage->allocations >= 1)
        return QStringLiteral("reconciled");
    return QStringLiteral("none");
}

Tone costingTone(const QString &state)
{
    if (state == QLatin1String("reconciled"))
        return Tone::Success;
    if (state == QLatin1String("provisional"))
        return Tone::Warning;
    if (state == QLatin1String("awaiting_reconciliation"))
        return Tone::Info;
    return Tone::Neutral;
}

bool usageStandsOut(const MaterialUsage &usage)
{
    return usage.assumedGrams > 0 || std::fabs(usage.unresolvedGrams) > 0.0005;
}

QString stockQty(double x)
{
    if (!std::isfinite(x))
        return QStringLiteral("—");
    if (x == std::floor(x) && std::fabs(x) < 9e15) {
        const qint64 whole = qint64(std::fabs(x));
        return (x < 0 ? QStringLiteral("-") : QString()) + Fmt::group(BigInt(whole));
    }
    QString t = QString::number(std::fabs(x), 'f', 2);
    t.replace(u'.', u',');
    return (x < 0 ? QStringLiteral("-") : QString()) + t;
}

QString overviewAmount(const Json &value)
{
    QString text = value.is_null() ? QStringLiteral("0") : jr::textForm(value);
    text = text.section(u'.', 0, 0).trimmed();
    bool negative = false;
    if (text.startsWith(u'-')) {
        negative = true;
        text.remove(0, 1);
    }
    BigInt n = 0;
    bool digits = !text.isEmpty() && text.size() < 60;
    for (const QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits)
        n = BigInt(text.toStdString());
    return (negative && n != 0 ? QStringLiteral("-") : QString()) + Fmt::group(n) + u' ' + Fmt::currency();
}

QString overviewAmount(const Money &value)
{
    const BigInt whole = value.wholeSomAbs();
    return (value.isNegative() && whole != 0 ? QStringLiteral("-") : QString()) + Fmt::group(whole) + u' ' +
           Fmt::currency();
}

std::pair<QDate, QDate> overviewPreset(const QString &preset, const QDate &today)
{
    if (preset == QLatin1String("month"))
        return {QDate(today.year(), today.month(), 1), today};
    if (preset == QLatin1String("year"))
        return {QDate(today.year(), 1, 1), today};
    return {today, today};
}

} // namespace orv

namespace orv {

QString unitWord(const QString &unit)
{
    const std::string key = "lang.unit." + unit.trimmed().toLower().toStdString();
    return L10n::hasIn(AppLang::Uz, key) ? orv::tr(key) : unit;
}

QString countText(std::string_view key, qint64 n, const QString &shown)
{
    return pluralOf(n, orv::tr(key, {{"n", shown.isEmpty() ? QString::number(n) : shown}}));
}

} // namespace orv
