/*
 * Checks that the demo's warehouse reads agree with each other and with the stock rows of the demo
 * ledger. Most expected figures are not written down: a test sums the raw rows, or takes one
 * read's answer, and compares another read against it, so changed demo data needs no new numbers
 * here. The reads go through the fixture's `lossy` API, while `lossy.frame().ledger` is looked at
 * directly as the reference. The first test stands apart and pins the price arithmetic of one
 * supply line with fixed amounts.
 */
#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "api/json_rules.h"
#include "api/models/expense_analysis.h"
#include "api/models/supplies.h"
#include "stock_fixture.h"
#include "write_keys.h"

#include <cmath>

namespace warehouse_demo_test {

using namespace orv;
using namespace orv::test;

TEST(SupplyRounding, ThePreviewAndTheBooksPriceALineAlike)
{
    // Price mode of the pricing panel: 10 × 1234,5 with 12 % VAT, 10 % markup and 500 freight.
    const SupplyLineCalc line = SupplyLineCalc::of(Money::som(500), 10, DecimalNumber(12345, 1), 10, Money(), 12);
    // The net is 10 × 1234.50 = 12345.00, and 12 % of it is 1481.40.
    EXPECT_EQ(line.vat.toStdString(), "1481.40");
    EXPECT_EQ(line.total.toStdString(), "13826.40");
    // Markup applies to the total with VAT and freight is added after it: 13826.40 × 1.10 =
    // 15209.04, plus 500 gives 15709.04. Freight is not part of `total`.
    EXPECT_EQ(line.sale.toStdString(), "15709.04");
    // A net of 1.005 × 1: the written number rounds up, where x * 100 would round it down.
    EXPECT_EQ(SupplyLineCalc::of(Money(), 0, DecimalNumber::of(1.005), 1, Money(), 0).total.toStdString(), "1.01");
}

class WarehouseOnDemo : public StockDemoTest
{
protected:
    // Takes a pointer to member, so one loop can add up whichever money column of the ledger's
    // stock rows a test needs.
    Money ledgerSum(Money StockValueRow::*field)
    {
        Money sum;
        for (const StockValueRow &r : lossy.frame().ledger.stock)
            sum += r.*field;
        return sum;
    }
};

// An amount of a report row, exactly as written (the report's cells stay the server's).
Money cellAmount(const Json &row, const char *key)
{
    // Text that is no amount records a failure naming the cell, then counts as zero, so the
    // calling test runs on and reports its other checks too.
    const std::optional<Money> m = Money::tryParse(jr::textForm(jr::at(row, key)));
    EXPECT_TRUE(m.has_value()) << jr::at(row, key).dump();
    return m.value_or(Money());
}

TEST_F(WarehouseOnDemo, EveryReadAddsUpToTheBooksStockRows)
{
    const QDate first(2026, 3, 1), today(2026, 3, 18);
    const Money in = ledgerSum(&StockValueRow::inSum);
    const Money out = ledgerSum(&StockValueRow::outSum);
    Money close;
    for (const StockValueRow &r : lossy.frame().ledger.stock)
        close += r.closeSum();

    // The range runs to the end of March although today is the 18th, which lets the loop below
    // show that no later day is listed.
    const WhDashboard dash = awaitTask(lossy.warehouseDashboard(first, QDate(2026, 3, 31), std::nullopt));
    EXPECT_EQ(dash.flow.in, in);
    EXPECT_EQ(dash.flow.out, out);
    EXPECT_EQ(dash.stock.value, close);
    Money dailyIn, dailyOut;
    for (const WhDashboard::Day &day : dash.daily) {
        dailyIn += day.in;
        dailyOut += day.out;
        // ISO dates have a fixed width, so comparing them as text gives the order of the days.
        EXPECT_LE(day.date, QStringLiteral("2026-03-18")) << "no day after today";
    }
    EXPECT_EQ(dailyIn, in);
    EXPECT_EQ(dailyOut, out);

    // The ledger's totals are the exact sums of its rows.
    WhLedgerQuery march;
    march.month = QStringLiteral("2026-03");
    // The totals are compared with the rows of this one page, so the page must be large enough to
    // hold every row.
    march.perPage = 100;
    const WhLedgerPage ledger = awaitTask(lossy.warehouseStockLedger(march));
    ASSERT_TRUE(ledger.totals.has_value());
    EXPECT_EQ(ledger.totals->inSum, in);
    EXPECT_EQ(ledger.totals->closeSum, close);
    // Pairs each total with its column, so a failure names the column that does not add up.
    const struct
    {
        const char *name;
        Money WhLedgerRow::*sum;
    } sums[] = {{"open", &WhLedgerRow::openSum}, {"in", &WhLedgerRow::inSum}, {"out", &WhLedgerRow::outSum},
                {"close", &WhLedgerRow::closeSum}};
    for (const auto &c : sums) {
        Money rows;
        for (const WhLedgerRow &row : ledger.rows)
            rows += row.*c.sum;
        EXPECT_EQ((*ledger.totals).*c.sum, rows) << c.name;
    }

    const StockOverview overview = awaitTask(lossy.stockOverview(std::nullopt, std::nullopt));
    EXPECT_EQ(overview.monthNetOut, out);
    EXPECT_EQ(overview.stockValue, close);
    EXPECT_EQ(overview.from, QStringLiteral("2026-03-01"));
    EXPECT_EQ(overview.to, today.toString(Qt::ISODate));

    const WhOrdersUsage usage = awaitTask(lossy.warehouseOrdersUsage(first, today, QString(), 1));
    EXPECT_EQ(usage.totals.outValue, dash.flow.toOrders);
    // Whatever went out without an order is the rest: all outgoing value less the part the
    // dashboard assigns to orders.
    EXPECT_EQ(usage.unlinkedValue, out - dash.flow.toOrders);

    // The stock-balance report: its total is the sum of its rows' values.
    WhReportQuery period;
    period.period = QStringLiteral("2026-03");
    // As with the ledger, the total can match the rows only if they all come on one page.
    period.perPage = 500;
    const WhReportPage balance = awaitTask(lossy.warehouseReport(QStringLiteral("stock-balance"), period));
    Money estimated;
    for (const Json &row : balance.rows)
        estimated += cellAmount(row, "value_estimated");
    EXPECT_EQ(cellAmount(balance.totals, "value_estimated"), estimated);
}

TEST_F(WarehouseOnDemo, AnEarlierMonthHoldsItsOwnBalancedMovements)
{
    WhLedgerQuery feb;
    feb.month = QStringLiteral("2026-02");
    feb.perPage = 100;
    const WhLedgerPage ledger = awaitTask(lossy.warehouseStockLedger(feb));
    ASSERT_TRUE(ledger.totals.has_value());
    // The raw stock rows open at the start of March, so their opening sum must also be February's
    // closing sum.
    const Money open = ledgerSum(&StockValueRow::openSum);
    EXPECT_EQ(ledger.totals->openSum, open) << "it starts where this month starts";
    EXPECT_EQ(ledger.totals->closeSum, open) << "and ends there";
    const Money in = ledger.totals->inSum;
    EXPECT_TRUE(in.isPositive()) << "February has receipts of its own";
    // Follows from the two checks above: opening plus in less out is the closing, so an equal
    // opening and closing need equal movements.
    EXPECT_EQ(ledger.totals->outSum, in) << "what came in went out";
    const WhDashboard dash = awaitTask(lossy.warehouseDashboard(QDate(2026, 2, 1), QDate(2026, 2, 28), std::nullopt));
    EXPECT_EQ(dash.flow.in, in);
    EXPECT_EQ(dash.flow.out, in);
}

TEST_F(WarehouseOnDemo, TheYearsFiguresAreTheYearsMovements)
{
    // Today is 18 March: the year holds January, February and this month.
    const StockOverview overview = awaitTask(lossy.stockOverview(std::nullopt, std::nullopt));
    const WhDashboard year = awaitTask(lossy.warehouseDashboard(QDate(2026, 1, 1), QDate(2026, 3, 18), std::nullopt));
    const WhDashboard march = awaitTask(lossy.warehouseDashboard(QDate(2026, 3, 1), QDate(2026, 3, 18), std::nullopt));
    EXPECT_EQ(overview.yearNetOut, year.flow.out);
    EXPECT_EQ(overview.yearIn, year.flow.in);
    EXPECT_EQ(overview.monthNetOut, march.flow.out);
    // Without these two inequalities the test would also pass if the year's figures were merely
    // the month's repeated.
    EXPECT_NE(overview.yearNetOut, overview.monthNetOut);
    EXPECT_NE(year.flow.in, march.flow.in);
    // The stock-balance report of the year ends where the month's ends.
    WhReportQuery whole;
    whole.period = QStringLiteral("2026");
    whole.perPage = 500;
    WhReportQuery month;
    month.period = QStringLiteral("2026-03");
    month.perPage = 500;
    // The value is a balance at the end of a period, not a flow, so a longer period with the same
    // end must give the same total.
    EXPECT_EQ(cellAmount(awaitTask(lossy.warehouseReport(QStringLiteral("stock-balance"), whole)).totals, "value_estimated"),
              cellAmount(awaitTask(lossy.warehouseReport(QStringLiteral("stock-balance"), month)).totals, "value_estimated"));
}

TEST_F(WarehouseOnDemo, MaterialRequestsAndTheirDetailComeFromTheSupplies)
{
    const std::vector<MaterialRequestRow> list = awaitTask(lossy.materialRequests(30));
    ASSERT_FALSE(list.empty());
    const MaterialRequestDetail detail = awaitTask(lossy.materialRequest(list[0].id));
    EXPECT_EQ(detail.number, list[0].number);
    EXPECT_EQ(qint64(detail.items.size()), list[0].itemsCount);
    // Turns the expected exception into a value, so that its status can be checked outside the
    // `catch`. No exception gives an empty optional, which the assertion below reports.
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
    // Counted before the first call, so a growth of exactly one after two calls proves that the
    // repeat added nothing.
    const std::size_t before = lossy.frame().ledger.suppliers.size();
    const Counterparty a = awaitTask(lossy.createSupplierKeyed(draft, testWriteKey(QStringLiteral("k-1"))));
    const Counterparty b = awaitTask(lossy.createSupplierKeyed(draft, testWriteKey(QStringLiteral("k-1"))));
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(lossy.frame().ledger.suppliers.size(), before + 1);
    // The draft is the same, so only the key tells a repeat from a new supplier; an equal name
    // does not merge them.
    const Counterparty c = awaitTask(lossy.createSupplierKeyed(draft, testWriteKey(QStringLiteral("k-2"))));
    EXPECT_NE(c.id, a.id) << "another key is another supplier";
}

} // namespace warehouse_demo_test
