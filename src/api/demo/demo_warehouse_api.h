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
    virtual DemoFrame &demo() = 0;
};

// Defined with the supplies (demo_supplies.cpp): seeds the supplies table once.
void ensureDemoSupplies(DemoFrame &d);
// Defined with the counterparties (demo_counterparties.cpp): the checks and the append of a new
// supplier, run after the operation's wait.
Counterparty demoAddSupplier(DemoFrame &d, const SupplierDraft &draft);

} // namespace orv
