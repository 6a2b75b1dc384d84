#include "screens/calendar/calendar_rules.h"

#include "l10n/text_rules.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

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

bool calendarSearchMatches(const CalendarItem &item, const QString &search)
{
    const QString s = ecmaTrimmed(search).toString().toLower();
    if (s.isEmpty())
        return true;
    if (item.title.toLower().contains(s))
        return true;
    const QString digits = removeEcmaSpaces(s);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return isAsciiDigit(c.unicode()); }))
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
        if (overdueTab && !dayPicked && i.dueState != DueState::Overdue)
            continue;
        if (direction && code(i.direction) != *direction)
            continue;
        if (!calendarSearchMatches(i, query.search))
            continue;
        out.push_back(i);
    }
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
    qint64 start = 0, end = n;
    if (perPage >= 1) {
        start = std::clamp<qint64>(qint64(perPage) * (pageNo - 1), 0, n);
        end = std::clamp<qint64>(start + perPage, 0, n);
    } else if (pageNo > 1) {
        start = end = n;
    }
    std::vector<CalendarItem> rows(filtered.begin() + std::ptrdiff_t(start), filtered.begin() + std::ptrdiff_t(end));
    Paged<CalendarItem> out(rows, pageNo, perPage >= 1 ? perPage : std::max<qint64>(n, 1), n);
    out.pageTotals = calendarTotals(rows);
    out.totals = calendarTotals(filtered);
    return out;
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

qint64 calendarOverdueDays(const CalendarItem &item, const QDate &today)
{
    const std::optional<QDateTime> &from = item.deadline ? item.deadline : item.date;
    if (!from)
        return 0;
    return Fmt::dayOnly(*from).date().daysTo(today);
}

std::optional<std::pair<QString, QString>> splitCalendarTitle(const QString &title)
{
    const QStringList parts = title.split(QStringLiteral(" — "));
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair<QString, QString>(parts[0], parts[1]);
}

MonthGridShape monthGridShape(int year, int month)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    MonthGridShape s;
    s.days = first.daysInMonth();
    s.offset = first.dayOfWeek() - 1;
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
    const QDate d = QDate(year, std::clamp(month, 1, 12), 1).addMonths(delta);
    return {d.year(), d.month()};
}

} // namespace orv
