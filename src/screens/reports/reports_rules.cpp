/*
 * Works out what the reports screens show without touching a widget: tab ids and export
 * parameters, month ranges, balance checks, and the debtor and bonus figures read from raw JSON.
 * The functions keep no state between calls; the current day is passed in where it matters, so a
 * new day needs no reset here. In `extras`, raw values pass through `maps`, `map`, `money`,
 * `number` and `text`, which turn a wrong type into an empty or absent result, and the row
 * functions build on those. Debtor pages are gathered with `addDebtorsPage` and then totalled with
 * `debtorsTotals`. Sums stay in Money until they become text.
 */
#include "screens/reports/reports_rules.h"

#include "api/json_rules.h"
#include "api/models/cash_reports.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/number_text.h"
#include "l10n/text_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace orv {

namespace {

struct TabRow
{
    ReportTab tab;
    const char *id;
};

// Links ids and tabs in both directions, so each id must stay unique: `reportTabOf` returns the
// first match. A tab without a row here would get the id "monthly" from `reportTabId`.
constexpr TabRow kReportTabs[] = {
    {ReportTab::Daily, "daily"},   {ReportTab::Monthly, "monthly"},   {ReportTab::Yearly, "yearly"},
    {ReportTab::Fund, "fund"},     {ReportTab::Expenses, "expenses"}, {ReportTab::Aging, "aging"},
    {ReportTab::Management, "management"}, {ReportTab::Managers, "managers"},
};

// Digits of a whole number in groups of three from the right, joined by `sep`.
QString groupedWith(const BigInt &n, QChar sep)
{
    // Expects a number without a minus sign, which would be counted as a digit. A separator goes
    // in where the digits left are a multiple of three: 1234567 gets one at i = 1 (6 left) and i =
    // 4 (3 left), giving "1 234 567". The test on i keeps "123" from starting with one.
    const QString digits = QString::fromStdString(n.str());
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.append(sep);
        out.append(digits[i]);
    }
    return out;
}

} // namespace

QString reportTabId(ReportTab tab)
{
    for (const TabRow &row : kReportTabs)
        if (row.tab == tab)
            return QString::fromLatin1(row.id);
    return QStringLiteral("monthly");
}

std::optional<ReportTab> reportTabOf(const QString &id)
{
    // The comparison is exact, case included; an unknown id gives no value rather than the monthly
    // fallback used in the other direction.
    for (const TabRow &row : kReportTabs)
        if (id == QLatin1String(row.id))
            return row.tab;
    return std::nullopt;
}

std::optional<ReportExport> reportExportOf(ReportTab tab, const QDate &date, int year, int month)
{
    // The tab decides which arguments count: the date for the daily report, year and month for the
    // monthly one, the year alone for the yearly report and the fund. The rest are ignored.
    switch (tab) {
    case ReportTab::Daily:
        return ReportExport{QStringLiteral("report_daily"), Json{{"date", Fmt::iso(date).toStdString()}}};
    case ReportTab::Monthly:
        return ReportExport{QStringLiteral("report_monthly"),
                            Json{{"month", Fmt::isoMonth(year, month).toStdString()}}};
    case ReportTab::Yearly:
        return ReportExport{QStringLiteral("report_yearly"), Json{{"year", year}}};
    case ReportTab::Fund:
        return ReportExport{QStringLiteral("payroll_fund"), Json{{"year", year}}};
    default:
        return std::nullopt;
    }
}

OrderedMap<QString> moneyDrillFilter(const Drill &drill, const QDate &from, const QDate &to)
{
    OrderedMap<QString> out = drill.toMoneyFilters();
    out.insert(QStringLiteral("from"), Fmt::iso(from));
    out.insert(QStringLiteral("to"), Fmt::iso(to));
    return out;
}

QDate capToday(const QDate &day, const QDate &today)
{
    return day > today ? today : day;
}

QDate monthLastDay(int year, int month)
{
    // Stepping back from the first of the next month leaves month lengths and leap years to QDate:
    // for February 2028 it goes 1 February, 1 March, 29 February.
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}

bool reportChecks(const Money &opening, const Money &in, const Money &out, const Money &closing)
{
    return opening + in - out == closing;
}

