#pragma once

#include "api/list_query.h"
#include "api/write_key.h"

#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

template<class T> struct Paged;
struct AccountRef;
struct Approval;
struct ApprovalDecision;
struct ApprovalsSummary;
struct BankObserved;
struct BankReconciliation;
struct DashHandovers;
struct DayClose;
struct MonthChecklist;
struct PeriodLockResult;
struct PeriodYear;

// Bank reconciliation and its approval, the cash handover summary, the period calendar (year, month
// checklist, month lock and unlock requests, day status and close) and the approvals of the
// two-person rule. Writes take the idempotency key their form or dialog made when it opened.
class OrvCloseApi
{
public:
    virtual ~OrvCloseApi() = default;

    virtual QCoro::Task<BankReconciliation> bankReconciliation(AccountRef account, QDate from, QDate to) = 0;
    // Completes once the server accepted the approval; its answer carries nothing the client uses.
    virtual QCoro::Task<void> approveBankReconciliation(AccountRef account, QString comment, QDate from,
                                                        WriteKey idempotencyKey, QDate to) = 0;
    virtual QCoro::Task<DashHandovers> dashboardHandovers() = 0;

    virtual QCoro::Task<PeriodYear> periodYear(int year) = 0;
    virtual QCoro::Task<MonthChecklist> monthChecklist(int year, int month) = 0;
    virtual QCoro::Task<PeriodLockResult> lockMonth(int year, int month, bool acknowledgeWarnings,
                                                    WriteKey idempotencyKey, QString reason) = 0;
    // A request queued for a second person fails with PendingApproval, as every write does.
    virtual QCoro::Task<void> requestUnlock(int year, int month, WriteKey idempotencyKey, QString reason) = 0;
    virtual QCoro::Task<DayClose> periodDay(QDate day) = 0;
    virtual QCoro::Task<DayClose> closeDay(QDate day, bool acknowledgeWarnings,
                                           std::vector<BankObserved> observed, QString comment,
                                           WriteKey idempotencyKey) = 0;

    virtual QCoro::Task<Paged<Approval>> approvals(ListQuery query) = 0;
    virtual QCoro::Task<Approval> approval(qint64 id) = 0;
    virtual QCoro::Task<ApprovalsSummary> approvalsSummary() = 0;
    virtual QCoro::Task<ApprovalDecision> decideApproval(qint64 id, bool approve, WriteKey idempotencyKey,
                                                         std::optional<QString> comment = std::nullopt) = 0;
    virtual QCoro::Task<Approval> cancelApproval(qint64 id, WriteKey idempotencyKey) = 0;
};

} // namespace orv
