#pragma once

#include "api/json.h"
#include "api/models/payroll.h"
#include "api/models/session.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// One recorded action of the audit log; values may be masked for the reader.
struct AuditLogRow
{
    qint64 id = 0;
    QString action;
    QString actionLabel;
    QString actor;
    QString entityType;
    std::optional<qint64> entityId;
    Json details = Json::object();
    std::optional<QDateTime> at;
    bool masked = false;
    QStringList maskedFields;

    static AuditLogRow fromJson(const Json &json);

    // A run of three or more asterisks or bullets: how the server hides a value.
    static const QRegularExpression &maskPattern();
    bool hasMask() const;
};

// One prepared salary row waiting for a second person's approval.
struct SalaryApprovalRow
{
    qint64 salaryId = 0;
    EmployeeRef employee;
    QString status = QStringLiteral("draft");
    std::optional<Money> accrued; // none when the server masks it for this reader
    std::optional<Ref> preparedBy;
    qint64 revision = 1;

    static SalaryApprovalRow fromJson(const Json &json);
};

// The start of an authenticator enrolment. The secret and the URI (which holds it) are never printed.
struct TotpSetup
{
    QString secret;
    QString otpauthUri;
    std::optional<QDateTime> expiresAt;

    static TotpSetup fromJson(const Json &json);

    // The secret without spaces in groups of four, for manual entry.
    QString grouped() const;
};
QDebug operator<<(QDebug debug, const TotpSetup &setup);

// The answer of an enrolment confirmation: fresh recovery codes and, when it also completes a
// sign-in, a token. Codes and token are never printed.
struct TotpConfirmResult
{
    QStringList recoveryCodes;
    std::optional<QString> token;
    std::optional<QDateTime> expiresAt;
    std::optional<UserInfo> user;

    static TotpConfirmResult fromJson(const Json &json);

    // The sign-in this confirmation completes, or none without a token.
    std::optional<LoginResult> login() const;
};
QDebug operator<<(QDebug debug, const TotpConfirmResult &result);

// The two-factor state of the signed-in user.
struct TotpStatus
{
    bool enabled = false;
    std::optional<QDateTime> enabledAt;
    bool required = false;
    bool pendingSetup = false;
    std::optional<qint64> recoveryCodesLeft;

    static TotpStatus fromJson(const Json &json);
};

} // namespace orv
