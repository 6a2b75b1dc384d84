#pragma once

#include "api/orv_extras_api.h"

namespace orv {

class HttpFrame;

// The payroll-settings, supplies, outflow and extras operations of the live client, on the request
// frame of HttpOrvApi.
class HttpExtrasApi : public virtual OrvExtrasApi
{
public:
    QCoro::Task<SalarySettings> salarySettings(qint64 employeeId) override;
    QCoro::Task<qint64> requestSalarySettings(qint64 employeeId, SalaryType salaryType,
                                              DecimalNumber value) override;
    QCoro::Task<qint64> requestSalaryBonus(qint64 payrollId, std::optional<Money> bonus,
                                           std::optional<Money> penalty) override;
    QCoro::Task<qint64> sendSalarySettingsRequest(qint64 employeeId, SalaryType salaryType,
                                                  DecimalNumber value, WriteKey idempotencyKey) override;
    QCoro::Task<qint64> sendSalaryBonusRequest(qint64 payrollId, std::optional<Money> bonus,
                                               std::optional<Money> penalty,
                                               WriteKey idempotencyKey) override;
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

    // The default repeats the contract's, so a call through this type reads the same.
    QCoro::Task<Json> extrasGet(QString path, std::optional<QueryMap> query = std::nullopt) override;

    // The paths extrasGet accepts: one of the extras endpoint families, each segment made of
    // letters, digits, "-" and "_" only (so no dot segments, escapes, queries or other hosts).
    static bool isExtrasPath(const QString &path);
    // A tax number as the lookup accepts it: one or more ASCII digits, nothing else.
    static bool isInnText(const QString &inn);

protected:
    virtual HttpFrame &http() = 0;

private:
    // The two requests with or without a key: the keyless form sends no key header at all.
    QCoro::Task<qint64> postSalarySettings(qint64 employeeId, SalaryType salaryType, DecimalNumber value,
                                           std::optional<WriteKey> idempotencyKey);
    QCoro::Task<qint64> postSalaryBonus(qint64 payrollId, std::optional<Money> bonus,
                                        std::optional<Money> penalty, std::optional<WriteKey> idempotencyKey);
};

} // namespace orv
