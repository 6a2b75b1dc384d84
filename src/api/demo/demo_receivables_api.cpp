#include "api/demo/demo_receivables_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/f2g_collections.h"
#include "api/models/f2g_finance.h"
#include "api/models/f2g_installments.h"
#include "api/models/f2g_netting.h"

namespace orv {

QCoro::Task<Paged<CollectionItem>> DemoReceivablesApi::collections(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CollectionItem> DemoReceivablesApi::collection(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CollectionItem> DemoReceivablesApi::assignCollection(qint64 id, QString key, qint64 userId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<CollectionItem> DemoReceivablesApi::logCollection(qint64 id, CollectionLogDraft draft,
                                                              QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<InstallmentPlan> DemoReceivablesApi::installments(qint64 orderId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<InstallmentPlan> DemoReceivablesApi::saveInstallments(qint64 orderId, QString key,
                                                                  std::vector<InstallmentDue> items,
                                                                  QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<Netting>> DemoReceivablesApi::nettings(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<std::vector<NettingCandidate>> DemoReceivablesApi::nettingCandidates()
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Netting> DemoReceivablesApi::createNetting(NettingDraft draft, QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Netting> DemoReceivablesApi::reverseNetting(qint64 id, QString key, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<ReconAct>> DemoReceivablesApi::reconActs(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReconAct> DemoReceivablesApi::reconAct(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReconAct> DemoReceivablesApi::reconActPreview(QDate from, qint64 counterpartyId, QDate to,
                                                          QString counterpartyType)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReconAct> DemoReceivablesApi::createReconAct(QDate from, qint64 counterpartyId, QString key,
                                                         QDate to, QString counterpartyType)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ReconAct> DemoReceivablesApi::updateReconAct(qint64 id, QString comment,
                                                         std::optional<Money> counterpartyClosing,
                                                         QString key, ReconStatus status)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<QByteArray> DemoReceivablesApi::reconActPdf(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<FinanceApprovalRow>> DemoReceivablesApi::financeApprovals(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<void> DemoReceivablesApi::releaseOrder(qint64 id, std::optional<QString> exceptionReason,
                                                   std::optional<QDate> exceptionUntil, QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<void> DemoReceivablesApi::blockOrder(qint64 id, QString key, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<void> DemoReceivablesApi::unblockOrder(qint64 id, QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<void> DemoReceivablesApi::askManager(qint64 id, QString key, QString text)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ManagementReport> DemoReceivablesApi::managementReport(QDate from, QDate to)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
