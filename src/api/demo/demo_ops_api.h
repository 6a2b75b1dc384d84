/*
 * Declares the demo's implementation of the operations interface as a class meant to be derived
 * from. Its overrides reach the demo's state through demo(), which stays pure virtual, so only a
 * class that supplies the frame can be created. The writing calls take a WriteKey and the reading
 * calls do not.
 */
#pragma once

#include "api/orv_ops_api.h"

namespace orv {

// A forward declaration is enough while this header only returns a reference; code that calls the
// frame's members has to include its header.
class DemoFrame;

// Operations screens of the demo server: accountable advances, cash handovers, expense templates and
// attachments.
class DemoOpsApi : public virtual OrvOpsApi
{
public:
    QCoro::Task<Paged<AccountableAdvance>> accountableAdvances(ListQuery query) override;
    QCoro::Task<AccountableAdvance> accountableAdvance(qint64 id) override;
    QCoro::Task<AccountableAdvance> giveAccountable(AccountableDraft draft, WriteKey key) override;
    QCoro::Task<AccountableAdvance> reportAccountable(qint64 id, std::vector<AccountableReportItem> items,
                                                      WriteKey key) override;
    QCoro::Task<AccountableAdvance> returnAccountable(qint64 id, AccountRef account, Money amount,
                                                      WriteKey key) override;
    QCoro::Task<AccountableAdvance> reimburseAccountable(qint64 id, AccountRef account, Money amount,
                                                         WriteKey key) override;
    // The key stands before the reason here, while the money calls above take it last, so check
    // the argument order at each call.
    QCoro::Task<AccountableAdvance> voidAccountableItem(qint64 id, qint64 itemId, WriteKey key,
                                                        QString reason) override;
    QCoro::Task<Paged<CashHandover>> cashHandovers(ListQuery query) override;
    QCoro::Task<CashHandover> createHandover(HandoverDraft draft, WriteKey key) override;
    QCoro::Task<CashHandover> acceptHandover(qint64 id, qint64 cashboxId, Money countedAmount,
                                             WriteKey key) override;
    QCoro::Task<CashHandover> rejectHandover(qint64 id, WriteKey key, QString reason) override;
    QCoro::Task<Paged<ExpenseTemplate>> expenseTemplates(ListQuery query) override;
    QCoro::Task<ExpenseTemplate> expenseTemplate(qint64 id) override;
    QCoro::Task<ExpenseTemplate> createExpenseTemplate(ExpenseTemplateDraft draft, WriteKey key) override;
    QCoro::Task<ExpenseTemplate> updateExpenseTemplate(qint64 id, ExpenseTemplateDraft draft,
                                                       WriteKey key) override;
    QCoro::Task<ExpenseTemplate> cancelExpenseTemplate(qint64 id, WriteKey key, QString reason) override;
    QCoro::Task<AttachmentList> attachments(AttachmentOwner owner, bool includeDeleted) override;
    // The key sits among several text arguments, and an empty replacesId means that no earlier
    // attachment is named.
    QCoro::Task<Attachment> uploadAttachment(AttachmentOwner owner, QByteArray bytes, QString comment,
                                             QString fileName, WriteKey key, QString kind, QString mimeType,
                                             std::optional<qint64> replacesId) override;
    QCoro::Task<QByteArray> attachmentDownload(qint64 attachmentId) override;
    // Success carries no value, so a failure can reach the caller only as an exception from the
    // task.
    QCoro::Task<void> deleteAttachment(qint64 attachmentId, WriteKey key, QString reason) override;

protected:
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
