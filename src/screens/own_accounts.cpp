#include "screens/own_accounts.h"

#include "api/orv_api.h"
#include "api/shift_offer.h"

#include <exception>

namespace orv {

QCoro::Task<OwnAccounts> loadOwnAccounts(OrvApi &api)
{
    auto cashTask = api.cashboxes();
    auto bankTask = api.bankAccounts();
    OwnAccounts accounts;
    std::exception_ptr failure;
    try {
        accounts.cashboxes = co_await std::move(cashTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        accounts.banks = co_await std::move(bankTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // A cashbox without an open shift is one to open a shift at only where the server keeps shifts.
    auto knowing = withShiftsKnown(&api, std::move(accounts.cashboxes));
    accounts.cashboxes = co_await std::move(knowing);
    co_return accounts;
}

} // namespace orv
