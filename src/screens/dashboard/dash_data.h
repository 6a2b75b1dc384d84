#pragma once

#include "api/models/approvals.h"
#include "api/models/calendar.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/money_record.h"
#include "api/models/period_close.h"
#include "api/paged.h"
#include "money/money.h"
#include "theme/glyphs.h"
#include "widgets/chart_scale.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

// What one dashboard load gathered; drawn as it stands and never changed afterwards.
struct DashData
{
    Dashboard dashboard;
    // Daily totals, oldest first.
    std::vector<FlowPoint> flow;
    // At most eight recent records, transfers left out.
    std::vector<MoneyRecord> recent;
    std::optional<ApprovalsSummary> approvals;
    std::optional<Money> approvalsSum;
    // The sum leaves out amounts: one was hidden, or the list had more rows than were read.
    bool approvalsPartial = false;
    std::optional<DayClose> dayClose;
    std::optional<DashHandovers> handovers;
    // Overdue customer orders, oldest due date first.
    std::vector<CalendarItem> overdue;
    // The optional parts whose call failed (their tiles are left out); names of the operations.
    QStringList failed;
    // Whether the server keeps cash shifts (api/shift_offer.h): without them no shift is missing.
    bool shiftsKept = true;
};

// --- The rules of a load, as plain functions.

std::vector<FlowPoint> flowOfDays(const std::vector<ReportDay> &days);
// The days of the month before and of the month itself, earlier first, at most the last 30.
std::vector<FlowPoint> joinMonthFlows(const std::vector<ReportDay> &earlier, const std::vector<ReportDay> &current);
// Year and month of the month before `day`'s month.
std::pair<int, int> monthBefore(const QDate &day);
// The first eight rows that are no transfer, in the server's order.
std::vector<MoneyRecord> recentOf(const std::vector<MoneyRecord> &rows);
// The count the approvals tile shows: waiting for me when I decide, else my own waiting requests.
qint64 approvalsCount(const ApprovalsSummary &summary);

struct ApprovalsTotal
{
    std::optional<Money> sum;
    bool partial = false;
};
// The sum of the listed amounts. Partial when a row hides its amount, or when the list holds more
// rows than the page that was read: a first page is never presented as the whole.
ApprovalsTotal approvalsTotalOf(const Paged<Approval> &page);

// The day the day-close tile offers: the last flow day before today that moved money, else yesterday.
QDate dayToClose(const std::vector<FlowPoint> &flow, const QDate &today);
// Customer orders that are overdue with something left to pay, earliest first (no date counts as today).
std::vector<CalendarItem> overdueOrders(const std::vector<CalendarItem> &items, const QDate &today);
// Whole days from `date` to `today`; 0 without a date.
qint64 overdueDaysOf(const std::optional<QDateTime> &date, const QDate &today);

// The sparkline values: the last 14 points, in soʻm.
std::vector<double> sparkValues(const std::vector<FlowPoint> &flow, bool incoming);

// The nominative month name, capitalised; none for a month number outside 1..12.
std::optional<QString> monthNameNom(int month);

// --- Layout thresholds of the page.

// Cards per line of a card row: all of them from 900 px, else two.
int cardColumns(int width, int cards);
// Stat tiles per line of the tile row: two from 900 px, else one.
int tileColumns(int width);
// The tasks panel stands beside the flow chart from 980 px.
bool tasksBesideFlow(int width);
// The tasks panel's width when beside the chart: 380 from 1500 px, else 320.
int tasksPanelWidth(int width);

// The badge of a server task kind.
struct TaskStyle
{
    Glyph icon;
    Tone tone;
};
TaskStyle taskStyle(const QString &kind);

// "who" and "days" of the handovers caption: the first two names, the oldest age.
std::pair<QString, qint64> handoversWho(const DashHandovers &handovers);

} // namespace orv
