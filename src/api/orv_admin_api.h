#pragma once

#include "api/list_query.h"
#include "api/paged.h"
#include "api/write_key.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

struct Account;
struct AccountingRole;
struct AccountingSettings;
struct AccountingUser;
struct Device;
struct OpeningDoc;
struct OpeningLineInput;
struct RoleChange;
struct SettingsPatch;

// Firm settings and their administration: accounting settings, cashboxes and their cashiers, users
// and roles, the devices of all users, and the opening balances at the accounting start date.
class OrvAdminApi
{
public:
    virtual ~OrvAdminApi() = default;

    virtual QCoro::Task<AccountingSettings> settings() = 0;
    virtual QCoro::Task<AccountingSettings> adminSettings() = 0;
    virtual QCoro::Task<AccountingSettings> updateSettings(SettingsPatch patch) = 0;

    virtual QCoro::Task<std::vector<Account>> adminCashboxes() = 0;
    virtual QCoro::Task<Account> createCashbox(QString name) = 0;
    // Sends only what is given: a rename, a change of the active flag, or both.
    virtual QCoro::Task<Account> updateCashbox(qint64 cashboxId, std::optional<bool> isActive = std::nullopt,
                                               std::optional<QString> name = std::nullopt) = 0;
    virtual QCoro::Task<Account> setCashiers(qint64 cashboxId, QList<qint64> userIds) = 0;

    virtual QCoro::Task<Paged<AccountingUser>> accountingUsers(ListQuery query) = 0;
    virtual QCoro::Task<std::vector<AccountingRole>> accountingRoles() = 0;
    virtual QCoro::Task<RoleChange> setUserRoles(qint64 userId, QStringList roles) = 0;
    virtual QCoro::Task<Paged<Device>> adminDevices(ListQuery query) = 0;
    virtual QCoro::Task<Device> adminRevokeDevice(qint64 deviceId, QString reason) = 0;

    virtual QCoro::Task<std::vector<OpeningDoc>> openingBalances() = 0;
    // Always a document in the "proposal" status, whatever the server calls it.
    virtual QCoro::Task<OpeningDoc> openingProposal(QDate asOf) = 0;
    // An empty note is not sent. The key is reused on every attempt of the same save.
    virtual QCoro::Task<OpeningDoc> saveOpening(QDate asOf, WriteKey idempotencyKey,
                                                QList<OpeningLineInput> lines, QString note) = 0;
    virtual QCoro::Task<OpeningDoc> approveOpening(qint64 documentId, WriteKey idempotencyKey) = 0;
};

} // namespace orv
