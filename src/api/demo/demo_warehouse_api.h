#pragma once

#include "api/orv_warehouse_api.h"

namespace orv {

class DemoFrame;
struct SupplierDraft;

// The warehouse reads of the demo server, answered from the books' stock rows, orders and
// supplies, so demo mode never reaches a live server; and the keyed supplier create.
class DemoWarehouseApi : public virtual OrvWarehouseApi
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
    virtual DemoFrame &demo() = 0;
};

// Defined with the supplies (demo_supplies.cpp): seeds the supplies table once.
void ensureDemoSupplies(DemoFrame &d);
// Defined with the counterparties (demo_counterparties.cpp): the checks and the append of a new
// supplier, run after the operation's wait.
Counterparty demoAddSupplier(DemoFrame &d, const SupplierDraft &draft);

} // namespace orv
