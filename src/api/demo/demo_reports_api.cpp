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

QCoro::Task<SearchResult> DemoReportsApi::search(QString text)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ExportJob> DemoReportsApi::createExport(QString report, QString format, Json params,
                                                    QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ExportJob> DemoReportsApi::exportStatus(QString exportId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<QByteArray> DemoReportsApi::exportDownload(QString exportId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
