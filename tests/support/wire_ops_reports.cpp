// The dashboard, calendar, report, search and export operations as the server's wire documents them.
#include "wire_ops.h"

#include "api/file_save.h"
#include "api/models/calendar.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// A macro, because only literal text can be joined to the string literals around it; AgingRow and
// both totals of agingReport splice it in. The literal before it must end in a blank, or its first
// name fuses with the member ahead. Going by the names, it mixes two splits: d8_14 and d15_30 span
// the same days as d8_30, so adding up all twelve members could count a debt twice. Each is
// optional, so an answer may carry either split. The backslash must stay the last character on its
// line.
#define ORV_WIRE_BUCKETS                                                                                      \
    "not_due?:m today?:m d1_7?:m d8_14?:m d15_30?:m d31_60?:m d61_plus?:m unknown?:m current?:m d8_30?:m "   \
    "d61_90?:m d90_plus?:m"

// Holds the shapes that reportsOps registers. It also uses names it does not define, such as
// @NameAmount, @ReportDay and @AccountRef, so the table does not stand on its own. Watch the two
// forms of months: in YearlyReport and ExpenseAnalysis it is a list of year-months, while in
// YearLine and ExpenseAnalysisRow it is a map from a key to an amount or a cell. ExportJob has an
// id without :i, unlike the numeric ids elsewhere, which fits the export calls passing id.text.
const Record kReportRecords[] = {
    {"ReportAccount", "account:@AccountRef opening:m in:m out:m closing:m shifts?:[@Shift]"},
    {"DailyReport",
     "date:d legacy?:b final?:b accounts:[@ReportAccount] totals:{opening:m in:m out:m closing:m net?:m} "
     "by_operation:[@NameAmount] owner?:{in:m out:m} generated_at?:t label? changed_after_close?:b "
     "by_category?:[@NameAmount]"},
    {"MonthlyReport",
     "month:ym legacy?:b final?:b generated_at?:t opening:{cash:m bank:m total:m} days:[@ReportDay] "
     "by_operation:[@NameAmount] by_category:[@NameAmount] closing:{cash:m bank:m total:m} "
     "debts_end?:{customers?:m customer_advances?:m suppliers?:m payroll?:m} payroll?:{accrued?:m paid?:m} "
     "result:{in:m out:m net:m} label? owner?:{in?:m out?:m}"},
    {"YearLine", "drill?:@Drill masked?:b key label? months:<m> year:m prev_year?:m change_percent?:n"},
    {"YearCategory", "category_id?:i name months:<m> year:m"},
    {"YearlyReport",
     "year:i final?:b generated_at?:t months:[ym] lines:[@YearLine] label? expenses_by_category:[@YearCategory] "
     "debts_end?:<{customers?:m suppliers?:m}> top_customers?:[@NameAmount] top_suppliers?:[@NameAmount] "
     "legacy_months?:[s]"},
    {"FundDepartment", "department_name? gross?:m deductions?:m net?:m paid?:m remaining?:m department_id?:i"},
    {"PayrollFund",
     "year:i months:[@PayrollMonth] totals:{accrued:m advances:m paid:m remaining:m gross?:m deductions?:m "
     "net?:m paid_cash?:m paid_bank?:m} by_department:[@FundDepartment] label?"},
    {"ExpenseCell", "accrued:m paid:m unpaid:m"},
    {"ExpenseAnalysisRow", "category_id?:i category_name? months:<@ExpenseCell> total:@ExpenseCell drill?:@Drill"},
    {"ExpenseAnalysis",
     "months:[ym] rows:[@ExpenseAnalysisRow] totals:{months:<@ExpenseCell> total:@ExpenseCell} final?:b "
     "generated_at?:t"},
    {"AgingRow", "customer:{id?:i name} total:m aging_buckets?:@AgingBuckets " ORV_WIRE_BUCKETS},
    {"StockMaterial", "id?:i code? name? unit? category? type?"},
    {"StockValueRow",
     "id?:i material_id?:i material?:@StockMaterial code? name? unit? category? type? price?:m open_qty?:n "
     "open_sum?:m in_qty?:n in_sum?:m out_qty?:n out_sum?:m close_qty?:n close_sum?:m"},
    {"DashAccount", "account:@AccountRef balance:m shift_open?:b"},
    {"DashTask", "kind count?:i title amount?:m link?:{screen? filter?:<s>}"},
    {"DashShift", "cashbox_id?:i cashbox? opened_at?:t opened_by?:@Ref"},
    {"Dashboard",
     "date?:d as_of?:t series?:[@ReportDay] legacy?:b "
     "money?:{cash?:m bank?:m total?:m accounts?:[@DashAccount]} today?:{in?:m out?:m net?:m count?:i} "
     "customers?:{debt?:m overdue?:m overdue_count?:i aging_buckets?:@AgingBuckets due_today?:m "
     "unknown_due_count?:i} suppliers?:{debt?:m overdue?:m due_today?:m} "
     "payroll?:{month?:ym remaining?:m pay_day?:d pay_deadline?:d due_state?} open_shifts?:[@DashShift] "
     "tasks?:[@DashTask] label?"},
    {"CalendarDay", "date:d incoming:m outgoing:m"},
    {"CalendarItem", "date?:d deadline?:d kind direction amount:m due_state? title ref?:{type? id?:j}"},
    {"CalendarData",
     "days:[@CalendarDay] items:[@CalendarItem] overdue?:{customer?:m supplier?:m salary?:m expense?:m}"},
    {"SearchHit", "id?:i link?:{id?:i screen? customer_id?:i} title subtitle? amount?:m direction?"},
    {"SearchGroup", "type label? items:[@SearchHit]"},
    {"SearchResult", "q? groups:[@SearchGroup]"},
    {"ExportJob", "id status rows?:i file_name? error? report? format? size?:i sha256?"},
};

} // namespace

