/*
 * Answers the demo's calls on accountable advances and cash handovers with one refusal: each
 * method awaits the frame's wait, then throws the error from DemoFrame::notInDemo. No argument is
 * read and no state is written here. The co_await also makes each body a coroutine, so the error
 * reaches the caller through the awaited task instead of escaping from the call itself.
 */
#include "api/demo/demo_ops_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/f2g_advances.h"

namespace orv {

QCoro::Task<Paged<AccountableAdvance>> DemoOpsApi::accountableAdvances(ListQuery query)
{
    // The wait runs first, so if it throws, the caller sees that error and not the refusal.
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<AccountableAdvance> DemoOpsApi::accountableAdvance(qint64 id)
{
    // Control always leaves by an exception, so no co_return is needed although the task promises
    // a value.
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<AccountableAdvance> DemoOpsApi::giveAccountable(AccountableDraft draft, QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<AccountableAdvance>
DemoOpsApi::reportAccountable(qint64 id, std::vector<AccountableReportItem> items, QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<AccountableAdvance> DemoOpsApi::returnAccountable(qint64 id, AccountRef account, Money amount,
                                                              QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<AccountableAdvance> DemoOpsApi::reimburseAccountable(qint64 id, AccountRef account, Money amount,
                                                                 QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<AccountableAdvance> DemoOpsApi::voidAccountableItem(qint64 id, qint64 itemId, QString key,
                                                                QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<CashHandover>> DemoOpsApi::cashHandovers(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CashHandover> DemoOpsApi::createHandover(HandoverDraft draft, QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CashHandover> DemoOpsApi::acceptHandover(qint64 id, qint64 cashboxId, Money countedAmount,
                                                     QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CashHandover> DemoOpsApi::rejectHandover(qint64 id, QString key, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
