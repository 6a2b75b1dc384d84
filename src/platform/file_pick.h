#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace orv {

// A file the user chose. A file above the size limit is never read whole: it carries its
// reported size and no content.
struct PickedFile
{
    QString name;
    QByteArray bytes;
    qint64 size = 0;
    bool tooLarge = false;
};

// Chooses one file (a statement, an attachment) and reads it. The system's dialog stands behind the
// interface in the application and a scripted one in tests.
class FilePick
{
public:
    virtual ~FilePick() = default;
    // The chosen file, or nothing when the user cancelled. Throws when the dialog itself fails.
    virtual QCoro::Task<std::optional<PickedFile>> pick() = 0;

    // Reads the file at `path` (trimmed), named by its last path segment. Only a regular file is read,
    // and never more than `limit` + 1 bytes of it; a larger one comes back marked too large, without
    // content. Throws std::runtime_error for a missing path, a folder, a device or a pipe, or a read
    // failure.
    static PickedFile fromPath(const QString &path, qint64 limit);
};

} // namespace orv
