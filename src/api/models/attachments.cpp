/*
 * Decodes attachment records and the bank evidence sent with them, and gives the helpers for
 * handling a file: its type by first bytes, its digest, its size text and its owner's API path.
 * AttachmentList::fromEnvelope is the entry for a list answer and passes the elements of "data" to
 * Attachment::fromJson. The byte helpers work on the content they are given and do not touch a
 * record, so comparing a digest or type with the stored one is left to the caller.
 */
#include "api/models/attachments.h"

#include "api/json_rules.h"
#include "l10n/tr.h"
#include "platform/file_size_text.h"

#include <QCryptographicHash>
#include <QHashFunctions>

#include <array>

namespace orv {

namespace {

using jr::has;

// The length is checked first, so short input gives false instead of a read past the end: a
// four-byte signature at offset 8 needs at least 12 bytes. The cast to unsigned char matters where
// char is signed, since 0xFF would otherwise compare as -1.
template<std::size_t N>
bool startsWithAt(const QByteArray &bytes, qsizetype offset, const std::array<unsigned char, N> &sig)
{
    if (bytes.size() < offset + qsizetype(N))
        return false;
    for (std::size_t k = 0; k < N; ++k)
        if (static_cast<unsigned char>(bytes[offset + qsizetype(k)]) != sig[k])
            return false;
    return true;
}

} // namespace

Attachment Attachment::fromJson(const Json &json)
{
    Attachment a;
    a.id = jr::i(jr::at(json, "id"));
    a.fileName = jr::s(jr::firstOf(json, {"file_name", "name"}));
    a.kind = jr::s(jr::at(json, "kind"));
    a.kindLabel = jr::s(jr::at(json, "kind_label"));
    // A customer's message is never taken as confirmed, whatever the flag says.
    const Json &kind = jr::at(json, "kind");
    a.unconfirmed = jr::b(jr::at(json, "unconfirmed")) || (kind.is_string() && kind == "customer_message");
    a.mime = jr::s(jr::at(json, "mime"));
    a.size = jr::i(jr::at(json, "size"));
    a.sha256 = jr::s(jr::at(json, "sha256"));
    a.version = jr::i(jr::at(json, "version"), 1);
    a.seriesId = jr::s(jr::at(json, "series_id"));
    a.replacesId = jr::in(jr::at(json, "replaces_id"));
    // When the flag is not there the version counts as the latest, which is also the struct's
    // default.
    a.isLatest = has(json, "is_latest") ? jr::b(jr::at(json, "is_latest")) : true;
    a.uploadedBy = jr::name(jr::at(json, "uploaded_by"));
    a.uploadedAt = jr::dt(jr::firstOf(json, {"uploaded_at", "created_at"}));
    a.deletedAt = jr::dt(jr::at(json, "deleted_at"));
    a.deletedBy = jr::name(jr::at(json, "deleted_by"));
    a.deleteReason = jr::s(jr::at(json, "delete_reason"));
    a.source = jr::s(jr::at(json, "source"));
    a.comment = jr::s(jr::at(json, "comment"));
    return a;
}

bool Attachment::isPdf() const
{
    // Either sign is enough, so "SCAN.PDF" with an empty type passes; the content is not looked
    // at.
    return mime == u"application/pdf" || fileName.toLower().endsWith(u".pdf");
}

QString Attachment::sizeLabel(qint64 bytes)
{
    return fileSizeText(bytes);
}

QString Attachment::sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> Attachment::sniffMime(const QByteArray &bytes)
{
    if (startsWithAt(bytes, 0, std::array<unsigned char, 4>{0x25, 0x50, 0x44, 0x46}))
        return QStringLiteral("application/pdf");
    if (startsWithAt(bytes, 0, std::array<unsigned char, 3>{0xFF, 0xD8, 0xFF}))
        return QStringLiteral("image/jpeg");
    if (startsWithAt(bytes, 0, std::array<unsigned char, 8>{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}))
        return QStringLiteral("image/png");
    // RIFF is a container shared with other formats such as WAV, so the tag at bytes 8 to 11 must
    // match too. Bytes 4 to 7 hold a length that differs per file and are skipped.
    if (startsWithAt(bytes, 0, std::array<unsigned char, 4>{'R', 'I', 'F', 'F'}) &&
        startsWithAt(bytes, 8, std::array<unsigned char, 4>{'W', 'E', 'B', 'P'}))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

// Kind "expense" with id 7 gives "expenses/7"; a kind other than the two tested here falls through
// to the "money/" path.
QString AttachmentOwner::path() const
{
    if (kind == u"expense")
        return QStringLiteral("expenses/") + QString::number(id);
    if (kind == u"accountable")
        return QStringLiteral("accountable-advances/") + QString::number(id);
    return QStringLiteral("money/") + QString::number(id);
}

// Hashes the same two fields that operator== compares, so equal owners get equal hashes. A field
// added to the struct joins the comparison by itself but has to be added here by hand.
std::size_t qHash(const AttachmentOwner &owner, std::size_t seed) noexcept
{
    return qHashMulti(seed, owner.kind, owner.id);
}

AttachmentList AttachmentList::fromEnvelope(const Json &envelope)
{
    AttachmentList list;
    list.items = jr::listOf(jr::at(envelope, "data"), Attachment::fromJson);
    const Json &evidence = jr::at(jr::at(envelope, "meta"), "evidence");
    // Leaving here keeps bankConfirmed empty, which callers can tell apart from false.
    if (!evidence.is_object())
        return list;
    const Json &confirmed = jr::at(evidence, "bank_confirmed");
    // Once evidence is present the value is set, and only a JSON true confirms: the text "true" or
    // the number 1 gives false.
    list.bankConfirmed = confirmed.is_boolean() && confirmed.get<bool>();
    list.bankLines = jr::listOf(jr::at(evidence, "bank_lines"), [](const Json &line) {
        return AttachmentBankLine{jr::m(jr::at(line, "amount")), jr::dt(jr::at(line, "date")),
                                  jr::s(jr::at(line, "doc_number"))};
    });
    return list;
}

} // namespace orv
