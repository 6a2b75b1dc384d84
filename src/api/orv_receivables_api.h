/*
 * Abstract asynchronous interface for following up debts, splitting them into installments,
 * netting them, agreeing balances and releasing or blocking orders. Filtered lists come back as
 * pages, single records by id, and each call that changes a record takes a WriteKey. Order
 * commands return no value, so a failure can reach the caller only as an exception when the task
 * is awaited.
 */
#pragma once

#include "api/list_query.h"
#include "api/paged.h"
#include "api/write_key.h"
#include "money/money.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

struct CollectionItem;
struct CollectionLogDraft;
struct FinanceApprovalRow;
struct InstallmentPlan;
struct ManagementReport;
struct Netting;
struct NettingCandidate;
struct NettingDraft;
struct ReconAct;
// An enum declared without an underlying type uses int, so its full definition must keep int too.
enum class ReconStatus;

// One part of an installment schedule as the plan editor sends it.
struct InstallmentDue
{
    // A default QDate is null, so a part built without setting this carries an invalid date.
    QDate dueDate;
    // Held by value, which needs the complete Money type and hence its header rather than a
    // forward declaration.
    Money amount;
};

// Receivables: collections, installment plans, nettings, reconciliation acts, the finance release of
// blocked orders and the management report.
class OrvReceivablesApi
{
public:
    virtual ~OrvReceivablesApi() = default;

    virtual QCoro::Task<Paged<CollectionItem>> collections(ListQuery query) = 0;
    virtual QCoro::Task<CollectionItem> collection(qint64 id) = 0;
    virtual QCoro::Task<CollectionItem> assignCollection(qint64 id, WriteKey key, qint64 userId) = 0;
    virtual QCoro::Task<CollectionItem> logCollection(qint64 id, CollectionLogDraft draft, WriteKey key) = 0;
    virtual QCoro::Task<InstallmentPlan> installments(qint64 orderId) = 0;
    virtual QCoro::Task<InstallmentPlan>
    saveInstallments(qint64 orderId, WriteKey key, std::vector<InstallmentDue> items, QString reason) = 0;

    virtual QCoro::Task<Paged<Netting>> nettings(ListQuery query) = 0;
    // Takes no query and returns a plain vector, so a caller has no filter or page to pass.
    virtual QCoro::Task<std::vector<NettingCandidate>> nettingCandidates() = 0;
    virtual QCoro::Task<Netting> createNetting(NettingDraft draft, WriteKey key) = 0;
    virtual QCoro::Task<Netting> reverseNetting(qint64 id, WriteKey key, QString reason) = 0;

    virtual QCoro::Task<Paged<ReconAct>> reconActs(ListQuery query) = 0;
    virtual QCoro::Task<ReconAct> reconAct(qint64 id) = 0;
    // Takes the same period and counterparty as createReconAct but no key. The counterparty id
    // sits between the two dates, so check the argument order.
    virtual QCoro::Task<ReconAct> reconActPreview(QDate from, qint64 counterpartyId, QDate to,
                                                  QString counterpartyType) = 0;
    virtual QCoro::Task<ReconAct> createReconAct(QDate from, qint64 counterpartyId, WriteKey key, QDate to,
                                                 QString counterpartyType) = 0;
    // An absent counterpartyClosing is distinct from a zero amount; the comment and status must be
    // passed on every call.
    virtual QCoro::Task<ReconAct> updateReconAct(qint64 id, QString comment,
                                                 std::optional<Money> counterpartyClosing, WriteKey key,
                                                 ReconStatus status) = 0;
    virtual QCoro::Task<QByteArray> reconActPdf(qint64 id) = 0;
    // The same file written to filePath whole or not at all; its size (see file_save.cpp).
    virtual QCoro::Task<qint64> saveReconActPdf(qint64 id, QString filePath);

    virtual QCoro::Task<Paged<FinanceApprovalRow>> financeApprovals(ListQuery query) = 0;
    // The reason and the end date are separate optionals, so the signature accepts either one
    // without the other.
    virtual QCoro::Task<void> releaseOrder(qint64 id, std::optional<QString> exceptionReason,
                                           std::optional<QDate> exceptionUntil, WriteKey key) = 0;
    virtual QCoro::Task<void> blockOrder(qint64 id, WriteKey key, QString reason) = 0;
    virtual QCoro::Task<void> unblockOrder(qint64 id, WriteKey key) = 0;
    virtual QCoro::Task<void> askManager(qint64 id, WriteKey key, QString text) = 0;
    virtual QCoro::Task<ManagementReport> managementReport(QDate from, QDate to) = 0;
};

} // namespace orv
