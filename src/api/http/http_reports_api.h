/*
 * Declares the dashboard, period report, stock, search and export calls as coroutines for a
 * concrete client to inherit. Nothing is stored here: the request frame comes through http(),
 * which the composed class must supply. The base is inherited virtually, so a class that reaches
 * it along several paths still holds one copy. Arguments are taken by value, which keeps them
 * alive while a request is pending.
 */
#pragma once

#include "api/orv_reports_api.h"

namespace orv {

class HttpFrame;

// The report, search and export operations over the request frame.
class HttpReportsApi : public virtual OrvReportsApi
{
public:
    QCoro::Task<Dashboard> dashboard(std::optional<QDate> date) override;
    QCoro::Task<CalendarData> calendar(QDate from, QDate to) override;
    QCoro::Task<DailyReport> dailyReport(QDate date) override;
    QCoro::Task<MonthlyReport> monthlyReport(int year, int month) override;
    QCoro::Task<YearlyReport> yearlyReport(int year) override;
    QCoro::Task<PayrollFund> payrollFund(int year) override;
    QCoro::Task<ExpenseAnalysis> expenseAnalysis(int fromYear, int fromMonth, int toYear,
                                                 int toMonth) override;
    QCoro::Task<Paged<AgingRow>> agingReport(ListQuery query, QDate asOf) override;
    QCoro::Task<Paged<StockValueRow>> stockValue(ListQuery query) override;
    QCoro::Task<SearchResult> search(QString text) override;
    QCoro::Task<ExportJob> createExport(QString report, QString format, Json params,
                                        WriteKey idempotencyKey) override;
    QCoro::Task<ExportJob> exportStatus(QString exportId) override;
    QCoro::Task<QByteArray> exportDownload(QString exportId) override;
    QCoro::Task<qint64> saveExportDownload(QString exportId, QString filePath, FileReaders readers) override;

protected:
    // Handed out by reference and not owned here, so the frame has to outlive the tasks still
    // using it.
    virtual HttpFrame &http() = 0;
};

} // namespace orv
