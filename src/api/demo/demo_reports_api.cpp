/*
 * Answers each report request of the demo the same way: it waits on the demo frame and then throws
 * the error built by DemoFrame::notInDemo. The arguments are not read and no report is computed.
 * The methods are coroutines, so the error is kept in the returned task and reaches the caller
 * when that task is awaited.
 */
#include "api/demo/demo_reports_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/calendar.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"

namespace orv {

QCoro::Task<Dashboard> DemoReportsApi::dashboard(std::optional<QDate> date)
{
    // The wait comes before the refusal. It is also what makes the body a coroutine: without a
    // co_await or co_return the throw would leave the call directly.
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CalendarData> DemoReportsApi::calendar(QDate from, QDate to)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<DailyReport> DemoReportsApi::dailyReport(QDate date)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<MonthlyReport> DemoReportsApi::monthlyReport(int year, int month)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<YearlyReport> DemoReportsApi::yearlyReport(int year)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<PayrollFund> DemoReportsApi::payrollFund(int year)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ExpenseAnalysis> DemoReportsApi::expenseAnalysis(int fromYear, int fromMonth, int toYear,
                                                             int toMonth)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<AgingRow>> DemoReportsApi::agingReport(ListQuery query, QDate asOf)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<StockValueRow>> DemoReportsApi::stockValue(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
