/*
 * Carries out accountable advances, cash handovers, expense templates and file attachments as HTTP
 * calls through the frame from http(). Each write builds its body first, attaches the caller's
 * WriteKey and awaits the answer. Advance and handover writes pass that answer through item with
 * the record's name before decoding, whereas template calls and single reads decode it directly.
 * Uploads take a separate route: the content type is checked, a multipart form is assembled and
 * the frame's upload sends it. Nothing is remembered between calls.
 */
#include "api/http/http_ops_api.h"

#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"

#include <QStringList>

#include <algorithm>

namespace orv {

namespace {

using ops::acc;
using ops::idPath;
using ops::item;
using ops::reasonBody;

// Shared by returnAccountable and reimburseAccountable, whose requests differ only in the path.
// The amount goes as decimal text, which keeps it exact, since a JSON number could pass through
// binary floating point.
Json moveBody(const Money &amount, const AccountRef &account)
{
    Json body = Json::object();
    body["amount"] = utf8(amount.toDecimalString());
    body["account"] = utf8(account.key());
    return body;
}

// Compares code units with ASCII ranges instead of using QChar::isLetter, which would also accept
// letters of other alphabets. Spaces, semicolons, slashes and line breaks fail the test.
bool isOpsTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           QStringView(u"!#$&-^_.+").contains(c);
}

// The check for an empty string is needed because std::all_of returns true for an empty range.
bool isOpsToken(const QString &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isOpsTokenChar);
}

// Used by both attachmentDownload and saveAttachment, so the two cannot drift apart.
QString attachmentDownloadPath(qint64 attachmentId)
{
    return idPath("/attachments/", attachmentId, "/download");
}

} // namespace

QCoro::Task<Paged<AccountableAdvance>> HttpOpsApi::accountableAdvances(ListQuery query)
{
    co_return co_await http().page(acc(QStringLiteral("/accountable-advances")), std::move(query),
                                   AccountableAdvance::fromJson);
}

QCoro::Task<AccountableAdvance> HttpOpsApi::accountableAdvance(qint64 id)
{
    const Json o = co_await http().obj(QStringLiteral("GET"), idPath("/accountable-advances/", id));
    co_return AccountableAdvance::fromJson(o);
}

QCoro::Task<AccountableAdvance> HttpOpsApi::giveAccountable(AccountableDraft draft, WriteKey key)
{
    const Json o = co_await http().obj(QStringLiteral("POST"), acc(QStringLiteral("/accountable-advances")),
                                       ApiCall().withBody(draft.toJson()).withKey(key));
    co_return AccountableAdvance::fromJson(item(o, "advance"));
}

QCoro::Task<AccountableAdvance>
HttpOpsApi::reportAccountable(qint64 id, std::vector<AccountableReportItem> items, WriteKey key)
{
    // Items keep the caller's order. An empty vector still sends items as an empty array, since no
    // check is made here.
    Json list = Json::array();
    for (const AccountableReportItem &i : items)
        list.push_back(i.toJson());
    Json body = Json::object();
    body["items"] = std::move(list);
    const Json o =
        co_await http().obj(QStringLiteral("POST"), idPath("/accountable-advances/", id, "/report"),
                            ApiCall().withBody(std::move(body)).withKey(key));
    co_return AccountableAdvance::fromJson(item(o, "advance"));
}

QCoro::Task<AccountableAdvance> HttpOpsApi::returnAccountable(qint64 id, AccountRef account, Money amount,
                                                              WriteKey key)
{
    const Json o =
        co_await http().obj(QStringLiteral("POST"), idPath("/accountable-advances/", id, "/return"),
                            ApiCall().withBody(moveBody(amount, account)).withKey(key));
    co_return AccountableAdvance::fromJson(item(o, "advance"));
}

QCoro::Task<AccountableAdvance> HttpOpsApi::reimburseAccountable(qint64 id, AccountRef account, Money amount,
                                                                 WriteKey key)
{
    const Json o =
        co_await http().obj(QStringLiteral("POST"), idPath("/accountable-advances/", id, "/reimburse"),
                            ApiCall().withBody(moveBody(amount, account)).withKey(key));
    co_return AccountableAdvance::fromJson(item(o, "advance"));
}

