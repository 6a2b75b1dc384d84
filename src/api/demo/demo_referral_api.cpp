/*
 * Refuses the referral, reward, customer notification and client calls in the demo: each method is
 * a coroutine that awaits the demo frame's wait() and then throws DemoFrame::notInDemo(). No
 * method reads its arguments or produces a value, so callers meet the outcome as an exception when
 * they await the returned task. The methods share only the frame from demo(), and none passes data
 * to another.
 */
#include "api/demo/demo_referral_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/notifications.h"
#include "api/models/referral.h"

namespace orv {

QCoro::Task<Paged<ReferralRow>> DemoReferralApi::referrals(ListQuery query)
{
    // The co_await also makes this body a coroutine. Without it the throw below would escape from
    // the call itself instead of being stored in the task.
    co_await demo().wait();
    // No co_return is needed, because control cannot run past the throw.
    throw DemoFrame::notInDemo();
}

// Parameters are taken by value so that the coroutine frame keeps its own copies while the task is
// suspended.
QCoro::Task<ReferralRow> DemoReferralApi::reviewReferral(qint64 id, QString action,
                                                         std::optional<qint64> customerId,
                                                         std::optional<QString> note)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<std::vector<ReferralPolicyModel>> DemoReferralApi::referralPolicies()
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReferralPolicyModel> DemoReferralApi::createReferralPolicy(ReferralPolicyDraft draft)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReferralPolicyModel> DemoReferralApi::activateReferralPolicy(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReferralPolicyModel> DemoReferralApi::archiveReferralPolicy(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<ReferralRewardRow>> DemoReferralApi::referralRewards(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReferralRewardRow> DemoReferralApi::referralReward(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

// expectedRevision is not compared with anything, so a stale and a current revision end in the
// same exception.
QCoro::Task<ReferralRewardRow> DemoReferralApi::approveReferralReward(qint64 id, qint64 expectedRevision)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReferralRewardRow> DemoReferralApi::rejectReferralReward(qint64 id, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReferralRewardRow> DemoReferralApi::reverseReferralReward(qint64 id, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReferralRewardRow> DemoReferralApi::recalculateReferralReward(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

// The amount is not parsed and the key is not recorded here; repeating a call with the same
// idempotencyKey throws again.
QCoro::Task<ReferralRewardRow> DemoReferralApi::settleReferralReward(qint64 id, QString accountKey,
                                                                     QString amount, QString comment,
                                                                     QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<CustomerNotificationRow>> DemoReferralApi::customerNotifications(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CustomerNotificationRow> DemoReferralApi::retryCustomerNotification(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

// Callers get the exception, not an empty list, whatever the event or template.
QCoro::Task<std::vector<NotificationPreview>>
DemoReferralApi::previewCustomerNotification(QString event, QString templateText)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CustomerNotificationPolicyModel> DemoReferralApi::customerNotificationPolicy()
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CustomerNotificationPolicyModel> DemoReferralApi::updateCustomerNotificationPolicy(Json changes)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

// Paging is not applied: page 0 and page 3 both end in the throw.
QCoro::Task<Paged<ClientRow>> DemoReferralApi::clients(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
