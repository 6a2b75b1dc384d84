#pragma once

#include "api/models/accountable_advances.h"
#include "api/models/cash_handovers.h"
#include "api/models/attachments.h"
#include "api/models/expense_templates.h"
#include "api/orv_ops_api.h"

#include <QByteArray>

#include <optional>

namespace orv {

class HttpFrame;
struct FormPart;

// The operations family of the live client. Every operation runs on the common request frame; the
// attachment upload does so under the frame's upload rules (HttpOrvApi::upload).
class HttpOpsApi : public virtual OrvOpsApi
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
    QCoro::Task<Attachment> uploadAttachment(AttachmentOwner owner, QByteArray bytes, QString comment,
                                             QString fileName, WriteKey key, QString kind, QString mimeType,
                                             std::optional<qint64> replacesId) override;
    QCoro::Task<QByteArray> attachmentDownload(qint64 attachmentId) override;
    QCoro::Task<qint64> saveAttachment(qint64 attachmentId, QString filePath) override;
    QCoro::Task<void> deleteAttachment(qint64 attachmentId, WriteKey key, QString reason) override;

    // The content type of the file part: "type/subtype" in lower case, or empty when the MIME type is
    // not exactly two non-empty tokens around one "/".
    static QByteArray uploadContentType(const QString &mimeType);
    // The multipart form of one upload attempt: "file", then "kind", "comment" and "replaces_id" when set.
    static std::vector<FormPart> uploadForm(const QByteArray &bytes, const QString &comment,
                                            const QString &fileName, const QString &kind,
                                            const QString &mimeType, std::optional<qint64> replacesId);

protected:
    virtual HttpFrame &http() = 0;
};

} // namespace orv
