#pragma once

// What of an answer the client keeps as the server sent it: the members of a page's meta and totals,
// maps of named amounts, undecoded objects. The demo check holds these against the documented shapes:
// a typed record can only hold what its decoder read, but a map or an undecoded object carries
// whatever member its maker put in.

#include "api/json.h"
#include "api/paged.h"

#include <optional>
#include <vector>

namespace orv {
struct PayrollFund;
} // namespace orv

namespace orv::test::wire {

Json dataView(const Json &raw);
Json dataView(const PayrollFund &fund);

// A named-amount map as the wire writes it (amounts as texts, counts as numbers).
Json amountsView(const OrderedMap<Money> &amounts, const OrderedMap<qint64> &counts = {});

// A typed record keeps no member beyond those its decoder read.
template<class T> Json dataView(const T &)
{
    return Json();
}

template<class T> Json dataView(const std::vector<T> &rows)
{
    Json out = Json::array();
    bool any = false;
    for (const T &row : rows) {
        Json v = dataView(row);
        any = any || !v.is_null();
        out.push_back(v.is_null() ? Json::object() : std::move(v));
    }
    return any ? out : Json();
}

template<class T> Json dataView(const std::optional<T> &value)
{
    return value ? dataView(*value) : Json();
}

template<class T> Json answerView(const T &value)
{
    Json data = dataView(value);
    if (data.is_null())
        return Json();
    Json out = Json::object();
    out["data"] = std::move(data);
    return out;
}

template<class T> Json answerView(const Paged<T> &page)
{
    Json meta = page.meta.is_object() ? page.meta : Json::object();
    if (!page.totals.isEmpty() || !page.counts.isEmpty())
        meta["totals"] = amountsView(page.totals, page.counts);
    if (!page.pageTotals.isEmpty())
        meta["page_totals"] = amountsView(page.pageTotals);
    Json out = Json::object();
    Json rows = dataView(page.rows);
    if (!rows.is_null())
        out["data"] = std::move(rows);
    out["meta"] = std::move(meta);
    return out;
}

} // namespace orv::test::wire
