#pragma once

#include "api/json.h"
#include "api/list_query.h"
#include "api/paged.h"
#include "api/write_key.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

class DecimalNumber;
class Money;
enum class SalaryType;
struct BankAlert;
struct Counterparty;
struct CustomerDraft;
struct EmployeePayRow;
struct InnInfo;
struct ManagerIncomeRow;
struct OutflowConfirmation;
struct SalaryChange;
struct SalarySettings;
struct SupplierDraft;
struct Supply;
struct SupplyConfig;
struct SupplyPriceLine;

// Salary settings and their change requests, the payroll reports paged on the client, bank alerts,
// supply pricing, outflow confirmations, new customers and suppliers, the tax-number lookup, and
// the raw reads of the extras screens.
class OrvExtrasApi
{
public:
    virtual ~OrvExtrasApi() = default;

    virtual QCoro::Task<SalarySettings> salarySettings(qint64 employeeId) = 0;
    // The id of the change request, 0 when the answer carries none. The value is exact: soʻm for
    // monthly and piece, a percent for percent. It travels under the salary type's own key as a
    // decimal text, an amount in whole tiyin as every amount of the contract ("4000000.00"), a
    // percent as written ("12.5").
    virtual QCoro::Task<qint64> requestSalarySettings(qint64 employeeId, SalaryType salaryType,
                                                      DecimalNumber value) = 0;
    virtual QCoro::Task<qint64> requestSalaryBonus(qint64 payrollId, std::optional<Money> bonus,
                                                   std::optional<Money> penalty) = 0;
    // The same two requests under an idempotency key that a form keeps for its life, so a resend
    // after a lost answer cannot file the request twice. Without an own version they send as above.
    virtual QCoro::Task<qint64> sendSalarySettingsRequest(qint64 employeeId, SalaryType salaryType,
                                                          DecimalNumber value, WriteKey idempotencyKey);
    virtual QCoro::Task<qint64> sendSalaryBonusRequest(qint64 payrollId, std::optional<Money> bonus,
                                                       std::optional<Money> penalty, WriteKey idempotencyKey);
    // The server answers these three whole; search and paging happen here.
    virtual QCoro::Task<Paged<SalaryChange>> salaryChanges(ListQuery query) = 0;
    virtual QCoro::Task<Paged<ManagerIncomeRow>> managerIncome(ListQuery query) = 0;
    virtual QCoro::Task<Paged<EmployeePayRow>> employeePay(ListQuery query) = 0;
    // Empty while the server does not offer alerts yet.
    virtual QCoro::Task<std::vector<BankAlert>> bankAlerts() = 0;

    // The fixed configuration (no pricing right) when the server does not offer it or refuses it.
    virtual QCoro::Task<SupplyConfig> supplyConfig() = 0;
    virtual QCoro::Task<Paged<Supply>> supplies(ListQuery query) = 0;
    // The supply's new status; empty when the answer names none.
    virtual QCoro::Task<QString> priceSupply(qint64 supplyId, QList<SupplyPriceLine> lines,
                                             double vatPercent) = 0;

    virtual QCoro::Task<OutflowConfirmation> outflowConfirmation(qint64 id) = 0;
    virtual QCoro::Task<OutflowConfirmation> cancelOutflowConfirmation(qint64 id) = 0;
    virtual QCoro::Task<Counterparty> createCustomer(CustomerDraft draft) = 0;
    virtual QCoro::Task<Counterparty> createSupplier(SupplierDraft draft) = 0;
    // A new supplier under an idempotency key the form keeps until a definite answer, so a send
    // again after a lost answer cannot register the supplier twice.
    virtual QCoro::Task<Counterparty> createSupplierKeyed(SupplierDraft draft, WriteKey idempotencyKey) = 0;
    // Only a text of ASCII digits is looked up; anything else fails with INVALID_INN unsent.
    virtual QCoro::Task<InnInfo> lookupInn(QString inn) = 0;

    // The whole answer object of a GET on one of the extras endpoints (/v1/debtors…,
    // /v1/bonuses/…, /v1/finance/stakeholders…). Any other path fails with INVALID_PATH unsent.
    virtual QCoro::Task<Json> extrasGet(QString path, std::optional<QueryMap> query = std::nullopt) = 0;
};

} // namespace orv
