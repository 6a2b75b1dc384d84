/*
 * Fetches accounting reports, search results and export files over HTTP. The report methods turn
 * dates, months or years into query text, await one GET and parse the answer, while the two paged
 * lists leave that to the frame. An export runs in steps: createExport starts a job, exportStatus
 * reads its state, and one of the two download methods fetches the result by the same id.
 */
#include "api/http/http_reports_api.h"

#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/models/calendar.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"
#include "money/format.h"

namespace orv {

namespace {

// Prefix shared by the paths built here, so the root changes in one place.
const QString kAccounting = QStringLiteral("/v1/accounting");

QueryMap queryOf(const QString &key, const QString &value)
{
    QueryMap q;
    q.insert(key, value);
    return q;
}

// Builds on the one-pair overload, which keeps the period queries below to a single expression.
QueryMap queryOf(const QString &key1, const QString &value1, const QString &key2, const QString &value2)
{
    QueryMap q = queryOf(key1, value1);
    q.insert(key2, value2);
    return q;
}

// Export ids are text, unlike the numeric ids elsewhere, so they go through pathSegment before
// joining the path. This path reads the job's status, and the download path extends it.
QString exportPath(const QString &exportId)
{
    return kAccounting + QStringLiteral("/exports/") + pathSegment(exportId);
}

QString exportDownloadPath(const QString &exportId)
{
    return exportPath(exportId) + QStringLiteral("/download");
}

} // namespace

QCoro::Task<Dashboard> HttpReportsApi::dashboard(std::optional<QDate> date)
{
    // Left unset when no date is given, so the request carries no "date" parameter at all rather
    // than an empty one.
    std::optional<QueryMap> query;
    if (date)
        query = queryOf(QStringLiteral("date"), Fmt::iso(*date));
    const Json o = co_await http().obj(QStringLiteral("GET"), kAccounting + QStringLiteral("/dashboard"),
                                       ApiCall().withQuery(std::move(query)));
    co_return Dashboard::fromJson(o);
}

QCoro::Task<CalendarData> HttpReportsApi::calendar(QDate from, QDate to)
{
    // Both bounds are sent as given; their order is not checked here.
    const Json o = co_await http().obj(QStringLiteral("GET"), kAccounting + QStringLiteral("/calendar"),
                                       ApiCall().withQuery(queryOf(QStringLiteral("from"), Fmt::iso(from),
                                                                   QStringLiteral("to"), Fmt::iso(to))));
    co_return CalendarData::fromJson(o);
}

QCoro::Task<DailyReport> HttpReportsApi::dailyReport(QDate date)
{
    const Json o = co_await http().obj(QStringLiteral("GET"), kAccounting + QStringLiteral("/reports/daily"),
                                       ApiCall().withQuery(queryOf(QStringLiteral("date"), Fmt::iso(date))));
    co_return DailyReport::fromJson(o);
}

QCoro::Task<MonthlyReport> HttpReportsApi::monthlyReport(int year, int month)
{
    // Year and month travel as one "month" value, unlike the yearly reports, which send a bare
    // "year". The month's range is not checked before the request.
    const Json o = co_await http().obj(
        QStringLiteral("GET"), kAccounting + QStringLiteral("/reports/monthly"),
        ApiCall().withQuery(queryOf(QStringLiteral("month"), Fmt::isoMonth(year, month))));
    co_return MonthlyReport::fromJson(o);
}

QCoro::Task<YearlyReport> HttpReportsApi::yearlyReport(int year)
{
    // The year is sent as plain digits: 2025 becomes year=2025.
    const Json o =
        co_await http().obj(QStringLiteral("GET"), kAccounting + QStringLiteral("/reports/yearly"),
                            ApiCall().withQuery(queryOf(QStringLiteral("year"), QString::number(year))));
    co_return YearlyReport::fromJson(o);
}

QCoro::Task<PayrollFund> HttpReportsApi::payrollFund(int year)
{
    const Json o =
        co_await http().obj(QStringLiteral("GET"), kAccounting + QStringLiteral("/reports/payroll-fund"),
                            ApiCall().withQuery(queryOf(QStringLiteral("year"), QString::number(year))));
    co_return PayrollFund::fromJson(o);
}

QCoro::Task<ExpenseAnalysis> HttpReportsApi::expenseAnalysis(int fromYear, int fromMonth, int toYear,
                                                             int toMonth)
{
    // Takes whole months as bounds, so no days are sent.
    const Json o =
        co_await http().obj(QStringLiteral("GET"), kAccounting + QStringLiteral("/reports/expense-analysis"),
                            ApiCall()
                                .withQuery(queryOf(QStringLiteral("from"), Fmt::isoMonth(fromYear, fromMonth),
                                                   QStringLiteral("to"), Fmt::isoMonth(toYear, toMonth)))
                                .withSoon());
    co_return ExpenseAnalysis::fromJson(o);
}

QCoro::Task<Paged<AgingRow>> HttpReportsApi::agingReport(ListQuery query, QDate asOf)
{
    // The reference date is the caller's argument: an "as_of" left in the parameters gives way to it.
    OrderedMap<QString> params = query.params;
    params.insert(QStringLiteral("as_of"), Fmt::iso(asOf));
    // setParams receives a whole map, which is why params starts as a copy of the query's own.
    // Starting from an empty map would lose the caller's other filters. copyWith then carries over
    // the rest of the query.
    ListQuery::Changes changes;
    changes.setParams(std::move(params));
    co_return co_await http().page(kAccounting + QStringLiteral("/reports/aging"), query.copyWith(changes),
                                   &AgingRow::fromJson);
}

QCoro::Task<Paged<StockValueRow>> HttpReportsApi::stockValue(ListQuery query)
{
    co_return co_await http().page(kAccounting + QStringLiteral("/stock-value"), std::move(query),
                                   &StockValueRow::fromJson);
}

QCoro::Task<SearchResult> HttpReportsApi::search(QString text)
{
    // The text is sent as typed, without trimming or a minimum length, so the caller decides when
    // a search is worth sending.
    const Json o =
        co_await http().obj(QStringLiteral("GET"), kAccounting + QStringLiteral("/search"),
                            ApiCall().withQuery(queryOf(QStringLiteral("q"), std::move(text))).withSoon());
    co_return SearchResult::fromJson(o);
}

// Starts an export and returns the job, not the file. The caller needs the job's id for the status
// and download calls. The params go out as given, under their own key.
QCoro::Task<ExportJob> HttpReportsApi::createExport(QString report, QString format, Json params,
                                                    WriteKey idempotencyKey)
{
    Json body = Json::object();
    body["report"] = report.toStdString();
    body["format"] = format.toStdString();
    body["params"] = std::move(params);
    const Json o = co_await http().obj(QStringLiteral("POST"), kAccounting + QStringLiteral("/exports"),
                                       ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    co_return ExportJob::fromJson(o);
}

QCoro::Task<ExportJob> HttpReportsApi::exportStatus(QString exportId)
{
    // Reads the state once; repeating the call until the job is done is up to the caller.
    const Json o = co_await http().obj(QStringLiteral("GET"), exportPath(exportId));
    co_return ExportJob::fromJson(o);
}

QCoro::Task<QByteArray> HttpReportsApi::exportDownload(QString exportId)
{
    // Holds the whole file in memory, so large exports are better served by saveExportDownload.
    co_return co_await http().bytes(exportDownloadPath(exportId));
}

QCoro::Task<qint64> HttpReportsApi::saveExportDownload(QString exportId, QString filePath,
                                                       FileReaders readers)
{
    // The caller chooses the readers setting here, while the PDF saves for acts and contracts fix
    // it to Usual.
    co_return co_await http().download(exportDownloadPath(exportId), std::move(filePath), readers);
}

} // namespace orv
