#pragma once

#include "api/json.h"
#include "api/ordered_map.h"
#include "api/refs.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// A range of days of the month on which salaries (or advances) are paid.
struct PayWindow
{
    qint64 from = 0;
    qint64 to = 0;
    // Binding: the server refuses an advance outside an enforced advance window.
    bool enforced = false;

    // No window unless both days read as integers; the days are not range-checked.
    static std::optional<PayWindow> fromJson(const Json &value);
    Json toJson() const;

    struct Changes
    {
        std::optional<qint64> from{};
        std::optional<qint64> to{};
        std::optional<bool> enforced{};
    };
    PayWindow copyWith(const Changes &changes) const;

    // "day 15" or "days 14–16", in the active language.
    QString label() const;

    friend bool operator==(const PayWindow &, const PayWindow &) = default;
};
std::size_t qHash(const PayWindow &w, std::size_t seed = 0) noexcept;

// The settings of payments through the Click provider. The secret key itself never comes back.
struct ClickSettings
{
    bool enabled = false;
    QString serviceId;
    QString merchantId;
    QString merchantUserId;
    QString returnUrl;
    bool secretKeySet = false;
    std::optional<qint64> bankAccountId;
    QString prepareUrl;
    QString completeUrl;

    static ClickSettings fromJson(const Json &json);
};

// A bank account the settings offer for choice (the Click receiving account).
struct SettingsBankAccount
{
    qint64 id = 0;
    QString name;
    QString bankName;

    friend bool operator==(const SettingsBankAccount &, const SettingsBankAccount &) = default;
};

// The firm-wide accounting settings.
struct AccountingSettings
{
    std::optional<QDateTime> startDate;
    bool startDateLocked = false;
    qint64 backdateDays = 365;
    PayWindow payWindow{14, 16, false};
    std::optional<PayWindow> advanceWindow;
    QStringList webEntryBlockedRoles;
    QStringList webEntryRolesAvailable;
    ClickSettings click;
    std::vector<SettingsBankAccount> bankAccounts;
    OrderedMap<QString> duePolicy;

    static AccountingSettings fromJson(const Json &json);

    // Given values replace, absent ones keep; clearAdvance removes the advance window whatever else
    // is given.
    struct Changes
    {
        std::optional<QDateTime> startDate{};
        std::optional<bool> startDateLocked{};
        std::optional<PayWindow> payWindow{};
        std::optional<PayWindow> advanceWindow{};
        bool clearAdvance = false;
        std::optional<QStringList> webEntryBlockedRoles{};
        std::optional<ClickSettings> click{};
    };
    AccountingSettings copyWith(const Changes &changes) const;
};

// Changes of the Click settings inside a settings PATCH.
struct ClickSettingsPatch
{
    QString serviceId{};
    QString merchantId{};
    QString merchantUserId{};
    QString returnUrl{};
    std::optional<QString> secretKey{};
    bool clearSecret = false;
    std::optional<qint64> bankAccountId{};

    // A key shown as a row of bullets (the stored key's mask) is never sent.
    Json toJson() const;
};

// The settings PATCH body: only the members that are set.
struct SettingsPatch
{
    std::optional<QDate> startDate{};
    std::optional<PayWindow> payWindow{};
    std::optional<PayWindow> advanceWindow{};
    bool clearAdvance = false;
    std::optional<QStringList> webEntryBlockedRoles{};
    std::optional<ClickSettingsPatch> click{};

    Json toJson() const;
};

// An accounting role and how many users hold it.
struct AccountingRole
{
    QString code;
    QString label;
    qint64 users = 0;

    static AccountingRole fromJson(const Json &json);

    // The built-in description of the code in the active language; empty for other codes.
    QString description() const;
    // director, accountant, cashier → their descriptions, looked up at each call.
    static OrderedMap<QString> descriptions();
    // The three built-in roles, labels looked up when the list is made.
    static std::vector<AccountingRole> defaults();
};

// A role a user holds, as the user list shows it.
struct AccountingUserRole
{
    QString code;
    QString label;

    friend bool operator==(const AccountingUserRole &, const AccountingUserRole &) = default;
};

// A row of the administration's user list.
struct AccountingUser
{
    qint64 id = 0;
    QString name;
    QString username;
    QString phone;
    QString position;
    QString status = QStringLiteral("active");
    std::vector<AccountingUserRole> roles;
    QStringList accountingRoles;
    std::vector<Ref> cashboxes;

    static AccountingUser fromJson(const Json &json);
};

// The answer to a change of a user's roles: the caller only learns that it was accepted.
struct RoleChange
{
    static RoleChange fromJson(const Json &json);
};

// An entry of the demo server's administration log; it has no JSON form.
struct AdminAuditRow
{
    qint64 id = 0;
    QString action;
    QString entityType;
    std::optional<qint64> entityId;
    QString actor;
    Json details = Json::object();
    QDateTime at;
    // The signed-in user who acted, whose own entry it is.
    qint64 actorId = 0;
};

} // namespace orv
