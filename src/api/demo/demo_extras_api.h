/*
 * Declares the demo's side of the extras interface as overrides that each return a task to be
 * awaited. The class holds no data of its own: its methods reach the shared books and state
 * through demo(), which the concrete class has to supply. Inheritance from the interface is
 * virtual, so a class that joins several such parts still has one OrvExtrasApi base.
 */
#pragma once

#include "api/orv_extras_api.h"

namespace orv {

// A forward declaration is enough, since the header only names a reference to the frame; sources
// that use it include its full header.
class DemoFrame;

// Salary settings and the accountant's reports, supplies and their pricing, new customers and
// suppliers with the tax-number lookup, outflow confirmations and the extras reads of the demo server.
class DemoExtrasApi : public virtual OrvExtrasApi
{
public:
    QCoro::Task<SalarySettings> salarySettings(qint64 employeeId) override;
    QCoro::Task<qint64> requestSalarySettings(qint64 employeeId, SalaryType salaryType,
                                              DecimalNumber value) override;
    QCoro::Task<qint64> requestSalaryBonus(qint64 payrollId, std::optional<Money> bonus,
                                           std::optional<Money> penalty) override;
    QCoro::Task<Paged<SalaryChange>> salaryChanges(ListQuery query) override;
    QCoro::Task<Paged<ManagerIncomeRow>> managerIncome(ListQuery query) override;
    QCoro::Task<Paged<EmployeePayRow>> employeePay(ListQuery query) override;
    QCoro::Task<std::vector<BankAlert>> bankAlerts() override;
    QCoro::Task<SupplyConfig> supplyConfig() override;
    QCoro::Task<Paged<Supply>> supplies(ListQuery query) override;
    QCoro::Task<QString> priceSupply(qint64 supplyId, QList<SupplyPriceLine> lines,
                                     double vatPercent) override;
    QCoro::Task<OutflowConfirmation> outflowConfirmation(qint64 id) override;
    QCoro::Task<OutflowConfirmation> cancelOutflowConfirmation(qint64 id) override;
    QCoro::Task<Counterparty> createCustomer(CustomerDraft draft) override;
    QCoro::Task<Counterparty> createSupplier(SupplierDraft draft) override;
    QCoro::Task<Counterparty> createSupplierKeyed(SupplierDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<InnInfo> lookupInn(QString inn) override;
    QCoro::Task<Json> extrasGet(QString path, std::optional<QueryMap> query = std::nullopt) override;

protected:
    // Pure virtual, so this class cannot be created on its own.
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
