/*
 * Turns stock figures into what the screens show: tones, grouped numbers, amounts with the
 * currency word, and date ranges. The functions keep no state, so they can be called in any order.
 * Both forms of overviewAmount give the same layout, one from a JSON value and one from Money.
 */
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
    // Assumed grams count as soon as they are above zero; unresolved grams can have either sign,
    // and a remainder of up to 0.0005 does not count.
    return usage.assumedGrams > 0 || std::fabs(usage.unresolvedGrams) > 0.0005;
}

QString stockQty(double x)
{
    if (!std::isfinite(x))
        return QStringLiteral("—");
    // Below 9e15 a double holds whole numbers exactly and they fit qint64, so the cast loses
    // nothing: -1500.0 is grouped as 1500 and gets its sign back, while 2.5 falls through to
    // "2,50".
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
    // A text such as "1e5" fails the digit check and leaves n at 0. "-0.75" was cut to "-0", so n
    // is 0 and no sign is written.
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

QString countText(std::string_view key, qint64 n, const QString &shown)
{
    return pluralOf(n, orv::tr(key, {{"n", shown.isEmpty() ? QString::number(n) : shown}}));
}

} // namespace orv
