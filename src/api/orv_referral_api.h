#pragma once

#include "api/json.h"
#include "api/list_query.h"
#include "api/paged.h"
#include "api/write_key.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

struct ClientRow;
struct ContractRow;
struct CustomerNotificationPolicyModel;
struct CustomerNotificationRow;
struct NotificationPreview;
struct ReferralPolicyDraft;
struct ReferralPolicyModel;
struct ReferralRewardRow;
struct ReferralRow;

// The referral programme (referrals, reward policies, rewards), the notifications sent to customers,
// the contracts with their PDFs, and the client register.
class OrvReferralApi
{
public:
    virtual ~OrvReferralApi() = default;

    virtual QCoro::Task<Paged<ReferralRow>> referrals(ListQuery query) = 0;
    // action "approve" or "reject"; any other text asks for changes. An empty note is not sent.
    virtual QCoro::Task<ReferralRow> reviewReferral(qint64 id, QString action,
                                                    std::optional<qint64> customerId = std::nullopt,
                                                    std::optional<QString> note = std::nullopt) = 0;
    // The first 100 policies.
    virtual QCoro::Task<std::vector<ReferralPolicyModel>> referralPolicies() = 0;
    virtual QCoro::Task<ReferralPolicyModel> createReferralPolicy(ReferralPolicyDraft draft) = 0;
    virtual QCoro::Task<ReferralPolicyModel> activateReferralPolicy(qint64 id) = 0;
    virtual QCoro::Task<ReferralPolicyModel> archiveReferralPolicy(qint64 id) = 0;

    virtual QCoro::Task<Paged<ReferralRewardRow>> referralRewards(ListQuery query) = 0;
    virtual QCoro::Task<ReferralRewardRow> referralReward(qint64 id) = 0;
    virtual QCoro::Task<ReferralRewardRow> approveReferralReward(qint64 id, qint64 expectedRevision) = 0;
    virtual QCoro::Task<ReferralRewardRow> rejectReferralReward(qint64 id, QString reason) = 0;
    virtual QCoro::Task<ReferralRewardRow> reverseReferralReward(qint64 id, QString reason) = 0;
    virtual QCoro::Task<ReferralRewardRow> recalculateReferralReward(qint64 id) = 0;
    // accountKey is an AccountRef::key, amount a decimal text; both are sent as given. An empty
    // comment is not sent. The key is reused on every attempt of the same payment.
    virtual QCoro::Task<ReferralRewardRow> settleReferralReward(qint64 id, QString accountKey, QString amount,
                                                                QString comment, WriteKey idempotencyKey) = 0;

    virtual QCoro::Task<Paged<CustomerNotificationRow>> customerNotifications(ListQuery query) = 0;
    // Asks for a new attempt, then reads the notification again.
    virtual QCoro::Task<CustomerNotificationRow> retryCustomerNotification(qint64 id) = 0;
    // One preview per language, in the server's order. An empty template is not sent.
    virtual QCoro::Task<std::vector<NotificationPreview>>
    previewCustomerNotification(QString event, QString templateText) = 0;
    virtual QCoro::Task<CustomerNotificationPolicyModel> customerNotificationPolicy() = 0;
    // changes: a JSON object, sent as it is.
    virtual QCoro::Task<CustomerNotificationPolicyModel> updateCustomerNotificationPolicy(Json changes) = 0;

    virtual QCoro::Task<Paged<ContractRow>> contracts(ListQuery query) = 0;
    // The PDF's bytes. Save them under ContractRow::pdfFileName(), never under a name from the server.
    virtual QCoro::Task<QByteArray> contractPdf(qint64 id) = 0;
    // The same file written to filePath whole or not at all; its size (see file_save.cpp).
    virtual QCoro::Task<qint64> saveContractPdf(qint64 id, QString filePath);
    virtual QCoro::Task<Paged<ClientRow>> clients(ListQuery query) = 0;
};

} // namespace orv
