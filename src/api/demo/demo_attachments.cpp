// The demo's attached files: uploads whose type is told from their bytes, versions of a file in a
// series, soft deletion, downloads, and the bank evidence of a money record.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ops_api.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/attachments.h"
#include "api/models/expenses.h"
#include "api/write_key_wire.h"

#include <algorithm>

namespace orv {

namespace {

constexpr qint64 kMaxAttachmentBytes = 10485760;
constexpr qsizetype kMaxAttachmentName = 255;

QString attachmentViewPermission(const QString &ownerKind)
{
    return ownerKind == u"expense" ? QStringLiteral("expenses.expense.view") : QStringLiteral("payments.payment.view");
}

QString attachmentWritePermission(const QString &ownerKind)
{
    return ownerKind == u"expense" ? QStringLiteral("expenses.expense.create")
                                   : QStringLiteral("payments.payment.create");
}

// Files may be attached only to a document the books hold and the user reaches. Expenses and
// accountable advances are the firm's books: a cash-desk-only user, whose payment rights would pass
// the permission check, reaches none of them, and hers answer as documents that do not exist.
void requireAttachmentOwner(DemoFrame &d, const AttachmentOwner &owner)
{
    bool known = false;
    if (owner.kind == u"money") {
        known = d.record(owner.id) != nullptr;
    } else if (owner.kind == u"expense") {
        known = !d.restricted() && std::any_of(d.ledger.expenses.begin(), d.ledger.expenses.end(),
                                               [&owner](const FakeExpense &e) { return e.id == owner.id; });
    } else if (owner.kind == u"accountable") {
        // The advances live in the seeded tables.
        demoPackSeed(d);
        known = !d.restricted() && d.pack.advance(owner.id) != nullptr;
    }
    if (!known)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Hujjat topilmadi"), 404);
}

// What the audit trail names a file by: the document it belongs to, as that document's screen names it.
DemoAuditObject attachmentAudited(DemoFrame &d, const DemoAttachment &file)
{
    QString document = file.owner.path();
    if (file.owner.kind == u"money") {
        if (const MoneyRecord *r = d.record(file.owner.id))
            document = r->number;
    } else if (file.owner.kind == u"expense") {
        Expense expense;
        expense.id = file.owner.id;
        document = expense.number();
    } else if (file.owner.kind == u"accountable") {
        // The advance's number as its register shows it ("HA-07013"), not the file store's path.
        document = QStringLiteral("HA-%1").arg(file.owner.id, 5, 10, QLatin1Char('0'));
    }
    return DemoAuditObject{QStringLiteral("attachment"), file.attachment.id, Json{{"document", document.toStdString()}}};
}

// The files of one document the user reaches (their own), in upload order.
std::vector<DemoAttachment *> ownerFiles(DemoFrame &d, const AttachmentOwner &owner)
{
    std::vector<DemoAttachment *> out;
    for (DemoAttachment *file : d.reach(d.pack.attachments))
        if (file->owner == owner)
            out.push_back(file);
    return out;
}

// A file the user reaches; any other is not found, like one never uploaded.
DemoAttachment &findAttachment(DemoFrame &d, qint64 id)
{
    if (DemoAttachment *file =
            d.reachOne(d.pack.attachments, [id](const DemoAttachment &f) { return f.attachment.id == id; }))
        return *file;
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Fayl topilmadi"), 404);
}

Attachment attachmentOut(const DemoAttachment &file, const std::vector<DemoAttachment *> &list)
{
    Attachment a = file.attachment;
    // The kind's name in the language of the request that lists it, not of the upload's.
    a.kindLabel = demoAttachmentKindLabel(a.kind);
    a.unconfirmed = a.kind == u"customer_message";
    a.seriesId = file.seriesId;
    a.isLatest = !a.deletedAt && std::none_of(list.begin(), list.end(), [&file](const DemoAttachment *other) {
        return other != &file && other->seriesId == file.seriesId && !other->attachment.deletedAt &&
               other->attachment.version > file.attachment.version;
    });
    return a;
}

} // namespace

QCoro::Task<AttachmentList> DemoOpsApi::attachments(AttachmentOwner owner, bool includeDeleted)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackRequire(d, attachmentViewPermission(owner.kind));
    requireAttachmentOwner(d, owner);
    AttachmentList out;
    if (owner.kind == u"money") {
        const MoneyRecord *r = d.record(owner.id);
        const bool confirmed = r && r->account.type == AccountType::Bank && r->date.date() < demoPackToday(d);
        out.bankConfirmed = confirmed;
        if (confirmed)
            out.bankLines.push_back(
                AttachmentBankLine{r->amount, r->date, QStringLiteral("VP-") + QString::number(r->id)});
    }
    const std::vector<DemoAttachment *> files = ownerFiles(d, owner);
    for (const DemoAttachment *file : files)
        if (includeDeleted || !file->attachment.deletedAt)
            out.items.push_back(attachmentOut(*file, files));
    co_return out;
}

