/*
 * Declares the HTTP side of the receivables contract, from collections and installment plans to
 * nettings, reconciliation acts and finance approvals. Methods are coroutines that take their
 * arguments by value, so the values live as long as the suspended call. Requests go through the
 * frame that http() returns. Operations that change something take a WriteKey; reads and the act
 * preview take none.
 */
#pragma once

#include "api/models/collections.h"
#include "api/models/finance_release.h"
#include "api/models/installments.h"
#include "api/models/nettings.h"
#include "api/orv_receivables_api.h"

namespace orv {

// Declared only by name, which keeps the frame's header out of the files that include this one.
class HttpFrame;

// The receivables family of the live client, on the common request frame.
class HttpReceivablesApi : public virtual OrvReceivablesApi
{
public:
    QCoro::Task<Paged<CollectionItem>> collections(ListQuery query) override;
    QCoro::Task<CollectionItem> collection(qint64 id) override;
    // The key's position varies between methods, so check the order when adding a call.
    QCoro::Task<CollectionItem> assignCollection(qint64 id, WriteKey key, qint64 userId) override;
    QCoro::Task<CollectionItem> logCollection(qint64 id, CollectionLogDraft draft, WriteKey key) override;
    QCoro::Task<InstallmentPlan> installments(qint64 orderId) override;
    // Replaces the plan with the full list given, not with single changed parts.
    QCoro::Task<InstallmentPlan> saveInstallments(qint64 orderId, WriteKey key,
                                                  std::vector<InstallmentDue> items, QString reason) override;

    QCoro::Task<Paged<Netting>> nettings(ListQuery query) override;
    QCoro::Task<std::vector<NettingCandidate>> nettingCandidates() override;
    QCoro::Task<Netting> createNetting(NettingDraft draft, WriteKey key) override;
    QCoro::Task<Netting> reverseNetting(qint64 id, WriteKey key, QString reason) override;

    QCoro::Task<Paged<ReconAct>> reconActs(ListQuery query) override;
    QCoro::Task<ReconAct> reconAct(qint64 id) override;
    // Takes the same period and counterparty as createReconAct, but without a key.
    QCoro::Task<ReconAct> reconActPreview(QDate from, qint64 counterpartyId, QDate to,
                                          QString counterpartyType) override;
    QCoro::Task<ReconAct> createReconAct(QDate from, qint64 counterpartyId, WriteKey key, QDate to,
                                         QString counterpartyType) override;
    // An unset closing balance or a blank comment is left out of the request.
    QCoro::Task<ReconAct> updateReconAct(qint64 id, QString comment, std::optional<Money> counterpartyClosing,
                                         WriteKey key, ReconStatus status) override;
    QCoro::Task<QByteArray> reconActPdf(qint64 id) override;
    QCoro::Task<qint64> saveReconActPdf(qint64 id, QString filePath) override;

    QCoro::Task<Paged<FinanceApprovalRow>> financeApprovals(ListQuery query) override;
    // The approval methods that return void give no new state back, so the caller has to read it
    // again.
    QCoro::Task<void> releaseOrder(qint64 id, std::optional<QString> exceptionReason,
                                   std::optional<QDate> exceptionUntil, WriteKey key) override;
    QCoro::Task<void> blockOrder(qint64 id, WriteKey key, QString reason) override;
    QCoro::Task<void> unblockOrder(qint64 id, WriteKey key) override;
    QCoro::Task<void> askManager(qint64 id, WriteKey key, QString text) override;
    QCoro::Task<ManagementReport> managementReport(QDate from, QDate to) override;

protected:
    // Supplied by the concrete client. The methods call it when they run, and the frame must stay
    // alive until their awaits finish.
    virtual HttpFrame &http() = 0;
};

} // namespace orv
