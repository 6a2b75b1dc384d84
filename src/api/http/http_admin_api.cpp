/*
 * Turns typed admin calls into requests on the accounting paths and parses the answers into
 * models. A call builds its body or query, awaits the frame behind http() and makes its result
 * from the JSON that came back, so a write returns what the server answered and not what was sent.
 * Only the two opening-balance writes carry an idempotency key. Parameters are taken by value
 * because a coroutine can outlive the caller's expression, and a reference might dangle after the
 * first co_await.
 */
#include "api/http/http_admin_api.h"

#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/models/accounts.h"
#include "api/models/opening_balance.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "l10n/text_rules.h"
#include "money/format.h"

namespace orv {

namespace {

QString cashboxPath(qint64 id)
{
    return QStringLiteral("/v1/accounting/admin/cashboxes/") + pathSegment(id);
}

} // namespace

QCoro::Task<AccountingSettings> HttpAdminApi::settings()
{
    const Json o = co_await http().obj(kGet, QStringLiteral("/v1/accounting/settings"), ApiCall().withSoon());
    co_return AccountingSettings::fromJson(o);
}

QCoro::Task<AccountingSettings> HttpAdminApi::adminSettings()
{
    const Json o =
        co_await http().obj(kGet, QStringLiteral("/v1/accounting/admin/settings"), ApiCall().withSoon());
    co_return AccountingSettings::fromJson(o);
}

// The patch alone decides which keys are sent. The returned settings are read from the answer, so
// a caller can replace its own copy with them.
QCoro::Task<AccountingSettings> HttpAdminApi::updateSettings(SettingsPatch patch)
{
    const Json o = co_await http().obj(kPatch, QStringLiteral("/v1/accounting/admin/settings"),
                                       ApiCall().withBody(patch.toJson()));
    co_return AccountingSettings::fromJson(o);
}

QCoro::Task<std::vector<Account>> HttpAdminApi::adminCashboxes()
{
    // Built before the await: g++ 12 miscompiles braced lists inside a co_await expression.
    QueryMap query;
    query.insert(QStringLiteral("per_page"), QStringLiteral("100"));
    const std::vector<Json> rows =
        co_await http().arr(QStringLiteral("/v1/accounting/admin/cashboxes"), std::move(query), true);
    std::vector<Account> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(Account::fromCashbox(row));
    co_return out;
}

// No idempotency key goes with this write, so after a lost answer the attempt loop raises the
// failure and does not send it again: a second send could create a second cashbox.
QCoro::Task<Account> HttpAdminApi::createCashbox(QString name)
{
    Json body = Json::object();
    body["name"] = utf8(name);
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/accounting/admin/cashboxes"),
                                       ApiCall().withBody(std::move(body)));
    co_return Account::fromCashbox(o);
}

QCoro::Task<Account> HttpAdminApi::updateCashbox(qint64 cashboxId, std::optional<bool> isActive,
                                                 std::optional<QString> name)
{
    // A field without a value is left out, not sent as null: updateCashbox(5, false, std::nullopt)
    // sends {"is_active":false}, and a call with neither value sends {}.
    Json body = Json::object();
    if (name)
        body["name"] = utf8(*name);
    if (isActive)
        body["is_active"] = *isActive;
    const Json o = co_await http().obj(kPatch, cashboxPath(cashboxId), ApiCall().withBody(std::move(body)));
    co_return Account::fromCashbox(o);
}

QCoro::Task<Account> HttpAdminApi::setCashiers(qint64 cashboxId, QList<qint64> userIds)
{
    // Started as an array and not as a default Json, so that an empty userIds goes out as [] and
    // not as null. Ids keep their order, and duplicates are not removed.
    Json ids = Json::array();
    for (const qint64 id : userIds)
        ids.push_back(id);
    Json body = Json::object();
    body["user_ids"] = std::move(ids);
    const Json o = co_await http().obj(kPut, cashboxPath(cashboxId) + QStringLiteral("/cashiers"),
                                       ApiCall().withBody(std::move(body)));
    co_return Account::fromCashbox(o);
}

