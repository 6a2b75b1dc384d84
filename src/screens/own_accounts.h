#pragma once

#include "api/models/accounts.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace orv {

class OrvApi;

// The firm's cashboxes and bank accounts, as the money dialogs offer them.
struct OwnAccounts
{
    std::vector<Account> cashboxes;
    std::vector<Account> banks;
};

// Asks for both lists at once and awaits both, so no request runs on unobserved; the first failure
// is rethrown after both have settled.
QCoro::Task<OwnAccounts> loadOwnAccounts(OrvApi &api);

} // namespace orv
