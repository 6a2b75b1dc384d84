#include "api/demo/demo_close_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/bank_recon.h"

namespace orv {

QCoro::Task<BankReconciliation> DemoCloseApi::bankReconciliation(AccountRef account, QDate from, QDate to)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<void> DemoCloseApi::approveBankReconciliation(AccountRef account, QString comment, QDate from,
                                                          QString idempotencyKey, QDate to)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
