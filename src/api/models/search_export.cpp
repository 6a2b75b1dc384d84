/*
 * Reads the nested answer of the global search and the state of a report export, and picks the
 * shell section for a hit. Parsing runs from `SearchResult` through `SearchGroup` to `SearchHit`;
 * the group hands its type down, since a hit does not read one from its own JSON. An exception
 * from one hit passes up through both callers, so no partial result comes back.
 */
#include "api/models/search_export.h"

#include "api/json_rules.h"
#include "api/safe_file_name.h"

namespace orv {

SearchHit SearchHit::fromJson(const QString &type, const Json &json)
{
    const Json &link = jr::at(json, "link");
    SearchHit h;
    h.type = type;
    const Json &linkId = jr::at(link, "id");
    // The link's id names the record to open and so goes first: link id 7 with hit id 12 gives 7,
    // and without a link id the result is 12.
    h.id = jr::i(linkId.is_null() ? jr::at(json, "id") : linkId);
    h.title = jr::s(jr::at(json, "title"));
    h.subtitle = jr::s(jr::at(json, "subtitle"));
    h.amount = jr::mn(jr::at(json, "amount"));
    // Parsed only when present, so a hit without a direction stays empty instead of taking on a
    // parsed value.
    if (const Json &direction = jr::at(json, "direction"); !direction.is_null())
        h.direction = parse<Direction>(direction);
    h.screen = jr::s(jr::at(link, "screen"));
    h.customerId = jr::in(jr::at(link, "customer_id"));
    return h;
}

QString SearchHit::section() const
{
    // The screen outranks the type: a hit of type "customer" with the screen "money" belongs to
    // "money".
    if (screen == u"money")
        return QStringLiteral("money");
    if (screen == u"customer_debt" || screen == u"debt_order")
        return QStringLiteral("customers");
    if (screen == u"supplier_debt")
        return QStringLiteral("suppliers");
    if (screen == u"payroll_history")
        return QStringLiteral("payroll");
    if (type == u"customer" || type == u"order")
        return QStringLiteral("customers");
    if (type == u"supplier")
        return QStringLiteral("suppliers");
    if (type == u"employee")
        return QStringLiteral("payroll");
    return QStringLiteral("money");
}

SearchGroup SearchGroup::fromJson(const Json &json)
{
    const QString type = jr::s(jr::at(json, "type"));
    SearchGroup g;
    g.items = jr::listOf(jr::at(json, "items"),
                         [&type](const Json &item) { return SearchHit::fromJson(type, item); });
    return g;
}

SearchResult SearchResult::fromJson(const Json &json)
{
    SearchResult r;
    r.groups = jr::listOf(jr::at(json, "groups"), SearchGroup::fromJson);
    return r;
}

std::vector<SearchHit> SearchResult::hits() const
{
    std::vector<SearchHit> out;
    for (const SearchGroup &g : groups)
        out.insert(out.end(), g.items.begin(), g.items.end());
    return out;
}

ExportJob ExportJob::fromJson(const Json &json)
{
    ExportJob j;
    j.id = jr::s(jr::at(json, "id"));
    j.status = parse<ExportStatus>(jr::at(json, "status"));
    j.rows = jr::in(jr::at(json, "rows"));
    j.fileName = jr::s(jr::at(json, "file_name"));
    j.error = jr::s(jr::at(json, "error"));
    return j;
}

QString ExportJob::saveName(const QString &reportId, const QString &extension) const
{
    // The argument order differs from this method's own: the extension comes second and the report
    // id last.
    return safeFileName(fileName, extension, reportId);
}

} // namespace orv