// Returns the ops for the dashboard, calendar, reports, search and exports. Except for the two
// downloads, each call returns answerView of its answer, so single reports as well as lists yield
// content to compare. The downloads have the contract bytes and hand back a plain Json().
// createExport is the only POST here, and the only call that passes a write key.
std::vector<Op> reportsOps()
{
    // Needed for the @ names in the rows below. The bucket members spliced into the agingReport
    // totals are plain text in the contract and need no record of their own.
    addRecords(kReportRecords);
    // The dashboard date is passed only when full is true; otherwise nullopt leaves the optional
    // date unset. Months reach the client as separate numbers: expenseAnalysis(2025, 1, 2025, 3)
    // asks for January to March 2025. agingReport needs as_of on top of the list query, so id.day
    // is passed in both variants. createExport turns the same listQuery(full) that the list reads
    // use into params through toExportParams(), while its report and format stay money and xlsx.
    return {
        {"dashboard", {"GET", "/v1/accounting/dashboard", "date?:d", "", false, "data:@Dashboard"},
         ORV_WIRE_CALL(return answerView(
                           awaitTask(a.dashboard(full ? std::optional<QDate>(id.day) : std::nullopt)));)},
        {"calendar", {"GET", "/v1/accounting/calendar", "from:d to:d", "", false, "data:@CalendarData"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.calendar(QDate(2025, 3, 1), QDate(2025, 3, 31))));)},
        {"dailyReport", {"GET", "/v1/accounting/reports/daily", "date:d", "", false, "data:@DailyReport"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.dailyReport(id.day)));)},
        {"monthlyReport", {"GET", "/v1/accounting/reports/monthly", "month:ym", "", false, "data:@MonthlyReport"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.monthlyReport(id.year, id.month)));)},
        {"yearlyReport", {"GET", "/v1/accounting/reports/yearly", "year:i", "", false, "data:@YearlyReport"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.yearlyReport(id.year)));)},
        {"payrollFund", {"GET", "/v1/accounting/reports/payroll-fund", "year:i", "", false, "data:@PayrollFund"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.payrollFund(id.year)));)},
        {"expenseAnalysis",
         {"GET", "/v1/accounting/reports/expense-analysis", "from:ym to:ym", "", false, "data:@ExpenseAnalysis"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.expenseAnalysis(2025, 1, 2025, 3)));)},
        {"agingReport",
         {"GET", "/v1/accounting/reports/aging", "$list as_of:d", "", false,
          "data:[@AgingRow] meta:{$page totals?:{total?:m aging_buckets?:@AgingBuckets " ORV_WIRE_BUCKETS "} "
          "page_totals?:{total?:m " ORV_WIRE_BUCKETS "} aging_buckets?:@AgingBuckets}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.agingReport(listQuery(full), id.day)));)},
        {"stockValue",
         {"GET", "/v1/accounting/stock-value", "$list month?:ym filter[all]?", "", false,
          "data:[@StockValueRow] meta:{$page totals?:{open_sum?:m in_sum?:m out_sum?:m close_sum?:m "
          "materials?:i} page_totals?:{open_sum?:m in_sum?:m out_sum?:m close_sum?:m} month? label?}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.stockValue(listQuery(full))));)},
        {"search", {"GET", "/v1/accounting/search", "q", "", false, "data:@SearchResult"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.search(QStringLiteral(" kass "))));)},
        {"createExport", {"POST", "/v1/accounting/exports", "", "report format params:*", true, "data:@ExportJob"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.createExport(QStringLiteral("money"), QStringLiteral("xlsx"),
                                                                  listQuery(full).toExportParams(),
                                                                  testWriteKey(QStringLiteral("k-exp")))));)},
        {"exportStatus", {"GET", "/v1/accounting/exports/{}", "", "", false, "data:@ExportJob"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.exportStatus(id.text)));)},
        {"exportDownload", {"GET", "/v1/accounting/exports/{}/download", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.exportDownload(id.text)); return Json();)},
        {"saveExportDownload", {"GET", "/v1/accounting/exports/{}/download", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.saveExportDownload(id.text, savePath("export.pdf"), FileReaders::Usual));
                       return Json();)},
    };
}

} // namespace orv::test::wire
