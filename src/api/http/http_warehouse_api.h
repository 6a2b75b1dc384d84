#pragma once

#include "api/orv_warehouse_api.h"

namespace orv {

class HttpFrame;

// The warehouse reads and the keyed supplier create of the live client, on the request frame of
// HttpOrvApi (its time-outs, error mapping, path checks, TLS and version header).
class HttpWarehouseApi : public virtual OrvWarehouseApi
{
public:
    QCoro::Task<std::vector<WhCategory>> warehouseCategories() override;
    QCoro::Task<WhDashboard> warehouseDashboard(QDate from, QDate to, std::optional<QString> categoryId) override;
    QCoro::Task<WhOrdersUsage> warehouseOrdersUsage(QDate from, QDate to, QString search, int page) override;
    QCoro::Task<WhOrderDetail> warehouseOrderUsage(qint64 orderId) override;
    QCoro::Task<WhLedgerPage> warehouseStockLedger(WhLedgerQuery query) override;
    QCoro::Task<WhMovementsPage> warehouseMovements(WhMovementsQuery query) override;
    QCoro::Task<WhReportPage> warehouseReport(QString report, WhReportQuery query) override;
    QCoro::Task<StockOverview> stockOverview(std::optional<QDate> from, std::optional<QDate> to) override;
    QCoro::Task<std::vector<MaterialRequestRow>> materialRequests(int perPage) override;
    QCoro::Task<MaterialRequestDetail> materialRequest(qint64 id) override;

protected:
    virtual HttpFrame &http() = 0;
};

} // namespace orv