QString reportCheckText(const Money &opening, const Money &in, const Money &out, const Money &closing)
{
    // The verdict comes from the exact amounts, not from the formatted ones printed beside it.
    const bool ok = reportChecks(opening, in, out, closing);
    return orv::tr("rep.check") + QStringLiteral(": ") + Fmt::amount(opening) + QStringLiteral(" + ") +
           Fmt::amount(in) + QStringLiteral(" \u2212 ") + Fmt::amount(out) + QStringLiteral(" = ") +
           Fmt::amount(closing) + QStringLiteral(" \u00B7 ") + orv::tr(ok ? "rep.check.ok" : "b.rep.check.diff");
}

double shareOf(const Money &part, const Money &whole)
{
    // Also keeps the division below from meeting a zero whole.
    if (!whole.isPositive())
        return 0.0;
    // The clamp covers a part outside the whole: 150 of 100 gives 1.0, and a negative part gives
    // 0.0.
    return std::clamp(part.toDouble() / whole.toDouble(), 0.0, 1.0);
}

QString changeText(double percent)
{
    // The size is rounded without its sign, which is then written by hand so that a fall gets the
    // typographic minus: 12.6 becomes "+13%" and -12.6 becomes "−13%".
    const double rounded = std::round(std::abs(percent));
    QString out = percent >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    out += QString::number(qint64(rounded));
    out += u'%';
    return out;
}

