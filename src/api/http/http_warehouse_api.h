#pragma once

#include "api/orv_warehouse_api.h"

namespace orv {

class HttpFrame;

// The warehouse reads and the keyed supplier create of the live client, on the request frame of
// HttpOrvApi (its time-outs, error mapping, path checks, TLS and version header).
class HttpWarehouseApi : public virtual OrvWarehouseApi
{
public:
    QCoro::Task<Json> warehouseCategories() override;
    QCoro::Task<Json> warehouseDashboard(QDate from, QDate to, std::optional<QString> categoryId) override;
    QCoro::Task<Json> warehouseOrdersUsage(QDate from, QDate to, QString search, int page) override;
    QCoro::Task<Json> warehouseOrderUsage(qint64 orderId) override;
    QCoro::Task<Json> warehouseStockLedger(WhLedgerQuery query) override;
    QCoro::Task<Json> warehouseMovements(WhMovementsQuery query) override;
    QCoro::Task<Json> warehouseReport(QString report, WhReportQuery query) override;
    QCoro::Task<Json> stockOverview(std::optional<QDate> from, std::optional<QDate> to) override;
    QCoro::Task<Json> materialRequests(int perPage) override;
    QCoro::Task<Json> materialRequest(qint64 id) override;

protected:
    virtual HttpFrame &http() = 0;
};

} // namespace orv
