#include "api/paged.h"

#include <gtest/gtest.h>

#include <limits>

namespace paged_test {

using namespace orv;

// The footer's row range comes from the server's page numbers; numbers near the 64-bit limits must
// give a range at the limit, not an overflow (which wrapped to negative positions).
TEST(Paged, ShownRowRangeFromServerNumbers)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const struct
    {
        Json meta;
        int rows;
        qint64 from;
        qint64 to;
    } cases[] = {
        {Json::object(), 0, 0, 0},
        {{{"page", 2}, {"per_page", 10}, {"total", 11}}, 1, 11, 11},
        {{{"page", 1}, {"per_page", 25}, {"total", 3}}, 3, 1, 3},
        {{{"page", kMax}, {"per_page", 10}, {"total", 11}}, 1, kMax, kMax},
        {{{"page", 3}, {"per_page", kMax}, {"total", 5}}, 2, kMax, kMax},
        {{{"page", 1}, {"per_page", kMax}, {"total", 5}}, 2, 1, 2},
    };
    for (const auto &c : cases) {
        Json envelope = {{"data", Json::array()}, {"meta", c.meta}};
        for (int k = 0; k < c.rows; ++k)
            envelope["data"].push_back(Json{{"id", k}});
        const auto page = Paged<Json>::fromEnvelope(envelope, [](const Json &j) { return j; });
        EXPECT_EQ(page.from(), c.from) << c.meta.dump();
        EXPECT_EQ(page.to(), c.to) << c.meta.dump();
    }
}

} // namespace paged_test