QCoro::Task<Paged<AccountingUser>> HttpAdminApi::accountingUsers(ListQuery query)
{
    co_return co_await http().page(QStringLiteral("/v1/accounting/admin/users"), std::move(query),
                                   &AccountingUser::fromJson, true);
}

QCoro::Task<std::vector<AccountingRole>> HttpAdminApi::accountingRoles()
{
    const std::vector<Json> rows =
        co_await http().arr(QStringLiteral("/v1/accounting/admin/roles"), std::nullopt, true);
    std::vector<AccountingRole> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(AccountingRole::fromJson(row));
    co_return out;
}

QCoro::Task<RoleChange> HttpAdminApi::setUserRoles(qint64 userId, QStringList roles)
{
    // An empty roles list is sent as [] for the same reason as in setCashiers().
    Json list = Json::array();
    for (const QString &role : roles)
        list.push_back(utf8(role));
    Json body = Json::object();
    body["roles"] = std::move(list);
    const Json o = co_await http().obj(
        kPut, QStringLiteral("/v1/accounting/admin/users/") + pathSegment(userId) + QStringLiteral("/roles"),
        ApiCall().withBody(std::move(body)));
    co_return RoleChange::fromJson(o);
}

QCoro::Task<Paged<Device>> HttpAdminApi::adminDevices(ListQuery query)
{
    co_return co_await http().page(QStringLiteral("/v1/accounting/admin/devices"), std::move(query),
                                   &Device::fromJson, true);
}

QCoro::Task<Device> HttpAdminApi::adminRevokeDevice(qint64 deviceId, QString reason)
{
    // The reason key is in the body even when the text is empty; nothing is checked here before
    // the request goes out.
    Json body = Json::object();
    body["reason"] = utf8(reason);
    const Json o = co_await http().obj(kPost,
                                       QStringLiteral("/v1/accounting/admin/devices/") +
                                           pathSegment(deviceId) + QStringLiteral("/revoke"),
                                       ApiCall().withBody(std::move(body)));
    co_return Device::fromJson(o);
}

QCoro::Task<std::vector<OpeningDoc>> HttpAdminApi::openingBalances()
{
    const std::vector<Json> rows = co_await http().arr(QStringLiteral("/v1/accounting/opening-balances"));
    std::vector<OpeningDoc> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(OpeningDoc::fromJson(row));
    co_return out;
}

QCoro::Task<OpeningDoc> HttpAdminApi::openingProposal(QDate asOf)
{
    // The answer below is held in a non-const copy because its status is overwritten before
    // parsing; the assignment also adds the key when the server sent none.
    QueryMap query;
    query.insert(QStringLiteral("as_of"), Fmt::iso(asOf));
    Json o = co_await http().obj(kGet, QStringLiteral("/v1/accounting/opening-balances/proposal"),
                                 ApiCall().withQuery(std::move(query)));
    // A proposal is computed, never stored: whatever the server calls it, it cannot be approved.
    o["status"] = "proposal";
    co_return OpeningDoc::fromJson(o);
}

// The key lets the attempt loop ask whether a save with a lost answer ran, and send it again under
// the same key when that is not known. A caller repeating the same save must pass the same key.
QCoro::Task<OpeningDoc> HttpAdminApi::saveOpening(QDate asOf, WriteKey idempotencyKey,
                                                  QList<OpeningLineInput> lines, QString note)
{
    const Json o = co_await http().obj(
        kPost, QStringLiteral("/v1/accounting/opening-balances"),
        ApiCall().withBody(openingBalanceSaveBody(asOf, note, lines)).withKey(idempotencyKey));
    co_return OpeningDoc::fromJson(o);
}

// No body is sent: the path names the document, and the key marks the command for a repeated send.
QCoro::Task<OpeningDoc> HttpAdminApi::approveOpening(qint64 documentId, WriteKey idempotencyKey)
{
    const Json o = co_await http().obj(kPost,
                                       QStringLiteral("/v1/accounting/opening-balances/") +
                                           pathSegment(documentId) + QStringLiteral("/approve"),
                                       ApiCall().withKey(idempotencyKey));
    co_return OpeningDoc::fromJson(o);
}

} // namespace orv
