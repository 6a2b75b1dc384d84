#pragma once

#include "api/models/accounts.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

class QWidget;

namespace orv {

class OrvApi;
struct Services;

// The firm's cashboxes and bank accounts, as the money dialogs offer them.
struct OwnAccounts
{
    std::vector<Account> cashboxes;
    std::vector<Account> banks;
};

// Asks for both lists at once and awaits both, so no request runs on unobserved; the first failure
// is rethrown after both have settled.
QCoro::Task<OwnAccounts> loadOwnAccounts(OrvApi &api);

// Makes an open form read both lists again after every confirmed write that moved cash or bank money,
// and hands them to `apply` (a later read wins; a failed read leaves the figures shown until the next).
// The form keeps its choices and what was typed; only the balances it shows move.
void followOwnAccounts(QWidget *form, Services &services, std::function<void(OwnAccounts)> apply);
// The accounts a form offers, each as `now` has it (its balance, its shift, its waiting difference);
// one that `now` lacks stays as it was, so the offer and the choice never change under the user.
void freshAccounts(std::vector<Account> &shown, const OwnAccounts &now);

} // namespace orv
