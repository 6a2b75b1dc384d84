#pragma once

#include "api/json.h"
#include "api/list_query.h"
#include "api/paged.h"

#include <algorithm>
#include <vector>

namespace orv {

class DemoFrame;

// Seeds the referral tables and the customer notification policy once, on the first call.
void ensureDemoReferral(DemoFrame &demo);

// A page of stored wire maps, decoded with the record's own decoder. Pages below 1 read as the first.
template<class T, class Decode>
Paged<T> demoReferralPage(const std::vector<const Json *> &rows, const ListQuery &query, Decode decode,
                          Json meta = Json::object())
{
    const qint64 page = std::max<qint64>(query.page, 1);
    const qint64 perPage = query.perPage >= 1 ? query.perPage : 25;
    const qint64 n = qint64(rows.size());
    const qint64 start = std::min(n, (page - 1) * perPage);
    const qint64 end = std::min(n, start + perPage);
    std::vector<T> out;
    for (qint64 i = start; i < end; ++i)
        out.push_back(decode(*rows[std::size_t(i)]));
    Paged<T> p(std::move(out), page, perPage, n);
    p.meta = std::move(meta);
    return p;
}

} // namespace orv
