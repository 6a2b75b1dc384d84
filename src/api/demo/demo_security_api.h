/*
 * Declares the demo's answers to the security interface as coroutines that reach the shared demo
 * state through demo(). Virtual inheritance lets a class combined from several such parts hold a
 * single interface base.
 */
#pragma once

#include "api/orv_security_api.h"

namespace orv {

class DemoFrame;

// Two-factor set-up, audit and salary approval of the demo server.
class DemoSecurityApi : public virtual OrvSecurityApi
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

protected:
    // Pure virtual, so the combining class supplies the frame. It is handed out by reference and
    // has to outlive tasks still waiting on it.
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
