/*
 * Abstract asynchronous interface through which callers run advance, handover, expense template
 * and attachment commands without knowing the implementation. Reads take an id, an owner or a list
 * query, while each call that changes something on these records also takes a WriteKey. Commands
 * on an advance, a handover or a template return that record, so a caller can show the result
 * without a second read. Arguments go by value because a coroutine can resume after the caller's
 * temporaries are gone, when a reference would dangle.
 */
#pragma once

#include "api/list_query.h"
#include "api/paged.h"
#include "api/write_key.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

// Forward declarations are enough here, since the types appear only in function declarations; code
// that calls or implements a method needs the full definitions.
struct AccountRef;
struct AccountableAdvance;
struct AccountableDraft;
struct AccountableReportItem;
struct Attachment;
struct AttachmentList;
struct AttachmentOwner;
struct CashHandover;
class Money;
struct ExpenseTemplate;
struct ExpenseTemplateDraft;
struct HandoverDraft;

// Operations screens: accountable advances, cash handovers, recurring expense templates and the
// file attachments of money documents, expenses and advances.
class OrvOpsApi
{
public:
    virtual ~OrvOpsApi() = default;

    virtual QCoro::Task<Paged<AccountableAdvance>> accountableAdvances(ListQuery query) = 0;
    virtual QCoro::Task<AccountableAdvance> accountableAdvance(qint64 id) = 0;
    virtual QCoro::Task<AccountableAdvance> giveAccountable(AccountableDraft draft, WriteKey key) = 0;
    virtual QCoro::Task<AccountableAdvance>
    reportAccountable(qint64 id, std::vector<AccountableReportItem> items, WriteKey key) = 0;
    // The account and amount are separate arguments, and reimburseAccountable has the same
    // parameter list, so the compiler cannot catch one being called for the other.
    virtual QCoro::Task<AccountableAdvance> returnAccountable(qint64 id, AccountRef account, Money amount,
                                                              WriteKey key) = 0;
    virtual QCoro::Task<AccountableAdvance> reimburseAccountable(qint64 id, AccountRef account, Money amount,
                                                                 WriteKey key) = 0;
    // Both ids are qint64: the advance comes first, then the item in it, and swapped arguments
    // still compile.
    virtual QCoro::Task<AccountableAdvance> voidAccountableItem(qint64 id, qint64 itemId, WriteKey key,
                                                                QString reason) = 0;

    virtual QCoro::Task<Paged<CashHandover>> cashHandovers(ListQuery query) = 0;
    virtual QCoro::Task<CashHandover> createHandover(HandoverDraft draft, WriteKey key) = 0;
    // The handover id precedes the cashbox id; both are qint64, so their order matters.
    virtual QCoro::Task<CashHandover> acceptHandover(qint64 id, qint64 cashboxId, Money countedAmount,
                                                     WriteKey key) = 0;
    virtual QCoro::Task<CashHandover> rejectHandover(qint64 id, WriteKey key, QString reason) = 0;

    virtual QCoro::Task<Paged<ExpenseTemplate>> expenseTemplates(ListQuery query) = 0;
    virtual QCoro::Task<ExpenseTemplate> expenseTemplate(qint64 id) = 0;
    virtual QCoro::Task<ExpenseTemplate> createExpenseTemplate(ExpenseTemplateDraft draft, WriteKey key) = 0;
    virtual QCoro::Task<ExpenseTemplate> updateExpenseTemplate(qint64 id, ExpenseTemplateDraft draft,
                                                               WriteKey key) = 0;
    virtual QCoro::Task<ExpenseTemplate> cancelExpenseTemplate(qint64 id, WriteKey key, QString reason) = 0;

    virtual QCoro::Task<AttachmentList> attachments(AttachmentOwner owner, bool includeDeleted) = 0;
    // Sends the file again on every attempt; a lost answer is settled by asking for the command's outcome.
    virtual QCoro::Task<Attachment> uploadAttachment(AttachmentOwner owner, QByteArray bytes, QString comment,
                                                     QString fileName, WriteKey key, QString kind,
                                                     QString mimeType, std::optional<qint64> replacesId) = 0;
    // Holds the whole file in memory as the result, whereas saveAttachment returns only a size.
    virtual QCoro::Task<QByteArray> attachmentDownload(qint64 attachmentId) = 0;
    // The same file written to filePath whole or not at all; its size (see file_save.cpp).
    virtual QCoro::Task<qint64> saveAttachment(qint64 attachmentId, QString filePath);
    virtual QCoro::Task<void> deleteAttachment(qint64 attachmentId, WriteKey key, QString reason) = 0;
};

} // namespace orv
