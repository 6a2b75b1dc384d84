#pragma once

#include "api/json.h"
#include "api/ordered_map.h"

#include <QDate>
#include <QString>

#include <optional>

namespace orv {

// Query parameters of a request, in the order they are sent. Values are texts (numbers in decimal).
using QueryMap = OrderedMap<QString>;

// One request for a page of a server list: page, size, search, date range, filters, extra
// parameters and a sort key. A value: change it through copyWith.
struct ListQuery
{
    ListQuery() = default;
    explicit ListQuery(int page_, int perPage_ = 25)
        : page(page_)
        , perPage(perPage_)
    {}

    int page = 1; // 1-based
    int perPage = 25;
    QString search;
    std::optional<QDate> from;
    std::optional<QDate> to;
    // Filter values by key; an empty value means no filter.
    OrderedMap<QString> filters;
    // Extra query parameters by name; an empty value is not sent.
    OrderedMap<QString> params;
    std::optional<QString> sort;

    // The fields copyWith replaces; the sort key is always kept:
    // q.copyWith(ListQuery::Changes().setPage(2).setClearDates()).
    struct Changes
    {
        std::optional<int> page;
        std::optional<int> perPage;
        std::optional<QString> search;
        std::optional<QDate> from;
        std::optional<QDate> to;
        std::optional<OrderedMap<QString>> filters;
        std::optional<OrderedMap<QString>> params;
        // Both dates become none, whatever from and to say.
        bool clearDates = false;

        Changes &setPage(int v);
        Changes &setPerPage(int v);
        Changes &setSearch(QString v);
        Changes &setFrom(QDate v);
        Changes &setTo(QDate v);
        Changes &setFilters(OrderedMap<QString> v);
        Changes &setParams(OrderedMap<QString> v);
        Changes &setClearDates(bool v = true);
    };

    // page, per_page, q, filter[date][gte|lte], filter[key]…, params…, sort.
    QueryMap toQuery() const;
    // {"filter": {"date": {...}, key: value…}, "q", "sort", params…} for a server export.
    Json toExportParams() const;
    ListQuery copyWith(const Changes &changes) const;
    // The filter's or parameter's value when present and not empty.
    std::optional<QString> f(const QString &key) const;
    std::optional<QString> p(const QString &name) const;
};

} // namespace orv
