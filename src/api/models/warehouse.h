#pragma once

#include "api/json.h"
#include "api/models/supplies.h"
#include "money/money.h"

#include <QDateTime>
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
// A quantity (kilograms, sheets, pieces) or a count of a warehouse answer: a number as it is, else
// its text read as a decimal (spaces around it allowed); 0 for anything that does not read.
double whQuantity(const Json &value);

// The paging of a warehouse list.
struct WhPageMeta
{
    // Rows in all, when the server said.
    std::optional<qint64> total;
    // Whole pages, 1 to 9999.
    int totalPages = 1;
    // The ledger's materials that moved in the month, when the server said.
    std::optional<qint64> activeCount;
    // Whether the report's figures are valued at an estimated price.
    bool valuationVisible = false;

    // The members a list's meta carries beside "total_pages": each list documents its own, and only
    // those are read.
    struct Members
    {
        bool total = false;
        bool activeCount = false;
        bool valuation = false;
        // The answer's own meta, when its "data" has none (or is the list itself).
        bool outsideData = false;
    };
    // The answer's paging: the meta of its "data", else (when the list has it there) its own.
    static WhPageMeta fromAnswer(const Json &answer, Members members);
};

// A material category: its id and its name (a name given per language gives its Uzbek member, as
// the server's categories are named).
struct WhCategory
{
    QString id;
    QString name;
};
// The categories of the categories answer in order; an element without an id is skipped.
std::vector<WhCategory> whCategories(const Json &answer);

// The warehouse figures of a period: stock now, the period's flows, waste, the daily flow and four
// ranked lists.
struct WhDashboard
{
    struct Stock
    {
        Money value;
        qint64 materials = 0;
        qint64 inStock = 0;
        qint64 low = 0;
        qint64 zero = 0;
    };
    struct Flow
    {
        Money in;
        Money out;
        Money toOrders;
        Money otherOut;
        Money writeoff;
        Money defect;
        Money returned;
        Money netOut;
        qint64 inCount = 0;
        qint64 outCount = 0;
        qint64 writeoffCount = 0;
    };
    struct Waste
    {
        double kg = 0;
        double planSheets = 0;
        qint64 planOrders = 0;
        double planNeededSheets = 0;
    };
    struct Day
    {
        // yyyy-MM-dd as the server wrote it.
        QString date;
        Money in;
        Money out;
    };
    // A material of the top lists: what moved and how much of it.
    struct Material
    {
        QString name;
        Money value;
        double qty = 0;
        QString unit;
    };
    struct Category
    {
        QString name;
        Money in;
        Money out;
    };
    struct User
    {
        QString name;
        qint64 count = 0;
        Money in;
        Money out;
    };

    Stock stock;
    Flow flow;
    Waste waste;
    std::vector<Day> daily;
    std::vector<Material> topOut;
    std::vector<Material> topIn;
    std::vector<Category> byCategory;
    std::vector<User> byUser;

    static WhDashboard fromAnswer(const Json &answer);
};

// One production order's material use in a period: the plan of sheets and what went out.
struct WhOrderUsageRow
{
    struct Plan
    {
        QString material;
        double neededSheets = 0;
        double wasteSheets = 0;
        double wastePercent = 0;
        double totalSheets = 0;
        // Pieces per sheet, when the order has one.
        std::optional<double> perSheet;
        QString perSheetText;
        Money cost;
    };
    struct Fact
    {
        qint64 movements = 0;
        double netQty = 0;
        Money netValue;
        qint64 wasteRecords = 0;
        double wasteKg = 0;
    };

    qint64 orderId = 0;
    QString orderIdText;
    QString number;
    QString customer;
    Plan plan;
    Fact fact;
    // Sheets used over the plan (negative: under it); none when the order has no plan to compare.
    std::optional<double> diffSheets;

    bool hasPlan() const { return plan.totalSheets > 0; }
    bool hasFact() const { return fact.movements > 0; }
};

// A page of the orders' usage with the period's totals and what went out tied to no order.
struct WhOrdersUsage
{
    struct Totals
    {
        double planNeeded = 0;
        double planWaste = 0;
        Money outValue;
        Money returnedValue;
        double wasteKg = 0;
    };
    Totals totals;
    qint64 unlinkedCount = 0;
    Money unlinkedValue;
    std::vector<WhOrderUsageRow> rows;
    WhPageMeta meta;

    static WhOrdersUsage fromAnswer(const Json &answer);
};

// The movements of one order.
struct WhOrderDetail
{
    struct Move
    {
        QString name;
        // The moment, invalid when it does not read.
        QDateTime at;
        QString direction;
        std::optional<QString> by;
        double qty = 0;
        QString unit;
        Money value;
    };
    std::vector<Move> movements;

    static WhOrderDetail fromAnswer(const Json &answer);
};

// One material's month in the stock ledger (also the ledger's totals row, whose quantities are
// meaningless across units).
struct WhLedgerRow
{
    QString code;
    QString name;
    QString unit;
    Money price;
    double minStock = 0;
    double openQty = 0;
    Money openSum;
    double inQty = 0;
    Money inSum;
    double outQty = 0;
    Money outSum;
    double closeQty = 0;
    Money closeSum;

    // At or below its minimum stock (a minimum of zero is none).
    bool isLow() const { return minStock > 0 && closeQty <= minStock; }
};

// A page of the stock ledger of one month.
struct WhLedgerPage
{
    std::vector<WhLedgerRow> rows;
    // The month's sums over all materials, when the answer had them.
    std::optional<WhLedgerRow> totals;
    WhPageMeta meta;

    static WhLedgerPage fromAnswer(const Json &answer);
};

// One line of the movement journal.
struct WhMovement
{
    // The moment as the server wrote it.
    QString createdAt;
    QString materialCode;
    QString materialName;
    QString materialUnit;
    // "in", "out", "return", "writeoff", or another code of the server's.
    QString direction;
    double quantity = 0;
    // As written: a unit price may carry more decimals than a tiyin.
    DecimalNumber unitPrice;
    std::optional<double> weightKg;
    QString reason;
    QString createdByName;

    // The line's value: the quantity at the unit price, computed exactly and rounded once to the
    // tiyin, as the books value a line.
    Money amount() const;
};

struct WhMovementsPage
{
    std::vector<WhMovement> rows;
    WhPageMeta meta;

    static WhMovementsPage fromAnswer(const Json &answer);
};

// A page of one of the server's warehouse reports. The server chooses a report's columns (by the
// report and its grouping), so a row stays the server's object of named cells.
struct WhReportPage
{
    std::vector<Json> rows;
    // The totals row's cells; empty without one.
    Json totals = Json::object();
    WhPageMeta meta;

    // Throws BAD_RESPONSE for data that is no object, or rows or totals of another kind.
    static WhReportPage fromAnswer(const Json &answer);
};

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
    // Throws BAD_RESPONSE when the answer's "data" is no object.
    static StockOverview fromAnswer(const Json &answer);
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

// One material request with its lines.
struct MaterialRequestDetail
{
    struct Item
    {
        QString no;
        QString category;
        QString name;
        // Invalid when the moment does not read; received is none until the goods arrived.
        QDateTime requestedAt;
        std::optional<QDateTime> receivedAt;
        // As the server wrote them.
        QString quantity;
        QString unit;
        QString receivedQty;
    };
    QString number;
    QString statusLabel;
    std::vector<Item> items;

    // An answer without a readable request is one without lines.
    static MaterialRequestDetail fromAnswer(const Json &answer);
};

} // namespace orv
