/*
 * Reads the firm's cash and bank accounts and keeps an open form's copy of them current. A change
 * in either book starts a fresh load, whose result goes to the form's callback; the merge at the
 * end can then update the offered accounts in place.
 */
#include "screens/own_accounts.h"

#include "api/orv_api.h"
#include "api/shift_offer.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "widgets/book_watch.h"
#include "widgets/load_runner.h"

#include <QWidget>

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
        // When both requests fail, the cashbox error is the one rethrown and the bank error is
        // dropped.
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

void followOwnAccounts(QWidget *form, Services &services, std::function<void(OwnAccounts)> apply)
{
    // The callback shares ownership of this one runner, so successive reads go through the same
    // object and a later one can supersede an earlier.
    auto loads = std::make_shared<LoadRunner>(form);
    OrvApi *api = services.api;
    followBooks(form, kitEnvOf(services), Books(Book::Cash) | Book::Bank, [loads, api, apply] {
        spawn(loads->run([api] { return loadOwnAccounts(*api); }, apply, [](const std::exception_ptr &) {}),
              "accounts read again");
    });
}

void freshAccounts(std::vector<Account> &shown, const OwnAccounts &now)
{
    // Matching is by key across both lists and overwrites the whole account; nothing is added,
    // removed or reordered, so three shown accounts stay three even if `now` holds five.
    for (Account &a : shown)
        for (const std::vector<Account> *list : {&now.cashboxes, &now.banks})
            for (const Account &fresh : *list)
                if (fresh.ref.key() == a.ref.key())
                    a = fresh;
}

} // namespace orv
