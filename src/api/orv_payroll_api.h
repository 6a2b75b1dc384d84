#pragma once

#include "api/list_query.h"
#include "api/paged.h"
#include "api/refs.h"
#include "api/write_key.h"
#include "money/money.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

struct AdvanceDraft;
struct AttendancePage;
struct AttendanceQuery;
struct PayDraft;
struct PayrollMonth;
struct PayrollRow;
struct PayBatchResult;
struct Advance;
struct EmployeeHistory;
struct CustomerDebt;
struct CustomerDebtDetail;
struct SupplierDebt;
struct SupplierDebtDetail;
struct DebtOrder;
struct DueChange;

// One salary of a batch payment request: the payroll row and the amount to pay on it.
struct PayBatchLine
{
    qint64 salaryId = 0;
    Money amount;
};

// Payroll (months, salary payments, payslips, advances, an employee's history) and the debts of
// customers and suppliers with their orders and payment due dates.
class OrvPayrollApi
{
public:
    virtual ~OrvPayrollApi() = default;

    virtual QCoro::Task<std::vector<PayrollMonth>> payrollMonths(int year) = 0;
    // month 1..12.
    virtual QCoro::Task<Paged<PayrollRow>> payrollMonth(int year, int month, ListQuery query) = 0;
    virtual QCoro::Task<PayrollRow> paySalary(qint64 salaryId, PayDraft draft, WriteKey idempotencyKey) = 0;
    // With preview the server only checks the batch and answers what it would do.
    virtual QCoro::Task<PayBatchResult> payBatch(int year, int month, AccountRef account, QDate date,
                                                 std::optional<PayMethod> method,
                                                 std::vector<PayBatchLine> items, bool preview,
                                                 WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<QByteArray> payslipPdf(qint64 salaryId) = 0;
    // The same file written to filePath whole or not at all; its size (see file_save.cpp).
    virtual QCoro::Task<qint64> savePayslipPdf(qint64 salaryId, QString filePath);
    virtual QCoro::Task<Paged<Advance>> advances(ListQuery query) = 0;
    virtual QCoro::Task<Advance> giveAdvance(AdvanceDraft draft, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<Advance> returnAdvance(qint64 advanceId, PayDraft draft, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<Advance> voidAdvance(qint64 advanceId, WriteKey idempotencyKey, QString reason) = 0;
    virtual QCoro::Task<EmployeeHistory> employeeHistory(qint64 employeeId, int year) = 0;
    // Staff arrivals and departures of a span of days, a page at a time, with the span's totals.
    virtual QCoro::Task<AttendancePage> attendance(AttendanceQuery query) = 0;

    virtual QCoro::Task<Paged<CustomerDebt>> customerDebts(ListQuery query) = 0;
    virtual QCoro::Task<CustomerDebtDetail> customerDebt(qint64 customerId) = 0;
    virtual QCoro::Task<Paged<SupplierDebt>> supplierDebts(ListQuery query) = 0;
    virtual QCoro::Task<SupplierDebtDetail> supplierDebt(qint64 supplierId) = 0;
    virtual QCoro::Task<Paged<DebtOrder>> debtOrders(ListQuery query) = 0;
    virtual QCoro::Task<std::vector<DueChange>> paymentDueHistory(qint64 orderId) = 0;
    virtual QCoro::Task<DebtOrder> changePaymentDue(qint64 orderId, QDate newDueDate, WriteKey idempotencyKey,
                                                    QString reason) = 0;
};

} // namespace orv
