/*
 * Turns a list request into its two outgoing forms and derives changed copies of it. toQuery
 * flattens the fields into named texts for a page request, while toExportParams nests filters and
 * dates in JSON and leaves out page and size. Both skip empty filter and parameter values, as f
 * and p do when reading them back. Changes collects optional replacements, and copyWith applies
 * them to a copy, so the source query stays untouched.
 */
#include "api/list_query.h"

#include "api/json.h"
#include "l10n/text_rules.h"
#include "money/format.h"

namespace orv {

namespace {

// An absent key and an empty value give the same result, so callers cannot tell them apart.
std::optional<QString> nonEmpty(const OrderedMap<QString> &map, const QString &key)
{
    const QString *v = map.find(key);
    if (!v || v->isEmpty())
        return std::nullopt;
    return *v;
}

} // namespace

ListQuery::Changes &ListQuery::Changes::setPage(int v)
{
    page = v;
    return *this;
}

ListQuery::Changes &ListQuery::Changes::setPerPage(int v)
{
    perPage = v;
    return *this;
}

ListQuery::Changes &ListQuery::Changes::setSearch(QString v)
{
    search = std::move(v);
    return *this;
}

ListQuery::Changes &ListQuery::Changes::setFrom(QDate v)
{
    from = v;
    return *this;
}

ListQuery::Changes &ListQuery::Changes::setTo(QDate v)
{
    to = v;
    return *this;
}

ListQuery::Changes &ListQuery::Changes::setFilters(OrderedMap<QString> v)
{
    filters = std::move(v);
    return *this;
}

ListQuery::Changes &ListQuery::Changes::setParams(OrderedMap<QString> v)
{
    params = std::move(v);
    return *this;
}

ListQuery::Changes &ListQuery::Changes::setClearDates(bool v)
{
    clearDates = v;
    return *this;
}

QueryMap ListQuery::toQuery() const
{
    QueryMap q;
    q.insert(QStringLiteral("page"), QString::number(page));
    q.insert(QStringLiteral("per_page"), QString::number(perPage));
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty())
        q.insert(QStringLiteral("q"), trimmed);
    // Each bound is sent on its own, so a range may be open at either end; gte and lte make both
    // days inclusive.
    if (from)
        q.insert(QStringLiteral("filter[date][gte]"), Fmt::iso(*from));
    if (to)
        q.insert(QStringLiteral("filter[date][lte]"), Fmt::iso(*to));
    // A filter "status" with value "posted" is sent as filter[status]=posted.
    for (const auto &[key, value] : filters)
        if (!value.isEmpty())
            q.insert(QStringLiteral("filter[") + key + u']', value);
    // Under the name unchanged, so a parameter may also replace any of the keys above.
    for (const auto &[name, value] : params)
        if (!value.isEmpty())
            q.insert(name, value);
    // Inserted after the parameters, so a set sort key takes the place of a parameter named
    // "sort".
    if (sort)
        q.insert(QStringLiteral("sort"), *sort);
    return q;
}

Json ListQuery::toExportParams() const
{
    Json filter = Json::object();
    if (from || to) {
        Json date = Json::object();
        if (from)
            date["gte"] = utf8(Fmt::iso(*from));
        if (to)
            date["lte"] = utf8(Fmt::iso(*to));
        filter["date"] = std::move(date);
    }
    // Filters share this object with the range, so one keyed "date" replaces the bounds set above.
    for (const auto &[key, value] : filters)
        if (!value.isEmpty())
            filter[utf8(key)] = utf8(value);

    Json out = Json::object();
    out["filter"] = std::move(filter);
    // Unlike in toQuery, the search text is present even when blank, and "filter" is present even
    // as an empty object.
    out["q"] = utf8(search.trimmed());
    if (sort)
        out["sort"] = utf8(*sort);
    // Written last, so a parameter named "filter", "q" or "sort" replaces the member set above.
    for (const auto &[name, value] : params)
        if (!value.isEmpty())
            out[utf8(name)] = utf8(value);
    return out;
}

ListQuery ListQuery::copyWith(const Changes &c) const
{
    ListQuery q = *this;
    // The page is kept unless set: a caller that narrows the search or filters must also call
    // setPage(1) to start from the first page.
    if (c.page)
        q.page = *c.page;
    if (c.perPage)
        q.perPage = *c.perPage;
    if (c.search)
        q.search = *c.search;
    // An empty optional here means "keep", so it cannot remove a date; that is why clearDates
    // exists as a separate flag.
    if (c.from)
        q.from = c.from;
    if (c.to)
        q.to = c.to;
    // The whole map is replaced, not merged; to change one filter, pass a copy of the current map
    // with that entry changed.
    if (c.filters)
        q.filters = *c.filters;
    if (c.params)
        q.params = *c.params;
    if (c.clearDates) {
        q.from.reset();
        q.to.reset();
    }
    return q;
}

std::optional<QString> ListQuery::f(const QString &key) const
{
    return nonEmpty(filters, key);
}

std::optional<QString> ListQuery::p(const QString &name) const
{
    return nonEmpty(params, name);
}

} // namespace orv
