#include "api/demo/demo_ops_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/f2g_advances.h"
#include "api/models/f2g_attachments.h"
#include "api/models/f2g_templates.h"

namespace orv {

QCoro::Task<Paged<ExpenseTemplate>> DemoOpsApi::expenseTemplates(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ExpenseTemplate> DemoOpsApi::expenseTemplate(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ExpenseTemplate> DemoOpsApi::createExpenseTemplate(ExpenseTemplateDraft draft, QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ExpenseTemplate> DemoOpsApi::updateExpenseTemplate(qint64 id, ExpenseTemplateDraft draft,
                                                               QString key)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<ExpenseTemplate> DemoOpsApi::cancelExpenseTemplate(qint64 id, QString key, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<AttachmentList> DemoOpsApi::attachments(AttachmentOwner owner, bool includeDeleted)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Attachment> DemoOpsApi::uploadAttachment(AttachmentOwner owner, QByteArray bytes, QString comment,
                                                     QString fileName, QString key, QString kind,
                                                     QString mimeType, std::optional<qint64> replacesId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<QByteArray> DemoOpsApi::attachmentDownload(qint64 attachmentId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<void> DemoOpsApi::deleteAttachment(qint64 attachmentId, QString key, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
