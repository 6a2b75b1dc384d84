/*
 * Declares the administration calls of a demo server as an abstract class: each overrides a call
 * of OrvAdminApi and is a coroutine that hands its result back through a task. The class has no
 * data of its own and reaches the demo's state through demo(), which a derived class must supply.
 * The virtual base lets it be combined with other API parts.
 */
#pragma once

#include "api/orv_admin_api.h"

namespace orv {

// The header only returns a reference to the frame, so the declaration is enough.
class DemoFrame;

// Settings and administration of the demo server: accounting settings, cashboxes and cashiers, users
// and roles, all users' devices, and the opening balances with their four-eyes approval.
class DemoAdminApi : public virtual OrvAdminApi
{
public:
    QCoro::Task<AccountingSettings> settings() override;
    QCoro::Task<AccountingSettings> adminSettings() override;
    QCoro::Task<AccountingSettings> updateSettings(SettingsPatch patch) override;
    QCoro::Task<std::vector<Account>> adminCashboxes() override;
    QCoro::Task<Account> createCashbox(QString name) override;
    // A new name alone is passed by giving isActive as nullopt.
    QCoro::Task<Account> updateCashbox(qint64 cashboxId, std::optional<bool> isActive = std::nullopt,
                                       std::optional<QString> name = std::nullopt) override;
    QCoro::Task<Account> setCashiers(qint64 cashboxId, QList<qint64> userIds) override;
    QCoro::Task<Paged<AccountingUser>> accountingUsers(ListQuery query) override;
    QCoro::Task<std::vector<AccountingRole>> accountingRoles() override;
    QCoro::Task<RoleChange> setUserRoles(qint64 userId, QStringList roles) override;
    QCoro::Task<Paged<Device>> adminDevices(ListQuery query) override;
    QCoro::Task<Device> adminRevokeDevice(qint64 deviceId, QString reason) override;
    QCoro::Task<std::vector<OpeningDoc>> openingBalances() override;
    QCoro::Task<OpeningDoc> openingProposal(QDate asOf) override;
    QCoro::Task<OpeningDoc> saveOpening(QDate asOf, WriteKey idempotencyKey, QList<OpeningLineInput> lines,
                                        QString note) override;
    QCoro::Task<OpeningDoc> approveOpening(qint64 documentId, WriteKey idempotencyKey) override;

protected:
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
