/*
 * Refuses extras operations in the demo: the methods here wait on the demo frame and then throw
 * the frame's notInDemo error, so they return no value and look at none of their arguments. They
 * are coroutines, so the error is held in the returned task and comes out where the caller awaits
 * it, not at the call itself. They share no state beyond the frame that demo() returns.
 */
#include "api/demo/demo_extras_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/accountant.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "api/models/supplies.h"

namespace orv {

QCoro::Task<SalarySettings> DemoExtrasApi::salarySettings(qint64 employeeId)
{
    // The co_await is also what makes this body a coroutine: without it the throw would leave the
    // call directly, before the caller had a task to await. The awaited value is dropped, as
    // nothing is read after it.
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<qint64> DemoExtrasApi::requestSalarySettings(qint64 employeeId, SalaryType salaryType,
                                                         double amount)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<qint64> DemoExtrasApi::requestSalaryBonus(qint64 payrollId, std::optional<Money> bonus,
                                                      std::optional<Money> penalty)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<SalaryChange>> DemoExtrasApi::salaryChanges(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<ManagerIncomeRow>> DemoExtrasApi::managerIncome(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<EmployeePayRow>> DemoExtrasApi::employeePay(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<std::vector<BankAlert>> DemoExtrasApi::bankAlerts()
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<SupplyConfig> DemoExtrasApi::supplyConfig()
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<Supply>> DemoExtrasApi::supplies(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<QString> DemoExtrasApi::priceSupply(qint64 supplyId, QList<SupplyPriceLine> lines,
                                                double vatPercent)
{
    // The lines and the VAT rate are not checked first, so an empty list gets the same refusal as
    // a full one.
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<OutflowConfirmation> DemoExtrasApi::outflowConfirmation(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<OutflowConfirmation> DemoExtrasApi::cancelOutflowConfirmation(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Counterparty> DemoExtrasApi::createCustomer(CustomerDraft draft)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Counterparty> DemoExtrasApi::createSupplier(SupplierDraft draft)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<InnInfo> DemoExtrasApi::lookupInn(QString inn)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Json> DemoExtrasApi::extrasGet(QString path, std::optional<QueryMap> query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
