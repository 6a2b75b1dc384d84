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

TEST(SupplyRounding, ThePreviewAndTheBooksPriceALineAlike)
{
    // Price mode of the pricing panel: 10 × 1234,5 with 12 % VAT, 10 % markup and 500 freight.
    const SupplyLineCalc line = SupplyLineCalc::of(Money::som(500), 10, DecimalNumber(12345, 1), 10, Money(), 12);
    EXPECT_EQ(line.vat.toStdString(), "1481.40");
    EXPECT_EQ(line.total.toStdString(), "13826.40");
    EXPECT_EQ(line.sale.toStdString(), "15709.04");
    // A net of 1.005 × 1: the written number rounds up, where x * 100 would round it down.
    EXPECT_EQ(SupplyLineCalc::of(Money(), 0, DecimalNumber::of(1.005), 1, Money(), 0).total.toStdString(), "1.01");
}

class WarehouseOnDemo : public StockDemoTest
{
protected:
    Json data(QCoro::Task<Json> task) { return jr::at(awaitTask(std::move(task)), "data"); }

    Money ledgerSum(Money StockValueRow::*field)
    {
        Money sum;
        for (const StockValueRow &r : lossy.frame().ledger.stock)
            sum += r.*field;
        return sum;
    }
};

// An amount of an answer, exactly as written (the warehouse sends whole soʻm as integers).
std::string amountOf(const Json &v)
{
    const std::optional<Money> m = Money::tryParse(jr::textForm(v));
    return m ? m->toStdString() : "unreadable: " + v.dump();
}

std::string amountOf(const Json &o, const char *section, const char *key)
{
    return amountOf(jr::at(jr::at(o, section), key));
}

TEST_F(WarehouseOnDemo, EveryReadAddsUpToTheBooksStockRows)
{
    const QDate first(2026, 3, 1), today(2026, 3, 18);
    const std::string in = ledgerSum(&StockValueRow::inSum).toStdString();
    const std::string out = ledgerSum(&StockValueRow::outSum).toStdString();
    Money closeSum;
    for (const StockValueRow &r : lossy.frame().ledger.stock)
        closeSum += r.closeSum();
    const std::string close = closeSum.toStdString();

    const Json dash = data(lossy.warehouseDashboard(first, QDate(2026, 3, 31), std::nullopt));
    EXPECT_EQ(amountOf(dash, "flow", "in"), in);
    EXPECT_EQ(amountOf(dash, "flow", "out"), out);
    EXPECT_EQ(amountOf(dash, "stock", "value"), close);
    Money dailyIn, dailyOut;
    for (const Json &day : jr::at(dash, "daily")) {
        dailyIn += Money::parse(QString::fromStdString(amountOf(jr::at(day, "in"))));
        dailyOut += Money::parse(QString::fromStdString(amountOf(jr::at(day, "out"))));
        EXPECT_LE(jr::s(jr::at(day, "date")), QStringLiteral("2026-03-18")) << "no day after today";
    }
    EXPECT_EQ(dailyIn.toStdString(), in);
    EXPECT_EQ(dailyOut.toStdString(), out);

    // The ledger's totals are the exact sums of its rows.
    WhLedgerQuery march;
    march.month = QStringLiteral("2026-03");
    march.perPage = 100;
    const Json ledger = data(lossy.warehouseStockLedger(march));
    EXPECT_EQ(amountOf(ledger, "totals", "in_s"), in);
    EXPECT_EQ(amountOf(ledger, "totals", "close_s"), close);
    for (const char *key : {"open_s", "in_s", "out_s", "close_s"}) {
        Money rows;
        for (const Json &row : jr::at(ledger, "rows"))
            rows += Money::parse(QString::fromStdString(amountOf(jr::at(row, key))));
        EXPECT_EQ(amountOf(ledger, "totals", key), rows.toStdString()) << key;
    }

    const Json overview = data(lossy.stockOverview(std::nullopt, std::nullopt));
    EXPECT_EQ(amountOf(overview, "month", "net_out"), out);
    EXPECT_EQ(amountOf(overview, "stock_now", "value"), close);
    EXPECT_EQ(jr::s(jr::at(overview, "from")), QStringLiteral("2026-03-01"));
    EXPECT_EQ(jr::s(jr::at(overview, "to")), today.toString(Qt::ISODate));

    const Json usage = data(lossy.warehouseOrdersUsage(first, today, QString(), 1));
    const Money toOrders = Money::parse(QString::fromStdString(amountOf(dash, "flow", "to_orders")));
    EXPECT_EQ(amountOf(usage, "totals", "out_value"), toOrders.toStdString());
    EXPECT_EQ(amountOf(usage, "unlinked_out", "value"),
              (Money::parse(QString::fromStdString(out)) - toOrders).toStdString());

    // The stock-balance report: its total is the sum of its rows' values.
    WhReportQuery period;
    period.period = QStringLiteral("2026-03");
    period.perPage = 500;
    const Json balance = data(lossy.warehouseReport(QStringLiteral("stock-balance"), period));
    Money estimated;
    for (const Json &row : jr::at(balance, "rows"))
        estimated += Money::parse(QString::fromStdString(amountOf(jr::at(row, "value_estimated"))));
    EXPECT_EQ(amountOf(balance, "totals", "value_estimated"), estimated.toStdString());
}

