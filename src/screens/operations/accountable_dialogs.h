#pragma once

#include "api/models/accountable_advances.h"
#include "api/models/accounts.h"
#include "api/models/capabilities.h"
#include "screens/pack/pack_form.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QWidget;

namespace orv {

class OrvApi;
struct Services;

// The accounts an advance can be given from (outgoing) or returned into (incoming): both lists asked
// for at once, then what the capabilities let the user pick. A failure of either is thrown.
QCoro::Task<std::vector<Account>> accountableAccounts(OrvApi *api, Capabilities caps, bool incoming);

// Gives an advance to an employee. The form's result (the new advance, or the pending approval), or
// nothing when the accounts could not be loaded (an error toast says why) or the form was cancelled.
QCoro::Task<std::optional<PackResult<AccountableAdvance>>> showGiveAccountableDialog(QWidget *context,
                                                                                    Services &services);

// Reports receipts against an advance. The updated advance, or nothing (cancelled, held for
// approval, or the categories could not be loaded).
QCoro::Task<std::optional<AccountableAdvance>> showAccountableReportDialog(QWidget *context, Services &services,
                                                                           AccountableAdvance advance);

// Takes unspent money back into an account, or with `reimburse` pays the employee what the firm owes.
// The updated advance, or nothing.
QCoro::Task<std::optional<AccountableAdvance>> showAccountableMoneyDialog(QWidget *context, Services &services,
                                                                          AccountableAdvance advance,
                                                                          bool reimburse = false);

} // namespace orv
