#pragma once

#include "api/json.h"
#include "api/list_query.h"
#include "api/models/drill.h"
#include "api/models/status_enums.h"
#include "api/ordered_map.h"
#include "money/decimal_number.h"
#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// The report tabs of the reports section, in the order of the strip and of the body stack.
enum class ReportTab { Daily, Monthly, Yearly, Fund, Expenses, Aging, Management, Managers };

QString reportTabId(ReportTab tab);
std::optional<ReportTab> reportTabOf(const QString &id);
// The server export of a tab and its parameters; none for the tabs without export buttons.
struct ReportExport
{
    QString kind;
    Json params;
};
std::optional<ReportExport> reportExportOf(ReportTab tab, const QDate &date, int year, int month);

// The money journal's one-shot filter for a report figure: the drill's filters plus "from" and "to".
OrderedMap<QString> moneyDrillFilter(const Drill &drill, const QDate &from, const QDate &to);

// A day, or today when the day is later.
QDate capToday(const QDate &day, const QDate &today);
QDate monthLastDay(int year, int month);

// Opening + in − out compared exactly with the closing balance.
bool reportChecks(const Money &opening, const Money &in, const Money &out, const Money &closing);
// The check line's text: "<check>: a + b − c = d · <ok|diff>".
QString reportCheckText(const Money &opening, const Money &in, const Money &out, const Money &closing);

// A share bar's fraction: the part of the whole, held in 0..1; 0 when the whole is not positive.
double shareOf(const Money &part, const Money &whole);

// The yearly table's change: "+13%", "−13%", "+0%".
QString changeText(double percent);
// The short month names of the UI language, January first.
QStringList shortMonthNames();

// Twelve sums over the named yearly lines (a missing line counts as zero).
struct YearlyReport;
std::vector<Money> sumOfLines(const YearlyReport &report, const QStringList &keys);

// The payroll fund's pay-window tone: by the due state while something remains to pay, else neutral.

Tone fundWindowTone(const std::optional<Money> &remaining, DueState state);

// The default range of the expense analysis: the current month and the two before it.
struct MonthRange
{
    int fromYear = 0;
    int fromMonth = 0;
    int toYear = 0;
    int toMonth = 0;
    friend bool operator==(const MonthRange &, const MonthRange &) = default;
};
MonthRange defaultExpenseRange(const QDate &today);
// The range after a new first (or last) month: the other end follows when it would be passed.
MonthRange withFrom(MonthRange range, int year, int month);
MonthRange withTo(MonthRange range, int year, int month);

// The year filter of the staff reports: today's year and the three before it, newest first.
QStringList staffYears(const QDate &today);
// A manager's share: one decimal and "%".
QString shareText(const DecimalNumber &percent);
// An employee's month cell: the first month text ending with "-" and the two-digit month.
std::optional<Money> employeeMonth(const OrderedMap<Money> &months, int month);

// The extras sections read raw answers; these rules read them without ever throwing.
namespace extras {

// The objects of an array (other elements skipped); none for anything but an array or null.
std::optional<std::vector<Json>> maps(const Json &value);
// The value when it is an object, else an empty object.
Json map(const Json &value);
// An amount of these answers, exact: a JSON number (a real to the tiyin) or null (zero); none for any
// other type. The sums of the screens add these, never reals.
std::optional<Money> money(const Json &value);
// An amount rounded half away from zero to whole soʻm, grouped by ordinary spaces, "-" for negatives.
QString amount(const Money &value);
// The amount text of a JSON number, rounded once to whole soʻm; null is "0"; none for any other type.
std::optional<QString> amount(const Json &value);
// The amount text, or "—" for a value of another type.
QString amountOrDash(const Json &value);
// What the extras screens show for an amount: amountOrDash with the currency word after a readable
// amount, as every other amount of the program is shown.
QString sumText(const Json &value);
QString sumText(const Money &value);
// "—" for null or a missing value; else the first ten characters of its text.
QString day(const Json &value);
// A number as a real; 0 for anything else.
double number(const Json &value);
// The text of a value: a string as it is, a number in its shortest form, "" for the rest.
QString text(const Json &value);

// The debtors' pages read so far; a page's rows are appended, and a page's totals replace the old.
struct DebtorsFetch
{
    std::vector<Json> rows;
    Json totals = Json::object();
};
// The page count of an answer's meta: "total_pages", else "last_page", else 1; none when the value
// is no number.
std::optional<qint64> pageCount(const Json &answer);
// Adds one page; false when its "data" is neither an array nor null (the fetch fails).
bool addDebtorsPage(DebtorsFetch &fetch, const Json &answer);
constexpr qint64 kDebtorsPerPage = 100;
constexpr qint64 kDebtorsMaxPages = 50;
// The debtors list's query for one page.
QueryMap debtorsQuery(const QString &filter, const QString &search, qint64 page);

struct DebtorsTotals
{
    Money debt;
    qint64 customers = 0;
};
DebtorsTotals debtorsTotals(const DebtorsFetch &fetch);
// The due text and state of a debtor's line: "overdue" picks the overdue text.
QString debtorDueText(const Json &row);
Tone debtorTone(const Json &row);
QString debtorLastCall(const Json &row);
// A debt order's state text in the card.
QString debtOrderState(const Json &order);

// Bonuses: the term filter against today's month.
bool inTerm(const QString &term, const QString &month, const QDate &today);
struct BonusFilter
{
    QString term = QStringLiteral("all");
    QString status = QStringLiteral("all");
    QString search;
};
std::vector<Json> shownBonusRows(const std::vector<Json> &rows, const BonusFilter &filter, const QDate &today);
struct BonusSums
{
    Money total;
    Money received;
    Money pending;
    Money orders;
};
BonusSums bonusSums(const std::vector<Json> &rows);
// A bonus row's month as the table writes it ("Mart 2027"), or the month text itself when it is no
// "YYYY-MM"; the search finds a month by this name as well as by its text.
QString bonusMonthShown(const QString &month);
bool manyManagers(const std::vector<Json> &rows);
// The hint's rate: the answer's "percent" rounded, 3 without one.
qint64 bonusPercent(const Json &data);
QString bonusIdentity(const Json &row);

// A stakeholder's share: the number's text and "%".
QString percentText(const Json &value);

} // namespace extras

} // namespace orv