QStringList shortMonthNames()
{
    // Each branch must list twelve names in calendar order. Languages other than Russian and
    // English take the default branch.
    switch (L10n::lang()) {
    case AppLang::Ru:
        return {QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"), QStringLiteral("апр"),
                QStringLiteral("май"), QStringLiteral("июн"), QStringLiteral("июл"), QStringLiteral("авг"),
                QStringLiteral("сен"), QStringLiteral("окт"), QStringLiteral("ноя"), QStringLiteral("дек")};
    case AppLang::En:
        return {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    default:
        return {QStringLiteral("yan"), QStringLiteral("fev"), QStringLiteral("mar"), QStringLiteral("apr"),
                QStringLiteral("may"), QStringLiteral("iyn"), QStringLiteral("iyl"), QStringLiteral("avg"),
                QStringLiteral("sen"), QStringLiteral("okt"), QStringLiteral("noy"), QStringLiteral("dek")};
    }
}

std::vector<Money> sumOfLines(const YearlyReport &report, const QStringList &keys)
{
    // The result has twelve entries whatever the lines hold: a line with fewer months leaves the
    // later sums as they were, and months past the twelfth are ignored. A key listed twice is
    // added twice.
    std::vector<Money> out(12);
    for (const QString &key : keys) {
        const YearLine *line = report.line(key);
        if (!line)
            continue;
        for (std::size_t i = 0; i < out.size() && i < line->months.size(); ++i)
            out[i] += line->months[i];
    }
    return out;
}

Tone fundWindowTone(const std::optional<Money> &remaining, DueState state)
{
    // Checked before the due state, so a fund with nothing left to pay stays neutral even when its
    // window is overdue.
    if (!remaining || !remaining->isPositive())
        return Tone::Neutral;
    switch (state) {
    case DueState::NotDue:
        return Tone::Success;
    case DueState::DueToday:
        return Tone::Warning;
    case DueState::Overdue:
        return Tone::Danger;
    default:
        return Tone::Neutral;
    }
}

MonthRange defaultExpenseRange(const QDate &today)
{
    // Going to the first of the month before stepping back lets QDate carry the year: 15 January
    // 2027 gives 1 November 2026, so the range is 11/2026 to 1/2027.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-2);
    return {first.year(), first.month(), today.year(), today.month()};
}

MonthRange withFrom(MonthRange range, int year, int month)
{
    range.fromYear = year;
    range.fromMonth = month;
    // Year * 12 + month puts months of different years on one scale. With the range 3/2027 to
    // 5/2027, a new start of 7/2027 gives 24331 against 24329, so the end moves too and the range
    // becomes the single month 7/2027.
    if (year * 12 + month > range.toYear * 12 + range.toMonth) {
        range.toYear = year;
        range.toMonth = month;
    }
    return range;
}

MonthRange withTo(MonthRange range, int year, int month)
{
    range.toYear = year;
    range.toMonth = month;
    // The mirror of `withFrom`: with 3/2027 to 5/2027, a new end of 1/2027 lies before the start
    // (24327 against 24325), so both ends become 1/2027.
    if (range.fromYear * 12 + range.fromMonth > year * 12 + month) {
        range.fromYear = year;
        range.fromMonth = month;
    }
    return range;
}

QStringList staffYears(const QDate &today)
{
    QStringList out;
    for (int i = 0; i < 4; ++i)
        out << QString::number(today.year() - i);
    return out;
}

QString shareText(const DecimalNumber &percent)
{
    // Rounded to a tenth exactly; only the rounded figure becomes a real, to be written out with the
    // language's decimal sign.
    return percentText(percent.roundedTo(1).toDouble(), 1);
}

std::optional<Money> employeeMonth(const OrderedMap<Money> &months, int month)
{
    // The month is padded to two digits to match keys such as "2027-03": month 3 looks for "-03".
    // The year is not compared, so the map should hold the months of one year.
    const QString suffix = u'-' + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    for (const auto &[key, value] : months)
        if (key.endsWith(suffix))
            return value;
    return std::nullopt;
}

namespace extras {

std::optional<std::vector<Json>> maps(const Json &value)
{
    // Null means an empty list, while another non-array type gives no value; `addDebtorsPage`
    // relies on this difference to tell an empty page from a failed one.
    if (value.is_null())
        return std::vector<Json>();
    if (!value.is_array())
        return std::nullopt;
    std::vector<Json> out;
    for (const Json &e : value)
        if (e.is_object())
            out.push_back(e);
    return out;
}

Json map(const Json &value)
{
    return value.is_object() ? value : Json::object();
}

std::optional<Money> money(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return Money();
    case Json::value_t::number_integer:
        return Money::som(value.get<qint64>());
    case Json::value_t::number_unsigned:
        // Multiplied as BigInt, not in 64 bits, so that a large unsigned number does not wrap when
        // it is turned into hundredths.
        return Money::fromMinor(BigInt(value.get<quint64>()) * 100);
    case Json::value_t::number_float:
        // The number as written (1.005 is 1.005), to the tiyin.
        return DecimalNumber::of(value.get<double>()).toMoney();
    default:
        return std::nullopt;
    }
}

QString amount(const Money &value)
{
    const BigInt whole = value.roundedSomAbs();
    const QString digits = groupedWith(whole, u' ');
    // The sign is dropped when the amount rounds to zero, so -0.30 shows as "0" and not "-0".
    return value.isNegative() && !whole.is_zero() ? QStringLiteral("-") + digits : digits;
}

std::optional<QString> amount(const Json &value)
{
    // A real is rounded once, as written, straight to whole soʻm (0.495 is 0, not 0.50 and then 1).
    if (value.is_number_float()) {
        // Multiplying by 0.01 first makes the rounding to hundredths act as a rounding to whole
        // units: 1234.5 becomes 12.345, then 12.35, which is 1235 minor units. The next line
        // scales that back to 1235.00, and the text is "1 235".
        const Money som = (DecimalNumber::of(value.get<double>()) * DecimalNumber(1, 2)).toMoney();
        return amount(Money::fromMinor(som.minor() * 100));
    }
    const std::optional<Money> m = money(value);
    return m ? std::optional<QString>(amount(*m)) : std::nullopt;
}

QString amountOrDash(const Json &value)
{
    return amount(value).value_or(QStringLiteral("\u2014"));
}

QString sumText(const Json &value)
{
    const std::optional<QString> shown = amount(value);
    return shown ? *shown + u' ' + Fmt::currency() : QStringLiteral("\u2014");
}

QString sumText(const Money &value)
{
    return amount(value) + u' ' + Fmt::currency();
}

QString day(const Json &value)
{
    // Dates read DD.MM.YYYY everywhere; anything that is not a date text (null, a number, an object, a
    // list, a text that holds no date) is a dash, never an empty cell.
    if (!value.is_string())
        return QStringLiteral("\u2014");
    // The first ten characters are enough for a timestamp too: "2027-03-05T10:00:00" is read as 5
    // March 2027.
    const QDate date = QDate::fromString(text(value).left(10), Qt::ISODate);
    return date.isValid() ? Fmt::date(date) : QStringLiteral("\u2014");
}

double number(const Json &value)
{
    if (!value.is_number())
        return 0.0;
    // Non-finite values become 0 here, so callers can truncate, round and clamp the result before
    // turning it into an integer.
    const double v = value.get<double>();
    return std::isfinite(v) ? v : 0.0;
}

QString text(const Json &value)
{
    if (value.is_string() || value.is_number() || value.is_boolean())
        return jr::textForm(value);
    return {};
}

std::optional<qint64> pageCount(const Json &answer)
{
    // A missing or non-object meta becomes an empty object, so both lookups find nothing and the
    // answer counts as one page.
    const Json meta = map(jr::at(answer, "meta"));
    const Json *count = nullptr;
    if (const Json &v = jr::at(meta, "total_pages"); !v.is_null())
        count = &v;
    else if (const Json &w = jr::at(meta, "last_page"); !w.is_null())
        count = &w;
    if (!count)
        return 1;
    if (!count->is_number())
        return std::nullopt;
    const double v = count->get<double>();
    if (!std::isfinite(v))
        return std::nullopt;
    // Clamped before the cast, because converting a real outside the range of the integer type is
    // undefined in C++. Zero and negative counts are passed on as they are.
    return qint64(std::clamp(std::trunc(v), -1.0e9, 1.0e9));
}

bool addDebtorsPage(DebtorsFetch &fetch, const Json &answer)
{
    // The rows are read before `fetch` is touched, so a page that fails leaves the earlier pages
    // and totals unchanged.
    const std::optional<std::vector<Json>> rows = maps(jr::at(answer, "data"));
    if (!rows)
        return false;
    fetch.rows.insert(fetch.rows.end(), rows->begin(), rows->end());
    const Json meta = map(jr::at(answer, "meta"));
    // A page without a totals object keeps the totals of the page before it.
    if (const Json &totals = jr::at(meta, "totals"); totals.is_object())
        fetch.totals = totals;
    return true;
}

QueryMap debtorsQuery(const QString &filter, const QString &search, qint64 page)
{
    QueryMap q;
    q.insert(QStringLiteral("filter"), filter);
    q.insert(QStringLiteral("per_page"), QString::number(kDebtorsPerPage));
    q.insert(QStringLiteral("page"), QString::number(page));
    // A search of blanks only sends no "search" parameter at all.
    if (const QString s = search.trimmed(); !s.isEmpty())
        q.insert(QStringLiteral("search"), s);
    return q;
}

DebtorsTotals debtorsTotals(const DebtorsFetch &fetch)
{
    DebtorsTotals out;
    // The server's figure is preferred. Without a number there, the debt is added up from the rows
    // fetched so far, with an unreadable row debt counted as zero.
    if (const Json &debt = jr::at(fetch.totals, "debt"); debt.is_number()) {
        out.debt = money(debt).value_or(Money());
    } else {
        for (const Json &row : fetch.rows)
            out.debt += money(jr::at(row, "debt")).value_or(Money());
    }
    // Decided apart from the debt: one figure may come from the server while the other is worked
    // out from the rows.
    if (const Json &count = jr::at(fetch.totals, "customers"); count.is_number())
        out.customers = qint64(std::clamp(std::trunc(number(count)), -1.0e15, 1.0e15));
    else
        out.customers = qint64(fetch.rows.size());
    return out;
}

QString debtorDueText(const Json &row)
{
    if (jr::at(row, "state") == Json("overdue")) {
        // A fraction of a day is cut off, so 3.9 shows as 3. The limits keep the value inside what
        // qint64 can hold.
        const qint64 days = qint64(std::clamp(std::trunc(number(jr::at(row, "days_overdue"))), -1.0e15, 1.0e15));
        return orv::tr("ex.overdue", {{"n", QString::number(days)}});
    }
    const Json &due = jr::at(row, "next_due");
    return due.is_null() ? QStringLiteral("\u2014") : day(due);
}

Tone debtorTone(const Json &row)
{
    const Json &state = jr::at(row, "state");
    if (state == Json("overdue"))
        return Tone::Danger;
    if (state == Json("soon"))
        return Tone::Warning;
    return Tone::Neutral;
}

QString debtorLastCall(const Json &row)
{
    const Json &call = jr::at(row, "last_call");
    // An empty object counts as no call, the same as null.
    if (!call.is_object() || call.empty())
        return orv::tr("ex.noCalls");
    QString out = day(jr::at(call, "at"));
    if (const QString note = text(jr::at(call, "note")); !note.isEmpty())
        out += QStringLiteral(" \u2014 ") + readableText(note);
    return out;
}

QString debtOrderState(const Json &order)
{
    const Json &late = jr::at(order, "days_overdue");
    // Days overdue win over the due date: an order with 5 days overdue shows the overdue text even
    // when "due" is filled in.
    if (number(late) > 0)
        return orv::tr("ex.overdue", {{"n", text(late)}});
    const Json &due = jr::at(order, "due");
    if (due.is_null())
        return orv::tr("ex.noDue");
    return orv::tr("ex.dueOn") + QStringLiteral(": ") + day(due);
}

bool inTerm(const QString &term, const QString &month, const QDate &today)
{
    if (term != u"short" && term != u"long")
        return true;
    // The cut-off is the first of the month two before today's. In March 2027 it is January 2027,
    // so January to March are "short" and December 2026 is "long".
    const QDate cutoff = QDate(today.year(), today.month(), 1).addMonths(-2);
    bool yearOk = false;
    bool monthOk = false;
    const int year = month.left(4).toInt(&yearOk);
    const int m = month.mid(5, 2).toInt(&monthOk);
    // A year that is no number lies before every cut-off: such a month is old.
    if (!yearOk)
        return term == u"long";
    // Months are counted from zero on one scale: "2027-01" gives 24324 and "2026-12" gives 24323.
    // A month part that cannot be read counts as 0, which puts "2027" at 24323, in the place of
    // December 2026.
    const int monthIndex = year * 12 + ((monthOk ? m : 0) - 1);
    const bool recent = monthIndex >= cutoff.year() * 12 + (cutoff.month() - 1);
    return term == u"short" ? recent : !recent;
}

std::vector<Json> shownBonusRows(const std::vector<Json> &rows, const BonusFilter &filter, const QDate &today)
{
    // Folded once before the loop. A row must pass the term, the status and the search; rows that
    // do keep their order.
    const QString search = searchFolded(filter.search.trimmed());
    std::vector<Json> out;
    for (const Json &row : rows) {
        const QString month = text(jr::at(row, "month"));
        if (!inTerm(filter.term, month, today))
            continue;
        // Statuses other than "pending" and "received" let every row through. A missing or
        // unreadable amount counts as zero and so fails the test.
        if (filter.status == u"pending" && !money(jr::at(row, "pending")).value_or(Money()).isPositive())
            continue;
        if (filter.status == u"received" && !money(jr::at(row, "received")).value_or(Money()).isPositive())
            continue;
        // A row is found by the manager's name, the raw month text or the month as the table shows
        // it, so "2027-03" works as well as the month's name.
        if (!search.isEmpty() && !searchHas(text(jr::at(row, "user_name")), search) &&
            !month.contains(search) && !searchHas(bonusMonthShown(month), search))
            continue;
        out.push_back(row);
    }
    return out;
}

QString bonusMonthShown(const QString &month)
{
    // Adding a first day turns "2027-03" into a full ISO date that QDate can check; "2027-13"
    // fails and comes back unchanged.
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
    return first.isValid() ? Fmt::monthYear(first.year(), first.month()) : month;
}

BonusSums bonusSums(const std::vector<Json> &rows)
{
    BonusSums s;
    for (const Json &row : rows) {
        // A missing or non-numeric amount adds zero, so one bad cell does not spoil the sums of
        // the other rows.
        s.total += money(jr::at(row, "total")).value_or(Money());
        s.received += money(jr::at(row, "received")).value_or(Money());
        s.pending += money(jr::at(row, "pending")).value_or(Money());
        s.orders += money(jr::at(row, "orders")).value_or(Money());
    }
    return s;
}

bool manyManagers(const std::vector<Json> &rows)
{
    std::set<QString> ids;
    // Ids are compared as text, and rows without an id share the empty text, so together they
    // count as one manager.
    for (const Json &row : rows)
        ids.insert(text(jr::at(row, "user_id")));
    return ids.size() > 1;
}

qint64 bonusPercent(const Json &data)
{
    const Json &p = jr::at(data, "percent");
    if (!p.is_number())
        return 3;
    return qint64(std::clamp(std::round(number(p)), -1.0e9, 1.0e9));
}

QString bonusIdentity(const Json &row)
{
    // The separator keeps the two parts apart: user 12 in March 2027 gives "12|2027-03".
    return text(jr::at(row, "user_id")) + u'|' + text(jr::at(row, "month"));
}

QString percentText(const Json &value)
{
    // Goes through the text form so that a number sent as a string is formatted like a real
    // number. Text that is not a number keeps its wording before the sign, and an empty one shows
    // "0%".
    const QString t = text(value);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return (t.isEmpty() ? QStringLiteral("0") : t) + u'%';
    // Whole values carry no decimals and others carry one: 25 is formatted with none, 33.3 with
    // one.
    return orv::percentText(v, v == std::round(v) ? 0 : 1);
}

} // namespace extras

} // namespace orv
