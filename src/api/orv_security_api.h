/*
 * Declares the abstract contract through which callers manage two-factor sign-in, read the audit
 * log and approve salaries. Each call returns a QCoro task, so the result is available after
 * co_await. Arguments are taken by value, which lets an implementing coroutine keep them in its
 * frame across a suspension.
 */
#pragma once

#include "api/list_query.h"
#include "api/paged.h"
#include "api/write_key.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

// Forward declarations are enough to name these types inside a task, but code that awaits a result
// must include their full definitions.
struct AuditLogRow;
struct LoginResult;
struct SalaryApprovalRow;
struct TotpConfirmResult;
struct TotpSetup;
struct TotpStatus;

// Security: authenticator enrolment and recovery codes, sign-in with a recovery code, the audit log
// and the second person's approval of salary payments.
class OrvSecurityApi
{
public:
    virtual ~OrvSecurityApi() = default;

    virtual QCoro::Task<TotpStatus> totpStatus() = 0;
    virtual QCoro::Task<TotpSetup> totpSetup(std::optional<QString> code, std::optional<QString> password,
                                             std::optional<QString> recoveryCode) = 0;
    virtual QCoro::Task<TotpConfirmResult> totpConfirm(QString code) = 0;
    virtual QCoro::Task<QStringList> totpRecoveryCodes(QString code, QString password) = 0;
    virtual QCoro::Task<LoginResult> verifyRecoveryCode(QString challenge, QString recoveryCode) = 0;

    virtual QCoro::Task<Paged<AuditLogRow>> auditLog(ListQuery query) = 0;
    virtual QCoro::Task<std::vector<SalaryApprovalRow>> salaryApprovalRows(int year, int month) = 0;
    virtual QCoro::Task<SalaryApprovalRow> approveSalary(qint64 salaryId, qint64 expectedRevision,
                                                         WriteKey key) = 0;
};

} // namespace orv
