#pragma once

#include "api/json.h"
#include "api/models/status_enums.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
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

} // namespace orv
