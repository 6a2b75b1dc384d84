#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace orv {

// The largest attachment the server takes: 10 MiB, exactly that many bytes included.
inline constexpr qint64 kMaxAttachmentBytes = 10 * 1024 * 1024;

// A file the user picked, read for an upload.
struct UploadFile
{
    // The content; empty when the file is too large.
    QByteArray bytes;
    // The size in bytes; when too large, the size the file reported (at least limit + 1).
    qint64 size = 0;
    bool tooLarge = false;
};

// Reads a file for an upload without ever holding more than limit + 1 bytes of it: the size is
// checked before reading, and a file whose size is unknown or wrong (a pipe, a device, a file that
// grows meanwhile) is cut off one byte past the limit and reported too large. Throws
// std::runtime_error with the system's message when the file cannot be opened or read.
UploadFile readUploadFile(const QString &path, qint64 limit = kMaxAttachmentBytes);
// The same for a file the caller has opened for reading.
UploadFile readUploadFile(QFile &file, qint64 limit = kMaxAttachmentBytes);

} // namespace orv
