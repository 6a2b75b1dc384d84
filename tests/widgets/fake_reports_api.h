/*
 * Plays the server's part in export tests: a test fills in jobs, bytes, errors and hooks, and
 * reads back the counters and the last request. The three export calls keep one order: count the
 * call, run the hook, throw the scripted error if there is one, then answer. Create and status
 * draw from one shared script, so the order of requests decides which job each one gets.
 */
#pragma once

#include "api/api_error.h"
#include "api/models/search_export.h"
#include "api/orv_reports_api.h"
#include "api/write_key_wire.h"

#include <QCoroTask>

#include <deque>
#include <functional>
#include <stdexcept>

namespace orv::test {

// The reports family with scripted exports: createExport answers the first job, every exportStatus the
// next one (the last one again when the script runs out), exportDownload the bytes. Hooks run inside a
// call, before it answers (to press Close while a request is out). Every other operation fails.
class FakeReportsApi final : public OrvReportsApi
{
public:
    std::deque<ExportJob> jobs;
    QByteArray bytes = "col1;col2\n1;2\n";
    // Errors stay in force until they are reset. They are thrown before next() is called, so a
    // failing request uses up no job.
    std::optional<ApiError> createError;
    std::optional<ApiError> statusError;
    std::optional<ApiError> downloadError;
    // Hooks run before the errors and the answer are looked at, so a hook can still change them
    // for the same call.
    std::function<void()> onCreate;
    std::function<void()> onStatus;
    std::function<void()> onDownload;

    int creates = 0;
    int statuses = 0;
    int downloads = 0;
    QString lastReport;
    QString lastFormat;
    QString lastKey;
    Json lastParams;

    static ExportJob job(ExportStatus status, std::optional<qint64> rows = std::nullopt, QString fileName = {},
                         QString error = {})
    {
        ExportJob j;
        j.id = QStringLiteral("exp-1");
        j.status = status;
        j.rows = rows;
        j.fileName = std::move(fileName);
        j.error = std::move(error);
        return j;
    }

    QCoro::Task<ExportJob> createExport(QString report, QString format, Json params, WriteKey key) override
    {
        ++creates;
        lastReport = report;
        lastFormat = format;
        lastParams = params;
        lastKey = wireText(key);
        if (onCreate)
            onCreate();
        if (createError)
            throw *createError;
        co_return next();
    }
    QCoro::Task<ExportJob> exportStatus(QString) override
    {
        ++statuses;
        if (onStatus)
            onStatus();
        if (statusError)
            throw *statusError;
        co_return next();
    }
    QCoro::Task<QByteArray> exportDownload(QString) override
    {
        ++downloads;
        if (onDownload)
            onDownload();
        if (downloadError)
            throw *downloadError;
        co_return QByteArray(bytes); // a copy: QCoro 0.8 moves from a returned lvalue
    }

    // There is no co_return here, so these are plain functions: the exception leaves the call
    // itself and is not held in a task.
    QCoro::Task<Dashboard> dashboard(std::optional<QDate>) override { throw unused(); }
    QCoro::Task<CalendarData> calendar(QDate, QDate) override { throw unused(); }
    QCoro::Task<DailyReport> dailyReport(QDate) override { throw unused(); }
    QCoro::Task<MonthlyReport> monthlyReport(int, int) override { throw unused(); }
    QCoro::Task<YearlyReport> yearlyReport(int) override { throw unused(); }
    QCoro::Task<PayrollFund> payrollFund(int) override { throw unused(); }
    QCoro::Task<ExpenseAnalysis> expenseAnalysis(int, int, int, int) override { throw unused(); }
    QCoro::Task<Paged<AgingRow>> agingReport(ListQuery, QDate) override { throw unused(); }
    QCoro::Task<Paged<StockValueRow>> stockValue(ListQuery) override { throw unused(); }
    QCoro::Task<SearchResult> search(QString) override { throw unused(); }

private:
    static std::logic_error unused() { return std::logic_error("not part of the fake"); }

    ExportJob next()
    {
        // With no script the job never finishes, so a caller goes on polling until its own limit.
        if (jobs.empty())
            return job(ExportStatus::Running);
        ExportJob j = jobs.front();
        // With Queued and Done in the script the calls get Queued, Done, Done and so on.
        if (jobs.size() > 1)
            jobs.pop_front();
        return j;
    }
};

} // namespace orv::test
