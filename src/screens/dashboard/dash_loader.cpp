#include "screens/dashboard/dash_loader.h"

#include "session/pack_caps.h"

#include "api/list_query.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "api/shift_offer.h"
#include "shell/shell_controller.h"

#include <exception>
#include <optional>

namespace orv {

namespace {

ListQuery approvalsQueryFor(bool canDecide)
{
    ListQuery q(1, 100);
    q.filters.insert(QStringLiteral("scope"), canDecide ? QStringLiteral("to_me") : QStringLiteral("mine"));
    q.filters.insert(QStringLiteral("status"), QStringLiteral("pending"));
    return q;
}

// Awaits an optional call; none for a call not made or one that failed (its name goes to `failed`).
template<class T>
QCoro::Task<std::optional<T>> settled(std::optional<QCoro::Task<T>> task, QString name, QStringList *failed)
{
    if (!task)
        co_return std::nullopt;
    try {
        T value = co_await std::move(*task);
        co_return std::optional<T>(std::move(value));
    } catch (...) {
        failed->append(name);
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<DashData> loadDashData(OrvApi *api, Capabilities caps, QDate today, QPointer<ShellController> shell)
{
    const bool withApprovals = caps.enabled(QStringLiteral("approvals"));
    const bool withHandovers = PackCaps::handoversOn(caps);
    const bool withClose = caps.enabled(QStringLiteral("period_close"));
    const bool withCalendar = caps.enabled(QStringLiteral("calendar"));
    const bool withReports = caps.enabled(QStringLiteral("reports"));

    // The reads that need no other answer start together: one after another the page would wait for
    // the sum of their answers, and each of them is a plain read the server answers on its own. What
    // depends on an answer waits for it and is asked only when the answer calls for it: the approvals
    // list only with something pending, the monthly reports only without a series, one period day,
    // the one the flow names.
    QCoro::Task<Dashboard> dashTask = api->dashboard(today);
    ListQuery moneyQuery(1, 25);
    moneyQuery.from = today.addDays(-30);
    moneyQuery.to = today;
    std::optional<QCoro::Task<Paged<MoneyRecord>>> moneyTask(api->money(moneyQuery));
    std::optional<QCoro::Task<ApprovalsSummary>> summaryTask;
    if (withApprovals)
        summaryTask.emplace(api->approvalsSummary());
    std::optional<QCoro::Task<DashHandovers>> handoversTask;
    if (withHandovers)
        handoversTask.emplace(api->dashboardHandovers());
    std::optional<QCoro::Task<CalendarData>> calendarTask;
    if (withCalendar)
        calendarTask.emplace(api->calendar(today.addDays(-730), today.addDays(-1)));

    DashData data;
    std::exception_ptr dashFailure;
    try {
        data.dashboard = co_await std::move(dashTask);
    } catch (...) {
        dashFailure = std::current_exception();
    }
    std::optional<Paged<MoneyRecord>> moneyPage =
        co_await settled(std::move(moneyTask), QStringLiteral("money"), &data.failed);
    std::optional<ApprovalsSummary> summary =
        co_await settled(std::move(summaryTask), QStringLiteral("approvalsSummary"), &data.failed);
    if (dashFailure) {
        // Nothing is left running behind a failed load.
        co_await settled(std::move(handoversTask), QStringLiteral("dashboardHandovers"), &data.failed);
        co_await settled(std::move(calendarTask), QStringLiteral("calendar"), &data.failed);
        std::rethrow_exception(dashFailure);
    }

    data.flow = flowOfDays(data.dashboard.series);
    // No shift open: asked once whether the server keeps shifts at all.
    if (data.dashboard.openShifts.empty())
        for (const DashAccount &a : data.dashboard.accounts)
            if (a.account.type == AccountType::Cashbox) {
                auto learning = learnShifts(api, a.account.id);
                co_await std::move(learning);
                break;
            }
    data.shiftsKept = api->keepsShifts().value_or(true);
    if (moneyPage)
        data.recent = recentOf(moneyPage->rows);

    std::optional<QCoro::Task<Paged<Approval>>> listTask;
    if (summary && approvalsCount(*summary) > 0)
        listTask.emplace(api->approvals(approvalsQueryFor(summary->canDecide)));
    std::optional<QCoro::Task<MonthlyReport>> earlierTask, currentTask;
    const bool askMonths = data.flow.empty() && withReports;
    if (askMonths) {
        const auto [year, month] = monthBefore(today);
        earlierTask.emplace(api->monthlyReport(year, month));
        currentTask.emplace(api->monthlyReport(today.year(), today.month()));
    }
    std::optional<MonthlyReport> earlier =
        co_await settled(std::move(earlierTask), QStringLiteral("monthlyReport"), &data.failed);
    std::optional<MonthlyReport> current =
        co_await settled(std::move(currentTask), QStringLiteral("monthlyReport"), &data.failed);
    if (askMonths)
        data.flow = joinMonthFlows(earlier ? earlier->days : std::vector<ReportDay>(),
                                   current ? current->days : std::vector<ReportDay>());

    std::optional<QCoro::Task<DayClose>> dayTask;
    if (withClose)
        dayTask.emplace(api->periodDay(dayToClose(data.flow, today)));
    std::optional<Paged<Approval>> approvalsPage =
        co_await settled(std::move(listTask), QStringLiteral("approvals"), &data.failed);
    data.handovers =
        co_await settled(std::move(handoversTask), QStringLiteral("dashboardHandovers"), &data.failed);
    std::optional<DayClose> day =
        co_await settled(std::move(dayTask), QStringLiteral("periodDay"), &data.failed);
    std::optional<CalendarData> calendar =
        co_await settled(std::move(calendarTask), QStringLiteral("calendar"), &data.failed);

    if (summary) {
        data.approvals = summary;
        if (shell)
            shell->setApprovals(summary);
        if (approvalsCount(*summary) > 0 && approvalsPage) {
            const ApprovalsTotal total = approvalsTotalOf(*approvalsPage);
            data.approvalsSum = total.sum;
            data.approvalsPartial = total.partial;
        }
    }
    if (day && !day->locked())
        data.dayClose = std::move(day);
    if (calendar)
        data.overdue = overdueOrders(calendar->items, today);
    co_return data;
}

} // namespace orv