QCoro::Task<AccountableAdvance> HttpOpsApi::voidAccountableItem(qint64 id, qint64 itemId, WriteKey key,
                                                                QString reason)
{
    // The path holds two ids, and idPath takes just one, so the second is appended by hand. For
    // advance 7 and item 3 it ends in /accountable-advances/7/items/3/void.
    const QString path =
        idPath("/accountable-advances/", id, "/items/") + pathSegment(itemId) + QStringLiteral("/void");
    const Json o = co_await http().obj(QStringLiteral("POST"), path,
                                       ApiCall().withBody(reasonBody(reason)).withKey(key));
    // The answer is the whole advance rather than the voided item, so the caller can replace its
    // copy in one step.
    co_return AccountableAdvance::fromJson(item(o, "advance"));
}

QCoro::Task<Paged<CashHandover>> HttpOpsApi::cashHandovers(ListQuery query)
{
    co_return co_await http().page(acc(QStringLiteral("/cash-handovers")), std::move(query),
                                   CashHandover::fromJson);
}

QCoro::Task<CashHandover> HttpOpsApi::createHandover(HandoverDraft draft, WriteKey key)
{
    const Json o = co_await http().obj(QStringLiteral("POST"), acc(QStringLiteral("/cash-handovers")),
                                       ApiCall().withBody(draft.toJson()).withKey(key));
    co_return CashHandover::fromJson(item(o, "handover"));
}

QCoro::Task<CashHandover> HttpOpsApi::acceptHandover(qint64 id, qint64 cashboxId, Money countedAmount,
                                                     WriteKey key)
{
    // The receiving cash box and the counted amount go out as given. Nothing here compares the
    // count with the amount handed over.
    Json body = Json::object();
    body["cashbox_id"] = cashboxId;
    body["counted_amount"] = utf8(countedAmount.toDecimalString());
    const Json o = co_await http().obj(QStringLiteral("POST"), idPath("/cash-handovers/", id, "/accept"),
                                       ApiCall().withBody(std::move(body)).withKey(key));
    co_return CashHandover::fromJson(item(o, "handover"));
}

QCoro::Task<CashHandover> HttpOpsApi::rejectHandover(qint64 id, WriteKey key, QString reason)
{
    const Json o = co_await http().obj(QStringLiteral("POST"), idPath("/cash-handovers/", id, "/reject"),
                                       ApiCall().withBody(reasonBody(reason)).withKey(key));
    co_return CashHandover::fromJson(item(o, "handover"));
}

QCoro::Task<Paged<ExpenseTemplate>> HttpOpsApi::expenseTemplates(ListQuery query)
{
    co_return co_await http().page(acc(QStringLiteral("/expense-templates")), std::move(query),
                                   ExpenseTemplate::fromJson);
}

QCoro::Task<ExpenseTemplate> HttpOpsApi::expenseTemplate(qint64 id)
{
    const Json o = co_await http().obj(QStringLiteral("GET"), idPath("/expense-templates/", id));
    co_return ExpenseTemplate::fromJson(o);
}

QCoro::Task<ExpenseTemplate> HttpOpsApi::createExpenseTemplate(ExpenseTemplateDraft draft, WriteKey key)
{
    // Passing true includes the prepaid part, which can be sent only at this point.
    const Json o = co_await http().obj(QStringLiteral("POST"), acc(QStringLiteral("/expense-templates")),
                                       ApiCall().withBody(draft.toJson(true)).withKey(key));
    co_return ExpenseTemplate::fromJson(o);
}

QCoro::Task<ExpenseTemplate> HttpOpsApi::updateExpenseTemplate(qint64 id, ExpenseTemplateDraft draft,
                                                               WriteKey key)
{
    // The prepaid part is fixed once the template exists: an edit never sends it.
    const Json o = co_await http().obj(QStringLiteral("PATCH"), idPath("/expense-templates/", id),
                                       ApiCall().withBody(draft.toJson(false)).withKey(key));
    co_return ExpenseTemplate::fromJson(o);
}

QCoro::Task<ExpenseTemplate> HttpOpsApi::cancelExpenseTemplate(qint64 id, WriteKey key, QString reason)
{
    // Cancelling is an edit of the same resource that updateExpenseTemplate patches, not a DELETE:
    // the template is switched to inactive and comes back in the answer. The reason is sent even
    // when it is empty.
    Json body = Json::object();
    body["active"] = false;
    body["cancel_reason"] = utf8(reason);
    const Json o = co_await http().obj(QStringLiteral("PATCH"), idPath("/expense-templates/", id),
                                       ApiCall().withBody(std::move(body)).withKey(key));
    co_return ExpenseTemplate::fromJson(o);
}

