/*
 * Covers the decoding of three report models: expenses by category and month, stock value by
 * material, and cashbook lines. Each test parses a small JSON text and checks which source field
 * wins, what a missing value becomes and which bad values are rejected. Money and quantities
 * follow different rules: an unreadable amount throws BadAmountException, while an unreadable
 * quantity quietly becomes zero.
 */
#include "api/json_rules.h"
#include "api/models/expense_analysis.h"

#include "l10n/l10n.h"

#include <gtest/gtest.h>
#include "support/lang_guard.h"

namespace expense_analysis_test {

using namespace orv;
using orv::test::LangGuard;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}


// Arguments are in whole som in the order accrued, paid, unpaid, so cell(0, 1, 0) is a cell with
// only a payment.
ExpenseCell cell(qint64 accrued, qint64 paid, qint64 unpaid)
{
    return ExpenseCell{Money::som(accrued), Money::som(paid), Money::som(unpaid)};
}

} // namespace

TEST(ExpenseAnalysis, Decodes)
{
    const ExpenseAnalysis a = ExpenseAnalysis::fromJson(parsed(R"({
        "months": ["2025-01", "2025-02", 3],
        "rows": [
            {"category_id": 9, "category_name": "Rent",
             "months": {"2025-02": {"accrued": 10, "paid": "4.00", "unpaid": 6}, "2025-01": 5},
             "total": {"accrued": 10, "paid": 4, "unpaid": 6}},
            "skip"
        ],
        "totals": {"months": {"2025-01": {"paid": 1}}, "total": {"accrued": 10}},
        "final": false, "generated_at": "2025-03-01T08:00:00"})"));
    // The month list keeps a non-text entry by turning 3 into "3", whereas a row that is not an
    // object is dropped.
    EXPECT_EQ(a.months, (QStringList{"2025-01", "2025-02", "3"}));
    ASSERT_EQ(a.rows.size(), 1u);
    const ExpenseAnalysisRow &rent = a.rows[0];
    EXPECT_EQ(rent.categoryId, 9);
    EXPECT_EQ(rent.categoryName, "Rent");
    ASSERT_EQ(rent.months.size(), 2);
    // The row keeps its months in source order, not sorted, so February comes first here.
    EXPECT_EQ(rent.months.entries()[0].first, "2025-02");
    EXPECT_EQ(rent.month("2025-02"), cell(10, 4, 6));
    EXPECT_EQ(rent.month("2025-01"), ExpenseCell{}); // a cell that is no object is three zeros
    // Addresses are compared on purpose: month() returns a reference, and for an absent month it
    // must be the shared zero cell, which outlives the call.
    EXPECT_EQ(&rent.month("2025-12"), &ExpenseCell::zero());
    EXPECT_EQ(rent.total, cell(10, 4, 6));
    EXPECT_EQ(rent.drill, Drill::ofCategory(9));
    // Amounts missing from a cell are zero, so "paid": 1 alone gives zeros on both sides.
    EXPECT_EQ(a.monthTotals.value("2025-01"), cell(0, 1, 0));
    EXPECT_EQ(a.total, cell(10, 0, 0));
    EXPECT_EQ(a.isFinal, false);
    EXPECT_EQ(a.generatedAt->date(), QDate(2025, 3, 1));

    // "months" must be an array; a single text is not taken as a list of one.
    const ExpenseAnalysis bare = ExpenseAnalysis::fromJson(parsed(R"({"months": "2025-01"})"));
    EXPECT_FALSE(bare.isFinal);
    EXPECT_TRUE(bare.months.isEmpty());
    EXPECT_EQ(bare.total, ExpenseCell::zero());
    EXPECT_EQ(ExpenseAnalysis::fromJson(parsed(R"({"final": null})")).isFinal, false);
}

TEST(ExpenseAnalysisRow, Drill)
{
    EXPECT_EQ(ExpenseAnalysisRow::fromJson(parsed(R"({"category_id": 9})")).drill, Drill::ofCategory(9));
    EXPECT_EQ(ExpenseAnalysisRow::fromJson(parsed(R"({"category_id": "9"})")).drill, Drill::ofCategory(9));
    EXPECT_FALSE(ExpenseAnalysisRow::fromJson(parsed(R"({})")).drill);
    // An unreadable category id opens nothing rather than every entry of the period.
    const ExpenseAnalysisRow abc = ExpenseAnalysisRow::fromJson(parsed(R"({"category_id": "abc"})"));
    EXPECT_FALSE(abc.categoryId);
    EXPECT_FALSE(abc.drill);
    // A drill sent with the row replaces the one its category id would give.
    EXPECT_EQ(ExpenseAnalysisRow::fromJson(
                  parsed(R"({"category_id": 9, "drill": {"operation_type": "expense_out"}})"))
                  .drill,
              Drill::ofOperationType("expense_out"));
}

TEST(ExpenseAnalysisRow, MissingNameInUiLanguageAtDecoding)
{
    {
        // The fallback name is picked while decoding, so the guard must be alive during fromJson.
        // Separate blocks keep the two languages from overlapping.
        LangGuard en(AppLang::En);
        EXPECT_EQ(ExpenseAnalysisRow::fromJson(parsed("{}")).categoryName, "No category");
    }
    {
        LangGuard ru(AppLang::Ru);
        EXPECT_EQ(ExpenseAnalysisRow::fromJson(parsed("{}")).categoryName, QString::fromUtf8("Без статьи"));
    }
    // An empty name that was sent is kept; only a missing one gets the fallback text.
    EXPECT_EQ(ExpenseAnalysisRow::fromJson(parsed(R"({"category_name": ""})")).categoryName, "");
}

