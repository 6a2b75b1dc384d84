#pragma once

#include "api/json.h"
#include "api/orv_warehouse_api.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

namespace orv {

// The number formats and period rules of the warehouse screens, without widgets.
namespace wh {

// A number of an answer: a number as it is; else its text parsed as a decimal (spaces around it
// allowed); 0 for anything that does not read.
double d(const Json &v);
// Grouped with plain spaces, `dec` decimals (halves away from zero), "−" (U+2212) before a negative;
// zero, negative zero too, is "0" with its decimals.
QString n(double v, int dec = 0);
QString n(const Json &v, int dec = 0);
// As few decimals as the value needs, at most two.
QString q(const Json &v);
QString q(double v);
// A member of an object, or an empty object / list when it is absent or of another kind.
const Json &obj(const Json &o, std::string_view key);
std::vector<Json> list(const Json &o, std::string_view key);
QString text(const Json &v);

// The category choices of the categories answer: (id, name) in order; an element without an id is
// skipped, a name object gives its Uzbek member.
std::vector<std::pair<QString, QString>> categories(const Json &answer);

// The chosen period of the reports screen: a year and a month, or the whole year. There is no
// default year: the screen starts from the clock's day.
struct Period
{
    Period(int year, std::optional<int> month);

    int year;
    std::optional<int> month;

    QDate from() const;
    QDate to() const;
    // yyyy-MM of the chosen month; for the whole year, the year with today's month.
    QString ledgerMonth(const QDate &today) const;
    // yyyy, or yyyy-MM.
    QString report() const;
    // Local midnight of the first day to one second before the next period, as instants.
    std::pair<QDateTime, QDateTime> range() const;
};

// The query of a report tab.
WhReportQuery reportQuery(const QString &tab, const QString &group, const QString &search, int page,
                          const Period &period);

// The rows of the movement journal as the table shows them.
std::vector<Json> movementRows(const Json &data);
// The table's columns: text columns first, then numeric ones, then "rows_count".
struct Column
{
    QString key;
    bool numeric = false;
};
std::vector<Column> columns(const std::vector<Json> &rows);
// A column's header: its text when the table has one, else the key made readable.
QString head(const QString &key);
// One cell: grams as kilograms, numbers grouped, moments shortened.
QString cell(const QString &key, const Json &value);

} // namespace wh

} // namespace orv
