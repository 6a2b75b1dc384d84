#include "api/models/calendar.h"

#include "api/json_rules.h"
#include "platform/clock.h"

namespace orv {

namespace {

CalendarDay dayFromJson(const Json &json)
{
    CalendarDay d;
    const auto date = jr::dt(jr::at(json, "date"));
    d.date = date ? *date : Clock::current().now();
    d.incoming = jr::m(jr::at(json, "incoming"));
    d.outgoing = jr::m(jr::at(json, "outgoing"));
    return d;
}

} // namespace

CalendarItem CalendarItem::fromJson(const Json &json)
{
    CalendarItem i;
    i.date = jr::dt(jr::at(json, "date"));
    i.deadline = jr::dt(jr::at(json, "deadline"));
    i.kind = jr::s(jr::at(json, "kind"));
    i.direction = parse<Direction>(jr::at(json, "direction"));
    i.amount = jr::m(jr::at(json, "amount"));
    i.dueState = parse<DueState>(jr::at(json, "due_state"));
    i.title = jr::s(jr::at(json, "title"));
    return i;
}

Money CalendarData::overdueTotal() const
{
    Money total;
    for (const auto &[family, amount] : overdue)
        total += amount;
    return total;
}

CalendarData CalendarData::fromJson(const Json &json)
{
    CalendarData c;
    c.days = jr::listOf(jr::at(json, "days"), &dayFromJson);
    c.items = jr::listOf(jr::at(json, "items"), &CalendarItem::fromJson);
    c.overdue = moneyMap(jr::at(json, "overdue"));
    return c;
}

} // namespace orv
