#include "api/demo/demo_referral_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/contracts.h"

namespace orv {

QCoro::Task<Paged<ContractRow>> DemoReferralApi::contracts(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<QByteArray> DemoReferralApi::contractPdf(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
