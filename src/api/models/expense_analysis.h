#pragma once

#include "api/json.h"
#include "api/models/drill.h"
#include "api/models/money_record.h"
#include "api/ordered_map.h"
#include "money/money.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// Three amounts of one category (or all of them) over one month or the whole period.
struct ExpenseCell
{
    Money accrued; // expense documents dated in the period
    Money paid;    // money paid for the category in the period
    Money unpaid;  // still unpaid on those documents now

    // Any value: a missing cell is three zeros.
    static ExpenseCell fromJson(const Json &value);
    // The shared cell of three zeros.
    static const ExpenseCell &zero();

    friend bool operator==(const ExpenseCell &, const ExpenseCell &) = default;
};

// One expense category over the analysed months.
struct ExpenseAnalysisRow
{
    std::optional<qint64> categoryId;
    QString categoryName;
    // By month key (yyyy-MM), in the answer's order.
    OrderedMap<ExpenseCell> months;
    ExpenseCell total;
    std::optional<Drill> drill;

    // Without a category name the row is named in the UI language active at decoding.
    static ExpenseAnalysisRow fromJson(const Json &json);

    // The cell of a month, the zero cell when the row has none.
    const ExpenseCell &month(const QString &key) const;
};

// The expense analysis of a range of months.
struct ExpenseAnalysis
{
    // The month keys of the columns.
    QStringList months;
    std::vector<ExpenseAnalysisRow> rows;
    OrderedMap<ExpenseCell> monthTotals;
    ExpenseCell total;
    // None when the answer has no "final" at all.
    std::optional<bool> isFinal;
    std::optional<QDateTime> generatedAt;

    static ExpenseAnalysis fromJson(const Json &json);
};

// One material's stock movement and value over a period.
struct StockValueRow
{
    qint64 materialId = 0;
    QString code;
    QString name;
    QString unit;
    QString category;
    Money price;
    double openQty = 0.0;
    Money openSum;
    double inQty = 0.0;
    Money inSum;
    double outQty = 0.0;
    Money outSum;
    // None when the server sent none (the stock screen then computes it).
    std::optional<double> closeQty;
    std::optional<Money> serverCloseSum;

    // The material data comes from "material" when it is an object, else from the row itself.
    static StockValueRow fromJson(const Json &json);

    // The server's closing value, else opening + in − out.
    Money closeSum() const;
};

// The usage of one material in one month, from the consumption report.
struct MaterialUsage
{
    double assumedGrams = 0;
    double unresolvedGrams = 0;
    qint64 openCount = 0;
    qint64 allocations = 0;
};

using MaterialUsageMap = QHash<qint64, MaterialUsage>;

// The consumption report's rows by material id (a row without a numeric id is skipped; a later row
// of the same material replaces the earlier one).
MaterialUsageMap usageFromReport(const std::vector<Json> &rows);

// "none", "provisional", "awaiting_reconciliation" or "reconciled", decided in that order of tests.
QString costingState(const std::optional<MaterialUsage> &usage);

// A unit of measure in the UI language ("kg" → "кг", "dona" → "шт."); a unit the table does not know
// is the firm's own word and stays as typed.
QString unitWord(const QString &unit);

// One line of an account book: a money entry and the account's balance after it.
struct CashbookRow
{
    MoneyRecord record;
    Money balanceAfter;

    static CashbookRow fromJson(const Json &json);
};

} // namespace orv