TEST_F(WarehouseOnDemo, AnEarlierMonthHoldsItsOwnBalancedMovements)
{
    WhLedgerQuery feb;
    feb.month = QStringLiteral("2026-02");
    feb.perPage = 100;
    const Json ledger = data(lossy.warehouseStockLedger(feb));
    const std::string open = ledgerSum(&StockValueRow::openSum).toStdString();
    EXPECT_EQ(amountOf(ledger, "totals", "open_s"), open) << "it starts where this month starts";
    EXPECT_EQ(amountOf(ledger, "totals", "close_s"), open) << "and ends there";
    const std::string in = amountOf(ledger, "totals", "in_s");
    EXPECT_NE(in, "0.00") << "February has receipts of its own";
    EXPECT_EQ(amountOf(ledger, "totals", "out_s"), in) << "what came in went out";
    const Json dash = data(lossy.warehouseDashboard(QDate(2026, 2, 1), QDate(2026, 2, 28), std::nullopt));
    EXPECT_EQ(amountOf(dash, "flow", "in"), in);
    EXPECT_EQ(amountOf(dash, "flow", "out"), in);
}

TEST_F(WarehouseOnDemo, TheYearsFiguresAreTheYearsMovements)
{
    // Today is 18 March: the year holds January, February and this month.
    const Json overview = data(lossy.stockOverview(std::nullopt, std::nullopt));
    const Json year = data(lossy.warehouseDashboard(QDate(2026, 1, 1), QDate(2026, 3, 18), std::nullopt));
    const Json march = data(lossy.warehouseDashboard(QDate(2026, 3, 1), QDate(2026, 3, 18), std::nullopt));
    EXPECT_EQ(amountOf(overview, "year", "net_out"), amountOf(year, "flow", "out"));
    EXPECT_EQ(amountOf(overview, "year", "in"), amountOf(year, "flow", "in"));
    EXPECT_EQ(amountOf(overview, "month", "net_out"), amountOf(march, "flow", "out"));
    EXPECT_NE(amountOf(overview, "year", "net_out"), amountOf(overview, "month", "net_out"));
    EXPECT_NE(amountOf(year, "flow", "in"), amountOf(march, "flow", "in"));
    // The stock-balance report of the year ends where the month's ends.
    WhReportQuery whole;
    whole.period = QStringLiteral("2026");
    whole.perPage = 500;
    WhReportQuery month;
    month.period = QStringLiteral("2026-03");
    month.perPage = 500;
    EXPECT_EQ(amountOf(data(lossy.warehouseReport(QStringLiteral("stock-balance"), whole)), "totals", "value_estimated"),
              amountOf(data(lossy.warehouseReport(QStringLiteral("stock-balance"), month)), "totals", "value_estimated"));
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
