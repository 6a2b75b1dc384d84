/*
 * Turns debt sums grouped by age into labelled, coloured segments, one for each key that Aging
 * lists for the given buckets.
 */
#include "widgets/aging_segments.h"

#include "api/models/debts.h"

#include <QHash>

namespace orv {

QColor agingColor(const QString &key)
{
    // Built once, on the first call.
    static const QHash<QString, QRgb> colors = {
        {QStringLiteral("not_due"), 0xFF7FB6F5},  {QStringLiteral("current"), 0xFF7FB6F5},
        {QStringLiteral("today"), 0xFF5B9BE8},    {QStringLiteral("d1_7"), 0xFFF2C14E},
        {QStringLiteral("d8_14"), 0xFFF0A445},    {QStringLiteral("d15_30"), 0xFFF08C3C},
        {QStringLiteral("d8_30"), 0xFFF08C3C},    {QStringLiteral("d31_60"), 0xFFE35D4F},
        {QStringLiteral("d61_plus"), 0xFFB02E42}, {QStringLiteral("d61_90"), 0xFFC23A48},
        {QStringLiteral("d90_plus"), 0xFF8E2336}, {QStringLiteral("unknown"), 0xFFB8C2D3},
    };
    // A key missing from the table gets the same colour as "unknown".
    return QColor::fromRgba(colors.value(key, 0xFFB8C2D3));
}

std::vector<AgingSegment> agingSegments(const OrderedMap<Money> &buckets)
{
    std::vector<AgingSegment> out;
    // Segments keep the order of the keys; a key without a bucket gets a default Money.
    for (const QString &key : Aging::keysFor(buckets))
        out.push_back({Aging::label(key), buckets.valueOr(key, Money()), agingColor(key)});
    return out;
}

} // namespace orv
