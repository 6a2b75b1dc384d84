// The common wire forms of dates are read by a fast scanner; these cases sit on its edges, where a
// slip would give a different instant than the general reading (or a date where it gives none).
#include "money/format.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

QDateTime utcAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

QDateTime localAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

} // namespace

TEST(ParseDateWireForms, SameInstantWhateverTheForm)
{
    const struct
    {
        const char *text;
        std::optional<QDateTime> want;
    } cases[] = {
        {"2024-03-05", localAt(2024, 3, 5)},
        {"2024-03-05T10", localAt(2024, 3, 5, 10)},
        {"2024-03-05 10:20", localAt(2024, 3, 5, 10, 20)},
        {"2024-03-05T10:20:30.1239", localAt(2024, 3, 5, 10, 20, 30, 123)},
        {"2024-03-05T10:20:30.1239Z", utcAt(2024, 3, 5, 10, 20, 30, 123)},
        {"2024-03-05T10:20:30,5-01:30", utcAt(2024, 3, 5, 11, 50, 30, 500)},
        {"2024-03-05T10:20+0500", utcAt(2024, 3, 5, 5, 20)},
        {"2024-03-05 10:20:30+05", utcAt(2024, 3, 5, 5, 20, 30)},
        {"2024-03-05T10z", utcAt(2024, 3, 5, 10)},
        {"2024-03-05T01:00:00+05:00", utcAt(2024, 3, 4, 20)},
        {"2024-02-29T23:59:59Z", utcAt(2024, 2, 29, 23, 59, 59)},
        {"0001-01-01T00:00:00Z", utcAt(1, 1, 1)},
        {"9999-12-31T23:59:59.999-00:00", utcAt(9999, 12, 31, 23, 59, 59, 999)},
        // Out-of-range fields roll over like the calendar.
        {"2023-02-29T10:00Z", utcAt(2023, 3, 1, 10)},
        {"2024-03-05T23:59:60Z", utcAt(2024, 3, 6)},
        {"2024-03-05T24:00", localAt(2024, 3, 6)},
        {"2024-13-01", localAt(2025, 1, 1)},
        // Not dates at all.
        {"2024-03-05T10:20:30.Z", std::nullopt},
        {"2024-03-05T10:20:30+05:", std::nullopt},
        {"2024-03-05t10:20", std::nullopt},
        {"2024-03-05Z", std::nullopt},
        {"2024-03-05T1", std::nullopt},
        {"2024-03-0５", std::nullopt},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        for (const auto &r : {Fmt::parseDate(text), Fmt::parseDate(Json(c.text)),
                              Fmt::parseDate(QStringLiteral(" ") + text + QStringLiteral("\n"))}) {
            ASSERT_EQ(r.has_value(), c.want.has_value()) << c.text;
            if (!r)
                continue;
            EXPECT_EQ(r->timeSpec(), Qt::LocalTime) << c.text;
            EXPECT_EQ(r->toMSecsSinceEpoch(), c.want->toMSecsSinceEpoch()) << c.text;
        }
    }
}
