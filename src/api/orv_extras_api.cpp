/*
 * Default bodies for the two keyed salary requests: each leaves its key unused and awaits the
 * matching plain virtual request, so an implementation that overrides only the plain pair still
 * serves both calls.
 */
#include "api/orv_extras_api.h"

#include "api/models/accountant.h"

namespace orv {

QCoro::Task<qint64> OrvExtrasApi::sendSalarySettingsRequest(qint64 employeeId, SalaryType salaryType,
                                                            DecimalNumber value, WriteKey)
{
    co_return co_await requestSalarySettings(employeeId, salaryType, std::move(value));
}

QCoro::Task<qint64> OrvExtrasApi::sendSalaryBonusRequest(qint64 payrollId, std::optional<Money> bonus,
                                                         std::optional<Money> penalty, WriteKey)
{
    co_return co_await requestSalaryBonus(payrollId, std::move(bonus), std::move(penalty));
}

} // namespace orv
