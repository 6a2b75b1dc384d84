#pragma once

#include "api/json.h"
#include "api/models/warehouse.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace orv {

struct Counterparty;
struct SupplierDraft;

// The query of one page of the stock ledger (one month, one row per material).
struct WhLedgerQuery
{
    QString month; // yyyy-MM
    QString search;
    std::optional<QString> categoryId;
    int page = 1;
    int perPage = 50;
};

// The query of one page of the movement journal: the range in UTC, "in", "out" or empty for all.
struct WhMovementsQuery
{
    QDateTime from;
    QDateTime to;
    QString direction;
    QString search;
    int page = 1;
    int perPage = 100;
};

// The query of one of the server's warehouse reports. Either a period (yyyy or yyyy-MM) or a month.
struct WhReportQuery
{
    std::optional<QString> period;
    std::optional<QString> month;
    std::optional<QString> groupBy;
    QString search;
    int page = 1;
    int perPage = 100;
};

// The warehouse reads: categories, the analytics of the dashboard and of the orders' usage, the
// stock ledger, the movement journal, the server's reports, the stock overview and the material
// requests. Each answers with its record (api/models/warehouse.h), read tolerantly from the server's
// answer; a status of 400 or more is an ApiError like everywhere else, never an empty record.
class OrvWarehouseApi
{
public:
    virtual ~OrvWarehouseApi() = default;

    // The names of the server's reports (the last path segment of /v1/warehouse/reports/…).
    static bool isWarehouseReport(const QString &name);

    virtual QCoro::Task<std::vector<WhCategory>> warehouseCategories() = 0;
    virtual QCoro::Task<WhDashboard> warehouseDashboard(QDate from, QDate to, std::optional<QString> categoryId) = 0;
    virtual QCoro::Task<WhOrdersUsage> warehouseOrdersUsage(QDate from, QDate to, QString search, int page) = 0;
    virtual QCoro::Task<WhOrderDetail> warehouseOrderUsage(qint64 orderId) = 0;
    virtual QCoro::Task<WhLedgerPage> warehouseStockLedger(WhLedgerQuery query) = 0;
    virtual QCoro::Task<WhMovementsPage> warehouseMovements(WhMovementsQuery query) = 0;
    // A report name that isWarehouseReport refuses fails with INVALID_PATH unsent.
    virtual QCoro::Task<WhReportPage> warehouseReport(QString report, WhReportQuery query) = 0;
    // The server chooses the period for a bound that is not given.
    virtual QCoro::Task<StockOverview> stockOverview(std::optional<QDate> from, std::optional<QDate> to) = 0;
    virtual QCoro::Task<std::vector<MaterialRequestRow>> materialRequests(int perPage) = 0;
    virtual QCoro::Task<MaterialRequestDetail> materialRequest(qint64 id) = 0;
};

} // namespace orv
