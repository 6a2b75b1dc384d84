/*
 * Overrides the bank reconciliation, month and day closing and approval calls of OrvCloseApi for
 * the demo, each as a coroutine returning a QCoro::Task. The calls that approve, lock, unlock,
 * close, decide or cancel take a WriteKey, while the reads take none. The class holds no data of
 * its own and reaches the demo through the DemoFrame that a derived class supplies.
 */
#pragma once

#include "api/orv_close_api.h"

namespace orv {

class DemoFrame;

// Reconciliation, period close and approvals of the demo server: not in the demo yet.
class DemoCloseApi : public virtual OrvCloseApi
{
public:
    QCoro::Task<BankReconciliation> bankReconciliation(AccountRef account, QDate from, QDate to) override;
    QCoro::Task<void> approveBankReconciliation(AccountRef account, QString comment, QDate from,
                                                WriteKey idempotencyKey, QDate to) override;
    QCoro::Task<DashHandovers> dashboardHandovers() override;
    QCoro::Task<PeriodYear> periodYear(int year) override;
    QCoro::Task<MonthChecklist> monthChecklist(int year, int month) override;
    QCoro::Task<PeriodLockResult> lockMonth(int year, int month, bool acknowledgeWarnings,
                                            WriteKey idempotencyKey, QString reason) override;
    QCoro::Task<void> requestUnlock(int year, int month, WriteKey idempotencyKey, QString reason) override;
    QCoro::Task<DayClose> periodDay(QDate day) override;
    QCoro::Task<DayClose> closeDay(QDate day, bool acknowledgeWarnings, std::vector<BankObserved> observed,
                                   QString comment, WriteKey idempotencyKey) override;
    QCoro::Task<Paged<Approval>> approvals(ListQuery query) override;
    QCoro::Task<Approval> approval(qint64 id) override;
    QCoro::Task<ApprovalsSummary> approvalsSummary() override;
    QCoro::Task<ApprovalDecision> decideApproval(qint64 id, bool approve, WriteKey idempotencyKey,
                                                 std::optional<QString> comment = std::nullopt) override;
    QCoro::Task<Approval> cancelApproval(qint64 id, WriteKey idempotencyKey) override;

protected:
    // Pure virtual, so this class stays abstract until a derived class supplies the frame. It
    // comes back by reference, so ownership stays with the supplier.
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
