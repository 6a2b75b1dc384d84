#pragma once

#include "api/json.h"
#include "api/orv_warehouse_api.h"
#include "money/money.h"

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

// Grouped with plain spaces, `dec` decimals (halves away from zero), "−" (U+2212) before a negative;
// zero, negative zero too, is "0" with its decimals.
QString n(double v, int dec = 0);
// A sum in whole soʻm, as n(double) writes it: grouped, halves away from zero, "−" before a negative.
QString n(const Money &v);
// An amount as a report cell writes it: whole soʻm, with its two decimals when it has tiyin.
QString sum(const Money &v);
// As few decimals as the value needs, at most two.
QString q(double v);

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

// The lines of the movement journal as the report table shows them: cells named by column.
std::vector<Json> movementRows(const std::vector<WhMovement> &moves);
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
// The amount of a money cell: a unit price or an amount written as exact decimal text, or under any
// key a text in the wire form of an amount with tiyin ("1234.56"); none for any other cell, which
// shows as the number or text it is.
std::optional<Money> moneyCell(const QString &key, const Json &value);

} // namespace wh

} // namespace orv
