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

// The pure rules of the payment calendar: ranges, the client-side filter, search, paging and totals,
// and the month grid's geometry.

struct CalendarRange
{
    QDate from;
    QDate to;
};

// The dates the list asks for: a picked day alone, else the tab's range ("all" for unknown tabs).
CalendarRange calendarRange(const QString &tab, const std::optional<QDate> &picked, const QDate &today);

// The search rule: an empty search keeps everything; the title contains the search (lower case);
// failing that, a search of ASCII digits (white space ignored) keeps an amount of exactly that many
// whole soʻm.
bool calendarSearchMatches(const CalendarItem &item, const QString &search);

// The items the list shows, in order: overdue only on the overdue tab without a picked day, the
// direction filter, the search; reversed on the overdue tab.
std::vector<CalendarItem> filterCalendarItems(const std::vector<CalendarItem> &items, const QString &tab,
                                              bool dayPicked, const ListQuery &query);

// {"in": incoming sum, "out": the rest}.
OrderedMap<Money> calendarTotals(const std::vector<CalendarItem> &items);

// One page of the filtered list with the page's and the grand totals. A page below 1 is the first; a
// page size below 1 shows the whole list as its one page.
Paged<CalendarItem> calendarPage(const std::vector<CalendarItem> &filtered, int page, int perPage);

// Sums of the incoming and of the outgoing items.
std::pair<Money, Money> calendarInOut(const std::vector<CalendarItem> &items);

// The label text key of an item kind ("" for an unknown kind: show the kind itself) and the section a
// row opens.
QString calendarKindLabel(const QString &kind);
QString calendarKindSection(const QString &kind);

// Whole days an overdue item is late: from its deadline (else its date) to today; 0 with neither.
qint64 calendarOverdueDays(const CalendarItem &item, const QDate &today);

// A title "first — second" split in its two parts; none unless it splits in exactly two.
std::optional<std::pair<QString, QString>> splitCalendarTitle(const QString &title);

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