QCoro::Task<Attachment> DemoOpsApi::uploadAttachment(AttachmentOwner owner, QByteArray bytes, QString comment,
                                                     QString fileName, WriteKey writeKey, QString kind,
                                                     QString mimeType, std::optional<qint64> replacesId)
{
    const QString key = wireText(writeKey);
    Q_UNUSED(mimeType);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const Json request = demoRequest(owner.path(), bytes, comment, fileName, kind, mimeType, replacesId);
    co_return d.idempotent<Attachment>(key, request, [&]() {
        demoPackRequire(d, attachmentWritePermission(owner.kind));
        requireAttachmentOwner(d, owner);
        const qint64 size = bytes.size();
        if (size == 0)
            throw demoPackInvalid(QStringLiteral("file"), QStringLiteral("Fayl boʻsh"), QStringLiteral("ATTACHMENT_EMPTY"));
        if (size > kMaxAttachmentBytes) {
            Json details = Json::object();
            details["max_bytes"] = kMaxAttachmentBytes;
            details["size"] = size;
            throw demoPackInvalid(QStringLiteral("file"),
                                 QStringLiteral("Fayl hajmi 10 MB dan oshmasin (") + Attachment::sizeLabel(size) +
                                     u')',
                                 QStringLiteral("ATTACHMENT_TOO_LARGE"), std::move(details));
        }
        const std::optional<QString> mime = Attachment::sniffMime(bytes);
        if (!mime) {
            Json details = Json::object();
            details["detected"] = "unknown";
            details["allowed"] = Json::array({"application/pdf", "image/jpeg", "image/png", "image/webp"});
            throw demoPackInvalid(QStringLiteral("file"),
                                 QStringLiteral("Faqat PDF, JPG, PNG yoki WEBP fayl (turi mazmunidan aniqlanadi)"),
                                 QStringLiteral("ATTACHMENT_TYPE_NOT_ALLOWED"), std::move(details));
        }
        // A name from outside is kept without any folder part.
        const QString name = demoBaseFileName(fileName);
        if (!demoExtensionFits(name, *mime))
            throw demoPackInvalid(QStringLiteral("file"), QStringLiteral("Fayl kengaytmasi mazmuniga mos emas"),
                                 QStringLiteral("ATTACHMENT_TYPE_MISMATCH"));
        DemoFrame::checkTextLength(name, QStringLiteral("file_name"), kMaxAttachmentName);
        DemoFrame::checkTextLength(comment, QStringLiteral("comment"));

        // The replaced file is found before anything is drawn or created, so a refusal changes nothing.
        const std::vector<DemoAttachment *> files = ownerFiles(d, owner);
        std::optional<QString> replacedSeries;
        qint64 version = 1;
        if (replacesId) {
            const DemoAttachment *replaced = nullptr;
            for (const DemoAttachment *f : files)
                if (f->attachment.id == *replacesId)
                    replaced = f;
            if (!replaced)
                throw demoPackInvalid(QStringLiteral("replaces_id"), QStringLiteral("Almashtiriladigan fayl topilmadi"));
            replacedSeries = replaced->seriesId;
            for (const DemoAttachment *f : files)
                if (f->seriesId == *replacedSeries)
                    version = std::max(version, f->attachment.version + 1);
        }
        // Ids and series nobody can guess from their own files.
        const QString series = replacedSeries.value_or(DemoFrame::unguessableId(QStringLiteral("s")));
        Attachment a;
        a.id = DemoFrame::unguessableNumber();
        a.fileName = name;
        a.kind = kind.isEmpty() ? QStringLiteral("receipt") : kind;
        a.kindLabel = demoAttachmentKindLabel(a.kind);
        a.mime = *mime;
        a.size = size;
        a.sha256 = Attachment::sha256Of(bytes);
        a.version = version;
        a.replacesId = replacesId;
        a.uploadedBy = d.me().name;
        a.uploadedAt = d.now();
        a.source = QStringLiteral("desktop");
        a.comment = comment;
        // Adding may move the table's rows: the owner's files are read again after it.
        const DemoAttachment &added =
            d.add(d.pack.attachments, DemoAttachment{owner, a, bytes, series, d.currentUserId});
        const Attachment out = attachmentOut(added, ownerFiles(d, owner));
        d.names(attachmentAudited(d, added));
        d.pack.event(QStringLiteral("attach.upload:") + owner.path() + u':' + name + QStringLiteral(":v") +
                    QString::number(version));
        return out;
    });
}

QCoro::Task<QByteArray> DemoOpsApi::attachmentDownload(qint64 attachmentId)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const DemoAttachment &found = findAttachment(d, attachmentId);
    demoPackRequire(d, attachmentViewPermission(found.owner.kind));
    if (found.attachment.deletedAt)
        throw demoError(QStringLiteral("ATTACHMENT_DELETED"), QStringLiteral("Fayl oʻchirilgan"), 410);
    // A copy: QCoro moves from a non-const lvalue given to co_return, which would empty the stored file.
    const QByteArray bytes = found.bytes;
    co_return bytes;
}

QCoro::Task<void> DemoOpsApi::deleteAttachment(qint64 attachmentId, WriteKey writeKey, QString reason)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const Json request = demoRequest(attachmentId, reason);
    d.idempotent<bool>(key, request, [&]() {
        DemoAttachment &found = findAttachment(d, attachmentId);
        demoPackRequire(d, attachmentWritePermission(found.owner.kind));
        if (found.attachment.deletedAt)
            throw demoError(QStringLiteral("ATTACHMENT_ALREADY_DELETED"), QStringLiteral("Fayl allaqachon oʻchirilgan"),
                           409);
        DemoFrame::checkTextLength(reason, QStringLiteral("reason"));
        Attachment a = found.attachment;
        a.deletedAt = d.now();
        a.deletedBy = d.me().name;
        a.deleteReason = reason;
        found.attachment = a;
        d.names(attachmentAudited(d, found));
        d.pack.event(QStringLiteral("attach.delete:%1").arg(attachmentId));
        return true;
    });
}

} // namespace orv
