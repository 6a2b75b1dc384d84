#pragma once

#include "api/json.h"
#include "api/models/cash_reports.h"
#include "api/models/status_enums.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// An account on the dashboard with its balance.
struct DashAccount
{
    AccountRef account;
    Money balance;
    bool shiftOpen = false;
    // A cashbox's counted differences that still wait for approval: the box holds them, the balance
    // not yet ("pending_diff", as the cashbox list carries it; zero when missing).
    Money pendingDiff;
};

// A piece of work the server puts on the dashboard, with the shell section that does it.
struct DashTask
{
    QString kind;
    qint64 count = 0;
    QString title;
    std::optional<Money> amount;
    // A section id of the shell, opened with `filter` as a one-shot filter.
    QString screen;
    OrderedMap<QString> filter;

    static DashTask fromJson(const Json &json);
};

// An open cash shift; only the number of them is shown.
struct DashShift
{
};

// The firm's money position on a day, today's flows, debts, the salary run, open shifts, tasks and
// a series of daily totals.
struct Dashboard
{
    QDateTime date;
    std::optional<QDateTime> asOf;
    std::vector<ReportDay> series;
    // Figures from before the accounting start, not yet confirmed by opening balances.
    bool legacy = false;
    std::optional<Money> cash;
    std::optional<Money> bank;
    std::optional<Money> total;
    std::vector<DashAccount> accounts;
    std::optional<Money> todayIn;
    std::optional<Money> todayOut;
    std::optional<Money> customersDebt;
    std::optional<Money> customersOverdue;
    qint64 overdueCount = 0;
    std::optional<OrderedMap<Money>> agingBuckets;
    std::optional<Money> suppliersDebt;
    std::optional<Money> suppliersOverdue;
    std::optional<Money> suppliersDueToday;
    // The month number (1..12 as sent, unchecked); none without a payroll block.
    std::optional<int> payrollMonth;
    std::optional<Money> payrollRemaining;
    std::optional<QDateTime> payDay;
    std::optional<QDateTime> payDeadline;
    DueState payrollDueState = DueState::Unknown;
    std::vector<DashShift> openShifts;
    std::vector<DashTask> tasks;

    // A missing date is the current time (Clock). Amounts read and dropped still fail when unreadable.
    static Dashboard fromJson(const Json &json);
};

// One employee's cash waiting to be handed over to a cash desk.
struct DashHandoverRow
{
    QString name;
    Money amount;
    qint64 count = 0;
    // The age in days of the employee's oldest waiting handover.
    qint64 maxAgeDays = 0;
};

// Pending cash handovers: recorded, not yet accepted at a cash desk.
struct DashHandovers
{
    Money totalPending;
    qint64 countPending = 0;
    std::vector<DashHandoverRow> byEmployee;

    static DashHandovers fromJson(const Json &json);
};

} // namespace orv
