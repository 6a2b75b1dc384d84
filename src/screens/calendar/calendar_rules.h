#pragma once

#include "api/list_query.h"
#include "api/models/calendar.h"
#include "api/paged.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

// The pure rules of the payment calendar screen: paging and totals, and the month grid's geometry (the
// ranges, the filter, the search and the item texts, which its export follows too, stand with the
// calendar's records).

// {"in": incoming sum, "out": the rest}.
OrderedMap<Money> calendarTotals(const std::vector<CalendarItem> &items);

// One page of the filtered list with the page's and the grand totals. A page below 1 is the first; a
// page size below 1 shows the whole list as its one page.
Paged<CalendarItem> calendarPage(const std::vector<CalendarItem> &filtered, int page, int perPage);

// The section a row opens.
QString calendarKindSection(const QString &kind);

// The month grid: the blank cells before the 1st (Monday first), the rows and the month's length.
struct MonthGridShape
{
    int offset = 0;
    int rows = 0;
    int days = 0;
};
MonthGridShape monthGridShape(int year, int month);
// The day number of a cell, or none for a blank cell.
std::optional<int> monthGridDay(const MonthGridShape &shape, int row, int column);
// Cell height for the room the grid has: (available − 40) / rows within 40..56.
int monthGridCellHeight(int available, int rows);
// Whether the month summary fits under the rows (more than 110 px left).
bool monthSummaryFits(int available, int cellHeight, int rows);
// The month `delta` months away, across years.
std::pair<int, int> stepMonth(int year, int month, int delta);

} // namespace orv
