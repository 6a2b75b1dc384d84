/*
 * Sends the referral, reward, notification, contract and client requests and parses their answers
 * into models. Small helpers build the path of one record, and the methods append an action such
 * as "/approve" to it. Lists go through page with its last flag set, while single records go
 * through obj. Settling a reward is the one operation here that attaches a WriteKey. Answers of
 * the wrong shape are reported with badAnswer where the code walks the JSON itself.
 */
#include "api/http/http_referral_api.h"

#include "api/api_error.h"
#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"
#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/notifications.h"
#include "api/models/referral.h"

namespace orv {

namespace {

using ops::reasonBody;

// Ends without a slash, as the three helpers below do, so callers must add one before the action.
QString referralPath(qint64 id)
{
    return QStringLiteral("/v1/referrals/") + pathSegment(id);
}

QString policyPath(qint64 id)
{
    return QStringLiteral("/v1/referral-policies/") + pathSegment(id);
}

// Base of the single-reward requests: the plain path reads a reward, and a suffix acts on it.
QString rewardPath(qint64 id)
{
    return QStringLiteral("/v1/referral-rewards/") + pathSegment(id);
}

QString notificationPath(qint64 id)
{
    return QStringLiteral("/v1/customer-notifications/") + pathSegment(id);
}

// The review's last path segment: only the two fixed actions pass through, everything else (an
// empty text too) asks for changes, so the caller's text never reaches the path.
QString reviewSegment(const QString &action)
{
    // The comparison is exact and case-sensitive, so "Approve" also ends up as a request for
    // changes. A new action needs its own branch here.
    if (action == u"approve")
        return QStringLiteral("approve");
    if (action == u"reject")
        return QStringLiteral("reject");
    return QStringLiteral("changes-requested");
}

// An answer whose shape the operation cannot read at all.
ApiError badAnswer()
{
    // Only builds the error; the caller throws it. The message is empty, so the code is what tells
    // this failure apart.
    return ApiError(QStringLiteral("BAD_RESPONSE"), QString());
}

// Built from the id alone: the row's server-side pdf path is never requested nor saved under.
QString contractPdfPath(qint64 id)
{
    return QStringLiteral("/v1/contracts/") + pathSegment(id) + QStringLiteral("/pdf");
}

} // namespace

QCoro::Task<Paged<ReferralRow>> HttpReferralApi::referrals(ListQuery query)
{
    // The final true is the same flag that reconActs in HttpReceivablesApi passes for servers that
    // answer 404.
    co_return co_await http().page(QStringLiteral("/v1/referrals"), std::move(query), &ReferralRow::fromJson,
                                   true);
}

// The action selects the path and the optional values fill the body. Approving referral 7 for
// customer 12 without a note posts {"customer_id": 12} to the approve path of referral 7. With
// neither option set, an empty object is sent.
QCoro::Task<ReferralRow> HttpReferralApi::reviewReferral(qint64 id, QString action,
                                                         std::optional<qint64> customerId,
                                                         std::optional<QString> note)
{
    Json body = Json::object();
    // An empty note counts as none, but the text is not trimmed, so a note of spaces is still
    // sent.
    if (note && !note->isEmpty())
        body["note"] = note->toStdString();
    if (customerId)
        body["customer_id"] = *customerId;
    const Json o = co_await http().obj(kPost, referralPath(id) + u'/' + reviewSegment(action),
                                       ApiCall().withBody(std::move(body)));
    co_return ReferralRow::fromJson(o);
}

// Makes one request for up to 100 policies and follows no further pages. An answer whose "data" is
// not an array gives an empty list, but one element that is not an object fails the whole call,
// and rows already read are dropped.
QCoro::Task<std::vector<ReferralPolicyModel>> HttpReferralApi::referralPolicies()
{
    QueryMap query;
    query.insert(QStringLiteral("per_page"), QStringLiteral("100"));
    const Json answer = co_await http().envelope(kGet, QStringLiteral("/v1/referral-policies"),
                                                 ApiCall().withQuery(std::move(query)).withSoon());
    std::vector<ReferralPolicyModel> out;
    // This is a reference into the answer, which is why the answer is kept in a named local until
    // the loop ends.
    const Json &items = jr::at(answer, "data");
    if (!items.is_array())
        co_return out;
    out.reserve(items.size());
    for (const Json &item : items) {
        if (!item.is_object())
            throw badAnswer();
        out.push_back(ReferralPolicyModel::fromJson(item));
    }
    co_return out;
}

QCoro::Task<ReferralPolicyModel> HttpReferralApi::createReferralPolicy(ReferralPolicyDraft draft)
{
    // The draft's toJson decides the fields; the policy returned is parsed from the answer.
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/referral-policies"),
                                       ApiCall().withBody(draft.toJson()));
    co_return ReferralPolicyModel::fromJson(o);
}

