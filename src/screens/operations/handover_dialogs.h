#pragma once

#include "api/models/cash_handovers.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace orv {

struct Services;

// Records customer cash an employee took by hand. Gives the created handover; nothing when the form
// was cancelled or the server queued the write for approval (the form has shown that notice).
// `afterHeld` runs when the form was closed while its write is held (the list may have changed).
QCoro::Task<std::optional<CashHandover>> showHandoverRecordDialog(QWidget *context, Services &services,
                                                                  std::function<void()> afterHeld = {});

// Accepts one handover into a cashbox with an open shift, after the cash was counted. Gives the updated
// handover; nothing when the cashboxes could not be loaded (an error toast says why), when the form was
// cancelled or the write went to approval.
QCoro::Task<std::optional<CashHandover>> showHandoverAcceptDialog(QWidget *context, Services &services,
                                                                  CashHandover handover,
                                                                  std::function<void()> afterHeld = {});

} // namespace orv