QCoro::Task<AttachmentList> HttpOpsApi::attachments(AttachmentOwner owner, bool includeDeleted)
{
    // The parameter is added only to ask for deleted files; by default the request has no query at
    // all.
    std::optional<QueryMap> query;
    if (includeDeleted)
        query = QueryMap{{QStringLiteral("include_deleted"), QStringLiteral("1")}};
    // The full envelope is requested because the list is decoded from it as a whole, not from its
    // rows alone.
    const Json envelope = co_await http().envelope(
        QStringLiteral("GET"), acc(QLatin1Char('/') + owner.path() + QStringLiteral("/attachments")),
        ApiCall().withQuery(std::move(query)));
    co_return AttachmentList::fromEnvelope(envelope);
}

// Returns a lower-case type, or an empty array when the input does not fit. "Image/PNG" gives
// "image/png". "text/plain; charset=utf-8" splits into two pieces, but the semicolon and space in
// the second fail the token test, so the result is empty. "image/" fails on its empty subtype.
QByteArray HttpOpsApi::uploadContentType(const QString &mimeType)
{
    const QStringList pieces = mimeType.split(QLatin1Char('/'));
    // Only a plain type/subtype goes into the part's headers: nothing can be smuggled in after it.
    if (pieces.size() != 2 || !isOpsToken(pieces[0]) || !isOpsToken(pieces[1]))
        return {};
    // Both pieces have passed the ASCII test, so the conversion to Latin-1 loses nothing.
    return (pieces[0].toLower() + QLatin1Char('/') + pieces[1].toLower()).toLatin1();
}

// Puts the file part first and adds the other fields only when they have a value. Those fields
// have an empty file name and content type, which is what separates them from the file.
std::vector<FormPart> HttpOpsApi::uploadForm(const QByteArray &bytes, const QString &comment,
                                             const QString &fileName, const QString &kind,
                                             const QString &mimeType, std::optional<qint64> replacesId)
{
    std::vector<FormPart> form;
    // A part without a file name is a plain field to the server, so the file always carries one.
    form.push_back({QStringLiteral("file"), bytes, fileName.isEmpty() ? QStringLiteral("file") : fileName,
                    uploadContentType(mimeType)});
    // The kind is dropped only when it is empty and is not trimmed, whereas the comment below is
    // trimmed first and dropped if nothing remains.
    if (!kind.isEmpty())
        form.push_back({QStringLiteral("kind"), kind.toUtf8(), QString(), QByteArray()});
    const QString trimmed = comment.trimmed();
    if (!trimmed.isEmpty())
        form.push_back({QStringLiteral("comment"), trimmed.toUtf8(), QString(), QByteArray()});
    // Tests presence, not value, so an id of 0 would be sent too.
    if (replacesId)
        form.push_back(
            {QStringLiteral("replaces_id"), QByteArray::number(*replacesId), QString(), QByteArray()});
    return form;
}

QCoro::Task<Attachment> HttpOpsApi::uploadAttachment(AttachmentOwner owner, QByteArray bytes, QString comment,
                                                     QString fileName, WriteKey key, QString kind,
                                                     QString mimeType, std::optional<qint64> replacesId)
{
    const QString path = acc(QLatin1Char('/') + owner.path() + QStringLiteral("/attachments"));
    // An unusable MIME type does not stop the upload; the file part is simply built with an empty
    // content type. QByteArray is implicitly shared, so placing the bytes in the form does not
    // duplicate the file's data.
    MultipartForm form = uploadForm(bytes, comment, fileName, kind, mimeType, replacesId);
    const Json data = co_await http().upload(path, std::move(form), std::move(key));
    co_return Attachment::fromJson(data);
}

QCoro::Task<QByteArray> HttpOpsApi::attachmentDownload(qint64 attachmentId)
{
    co_return co_await http().bytes(attachmentDownloadPath(attachmentId));
}

QCoro::Task<qint64> HttpOpsApi::saveAttachment(qint64 attachmentId, QString filePath)
{
    // The reader choice is fixed here, so a caller cannot widen access to a saved attachment
    // through this method.
    co_return co_await http().download(attachmentDownloadPath(attachmentId), std::move(filePath),
                                      FileReaders::OwnerOnly);
}

QCoro::Task<void> HttpOpsApi::deleteAttachment(qint64 attachmentId, WriteKey key, QString reason)
{
    // The body is sent as an object even without a reason: a blank one gives {}, and " duplicate "
    // gives {"reason": "duplicate"}. The answer is dropped, but awaiting it lets a failed deletion
    // reach the caller.
    Json body = Json::object();
    const QString trimmed = reason.trimmed();
    if (!trimmed.isEmpty())
        body["reason"] = utf8(trimmed);
    co_await http().envelope(QStringLiteral("DELETE"), idPath("/attachments/", attachmentId),
                             ApiCall().withBody(std::move(body)).withKey(key));
}

} // namespace orv
