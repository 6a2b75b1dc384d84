/*
 * Each method in this group waits on the demo frame and then throws the error from
 * DemoFrame::notInDemo. The codes, passwords and keys passed in are neither compared nor stored.
 * As these are coroutines, a caller meets the error on awaiting the task, so its error handling
 * has to surround the await.
 */
#include "api/demo/demo_security_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/f2g_security.h"
#include "api/models/session.h"

namespace orv {

QCoro::Task<TotpStatus> DemoSecurityApi::totpStatus()
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<TotpSetup> DemoSecurityApi::totpSetup(std::optional<QString> code,
                                                  std::optional<QString> password,
                                                  std::optional<QString> recoveryCode)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<TotpConfirmResult> DemoSecurityApi::totpConfirm(QString code)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<QStringList> DemoSecurityApi::totpRecoveryCodes(QString code, QString password)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<LoginResult> DemoSecurityApi::verifyRecoveryCode(QString challenge, QString recoveryCode)
{
    // The challenge and the recovery code are dropped unread, so no LoginResult comes from this
    // path and a caller has only the error to handle.
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<AuditLogRow>> DemoSecurityApi::auditLog(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<std::vector<SalaryApprovalRow>> DemoSecurityApi::salaryApprovalRows(int year, int month)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<SalaryApprovalRow> DemoSecurityApi::approveSalary(qint64 salaryId, qint64 expectedRevision,
                                                              QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
