#pragma once

#include "api/json.h"
#include "api/list_query.h"
#include "api/paged.h"
#include "api/write_key.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace orv {

enum class FileReaders;

struct Dashboard;
struct CalendarData;
struct DailyReport;
struct MonthlyReport;
struct YearlyReport;
struct PayrollFund;
struct ExpenseAnalysis;
struct AgingRow;
struct StockValueRow;
struct SearchResult;
struct ExportJob;

// Reports, the global search and server-side exports (create a job, poll it, download the file).
class OrvReportsApi
{
public:
    virtual ~OrvReportsApi() = default;

    // Without a date the server reports today.
    virtual QCoro::Task<Dashboard> dashboard(std::optional<QDate> date) = 0;
    virtual QCoro::Task<CalendarData> calendar(QDate from, QDate to) = 0;
    virtual QCoro::Task<DailyReport> dailyReport(QDate date) = 0;
    virtual QCoro::Task<MonthlyReport> monthlyReport(int year, int month) = 0;
    virtual QCoro::Task<YearlyReport> yearlyReport(int year) = 0;
    virtual QCoro::Task<PayrollFund> payrollFund(int year) = 0;
    // COMING_SOON from a server that does not offer it yet.
    virtual QCoro::Task<ExpenseAnalysis> expenseAnalysis(int fromYear, int fromMonth, int toYear,
                                                         int toMonth) = 0;
    // Debts by age on the reference date.
    virtual QCoro::Task<Paged<AgingRow>> agingReport(ListQuery query, QDate asOf) = 0;
    virtual QCoro::Task<Paged<StockValueRow>> stockValue(ListQuery query) = 0;
    // The text goes as given: trimming and the minimum length are the caller's. COMING_SOON from a
    // server that does not offer it yet.
    virtual QCoro::Task<SearchResult> search(QString text) = 0;

    // `params` is usually a list query's toExportParams().
    virtual QCoro::Task<ExportJob> createExport(QString report, QString format, Json params,
                                                WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<ExportJob> exportStatus(QString exportId) = 0;
    // The file's bytes. Save them under ExportJob::saveName(), never under the server's file name.
    virtual QCoro::Task<QByteArray> exportDownload(QString exportId) = 0;
    // The same file written to filePath whole or not at all, readable by `readers` (what the report
    // holds decides); its size (see file_save.cpp).
    virtual QCoro::Task<qint64> saveExportDownload(QString exportId, QString filePath, FileReaders readers);
};

} // namespace orv
