/*
 * Declares the HTTP side of the referral contract, together with customer notifications, contracts
 * and clients. The methods are coroutines that run over the frame returned by http() and give back
 * parsed models or PDF data. The class keeps no data, so calls share nothing but that frame.
 * Virtual inheritance lets a client combine this family with others.
 */
#pragma once

#include "api/orv_referral_api.h"

namespace orv {

// The name is enough for the reference returned below, so the frame's header is not needed here.
class HttpFrame;

// The referral, notification, contract and client operations of the live client, on the request
// frame of HttpOrvApi.
class HttpReferralApi : public virtual OrvReferralApi
{
public:
    QCoro::Task<Paged<ReferralRow>> referrals(ListQuery query) override;
    // The defaults repeat the contract's, so a call through this type reads the same.
    QCoro::Task<ReferralRow> reviewReferral(qint64 id, QString action,
                                            std::optional<qint64> customerId = std::nullopt,
                                            std::optional<QString> note = std::nullopt) override;
    // Returns a plain vector rather than a page, so the caller gets no paging information.
    QCoro::Task<std::vector<ReferralPolicyModel>> referralPolicies() override;
    QCoro::Task<ReferralPolicyModel> createReferralPolicy(ReferralPolicyDraft draft) override;
    QCoro::Task<ReferralPolicyModel> activateReferralPolicy(qint64 id) override;
    QCoro::Task<ReferralPolicyModel> archiveReferralPolicy(qint64 id) override;

    QCoro::Task<Paged<ReferralRewardRow>> referralRewards(ListQuery query) override;
    QCoro::Task<ReferralRewardRow> referralReward(qint64 id) override;
    // Needs the revision of the row being approved, so load the reward first.
    QCoro::Task<ReferralRewardRow> approveReferralReward(qint64 id, qint64 expectedRevision) override;
    QCoro::Task<ReferralRewardRow> rejectReferralReward(qint64 id, QString reason) override;
    QCoro::Task<ReferralRewardRow> reverseReferralReward(qint64 id, QString reason) override;
    QCoro::Task<ReferralRewardRow> recalculateReferralReward(qint64 id) override;
    // The amount is text and is sent as given. Only this method here takes a WriteKey.
    QCoro::Task<ReferralRewardRow> settleReferralReward(qint64 id, QString accountKey, QString amount,
                                                        QString comment, WriteKey idempotencyKey) override;

    QCoro::Task<Paged<CustomerNotificationRow>> customerNotifications(ListQuery query) override;
    // Makes two requests: the retry, then a fresh read of the row.
    QCoro::Task<CustomerNotificationRow> retryCustomerNotification(qint64 id) override;
    // An empty template text leaves the template out of the request.
    QCoro::Task<std::vector<NotificationPreview>> previewCustomerNotification(QString event,
                                                                              QString templateText) override;
    QCoro::Task<CustomerNotificationPolicyModel> customerNotificationPolicy() override;
    // Takes raw JSON, so field names are the caller's responsibility.
    QCoro::Task<CustomerNotificationPolicyModel> updateCustomerNotificationPolicy(Json changes) override;

    QCoro::Task<Paged<ContractRow>> contracts(ListQuery query) override;
    QCoro::Task<QByteArray> contractPdf(qint64 id) override;
    QCoro::Task<qint64> saveContractPdf(qint64 id, QString filePath) override;
    QCoro::Task<Paged<ClientRow>> clients(ListQuery query) override;

protected:
    // Gives access to a frame owned elsewhere, which has to outlive the calls awaiting on it.
    virtual HttpFrame &http() = 0;
};

} // namespace orv