QCoro::Task<ReferralPolicyModel> HttpReferralApi::activateReferralPolicy(qint64 id)
{
    // Activation and archiving send no body: the path alone names the policy and the action.
    const Json o = co_await http().obj(kPost, policyPath(id) + QStringLiteral("/activate"));
    co_return ReferralPolicyModel::fromJson(o);
}

QCoro::Task<ReferralPolicyModel> HttpReferralApi::archiveReferralPolicy(qint64 id)
{
    const Json o = co_await http().obj(kPost, policyPath(id) + QStringLiteral("/archive"));
    co_return ReferralPolicyModel::fromJson(o);
}

QCoro::Task<Paged<ReferralRewardRow>> HttpReferralApi::referralRewards(ListQuery query)
{
    co_return co_await http().page(QStringLiteral("/v1/referral-rewards"), std::move(query),
                                   &ReferralRewardRow::fromJson, true);
}

QCoro::Task<ReferralRewardRow> HttpReferralApi::referralReward(qint64 id)
{
    const Json o = co_await http().obj(kGet, rewardPath(id));
    co_return ReferralRewardRow::fromJson(o);
}

// Of the reward actions here, this alone sends a revision. Pass the one from the row the user is
// looking at, not a freshly read one, or the number no longer says which state was approved.
QCoro::Task<ReferralRewardRow> HttpReferralApi::approveReferralReward(qint64 id, qint64 expectedRevision)
{
    Json body = Json::object();
    body["expected_revision"] = expectedRevision;
    const Json o = co_await http().obj(kPost, rewardPath(id) + QStringLiteral("/approve"),
                                       ApiCall().withBody(std::move(body)));
    co_return ReferralRewardRow::fromJson(o);
}

QCoro::Task<ReferralRewardRow> HttpReferralApi::rejectReferralReward(qint64 id, QString reason)
{
    // Rejecting and reversing share the reasonBody format and differ only in the path.
    const Json o = co_await http().obj(kPost, rewardPath(id) + QStringLiteral("/reject"),
                                       ApiCall().withBody(reasonBody(reason)));
    co_return ReferralRewardRow::fromJson(o);
}

QCoro::Task<ReferralRewardRow> HttpReferralApi::reverseReferralReward(qint64 id, QString reason)
{
    const Json o = co_await http().obj(kPost, rewardPath(id) + QStringLiteral("/reverse"),
                                       ApiCall().withBody(reasonBody(reason)));
    co_return ReferralRewardRow::fromJson(o);
}

QCoro::Task<ReferralRewardRow> HttpReferralApi::recalculateReferralReward(qint64 id)
{
    // Nothing is sent besides the path; the recalculated row comes from the answer.
    const Json o = co_await http().obj(kPost, rewardPath(id) + QStringLiteral("/recalculate"));
    co_return ReferralRewardRow::fromJson(o);
}

