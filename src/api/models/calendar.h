#pragma once

#include "api/json.h"
#include "api/list_query.h"
#include "api/models/status_enums.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

// The expected money in and out of one calendar day.
struct CalendarDay
{
    QDateTime date;
    Money incoming;
    Money outgoing;
};

// One payment due to come in or go out.
struct CalendarItem
{
    std::optional<QDateTime> date;
    // The last day of a payment window (a salary run, for example).
    std::optional<QDateTime> deadline;
    QString kind;
    Direction direction = Direction::Inflow;
    // What is still to be paid.
    Money amount;
    DueState dueState = DueState::Unknown;
    QString title;

    static CalendarItem fromJson(const Json &json);
};

struct CalendarData
{
    std::vector<CalendarDay> days;
    std::vector<CalendarItem> items;
    // Overdue totals by item family ("customer", "supplier", ...).
    OrderedMap<Money> overdue;

    Money overdueTotal() const;

    // A day without a readable date stands in as the current time (Clock).
    static CalendarData fromJson(const Json &json);
};

// The list rules of the payment calendar, the same for the screen and for the file it exports.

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

// Sums of the incoming and of the outgoing items.
std::pair<Money, Money> calendarInOut(const std::vector<CalendarItem> &items);

// The label text key of an item kind ("" for an unknown kind: show the kind itself).
QString calendarKindLabel(const QString &kind);

// Whole days an overdue item is late: from its deadline (else its date) to today; 0 with neither.
qint64 calendarOverdueDays(const CalendarItem &item, const QDate &today);

// A title "first — second" split in its two parts; none unless it splits in exactly two.
std::optional<std::pair<QString, QString>> splitCalendarTitle(const QString &title);

} // namespace orv