TEST(ExpenseAnalysis, UnreadableAmountsFail)
{
    // The bad amount sits in a month cell, a row total, the grand total and a monthly total in
    // turn, so the error must come up from each of these depths.
    for (const char *text :
         {R"({"rows": [{"months": {"2025-01": {"paid": "x"}}}]})",
          R"({"rows": [{"total": {"unpaid": "x"}}]})", R"({"totals": {"total": {"accrued": "x"}}})",
          R"({"totals": {"months": {"m": {"accrued": []}}}})"})
        EXPECT_THROW(ExpenseAnalysis::fromJson(parsed(text)), BadAmountException) << text;
}

TEST(StockValueRow, MaterialSource)
{
    // Fields of the nested material win over the row's own id and code, and its "type" serves as
    // the category.
    const StockValueRow nested = StockValueRow::fromJson(parsed(R"({"material_id": 6, "code": "row-code",
        "material": {"id": 5, "code": "M-5", "name": "Steel", "unit": "kg", "type": "raw"}})"));
    EXPECT_EQ(nested.materialId, 5);
    EXPECT_EQ(nested.code, "M-5");
    EXPECT_EQ(nested.name, "Steel");
    EXPECT_EQ(nested.unit, "kg");
    EXPECT_EQ(nested.category, "raw");

    // When both are present, "category" goes before "type".
    const StockValueRow flat = StockValueRow::fromJson(
        parsed(R"({"material_id": 6, "code": "F", "category": "paint", "type": "raw"})"));
    EXPECT_EQ(flat.materialId, 6);
    EXPECT_EQ(flat.code, "F");
    EXPECT_EQ(flat.category, "paint");

    // The row's "id" goes before material_id, which is only a fallback. It also steps in below,
    // when the nested material has no id or is not an object.
    EXPECT_EQ(StockValueRow::fromJson(parsed(R"({"id": 7, "material_id": 6})")).materialId, 7);
    EXPECT_EQ(StockValueRow::fromJson(parsed(R"({"material": {"name": "x"}, "material_id": 6})")).materialId,
              6);
    EXPECT_EQ(StockValueRow::fromJson(parsed(R"({"material": "x", "material_id": 6})")).materialId, 6);
}

TEST(StockValueRow, QuantitiesAndCloseSum)
{
    const StockValueRow r =
        StockValueRow::fromJson(parsed(R"({"open_qty": "2.5", "in_qty": "2,5", "out_qty": 1,
        "open_sum": 100, "in_sum": "50.00", "out_sum": 30, "price": "1.5"})"));
    EXPECT_EQ(r.openQty, 2.5);
    // A decimal comma is not accepted: "2,5" gives 0.0 without an error.
    EXPECT_EQ(r.inQty, 0.0);
    EXPECT_EQ(r.outQty, 1.0);
    EXPECT_FALSE(r.closeQty);
    EXPECT_EQ(r.price, Money::fromMinor(150));
    // No close_sum was sent, so it is worked out as open plus in minus out: 100 + 50 - 30 = 120.
    EXPECT_EQ(r.closeSum(), Money::som(120));

    // A sent zero is a real value and must not be replaced by the computed 100.
    EXPECT_EQ(StockValueRow::fromJson(parsed(R"({"open_sum": 100, "close_sum": 0})")).closeSum(), Money());
    // Missing sums count as zero, and the result may go negative: 0 + 0 - 0.01 is -1 in minor
    // units.
    EXPECT_EQ(StockValueRow::fromJson(parsed(R"({"out_sum": "0.01"})")).closeSum(), Money::fromMinor(-1));
    // A closing quantity that is present but unreadable is 0.0, unlike a missing one, which stays
    // unset.
    EXPECT_EQ(StockValueRow::fromJson(parsed(R"({"close_qty": "x"})")).closeQty, 0.0);
    EXPECT_EQ(StockValueRow::fromJson(parsed(R"({"close_qty": "3.25"})")).closeQty, 3.25);
    for (const char *text : {R"({"close_sum": "x"})", R"({"price": "x"})", R"({"in_sum": true})"})
        EXPECT_THROW(StockValueRow::fromJson(parsed(text)), BadAmountException) << text;
}

TEST(CashbookRow, EntryAndBalance)
{
    // The entry and its running balance come from the same flat object: the record takes the
    // journal fields and balance_after is read beside them.
    const CashbookRow r = CashbookRow::fromJson(parsed(
        R"({"id": 11, "number": "K-11", "amount": "25.00", "direction": "out", "balance_after": "975.00"})"));
    EXPECT_EQ(r.record.id, 11);
    EXPECT_EQ(r.record.number, "K-11");
    EXPECT_EQ(r.record.amount, Money::som(25));
    EXPECT_EQ(r.record.direction, Direction::Outflow);
    EXPECT_EQ(r.balanceAfter, Money::som(975));
    EXPECT_EQ(CashbookRow::fromJson(parsed(R"({"id": 1})")).balanceAfter, Money());
    // A readable balance does not save a row whose entry has a bad amount.
    EXPECT_THROW(CashbookRow::fromJson(parsed(R"({"amount": "x", "balance_after": 1})")), BadAmountException);
    EXPECT_THROW(CashbookRow::fromJson(parsed(R"({"balance_after": "x"})")), BadAmountException);
}

} // namespace expense_analysis_test
