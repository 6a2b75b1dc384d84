/*
 * Implements the payroll, debt and order contract as coroutines that send requests through a
 * shared frame. The class holds no state of its own; the frame comes from http(), which a more
 * derived class supplies. Virtual inheritance lets that class combine several such families over
 * one shared contract base.
 */
#pragma once

#include "api/orv_payroll_api.h"

namespace orv {

// A forward declaration is enough here because the frame appears below only as a reference.
class HttpFrame;

// The payroll, debt and order operations over the request frame.
class HttpPayrollApi : public virtual OrvPayrollApi
{
public:
    // Parameters are taken by value because a coroutine keeps its own copies, so the caller's
    // temporaries may die while the request is suspended.
    QCoro::Task<std::vector<PayrollMonth>> payrollMonths(int year) override;
    QCoro::Task<Paged<PayrollRow>> payrollMonth(int year, int month, ListQuery query) override;
    // Operations that change money or due dates carry a WriteKey; the reads do not.
    QCoro::Task<PayrollRow> paySalary(qint64 salaryId, PayDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<PayBatchResult> payBatch(int year, int month, AccountRef account, QDate date,
                                         std::optional<PayMethod> method, std::vector<PayBatchLine> items,
                                         bool preview, WriteKey idempotencyKey) override;
    QCoro::Task<QByteArray> payslipPdf(qint64 salaryId) override;
    QCoro::Task<qint64> savePayslipPdf(qint64 salaryId, QString filePath) override;
    QCoro::Task<Paged<Advance>> advances(ListQuery query) override;
    QCoro::Task<Advance> giveAdvance(AdvanceDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<Advance> returnAdvance(qint64 advanceId, PayDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<Advance> voidAdvance(qint64 advanceId, WriteKey idempotencyKey, QString reason) override;
    QCoro::Task<EmployeeHistory> employeeHistory(qint64 employeeId, int year) override;
    QCoro::Task<AttendancePage> attendance(AttendanceQuery query) override;

    QCoro::Task<Paged<CustomerDebt>> customerDebts(ListQuery query) override;
    QCoro::Task<CustomerDebtDetail> customerDebt(qint64 customerId) override;
    QCoro::Task<Paged<SupplierDebt>> supplierDebts(ListQuery query) override;
    QCoro::Task<SupplierDebtDetail> supplierDebt(qint64 supplierId) override;
    QCoro::Task<Paged<DebtOrder>> debtOrders(ListQuery query) override;
    QCoro::Task<std::vector<DueChange>> paymentDueHistory(qint64 orderId) override;
    QCoro::Task<DebtOrder> changePaymentDue(qint64 orderId, QDate newDueDate, WriteKey idempotencyKey,
                                            QString reason) override;

protected:
    // Pure virtual, so this class stays abstract. The reference leaves ownership of the frame with
    // the implementer.
    virtual HttpFrame &http() = 0;
};

} // namespace orv
