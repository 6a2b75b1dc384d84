/*
 * Builds the JSON views that need more than the header's templates: raw JSON passes through
 * unchanged, and a fund keeps only its totals, with amounts as texts.
 */
#include "wire_views.h"

#include "api/models/payroll.h"

namespace orv::test::wire {

Json dataView(const Json &raw)
{
    return raw;
}

Json amountsView(const OrderedMap<Money> &amounts, const OrderedMap<qint64> &counts)
{
    Json out = Json::object();
    for (const auto &[key, amount] : amounts)
        out[key.toStdString()] = amount.toStdString();
    // Counts are written last, so a key found in both maps ends up as the count.
    for (const auto &[key, count] : counts)
        out[key.toStdString()] = count;
    return out;
}

Json dataView(const PayrollFund &fund)
{
    Json out = Json::object();
    out["totals"] = amountsView(fund.totals);
    return out;
}

} // namespace orv::test::wire
