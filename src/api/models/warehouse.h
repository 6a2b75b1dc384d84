#pragma once

#include "api/json.h"
#include "money/money.h"

#include <QString>

#include <optional>
#include <vector>

namespace orv {

// Records of the warehouse reads, read once from the server's answer and as tolerantly as the
// screens always read it: a missing section or figure is zero or empty, never a failure. Sums of
// money are Money; an amount text that is no exact amount keeps its whole soʻm (the part before
// the point), and one without digits is zero. Counts the screens print as the server wrote them
// stay texts beside their numbers.

// An amount of a warehouse answer (see above).
Money whAmount(const Json &value);

// The stock overview of a period: the stock value now, what went out today, this month and this
// year, the period's movement figures and what went to each order.
struct StockOverview
{
    struct Range
    {
        Money in;
        Money out;
        Money toOrders;
        Money defect;
        Money unfit;
        Money netOut;
    };
    struct OrderUse
    {
        QString order;
        Money value;
    };

    // Whether the answer had its "stock_now" section: only then does the value carry its caption.
    bool hasStockNow = false;
    Money stockValue;
    QString materials;
    QString materialsInStock;
    Money todayNetOut;
    Money monthNetOut;
    Money yearNetOut;
    Money yearIn;
    Range range;
    // The period's first and last day as the server wrote them.
    QString from;
    QString to;
    std::vector<OrderUse> orders;

    static StockOverview fromJson(const Json &data);
};

// One line of the latest material requests.
struct MaterialRequestRow
{
    qint64 id = 0;
    // The id as the server wrote it (it names the row).
    QString idText;
    QString number;
    // The request's day: the date part of the server's moment.
    QString day;
    // None for a general request, not tied to an order.
    std::optional<QString> orderNumber;
    QString statusLabel;
    qint64 itemsCount = 0;
    QString itemsCountText;

    static MaterialRequestRow fromJson(const Json &row);
};

// The rows of a material requests answer's "data": objects only.
std::vector<MaterialRequestRow> materialRequestRows(const Json &data);

} // namespace orv