// Posts a payout of the reward. Amount and account are forwarded as the text given, without
// parsing or rounding, so the caller must format the amount. The key identifies this write, and
// the comment is left out when empty.
QCoro::Task<ReferralRewardRow> HttpReferralApi::settleReferralReward(qint64 id, QString accountKey,
                                                                     QString amount, QString comment,
                                                                     WriteKey idempotencyKey)
{
    Json body = Json::object();
    body["amount"] = amount.toStdString();
    body["account"] = accountKey.toStdString();
    if (!comment.isEmpty())
        body["comment"] = comment.toStdString();
    const Json o = co_await http().obj(kPost, rewardPath(id) + QStringLiteral("/settle"),
                                       ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    // The row is accepted in two shapes: nested under "reward", or as the answer itself when that
    // member is not an object. Both choices refer to data inside the local o, so nothing is copied
    // before parsing.
    const Json &reward = jr::at(o, "reward");
    co_return ReferralRewardRow::fromJson(reward.is_object() ? reward : o);
}

QCoro::Task<Paged<CustomerNotificationRow>> HttpReferralApi::customerNotifications(ListQuery query)
{
    co_return co_await http().page(QStringLiteral("/v1/customer-notifications"), std::move(query),
                                   &CustomerNotificationRow::fromJson, true);
}

QCoro::Task<CustomerNotificationRow> HttpReferralApi::retryCustomerNotification(qint64 id)
{
    // The retry's own answer is not the row: the row is read again once the retry is accepted.
    co_await http().envelope(kPost, notificationPath(id) + QStringLiteral("/retry"));
    // This second request can fail after the retry was accepted. An exception from this method
    // therefore does not prove that the retry did not happen.
    const Json o = co_await http().obj(kGet, notificationPath(id));
    co_return CustomerNotificationRow::fromJson(o);
}

// Asks the server to render an event's message and returns one preview per member of the "preview"
// object. An empty template is left out of the request rather than sent as "".
QCoro::Task<std::vector<NotificationPreview>>
HttpReferralApi::previewCustomerNotification(QString event, QString templateText)
{
    Json body = Json::object();
    body["event"] = event.toStdString();
    if (!templateText.isEmpty())
        body["template"] = templateText.toStdString();
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/customer-notifications/preview"),
                                       ApiCall().withBody(std::move(body)));
    std::vector<NotificationPreview> out;
    const Json &preview = jr::at(o, "preview");
    // No object under "preview" means an empty list, while a member that is not an object fails
    // the call.
    if (!preview.is_object())
        co_return out;
    out.reserve(preview.size());
    // Iterators are used because the member's key is needed too: it becomes the first argument of
    // the model. An object with two members gives two previews, in the order the JSON container
    // iterates them.
    for (auto it = preview.begin(); it != preview.end(); ++it) {
        if (!it.value().is_object())
            throw badAnswer();
        out.push_back(NotificationPreview::fromJson(QString::fromStdString(it.key()), it.value()));
    }
    co_return out;
}

QCoro::Task<CustomerNotificationPolicyModel> HttpReferralApi::customerNotificationPolicy()
{
    // Despite the plural path, the answer is read as one policy object.
    const Json o =
        co_await http().obj(kGet, QStringLiteral("/v1/customer-notification-policies"), ApiCall().withSoon());
    co_return CustomerNotificationPolicyModel::fromJson(o);
}

// The changes are forwarded untouched, so the caller decides which fields the PATCH contains and
// should include just those it means to change.
QCoro::Task<CustomerNotificationPolicyModel> HttpReferralApi::updateCustomerNotificationPolicy(Json changes)
{
    const Json o = co_await http().obj(kPatch, QStringLiteral("/v1/customer-notification-policies"),
                                       ApiCall().withBody(std::move(changes)));
    co_return CustomerNotificationPolicyModel::fromJson(o);
}

QCoro::Task<Paged<ContractRow>> HttpReferralApi::contracts(ListQuery query)
{
    co_return co_await http().page(QStringLiteral("/v1/contracts"), std::move(query), &ContractRow::fromJson,
                                   true);
}

QCoro::Task<QByteArray> HttpReferralApi::contractPdf(qint64 id)
{
    co_return co_await http().bytes(contractPdfPath(id));
}

QCoro::Task<qint64> HttpReferralApi::saveContractPdf(qint64 id, QString filePath)
{
    // Writes to the given path instead of returning bytes; both variants share contractPdfPath.
    co_return co_await http().download(contractPdfPath(id), std::move(filePath), FileReaders::Usual);
}

QCoro::Task<Paged<ClientRow>> HttpReferralApi::clients(ListQuery query)
{
    // Clients come from the accounting customers path, not from a referral one.
    co_return co_await http().page(QStringLiteral("/v1/accounting/customers"), std::move(query),
                                   &ClientRow::fromJson, true);
}

} // namespace orv
