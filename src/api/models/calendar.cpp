/*
 * Reads the payment calendar from the server's JSON and applies the list rules to it.
 * calendarRange picks the dates to ask for, CalendarData::fromJson reads the answer, and
 * filterCalendarItems narrows and orders the items, using calendarSearchMatches for the search
 * text. The remaining functions derive totals, label keys, lateness and title parts from items.
 * They take today's date as an argument where they need it; only a day without a readable date
 * consults the Clock.
 */
#include "api/models/calendar.h"

#include "api/enum_codes.h"
#include "api/json_rules.h"
#include "l10n/text_rules.h"
#include "money/format.h"
#include "platform/clock.h"

#include <algorithm>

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

// Adds up the server's totals by family, not the items, so filtering the list does not change it.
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

bool calendarSearchMatches(const CalendarItem &item, const QString &search)
{
    const QString s = searchFolded(ecmaTrimmed(search));
    if (s.isEmpty())
        return true;
    if (searchHas(item.title, s))
        return true;
    // Inner spaces go too, so "1 500 000" is compared as 1500000. A sign, a decimal point or a
    // letter fails the digit test below and the item is dropped.
    const QString digits = removeEcmaSpaces(s);
    // The empty case is tested on its own because all_of is true for an empty range.
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return isAsciiDigit(c.unicode()); }))
        return false;
    const std::optional<Money> wanted = Money::tryParse(digits);
    return wanted && item.amount == *wanted;
}

std::vector<CalendarItem> filterCalendarItems(const std::vector<CalendarItem> &items, const QString &tab,
                                              bool dayPicked, const ListQuery &query)
{
    const bool overdueTab = tab == QLatin1String("overdue");
    const std::optional<QString> direction = query.f(QStringLiteral("direction"));
    std::vector<CalendarItem> out;
    for (const CalendarItem &i : items) {
        // With a picked day the due state is not checked, in step with calendarRange, which then
        // asks for that day alone whatever the tab.
        if (overdueTab && !dayPicked && i.dueState != DueState::Overdue)
            continue;
        if (direction && code(i.direction) != *direction)
            continue;
        if (!calendarSearchMatches(i, query.search))
            continue;
        out.push_back(i);
    }
    // The reversal depends on the tab only, so it also applies when a day is picked. It relies on
    // the order in which the items were passed in.
    if (overdueTab)
        std::reverse(out.begin(), out.end());
    return out;
}

std::pair<Money, Money> calendarInOut(const std::vector<CalendarItem> &items)
{
    Money in, out;
    for (const CalendarItem &i : items)
        (i.direction == Direction::Inflow ? in : out) += i.amount;
    return {in, out};
}

QString calendarKindLabel(const QString &kind)
{
    if (kind == QLatin1String("customer_order") || kind == QLatin1String("customer_advance"))
        return QStringLiteral("cal.kind.customer");
    if (kind == QLatin1String("supplier_po"))
        return QStringLiteral("cal.kind.supplier");
    if (kind == QLatin1String("salary"))
        return QStringLiteral("cal.kind.salary");
    if (kind == QLatin1String("advance"))
        return QStringLiteral("cal.kind.advance");
    if (kind == QLatin1String("expense"))
        return QStringLiteral("cal.kind.expense");
    return {};
}

qint64 calendarOverdueDays(const CalendarItem &item, const QDate &today)
{
    // The deadline comes first because a payment is not late while its window is open.
    const std::optional<QDateTime> &from = item.deadline ? item.deadline : item.date;
    if (!from)
        return 0;
    // Both ends are whole dates, so the time of day does not count: from 10 March to 13 March is
    // 3. A date still ahead gives a negative number.
    return Fmt::dayOnly(*from).date().daysTo(today);
}

std::optional<std::pair<QString, QString>> splitCalendarTitle(const QString &title)
{
    // The separator includes the spaces around the dash. "A — B" gives two parts, while "A — B —
    // C" gives three and is refused; an empty side still counts as a part.
    const QStringList parts = title.split(QStringLiteral(" — "));
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair<QString, QString>(parts[0], parts[1]);
}

// A picked day overrides the tab. The spans count both end dates: "week" is today plus 6, seven
// days, and "month" is thirty days, not a calendar month. "overdue" stops at yesterday, so
// something due today is outside it.
CalendarRange calendarRange(const QString &tab, const std::optional<QDate> &picked, const QDate &today)
{
    if (picked)
        return {*picked, *picked};
    if (tab == QLatin1String("today"))
        return {today, today};
    if (tab == QLatin1String("week"))
        return {today, today.addDays(6)};
    if (tab == QLatin1String("month"))
        return {today, today.addDays(29)};
    if (tab == QLatin1String("overdue"))
        return {today.addDays(-730), today.addDays(-1)};
    return {today.addDays(-730), today.addDays(365)};
}

} // namespace orv
