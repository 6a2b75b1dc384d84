/*
 * Holds the calendar's arithmetic without state or widgets: cutting and totalling a filtered list,
 * and the geometry of a Monday-first month grid. monthGridShape comes first, and its offset, rows
 * and days feed the cell lookups and the height rules.
 */
#include "screens/calendar/calendar_rules.h"

#include <algorithm>

namespace orv {

OrderedMap<Money> calendarTotals(const std::vector<CalendarItem> &items)
{
    const auto [in, out] = calendarInOut(items);
    OrderedMap<Money> totals;
    totals.insert(QStringLiteral("in"), in);
    totals.insert(QStringLiteral("out"), out);
    return totals;
}

Paged<CalendarItem> calendarPage(const std::vector<CalendarItem> &filtered, int page, int perPage)
{
    const qint64 n = qint64(filtered.size());
    const qint64 pageNo = std::max(1, page);
    // Clamping both ends to the list makes a page past the end empty instead of invalid: of 60
    // rows at 25 a page, page 3 is 50..60 and page 4 is 60..60.
    qint64 start = 0, end = n;
    if (perPage >= 1) {
        start = std::clamp<qint64>(qint64(perPage) * (pageNo - 1), 0, n);
        end = std::clamp<qint64>(start + perPage, 0, n);
    } else if (pageNo > 1) {
        start = end = n;
    }
    std::vector<CalendarItem> rows(filtered.begin() + std::ptrdiff_t(start), filtered.begin() + std::ptrdiff_t(end));
    // The reported page size is at least 1, even for an empty list shown whole.
    Paged<CalendarItem> out(rows, pageNo, perPage >= 1 ? perPage : std::max<qint64>(n, 1), n);
    out.pageTotals = calendarTotals(rows);
    out.totals = calendarTotals(filtered);
    return out;
}

QString calendarKindSection(const QString &kind)
{
    if (kind == QLatin1String("customer_order") || kind == QLatin1String("customer_advance"))
        return QStringLiteral("customers");
    if (kind == QLatin1String("supplier_po"))
        return QStringLiteral("suppliers");
    if (kind == QLatin1String("salary") || kind == QLatin1String("advance"))
        return QStringLiteral("payroll");
    if (kind == QLatin1String("expense"))
        return QStringLiteral("expenses");
    return QStringLiteral("dashboard");
}

MonthGridShape monthGridShape(int year, int month)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    MonthGridShape s;
    s.days = first.daysInMonth();
    s.offset = first.dayOfWeek() - 1;
    // Rounds up to whole weeks: 31 days from a Wednesday fill 2 + 31 = 33 cells, so 5 rows.
    s.rows = (first.dayOfWeek() + s.days - 1 + 6) / 7;
    return s;
}

std::optional<int> monthGridDay(const MonthGridShape &shape, int row, int column)
{
    const int day = row * 7 + column - shape.offset + 1;
    if (day < 1 || day > shape.days)
        return std::nullopt;
    return day;
}

int monthGridCellHeight(int available, int rows)
{
    if (rows <= 0)
        return 40;
    return std::clamp((available - 40) / rows, 40, 56);
}

bool monthSummaryFits(int available, int cellHeight, int rows)
{
    return available - 40 - cellHeight * rows > 110;
}

std::pair<int, int> stepMonth(int year, int month, int delta)
{
    // Counting from the 1st keeps addMonths from shortening a day; January with -1 gives December
    // of the year before.
    const QDate d = QDate(year, std::clamp(month, 1, 12), 1).addMonths(delta);
    return {d.year(), d.month()};
}

} // namespace orv
