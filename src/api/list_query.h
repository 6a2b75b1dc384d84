#pragma once

namespace orv {

// The list request every paged list operation takes; the request frame completes it with search,
// filters and sorting.
struct ListQuery
{
    int page = 1;     // 1-based
    int perPage = 25;
};

} // namespace orv
