#pragma once

#include "api/models/security_records.h"
#include "api/models/session.h"
#include "api/orv_security_api.h"

namespace orv {

class HttpFrame;

// The security family of the live client, on the common request frame. Two-factor requests carry no
// idempotency key; their codes, passwords and secrets travel only in bodies, which are never logged.
class HttpSecurityApi : public virtual OrvSecurityApi
{
public:
    QCoro::Task<TotpStatus> totpStatus() override;
    QCoro::Task<TotpSetup> totpSetup(std::optional<QString> code, std::optional<QString> password,
                                     std::optional<QString> recoveryCode) override;
    QCoro::Task<TotpConfirmResult> totpConfirm(QString code) override;
    QCoro::Task<QStringList> totpRecoveryCodes(QString code, QString password) override;
    QCoro::Task<LoginResult> verifyRecoveryCode(QString challenge, QString recoveryCode) override;

    QCoro::Task<Paged<AuditLogRow>> auditLog(ListQuery query) override;
    QCoro::Task<std::vector<SalaryApprovalRow>> salaryApprovalRows(int year, int month) override;
    QCoro::Task<SalaryApprovalRow> approveSalary(qint64 salaryId, qint64 expectedRevision,
                                                 WriteKey key) override;

    // The audit log's query: the date range travels as the plain parameters "from" and "to".
    static ListQuery auditQuery(const ListQuery &query);

protected:
    virtual HttpFrame &http() = 0;
};

} // namespace orv
