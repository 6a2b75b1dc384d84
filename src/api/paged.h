/*
 * Holds one page of a server list together with its paging numbers, totals and counts.
 * Paged::fromEnvelope reads the meta block first, converts the data rows with the caller's
 * function, then fills the other fields from meta. The row positions are computed on demand with
 * arithmetic that stops at the 64-bit limits.
 */
#pragma once

#include "api/json_rules.h"

#include <QtNumeric>

#include <limits>
#include <utility>

namespace orv {

// One page of a server list.
template<class T>
struct Paged
{
    std::vector<T> rows;
    qint64 page = 1;
    qint64 perPage = 25;
    qint64 total = 0;
    OrderedMap<Money> pageTotals;
    OrderedMap<Money> totals;
    OrderedMap<qint64> counts;
    std::optional<QDateTime> asOf;
    Json meta = Json::object();

    Paged() = default;
    Paged(std::vector<T> rows_, qint64 page_, qint64 perPage_, qint64 total_)
        : rows(std::move(rows_)), page(page_), perPage(perPage_), total(total_)
    {
    }

    // Position of the first and last row shown (1-based), 0 when the list is empty. Page and page
    // size are the server's numbers: a position beyond 64 bits saturates instead of overflowing.
    qint64 from() const { return total == 0 ? 0 : addClamped(mulClamped(addClamped(page, -1), perPage), 1); }
    // Page 3 with 25 per page and 10 rows starts at (3 - 1) * 25 + 1 = 51 and ends at 51 + 10 - 1
    // = 60.
    qint64 to() const { return total == 0 ? 0 : addClamped(from(), qint64(rows.size()) - 1); }

    template<class F>
    static Paged fromEnvelope(const Json &json, F convert)
    {
        Paged p;
        p.meta = jr::map(jr::at(json, "meta"));
        p.rows = jr::listOf(jr::at(json, "data"), convert);
        p.pageTotals = jr::splitTotals(jr::at(p.meta, "page_totals")).amounts;
        // One split yields both the money amounts and the plain counts; from the page totals
        // above, the amounts alone are kept.
        auto split = jr::splitTotals(jr::at(p.meta, "totals"));
        p.totals = std::move(split.amounts);
        p.counts = std::move(split.counts);
        p.page = jr::i(jr::at(p.meta, "page"), 1);
        p.perPage = jr::i(jr::at(p.meta, "per_page"), 25);
        // Without a total from the server the number of rows stands in, so a page that has rows
        // does not report position 0.
        p.total = jr::i(jr::at(p.meta, "total"), qint64(p.rows.size()));
        p.asOf = jr::dt(jr::at(p.meta, "as_of"));
        return p;
    }

private:
    static qint64 addClamped(qint64 a, qint64 b)
    {
        qint64 r = 0;
        // A sum can overflow when both operands have the same sign, so the sign of b alone tells
        // which limit was passed.
        if (qAddOverflow(a, b, &r))
            return b < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        return r;
    }
    static qint64 mulClamped(qint64 a, qint64 b)
    {
        qint64 r = 0;
        // Operands of different signs overflow downward, and those of the same sign overflow
        // upward.
        if (qMulOverflow(a, b, &r))
            return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min()
                                      : std::numeric_limits<qint64>::max();
        return r;
    }
};

} // namespace orv
