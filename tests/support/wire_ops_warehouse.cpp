// The warehouse reads as the server's wire documents them: categories, the analytics of the
// dashboard and of the orders' usage, the stock ledger, the movement journal, the reports, the stock
// overview and the material requests.
#include "wire_ops.h"

#include "api/models/warehouse.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"

namespace orv::test::wire {

namespace {

// WhTopItem serves both top lists of WhDashboard, and WhOrderRow the rows of WhOrdersUsage.
// WhReportMeta is accepted in two places of a report's answer, inside data and beside it; the
// movements row spells out the same three members inline, so a change to one usually concerns the
// other. Most figures are optional, but a row that is present must still name itself: a daily row
// needs its date, an order row its order_id and number, a movement its direction.
const Record kWarehouseRecords[] = {
    {"WhTopItem", "name value?:n qty?:n unit?"},
    {"WhDashboard",
     "stock?:{value?:n materials?:n in_stock?:n low?:n zero?:n} "
     "flow?:{in?:n in_count?:n out?:n out_count?:n to_orders?:n other_out?:n writeoff?:n writeoff_count?:n "
     "defect?:n returned?:n net_out?:n} waste?:{kg?:n plan_sheets?:n plan_orders?:n plan_needed_sheets?:n} "
     "daily?:[{date:d in?:n out?:n}] top_out?:[@WhTopItem] top_in?:[@WhTopItem] "
     "by_category?:[{name out?:n in?:n}] by_user?:[{name count?:n in?:n out?:n}]"},
    {"WhOrderRow",
     "order_id:i number customer? diff_sheets?:n plan?:{material? needed_sheets?:n waste_sheets?:n "
     "waste_percent?:n total_sheets?:n per_sheet?:n cost?:n} fact?:{movements?:n net_qty?:n net_value?:n "
     "waste_records?:n waste_kg?:n}"},
    {"WhOrdersUsage",
     "rows:[@WhOrderRow] totals?:{plan_needed?:n plan_waste?:n out_value?:n returned_value?:n waste_kg?:n} "
     "unlinked_out?:{value?:n count?:n} meta?:{total_pages?:i}"},
    {"WhLedgerRow",
     "code name unit? price?:n open_q?:n open_s?:n in_q?:n in_s?:n out_q?:n out_s?:n close_q?:n close_s?:n "
     "min_stock?:n"},
    {"WhMovement",
     "created_at?:t material_code? material_name? direction quantity?:n unit_price?:n material_unit? "
     "weight_kg?:n reason? created_by_name?"},
    {"WhReportMeta", "total?:i total_pages?:i valuation?:{visible?:b}"},
    {"StockOverview",
     "stock_now?:{value?:n materials_in_stock?:n materials?:n} today?:{net_out?:n} month?:{net_out?:n} "
     "year?:{net_out?:n in?:n} range?:{in?:n out?:n to_orders?:n defect?:n unfit?:n net_out?:n} from? to? "
     "orders?:[{order value?:n}]"},
    {"MaterialRequestRow", "id:i number doc_date?:t order_number? status_label? items_count?:i"},
    {"MaterialRequestDetail",
     "number status_label? items:[{no? category? name requested_at?:t received_at?:t quantity? unit? "
     "received_qty?}]"},
};

} // namespace

// Every row is a GET, so the write flag is false throughout and no call takes a write key. Each
// call drops its decoded result and returns an empty Json. The samples cover March 2025 in the
// form each request wants: two dates for the analytics, the text 2025-03 for the ledger and the
// report, and two instants for the movements. Those instants are given in UTC, so they don't shift
// with the time zone of the computer running the test.
std::vector<Op> warehouseOps()
{
    // The rows below name these records in their answers, so the records are added first.
    addRecords(kWarehouseRecords);
    // How an optional part is left out depends on the argument's type. The dashboard's category
    // and the overview's dates are std::optional and become nullopt, while the search of
    // warehouseOrdersUsage is a plain QString and becomes an empty one. Where a query object is
    // used, the field is simply not assigned. materialRequests hands over its per_page of 30; the
    // other paged rows get theirs without an argument here.
    return {
        {"warehouseCategories",
         {"GET", "/v1/warehouse/categories", "", "", false, "data:[{id:i name?:{uz? ru? en?}}]"},
         ORV_WIRE_CALL(awaitTask(a.warehouseCategories()); return Json();)},
        {"warehouseDashboard",
         {"GET", "/v1/warehouse/analytics/dashboard", "from:d to:d category_id?", "", false, "data:@WhDashboard"},
         ORV_WIRE_CALL(awaitTask(a.warehouseDashboard(QDate(2025, 3, 1), QDate(2025, 3, 31),
                                                      full ? std::optional<QString>(QStringLiteral("7")) : std::nullopt));
                       return Json();)},
        {"warehouseOrdersUsage",
         {"GET", "/v1/warehouse/analytics/orders", "from:d to:d search? page:i per_page:i", "", false,
          "data:@WhOrdersUsage"},
         ORV_WIRE_CALL(awaitTask(a.warehouseOrdersUsage(QDate(2025, 3, 1), QDate(2025, 3, 31),
                                                        full ? QStringLiteral(" ZK ") : QString(), 1));
                       return Json();)},
        {"warehouseOrderUsage",
         {"GET", "/v1/warehouse/analytics/orders/{}", "", "", false,
          "data:{movements:[{name at?:t direction by? qty?:n unit? value?:n}]}"},
         ORV_WIRE_CALL(awaitTask(a.warehouseOrderUsage(id.order)); return Json();)},
        {"warehouseStockLedger",
         {"GET", "/v1/warehouse/stock-ledger", "month:ym search? category_id? page:i per_page:i", "", false,
          "data:{rows:[@WhLedgerRow] totals?:{open_s?:n in_s?:n out_s?:n close_s?:n} "
          "meta?:{total?:i total_pages?:i active_count?:i}}"},
         ORV_WIRE_CALL(WhLedgerQuery q; q.month = QStringLiteral("2025-03");
                       if (full) {
                           // A word with a letter outside ASCII: in a URL it has to travel as
                           // percent escapes of its UTF-8 bytes. The request after the closing
                           // brace is made in both variants.
                           q.search = QStringLiteral("qogʻoz");
                           // The category is a text here, although the categories list documents
                           // its id as id:i.
                           q.categoryId = QStringLiteral("7");
                       } awaitTask(a.warehouseStockLedger(q));
                       return Json();)},
        {"warehouseMovements",
         {"GET", "/v1/warehouse/movements",
          "filter[created_at][gte]:t filter[created_at][lte]:t filter[direction]? search? page:i per_page:i", "",
          false, "data:[@WhMovement] meta?:{total?:i total_pages?:i valuation?:{visible?:b}}"},
         ORV_WIRE_CALL(WhMovementsQuery q; q.from = QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC);
                       q.to = QDateTime(QDate(2025, 3, 31), QTime(23, 59), Qt::UTC);
                       if (full) {
                           // Documented as filter[direction], next to the two created_at bounds
                           // that are set in both variants.
                           q.direction = QStringLiteral("out");
                           // Unlike the direction, the search is a parameter of its own and not
                           // one of the filters.
                           q.search = QStringLiteral("qogʻoz");
                       } awaitTask(a.warehouseMovements(q));
                       return Json();)},
        {"warehouseReport",
         {"GET", "/v1/warehouse/reports/{}", "period? month? group_by? q? page:i per_page:i", "", false,
          "data:{rows:[*] totals?:* meta?:@WhReportMeta} meta?:@WhReportMeta"},
         ORV_WIRE_CALL(WhReportQuery q; q.period = QStringLiteral("2025-03");
                       if (full) {
                           // Only the grouping and the search depend on `full`; the period is set
                           // in both variants.
                           q.groupBy = QStringLiteral("material");
                           // The field is called search as in the other queries, but this request
                           // documents it as q.
                           q.search = QStringLiteral("qogʻoz");
                       } awaitTask(a.warehouseReport(QStringLiteral("consumption"), q));
                       return Json();)},
        {"stockOverview",
         {"GET", "/v1/accounting/stock-overview", "from?:d to?:d", "", false, "data:@StockOverview"},
         ORV_WIRE_CALL(awaitTask(a.stockOverview(full ? std::optional<QDate>(QDate(2025, 3, 1)) : std::nullopt,
                                                 full ? std::optional<QDate>(QDate(2025, 3, 31)) : std::nullopt));
                       return Json();)},
        {"materialRequests", {"GET", "/v1/material-requests", "per_page:i", "", false, "data:[@MaterialRequestRow]"},
         ORV_WIRE_CALL(awaitTask(a.materialRequests(30)); return Json();)},
        {"materialRequest", {"GET", "/v1/material-requests/{}", "", "", false, "data:@MaterialRequestDetail"},
         ORV_WIRE_CALL(awaitTask(a.materialRequest(id.other)); return Json();)},
    };
}

} // namespace orv::test::wire
