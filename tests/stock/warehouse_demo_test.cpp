#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "api/json_rules.h"
#include "api/models/expense_analysis.h"
#include "api/models/supplies.h"
#include "stock_fixture.h"

#include <cmath>

namespace warehouse_demo_test {

using namespace orv;
using namespace orv::test;

TEST(SupplyRounding, HalvesGoAwayFromZeroOnTheNumberAsWritten)
{
    const struct
    {
        double in, want;
    } cases[] = {
        {1.005, 1.01}, {2.675, 2.68}, {-1.005, -1.01}, {1.004999, 1.0}, {0.125, 0.13},
        {1481.4, 1481.4}, {15709.04, 15709.04}, {0, 0}, {-0.004, -0.0}, {123456789.995, 123456790.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(roundSupplyCents(c.in), c.want) << c.in;
    EXPECT_TRUE(std::isnan(roundSupplyCents(std::nan(""))));
}

TEST(SupplyRounding, ThePreviewAndTheBooksPriceALineAlike)
{
    // Price mode of the pricing panel: 10 × 1234,5 with 12 % VAT, 10 % markup and 500 freight.
    const SupplyLineCalc line = SupplyLineCalc::of(500, 10, 1234.5, 10, 0, 12);
    EXPECT_DOUBLE_EQ(line.vat, 1481.40);
    EXPECT_DOUBLE_EQ(line.total, 13826.40);
    EXPECT_DOUBLE_EQ(line.sale, 15709.04);
    // A net of 1.005 × 1: the written number rounds up, where x * 100 would round it down.
    EXPECT_DOUBLE_EQ(SupplyLineCalc::of(0, 0, 1.005, 1, 0, 0).total, 1.01);
}

class WarehouseOnDemo : public StockDemoTest
{
protected:
    Json data(QCoro::Task<Json> task) { return jr::at(awaitTask(std::move(task)), "data"); }

    double ledgerSum(Money StockValueRow::*field)
    {
        double sum = 0;
        for (const StockValueRow &r : lossy.frame().ledger.stock)
            sum += (r.*field).toDouble();
        return sum;
    }
};

TEST_F(WarehouseOnDemo, EveryReadAddsUpToTheBooksStockRows)
{
    const QDate first(2026, 3, 1), today(2026, 3, 18);
    const double in = ledgerSum(&StockValueRow::inSum), out = ledgerSum(&StockValueRow::outSum);
    double close = 0;
    for (const StockValueRow &r : lossy.frame().ledger.stock)
        close += r.closeSum().toDouble();

    const Json dash = data(lossy.warehouseDashboard(first, QDate(2026, 3, 31), std::nullopt));
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(dash, "flow"), "in")), in);
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(dash, "flow"), "out")), out);
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(dash, "stock"), "value")), close);
    double dailyIn = 0, dailyOut = 0;
    for (const Json &day : jr::at(dash, "daily")) {
        dailyIn += jr::d(jr::at(day, "in"));
        dailyOut += jr::d(jr::at(day, "out"));
        EXPECT_LE(jr::s(jr::at(day, "date")), QStringLiteral("2026-03-18")) << "no day after today";
    }
    EXPECT_DOUBLE_EQ(dailyIn, in);
    EXPECT_DOUBLE_EQ(dailyOut, out);

    WhLedgerQuery march;
    march.month = QStringLiteral("2026-03");
    march.perPage = 100;
    const Json ledger = data(lossy.warehouseStockLedger(march));
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(ledger, "totals"), "in_s")), in);
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(ledger, "totals"), "close_s")), close);

    const Json overview = data(lossy.stockOverview(std::nullopt, std::nullopt));
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(overview, "month"), "net_out")), out);
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(overview, "stock_now"), "value")), close);
    EXPECT_EQ(jr::s(jr::at(overview, "from")), QStringLiteral("2026-03-01"));
    EXPECT_EQ(jr::s(jr::at(overview, "to")), today.toString(Qt::ISODate));

    const Json usage = data(lossy.warehouseOrdersUsage(first, today, QString(), 1));
    const double toOrders = jr::d(jr::at(jr::at(dash, "flow"), "to_orders"));
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(usage, "totals"), "out_value")), toOrders);
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(usage, "unlinked_out"), "value")), out - toOrders);
}

TEST_F(WarehouseOnDemo, AnEarlierMonthEndsWhereThisOneStarts)
{
    WhLedgerQuery feb;
    feb.month = QStringLiteral("2026-02");
    feb.perPage = 100;
    const Json ledger = data(lossy.warehouseStockLedger(feb));
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(ledger, "totals"), "close_s")), ledgerSum(&StockValueRow::openSum));
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(ledger, "totals"), "in_s")), 0);
    const Json dash = data(lossy.warehouseDashboard(QDate(2026, 2, 1), QDate(2026, 2, 28), std::nullopt));
    EXPECT_DOUBLE_EQ(jr::d(jr::at(jr::at(dash, "flow"), "out")), 0);
}

TEST_F(WarehouseOnDemo, MaterialRequestsAndTheirDetailComeFromTheSupplies)
{
    const Json list = data(lossy.materialRequests(30));
    ASSERT_TRUE(list.is_array());
    ASSERT_FALSE(list.empty());
    const qint64 id = jr::i(jr::at(list[0], "id"));
    const Json detail = data(lossy.materialRequest(id));
    EXPECT_EQ(jr::s(jr::at(detail, "number")), jr::s(jr::at(list[0], "number")));
    EXPECT_EQ(qint64(jr::at(detail, "items").size()), jr::i(jr::at(list[0], "items_count")));
    const std::optional<ApiError> missing = [&]() -> std::optional<ApiError> {
        try {
            awaitTask(lossy.materialRequest(999999));
        } catch (const ApiError &e) {
            return e;
        }
        return std::nullopt;
    }();
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->status, 404);
}

TEST_F(WarehouseOnDemo, TheKeyedSupplierCreateReplaysItsFirstAnswer)
{
    SupplierDraft draft;
    draft.name = QStringLiteral("Kalit MChJ");
    const std::size_t before = lossy.frame().ledger.suppliers.size();
    const Counterparty a = awaitTask(lossy.createSupplierKeyed(draft, QStringLiteral("k-1")));
    const Counterparty b = awaitTask(lossy.createSupplierKeyed(draft, QStringLiteral("k-1")));
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(lossy.frame().ledger.suppliers.size(), before + 1);
    const Counterparty c = awaitTask(lossy.createSupplierKeyed(draft, QStringLiteral("k-2")));
    EXPECT_NE(c.id, a.id) << "another key is another supplier";
}

} // namespace warehouse_demo_test
