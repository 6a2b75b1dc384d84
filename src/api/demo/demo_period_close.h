#pragma once

#include "api/json.h"

#include <QDate>

namespace orv {

class DemoFrame;

// The period close of the demo server as other operations read it.

// The state of one business day as the server's JSON: balances, checks and its close versions.
// 422 DATE_IN_FUTURE for a day after today.
Json demoDayJson(const DemoFrame &d, const QDate &day);
// The checks before locking a month; earlier months' open items count too.
Json demoMonthChecks(const DemoFrame &d, int year, int month);

} // namespace orv
