#include "api/demo/demo_close_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/approvals.h"
#include "api/models/bank_recon.h"
#include "api/models/dashboard.h"
#include "api/models/period_close.h"

namespace orv {

QCoro::Task<DashHandovers> DemoCloseApi::dashboardHandovers()
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<PeriodYear> DemoCloseApi::periodYear(int year)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<MonthChecklist> DemoCloseApi::monthChecklist(int year, int month)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<PeriodLockResult> DemoCloseApi::lockMonth(int year, int month, bool acknowledgeWarnings,
                                                      QString idempotencyKey, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<void> DemoCloseApi::requestUnlock(int year, int month, QString idempotencyKey, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<DayClose> DemoCloseApi::periodDay(QDate day)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<DayClose> DemoCloseApi::closeDay(QDate day, bool acknowledgeWarnings,
                                             std::vector<BankObserved> observed, QString comment,
                                             QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<Approval>> DemoCloseApi::approvals(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Approval> DemoCloseApi::approval(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ApprovalsSummary> DemoCloseApi::approvalsSummary()
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ApprovalDecision> DemoCloseApi::decideApproval(qint64 id, bool approve, QString idempotencyKey,
                                                           std::optional<QString> comment)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Approval> DemoCloseApi::cancelApproval(qint64 id, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
