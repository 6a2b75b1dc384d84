#pragma once

#include "screens/dashboard/dash_data.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>

namespace orv {

class OrvApi;
class ShellController;
struct Capabilities;

// One dashboard load. Every call the page needs starts at once and each is awaited in turn (so a
// failure of one never drops another): the dashboard and the recent records, the approvals summary
// and its first page, the handovers summary, the day to close (asked for yesterday, the usual
// candidate), and the overdue orders. Only what depends on an answer waits for it: the monthly
// reports when the dashboard has no series, a day to close other than yesterday, and a list of
// the other scope when the summary disagrees with the capabilities. A failing dashboard fails the
// load after all calls ended; every other failure leaves its part out and is named in `failed`.
// The approvals summary goes to the shell as it arrives.
QCoro::Task<DashData> loadDashData(OrvApi *api, Capabilities caps, QDate today, QPointer<ShellController> shell);

} // namespace orv
