#pragma once

#include "api/models/accounts.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace orv {

class OrvApi;
class ApiError;

// Cash shifts (their list, opening and closing) are this client's own operations: a server of the
// documented wire alone answers 404 for them, keeps no shifts and books cash without one. The answer
// that tells it: a 404 that names no record of its own (the route is not there).
bool shiftsNotOffered(const ApiError &error);

// Asks the server once per API object, with a cashbox that has no open shift, whether it keeps shifts
// (OrvApi::keepsShifts); a failure other than the 404 of a missing route leaves it unknown.
QCoro::Task<> learnShifts(OrvApi *api, qint64 closedCashboxId);

// The cashboxes with what is known of the server's shifts set on each (Account::shiftsKept). While
// it is unknown and a cashbox has no open shift (the one case where it matters), the first such
// cashbox's shift list is asked once per API object; any other failure of that question leaves it
// unknown, and the cashboxes count as keeping shifts.
QCoro::Task<std::vector<Account>> withShiftsKnown(OrvApi *api, std::vector<Account> cashboxes);

} // namespace orv
