#include "api/demo/demo_payroll_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/debts.h"
#include "api/models/money_drafts.h"
#include "api/models/payroll.h"

namespace orv {

QCoro::Task<std::vector<PayrollMonth>> DemoPayrollApi::payrollMonths(int year)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<PayrollRow>> DemoPayrollApi::payrollMonth(int year, int month, ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<PayrollRow> DemoPayrollApi::paySalary(qint64 salaryId, PayDraft draft, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<PayBatchResult> DemoPayrollApi::payBatch(int year, int month, AccountRef account, QDate date,
                                                     std::optional<PayMethod> method,
                                                     std::vector<PayBatchLine> items, bool preview,
                                                     QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<QByteArray> DemoPayrollApi::payslipPdf(qint64 salaryId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<EmployeeHistory> DemoPayrollApi::employeeHistory(qint64 employeeId, int year)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<CustomerDebt>> DemoPayrollApi::customerDebts(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CustomerDebtDetail> DemoPayrollApi::customerDebt(qint64 customerId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<SupplierDebt>> DemoPayrollApi::supplierDebts(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<SupplierDebtDetail> DemoPayrollApi::supplierDebt(qint64 supplierId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<DebtOrder>> DemoPayrollApi::debtOrders(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<std::vector<DueChange>> DemoPayrollApi::paymentDueHistory(qint64 orderId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<DebtOrder> DemoPayrollApi::changePaymentDue(qint64 orderId, QDate newDueDate,
                                                        QString idempotencyKey, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
