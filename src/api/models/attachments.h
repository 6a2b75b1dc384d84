#pragma once

#include "api/json.h"
#include "money/money.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orv {

// One stored version of an attached file.
struct Attachment
{
    qint64 id = 0;
    QString fileName;
    QString kind;
    QString kindLabel;
    bool unconfirmed = false;
    QString mime;
    qint64 size = 0;
    QString sha256;
    qint64 version = 1;
    QString seriesId;
    std::optional<qint64> replacesId;
    bool isLatest = true;
    QString uploadedBy;
    std::optional<QDateTime> uploadedAt;
    std::optional<QDateTime> deletedAt;
    QString deletedBy;
    QString deleteReason;
    QString source;
    QString comment;

    static Attachment fromJson(const Json &json);

    bool isPdf() const;

    // "512 B", "2 KB" (kibibytes counted upward), "1,5 MB" (tenths truncated, a comma in every language).
    static QString sizeLabel(qint64 bytes);
    // The SHA-256 digest as 64 lower-case hexadecimal digits.
    static QString sha256Of(const QByteArray &bytes);
    // The accepted file type told by its first bytes (PDF, JPEG, PNG, WebP); none for anything else.
    static std::optional<QString> sniffMime(const QByteArray &bytes);
};

// The document that owns attachments, and its API path below the accounting root.
struct AttachmentOwner
{
    QString kind;
    qint64 id = 0;

    QString path() const;

    friend bool operator==(const AttachmentOwner &, const AttachmentOwner &) = default;
};
std::size_t qHash(const AttachmentOwner &owner, std::size_t seed = 0) noexcept;

// A bank statement line that confirms a money document's payment.
struct AttachmentBankLine
{
    Money amount;
    std::optional<QDateTime> date;
    QString doc;
};

// The attachment list answer, with the bank evidence of a money document.
struct AttachmentList
{
    std::vector<Attachment> items;
    std::optional<bool> bankConfirmed; // none when the answer carries no evidence
    std::vector<AttachmentBankLine> bankLines;

    // From the list envelope: "data" and "meta"."evidence".
    static AttachmentList fromEnvelope(const Json &envelope);
};

} // namespace orv

template<> struct std::hash<orv::AttachmentOwner>
{
    std::size_t operator()(const orv::AttachmentOwner &o) const noexcept { return orv::qHash(o); }
};
